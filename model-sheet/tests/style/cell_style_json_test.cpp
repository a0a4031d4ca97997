// JSON forms of cell styles and their parts: one table of inputs read straight
// from text and from a buffered value, with the result each mode must give,
// and write-read round trips of every record.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/style/style_table.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using core_model::ThemeColorSlot;

using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Checks how cell styles and their parts turn into JSON and back. Each Runner binds one record
// type to read_as, so rows for different types can share the table kCases, which the first test
// hands whole to expect_both_modes. The second test goes the other way: it writes styles built in
// code, compares the exact text and reads that text back. The last test does the same for the
// styles of a StyleTable and rebuilds the table from what it read.
constexpr Runner kStyle = read_as<CellStyle>;
// A fill is read from an object with kind and color in either order, or from an array of exactly
// those two. With kind none, an object may leave color out or give null, but the array still needs
// its second element: ["none",null] reads, while ["none"] fails with length 1.
constexpr Runner kFill = read_as<Fill>;
// The pattern member is required, while fg and bg are optional. An empty array, which is a valid
// CellStyle, is therefore an error here, and ["gray0625"] is enough. A null fg counts as unset and
// drops out of the rewritten text.
constexpr Runner kPattern = read_as<PatternFill>;
// A null side reads as unset, and an array may stop early, but a seventh element is an error even
// when it is null.
constexpr Runner kBorders = read_as<Borders>;
// Both members are required in the object and in the array form, and a null color is refused
// rather than read as unset. Style names match by case: thick is known, Thick is not.
constexpr Runner kSide = read_as<BorderSide>;
constexpr Runner kAlign = read_as<Alignment>;
constexpr Runner kProtection = read_as<Protection>;
constexpr Runner kList = read_as<std::vector<CellStyle>>;

// Each row gives a runner, the input, the result of reading from text and the result of reading
// from a buffered value, the last filled in just where it differs. A result is the value written
// back as JSON, or the error text. Rewriting puts members in the record's order:
// underlineAccounting, protection, numberFormat comes back as numberFormat, protection,
// underlineAccounting. In a style, fill, numberFormat and underlineAccounting accept null, while
// font, borders, alignment and protection do not.
const ModeCase kCases[] = {
    // Whole styles.
    {kStyle, R"({})", "{}", ""},
    {kStyle, R"([])", "{}", ""},
    {kStyle, R"({"fill":null,"numberFormat":null,"underlineAccounting":null})", "{}", ""},
    {kStyle, R"({"comment":[1,{"a":2}]})", "{}", ""},
    {kStyle, R"({"numberFormat":""})", R"({"numberFormat":""})", ""},
    {kStyle, R"({"underlineAccounting":false,"protection":{"hidden":true},"numberFormat":"0.00%"})",
     R"({"numberFormat":"0.00%","protection":{"hidden":true},"underlineAccounting":false})", ""},
    {kStyle,
     R"({"fill":{"kind":"solid","color":{"kind":"rgb","value":"FF0000"}},"font":{"bold":true}})",
     R"({"font":{"bold":true},"fill":{"kind":"solid","color":{"kind":"rgb","value":"FF0000"}}})",
     ""},
    {kStyle, R"({"font":null})", "error: invalid type: null, expected struct RunProperties", ""},
    {kStyle, R"({"borders":null})", "error: invalid type: null, expected struct Borders", ""},
    {kStyle, R"({"alignment":null})", "error: invalid type: null, expected struct Alignment", ""},
    {kStyle, R"({"protection":null})", "error: invalid type: null, expected struct Protection", ""},
    {kStyle, R"({"fill":null,"fill":null})", "error: duplicate field `fill`", ""},
    {kStyle, R"({"fill":5})",
     "error: invalid type: integer `5`, expected adjacently tagged enum Fill", ""},
    {kStyle, R"("bold")", R"(error: invalid type: string "bold", expected struct CellStyle)", ""},
    {kStyle, R"([{"bold":true},null,{},{},"0.0",{"locked":false},true])",
     R"({"font":{"bold":true},"numberFormat":"0.0","protection":{"locked":false},"underlineAccounting":true})",
     ""},
    {kStyle, R"([{},null,{},{},null,{},null,1])",
     "error: invalid length 8, expected 7 elements in sequence", ""},
    // Fills.
    {kFill, R"({"kind":"none"})", R"({"kind":"none"})", ""},
    {kFill, R"({"kind":"none","color":null})", R"({"kind":"none"})", ""},
    {kFill, R"({"kind":"none","color":{}})", "error: invalid type: map, expected unit", ""},
    {kFill, R"({"kind":"solid"})", "error: missing field `color`", ""},
    {kFill, R"({"color":{"kind":"auto"}})", "error: missing field `kind`", ""},
    {kFill, R"({})", "error: missing field `kind`", ""},
    {kFill, R"({"color":{"kind":"rgb","value":"00FF00"},"kind":"solid"})",
     R"({"kind":"solid","color":{"kind":"rgb","value":"00FF00"}})", ""},
    {kFill, R"({"kind":{"solid":null},"color":{"kind":"auto"}})",
     R"({"kind":"solid","color":{"kind":"auto"}})", ""},
    {kFill, R"({"kind":"solid","color":{"kind":"auto"},"kind":"solid"})",
     "error: duplicate field `kind`", ""},
    {kFill, R"({"kind":"solid","color":{"kind":"auto"},"color":null})",
     "error: duplicate field `color`", ""},
    {kFill, R"({"kind":"gradient"})",
     "error: unknown variant `gradient`, expected one of `none`, `solid`, `pattern`", ""},
    {kFill, R"(["solid",{"kind":"auto"}])", R"({"kind":"solid","color":{"kind":"auto"}})", ""},
    {kFill, R"(["none",null])", R"({"kind":"none"})", ""},
    {kFill, R"(["none"])", "error: invalid length 1, expected adjacently tagged enum Fill", ""},
    {kFill, R"(["none",null,null])", "error: invalid length 3, expected 2 elements in sequence",
     ""},
    {kFill, R"([{"solid":null},{"kind":"auto"}])",
     "error: invalid type: map, expected variant identifier", ""},
    {kFill, R"({"kind":"pattern","color":{"pattern":"gray125"}})",
     R"({"kind":"pattern","color":{"pattern":"gray125"}})", ""},
    // Only a buffered value may name the kind by index.
    {kFill, R"([2,{"pattern":"darkUp"}])",
     "error: invalid type: integer `2`, expected variant identifier",
     R"({"kind":"pattern","color":{"pattern":"darkUp"}})"},
    {kFill, R"([3,null])", "error: invalid type: integer `3`, expected variant identifier",
     "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
    // Pattern fills.
    {kPattern, R"({"bg":{"kind":"auto"},"pattern":"lightGrid","fg":null})",
     R"({"pattern":"lightGrid","bg":{"kind":"auto"}})", ""},
    {kPattern, R"({"fg":{"kind":"auto"}})", "error: missing field `pattern`", ""},
    {kPattern, R"({"pattern":"solid"})",
     "error: unknown variant `solid`, expected one of `darkGray`, `mediumGray`, `lightGray`, "
     "`gray125`, `gray0625`, "
     "`darkHorizontal`, `darkVertical`, `darkDown`, `darkUp`, `darkGrid`, `darkTrellis`, "
     "`lightHorizontal`, "
     "`lightVertical`, `lightDown`, `lightUp`, `lightGrid`, `lightTrellis`",
     ""},
    {kPattern, R"([])", "error: invalid length 0, expected struct PatternFill with 3 elements", ""},
    {kPattern, R"(["gray0625"])", R"({"pattern":"gray0625"})", ""},
    // Borders and sides.
    {kBorders,
     R"({"bottom":{"style":"thin","color":{"kind":"auto"}},"left":{"color":{"kind":"auto"},"style":"hair"}})",
     R"({"left":{"style":"hair","color":{"kind":"auto"}},"bottom":{"style":"thin","color":{"kind":"auto"}}})",
     ""},
    {kBorders, R"({"left":null})", "{}", ""},
    {kBorders, R"([null,{"style":"double","color":{"kind":"auto"}}])",
     R"({"right":{"style":"double","color":{"kind":"auto"}}})", ""},
    {kBorders, R"([null,null,null,null,null,null,null])",
     "error: invalid length 7, expected 6 elements in sequence", ""},
    {kSide, R"({})", "error: missing field `style`", ""},
    {kSide, R"({"style":"thin"})", "error: missing field `color`", ""},
    {kSide, R"({"style":"thin","color":null})",
     "error: invalid type: null, expected adjacently tagged enum Color", ""},
    {kSide, R"({"style":"Thick","color":{"kind":"auto"}})",
     "error: unknown variant `Thick`, expected one of `thin`, `medium`, `thick`, `dashed`, "
     "`dotted`, `double`, `hair`",
     ""},
    {kSide, R"(["dashed"])", "error: invalid length 1, expected struct BorderSide with 2 elements",
     ""},
    {kSide, R"(["dotted",{"kind":"auto"}])", R"({"style":"dotted","color":{"kind":"auto"}})", ""},
    // Alignment.
    {kAlign, R"({"indent":255,"textRotation":-90})", R"({"indent":255,"textRotation":-90})", ""},
    {kAlign, R"({"textRotation":255})", R"({"textRotation":255})", ""},
    {kAlign, R"({"indent":256})", "error: invalid value: integer `256`, expected u8", ""},
    {kAlign, R"({"indent":-1})", "error: invalid value: integer `-1`, expected u8", ""},
    {kAlign, R"({"indent":2.0})", "error: invalid type: floating point `2.0`, expected u8", ""},
    {kAlign, R"({"textRotation":32768})", "error: invalid value: integer `32768`, expected i16",
     ""},
    {kAlign, R"({"horizontal":"Center"})",
     "error: unknown variant `Center`, expected one of `general`, `left`, `center`, `right`, "
     "`fill`, `justify`",
     ""},
    {kAlign, R"({"horizontal":{"center":null},"wrapText":false})",
     R"({"horizontal":"center","wrapText":false})", ""},
    {kAlign, R"({"horizontal":{"center":{}}})", "error: invalid type: map, expected unit",
     R"({"horizontal":"center"})"},
    {kAlign, R"({"vertical":{}})", "error: invalid value: map, expected map with a single key", ""},
    {kAlign, R"({"vertical":{"top":null,"bottom":null}})",
     "error: invalid value: map, expected map with a single key", ""},
    {kAlign, R"({"vertical":1})", "error: invalid type: integer `1`, expected string or map", ""},
    // Protection.
    {kProtection, R"({"locked":false})", R"({"locked":false})", ""},
    {kProtection, R"({})", "{}", ""},
    {kProtection, R"({"locked":"yes"})", R"(error: invalid type: string "yes", expected a boolean)",
     ""},
    // Style lists: one bad element fails the whole list.
    {kList, R"([{},{"font":{"italic":true}}])", R"([{},{"font":{"italic":true}}])", ""},
    {kList, R"([{},{"fill":1}])",
     "error: invalid type: integer `1`, expected adjacently tagged enum Fill", ""},
    {kList, R"({})", "error: invalid type: map, expected a sequence", ""},
};

TEST(CellStyleJson, BothReadingModes) {
  cj::testing::expect_both_modes(kCases);
}

// Members compared one by one (CellStyle's own equality is by key).
void expect_same(const CellStyle& a, const CellStyle& b) {
  // These checks do not stop at the first difference, so one call reports each member that
  // differs. Comparing keys instead would miss a member that the key leaves out.
  EXPECT_EQ(a.font, b.font);
  EXPECT_EQ(a.fill, b.fill);
  EXPECT_EQ(a.borders, b.borders);
  EXPECT_EQ(a.alignment, b.alignment);
  EXPECT_EQ(a.number_format, b.number_format);
  EXPECT_EQ(a.protection, b.protection);
  EXPECT_EQ(a.underline_accounting, b.underline_accounting);
}

TEST(CellStyleJson, RoundTrips) {
  struct Trip {
    CellStyle style;
    // A view, so it must point at text that outlives the loop below, as string literals do.
    std::string_view json;
  };
  std::vector<Trip> trips;
  trips.push_back({CellStyle{}, "{}"});
  {
    CellStyle s;
    // Fill::none() is a fill that has been set and must be written; an unset fill would give an
    // empty object, as in the first trip.
    s.fill = Fill::none();
    trips.push_back({s, R"({"fill":{"kind":"none"}})"});
  }
  {
    CellStyle s;
    s.protection.hidden = true;
    trips.push_back({s, R"({"protection":{"hidden":true}})"});
  }
  {
    CellStyle s;
    // Each color byte becomes two hex digits, so 1, 2, 3 is written as 010203.
    s.borders.diagonal_down = BorderSide{BorderStyle::Medium, Color::rgb(1, 2, 3)};
    trips.push_back(
        {s,
         R"({"borders":{"diagonalDown":{"style":"medium","color":{"kind":"rgb","value":"010203"}}}})"});
  }
  {
    CellStyle s;
    // This last trip gives each of the seven members of CellStyle a value, so losing one in
    // writing or reading shows up.
    s.font.font = core_model::FontFace::theme(core_model::ThemeFontSlot::MinorLatin);
    s.font.size = core_model::FontSize{1100};
    // A quarter is exact in binary, so the tint prints as -0.25 and reads back as the same double.
    s.fill = Fill::pattern(
        {PatternType::Gray125, Color::theme(ThemeColorSlot::Accent1, -0.25), Color::auto_()});
    for (auto* side : {&s.borders.left, &s.borders.right, &s.borders.top, &s.borders.bottom,
                       &s.borders.diagonal_up, &s.borders.diagonal_down}) {
      *side = BorderSide{BorderStyle::Thin, Color::auto_()};
    }
    // The values go by position: horizontal, vertical, wrapText, indent, shrinkToFit,
    // textRotation. shrinkToFit is set to false and so is written out, unlike an unset member.
    s.alignment = Alignment{HAlign::Justify, VAlign::Bottom, true, 3, false, -45};
    s.number_format = "#,##0.00 \"€\"";
    s.protection = Protection{false, true};
    s.underline_accounting = true;
    trips.push_back(
        {s,
         R"({"font":{"font":{"kind":"theme","value":"minorLatin"},"size":1100},)"
         R"("fill":{"kind":"pattern","color":{"pattern":"gray125","fg":{"kind":"theme","value":)"
         R"({"slot":"accent1","tint":-0.25}},"bg":{"kind":"auto"}}},)"
         R"("borders":{"left":{"style":"thin","color":{"kind":"auto"}},"right":{"style":"thin","color":{"kind":"auto"}},)"
         R"("top":{"style":"thin","color":{"kind":"auto"}},"bottom":{"style":"thin","color":{"kind":"auto"}},)"
         R"("diagonalUp":{"style":"thin","color":{"kind":"auto"}},"diagonalDown":{"style":"thin","color":{"kind":"auto"}}},)"
         R"("alignment":{"horizontal":"justify","vertical":"bottom","wrapText":true,"indent":3,"shrinkToFit":false,)"
         R"("textRotation":-45},"numberFormat":"#,##0.00 \"€\"","protection":{"locked":false,"hidden":true},)"
         R"("underlineAccounting":true})"});
  }
  for (const Trip& t : trips) {
    auto written = cj::write(t.style);
    ASSERT_TRUE(written.has_value());
    // The comparison is exact, so it covers the order of members and the omission of unset ones as
    // well as the values.
    EXPECT_EQ(*written, t.json);
    auto back = cj::read<CellStyle>(*written);
    ASSERT_TRUE(back.has_value()) << back.error().text();
    expect_same(*back, t.style);
  }
}

// The style list of a table, written in id order, rebuilds the same table.
TEST(CellStyleJson, StyleTableListRoundTrip) {
  StyleTable table;
  CellStyle bold;
  bold.font.bold = true;
  CellStyle green;
  green.fill = Fill::solid(Color::rgb(0, 255, 0));
  table.intern(bold);
  // The default style already holds id 0, so bold has become 1 and green becomes 2, and the list
  // written below has three elements.
  table.intern(green);
  // begin and end come from two separate iter() calls, so the range is valid only if iter() gives
  // a view of the table's own storage and not a fresh copy each time.
  const std::vector<CellStyle> list(table.iter().begin(), table.iter().end());
  auto written = cj::write(list);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(
      *written,
      R"([{},{"font":{"bold":true}},{"fill":{"kind":"solid","color":{"kind":"rgb","value":"00FF00"}}}])");
  auto back = cj::read<std::vector<CellStyle>>(*written);
  ASSERT_TRUE(back.has_value());
  auto rebuilt = StyleTable::from_list(*back);
  // ids gives the id for each list position. It is 0, 1, 2 here because the list starts with the
  // default style and holds no duplicates, so the styles keep the ids they had.
  EXPECT_EQ(rebuilt.ids, (std::vector<StyleId>{0, 1, 2}));
  for (StyleId id = 0; id < 3; ++id) expect_same(rebuilt.table.get(id), table.get(id));
}

}  // namespace
}  // namespace model_sheet

// Table styles: built-in names, the JSON forms, the check's details in
// order, and retargeting tables after renamed or removed styles (a refused
// store leaving every sheet as it was).
#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using tables::Table;
using T = TableStyleElementType;

// Each kind has its own highest number: Light ends at 21, Medium at 28 and Dark at 11, so the
// accepted names sit on those limits, and Light1 on the lower one.
TEST(TableStyleNames, BuiltinNames) {
  for (const char* yes : {"TableStyleMedium28", "TableStyleDark11", "TableStyleLight21", "TableStyleLight1"})
    EXPECT_TRUE(table_styles::is_builtin_table_style(yes)) << yes;
  // A name must match whole and in exact case. Dark12, Light22 and Light0 fall outside their
  // kind's range; a missing number, a letter, a trailing space, a plus sign or a leading zero also
  // makes it an ordinary name, which a custom style could then take.
  for (const char* no : {"TableStyleDark12", "TableStyleMedium", "TableStyleMediumX", "TableStyleMedium1 ",
                         "TableStyleMedium+1", "TableStyleLight0", "TableStyleLight05", "tablestylelight1",
                         "PivotStyleLight16", "TableStyleLight22"})
    EXPECT_FALSE(table_styles::is_builtin_table_style(no)) << no;
  EXPECT_TRUE(table_styles::is_builtin_style("PivotStyleDark28"));
  // The number is what remains after the prefix and the kind: "PivotStyleMedium7" without
  // "PivotStyle" and "Medium" leaves 7.
  EXPECT_EQ(table_styles::builtin_number("PivotStyleMedium7", "PivotStyle", table_styles::kPivotStyleKinds), 7u);
  EXPECT_EQ(table_style_element_type::from_file_name("secondColumnStripe"), T::SecondColumnStripe);
  // Element names are matched in exact case, and the file's spelling starts with a small letter.
  EXPECT_FALSE(table_style_element_type::from_file_name("HeaderRow"));
}

TEST(TableStyleJson, Forms) {
  using cj::testing::read_as;
  // Each pair is the input and what reading and writing it back must give, or the error. Empty
  // lists and null defaults vanish on writing, while a style's own "elements" is written even when
  // empty. A size of 1 is the default and is left out; a size of 0 is kept, because refusing it is
  // the job of the check, not of the reader.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"{}", "{}"},
      {R"({"custom":[]})", "{}"},
      {R"({"defaultStyle":null})", "{}"},
      {R"({"custom":[{"name":"A"}],"defaultStyle":"A"})",
       R"({"custom":[{"name":"A","elements":[]}],"defaultStyle":"A"})"},
      {R"({"custom":[{"name":"A","elements":[{"type":"headerRow","size":1},{"dxf":{"bold":true},"size":0,"type":"headerRow"}]}]})",
       R"({"custom":[{"name":"A","elements":[{"type":"headerRow","dxf":{}},{"type":"headerRow","size":0,"dxf":{"bold":true}}]}]})"},
      {R"({"custom":[{"elements":[]}]})", "error: missing field `name`"},
      {R"({"custom":[{"name":"A","elements":[{"size":2}]}]})", "error: missing field `type`"},
      {R"({"custom":[{"name":"A","elements":[{"type":"HeaderRow"}]}]})", "error: unknown variant `HeaderRow`"},
      {R"({"custom":[{"name":"A","elements":[{"type":"headerRow","size":-1}]}]})",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"custom":[{"name":"A","name":"B"}]})", "error: duplicate field `name`"},
  };
  // Each input is read both from text and from a buffered value, and both must agree. Only the
  // start is compared, since an error message may go on after the expected part.
  for (const auto& [in, out] : kCases) {
    const std::string got = read_as<TableStyles>(in, false);
    EXPECT_EQ(got.substr(0, out.size()), out) << in;
    const std::string buffered = read_as<TableStyles>(in, true);
    EXPECT_EQ(buffered.substr(0, out.size()), out) << in;
  }
  EXPECT_TRUE(TableStyles{}.is_default());
}

CustomTableStyle style(std::string name, std::vector<TableStyleElement> elements = {}) {
  return CustomTableStyle{std::move(name), std::move(elements)};
}

TEST(TableStyleCheck, DetailsInOrder) {
  struct Case {
    const char* desc;
    TableStyles styles;
    const char* error;
  };
  // The name limit is counted in bytes: 256 is refused, and dropping one byte with substr(1) gives
  // the longest name that passes.
  const std::string long_name(256, 'x');
  const Case kCases[] = {
      {"empty", {}, ""},
      {"white space only", {{style(" \t")}, {}}, "invalid table: a table style needs a name"},
      {"256 bytes", {{style(long_name)}, {}}, "invalid table: a table style needs a name"},
      {"255 bytes", {{style(long_name.substr(1))}, {}}, ""},
      {"built-in after trimming", {{style(" TableStyleLight1 ")}, {}},
       R"(invalid table: "TableStyleLight1" is a built-in style)"},
      {"pivot style name", {{style("PivotStyleLight16")}, {}}, R"(invalid table: "PivotStyleLight16" is a built-in style)"},
      {"duplicate", {{style("Corporate"), style("CORPORATE")}, {}}, R"(invalid table: duplicate table style "CORPORATE")"},
      {"stored name compared", {{style(" Corporate"), style("Corporate")}, {}}, ""},
      {"duplicate element", {{style("S", {{T::HeaderRow, 1, {}}, {T::HeaderRow, 1, {}}})}, {}},
       "invalid table: S: duplicate element HeaderRow"},
      {"stripe 9", {{style("S", {{T::FirstRowStripe, 9, {}}})}, {}}, ""},
      {"stripe 10", {{style("S", {{T::FirstRowStripe, 10, {}}})}, {}}, "invalid table: S: invalid stripe size 10"},
      {"header of 2", {{style("S", {{T::HeaderRow, 2, {}}})}, {}}, "invalid table: S: invalid stripe size 2"},
      {"size 0", {{style("S", {{T::WholeTable, 0, {}}})}, {}}, "invalid table: S: invalid stripe size 0"},
      {"built-in default", {{}, "TableStyleMedium9"}, ""},
      {"custom default", {{style("Corporate")}, "corporate"}, ""},
      {"pivot default", {{}, "PivotStyleLight16"}, R"(invalid table: unknown default table style "PivotStyleLight16")"},
  };
  // The same case goes through the check alone and through the workbook, so the store must accept
  // exactly what the check accepts.
  for (const Case& c : kCases) {
    auto r = c.styles.check();
    EXPECT_EQ(r ? "" : r.error().to_string(), c.error) << c.desc;
    Workbook wb;
    EXPECT_EQ(wb.set_table_styles(c.styles).has_value(), *c.error == 0) << c.desc;
    // A refused store leaves the new workbook's styles at their default; an accepted one keeps
    // them as given, with names untrimmed.
    EXPECT_EQ(wb.table_styles, *c.error ? TableStyles{} : c.styles) << c.desc;
  }
}

// Gives a table one column wide over rows 0 to 2, so tables on one sheet do not overlap as long as
// each gets its own column.
Table styled(std::uint32_t id, std::string name, std::uint32_t col, std::string style_name) {
  Table t = Table::make(id, std::move(name), 0, col, 2, col, {"A"});
  t.style = std::move(style_name);
  return t;
}

TEST(TableStyleRetarget, RenamesAndFallbacks) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  ASSERT_TRUE(wb.add_sheet("Three"));
  // The four tables cover a renamed style in other case, a style nobody defines, a built-in one
  // and no style at all. Storing tables does not refuse an unknown style name, which is why a
  // later retarget has something to mend.
  ASSERT_TRUE(wb.set_tables(SheetId{0}, {styled(1, "A", 0, "corporate"), styled(2, "B", 1, "Gone"),
                                         styled(3, "Cc", 2, "TableStyleLight9"), styled(4, "D", 3, "")}));
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {styled(5, "E", 0, "TableStyleLight9")}));
  ASSERT_TRUE(wb.set_tables(SheetId{2}, {styled(6, "F", 0, "PivotStyleLight16")}));
  ASSERT_TRUE(wb.set_table_styles(TableStyles{{style("House")}, std::nullopt}));
  const StyleRename rename{"Corporate", "House"};
  auto changed = wb.retarget_table_styles(std::span(&rename, 1));
  ASSERT_TRUE(changed);
  // Only sheets with a changed table are listed, in sheet order. Sheet 1 is absent because its one
  // table uses a built-in style.
  EXPECT_EQ(*changed, (std::vector<SheetId>{SheetId{0}, SheetId{2}}));
  EXPECT_EQ(wb.tables(SheetId{0})[0].style, "House");
  // "Gone" is neither renamed, custom nor built-in, and no default style is set, so the fallback
  // is TableStyleMedium2.
  EXPECT_EQ(wb.tables(SheetId{0})[1].style, "TableStyleMedium2");
  EXPECT_EQ(wb.tables(SheetId{0})[2].style, "TableStyleLight9");
  EXPECT_EQ(wb.tables(SheetId{0})[3].style, "");
  // A pivot style name does not count as a table style here, so it is replaced like an unknown
  // one.
  EXPECT_EQ(wb.tables(SheetId{2})[0].style, "TableStyleMedium2");

  // With a default style the fallback is it; nothing left to change gives
  // an empty list and keeps every buffer.
  ASSERT_TRUE(wb.set_table_styles(TableStyles{{style("House")}, "house"}));
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {styled(5, "E", 0, "Missing")}));
  changed = wb.retarget_table_styles({});
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, std::vector<SheetId>{SheetId{1}});
  // The fallback copies the default's own spelling, "house", not the "House" of the style it
  // refers to.
  EXPECT_EQ(wb.tables(SheetId{1})[0].style, "house");
  // This copy shares the sheet's buffer, so the comparison after the second pass shows whether the
  // list was left alone or rebuilt with equal content.
  const tables::TableList kept = wb.tables(SheetId{0});
  changed = wb.retarget_table_styles({});
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->empty());
  EXPECT_TRUE(wb.tables(SheetId{0}).shares_buffer(kept));
}

TEST(TableStyleRetarget, ARefusedListChangesNoSheet) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  ASSERT_TRUE(wb.set_tables(SheetId{0}, {styled(1, "A", 0, "Old")}));
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {styled(2, "B", 0, "Old")}));
  // A list stored without the install checks (as a structural edit stores
  // it) that the checks refuse: the second sheet's table takes a used id.
  std::vector<Table> bad = wb.tables(SheetId{1});
  // Table ids are unique across the whole workbook, and id 1 already belongs to the table on the
  // first sheet.
  bad[0].id = 1;
  wb.sheets_[1].tables = tables::TableList(bad);
  // "Old" is undefined, so both sheets need the fallback. The first sheet's new list would pass
  // and the second's is refused; if lists were stored one by one as they pass, the first sheet
  // would already have changed.
  auto r = wb.retarget_table_styles({});
  ASSERT_FALSE(r);
  EXPECT_EQ(wb.tables(SheetId{0})[0].style, "Old");
  EXPECT_EQ(wb.tables(SheetId{1})[0].style, "Old");
}

}  // namespace
}  // namespace model_sheet

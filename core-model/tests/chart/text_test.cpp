// Chart text formats, text sources, titles and manual layouts: the edge cases
// of their JSON forms read straight from text and from a buffered value,
// is_empty, the non-finite repair and a write-read property over random
// titles.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "random_records.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/text.h"

namespace core_model::chart {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// One runner per record type; the rows of all four types share the table below.
constexpr Runner kFormat = read_as<TextFormat>;
constexpr Runner kSource = read_as<TextSource>;
constexpr Runner kTitle = read_as<ChartTitle>;
constexpr Runner kLayout = read_as<ManualLayout>;

// A complete color object, placed after a "color" key. Its keys are already in the order in which
// they are written, so the same text serves as input and as expected output.
#define RED R"({"kind":"rgb","value":"FF0000"})"

// "size" is floating point and takes 12, written back as 12.0, but "rotation" is a 32-bit integer
// and refuses even 45.0. In the tagged array form the length is counted after the tag, so
// ["literal"] has length 0. As a buffered tag, 0 means literal and 2 is out of range. In the title
// {"text":{"type":"literal"}} the missing `text` is the one inside the source, not the title's
// own. Layout numbers are not limited to 0 to 1: -0.2 and 1.5 are kept, and so is the sign of
// -0.0.
const ModeCase kCases[] = {
    // Text formats: each member absent, null or set; a neutral value is set.
    {kFormat, "{}", "{}", ""},
    {kFormat, R"({"font":null,"size":null,"bold":null,"italic":null,"color":null,"rotation":null})", "{}", ""},
    {kFormat, R"({"bold":false})", R"({"bold":false})", ""},
    {kFormat, R"({"rotation":0,"font":""})", R"({"font":"","rotation":0})", ""},
    {kFormat, R"({"color":)" RED R"(,"italic":true,"size":12,"font":"Calibri"})",
     R"({"font":"Calibri","size":12.0,"italic":true,"color":)" RED "}", ""},
    {kFormat, R"({"size":10.5})", R"({"size":10.5})", ""},
    {kFormat, R"({"size":"12"})", R"(error: invalid type: string "12", expected f64)", ""},
    {kFormat, R"({"rotation":45.5})", "error: invalid type: floating point `45.5`, expected i32", ""},
    {kFormat, R"({"rotation":45.0})", "error: invalid type: floating point `45.0`, expected i32", ""},
    {kFormat, R"({"rotation":2147483648})", "error: invalid value: integer `2147483648`, expected i32", ""},
    {kFormat, R"({"rotation":-2147483648})", R"({"rotation":-2147483648})", ""},
    {kFormat, R"({"bold":1})", "error: invalid type: integer `1`, expected a boolean", ""},
    {kFormat, R"({"font":"A","font":"B"})", "error: duplicate field `font`", ""},
    {kFormat, R"(["Arial",9,true])", R"({"font":"Arial","size":9.0,"bold":true})", ""},
    {kFormat, "[null,null,null,null,null,null,null]", "error: invalid length 7, expected 6 elements in sequence", ""},
    {kFormat, "true", "error: invalid type: boolean `true`, expected struct TextFormat", ""},
    // Text sources: "literal" first, unlike data references.
    {kSource, R"({"text":"Line 1\nLine 2","type":"literal"})", R"({"type":"literal","text":"Line 1\nLine 2"})", ""},
    {kSource, R"({"type":"literal"})", "error: missing field `text`", ""},
    {kSource, R"({"type":"Literal","text":"a"})", "error: unknown variant `Literal`, expected `literal` or `ref`", ""},
    {kSource, R"({"type":"ref","formula":"Sheet1!$A$1"})", R"({"type":"ref","formula":"Sheet1!$A$1"})", ""},
    {kSource, R"({"type":"ref","formula":"S!A1","cache":null})", R"({"type":"ref","formula":"S!A1"})", ""},
    {kSource, R"({"type":"ref","formula":"S!A1","cache":"Sales"})", R"({"type":"ref","formula":"S!A1","cache":"Sales"})",
     ""},
    {kSource, R"({"type":"ref","cache":"x"})", "error: missing field `formula`", ""},
    {kSource, R"({"type":"ref","formula":"S!A1","cache":3})", "error: invalid type: integer `3`, expected a string",
     ""},
    {kSource, R"({"text":"a"})", "error: missing field `type`", ""},
    {kSource, R"({"type":0,"text":"a"})", "error: invalid type: integer `0`, expected variant identifier",
     R"({"type":"literal","text":"a"})"},
    {kSource, R"({"type":2,"text":"a"})", "error: invalid type: integer `2`, expected variant identifier",
     "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {kSource, R"(["literal"])", "error: invalid length 0, expected struct variant TextSource::Literal with 1 element",
     ""},
    {kSource, R"(["ref"])", "error: invalid length 0, expected struct variant TextSource::Ref with 2 elements", ""},
    {kSource, R"(["ref","S!A1"])", R"({"type":"ref","formula":"S!A1"})", ""},
    {kSource, "null", "error: invalid type: null, expected internally tagged enum TextSource", ""},
    // Titles: "overlay" only when true, null refused for it only.
    {kTitle, "{}", "{}", ""},
    {kTitle, R"({"overlay":false})", "{}", ""},
    {kTitle, R"({"overlay":true})", R"({"overlay":true})", ""},
    {kTitle, R"({"overlay":null})", "error: invalid type: null, expected a boolean", ""},
    {kTitle, R"({"text":null,"textFormat":null,"layout":null})", "{}", ""},
    {kTitle, R"({"layout":{"x":0.5,"y":0},"text":{"type":"literal","text":"T"},"textFormat":{"bold":true}})",
     R"({"text":{"type":"literal","text":"T"},"textFormat":{"bold":true},"layout":{"x":0.5,"y":0.0}})", ""},
    {kTitle, R"({"text":{"type":"literal"}})", "error: missing field `text`", ""},
    {kTitle, R"({"layout":{"x":0.5}})", "error: missing field `y`", ""},
    {kTitle, R"([null,true])", R"({"overlay":true})", ""},
    {kTitle, "[null,false,null,null,null]", "error: invalid length 5, expected 4 elements in sequence", ""},
    {kTitle, R"("T")", R"(error: invalid type: string "T", expected struct ChartTitle)", ""},
    // Manual layouts: "x" and "y" required and never null.
    {kLayout, R"({"x":0.1,"y":0.2})", R"({"x":0.1,"y":0.2})", ""},
    {kLayout, R"({"y":1,"x":0,"w":null})", R"({"x":0.0,"y":1.0})", ""},
    {kLayout, R"({"x":0.1,"y":0.1,"h":0.5})", R"({"x":0.1,"y":0.1,"h":0.5})", ""},
    {kLayout, R"({"x":-0.2,"y":1.5,"w":2,"h":-0.0})", R"({"x":-0.2,"y":1.5,"w":2.0,"h":-0.0})", ""},
    {kLayout, R"({"y":0.5})", "error: missing field `x`", ""},
    {kLayout, R"({"x":0.5})", "error: missing field `y`", ""},
    {kLayout, "{}", "error: missing field `x`", ""},
    {kLayout, R"({"x":null,"y":0})", "error: invalid type: null, expected f64", ""},
    {kLayout, R"({"x":0.1,"y":0.1,"x":0.2})", "error: duplicate field `x`", ""},
    {kLayout, "[0.25,0.75]", R"({"x":0.25,"y":0.75})", ""},
    {kLayout, "[0.25]", "error: invalid length 1, expected struct ManualLayout with 4 elements", ""},
    {kLayout, "[0,0,1,1,1]", "error: invalid length 5, expected 4 elements in sequence", ""},
    {kLayout, "0.5", "error: invalid type: floating point `0.5`, expected struct ManualLayout", ""},
};

TEST(TextRecordsJson, EdgeCasesInBothModes) { expect_both_modes(kCases); }

// is_empty asks whether any member is present, not whether it would change the look of the text. A
// rotation of 0, bold set to false and an empty font name therefore each make the format
// non-empty.
TEST(TextFormat, IsEmptyCountsPresentNeutralMembers) {
  EXPECT_TRUE(TextFormat{}.is_empty());
  TextFormat f;
  f.rotation = 0;
  EXPECT_FALSE(f.is_empty());
  // Resetting f before each step leaves one member set at a time, so no check can pass because of
  // an earlier one.
  f = {};
  f.bold = false;
  EXPECT_FALSE(f.is_empty());
  f = {};
  f.font = "";
  EXPECT_FALSE(f.is_empty());
  f = {};
  f.color = Color::auto_();
  EXPECT_FALSE(f.is_empty());
}

// A literal gives its own text and a reference gives its cached text. A reference without a cache
// gives nullopt, so callers can tell an unknown text from an empty one.
TEST(TextSource, KnownText) {
  EXPECT_EQ(TextSource::literal("a\nb").known_text(), "a\nb");
  EXPECT_EQ(TextSource::ref("S!A1", "cached").known_text(), "cached");
  EXPECT_EQ(TextSource::ref("S!A1").known_text(), std::nullopt);
  // An absent cache and a cached empty text are different states, and equality keeps them apart.
  EXPECT_NE(TextSource::ref("S!A1"), TextSource::ref("S!A1", ""));
  // The same characters as a literal and as a formula are not equal, because the kind is compared
  // too.
  EXPECT_NE(TextSource::literal("S!A1"), TextSource::ref("S!A1"));
}

TEST(TextSource, BreakingAReferenceKeepsItsLastText) {
  TextSource resolved = TextSource::ref("Gone!$A$1", "old");
  // With a new text, the formula becomes "#REF!" and the cache changes from "old" to "new".
  resolved.break_reference("new");
  EXPECT_EQ(resolved, TextSource::ref("#REF!", "new"));
  TextSource unresolved = TextSource::ref("Gone!$A$1", "old");
  // Without a new text the formula is still replaced, but the cache stays "old", so the chart
  // keeps the last text it knew.
  unresolved.break_reference(std::nullopt);
  EXPECT_EQ(unresolved, TextSource::ref("#REF!", "old"));
  TextSource literal = TextSource::literal("T");
  // A literal has no reference to break, so the call leaves it alone and the text passed in is
  // ignored.
  literal.break_reference("x");
  EXPECT_EQ(literal, TextSource::literal("T"));
}

// Follows non-finite numbers through writing and then through the repair, which treats required
// and optional members differently.
TEST(TextRecords, NonFiniteFloats) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // An optional float is written null, which reads back absent.
  TextFormat f;
  f.size = inf;
  EXPECT_EQ(*cj::write(f), R"({"size":null})");
  // Writing and reading back is not exact here: infinity goes out as null and comes back as an
  // absent size, which leaves the format equal to an empty one.
  EXPECT_EQ(cj::read<TextFormat>(*cj::write(f)), TextFormat{});
  // The repair leaves no non-finite number behind, so records equal themselves.
  ChartTitle title;
  title.text_format = f;
  // The NaN sits two levels down, in the tint of a color inside the text format, so the repair has
  // to reach nested records as well.
  title.text_format->color = Color::theme(ThemeColorSlot::Accent3, nan);
  title.layout = ManualLayout{nan, -inf, nan, 0.25};
  // NaN is not equal to itself, so a title that holds one differs even from itself. This check
  // must come before the repair, which changes the title in place.
  EXPECT_NE(title, title);
  repair_non_finite(title);
  ChartTitle repaired;
  // The infinite size becomes absent, but the text format itself stays present.
  repaired.text_format = TextFormat{};
  repaired.text_format->color = Color::theme(ThemeColorSlot::Accent3);
  // The required x and y become 0.0, as they have no absent state, while the optional width
  // becomes absent. The finite height of 0.25 is untouched.
  repaired.layout = ManualLayout{0.0, 0.0, std::nullopt, 0.25};
  EXPECT_EQ(title, repaired);
  EXPECT_EQ(*cj::write(title), R"({"textFormat":{"color":{"kind":"theme","value":{"slot":"accent3","tint":0.0}}},)"
                               R"("layout":{"x":0.0,"y":0.0,"h":0.25}})");
}

// The DeathTest ending makes GoogleTest run this suite before the others, as it advises for tests
// that start a child process.
TEST(ManualLayoutDeathTest, NonFinitePositionIsNeverWrittenNull) {
  // Both x and w are NaN, to set a required member beside an optional one in the same record.
  const ManualLayout bad{std::nan(""), 0.5, std::nan(""), std::nullopt};
#ifdef NDEBUG
  // With NDEBUG set, the required x falls back to 0.0, since a null there would be refused on
  // reading. The optional width may be null, which reads back as absent.
  EXPECT_EQ(*cj::write(bad), R"({"x":0.0,"y":0.5,"w":null})");
#else
  // Without NDEBUG the write ends the process, and the error output must contain "non-finite".
  // GoogleTest runs the statement in a child process, so the test run itself goes on.
  EXPECT_DEATH((void)cj::write(bad), "non-finite");
#endif
}

TEST(TextRecords, DiagnosticText) {
  ChartTitle t;
  t.text = TextSource::ref("S!A1");
  t.layout = ManualLayout{0.5, 0.0, std::nullopt, std::nullopt};
  // The overlay flag is shown although it is false, when the JSON would leave it out. Strings are
  // printed in quotes, which is why the first part is a raw literal.
  EXPECT_EQ(debug_text(t),
            R"(ChartTitle { text: Some(TextSource::Ref { formula: "S!A1", cache: None }), overlay: false, )"
            "text_format: None, layout: Some(ManualLayout { x: 0.5, y: 0.0, w: None, h: None }) }");
}

// Random finite records: written, read back in both modes, equal, and
// rewritten byte for byte.
TEST(TextRecordsJson, WriteReadProperty) {
  // A title can hold a text source, a text format and a layout, so random titles exercise these
  // types in their nested form too.
  testing::RandomRecords gen(1087);
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.title());
}

}  // namespace
}  // namespace core_model::chart

// Slicer records: the JSON forms with their defaults, the strict reading of
// members, the tagged source, equality of records and states, the built-in
// style names, item texts, selection keys and cache-name stems.
#include "model_sheet/slicer/slicer.h"

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"

namespace model_sheet::slicer {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

constexpr Runner kSlicer = read_as<Slicer>;
constexpr Runner kCache = read_as<SlicerCache>;
constexpr Runner kSource = read_as<SlicerSource>;
constexpr Runner kSort = read_as<SlicerSort>;

#define ANCHOR R"("anchor":{"type":"absolute","x":0,"y":0,"width":10,"height":20})"
#define HEAD R"("id":1,"name":"Region","cache":"Slicer_Region","caption":"Region")"
#define STYLE R"("style":"SlicerStyleLight1")"
#define TSRC R"("source":{"kind":"table","table":1,"column":2})"

const ModeCase kJsonCases[] = {
    // Defaults are not written and read back as defaults.
    {kSlicer, "{" HEAD "," STYLE "," ANCHOR "}", "{" HEAD "," STYLE "," ANCHOR "}", ""},
    {kSlicer, "{" HEAD R"(,"showCaption":true,"columns":1,"rowHeight":241300,)" STYLE "," ANCHOR "}",
     "{" HEAD "," STYLE "," ANCHOR "}", ""},
    // Values off their defaults are written, in declaration order.
    {kSlicer, "{" ANCHOR "," STYLE R"(,"rowHeight":241301,"columns":2,"showCaption":false,)" HEAD "}",
     "{" HEAD R"(,"showCaption":false,"columns":2,"rowHeight":241301,)" STYLE "," ANCHOR "}", ""},
    // Missing members: the first in declaration order is named.
    {kSlicer, "{" HEAD "," ANCHOR "}", "error: missing field `style`", ""},
    {kSlicer, R"({"cache":"c"})", "error: missing field `id`", ""},
    // Strict numbers and booleans.
    {kSlicer, "{" HEAD R"(,"columns":2.0,)" STYLE "," ANCHOR "}",
     "error: invalid type: floating point `2.0`, expected u32", ""},
    {kSlicer, R"({"id":-1,"name":"a","cache":"c","caption":"",)" STYLE "," ANCHOR "}",
     "error: invalid value: integer `-1`, expected u32", ""},
    {kSlicer, "{" HEAD R"(,"rowHeight":null,)" STYLE "," ANCHOR "}",
     "error: invalid type: null, expected i64", ""},
    // Undefined keys are skipped; repeated keys refused.
    {kSlicer, "{" HEAD R"(,"comment":{"deep":[1,2]},)" STYLE "," ANCHOR "}", "{" HEAD "," STYLE "," ANCHOR "}", ""},
    {kSlicer, "{" HEAD R"(,"caption":"again",)" STYLE "," ANCHOR "}", "error: duplicate field `caption`", ""},

    // A cache with nothing off its defaults writes three members.
    {kCache, R"({"name":"Slicer_Region","sourceName":"Region",)" TSRC "}",
     R"({"name":"Slicer_Region","sourceName":"Region",)" TSRC "}", ""},
    // "hidden" is a set: repeats once, ascending; "sort" only when descending.
    {kCache, R"({"sort":"descending","hidden":[5,1,5],"name":"c","sourceName":"s",)" TSRC "}",
     R"({"name":"c","sourceName":"s",)" TSRC R"(,"hidden":[1,5],"sort":"descending"})", ""},
    {kCache, R"({"name":"c","sourceName":"s","sort":"ascending",)" TSRC "}", R"({"name":"c","sourceName":"s",)" TSRC "}",
     ""},
    {kCache, R"({"name":"c","sourceName":"s","sort":"Ascending",)" TSRC "}",
     "error: unknown variant `Ascending`, expected `ascending` or `descending`", ""},

    // Sources: "kind" anywhere, written first; "pivots" defaults and is
    // always written.
    {kSource, R"({"table":1,"column":2,"kind":"table"})", R"({"kind":"table","table":1,"column":2})", ""},
    {kSource, R"({"kind":"pivot","cache":3,"field":0})", R"({"kind":"pivot","cache":3,"field":0,"pivots":[]})", ""},
    {kSource, R"({"kind":"pivot","cache":3,"field":0,"pivots":[9,2,9]})",
     R"({"kind":"pivot","cache":3,"field":0,"pivots":[9,2,9]})", ""},
    {kSource, R"({"kind":"table","table":1})", "error: missing field `column`", ""},
    {kSource, R"({"table":1,"column":2})", "error: missing field `kind`", ""},
    {kSource, R"({"kind":"Table","table":1,"column":2})",
     "error: unknown variant `Table`, expected `table` or `pivot`", ""},

    {kSort, R"("descending")", R"("descending")", ""},
    {kSort, R"("ascending")", R"("ascending")", ""},
};

TEST(SlicerRecords, JsonForms) { expect_both_modes(kJsonCases); }

TEST(SlicerRecords, ItemsAreWrittenWhole) {
  EXPECT_EQ(*cj::write(SlicerItem{"East", false, true}), R"({"name":"East","selected":false,"hasData":true})");
}

TEST(SlicerRecords, Equality) {
  auto read_cache = [](std::string_view text) { return *cj::read<SlicerCache>(text); };
  EXPECT_EQ(read_cache(R"({"name":"c","sourceName":"s",)" TSRC R"(,"hidden":[3,1]})"),
            read_cache(R"({"name":"c","sourceName":"s",)" TSRC R"(,"hidden":[1,3,1]})"));
  Slicer a = *cj::read<Slicer>("{" HEAD "," STYLE "," ANCHOR "}");
  Slicer b = a;
  std::get<ChartAnchor::Absolute>(b.anchor.value).x = 1;
  EXPECT_NE(std::vector<Slicer>{a}, std::vector<Slicer>{b});
  SlicerState s1{{}, {{SheetId{0}, {a}}}};
  SlicerState s2{{}, {{SheetId{1}, {a}}}};
  EXPECT_NE(s1, s2);
  SlicerCache c = read_cache(R"({"name":"c","sourceName":"s",)" TSRC "}");
  EXPECT_EQ(c.clone(), c);
}

TEST(SlicerStyles, BuiltInNames) {
  struct Case {
    std::string_view name;
    bool builtin;
  };
  const Case cases[] = {
      {"SlicerStyleLight1", true},  {"SlicerStyleLight6", true},   {"SlicerStyleDark6", true},
      {"SlicerStyleOther2", true},  {"SlicerStyleLight+3", true},  {"SlicerStyleOther3", false},
      {"SlicerStyleLight0", false}, {"SlicerStyleLight01", false}, {"slicerstylelight1", false},
      {"SlicerStyleLight", false},  {"SlicerStyleDark7", false},   {"SlicerStyleLight1x", false},
      {"SlicerStyleLight4294967297", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_builtin_slicer_style(c.name), c.builtin) << c.name;
}

TEST(SlicerItems, ItemTexts) {
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Blank{}), "0.00"), "");
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Number{2.5}), "0.00"), "2.50");
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Number{2.5}), std::nullopt), "2.5");
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Text{"East"}), "0.00"), "East");
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Bool{true}), std::nullopt), "TRUE");
  EXPECT_EQ(item_text(pivot::Item(pivot::item::Error{"#N/A"}), std::nullopt), "#N/A");
}

TEST(SlicerItems, KeysUseTheFullMappingPerCharacterWithoutContext) {
  // A final capital sigma maps to σ, not ς; İ to i and a combining dot.
  EXPECT_EQ(selection_key("ΟΔΟΣ"), "οδοσ");
  EXPECT_EQ(selection_key("İ"), "i\xCC\x87");
  EXPECT_EQ(selection_key("EaSt"), "east");
}

TEST(SlicerNames, CacheNameStems) {
  struct Case {
    std::string_view source;
    std::string stem;
  };
  const Case cases[] = {
      {"Region", "Region"},
      {"Sales Region", "Sales_Region"},
      {"Ümsatz 2024/Q1", "Ümsatz_2024_Q1"},
      {"%%", "__"},
      {"", "Field"},
      {"x²", "x²"},
      {"a_b", "a_b"},
      {std::string_view("a\xFF" "b"), "a_b"},
  };
  for (const Case& c : cases) EXPECT_EQ(cache_name_stem(c.source), c.stem) << c.source;
  // A long source name is cut so that a number still fits in a name.
  const std::string stem = cache_name_stem(std::string(300, 'x'));
  EXPECT_EQ(stem.size(), 228u);
}

}  // namespace
}  // namespace model_sheet::slicer

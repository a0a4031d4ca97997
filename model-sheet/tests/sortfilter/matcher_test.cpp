// Filter matching: each matcher form over a column of typed cells (ties at
// the top, the percent floor, averages, days, date groups, criteria with
// escaped and active wildcards), colours, skipping a column, and texts of a
// megabyte matched in linear time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/sortfilter/matcher.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using sortfilter::Criterion;
using sortfilter::Filter;
using sortfilter::FilterOp;
constexpr SheetId S0{0};

// Column A from row 1 holds the inputs ("" leaves a cell empty), row 0 a
// header; column B marks the last row so that the data rows reach it.
Workbook column_of(const std::vector<std::string>& inputs) {
  Workbook wb;
  EXPECT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "h").has_value());
  for (std::uint32_t i = 0; i < inputs.size(); ++i)
    if (!inputs[i].empty()) {
      EXPECT_TRUE(wb.set_input(CellCoord{S0, i + 1, 0}, inputs[i]).has_value());
    }
  EXPECT_TRUE(wb.set_input(CellCoord{S0, static_cast<std::uint32_t>(inputs.size()), 1}, "end").has_value());
  return wb;
}

AutoFilter filter_on_a(Filter f) {
  AutoFilter af;
  af.r0 = 0;
  af.c0 = 0;
  af.r1 = 100;
  af.c1 = 1;
  af.columns.push_back(FilterColumn{0, std::move(f)});
  return af;
}

// The passing rows, 1-based over the inputs, as "1 2 4".
std::string passing(const Workbook& wb, const AutoFilter& af, double now = 45000.5) {
  const MatcherList list = wb.matchers(S0, af, now);
  std::string out;
  const auto span = wb.data_rows(S0, af);
  if (!span) return out;
  for (std::uint32_t r = span->first; r <= span->second; ++r)
    if (wb.row_passes(S0, list, r, std::nullopt)) out += (out.empty() ? "" : " ") + std::to_string(r);
  return out;
}

TEST(Matcher, EachFormOverTypedCells) {
  struct Case {
    const char* desc;
    std::vector<std::string> inputs;
    const char* filter;
    const char* passes;
  };
  const Case kCases[] = {
      {"values with the blank", {"apple", "APPLE", "", " apple", "Apple pie"},
       R"({"kind":"values","values":["Apple",""]})", "1 2 3"},
      {"top 3 items, ties", {"5", "9", "9", "7", "1", "x"}, R"({"kind":"top10","top":true,"percent":false,"value":3})",
       "2 3 4"},
      {"top 1 item: both nines", {"5", "9", "9", "7", "1"}, R"({"kind":"top10","top":true,"percent":false,"value":1})",
       "2 3"},
      {"top 10 percent of 5 is raised to 1", {"5", "9", "8", "7", "1"},
       R"({"kind":"top10","top":true,"percent":true,"value":10})", "2"},
      {"top 0 items", {"5", "9"}, R"({"kind":"top10","top":true,"percent":false,"value":0})", ""},
      {"top over no numbers", {"a", "b"}, R"({"kind":"top10","top":true,"percent":false,"value":10})", ""},
      {"bottom 10 of 4", {"4", "3", "2", "1"}, R"({"kind":"top10","top":false,"percent":false,"value":10})",
       "1 2 3 4"},
      {"above average", {"2", "4", "6"}, R"({"kind":"dynamic","filter":"aboveAverage"})", "3"},
      {"below average", {"2", "4", "6"}, R"({"kind":"dynamic","filter":"belowAverage"})", "1"},
      {"average without numbers", {"a"}, R"({"kind":"dynamic","filter":"aboveAverage"})", ""},
      {"today", {"45000", "45000.75", "44999.2", "=\"45000\""}, R"({"kind":"dynamic","filter":"today"})", "1 2"},
      {"yesterday", {"45000", "44999.2"}, R"({"kind":"dynamic","filter":"yesterday"})", "2"},
      {"tomorrow", {"45001", "45000"}, R"({"kind":"dynamic","filter":"tomorrow"})", "1"},
      {"custom or", {"apple", "Banana", "cherry"},
       R"({"kind":"custom","criteria":[{"op":"eq","value":"a*"},{"op":"eq","value":"b*"}]})", "1 2"},
      {"custom and", {"apple", "axe", "bat"},
       R"({"kind":"custom","criteria":[{"op":"eq","value":"a*"},{"op":"endsWith","value":"e"}],"and":true})", "1 2"},
      {"custom without criteria", {"x", ""}, R"({"kind":"custom","criteria":[]})", "1 2"},
      {"eq number", {"5", "=\"5\""}, R"({"kind":"custom","criteria":[{"op":"eq","value":"5"}]})", "1"},
      {"eq text", {"ABC", "abcd"}, R"({"kind":"custom","criteria":[{"op":"eq","value":"abc"}]})", "1"},
      {"eq empty", {"x", ""}, R"({"kind":"custom","criteria":[{"op":"eq","value":""}]})", "2"},
      {"ne empty", {"x", "", "1"}, R"({"kind":"custom","criteria":[{"op":"ne","value":""}]})", "1 3"},
      {"gt number", {"=\"20\"", "20", "5"}, R"({"kind":"custom","criteria":[{"op":"gt","value":"10"}]})", "2"},
      {"gt text", {"c", "ba", "B", "99"}, R"({"kind":"custom","criteria":[{"op":"gt","value":"b"}]})", "1 2"},
      {"contains is literal", {"xa*bx", "xaYbx", ""}, R"({"kind":"custom","criteria":[{"op":"contains","value":"a*b"}]})",
       "1"},
      {"not contains passes empty", {"xa*bx", "", "q"},
       R"({"kind":"custom","criteria":[{"op":"notContains","value":"a*b"}]})", "2 3"},
      {"begins and ends", {"Tom?x", "tomax", "xTom?"},
       R"({"kind":"custom","criteria":[{"op":"beginsWith","value":"tom?"},{"op":"endsWith","value":"TOM?"}]})",
       "1 3"},
      {"eq with an escaped wildcard", {"a*", "ab"}, R"({"kind":"custom","criteria":[{"op":"eq","value":"a~*"}]})",
       "1"},
      {"eq with a one-character wildcard", {"ab", "abc", "a"},
       R"({"kind":"custom","criteria":[{"op":"eq","value":"a?"}]})", "1"},
      {"date groups on General numbers use the values", {"45000", "x"},
       R"({"kind":"dateGroups","groups":[{"year":2023}],"values":["45000"]})", "1"},
      {"values without entries", {"a", ""}, R"({"kind":"values","values":[]})", ""},
  };
  for (const Case& c : kCases) {
    Workbook wb = column_of(c.inputs);
    auto f = cj::read<Filter>(c.filter);
    ASSERT_TRUE(f.has_value()) << c.desc << ": " << f.error().text();
    EXPECT_EQ(passing(wb, filter_on_a(*f)), c.passes) << c.desc;
  }
}

TEST(Matcher, ShownTextsDatesColoursAndSkippedColumns) {
  Workbook wb = column_of({"1234.5", "45351", "45352", "45296.75"});
  CellStyle two_dp;
  two_dp.number_format = "#,##0.00";
  CellStyle date;
  date.number_format = "yyyy-mm-dd";
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 1, 0}, wb.intern_style(two_dp)).has_value());
  const StyleId date_id = wb.intern_style(date);
  for (std::uint32_t r = 2; r <= 4; ++r) ASSERT_TRUE(wb.set_style(CellCoord{S0, r, 0}, date_id).has_value());
  EXPECT_EQ(wb.display_text(CellCoord{S0, 4, 0}), "2024-01-05");
  const auto day = wb.cell_date(CellCoord{S0, 4, 0}, wb.value(CellCoord{S0, 4, 0}));
  ASSERT_TRUE(day.has_value());
  EXPECT_EQ(day->year * 10000 + day->month * 100 + day->day, 20240105);
  EXPECT_FALSE(wb.cell_date(CellCoord{S0, 1, 0}, wb.value(CellCoord{S0, 1, 0})).has_value());

  EXPECT_EQ(passing(wb, filter_on_a(Filter::Values{{"1,234.50"}})), "1");
  EXPECT_EQ(passing(wb, filter_on_a(Filter::Values{{"1234.5"}})), "");
  // 2024-02-29 and 2024-03-01.
  EXPECT_EQ(passing(wb, filter_on_a(Filter::DateGroups{{sortfilter::DateGroup{2024, 2u, std::nullopt}}, {}})), "2");
  EXPECT_EQ(passing(wb, filter_on_a(Filter::DateGroups{{sortfilter::DateGroup{2024, std::nullopt, std::nullopt}}, {}})),
            "2 3 4");

  // Fill colours: none matches no fill and automatic; a theme colour
  // matches the RGB the default scheme gives it.
  CellStyle accent;
  accent.fill = Fill::solid(core_model::Color::theme(core_model::ThemeColorSlot::Accent1));
  CellStyle automatic;
  automatic.fill = Fill::solid(core_model::Color::auto_());
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 2, 0}, wb.intern_style(accent)).has_value());
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 3, 0}, wb.intern_style(automatic)).has_value());
  EXPECT_EQ(passing(wb, filter_on_a(Filter::Color{std::nullopt, false})), "1 3 4");
  EXPECT_EQ(passing(wb, filter_on_a(Filter::Color{core_model::Color::rgb(0x44, 0x72, 0xC4), false})), "2");
  EXPECT_EQ(passing(wb, filter_on_a(Filter::Icon{IconSetKind::Arrows3, 0})), "");

  // Two columns combine with "and"; skipping one ignores it only.
  // (The colour styles replaced the date format of rows 2 and 3.)
  AutoFilter both = filter_on_a(Filter::Values{{"1,234.50", "2024-01-05"}});
  both.columns.push_back(FilterColumn{1, Filter::Values{{""}}});
  const MatcherList list = wb.matchers(S0, both, 45000);
  EXPECT_TRUE(wb.row_passes(S0, list, 1, std::nullopt));
  EXPECT_FALSE(wb.row_passes(S0, list, 4, std::nullopt));  // B5 shows "end"
  EXPECT_TRUE(wb.row_passes(S0, list, 4, 1u));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 1, 1}, "x").has_value());
  EXPECT_FALSE(wb.row_passes(S0, list, 1, std::nullopt));
  EXPECT_TRUE(wb.row_passes(S0, list, 1, 1u));
  EXPECT_FALSE(wb.row_passes(S0, list, 2, 1u));
}

TEST(CriterionMatches, MegabyteTextsAndPatternsInLinearTime) {
  // Quadratic matching of these would take minutes: "a…ab" in "a…a".
  const std::string text(1 << 20, 'a');
  const std::string pattern = std::string((1 << 20) - 1, 'a') + "b";
  const engine_formula::Value v = engine_formula::Value::from_text(text);
  EXPECT_FALSE(sortfilter::criterion_matches(Criterion{FilterOp::Contains, pattern}, v, text));
  EXPECT_TRUE(sortfilter::criterion_matches(Criterion{FilterOp::NotContains, pattern}, v, text));
  EXPECT_FALSE(sortfilter::criterion_matches(Criterion{FilterOp::EndsWith, pattern}, v, text));
  EXPECT_FALSE(sortfilter::criterion_matches(Criterion{FilterOp::Eq, pattern}, v, text));
  EXPECT_TRUE(sortfilter::criterion_matches(Criterion{FilterOp::BeginsWith, text.substr(1)}, v, text));
}

}  // namespace
}  // namespace model_sheet

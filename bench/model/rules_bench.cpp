// Conditional-format rules and data validations: a snapshot sheet with
// 20,000 rules and 20,000 validations (one formula each) read and checked
// as a load does, and 100,000 rule formulas moved by one row; a paste of one
// cell with three rules over 1000 x 1000 tiles; whole lists of 20,000 and
// 40,000 rules and validations restored; the rules following a 100,000-row
// sort under whole-column rules across 20 columns.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;

std::string rules_sheet(int count) {
  std::string text = R"({"sheets":[{"name":"S","conditionalFormats":[)";
  for (int i = 0; i < count; ++i) {
    const std::string row = std::to_string(i);
    text += (i ? "," : "");
    text += R"({"id":)" + std::to_string(i + 1) + R"(,"ranges":[{"r0":)" + row +
            R"(,"c0":0,"r1":)" + row + R"(,"c1":3}],"priority":)" + std::to_string(i + 1) +
            R"(,"stopIfTrue":false,"kind":{"type":"expression","formula":"$A)" +
            std::to_string(i + 1) + R"(>B1*2"},"dxf":{"bold":true}})";
  }
  text += R"(],"validations":[)";
  for (int i = 0; i < count; ++i) {
    const std::string row = std::to_string(i);
    text += (i ? "," : "");
    text += R"({"ranges":[{"r0":)" + row + R"(,"c0":5,"r1":)" + row +
            R"(,"c1":5}],"kind":{"type":"whole","op":"greaterThan","f1":"=E)" +
            std::to_string(i + 1) +
            R"("},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true})";
  }
  text += R"(]}],"styles":[{}]})";
  return text;
}

void BM_ReadAndCheckRules_20kRules_20kValidations(benchmark::State& state) {
  const std::string text = rules_sheet(20'000);
  for (auto _ : state) {
    auto snap = snapshot::read(text);
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    for (CfRule& r : snap->sheets[0].conditional_formats)
      if (!r.check()) state.SkipWithError("rule refused");
    for (DataValidation& v : snap->sheets[0].validations)
      if (!v.check()) state.SkipWithError("validation refused");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_ReadAndCheckRules_20kRules_20kValidations)->Unit(benchmark::kMillisecond);

void BM_ReanchorRuleFormulas_100k(benchmark::State& state) {
  std::vector<std::string> texts;
  texts.reserve(100'000);
  for (int i = 0; i < 100'000; ++i) texts.push_back("A" + std::to_string(i % 1000 + 1) + ">$B$1");
  for (auto _ : state) {
    for (std::string& t : texts) rules::reanchor(t, 1, 0);
    state.PauseTiming();
    for (std::string& t : texts) rules::reanchor(t, -1, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReanchorRuleFormulas_100k)->Unit(benchmark::kMillisecond);

using engine_formula::CellRect;
using engine_formula::RangeRef;
using engine_formula::SheetId;

CfRule cf(std::vector<CellRect> ranges, CfKind kind, std::uint32_t id) {
  CfRule r;
  r.id = id;
  r.ranges = std::move(ranges);
  r.kind = std::move(kind);
  return r;
}

// A1 carries an expression, a cell comparison and a colour scale; pasted
// over 1000 x 1000 tiles from B2 each ends as one rule (the label says how
// many rules the sheet holds afterwards: the tiles join their sources).
void BM_CopyRules_OneCell3Rules_1000x1000Tiles(benchmark::State& state) {
  std::size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Workbook wb;
    const SheetId s{0};
    (void)wb.add_cf_rule(s, cf({{0, 0, 0, 0}}, CfKind(cf_kind::Expression{"A1>$Z$1"}), 1));
    cf_kind::CellIs cell_is;
    cell_is.op = CompareOp::GreaterThan;
    cell_is.formulas = {"A2*2"};
    (void)wb.add_cf_rule(s, cf({{0, 0, 0, 0}}, CfKind(cell_is), 2));
    auto scale = codec::json::read<CfKind>(
        R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":{"kind":"auto"}},{"value":{"type":"max"},"color":{"kind":"auto"}}]})");
    if (!scale) {
      state.SkipWithError("colour scale");
      return;
    }
    (void)wb.add_cf_rule(s, cf({{0, 0, 0, 0}}, *scale, 3));
    state.ResumeTiming();
    auto ok = wb.copy_rules(RangeRef(s, 0, 0, 0, 0), s, 1, 1, 1000, 1000, true, false);
    if (!ok) state.SkipWithError("copy refused");
    count = wb.cf_rules(s).size();
  }
  state.SetLabel("rules after: " + std::to_string(count) + " (aim: 3, one per source, <= 1 s)");
}
BENCHMARK(BM_CopyRules_OneCell3Rules_1000x1000Tiles)->Unit(benchmark::kMillisecond)->Iterations(2);

// Rules on rows of their own, in reverse priority order; validations on
// rows of their own column, each overlapping the next by one row so that
// every one is cut once.
std::vector<CfRule> row_rules(std::uint32_t n) {
  std::vector<CfRule> rules;
  for (std::uint32_t i = 0; i < n; ++i) {
    rules.push_back(cf({{i, 0, i, 3}}, CfKind(cf_kind::Expression{"$A" + std::to_string(i + 1) + ">B1*2"}), 0));
    rules.back().priority = n - i;
  }
  return rules;
}
std::vector<DataValidation> row_validations(std::uint32_t n) {
  std::vector<DataValidation> validations;
  for (std::uint32_t i = 0; i < n; ++i) {
    DataValidation v;
    v.ranges = {{2 * i, 5, 2 * i + 2, 5}};
    v.kind = ValidationKind(validation_kind::Custom{"F" + std::to_string(2 * i + 1) + ">0"});
    validations.push_back(std::move(v));
  }
  return validations;
}

void BM_SetCfRules(benchmark::State& state) {
  const auto rules = row_rules(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Workbook wb;
    std::vector<CfRule> list = rules;
    state.ResumeTiming();
    if (!wb.set_cf_rules(SheetId{0}, std::move(list))) state.SkipWithError("refused");
    state.PauseTiming();
    wb = Workbook();
    state.ResumeTiming();
  }
  state.SetLabel("aim: 20k <= 1 s, 40k <= 2.2 x 20k");
}
BENCHMARK(BM_SetCfRules)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_SetValidations(benchmark::State& state) {
  const auto validations = row_validations(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Workbook wb;
    std::vector<DataValidation> list = validations;
    state.ResumeTiming();
    if (!wb.set_validations(SheetId{0}, std::move(list))) state.SkipWithError("refused");
    state.PauseTiming();
    wb = Workbook();
    state.ResumeTiming();
  }
  state.SetLabel("aim: 20k <= 1 s, 40k <= 2.2 x 20k");
}
BENCHMARK(BM_SetValidations)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// Rows 1..100,000 reversed under whole-column rules on A:T (one per
// column and one over all twenty).
void BM_PermuteRuleLines_100kRowSort_20Cols(benchmark::State& state) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
  for (std::uint32_t i = 0; i < 100'000; ++i) moves.push_back({i, 99'999 - i});
  for (auto _ : state) {
    state.PauseTiming();
    Workbook wb;
    std::vector<CfRule> rules;
    rules.push_back(cf({{0, 0, 1048575, 19}}, CfKind(cf_kind::Expression{"A1>0"}), 1));
    for (std::uint32_t c = 0; c < 20; ++c)
      rules.push_back(cf({{0, c, 1048575, c}}, CfKind(cf_kind::UniqueValues{}), c + 2));
    (void)wb.set_cf_rules(SheetId{0}, rules);
    state.ResumeTiming();
    wb.permute_rule_lines(SheetId{0}, false, 0, 19, moves);
    benchmark::DoNotOptimize(wb.cf_rules(SheetId{0}).size());
  }
  state.SetLabel("aim: <= 100 ms");
}
BENCHMARK(BM_PermuteRuleLines_100kRowSort_20Cols)->Unit(benchmark::kMillisecond);

}  // namespace

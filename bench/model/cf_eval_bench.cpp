// Evaluating rules over large sheets: the conditional formats of one 64 x 32
// block of a 1M-row sheet under five rules (whole-column colour scale and
// data bar, top 10, duplicates, a formula rule), one screen under a rule
// over A1:J100000 (scrolled, and right after an edit of one cell), and the
// invalid cells of a list validation over 200,000 cells with 1,000 entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using engine_formula::CellCoord;
using engine_formula::CellRect;
using engine_formula::RangeRef;
using engine_formula::SheetId;

constexpr SheetId kSheet{0};
constexpr std::uint32_t kRows = 1'000'000;

CfRule whole_column(std::uint32_t col, CfKind kind) {
  CfRule r;
  r.ranges = {CellRect{0, col, 1'048'575, col}};
  r.kind = std::move(kind);
  DxfStyle d;
  d.bold = true;
  r.dxf = d;
  return r;
}

Workbook& rules_sheet() {
  static Workbook* wb = [] {
    auto* w = new Workbook();
    w->begin_batch();
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < 5; ++c) {
        const double v = static_cast<double>((r * 7919u + c * 104729u) % 100'000u);
        (void)w->set_content(CellCoord{kSheet, r, c}, engine_formula::CellContent::constant(engine_formula::Value::number(v)));
      }
    }
    (void)w->set_input(CellCoord{kSheet, 0, 25}, "50000");
    w->end_batch();
    std::vector<CfRule> rules;
    rules.push_back(whole_column(
        0, cf_kind::ColorScale{{ColorPoint{CfValue{CfValue::Min{}}, core_model::Color::rgb(255, 0, 0)},
                                ColorPoint{CfValue{CfValue::Percentile{"50"}}, core_model::Color::rgb(255, 255, 0)},
                                ColorPoint{CfValue{CfValue::Max{}}, core_model::Color::rgb(0, 255, 0)}}}));
    cf_kind::DataBar bar;
    bar.color = core_model::Color::rgb(0x63, 0x8E, 0xC6);
    bar.min = CfValue{CfValue::Min{}};
    bar.max = CfValue{CfValue::Max{}};
    rules.push_back(whole_column(1, bar));
    rules.push_back(whole_column(2, cf_kind::Top10{10, false, false}));
    rules.push_back(whole_column(3, cf_kind::DuplicateValues{}));
    CfRule expr = whole_column(4, cf_kind::Expression{"E1>$Z$1"});
    expr.ranges = {CellRect{0, 4, 1'048'575, 35}};
    rules.push_back(expr);
    if (!w->set_cf_rules(kSheet, std::move(rules))) std::abort();
    return w;
  }();
  return *wb;
}

void BM_EffectiveCf_Block64x32_1MRows_5Rules(benchmark::State& state) {
  Workbook& wb = rules_sheet();
  // The first request also lets the engine build its views of the dense
  // columns, which later requests (scrolling) reuse.
  benchmark::DoNotOptimize(wb.effective_cf(RangeRef(kSheet, 0, 0, 63, 31)));
  std::size_t n = 0;
  for (auto _ : state) {
    const auto out = wb.effective_cf(RangeRef(kSheet, 500'000, 0, 500'063, 31));
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = static_cast<double>(n);
}
BENCHMARK(BM_EffectiveCf_Block64x32_1MRows_5Rules)->Unit(benchmark::kMillisecond);

// Each of the five rules alone (0 scale, 1 bar, 2 top 10, 3 duplicates, 4
// the formula rule), to show where the time goes.
void BM_EffectiveCf_Block64x32_1MRows_OneRule(benchmark::State& state) {
  Workbook& wb = rules_sheet();
  const std::vector<CfRule> all(wb.cf_rules(kSheet).begin(), wb.cf_rules(kSheet).end());
  if (!wb.set_cf_rules(kSheet, {all[static_cast<std::size_t>(state.range(0))]})) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(wb.effective_cf(RangeRef(kSheet, 500'000, 0, 500'063, 31)));
  if (!wb.set_cf_rules(kSheet, all)) std::abort();
}
BENCHMARK(BM_EffectiveCf_Block64x32_1MRows_OneRule)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A 64 x 32 screen under one rule over A1:J100000 of a 100,000 x 10 sheet of
// numbers, as scrolling asks it again and again: 0 a 3-point colour scale
// (minimum, 50th percentile, maximum), 1 top 10, 2 above average, 3
// duplicates. What the rule gathers from its million cells is kept with
// it between requests while they stay unchanged (aim: a screen <= 2 ms).
Workbook& numbers_100k_x_10() {
  static Workbook* wb = [] {
    auto* w = new Workbook();
    w->begin_batch();
    for (std::uint32_t r = 0; r < 100'000; ++r) {
      for (std::uint32_t c = 0; c < 10; ++c) {
        const double v = static_cast<double>((r * 7919u + c * 104729u) % 100'000u);
        (void)w->set_content(CellCoord{kSheet, r, c}, engine_formula::CellContent::constant(engine_formula::Value::number(v)));
      }
    }
    w->end_batch();
    return w;
  }();
  return *wb;
}

CfKind gathering_kind(std::int64_t i) {
  cf_kind::DataBar bar;
  bar.min = CfValue{CfValue::Min{}};
  bar.max = CfValue{CfValue::Percentile{"90"}};
  const std::vector<CfKind> kinds = {
      cf_kind::ColorScale{{ColorPoint{CfValue{CfValue::Min{}}, core_model::Color::rgb(255, 0, 0)},
                           ColorPoint{CfValue{CfValue::Percentile{"50"}}, core_model::Color::rgb(255, 255, 0)},
                           ColorPoint{CfValue{CfValue::Max{}}, core_model::Color::rgb(0, 255, 0)}}},
      cf_kind::Top10{10, false, false},
      cf_kind::AboveAverage{},
      cf_kind::DuplicateValues{},
      bar,
      cf_kind::IconSet{IconSetKind::Arrows3,
                       {CfValue{CfValue::Percent{"0"}}, CfValue{CfValue::Percentile{"33"}},
                        CfValue{CfValue::Percentile{"67"}}},
                       false,
                       true,
                       {}},
  };
  return kinds[static_cast<std::size_t>(i)];
}

// The sheet under the one rule of that kind over A1:J100000, its first
// screen asked, which gathers the rule's cells.
Workbook& under_rule_over_a1j100000(std::int64_t kind) {
  Workbook& wb = numbers_100k_x_10();
  CfRule rule = whole_column(0, gathering_kind(kind));
  rule.ranges = {CellRect{0, 0, 99'999, 9}};
  if (!wb.set_cf_rules(kSheet, {rule})) std::abort();
  benchmark::DoNotOptimize(wb.effective_cf(RangeRef(kSheet, 0, 0, 63, 31)));
  return wb;
}

void BM_EffectiveCf_Block64x32_RuleOver_A1J100000(benchmark::State& state) {
  Workbook* wb = &under_rule_over_a1j100000(state.range(0));
  std::uint32_t top = 0;
  for (auto _ : state) {
    top = (top + 64) % 99'000;
    benchmark::DoNotOptimize(wb->effective_cf(RangeRef(kSheet, top, 0, top + 63, 31)));
  }
  state.SetLabel("aim <= 2 ms");
}
BENCHMARK(BM_EffectiveCf_Block64x32_RuleOver_A1J100000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same sheet and rules (and 4 a data bar to the 90th percentile, 5 an
// icon set at the 33rd and 67th), each step a `set_input` of one cell inside
// the rule (A11, a new number each time) and then the first screen after it,
// which finds what the rule gathered changed in one cell.
void BM_EffectiveCf_EditThenScreen_A1J100000(benchmark::State& state) {
  Workbook* wb = &under_rule_over_a1j100000(state.range(0));
  std::uint32_t step = 0;
  for (auto _ : state) {
    ++step;
    if (!wb->set_input(CellCoord{kSheet, 10, 0}, std::to_string((step * 7919u) % 100'000u))) std::abort();
    benchmark::DoNotOptimize(wb->effective_cf(RangeRef(kSheet, 0, 0, 63, 31)));
  }
  state.SetLabel("aim <= 5 ms");
}
BENCHMARK(BM_EffectiveCf_EditThenScreen_A1J100000)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_InvalidCells_List_200kCells_1kEntries(benchmark::State& state) {
  static Workbook* wb = [] {
    auto* w = new Workbook();
    w->begin_batch();
    for (std::uint32_t r = 0; r < 1000; ++r) (void)w->set_input(CellCoord{kSheet, r, 25}, "item" + std::to_string(r));
    for (std::uint32_t r = 0; r < 200'000; ++r) {
      // Every 97th cell names an entry that is not in the list.
      const std::uint32_t k = r % 97 == 0 ? 5000 + r : (r * 31u) % 1000u;
      (void)w->set_input(CellCoord{kSheet, r, 0}, "item" + std::to_string(k));
    }
    w->end_batch();
    DataValidation v;
    v.ranges = {CellRect{0, 0, 1'048'575, 0}};
    v.kind = ValidationKind(validation_kind::List{ListSource(ListSource::Formula{"$Z$1:$Z$1000"})});
    if (!w->set_validations(kSheet, {v})) std::abort();
    return w;
  }();
  std::size_t n = 0;
  for (auto _ : state) {
    const auto out = wb->invalid_cells(kSheet, static_cast<std::size_t>(state.range(0)));
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = static_cast<double>(n);
}
BENCHMARK(BM_InvalidCells_List_200kCells_1kEntries)->Arg(255)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

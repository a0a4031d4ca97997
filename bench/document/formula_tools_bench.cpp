// The formula tools over large sheets: error checks over 1M formula cells,
// Go To Special constants over 1M constants, dependents of the head of a
// 100,000-cell chain over all levels, names from 100,000 labels, and 1,000
// chained names defined in one compound.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "fresh_document.h"

namespace {

using calc_core::CalcDocument;
using engine_formula::CellCoord;
using engine_formula::SheetId;

void put(CalcDocument& doc, std::uint32_t row, std::uint32_t col, const std::string& input) {
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, row, col}, input);
}

// 1,000 rows × 1,000 columns of formulas, each row a copy of the one above.
CalcDocument formulas_1m() {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t c = 0; c < 1000; ++c) put(doc, 0, c, "1");
  for (std::uint32_t r = 1; r < 1000; ++r)
    for (std::uint32_t c = 0; c < 1000; ++c) put(doc, r, c, "=$A$1+" + std::to_string(c));
  (void)doc.workbook.end_batch();
  return doc;
}

void BM_ErrorChecks_1MFormulas(benchmark::State& state) {
  static const CalcDocument doc = formulas_1m();
  const calc_core::audit::ErrorRule rules[] = {
      calc_core::audit::ErrorRule::ErrorValue, calc_core::audit::ErrorRule::InconsistentFormula,
      calc_core::audit::ErrorRule::NumberAsText, calc_core::audit::ErrorRule::UnlockedFormula};
  for (auto _ : state) {
    auto issues = doc.error_checks(SheetId{0}, rules);
    benchmark::DoNotOptimize(issues);
  }
}
BENCHMARK(BM_ErrorChecks_1MFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GoToConstants_1MCells(benchmark::State& state) {
  static const CalcDocument doc = [] {
    CalcDocument d;
    for (std::uint32_t r = 0; r < 1000; ++r)
      for (std::uint32_t c = 0; c < 1000; ++c) put(d, r, c, std::to_string(r + c));
    return d;
  }();
  for (auto _ : state) {
    auto areas = doc.go_to_special(SheetId{0}, calc_core::Rect{}, 0, 0, calc_core::go_to::GoToKind::Constants, {}, false);
    benchmark::DoNotOptimize(areas);
  }
}
BENCHMARK(BM_GoToConstants_1MCells)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DependentsAllLevels_100kChain(benchmark::State& state) {
  static const CalcDocument doc = [] {
    CalcDocument d;
    d.workbook.begin_batch();
    put(d, 0, 0, "1");
    for (std::uint32_t r = 1; r < 100'000; ++r) put(d, r, 0, "=A" + std::to_string(r) + "+1");
    (void)d.workbook.end_batch();
    return d;
  }();
  for (auto _ : state) {
    auto areas = doc.go_to_special(SheetId{0}, calc_core::Rect{}, 0, 0, calc_core::go_to::GoToKind::Dependents, {}, true);
    benchmark::DoNotOptimize(areas);
  }
}
BENCHMARK(BM_DependentsAllLevels_100kChain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateNamesFromSelection_100kLabels(benchmark::State& state) {
  auto make = [] {
    CalcDocument d;
    for (std::uint32_t r = 1; r <= 100'000; ++r) put(d, r, 0, "Label " + std::to_string(r));
    return d;
  };
  auto cmd = calc_core::read_command_text(
      R"({"type":"createNamesFromSelection","sheet":0,"r0":1,"c0":0,"r1":100000,"c1":1,"edges":{"left":true}})");
  molvane_bench::time_apply(state, make, *cmd);
}
BENCHMARK(BM_CreateNamesFromSelection_100kLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 chained names (each the one before plus 1) defined in one compound
// through the road, with the given number of chained names already there
// (aim: the same time whatever that number).
void BM_DefineNames_1000InOneCompound_After(benchmark::State& state) {
  const auto before = static_cast<std::uint32_t>(state.range(0));
  auto def = [](std::uint32_t i) {
    calc_core::names::NameDef d;
    d.name = "step_" + std::to_string(i);
    d.refers_to = i == 0 ? "=1" : "=step_" + std::to_string(i - 1) + "+1";
    return d;
  };
  calc_core::Compound batch;
  for (std::uint32_t i = before; i < before + 1000; ++i)
    batch.commands.push_back(calc_core::CalcCommand{calc_core::DefineName{def(i)}});
  const calc_core::CalcCommand command{std::move(batch)};
  molvane_bench::time_apply(
      state,
      [&] {
        CalcDocument doc;
        for (std::uint32_t i = 0; i < before; ++i) (void)doc.workbook.define_name(def(i).to_model());
        return doc;
      },
      command);
}
BENCHMARK(BM_DefineNames_1000InOneCompound_After)
    ->Arg(0)
    ->Arg(4000)
    ->Arg(9000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

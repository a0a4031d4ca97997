// Engine workloads: an edit at the head of a long chain, the corner of a
// grid of =left+up, a batch load, volatile formulas under an unrelated edit,
// clearing an edge block, hiding rows in a batch, large and hostile spills
// (whole rows beside the last cell of the sheet among them), and many small
// ones.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_formula/engine/engine.h"
#include "engine_formula/functions/function.h"
#include "engine_formula/functions/registry.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};

CellCoord cell(std::uint32_t row, std::uint32_t col) { return CellCoord{S0, row, col}; }

std::string a1(std::uint32_t row, std::uint32_t col) {
  return ast::col_to_letters(col) + std::to_string(row + 1);
}

// Two trivial functions beside the built-ins, so that the volatile and the
// row-visibility workloads measure the engine rather than one worksheet
// function: BVOLATILE() is volatile and gives 1; BVISIBLE(range) reads row
// visibility and counts the visible rows of its range.
Value bvolatile(Args, const CallContext&) { return Value::number(1); }
Value bvisible(Args args, const CallContext& ctx) {
  const Operand op = ctx.eval(args[0]);
  const RangeRef* r = op.if_range();
  if (!r) return Value::from_error(ErrorKind::Value);
  double n = 0;
  for (std::uint32_t row = r->r0; row <= r->r1; ++row) {
    if (!ctx.provider().row_hidden(r->sheet, row)) ++n;
  }
  return Value::number(n);
}
constexpr Builtin kBenchFunctions[] = {
    {"BVOLATILE", {0, 0}, bvolatile, nullptr, true, false},
    {"BVISIBLE", {1, 1}, bvisible, nullptr, false, true},
};
Engine bench_engine() {
  FunctionRegistry registry = FunctionRegistry::with_builtins();
  for (const Builtin& b : kBenchFunctions) registry.register_(b);
  return Engine::with_registry(std::move(registry));
}

void set(Engine& e, std::uint32_t row, std::uint32_t col, const std::string& text) {
  if (!e.set_input(cell(row, col), text)) std::abort();
}

// A2=A1+1 ... down to row n; each iteration edits A1.
void BM_RecalcChainEditHead(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  e.begin_batch();
  set(e, 0, 0, "1");
  for (std::uint32_t r = 1; r < n; ++r) set(e, r, 0, "=A" + std::to_string(r) + "+1");
  e.end_batch();
  int v = 0;
  for (auto _ : state) {
    Recalc r = *e.set_input(cell(0, 0), std::to_string(++v));
    benchmark::DoNotOptimize(r.changed.size());
  }
}
BENCHMARK(BM_RecalcChainEditHead)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// rows x cols cells: A1 a constant, the first row =left, the first column
// =up, every other cell =left+up; edit A1, which every cell depends on. The
// square grid beside a tall one and a wide one of as many cells, since a
// line of 100 formulas and one of 1,000 load the engine's walks differently.
void BM_RecalcGridEditCorner(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const auto cols = static_cast<std::uint32_t>(state.range(1));
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (r == 0 && c == 0) {
        set(e, r, c, "1");
      } else if (r == 0) {
        set(e, r, c, "=" + a1(r, c - 1));
      } else if (c == 0) {
        set(e, r, c, "=" + a1(r - 1, c));
      } else {
        set(e, r, c, "=" + a1(r, c - 1) + "+" + a1(r - 1, c));
      }
    }
  }
  e.end_batch();
  int v = 0;
  for (auto _ : state) {
    Recalc r = *e.set_input(cell(0, 0), std::to_string(++v % 7));
    benchmark::DoNotOptimize(r.changed.size());
  }
}
BENCHMARK(BM_RecalcGridEditCorner)
    ->Args({300, 300})
    ->Args({1'000, 100})
    ->Args({100, 1'000})
    ->Unit(benchmark::kMillisecond);

// One batch: 1,000,000 constants in A, 200,000 formulas =A<r>*2 in B.
void BM_BatchLoadConstantsAndFormulas(benchmark::State& state) {
  const auto constants = static_cast<std::uint32_t>(state.range(0));
  const auto formulas = static_cast<std::uint32_t>(state.range(1));
  for (auto _ : state) {
    Engine e;
    e.begin_batch();
    for (std::uint32_t r = 0; r < constants; ++r) {
      if (!e.set_content(cell(r, 0), CellContent::constant(Value::number(r)))) std::abort();
    }
    for (std::uint32_t r = 0; r < formulas; ++r) set(e, r, 1, "=A" + std::to_string(r + 1) + "*2");
    Recalc rc = e.end_batch();
    benchmark::DoNotOptimize(rc.changed.size());
    state.PauseTiming();
    { Engine gone = std::move(e); }  // freeing is not the workload
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BatchLoadConstantsAndFormulas)
    ->Args({1'000'000, 200'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// n volatile formulas =BVOLATILE() in A, n dependents =A<r>+1 in B; edit Z1.
void BM_VolatileFormulasUnrelatedEdit(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e = bench_engine();
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    set(e, r, 0, "=BVOLATILE()");
    set(e, r, 1, "=A" + std::to_string(r + 1) + "+1");
  }
  e.end_batch();
  if (!e.is_volatile_cell(cell(0, 0))) {
    state.SkipWithError("BVOLATILE is not volatile");
    return;
  }
  int v = 0;
  for (auto _ : state) {
    Recalc r = *e.set_input(cell(0, 25), std::to_string(++v));
    benchmark::DoNotOptimize(r.changed.size());
  }
}
BENCHMARK(BM_VolatileFormulasUnrelatedEdit)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A 100,000-row sheet (column A, plus a 1,000 x 20 block at its bottom
// edge); clear the block in one batch.
void BM_ClearEdgeBlockInBatch(benchmark::State& state) {
  constexpr std::uint32_t kRows = 100'000, kBlockRows = 1'000, kBlockCols = 20;
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < kRows - kBlockRows; ++r) {
    if (!e.set_content(cell(r, 0), CellContent::constant(Value::number(r)))) std::abort();
  }
  e.end_batch();
  auto fill = [&] {
    e.begin_batch();
    for (std::uint32_t r = kRows - kBlockRows; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < kBlockCols; ++c) {
        if (!e.set_content(cell(r, c), CellContent::constant(Value::number(c)))) std::abort();
      }
    }
    e.end_batch();
  };
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    state.ResumeTiming();
    e.begin_batch();
    for (std::uint32_t r = kRows - kBlockRows; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < kBlockCols; ++c) {
        if (!e.clear(cell(r, c))) std::abort();
      }
    }
    Recalc rc = e.end_batch();
    benchmark::DoNotOptimize(rc.changed.size());
  }
  if (e.used_range(S0) != UsedRange{kRows - kBlockRows - 1, 0}) state.SkipWithError("used range");
}
BENCHMARK(BM_ClearEdgeBlockInBatch)->Unit(benchmark::kMillisecond);

// Hide (then show) 50,000 rows in one batch with 1,000 formulas
// =BVISIBLE(A<r>:A<r+99>) reading visibility.
void BM_HideRowsInBatchWithVisibilityReaders(benchmark::State& state) {
  constexpr std::uint32_t kHidden = 50'000, kReaders = 1'000;
  Engine e = bench_engine();
  e.begin_batch();
  for (std::uint32_t r = 0; r < kHidden; ++r) {
    if (!e.set_content(cell(r, 0), CellContent::constant(Value::number(1)))) std::abort();
  }
  for (std::uint32_t i = 0; i < kReaders; ++i) {
    const std::uint32_t top = i * 50;
    set(e, i, 1,
        "=BVISIBLE(A" + std::to_string(top + 1) + ":A" + std::to_string(top + 100) + ")");
  }
  e.end_batch();
  if (!e.is_subtotal_cell(cell(0, 1))) {
    state.SkipWithError("BVISIBLE does not read row visibility");
    return;
  }
  bool hide = true;
  for (auto _ : state) {
    e.begin_batch();
    const std::optional<RowHidden> s =
        hide ? std::optional<RowHidden>(RowHidden::Filtered) : std::nullopt;
    for (std::uint32_t r = 0; r < kHidden; ++r) {
      if (!e.set_row_hidden(S0, r, s)) std::abort();
    }
    Recalc rc = e.end_batch();
    benchmark::DoNotOptimize(rc.changed.size());
    hide = !hide;
  }
}
BENCHMARK(BM_HideRowsInBatchWithVisibilityReaders)->Unit(benchmark::kMillisecond);

// A formula reading B1:B<n> spills n x 1 into A; then it shrinks to B1:B10.
void BM_SpillLargeArrayAndShrink(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const bool shrink = state.range(1) != 0;
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    if (!e.set_content(cell(r, 1), CellContent::constant(Value::number(r)))) std::abort();
  }
  e.end_batch();
  const std::string big = "=B1:B" + std::to_string(n);
  for (auto _ : state) {
    if (shrink) {
      state.PauseTiming();
      set(e, 0, 0, big);
      state.ResumeTiming();
      set(e, 0, 0, "=B1:B10");
    } else {
      state.PauseTiming();
      set(e, 0, 0, "=B1:B10");
      state.ResumeTiming();
      set(e, 0, 0, big);
    }
  }
  if (!e.spill_range(cell(0, 0))) state.SkipWithError("no spill");
}
BENCHMARK(BM_SpillLargeArrayAndShrink)
    ->ArgNames({"rows", "shrink"})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A whole-column read of ET:SHE (written =She:et) in A1; each iteration
// inserts <rows> rows above it, so it reads and spills (rows + 1) x 12,908
// cells over the columns it reads, meets itself and gives the area back.
void BM_SpillWholeRows(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  set(e, 0, 0, "=She:et");
  std::size_t changed = 0;
  for (auto _ : state) {
    auto r = e.insert_rows(S0, 0, rows);
    if (!r) std::abort();
    changed = r->changed.size();
    state.PauseTiming();
    r = {};
    if (!e.delete_rows(S0, 0, rows)) std::abort();
    state.ResumeTiming();
  }
  state.counters["changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_SpillWholeRows)->Arg(1'048)->Unit(benchmark::kMillisecond)->Iterations(2);

// =1:776 in B800 with a cell in XFD1: 776 x 16,384 from column B runs off
// the sheet. Each iteration edits a cell it reads, so it is evaluated again.
void BM_SpillWholeRowsBlocked(benchmark::State& state) {
  Engine e;
  set(e, 0, LAST_COL, "1");
  set(e, 799, 1, "=1:776");
  double x = 0;
  for (auto _ : state) {
    if (!e.set_content(cell(0, 2), CellContent::constant(Value::number(++x)))) std::abort();
  }
  if (!e.spill(cell(799, 1)) || !e.spill(cell(799, 1))->blocked) state.SkipWithError("not blocked");
}
BENCHMARK(BM_SpillWholeRowsBlocked)->Unit(benchmark::kMillisecond);

// =<rows>:2 in A1, then 1 typed into the last cell of the sheet (or into
// A100, which leaves the read one column wide): the whole-row read widens to
// every column and spills over them, its rows' cells found one after
// another. Its cost follows the spill's cells, not how far down or right
// the far cell lies (aim: each next cell found without a walk over the rows
// or columns before it).
void BM_SpillWholeRowsBesideTheLastCell(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool far = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine e;
    set(e, 0, 0, "=" + std::to_string(rows) + ":2");
    state.ResumeTiming();
    if (!e.set_content(far ? cell(LAST_ROW, LAST_COL) : cell(99, 0), CellContent::constant(Value::number(1))))
      std::abort();
    state.PauseTiming();
    { auto gone = std::move(e); }
    state.ResumeTiming();
  }
  state.SetLabel(far ? "the last cell" : "A100");
}
BENCHMARK(BM_SpillWholeRowsBesideTheLastCell)
    ->Args({7, 0})
    ->Args({7, 1})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond);

// A whole column holding one number in the last row, read by MAX and COUNT
// beside =SEQUENCE(1048576), a spill down every row of column B; each
// iteration edits that number, so both reads run again. Their cost follows
// what the column holds, not the rows the spill fills (aim: a few
// microseconds, as without the spill).
void BM_WholeColumnReadBesideATallSpill(benchmark::State& state) {
  Engine e;
  set(e, 0, 1, "=SEQUENCE(1048576)");
  set(e, LAST_ROW, 13, "1");
  set(e, 0, 2, "=MAX(N:N)+COUNT(N:N)");
  double x = 1;
  for (auto _ : state) {
    if (!e.set_content(cell(LAST_ROW, 13), CellContent::constant(Value::number(++x)))) std::abort();
  }
  if (e.value(cell(0, 2)) != Value::number(x + 1)) state.SkipWithError("wrong value");
}
BENCHMARK(BM_WholeColumnReadBesideATallSpill)->Unit(benchmark::kMicrosecond);

// <n> formulas =SEQUENCE(1,3) down column A, all recalculated: many small
// spills laid again over their own cells.
void BM_ManySmallSpillsRecalcAll(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) set(e, r, 0, "=SEQUENCE(1,3)+" + std::to_string(r % 7));
  e.end_batch();
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all().changed.size());
}
BENCHMARK(BM_ManySmallSpillsRecalcAll)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine_formula

// The protection gate and password hashing: the gate for deleteRows on a
// protected sheet of 1,000,000 styled rows (every row holds unlocked cells,
// so the locked-cell check must not walk them); one new password (100,001
// SHA-512 rounds); and a compound of 1,000 setInput steps through the gate.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "document/handlers.h"

namespace {

using namespace calc_core;

CalcDocument styled_protected_sheet() {
  CalcDocument doc;
  model_sheet::CellStyle open;
  open.protection.locked = false;
  const model_sheet::StyleId id = doc.workbook.styles.intern(open);
  auto data = doc.workbook.sheet_data_mut(SheetId{0});
  for (std::uint32_t r = 0; r < 1'000'000; ++r) {
    (*data)->set_cell_style(r, 0, id);
    (*data)->set_cell_style(r, 3, id);
  }
  model_sheet::SheetProtection p;
  p.delete_rows = false;
  (void)doc.workbook.set_sheet_protection(SheetId{0}, p);
  return doc;
}

void BM_Gate_DeleteRows_Styled1MRows(benchmark::State& state) {
  const CalcDocument doc = styled_protected_sheet();
  const CalcCommand del{DeleteRows{0, 500'000, 10}};
  for (auto _ : state) benchmark::DoNotOptimize(handlers::check_protection(doc, del));
}
BENCHMARK(BM_Gate_DeleteRows_Styled1MRows)->Unit(benchmark::kMicrosecond);

void BM_PasswordMake_100001Sha512(benchmark::State& state) {
  const std::string salt = model_sheet::protection::fresh_salt();
  for (auto _ : state) benchmark::DoNotOptimize(model_sheet::Password::make("Secret password", salt));
}
BENCHMARK(BM_PasswordMake_100001Sha512)->Unit(benchmark::kMillisecond);

void BM_Gate_Compound_1000Steps(benchmark::State& state) {
  CalcDocument doc;
  model_sheet::CellStyle open;
  open.protection.locked = false;
  const model_sheet::StyleId id = doc.workbook.styles.intern(open);
  auto data = doc.workbook.sheet_data_mut(SheetId{0});
  for (std::uint32_t r = 0; r < 1000; ++r) (*data)->set_cell_style(r, 0, id);
  (void)doc.workbook.set_sheet_protection(SheetId{0}, model_sheet::SheetProtection{});
  Compound steps;
  for (std::uint32_t r = 0; r < 1000; ++r) steps.commands.push_back(CalcCommand{SetInput{0, r, 0, "x"}});
  const CalcCommand compound{std::move(steps)};
  for (auto _ : state) benchmark::DoNotOptimize(handlers::check_protection(doc, compound));
}
BENCHMARK(BM_Gate_Compound_1000Steps)->Unit(benchmark::kMicrosecond);

}  // namespace

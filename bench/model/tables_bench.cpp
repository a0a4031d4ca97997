// Tables: making 16,384 equal column names unique (as a file's reader does)
// and one unique name against a table of 16,384 numbered columns; installing
// 10,000 tables on one sheet; a row insert on a sheet with 1,000 tables.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using tables::Table;

void BM_UniqueColumnNames_16384Equal(benchmark::State& state) {
  for (auto _ : state) {
    tables::UniqueNames names;
    std::string last;
    for (int i = 0; i < 16384; ++i) last = names.take("Amount");
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_UniqueColumnNames_16384Equal)->Unit(benchmark::kMillisecond);

void BM_UniqueColumnName_Table16384Numbered(benchmark::State& state) {
  std::vector<std::string> headers{"Amount"};
  for (int i = 2; i <= 16384; ++i) headers.push_back("Amount" + std::to_string(i));
  const Table t = Table::make(1, "T", 0, 0, 2, 16383, headers);
  for (auto _ : state) benchmark::DoNotOptimize(t.unique_column_name("amount", std::nullopt));
}
BENCHMARK(BM_UniqueColumnName_Table16384Numbered)->Unit(benchmark::kMillisecond);

// Tables of three columns and three rows, ten to a band of rows.
std::vector<Table> grid_of_tables(int count) {
  std::vector<Table> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    const auto r0 = static_cast<std::uint32_t>((i / 10) * 4), c0 = static_cast<std::uint32_t>((i % 10) * 4);
    list.push_back(Table::make(static_cast<std::uint32_t>(i + 1), "Sales_" + std::to_string(i), r0, c0, r0 + 2,
                               c0 + 2, {"Item", "Qty", "Price"}));
  }
  return list;
}

void BM_SetTables_10000OnOneSheet(benchmark::State& state) {
  const std::vector<Table> list = grid_of_tables(10000);
  Workbook wb;
  for (auto _ : state) {
    auto r = wb.set_tables(SheetId{0}, list);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SetTables_10000OnOneSheet)->Unit(benchmark::kMillisecond);

void BM_InsertRow_1000Tables(benchmark::State& state) {
  Workbook wb;
  if (!wb.set_tables(SheetId{0}, grid_of_tables(1000))) state.SkipWithError("tables refused");
  bool insert = true;
  for (auto _ : state) {
    // An insert near the top and the delete that undoes it, in turn.
    auto r = insert ? wb.insert_rows(SheetId{0}, 1, 1) : wb.delete_rows(SheetId{0}, 1, 1);
    benchmark::DoNotOptimize(r);
    insert = !insert;
  }
}
BENCHMARK(BM_InsertRow_1000Tables)->Unit(benchmark::kMillisecond);

}  // namespace

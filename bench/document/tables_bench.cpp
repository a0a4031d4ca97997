// Tables on the command road: one formula typed into an empty column of a
// 500,000-row table (checked, filled down as a calculated column, undo
// kept), setInput on a plain cell of a workbook with 200 tables, 100,000
// notes and 10,000 defined names, which the table input path must decide
// without copying any table, convertToRange of a 200,000-cell table with
// one format per cell (read from its JSON, and applied), and a row inserted
// at the top of a 500,000 x 10 table with a calculated column.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "fresh_document.h"

namespace {

using namespace calc_core;
using model_sheet::tables::Table;

// A table over A1:B{rows+1}: Qty holds 1..rows, Total is empty.
CalcDocument table_document(std::uint32_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  (void)doc.workbook.set_input({SheetId{0}, 0, 0}, "Qty");
  (void)doc.workbook.set_input({SheetId{0}, 0, 1}, "Total");
  for (std::uint32_t r = 1; r <= rows; ++r) (void)doc.workbook.set_input({SheetId{0}, r, 0}, std::to_string(r));
  (void)doc.workbook.end_batch();
  (void)doc.workbook.set_tables(SheetId{0}, {Table::make(1, "Sales", 0, 0, rows, 1, {"Qty", "Total"})});
  // The first command of a document checks every header; the timed one is
  // a later command.
  (void)doc.apply(CalcCommand{SetInput{0, rows + 5, 5, "x"}});
  return doc;
}

void BM_TableCalculatedColumn_500kRows(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  molvane_bench::time_apply(state, [rows] { return table_document(rows); },
                            CalcCommand{SetInput{0, 1, 1, "=A2*2"}});
}
BENCHMARK(BM_TableCalculatedColumn_500kRows)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3);

CalcDocument crowded_document(bool notes_and_names) {
  CalcDocument doc;
  for (std::uint32_t i = 0; notes_and_names && i < 10'000; ++i) {
    model_sheet::DefinedName name;
    name.name = "Name" + std::to_string(i);
    name.refers_to = "Sheet1!$Z$" + std::to_string(i + 1);
    (void)doc.workbook.define_name(name);
  }
  std::vector<Table> tables;
  for (std::uint32_t i = 0; i < 200; ++i) {
    const std::uint32_t r0 = i * 10;
    (void)doc.workbook.set_input({SheetId{0}, r0, 0}, "A");
    (void)doc.workbook.set_input({SheetId{0}, r0, 1}, "B");
    tables.push_back(Table::make(i + 1, "T" + std::to_string(i + 1), r0, 0, r0 + 3, 1, {"A", "B"}));
  }
  (void)doc.workbook.set_tables(SheetId{0}, std::move(tables));
  std::vector<model_sheet::annotations::Note> notes;
  notes.reserve(100'000);
  for (std::uint32_t r = 0; notes_and_names && r < 100'000; ++r) {
    model_sheet::annotations::Note n;
    n.row = r;
    n.col = 40;
    n.text.push_back(model_sheet::annotations::NoteRun{"note", {}});
    notes.push_back(std::move(n));
  }
  (void)doc.workbook.set_notes(SheetId{0}, std::move(notes));
  (void)doc.apply(CalcCommand{SetInput{0, 500'000, 20, "first"}});
  return doc;
}

void BM_SetInputPlainCell_200Tables_100kNotes_10kNames(benchmark::State& state) {
  CalcDocument doc = crowded_document(true);
  std::uint32_t i = 0;
  for (auto _ : state) {
    auto done = doc.apply(CalcCommand{SetInput{0, 300'000 + (i % 1000), 10, std::to_string(i)}});
    ++i;
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_SetInputPlainCell_200Tables_100kNotes_10kNames)->Unit(benchmark::kMicrosecond);

// The same tables alone: the share of the table input path, the table
// captures and the header check in one edit.
void BM_SetInputPlainCell_200Tables(benchmark::State& state) {
  CalcDocument doc = crowded_document(false);
  std::uint32_t i = 0;
  for (auto _ : state) {
    auto done = doc.apply(CalcCommand{SetInput{0, 300'000 + (i % 1000), 10, std::to_string(i)}});
    ++i;
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_SetInputPlainCell_200Tables)->Unit(benchmark::kMicrosecond);

// ---- convertToRange and insertTableRows -----------------------------------------------

constexpr std::uint32_t kConvertRows = 20'000;
constexpr std::uint32_t kConvertCols = 10;

// A table of kConvertRows data rows by 10 columns, numbers throughout.
CalcDocument wide_table(std::uint32_t rows, std::uint32_t cols, bool calculated) {
  CalcDocument doc;
  std::vector<std::string> headers;
  doc.workbook.begin_batch();
  for (std::uint32_t c = 0; c < cols; ++c) {
    headers.push_back("C" + std::to_string(c + 1));
    (void)doc.workbook.set_input({SheetId{0}, 0, c}, headers.back());
  }
  for (std::uint32_t r = 1; r <= rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (calculated && c == cols - 1) {
        (void)doc.workbook.set_input({SheetId{0}, r, c}, "=A" + std::to_string(r + 1) + "*2");
      } else {
        (void)doc.workbook.set_input({SheetId{0}, r, c}, std::to_string(r + c));
      }
    }
  (void)doc.workbook.end_batch();
  Table t = Table::make(1, "Wide", 0, 0, rows, cols - 1, headers);
  if (calculated) t.columns.back().calculated_formula = "A2*2";
  (void)doc.workbook.set_tables(SheetId{0}, {std::move(t)});
  (void)doc.apply(CalcCommand{SetInput{0, rows + 5, cols + 5, "x"}});
  return doc;
}

// The front end's formats: one per cell, banded rows alternating two fills.
std::string convert_json() {
  std::string out = R"({"type":"convertToRange","id":1,"formats":[)";
  for (std::uint32_t r = 1; r <= kConvertRows; ++r)
    for (std::uint32_t c = 0; c < kConvertCols; ++c) {
      if (out.back() != '[') out += ',';
      const char* fill = r % 2 ? R"({"font":{"italic":true}})" : R"({"font":{"bold":true}})";
      out += "{\"r0\":" + std::to_string(r) + ",\"c0\":" + std::to_string(c) + ",\"r1\":" + std::to_string(r) +
             ",\"c1\":" + std::to_string(c) + ",\"patch\":" + fill + "}";
    }
  return out + "]}";
}

void BM_ConvertToRangeRead_200kFormats(benchmark::State& state) {
  const std::string text = convert_json();
  for (auto _ : state) {
    auto cmd = read_command_text(text);
    if (!cmd) {
      state.SkipWithError(cmd.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(cmd);
  }
}
BENCHMARK(BM_ConvertToRangeRead_200kFormats)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertToRange_200kCells_200kFormats(benchmark::State& state) {
  auto cmd = read_command_text(convert_json());
  if (!cmd) {
    state.SkipWithError(cmd.error().message.c_str());
    return;
  }
  {
    CalcDocument check = wide_table(kConvertRows, kConvertCols, false);
    auto done = check.apply(*cmd);
    if (!done || !check.workbook.all_tables().empty()) {
      state.SkipWithError("convertToRange failed");
      return;
    }
  }
  molvane_bench::time_apply(state, [] { return wide_table(kConvertRows, kConvertCols, false); }, *cmd);
}
BENCHMARK(BM_ConvertToRange_200kCells_200kFormats)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertTableRowsTop_500kx10_Calculated(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const CalcCommand insert{InsertTableRows{1, 1, 1}};
  {
    CalcDocument check = wide_table(rows, 10, true);
    auto done = check.apply(insert);
    const auto moved = check.workbook.formula_text({SheetId{0}, rows + 1, 9});
    if (!done || check.workbook.table(1)->table->r1 != rows + 1 || !moved || *moved != "=A" + std::to_string(rows + 2) + "*2") {
      state.SkipWithError(("insertTableRows failed: " + (done ? std::string("ok ") : done.error().to_string()) + " " + std::to_string(check.workbook.table(1)->table->r1) + " " + moved.value_or("none")).c_str());
      return;
    }
  }
  molvane_bench::time_apply(state, [rows] { return wide_table(rows, 10, true); }, insert);
}
// The band below the insertion moves through the structural cell shift,
// which has no range limit: the whole 5,000,000-cell block moves.
BENCHMARK(BM_InsertTableRowsTop_500kx10_Calculated)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

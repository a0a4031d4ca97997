// Tables in the document: the restore of a sheet's table list and the column
// rename, the composition of steps, the area checks and the block moves, the
// table input path (calculated columns and growth), the header sync, and the
// road's rollback around them. Edits go through CalcDocument::apply with 20
// undo/redo cycles; the steps of the tables module are also called alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "describe.h"
#include "doc_support.h"
#include "document/handlers.h"
#include "document/handlers/table_ops.h"
#include "document/inverse.h"
#include "document/road.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using model_sheet::tables::Table;
using testing::at;
using testing::describe;
using testing::expect_cycles;
using testing::snap;
using Host = app_common::Host<CalcDocument>;

const SheetId kSheet{0};

CalcCommand input(std::uint32_t row, std::uint32_t col, std::string text, std::uint32_t sheet = 0) {
  return CalcCommand{SetInput{sheet, row, col, std::move(text)}};
}

// The table `name` over rows r0..r1 from column c0, one column per header,
// with the header cells written.
void add_table(CalcDocument& doc, std::uint32_t id, const std::string& name, std::uint32_t r0, std::uint32_t c0,
               std::uint32_t r1, const std::vector<std::string>& headers, SheetId sheet = kSheet) {
  Table t = Table::make(id, name, r0, c0, r1, c0 + static_cast<std::uint32_t>(headers.size()) - 1, headers);
  for (std::size_t k = 0; k < headers.size(); ++k)
    testing::input(doc, at(sheet.id, r0, c0 + static_cast<std::uint32_t>(k)), headers[k]);
  std::vector<Table> list = doc.workbook.tables(sheet).to_vector();
  list.push_back(std::move(t));
  auto stored = doc.workbook.set_tables(sheet, std::move(list));
  ASSERT_TRUE(stored) << stored.error().to_string();
}

// Sales over A1:D4: Item, Price, Qty, Total with three data rows, the first
// three columns filled.
CalcDocument sales() {
  CalcDocument doc;
  add_table(doc, 1, "Sales", 0, 0, 3, {"Item", "Price", "Qty", "Total"});
  const char* items[] = {"pen", "ink", "pad"};
  for (std::uint32_t r = 1; r <= 3; ++r) {
    testing::input(doc, at(0, r, 0), items[r - 1]);
    testing::input(doc, at(0, r, 1), std::to_string(r * 10));
    testing::input(doc, at(0, r, 2), std::to_string(r));
  }
  return doc;
}

std::string text_of(const CalcDocument& doc, std::uint32_t row, std::uint32_t col) {
  return model_sheet::snapshot::content_to_input(doc.workbook.content(at(0, row, col)));
}
const Table& table(const CalcDocument& doc, std::uint32_t id) { return *doc.workbook.table(id)->table; }

// ---- composition and small functions -------------------------------------------

TEST(TableSteps, CompositionFoldsLaterStepsFirst) {
  auto x = [] { return input(0, 0, "x"); };
  auto y = [] { return input(0, 0, "y"); };
  std::optional<CalcCommand> none;
  inverse::append(none, {x()});
  EXPECT_EQ(describe(none), "compound[setInput;]");
  std::optional<CalcCommand> plain = x();
  inverse::append(plain, {y(), y()});
  EXPECT_EQ(describe(plain), "compound[setInput;setInput;setInput;]");
  std::optional<CalcCommand> empty;
  inverse::prepend(empty, {});
  EXPECT_FALSE(empty);

  Applied collected = table_ops::empty_result();
  Applied step{inverse::compound({x(), y()}), CalcPatch{}};
  inverse::chain(collected, std::move(step));
  inverse::chain(collected, Applied{std::nullopt, CalcPatch{}});
  inverse::chain(collected, Applied{CalcCommand{ClearRange{0, 0, 0, 0, 0}}, CalcPatch{}});
  EXPECT_EQ(describe(collected.inverse), "compound[clearRange;compound[setInput;setInput;];]");
}

TEST(TableSteps, TotalsInput) {
  namespace tc = model_sheet::tables::totals_cell;
  using model_sheet::tables::TotalsCell;
  using model_sheet::tables::TotalsFunction;
  EXPECT_EQ(table_ops::totals_input(std::nullopt, "Qty"), "");
  EXPECT_EQ(table_ops::totals_input(TotalsCell{tc::Label{"123"}}, "Qty"), "'123");
  EXPECT_EQ(table_ops::totals_input(TotalsCell{tc::Label{"Total"}}, "Qty"), "Total");
  EXPECT_EQ(table_ops::totals_input(TotalsCell{tc::Custom{"SUM([Qty])"}}, "Qty"), "=SUM([Qty])");
  EXPECT_EQ(table_ops::totals_input(TotalsCell{tc::Function{TotalsFunction::Count}}, "Item"), "=SUBTOTAL(103,[Item])");
  EXPECT_EQ(table_ops::totals_input(TotalsCell{tc::Function{TotalsFunction::Sum}}, "Sales"), "=SUBTOTAL(109,[Sales])");
}

TEST(TableSteps, AreaChecks) {
  CalcDocument doc = sales();
  ASSERT_TRUE(doc.workbook.merge_cells(RangeRef(kSheet, 20, 20, 20, 21)));
  struct Case {
    const char* what;
    std::uint32_t r0, c0, r1, c1;
    const char* error;  // "" passes
  } cases[] = {
      {"past the last row", 1048570, 10, 1048576, 11, "invalid range"},
      {"the last row", 1048570, 10, 1048575, 11, ""},
      {"past the last column", 10, 16380, 12, 16384, "invalid range"},
      {"the last column", 10, 16380, 12, 16383, ""},
      {"a shared corner cell", 3, 3, 6, 5, "invalid table: tables cannot overlap"},
      {"side by side", 0, 4, 3, 5, ""},
      {"just below", 4, 0, 6, 3, ""},
      {"a merged area", 19, 21, 22, 23, "invalid table: a table cannot contain merged cells"},
  };
  for (const Case& c : cases) {
    Table t = Table::make(9, "T", c.r0, c.c0, c.r1, c.c1, {});
    auto ok = table_ops::check_table_area(doc, kSheet, t, true, 9);
    EXPECT_EQ(ok ? std::string() : ok.error().to_string(), c.error) << c.what;
  }
  // The table itself is skipped only when asked.
  const Table self = table(doc, 1);
  EXPECT_TRUE(table_ops::check_table_area(doc, kSheet, self, true, 1));
  EXPECT_FALSE(table_ops::check_table_area(doc, kSheet, self, false, 1));
}

TEST(TableSteps, BandShiftMovesWholeTablesOnly) {
  // A table the band cuts is refused before anything moves.
  {
    CalcDocument doc = sales();
    const std::string before = snap(doc);
    auto moved = table_ops::insert_cells_down(doc, kSheet, 2, 1, 0, 3, std::nullopt);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().to_string(), "invalid table: this would move part of another table");
    EXPECT_EQ(snap(doc), before);
  }
  // A table pushed past the grid's edge, down and right, or a count past it.
  {
    struct Edge {
      bool rows;
      std::uint32_t count;
    } edges[] = {{true, 1048573}, {false, 16381}, {true, 4294967295u}, {false, 4294967295u}};
    for (const Edge& e : edges) {
      CalcDocument doc = sales();
      const std::string before = snap(doc);
      auto moved = e.rows ? table_ops::insert_cells_down(doc, kSheet, 0, e.count, 0, 3, std::nullopt)
                          : table_ops::insert_cells_right(doc, kSheet, 0, e.count, 0, 3, std::nullopt);
      ASSERT_FALSE(moved) << e.count;
      EXPECT_EQ(moved.error().to_string(), "invalid range") << e.count;
      EXPECT_EQ(snap(doc), before) << e.count;
    }
  }
  // A table wholly inside moves with its filter columns; references follow.
  CalcDocument doc = sales();
  {
    std::vector<Table> list = doc.workbook.tables(kSheet).to_vector();
    list[0].auto_filter->columns.push_back(
        model_sheet::FilterColumn{1, model_sheet::sortfilter::Filter::Values{{"10", ""}}});
    ASSERT_TRUE(doc.workbook.set_tables(kSheet, std::move(list)));
  }
  testing::input(doc, at(0, 10, 8), "=SUM(B2:B4)");
  auto down = table_ops::insert_cells_down(doc, kSheet, 0, 2, 0, 3, std::nullopt);
  ASSERT_TRUE(down) << down.error().to_string();
  auto right = table_ops::insert_cells_right(doc, kSheet, 0, 1, 0, 9, std::nullopt);
  ASSERT_TRUE(right) << right.error().to_string();
  const Table& t = table(doc, 1);
  EXPECT_EQ(t.r0, 2u);
  EXPECT_EQ(t.c0, 1u);
  EXPECT_EQ(t.r1, 5u);
  EXPECT_EQ(t.c1, 4u);
  ASSERT_TRUE(t.auto_filter);
  EXPECT_EQ(t.auto_filter->columns.at(0).col, 2u);
  EXPECT_EQ(text_of(doc, 2, 1), "Item");
  EXPECT_EQ(text_of(doc, 10, 8), "=SUM(C4:C6)");
  ASSERT_TRUE(right->inverse && down->inverse);
  ASSERT_TRUE(handlers::apply_cmd(doc, *right->inverse));
  ASSERT_TRUE(handlers::apply_cmd(doc, *down->inverse));
  EXPECT_EQ(text_of(doc, 0, 0), "Item");
  EXPECT_EQ(text_of(doc, 10, 8), "=SUM(B2:B4)");
}

// Two tables one above the other move together, although the upper one
// lands on the lower one's old place.
TEST(TableSteps, BandShiftMovesStackedTablesTogether) {
  CalcDocument doc;
  add_table(doc, 1, "Upper", 0, 0, 2, {"A", "B"});
  add_table(doc, 2, "Lower", 3, 0, 5, {"C", "D"});
  testing::input(doc, at(0, 5, 1), "last");
  auto moved = table_ops::insert_cells_down(doc, kSheet, 0, 2, 0, 1, std::nullopt);
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(table(doc, 1).r0, 2u);
  EXPECT_EQ(table(doc, 2).r0, 5u);
  EXPECT_EQ(text_of(doc, 5, 0), "C");
}

TEST(TableSteps, InsertAndDeleteCells) {
  // With nothing at or below the first line nothing moves: no edit at all.
  {
    CalcDocument doc = sales();
    auto done = table_ops::insert_cells_down(doc, kSheet, 9, 2, 0, 3, std::nullopt);
    ASSERT_TRUE(done);
    EXPECT_TRUE(CalcDocument::changed_nothing(*done));
  }
  // Deleting the last rows takes them away and moves nothing; undo brings
  // them back.
  {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), "a");
    testing::input(doc, at(0, 1, 0), "b");
    auto done = table_ops::delete_cells_up(doc, kSheet, 1, 1, 0, 0, 0);
    ASSERT_TRUE(done);
    EXPECT_EQ(text_of(doc, 1, 0), "");
    EXPECT_EQ(text_of(doc, 0, 0), "a");
    ASSERT_TRUE(done->inverse);
    ASSERT_TRUE(handlers::apply_cmd(doc, *done->inverse));
    EXPECT_EQ(text_of(doc, 1, 0), "b");
  }
  // Cells under the band move up; a later step that fails takes the clear
  // back, so the failed operation changes nothing.
  {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), "gone");
    testing::input(doc, at(0, 2, 0), "up");
    auto done = table_ops::delete_cells_up(doc, kSheet, 0, 1, 0, 0, 0);
    ASSERT_TRUE(done);
    EXPECT_EQ(text_of(doc, 1, 0), "up");
  }
  {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), "kept");
    add_table(doc, 4, "Below", 3, 0, 5, {"A", "B"});
    const std::string before = snap(doc);
    auto done = table_ops::delete_cells_up(doc, kSheet, 0, 1, 0, 0, 0);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().to_string(), "invalid table: this would move part of another table");
    EXPECT_EQ(snap(doc), before);
  }
  // Right and left over rows.
  {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 1), "b");
    testing::input(doc, at(0, 0, 3), "d");
    ASSERT_TRUE(table_ops::insert_cells_right(doc, kSheet, 1, 2, 0, 0, 0));
    EXPECT_EQ(text_of(doc, 0, 3), "b");
    EXPECT_EQ(text_of(doc, 0, 5), "d");
    ASSERT_TRUE(table_ops::delete_cells_left(doc, kSheet, 0, 3, 0, 0, 0));
    EXPECT_EQ(text_of(doc, 0, 0), "b");
    EXPECT_EQ(text_of(doc, 0, 2), "d");
  }
}

TEST(TableSteps, FormulasRestoreAndCalcWrites) {
  CalcDocument doc = sales();
  testing::input(doc, at(0, 8, 0), "=1+1");
  testing::input(doc, at(0, 9, 0), "=2+2");
  std::vector<table_ops::SavedFormula> saved = {{kSheet, 8, 0, "=1+1", 0}, {kSheet, 9, 0, "=2+2", 0}};
  EXPECT_TRUE(table_ops::formulas_restore(doc, saved).empty());
  testing::input(doc, at(0, 9, 0), "4");
  const std::vector<CalcCommand> back = table_ops::formulas_restore(doc, saved);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(command_text(back[0]), R"({"type":"restoreCells","sheet":0,"cells":[[9,0,"=2+2",0]]})");

  Table t = table(doc, 1);
  t.columns[3].calculated_formula = "B2*C2";
  EXPECT_TRUE(table_ops::calc_writes(doc, kSheet, t, 3, 2).empty());
  const std::vector<RestoredCell> writes = table_ops::calc_writes(doc, kSheet, t, 2, 3);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(std::get<2>(writes[0]), "=B3*C3");
  EXPECT_EQ(std::get<2>(writes[1]), "=B4*C4");
}

TEST(TableSteps, DeleteColumnRefsKeepsItsUndo) {
  CalcDocument doc = sales();
  testing::input(doc, at(0, 10, 0), "=SUM(Sales[Qty])");
  testing::input(doc, at(0, 11, 0), "=A2");
  Applied done = table_ops::delete_column_refs(doc, "Sales", std::vector<std::string>{"Qty"});
  EXPECT_NE(text_of(doc, 10, 0), "=SUM(Sales[Qty])");
  EXPECT_EQ(text_of(doc, 11, 0), "=A2");
  ASSERT_TRUE(done.inverse);
  EXPECT_EQ(describe(done.inverse), "compound[restoreCells(0:[10,0,\"=SUM(Sales[Qty])\",0]);]");
  ASSERT_TRUE(handlers::apply_cmd(doc, *done.inverse));
  EXPECT_EQ(text_of(doc, 10, 0), "=SUM(Sales[Qty])");
}

TEST(TableSteps, MoveTotalsRowClearsTheOldRowFirst) {
  CalcDocument doc;
  add_table(doc, 2, "T", 0, 0, 5, {"A", "B"});
  {
    std::vector<Table> list = doc.workbook.tables(kSheet).to_vector();
    list[0].totals_row = true;
    ASSERT_TRUE(doc.workbook.set_tables(kSheet, std::move(list)));
  }
  testing::input(doc, at(0, 5, 0), "Total");
  testing::input(doc, at(0, 5, 1), "=SUBTOTAL(109,[B])");
  const std::vector<RestoredCell> writes = table_ops::totals_move_writes(doc, kSheet, table(doc, 2), 3);
  const std::vector<RestoredCell> order = {
      {5, 0, "", 0}, {5, 1, "", 0}, {3, 0, "Total", 0}, {3, 1, "=SUBTOTAL(109,[B])", 0}};
  EXPECT_EQ(writes, order);
  auto moved = table_ops::move_totals_row(doc, kSheet, table(doc, 2), 3);
  ASSERT_TRUE(moved) << moved.error().to_string();
  ASSERT_TRUE(moved->inverse);
  EXPECT_EQ(text_of(doc, 3, 0), "Total");
  EXPECT_EQ(text_of(doc, 5, 0), "");
  // The same row: nothing to do.
  auto same = table_ops::move_totals_row(doc, kSheet, table(doc, 2), 5);
  ASSERT_TRUE(same);
  EXPECT_TRUE(CalcDocument::changed_nothing(*same));
}

// ---- restoreTables and renameTableColumn -----------------------------------------

TEST(TableRestore, PutsTheListBackAndIsItsOwnInverse) {
  CalcDocument doc = sales();
  // A list kept for a sheet deleted since: nothing to do.
  auto gone = doc.apply(CalcCommand{RestoreTables{5, {}}}, true);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(CalcDocument::changed_nothing(*gone));
  auto refused = doc.apply(CalcCommand{RestoreTables{5, doc.workbook.tables(kSheet)}}, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "unknown sheet 5");

  // The header cells stay as they are: no sync runs after a restore.
  testing::input(doc, at(0, 0, 1), "Changed");
  auto emptied = doc.apply(CalcCommand{RestoreTables{0, {}}}, true);
  ASSERT_TRUE(emptied);
  EXPECT_TRUE(doc.workbook.tables(kSheet).empty());
  EXPECT_EQ(text_of(doc, 0, 1), "Changed");
  ASSERT_TRUE(doc.apply(*emptied->inverse, true));
  EXPECT_EQ(table(doc, 1).columns[1].name, "Price");
  EXPECT_EQ(text_of(doc, 0, 1), "Changed");
  expect_cycles(doc, CalcCommand{RestoreTables{0, {}}}, "restore an empty list");
}

// Undoing a copy of a sheet with tables deletes the copy before its
// tables' restore runs; the empty list for the gone sheet succeeds.
TEST(TableRestore, UndoOfADuplicatedSheetWithTables) {
  Host host(sales(), 100);
  const std::string before = snap(host.document());
  auto copied = host.apply(CalcCommand{DuplicateSheet{0, "Copy", std::nullopt}});
  ASSERT_TRUE(copied) << copied.error().to_string();
  ASSERT_EQ(host.document().workbook.all_tables().size(), 2u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(snap(host.document()), before);
    ASSERT_TRUE(host.redo());
  }
}

TEST(TableRename, RenamesTheColumnAndItsReferences) {
  CalcDocument doc = sales();
  testing::input(doc, at(0, 10, 0), "=SUM(Sales[Price])");
  struct Case {
    RenameTableColumn cmd;
    const char* error;
  } refusals[] = {
      {{1, 4, "X"}, "invalid range"},
      {{9, 0, "X"}, "unknown table 9"},
      {{1, 0, "price"}, "invalid table: duplicate column \"Price\""},
      {{1, 0, ""}, "invalid table: column 1 has no name"},
  };
  // Applied as the nested step it is: through the road the header sync
  // would name the column after its header cell again.
  for (const Case& c : refusals) {
    const std::string before = snap(doc);
    auto done = handlers::apply_cmd(doc, CalcCommand{c.cmd});
    ASSERT_FALSE(done) << c.error;
    EXPECT_EQ(done.error().to_string(), c.error);
    EXPECT_EQ(snap(doc), before);
  }
  for (int cycle = 0; cycle < 20; ++cycle) {
    auto done = handlers::apply_cmd(doc, CalcCommand{RenameTableColumn{1, 1, "Cost"}});
    ASSERT_TRUE(done);
    EXPECT_EQ(table(doc, 1).columns[1].name, "Cost");
    EXPECT_EQ(text_of(doc, 10, 0), "=SUM(Sales[Cost])");
    ASSERT_TRUE(done->inverse);
    road::normalise(done->inverse);
    EXPECT_EQ(command_text(*done->inverse), R"({"type":"renameTableColumn","id":1,"index":1,"name":"Price"})");
    ASSERT_TRUE(handlers::apply_cmd(doc, *done->inverse));
    EXPECT_EQ(table(doc, 1).columns[1].name, "Price");
    EXPECT_EQ(text_of(doc, 10, 0), "=SUM(Sales[Price])");
  }
}

// ---- the input path ---------------------------------------------------------------

TEST(TableInput, CalculatedColumns) {
  // A formula in an empty column fills every data row, moved to its row.
  {
    CalcDocument doc = sales();
    expect_cycles(doc, input(2, 3, "=B3*C3"), "fill");
    ASSERT_TRUE(doc.apply(input(2, 3, "=B3*C3")));
    EXPECT_EQ(text_of(doc, 1, 3), "=B2*C2");
    EXPECT_EQ(text_of(doc, 2, 3), "=B3*C3");
    EXPECT_EQ(text_of(doc, 3, 3), "=B4*C4");
    EXPECT_EQ(table(doc, 1).columns[3].calculated_formula, std::optional<std::string>("B2*C2"));
    // A new formula in a column that still holds its formula replaces it.
    ASSERT_TRUE(doc.apply(input(3, 3, "=B4+C4")));
    EXPECT_EQ(text_of(doc, 1, 3), "=B2+C2");
    EXPECT_EQ(table(doc, 1).columns[3].calculated_formula, std::optional<std::string>("B2+C2"));
  }
  // A constant in the column: the typed cell alone, no calculated formula.
  {
    CalcDocument doc = sales();
    testing::input(doc, at(0, 3, 3), "5");
    ASSERT_TRUE(doc.apply(input(2, 3, "=B3*C3")));
    EXPECT_EQ(text_of(doc, 1, 3), "");
    EXPECT_EQ(text_of(doc, 3, 3), "5");
    EXPECT_FALSE(table(doc, 1).columns[3].calculated_formula);
  }
  // A constant, an empty input, or a formula that does not parse: the
  // ordinary road; the column keeps no formula.
  EXPECT_FALSE(table_ops::table_set_input(*std::make_unique<CalcDocument>(sales()), kSheet, 2, 3, "=SUM(("));
  for (const char* typed : {"7", ""}) {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(input(2, 3, typed))) << typed;
    EXPECT_EQ(text_of(doc, 1, 3), "") << typed;
    EXPECT_FALSE(table(doc, 1).columns[3].calculated_formula) << typed;
  }
  // On a protected sheet the path stands aside (the gate judged one cell).
  {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.workbook.set_sheet_protection(kSheet, model_sheet::SheetProtection{}));
    EXPECT_FALSE(table_ops::table_set_input(doc, kSheet, 2, 3, "=B3*C3"));
    EXPECT_FALSE(table_ops::table_set_input(doc, kSheet, 4, 0, "grow"));
  }
}

TEST(TableInput, GrowingDownAndRight) {
  // A word below the table grows it; calculated columns reach the new row.
  {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(input(2, 3, "=B3*C3")));
    expect_cycles(doc, input(4, 0, "cap"), "grow down");
    ASSERT_TRUE(doc.apply(input(4, 0, "cap")));
    EXPECT_EQ(table(doc, 1).r1, 4u);
    EXPECT_EQ(text_of(doc, 4, 0), "cap");
    EXPECT_EQ(text_of(doc, 4, 3), "=B5*C5");
  }
  // Price beside Item and price names the new column Price2.
  {
    CalcDocument doc;
    add_table(doc, 1, "T", 0, 0, 2, {"Item", "price"});
    expect_cycles(doc, input(0, 2, "Price"), "grow right by a header");
    ASSERT_TRUE(doc.apply(input(0, 2, "Price")));
    EXPECT_EQ(table(doc, 1).c1, 2u);
    EXPECT_EQ(table(doc, 1).columns[2].name, "Price2");
    EXPECT_EQ(text_of(doc, 0, 2), "Price2");
  }
  // A number beside a data row: Column4, then Column42 when that is taken.
  {
    CalcDocument doc;
    add_table(doc, 1, "T", 0, 0, 2, {"A", "B", "C"});
    ASSERT_TRUE(doc.apply(input(1, 3, "7")));
    EXPECT_EQ(table(doc, 1).columns[3].name, "Column4");
    EXPECT_EQ(text_of(doc, 0, 3), "Column4");
    EXPECT_EQ(text_of(doc, 1, 3), "7");
  }
  {
    CalcDocument doc;
    add_table(doc, 1, "T", 0, 0, 2, {"A", "Column4", "C"});
    ASSERT_TRUE(doc.apply(input(1, 3, "7")));
    EXPECT_EQ(table(doc, 1).columns[3].name, "Column42");
  }
  // A formula beside a data row grows the table by a calculated column,
  // filled down every data row; a formula typed into another of its rows
  // then replaces it in the whole column.
  for (const char* typed : {"=[@Qty]*[@Price]", "=C2*B2"}) {
    {
      CalcDocument cycled = sales();
      expect_cycles(cycled, input(1, 4, typed), "grow right by a formula");
    }
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(input(1, 4, typed))) << typed;
    EXPECT_EQ(table(doc, 1).c1, 4u) << typed;
    EXPECT_EQ(text_of(doc, 0, 4), "Column5") << typed;
    ASSERT_TRUE(table(doc, 1).columns[4].calculated_formula) << typed;
    for (std::uint32_t r = 1; r <= 3; ++r) EXPECT_NE(text_of(doc, r, 4), "") << typed << " row " << r;
    if (typed[1] == 'C') {
      EXPECT_EQ(text_of(doc, 3, 4), "=C4*B4");
    }
    ASSERT_TRUE(doc.apply(input(2, 4, "=[@Qty]+[@Price]"))) << typed;
    for (std::uint32_t r = 1; r <= 3; ++r) EXPECT_NE(text_of(doc, r, 4).find('+'), std::string::npos) << typed << " row " << r;
  }
  // Something already in the new column's other rows: the typed cell alone.
  {
    CalcDocument doc = sales();
    testing::input(doc, at(0, 3, 4), "5");
    ASSERT_TRUE(doc.apply(input(1, 4, "=C2*B2")));
    EXPECT_EQ(table(doc, 1).c1, 4u);
    EXPECT_EQ(text_of(doc, 1, 4), "=C2*B2");
    EXPECT_EQ(text_of(doc, 2, 4), "");
    EXPECT_EQ(text_of(doc, 3, 4), "5");
    EXPECT_FALSE(table(doc, 1).columns[4].calculated_formula);
  }
  // A table with a totals row never grows down; the totals row never grows
  // right; an empty input never grows.
  {
    CalcDocument doc = sales();
    std::vector<Table> list = doc.workbook.tables(kSheet).to_vector();
    list[0].totals_row = true;
    ASSERT_TRUE(doc.workbook.set_tables(kSheet, std::move(list)));
    ASSERT_TRUE(doc.apply(input(4, 0, "x")));
    ASSERT_TRUE(doc.apply(input(3, 4, "x")));
    EXPECT_EQ(table(doc, 1).r1, 3u);
    EXPECT_EQ(table(doc, 1).c1, 3u);
  }
  {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(input(4, 0, "")));
    EXPECT_EQ(table(doc, 1).r1, 3u);
  }
}

// Growing into another table or over a merged area refuses the whole
// setInput: the typed cell is not written either.
TEST(TableInput, GrowthRefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(CalcDocument&)> setup;
    const char* error;
  } cases[] = {
      {"another table below", [](CalcDocument& d) { add_table(d, 2, "Other", 4, 2, 6, {"X", "Y"}); },
       "invalid table: tables cannot overlap"},
      {"a merged area below",
       [](CalcDocument& d) { ASSERT_TRUE(d.workbook.merge_cells(RangeRef(kSheet, 4, 2, 5, 3))); },
       "invalid table: a table cannot contain merged cells"},
  };
  for (const Case& c : cases) {
    Host host(sales(), 100);
    c.setup(const_cast<CalcDocument&>(host.document()));
    const std::string before = snap(host.document());
    auto done = host.apply(input(4, 0, "x"));
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error().to_string(), c.error) << c.what;
    EXPECT_EQ(snap(host.document()), before) << c.what;
    EXPECT_EQ(host.revision(), app_common::Revision{0}) << c.what;
    EXPECT_TRUE(host.undo_stack().empty()) << c.what;
  }
}

// ---- header sync -------------------------------------------------------------------

TEST(TableHeaders, SyncAfterEveryCommand) {
  // A typed header renames the column and the references that name it.
  {
    CalcDocument doc = sales();
    testing::input(doc, at(0, 10, 0), "=SUM(Sales[Price])");
    ASSERT_TRUE(doc.apply(input(9, 9, "first")));  // the first command checks every header
    auto done = doc.apply(input(0, 1, "Cost"));
    ASSERT_TRUE(done);
    EXPECT_EQ(table(doc, 1).columns[1].name, "Cost");
    EXPECT_EQ(text_of(doc, 10, 0), "=SUM(Sales[Cost])");
    ASSERT_TRUE(doc.apply(*done->inverse, true));
    EXPECT_EQ(table(doc, 1).columns[1].name, "Price");
    EXPECT_EQ(text_of(doc, 0, 1), "Price");
    EXPECT_EQ(text_of(doc, 10, 0), "=SUM(Sales[Price])");
    expect_cycles(doc, input(0, 1, "Cost"), "rename by typing");
  }
  struct Case {
    const char* typed;
    std::uint32_t col;
    const char* name;   // the column's name afterwards
    const char* input;  // the header cell's input afterwards
  } cases[] = {
      {"2024", 1, "2024", "'2024"},
      {"Item", 1, "Item2", "Item2"},
      {"qty", 2, "qty", "qty"},
      {"", 2, "Column3", "Column3"},
  };
  for (const Case& c : cases) {
    CalcDocument doc = sales();
    expect_cycles(doc, input(0, c.col, c.typed), c.typed);
    ASSERT_TRUE(doc.apply(input(0, c.col, c.typed)));
    EXPECT_EQ(table(doc, 1).columns[c.col].name, c.name) << c.typed;
    EXPECT_EQ(text_of(doc, 0, c.col), c.input) << c.typed;
  }
  // Headers out of line in a new document are brought into line by its
  // first command, whatever it is.
  {
    CalcDocument doc = sales();
    testing::input(doc, at(0, 0, 2), "Count");
    testing::input(doc, at(0, 0, 3), "=1+1");
    ASSERT_TRUE(doc.apply(input(20, 20, "elsewhere")));
    EXPECT_EQ(table(doc, 1).columns[2].name, "Count");
    EXPECT_EQ(table(doc, 1).columns[3].name, "2");
    EXPECT_EQ(text_of(doc, 0, 3), "'2");
  }
  // A command that touches no table adds no table restore.
  {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(input(20, 20, "a")));
    auto done = doc.apply(input(20, 20, "b"));
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->patch.sheets);
    EXPECT_EQ(describe(done->inverse), "setInput");
  }
}

// The header check of a later command looks only at what it touched; after
// random edits, undos and redos every header still matches its column, as
// the check of every header would leave it.
TEST(TableHeaders, TouchedTablesOnlyKeepEveryHeaderInLine) {
  Host host(sales(), 100);
  add_table(const_cast<CalcDocument&>(host.document()), 2, "Other", 6, 0, 8, {"P", "Q"});
  const char* inputs[] = {"Item", "x", "=1+1", "", "5", "Qty", "Price", "=A2*2", "'7", "P"};
  std::mt19937 rng(74);
  auto in_line = [&](const CalcDocument& doc) {
    for (const model_sheet::TableHit& hit : doc.workbook.all_tables()) {
      const Table& t = *hit.table;
      if (!t.header_row) continue;
      for (std::size_t k = 0; k < t.columns.size(); ++k) {
        const engine_formula::Value* v = doc.workbook.content(at(0, t.r0, t.c0 + static_cast<std::uint32_t>(k))).if_value();
        if (!v || !v->if_text() || *v->if_text() != t.columns[k].name) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(host.apply(input(20, 20, "first")));
  ASSERT_TRUE(in_line(host.document()));
  for (int step = 0; step < 300; ++step) {
    const std::uint32_t action = rng() % 10;
    if (action == 0) {
      (void)host.undo();
    } else if (action == 1) {
      (void)host.redo();
    } else {
      (void)host.apply(input(rng() % 10, rng() % 6, inputs[rng() % std::size(inputs)]));
    }
    ASSERT_TRUE(in_line(host.document())) << "step " << step;
  }
}

// ---- the road around the table steps -------------------------------------------------

struct Hook {
  std::size_t calls = 0;
  std::size_t fail_at = 0;
  road::FaultHook seam;
  Hook() {
    seam.at = [this](CalcDocument&, road::Point, std::size_t) -> std::optional<CalcError> {
      ++calls;
      if (calls == fail_at) return CalcError::goal_seek("injected");
      return std::nullopt;
    };
    road::fault_hook = &seam;
  }
  ~Hook() { road::fault_hook = nullptr; }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
};

std::string host_state(const Host& h) {
  std::string s = snap(h.document()) + "|" + std::to_string(h.revision());
  for (const CalcCommand& c : h.undo_stack()) s += "|" + command_text(c);
  for (const CalcCommand& c : h.redo_stack()) s += "|" + command_text(c);
  return s;
}

TEST(TableRoad, AFailureAtAnyPointChangesNothing) {
  const CalcCommand commands[] = {
      input(2, 3, "=B3*C3"),
      input(4, 0, "grow"),
      input(0, 1, "Cost"),
      CalcCommand{Compound{{input(2, 3, "=B3*C3"), input(0, 4, "More"), input(5, 0, "x")}}},
  };
  for (const CalcCommand& command : commands) {
    std::size_t points = 0;
    {
      Host host(sales(), 100);
      ASSERT_TRUE(host.apply(input(9, 9, "first")));
      Hook count;
      ASSERT_TRUE(host.apply(command)) << command_text(command);
      points = count.calls;
    }
    ASSERT_GT(points, 5u);
    for (std::size_t n = 1; n <= points; ++n) {
      Host host(sales(), 100);
      ASSERT_TRUE(host.apply(input(9, 9, "first")));
      const std::string before = host_state(host);
      Hook hook;
      hook.fail_at = n;
      auto done = host.apply(command);
      ASSERT_FALSE(done) << command_text(command) << " at " << n;
      EXPECT_EQ(host_state(host), before) << command_text(command) << " at " << n;
    }
  }
}

}  // namespace
}  // namespace calc_core

// The workbook's table registry: installing lists (the checks between
// tables, against the literal pairwise order on random inputs), lookups,
// names and ids, tables under row and column edits (with a property over
// random edits), copies of a duplicated sheet, and the table filters. The
// snapshot's tables are in table_snapshot_test.cpp: a unit of their own, as
// the snapshot's copies instantiate every sheet object.
#include <random>

#include <gtest/gtest.h>

#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"
#include "table_fixture.h"

namespace model_sheet {
namespace {

using tables::Table;
using engine_formula::Value;
// Installs table lists into a workbook, edits its rows, columns and sheets, and checks which
// tables result, or which error. Lists enter through set_tables, which replaces a sheet's tables
// as a whole after checking them against each other and against the other sheets. The shift cases
// call shift_tables for the computed result, or the real edits when cells and the engine's view
// matter too. Two random tests back the fixed cases: one compares errors with a plain pairwise
// model, the other checks that edited tables stay valid and apart. Rows, columns and rectangle
// ends are zero-based and inclusive throughout.
const SheetId S0{0};

using table_fixture::make;

// Success maps to an empty string, so accepted and refused lists can be compared with one expected
// text.
std::string error_of(const std::expected<Recalc, Error>& r) { return r ? "" : r.error().to_string(); }

TEST(TableRegistry, SetTablesRefusesOverlapsAndDuplicates) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Other"));
  const SheetId s1{1};
  ASSERT_TRUE(wb.set_tables(s1, {make(7, "Sales", 0, 0, 3, 1)}));
  struct Case {
    const char* desc;
    std::vector<Table> list;
    const char* error;
  };
  // Sheet 1 already holds Sales with id 7, which the two cases about another sheet collide with.
  // The last two fix the order of checks: a table's own check comes before its overlap, and B's
  // duplicate id is reported before Cc, later in the list, is found to overlap A.
  const Case kCases[] = {
      {"one shared cell", {make(1, "A", 0, 0, 3, 2), make(2, "B", 3, 2, 6, 4)}, "invalid table: B overlaps another table"},
      {"edge to edge", {make(1, "A", 0, 0, 3, 2), make(2, "B", 4, 0, 6, 2), make(3, "Cc", 0, 3, 3, 4)}, ""},
      {"name of another sheet", {make(1, "sales", 10, 0, 12, 0)}, R"(invalid table: duplicate table "sales" / id 1)"},
      {"id of another sheet", {make(7, "Other1", 10, 0, 12, 0)}, R"(invalid table: duplicate table "Other1" / id 7)"},
      {"duplicate in the list", {make(1, "A", 0, 0, 2, 0), make(2, "a", 5, 0, 7, 0)},
       R"(invalid table: duplicate table "a" / id 2)"},
      {"check before overlap", {make(1, "A", 0, 0, 2, 0), make(0, "B", 0, 0, 2, 0)}, "invalid table: id 0"},
      {"earlier table decides", {make(1, "A", 0, 0, 2, 0), make(1, "B", 5, 0, 7, 0), make(3, "Cc", 0, 0, 2, 0)},
       R"(invalid table: duplicate table "B" / id 1)"},
  };
  for (const Case& c : kCases) {
    const std::vector<Table> before = wb.tables(S0);
    EXPECT_EQ(error_of(wb.set_tables(S0, c.list)), c.error) << c.desc;
    // A refused list must leave the stored tables as they were, with no part of it installed.
    if (*c.error) {
      EXPECT_EQ(wb.tables(S0).get(), before) << c.desc;
    }
    // Clearing the sheet lets each case start from an empty list.
    ASSERT_TRUE(wb.set_tables(S0, {}));
  }
  // The same list again on its own sheet is no duplicate of itself.
  const std::vector<Table> same = wb.tables(s1);
  EXPECT_TRUE(wb.set_tables(s1, same));
  // The sheet is looked up even when the list is empty, so clearing a sheet that does not exist is
  // an error.
  EXPECT_EQ(error_of(wb.set_tables(SheetId{9}, {})), "unknown sheet SheetId(9)");
}

TEST(TableRegistry, StoredFiltersAreFittedToTheTable) {
  Workbook wb;
  Table t = make(1, "T", 3, 0, 10, 1);
  t.totals_row = true;
  const sortfilter::Filter f{sortfilter::filter_kind::Values{{"x"}}};
  // The filter reaches too far both ways. The totals row 10 is not filtered, so the end becomes 9;
  // the table ends at column 1, so the end column 5 becomes 1 and the criterion on column 5 is
  // dropped.
  t.auto_filter = AutoFilter{3, 0, 10, 5, {FilterColumn{1, f}, FilterColumn{5, f}}};
  ASSERT_TRUE(wb.set_tables(S0, {t}));
  EXPECT_EQ(wb.tables(S0)[0].auto_filter, (AutoFilter{3, 0, 9, 1, {FilterColumn{1, f}}}));
  // The engine knows the table.
  ASSERT_NE(wb.engine.table("t"), nullptr);
  // Unlike the filter, the engine's rectangle includes the totals row.
  EXPECT_EQ(wb.engine.table("t")->bottom, 10u);
}

TEST(TableRegistry, LookupsNamesAndIds) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  EXPECT_EQ(wb.next_table_id(), 1u);
  EXPECT_EQ(wb.fresh_table_name(), "Table1");
  ASSERT_TRUE(wb.set_tables(S0, {make(4, "Table1", 0, 0, 2, 1), make(9, "Revenue", 5, 5, 9, 6)}));
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {make(2, "table3", 0, 0, 2, 0)}));
  // The next id is one past the largest of any sheet, 9 + 1, although smaller ids are free.
  EXPECT_EQ(wb.next_table_id(), 10u);
  // Table1 is taken here and table3 on the other sheet, leaving 2 as the first free number.
  EXPECT_EQ(wb.fresh_table_name(), "Table2");
  ASSERT_TRUE(wb.table(2));
  EXPECT_EQ(wb.table(2)->sheet, SheetId{1});
  EXPECT_FALSE(wb.table(3));
  ASSERT_TRUE(wb.table_by_name("REVENUE"));
  EXPECT_EQ(wb.table_by_name("REVENUE")->table->id, 9u);
  // Row 9, column 6 is the table's last corner and still belongs to it; one row further down does
  // not.
  EXPECT_EQ(wb.table_at(CellCoord{S0, 9, 6})->id, 9u);
  EXPECT_EQ(wb.table_at(CellCoord{S0, 10, 6}), nullptr);
  EXPECT_EQ(wb.all_tables().size(), 3u);

  // The id passed in is left out of the comparison, so a table may keep its own name. With nullopt
  // the same name counts as taken.
  EXPECT_TRUE(wb.check_table_name("Revenue", 9u));
  EXPECT_EQ(wb.check_table_name("revenue", std::nullopt).error().to_string(),
            R"(invalid table: the name "revenue" is taken)");
  // A name that reads as a cell reference would be ambiguous in a formula.
  EXPECT_EQ(wb.check_table_name("A1", std::nullopt).error().to_string(), R"(invalid table: invalid name "A1")");
  // A name scoped to one sheet still blocks a table name for the whole workbook, whatever its
  // case.
  ASSERT_TRUE(wb.define_name(DefinedName::make("COSTS", NameScope::sheet_scope(SheetId{1}), "1")));
  EXPECT_EQ(wb.check_table_name("Costs", std::nullopt).error().to_string(),
            R"(invalid table: the name "Costs" is taken)");
  ASSERT_TRUE(wb.define_name(DefinedName::make("Table2", NameScope::workbook(), "1")));
  // Table1 and table3 are tables and Table2 is now a defined name, so the search goes on to 4.
  EXPECT_EQ(wb.fresh_table_name(), "Table4");

  // Ids past the largest number are taken from the gaps, never 0.
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {make(4294967295u, "Big", 0, 0, 2, 0)}));
  EXPECT_EQ(wb.next_table_id(), 1u);
}

// The checks as the registry defines them: each table in turn against every
// table before it.
std::string literal_error(const Workbook& wb, SheetId sheet, const std::vector<Table>& list) {
  auto overlap = [](const Table& a, const Table& b) {
    // Two inclusive rectangles are apart when one ends before the other begins in rows or in
    // columns; a shared edge cell is an overlap.
    return !(a.r1 < b.r0 || b.r1 < a.r0 || a.c1 < b.c0 || b.c1 < a.c0);
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto c = list[i].check(); !c) return c.error().to_string();
    for (std::size_t j = 0; j < i; ++j)
      if (overlap(list[i], list[j])) return fmt::format("invalid table: {} overlaps another table", list[i].name);
    auto dup = [&](const Table& o) {
      return o.id == list[i].id || engine_formula::value::ascii_ieq(o.name, list[i].name);
    };
    const std::string msg = fmt::format("invalid table: duplicate table \"{}\" / id {}", list[i].name, list[i].id);
    for (std::size_t j = 0; j < i; ++j)
      if (dup(list[j])) return msg;
    for (const TableHit& h : wb.all_tables())
      if (h.sheet != sheet && dup(*h.table)) return msg;
  }
  return "";
}

TEST(TableRegistry, FastChecksMatchTheLiteralOrder) {
  // A fixed seed lets the same build repeat a failing round, whose number is printed with the
  // failure.
  std::mt19937 rng(11);
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  // These ids and names lie within the random ranges below, so duplicates across sheets do occur.
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {make(3, "Tbl_3", 0, 0, 1, 0), make(8, "Tbl_8", 5, 5, 6, 5)}));
  for (int round = 0; round < 2000; ++round) {
    std::vector<Table> list;
    const int n = 1 + static_cast<int>(rng() % 7);
    for (int i = 0; i < n; ++i) {
      // Starts from 0 to 11 with at most four rows and three columns crowd the tables together, so
      // both overlapping and separate lists turn up.
      const std::uint32_t r0 = rng() % 12, c0 = rng() % 12;
      Table t = make(1 + rng() % 9, fmt::format("Tbl_{}", rng() % 10), r0, c0, r0 + rng() % 4, c0 + rng() % 3);
      if (rng() % 25 == 0) t.id = 0;
      // Removing a column entry leaves fewer columns than the rectangle is wide, which is meant
      // for the table's own check.
      if (rng() % 25 == 0) t.columns.pop_back();
      list.push_back(std::move(t));
    }
    const std::string expected = literal_error(wb, S0, list);
    EXPECT_EQ(error_of(wb.set_tables(S0, list)), expected) << round;
    ASSERT_TRUE(wb.set_tables(S0, {}));
  }
}

struct Fixture {
  Workbook wb;
  Fixture() {
    Table t = make(1, "Sales", 2, 1, 6, 3);  // header row 2, data 3..5, totals 6
    t.totals_row = true;
    t.columns[1].totals.emplace(tables::totals_cell::Function{tables::TotalsFunction::Sum});
    const sortfilter::Filter f{sortfilter::filter_kind::Values{{"x"}}};
    // The filter ends at row 5, above the totals row. Its criterion is on sheet column 2, counted
    // from the sheet's edge and not from the table's.
    t.auto_filter = AutoFilter{2, 1, 5, 3, {FilterColumn{2, f}}};
    EXPECT_TRUE(wb.set_tables(S0, {t}));
  }
  // Null stands for a table that an edit has dropped.
  const Table* table() const { return wb.tables(S0).empty() ? nullptr : &wb.tables(S0)[0]; }
};

TEST(TableShift, RowEdits) {
  struct Case {
    const char* desc;
    StructuralOp op;
    bool kept;
    std::uint32_t r0, r1;
    bool header, totals;
  };
  using K = StructuralOp::Kind;
  // Each op is a kind, a start and a count. Inserting at the totals row 6 pushes that row to 7 and
  // the new row becomes data. Deleting rows 3 to 5 leaves no data, so the table goes. In the last
  // case rows 2 and 3 stay while the totals row would land on 6 + 1048572 = 1048578, past the last
  // row 1048575, and is cut off.
  const Case kCases[] = {
      {"insert above moves", {K::InsertRows, 0, 2}, true, 4, 8, true, true},
      {"insert at the header moves", {K::InsertRows, 2, 1}, true, 3, 7, true, true},
      {"insert in the data grows", {K::InsertRows, 4, 3}, true, 2, 9, true, true},
      {"insert at the totals row grows", {K::InsertRows, 6, 1}, true, 2, 7, true, true},
      {"insert below changes nothing", {K::InsertRows, 7, 5}, true, 2, 6, true, true},
      {"delete the header row", {K::DeleteRows, 2, 1}, true, 2, 5, false, true},
      {"delete the totals row", {K::DeleteRows, 6, 1}, true, 2, 5, true, false},
      {"delete one data row", {K::DeleteRows, 4, 1}, true, 2, 5, true, true},
      {"delete every data row", {K::DeleteRows, 3, 3}, false, 0, 0, false, false},
      {"delete above", {K::DeleteRows, 0, 2}, true, 0, 4, true, true},
      {"delete everything", {K::DeleteRows, 0, 100}, false, 0, 0, false, false},
      {"push off the sheet", {K::InsertRows, 0, 1048574}, false, 0, 0, false, false},
      {"cut at the last row", {K::InsertRows, 4, 1048572}, true, 2, 1048575, true, false},
  };
  for (const Case& c : kCases) {
    Fixture f;
    // The shifted list is returned and the workbook's own stays as it was, so several edits can be
    // tried on one fixture.
    const ShiftedTables out = f.wb.shift_tables(S0, c.op);
    ASSERT_EQ(out.tables.size(), c.kept ? 1u : 0u) << c.desc;
    // Row edits add no columns, so there are no new header cells to write.
    EXPECT_TRUE(out.headers.empty()) << c.desc;
    if (!c.kept) continue;
    const Table& t = out.tables[0];
    EXPECT_EQ(t.r0, c.r0) << c.desc;
    EXPECT_EQ(t.r1, c.r1) << c.desc;
    EXPECT_EQ(t.header_row, c.header) << c.desc;
    EXPECT_EQ(t.totals_row, c.totals) << c.desc;
    EXPECT_TRUE(t.check()) << c.desc;
    // The stored filter must match the range computed from the shifted table, including after the
    // header or totals row is lost.
    EXPECT_EQ(t.auto_filter, t.filter_range()) << c.desc;
  }
}

TEST(TableShift, ColumnEditsAndHeaderCells) {
  using K = StructuralOp::Kind;
  {
    Fixture f;  // columns 1..3 with ids 1..3
    // Two columns at sheet column 2 split the table: Col1 stays at 1, the new ones take 2 and 3,
    // and Col2 and Col3 move to 4 and 5.
    auto r = f.wb.insert_cols(S0, 2, 2);
    ASSERT_TRUE(r);
    const Table& t = *f.table();
    EXPECT_EQ(t.c1, 5u);
    ASSERT_EQ(t.columns.size(), 5u);
    // New column ids continue after the largest in use, 3, so existing ids keep their meaning.
    EXPECT_EQ(t.columns[1].id, 4u);
    EXPECT_EQ(t.columns[1].name, "Column4");
    EXPECT_EQ(t.columns[2].name, "Column5");
    EXPECT_EQ(t.columns[3].totals, (tables::TotalsCell{tables::totals_cell::Function{tables::TotalsFunction::Sum}}));
    // The generated names must also be written into the header row's cells, or the sheet would
    // disagree with the table.
    EXPECT_EQ(f.wb.value(CellCoord{S0, 2, 2}), Value::from_text("Column4"));
    EXPECT_EQ(f.wb.value(CellCoord{S0, 2, 3}), Value::from_text("Column5"));
    EXPECT_NE(std::ranges::find(r->changed, CellCoord{S0, 2, 2}), r->changed.end());
    // The filter column followed its column.
    EXPECT_EQ(t.auto_filter->columns.at(0).col, 4u);
    EXPECT_EQ(f.wb.engine.table("Sales")->columns.size(), 5u);
  }
  {
    Fixture f;
    // An insert at the table's first column moves the whole table from 1 to 4 instead of widening
    // it.
    const ShiftedTables out = f.wb.shift_tables(S0, {K::InsertCols, 1, 3});
    EXPECT_EQ(out.tables.at(0).c0, 4u);
    EXPECT_TRUE(out.headers.empty());
  }
  {
    Fixture f;
    const ShiftedTables out = f.wb.shift_tables(S0, {K::DeleteCols, 2, 1});
    const Table& t = out.tables.at(0);
    EXPECT_EQ(t.c1, 2u);
    EXPECT_EQ(t.columns.at(1).id, 3u);
    // The criterion sat on the deleted sheet column and goes with it.
    EXPECT_TRUE(t.auto_filter->columns.empty());
    EXPECT_TRUE(f.wb.shift_tables(S0, {K::DeleteCols, 0, 10}).tables.empty());
  }
  {
    // Columns pushed past the last column of the sheet are cut; a table
    // pushed wholly past it is dropped.
    Fixture f;
    // Column 1 moves to 16382 and column 2 to 16383, the last of the sheet. Column 3 would be
    // 16384 and is cut.
    ShiftedTables out = f.wb.shift_tables(S0, {K::InsertCols, 0, 16381});
    ASSERT_EQ(out.tables.size(), 1u);
    EXPECT_EQ(out.tables[0].c0, 16382u);
    EXPECT_EQ(out.tables[0].c1, 16383u);
    EXPECT_EQ(out.tables[0].columns.size(), 2u);
    EXPECT_TRUE(out.tables[0].check());
    EXPECT_TRUE(f.wb.shift_tables(S0, {K::InsertCols, 0, 16383}).tables.empty());
    // Col1 stays at column 1 and the new columns fill 2 to 16383, which is 16382 headers and 16383
    // columns in all. Col2 and Col3 are pushed off the sheet.
    out = f.wb.shift_tables(S0, {K::InsertCols, 2, 16383});
    ASSERT_EQ(out.tables.size(), 1u);
    EXPECT_EQ(out.tables[0].c1, 16383u);
    EXPECT_EQ(out.tables[0].columns.size(), 16383u);
    EXPECT_EQ(out.headers.size(), 16382u);
    EXPECT_TRUE(out.tables[0].check());
    // An insert can remove columns too: Col2 would land on 2 + 16382 = 16384, past the edge.
    // References to both lost columns must therefore be rewritten as for a delete.
    const auto removed = f.wb.table_refs_before_delete(S0, {K::InsertCols, 2, 16382});
    EXPECT_EQ(removed, (std::vector<TableColumnsRemoved>{{"Sales", {"Col2", "Col3"}}}));
  }
}

TEST(TableShift, RandomEditsKeepEveryTableValidAndApart) {
  std::mt19937 rng(5);
  using K = StructuralOp::Kind;
  for (int round = 0; round < 40; ++round) {
    Workbook wb;
    std::vector<Table> list;
    for (std::uint32_t i = 0; i < 6; ++i) {
      // The six tables stand in a grid of two by three with starts 8 rows and 5 columns apart.
      // Each is at most 7 rows and 4 columns, so they begin apart, and at least 3 rows, which
      // leaves a data row beside a header and a totals row.
      Table t = make(i + 1, fmt::format("Tbl_{}", i + 1), (i / 3) * 8, (i % 3) * 5, (i / 3) * 8 + 2 + rng() % 5,
                     (i % 3) * 5 + rng() % 4);
      t.totals_row = rng() % 2;
      t.header_row = rng() % 3 != 0;
      list.push_back(std::move(t));
    }
    ASSERT_TRUE(wb.set_tables(S0, list));
    for (int step = 0; step < 25; ++step) {
      // The cast relies on the kinds being numbered 0 to 3. Counts are 1 to 4, except at step 20
      // of every tenth round, where up to 16383 can push tables over the sheet's edge.
      const StructuralOp op{static_cast<K>(rng() % 4), static_cast<std::uint32_t>(rng() % 20),
                            static_cast<std::uint32_t>(1 + rng() % (step == 20 && round % 10 == 0 ? 16383 : 4))};
      ASSERT_TRUE(wb.structural(S0, op));
      const std::vector<Table> now = wb.tables(S0);
      for (std::size_t i = 0; i < now.size(); ++i) {
        // The message is evaluated only when the check fails, so error() is never called on a
        // successful result.
        EXPECT_TRUE(now[i].check()) << now[i].check().error().to_string();
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_TRUE(now[i].r1 < now[j].r0 || now[j].r1 < now[i].r0 || now[i].c1 < now[j].c0 ||
                      now[j].c1 < now[i].c0);
      }
      EXPECT_TRUE(wb.set_tables(S0, now)) << "stored tables pass the install checks";
    }
  }
}

TEST(TableCopies, DuplicateSheetNamesAndNumbersTheCopies) {
  Workbook wb;
  ASSERT_TRUE(wb.set_tables(S0, {make(3, "Table1", 0, 0, 3, 1), make(5, "Sales", 0, 4, 3, 5)}));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 10, 0}, "=SUM(Sales[Col1])"));
  auto dup = wb.duplicate_sheet(S0, "Copy");
  ASSERT_TRUE(dup);
  const tables::TableList& copies = wb.tables(dup->sheet);
  ASSERT_EQ(copies.size(), 2u);
  // A name ending in a number has that number raised, while Sales, without one, gets a 2 appended.
  // Ids go on from the largest, 5, to 6 and 7.
  EXPECT_EQ(copies[0].name, "Table2");
  EXPECT_EQ(copies[0].id, 6u);
  EXPECT_EQ(copies[1].name, "Sales2");
  EXPECT_EQ(copies[1].id, 7u);
  EXPECT_EQ(copies[1].c0, 4u);
  // Formulas on the copied sheet must follow the copied table; the original sheet's formula keeps
  // pointing at its own.
  EXPECT_EQ(wb.formula_text(CellCoord{dup->sheet, 10, 0}), "=SUM(Sales2[Col1])");
  EXPECT_EQ(wb.formula_text(CellCoord{S0, 10, 0}), "=SUM(Sales[Col1])");
  ASSERT_NE(wb.engine.table("Sales2"), nullptr);
  EXPECT_EQ(wb.engine.table("Sales2")->sheet, dup->sheet);
  // A second copy skips the names now taken.
  auto again = wb.duplicate_sheet(S0, "Copy2");
  ASSERT_TRUE(again);
  EXPECT_EQ(wb.tables(again->sheet)[0].name, "Table3");
  EXPECT_EQ(wb.tables(again->sheet)[1].name, "Sales3");
}

TEST(TableCopies, IdsNeverWrapAndNamesThatAreCellsAreSkipped) {
  Workbook wb;
  // The largest id forces the copy's id into a gap, and the short name makes its numbered forms
  // read as cells as long as the number is a valid row.
  ASSERT_TRUE(wb.set_tables(S0, {make(4294967295u, "AB", 0, 0, 3, 1)}));
  auto dup = wb.duplicate_sheet(S0, "Copy");
  ASSERT_TRUE(dup);
  const Table& copy = wb.tables(dup->sheet).get().at(0);
  EXPECT_EQ(copy.id, 1u);
  EXPECT_EQ(copy.name, "AB1048577");  // AB2 ... AB1048576 are cells
}

// Names and tables share one namespace: a copy's name is one the name check
// accepts, whatever takes the names it would otherwise choose (a defined
// name of either scope in any case, a built-in name, whose file spelling
// "_xlnm.<name>" is taken too).
TEST(TableCopies, NamesSkipDefinedAndBuiltinNames) {
  struct Case {
    const char* desc;
    const char* table;
    std::vector<DefinedName> names;
    std::optional<BuiltinName> builtin;  // set on the copied sheet
    const char* want;
  };
  const NameScope book = NameScope::workbook();
  // The second case has its name scoped to a sheet that takes no part in the copy, and it blocks
  // all the same. In the print area case the built-in name does not stand in the way of Data2.
  const std::vector<Case> cases = {
      {"workbook name, other case", "Sales", {DefinedName::make("SALES2", book, "1")}, std::nullopt, "Sales3"},
      {"sheet name of another sheet", "Sales", {DefinedName::make("sales2", NameScope::sheet_scope(SheetId{1}), "1")},
       std::nullopt, "Sales3"},
      {"numbered, a name between", "Table1", {DefinedName::make("TABLE2", book, "1")}, std::nullopt, "Table3"},
      {"print area beside", "Data", {}, BuiltinName::PrintArea, "Data2"},
      {"built-in spelling of a table", "_xlnm.Print_Area", {}, std::nullopt, "_xlnm.Print_Area2"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // The second sheet must exist because one case scopes a defined name to it.
    ASSERT_TRUE(wb.add_sheet("Other"));
    ASSERT_TRUE(wb.set_tables(S0, {make(1, c.table, 0, 0, 3, 1)})) << c.desc;
    for (const DefinedName& n : c.names) ASSERT_TRUE(wb.define_name(n)) << c.desc;
    if (c.builtin) ASSERT_TRUE(wb.set_builtin_name(S0, *c.builtin, "Sheet1!$A$1:$B$4")) << c.desc;
    auto dup = wb.duplicate_sheet(S0, "Copy");
    ASSERT_TRUE(dup) << c.desc;
    const Table& copy = wb.tables(dup->sheet).get().at(0);
    EXPECT_EQ(copy.name, c.want) << c.desc;
    // Passing the copy's own id keeps it from being reported as a clash with itself.
    EXPECT_TRUE(wb.check_table_name(copy.name, copy.id)) << c.desc;
  }
}

TEST(TableFilters, TableVariantsFindTheirTable) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  // Odd rows hold "a" and even rows "b", below the header row 0.
  for (std::uint32_t r = 1; r <= 4; ++r) ASSERT_TRUE(wb.set_input(CellCoord{S0, r, 0}, r % 2 ? "a" : "b"));
  ASSERT_TRUE(wb.set_tables(S0, {make(1, "T", 0, 0, 4, 0)}));
  // Table 1 exists, but on the first sheet; the lookup needs the sheet and the id to agree.
  EXPECT_EQ(wb.apply_table_filter(SheetId{1}, 1).error().to_string(), "unknown table 1");
  EXPECT_EQ(wb.set_table_filter_column(S0, 1, 3, std::nullopt).error().to_string(), "invalid range");
  ASSERT_TRUE(wb.set_table_filter_column(S0, 1, 0, sortfilter::Filter{sortfilter::filter_kind::Values{{"a"}}}));
  ASSERT_EQ(wb.tables(S0)[0].auto_filter->columns.size(), 1u);
  auto applied = wb.apply_table_filter(S0, 1);
  ASSERT_TRUE(applied);
  // Row 2 holds "b", which the criterion does not list, so applying the filter hides it while row
  // 1 stays visible.
  EXPECT_TRUE(wb.row_info(S0, 2).hidden);
  EXPECT_FALSE(wb.row_info(S0, 1).hidden);
  auto values = wb.table_filter_values(S0, 1, 0);
  ASSERT_TRUE(values);
  // Both values are offered although the rows with "b" are now hidden; otherwise they could not be
  // chosen again.
  EXPECT_EQ(values->size(), 2u);
  std::vector<Table> list = wb.tables(S0);
  list[0].auto_filter.reset();
  ASSERT_TRUE(wb.set_tables(S0, list));
  // A table without a filter gives this error rather than being reported as unknown.
  EXPECT_EQ(wb.apply_table_filter(S0, 1).error().to_string(), "the sheet has no AutoFilter");
}

}  // namespace
}  // namespace model_sheet

// Pivot tables on the workbook: the registry's look-ups, ids and names; the
// journal's first-touch rule; rendering two tables that share a cache on two
// sheets, shrinking, the overwrite refusals (tables growing in one call
// included); the edit guard against the literal scan; outputs following
// structural edits and sheet copies; installs and restores; GETPIVOTDATA
// through formulas; the details of value cells.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::Value;
using pivot::AxisField;
using pivot::DataField;
using pivot::Item;
using pivot::PivotSource;
using pivot::Record;
constexpr SheetId S0{0};

Item T(const char* s) { return Item::text(s); }
Item N(double x) { return Item::number(x); }

// Region, City, Sales: East A 10, East B 20, West C 30, West D 40, East A 5.
PivotCache sales_cache(std::uint32_t id = 1) {
  PivotCache c;
  c.id = id;
  c.source = PivotSource::range("Data", 0, 0, 5, 2);
  for (const char* n : {"Region", "City", "Sales"}) c.fields.emplace_back(n);
  std::vector<Record> r = {{T("East"), T("A"), N(10)},
                           {T("East"), T("B"), N(20)},
                           {T("West"), T("C"), N(30)},
                           {T("West"), T("D"), N(40)},
                           {T("East"), T("A"), N(5)}};
  c.records = std::move(r);
  c.normalize();
  return c;
}

AxisField axis(std::uint32_t field) {
  AxisField a;
  a.field = field;
  return a;
}
DataField sum_of(std::uint32_t field) {
  DataField d;
  d.field = field;
  return d;
}

// Region on rows (City too when `cities`), Sum of Sales, at (row, col).
PivotTable region_table(std::uint32_t id, std::uint32_t row, std::uint32_t col, bool cities = false,
                        std::uint32_t cache = 1) {
  PivotTable t(id, "PivotTable" + std::to_string(id), cache, row, col);
  t.rows.push_back(axis(0));
  if (cities) t.rows.push_back(axis(1));
  t.values.push_back(sum_of(2));
  return t;
}

SheetId add(Workbook& wb, const char* name) {
  auto s = wb.add_sheet(name);
  EXPECT_TRUE(s.has_value());
  return s ? s->sheet : S0;
}

// A new table appended as creating one does: nothing laid out yet.
void append(Workbook& wb, SheetId s, PivotTable t) {
  auto d = wb.sheet_data_mut(s);
  ASSERT_TRUE(d.has_value());
  (*d)->pivots.push_back(std::move(t));
}

std::string render(Workbook& wb, std::vector<std::pair<SheetId, std::uint32_t>> list) {
  auto r = wb.render_pivots(list);
  return r ? "ok" : r.error().to_string();
}

Value at(const Workbook& wb, SheetId s, std::uint32_t row, std::uint32_t col) {
  return wb.value(CellCoord{s, row, col});
}

std::string edit(const Workbook& wb, SheetId s, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                 std::uint32_t c1) {
  auto ok = wb.check_pivot_edit(RangeRef(s, r0, c0, r1, c1));
  return ok ? "ok" : ok.error().to_string();
}

// A workbook with the sales cache and one Region table at A3 of Sheet1,
// rendered: A3 "Row Labels", A4 East 35, A5 West 70, A6 Grand Total 105.
Workbook one_table(bool cities = false) {
  Workbook wb;
  wb.set_pivot_caches({sales_cache()});
  EXPECT_TRUE(wb.set_pivots(S0, {region_table(1, 2, 0, cities)}));
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  return wb;
}

TEST(PivotRegistry, IdsNamesAndLookUps) {
  Workbook wb;
  EXPECT_EQ(wb.next_pivot_id(), 1u);
  EXPECT_EQ(wb.next_pivot_name(), "PivotTable1");
  EXPECT_EQ(wb.next_pivot_cache_id(), 1u);
  EXPECT_EQ(wb.locate_pivot(7).error().to_string(), "unknown pivot table 7");
  EXPECT_FALSE(wb.pivot(7));
  EXPECT_EQ(wb.pivot_output(7), nullptr);
  EXPECT_EQ(wb.pivot_cache(1), nullptr);

  const SheetId s1 = add(wb, "Two");
  wb.set_pivot_caches({sales_cache(1), sales_cache(4)});
  PivotTable a = region_table(3, 0, 0);
  a.name = "PivotTable1";
  PivotTable b = region_table(9, 0, 0, false, 4);
  b.name = "PIVOTTABLE2";
  ASSERT_TRUE(wb.set_pivots(S0, {a}));
  ASSERT_TRUE(wb.set_pivots(s1, {b}));
  EXPECT_EQ(wb.next_pivot_id(), 10u);
  EXPECT_EQ(wb.next_pivot_name(), "PivotTable3");
  EXPECT_EQ(wb.next_pivot_cache_id(), 5u);
  ASSERT_TRUE(wb.pivot(9));
  EXPECT_EQ(wb.pivot(9)->first, s1);
  EXPECT_EQ(wb.locate_pivot(9)->first, s1);
  EXPECT_EQ(wb.pivot_cache(4)->id, 4u);
  // Nothing is rendered by an install: the output is computed.
  ASSERT_NE(wb.pivot_output(3), nullptr);
  EXPECT_TRUE(at(wb, S0, 0, 0).is_empty());

  // Only PivotTable2: the first free name.
  b.name = "PivotTable2";
  ASSERT_TRUE(wb.set_pivots(s1, {b}));
  ASSERT_TRUE(wb.set_pivots(S0, {}));
  EXPECT_EQ(wb.next_pivot_name(), "PivotTable1");

  // Stale caches list their tables in tab order.
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(3, 0, 0, false, 4)}));
  wb.pivot_caches[1].stale = true;
  EXPECT_EQ(wb.stale_pivots(), (std::vector<std::uint32_t>{3, 9}));
}

TEST(PivotRegistry, TheLargestIdTakesTheSmallestFreeOne) {
  Workbook wb;
  wb.set_pivot_caches({sales_cache(4294967295u), sales_cache(1)});
  EXPECT_EQ(wb.next_pivot_cache_id(), 2u);
  PivotTable a = region_table(4294967295u, 0, 0);
  PivotTable b = region_table(1, 0, 5);
  PivotTable c = region_table(2, 0, 10);
  ASSERT_TRUE(wb.set_pivots(S0, {a, b, c}));
  EXPECT_EQ(wb.next_pivot_id(), 3u);
}

TEST(PivotRegistry, CellLookUpPassesOverTablesWithoutACellThere) {
  Workbook wb = one_table();
  const auto hit = wb.pivot_cell(CellCoord{S0, 3, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first, 1u);
  EXPECT_EQ(hit->second.value, Value::from_text("East"));
  EXPECT_FALSE(wb.pivot_cell(CellCoord{S0, 1, 0}));
  EXPECT_FALSE(wb.pivot_cell(CellCoord{SheetId{5}, 3, 0}));
}

TEST(PivotRender, TwoTablesOnOneCacheOnTwoSheets) {
  Workbook wb;
  const SheetId s1 = add(wb, "Two");
  wb.set_pivot_caches({sales_cache()});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 2, 0)}));
  ASSERT_TRUE(wb.set_pivots(s1, {region_table(2, 0, 1)}));
  // A formula on each sheet reads the other's output.
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 5}, "=Two!C4+B4"));
  EXPECT_EQ(render(wb, {{S0, 1}, {s1, 2}}), "ok");
  EXPECT_EQ(at(wb, S0, 2, 0), Value::from_text("Row Labels"));
  EXPECT_EQ(at(wb, S0, 2, 1), Value::from_text("Sum of Sales"));
  EXPECT_EQ(at(wb, S0, 3, 0), Value::from_text("East"));
  EXPECT_EQ(at(wb, S0, 3, 1), Value::number(35));
  EXPECT_EQ(at(wb, S0, 5, 1), Value::number(105));
  EXPECT_EQ(at(wb, s1, 3, 2), Value::number(105));
  EXPECT_EQ(at(wb, S0, 0, 5), Value::number(105 + 35));
  EXPECT_EQ(wb.pivots(S0)[0].location, (pivot::PivotRect{2, 0, 5, 1}));
  EXPECT_EQ(wb.pivots(s1)[0].location, (pivot::PivotRect{0, 1, 3, 2}));
  // Output cells are constants, never formulas.
  EXPECT_TRUE(wb.content(CellCoord{S0, 3, 1}).is_value());
}

TEST(PivotRender, ShrinkingClearsAndUnstylesTheOldCellsJournaledOnce) {
  Workbook wb = one_table(true);
  const pivot::PivotRect wide = wb.pivots(S0)[0].location;
  // An old output cell carries a number format of its own to lose.
  CellStyle fmt;
  fmt.number_format = "0.00";
  const StyleId styled = wb.intern_style(fmt);
  ASSERT_TRUE(wb.set_style(CellCoord{S0, wide.r1, 1}, styled));
  {
    auto d = wb.sheet_data_mut(S0);
    (*d)->pivots[0].rows.pop_back();  // Region only
  }
  wb.start_pivot_journal();
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  const pivot::PivotRect narrow = wb.pivots(S0)[0].location;
  EXPECT_LT(narrow.r1, wide.r1);
  for (std::uint32_t row = narrow.r1 + 1; row <= wide.r1; ++row) {
    for (std::uint32_t col = wide.c0; col <= wide.c1; ++col) {
      EXPECT_TRUE(at(wb, S0, row, col).is_empty()) << row << "," << col;
      EXPECT_EQ(wb.cell_style_id(CellCoord{S0, row, col}), 0u) << row << "," << col;
    }
  }
  const PivotJournal j = wb.take_pivot_journal();
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (const pivot::JournalEntry& e : j.entries) EXPECT_TRUE(seen.insert({e.cell.row, e.cell.col}).second);
  EXPECT_EQ(seen.size(), std::size_t{wide.r1 - wide.r0 + 1} * (wide.c1 - wide.c0 + 1));
  // The cleared cell was recorded with its state before the first write.
  const auto last = std::ranges::find_if(j.entries, [&](const pivot::JournalEntry& e) {
    return e.cell.row == wide.r1 && e.cell.col == 1;
  });
  ASSERT_NE(last, j.entries.end());
  EXPECT_EQ(last->style, styled);
  EXPECT_TRUE(last->content.is_value());
  EXPECT_FALSE(wb.pivot_journal);
}

TEST(PivotJournal, FirstTouchKeepsTheEarliestState) {
  Workbook wb;
  EXPECT_TRUE(wb.take_pivot_journal().entries.empty());
  wb.journal(CellCoord{S0, 0, 0});
  EXPECT_FALSE(wb.pivot_journal);

  // Style-only and formula cells in the target: a formula conflicts, so it
  // stands beside; the style-only cell is overwritten and journaled.
  CellStyle bold;
  bold.font.bold = true;
  const StyleId b = wb.intern_style(bold);
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 3, 1}, b));
  wb.set_pivot_caches({sales_cache()});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 2, 0)}));
  wb.start_pivot_journal();
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  const PivotJournal j = wb.take_pivot_journal();
  EXPECT_EQ(j.entries.size(), 8u);  // 4 rows x 2 columns, once each
  const auto styled = std::ranges::find_if(j.entries, [](const pivot::JournalEntry& e) {
    return e.cell.row == 3 && e.cell.col == 1;
  });
  ASSERT_NE(styled, j.entries.end());
  EXPECT_EQ(styled->style, b);
  EXPECT_TRUE(styled->content.is_empty());
  // The style is kept but for its number format and indent.
  EXPECT_TRUE(wb.style(CellCoord{S0, 3, 1}).font.bold);
}

TEST(PivotJournal, RecordsAFormulaWithItsStyle) {
  Workbook wb;
  CellStyle pct;
  pct.number_format = "0%";
  const StyleId p = wb.intern_style(pct);
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "=1+1"));
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 0, 0}, p));
  wb.start_pivot_journal();
  wb.journal(CellCoord{S0, 0, 0});
  wb.journal(CellCoord{S0, 1, 0});
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "5"));
  wb.journal(CellCoord{S0, 0, 0});
  const PivotJournal j = wb.take_pivot_journal();
  ASSERT_EQ(j.entries.size(), 2u);
  EXPECT_TRUE(j.entries[0].content.is_formula());
  EXPECT_EQ(j.entries[0].style, p);
  EXPECT_TRUE(j.entries[1].content.is_empty());
  EXPECT_EQ(j.entries[1].style, 0u);
}

TEST(PivotRender, OverwriteRefusals) {
  struct Case {
    const char* desc;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> constants;  // cells holding 1
    std::vector<std::pair<std::uint32_t, std::uint32_t>> styled;     // style only
    bool spill = false;                                              // =SEQUENCE(3) in D3 spilling down
    const char* want;
  };
  const Case cases[] = {
      {"empty target", {}, {}, false, "ok"},
      {"one constant", {{3, 1}}, {}, false, "a pivot table cannot overwrite the cells R4C2:R4C2"},
      {"two constants give their bounding rectangle", {{2, 0}, {5, 1}}, {}, false,
       "a pivot table cannot overwrite the cells R3C1:R6C2"},
      {"a cell beside the output is no conflict", {{3, 2}}, {}, false, "ok"},
      {"a style-only cell is free", {}, {{4, 0}}, false, "ok"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    for (const auto& [r, col] : c.constants) ASSERT_TRUE(wb.set_input(CellCoord{S0, r, col}, "1"));
    for (const auto& [r, col] : c.styled) {
      CellStyle s;
      s.font.italic = true;
      ASSERT_TRUE(wb.set_style(CellCoord{S0, r, col}, wb.intern_style(s)));
    }
    wb.set_pivot_caches({sales_cache()});
    append(wb, S0, region_table(1, 2, 0));
    EXPECT_EQ(render(wb, {{S0, 1}}), c.want) << c.desc;
    if (std::string(c.want) != "ok") {
      EXPECT_TRUE(at(wb, S0, 3, 0).is_empty()) << c.desc;  // nothing written
    }
  }
}

TEST(PivotRender, ASpilledCellIsFree) {
  Workbook wb;
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 2, 1}, "=SEQUENCE(1,1)"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 1}, "=SEQUENCE(3)"));
  // B1:B3 spill; B3 holds a formula of its own and conflicts. Without it the
  // spilled cells are free.
  wb.set_pivot_caches({sales_cache()});
  append(wb, S0, region_table(1, 2, 0));
  EXPECT_EQ(render(wb, {{S0, 1}}), "a pivot table cannot overwrite the cells R3C2:R3C2");
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 2, 1}, ""));
  ASSERT_TRUE(wb.engine.content(CellCoord{S0, 2, 1}).is_spilled());
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_EQ(at(wb, S0, 2, 1), Value::from_text("Sum of Sales"));
}

TEST(PivotRender, AnotherTablesCellsConflictItsEmptyLocationDoesNot) {
  Workbook wb = one_table();  // A3:B6
  std::vector<PivotTable> list(wb.pivots(S0).begin(), wb.pivots(S0).end());
  list.push_back(region_table(2, 2, 3));
  ASSERT_TRUE(wb.set_pivots(S0, list));
  EXPECT_EQ(render(wb, {{S0, 2}}), "ok");  // D3:E6
  auto place = [&](std::uint32_t col) {
    auto d = wb.sheet_data_mut(S0);
    (*d)->pivots[1].location.c0 = 2;  // the second's location reaches column C
    (*d)->pivots[0].location = {2, col, 2, col};
  };
  // B3:C6: column C lies in the second's location but not in its output.
  place(1);
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_TRUE(at(wb, S0, 3, 0).is_empty());  // the old cells of column A cleared
  // C3:D6: column D is the second's output.
  place(2);
  EXPECT_EQ(render(wb, {{S0, 1}}), "a pivot table cannot overwrite the cells R3C4:R6C4");
  EXPECT_EQ(at(wb, S0, 3, 1), Value::from_text("East"));  // nothing written
}

TEST(PivotRender, TablesGrowingInOneCallCannotBothClaimACell) {
  // B2 grows to B2:C5, A3 to A3:B6: neither meets the other's location, but
  // both would write B3:B5. The second one is refused.
  Workbook wb;
  wb.set_pivot_caches({sales_cache()});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 1, 1), region_table(2, 2, 0)}));
  {
    auto d = wb.sheet_data_mut(S0);
    (*d)->pivot_outputs.clear();
    (*d)->pivots[0].location = {1, 1, 1, 1};
    (*d)->pivots[1].location = {2, 0, 2, 0};
  }
  EXPECT_EQ(render(wb, {{S0, 1}, {S0, 2}}), "a pivot table cannot overwrite the cells R3C2:R5C2");
  EXPECT_TRUE(at(wb, S0, 1, 1).is_empty());
  EXPECT_TRUE(at(wb, S0, 2, 0).is_empty());
  // One at a time, the second meets the first's stored output.
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_EQ(render(wb, {{S0, 2}}), "a pivot table cannot overwrite the cells R3C2:R5C2");
}

TEST(PivotRender, TextThatReadsAsANumberStaysText) {
  Workbook wb;
  PivotCache c = sales_cache();
  c.fields[0].shared_items.edit()[0] = T("2024");
  std::vector<Record>& recs = c.records.edit();
  for (Record& r : recs)
    if (r[0] == T("East")) r[0] = T("2024");
  c.normalize();
  wb.set_pivot_caches({c});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 0, 0)}));
  EXPECT_EQ(render(wb, {{S0, 1}}), "ok");
  bool found = false;
  for (std::uint32_t r = 0; r < 5; ++r) found |= at(wb, S0, r, 0) == Value::from_text("2024");
  EXPECT_TRUE(found);
}

TEST(PivotRender, TooLargeAndOffTheSheet) {
  Workbook wb;
  PivotCache c = sales_cache();
  wb.set_pivot_caches({c});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 1048574, 0)}));
  EXPECT_EQ(render(wb, {{S0, 1}}), "invalid pivot table: the pivot table does not fit on the sheet");
  EXPECT_EQ(render(wb, {{S0, 9}}), "unknown pivot table 9");
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 0, 0, false, 8)}));
  EXPECT_EQ(render(wb, {{S0, 1}}), "invalid pivot table: no cache 8");
}

// The guard answers as the literal scan of every output cell would.
TEST(PivotGuard, EditsAgainstTheLiteralScan) {
  Workbook wb = one_table(true);
  const PivotOutput& out = *wb.pivot_output(1);
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> d(0, 14);
  for (int i = 0; i < 400; ++i) {
    const std::uint32_t r0 = d(rng), r1 = r0 + d(rng) / 3, c0 = d(rng) / 4, c1 = c0 + d(rng) / 5;
    bool literal = false;
    for (const pivot::PivotCell& c : out.cells) literal |= c.row >= r0 && c.row <= r1 && c.col >= c0 && c.col <= c1;
    EXPECT_EQ(edit(wb, S0, r0, c0, r1, c1) == "ok", !literal) << r0 << "," << c0 << ":" << r1 << "," << c1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed = wb.pivot_cells_in(RangeRef(S0, r0, c0, r1, c1));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want;
    for (const pivot::PivotCell& c : out.cells)
      if (c.row >= r0 && c.row <= r1 && c.col >= c0 && c.col <= c1) want.emplace_back(c.row, c.col);
    EXPECT_EQ(listed, want);
  }
}

TEST(PivotGuard, LocationsWithoutOutputAndReadOnlyBlocks) {
  Workbook wb = one_table();
  EXPECT_EQ(edit(wb, S0, 3, 1, 3, 1), "cannot change this part of a pivot table");
  EXPECT_EQ(edit(wb, S0, 0, 0, 1, 5), "ok");
  // Inside the location but beside the output: allowed.
  {
    auto d = wb.sheet_data_mut(S0);
    (*d)->pivots[0].location.c1 = 4;
  }
  EXPECT_EQ(edit(wb, S0, 2, 3, 9, 4), "ok");
  // Without an output the whole location is protected.
  {
    auto d = wb.sheet_data_mut(S0);
    (*d)->pivot_outputs.clear();
  }
  EXPECT_EQ(edit(wb, S0, 2, 4, 2, 4), "cannot change this part of a pivot table");
  EXPECT_EQ(edit(wb, S0, 7, 0, 7, 0), "ok");

  // A read-only table over the whole sheet answers from its rectangle.
  PivotTable kept = region_table(5, 0, 0);
  kept.raw = pivot::RawPivotXml{};
  kept.location = {0, 0, 1048575, 16383};
  ASSERT_TRUE(wb.set_pivots(S0, {kept}));
  ASSERT_NE(wb.pivot_output(5), nullptr);
  EXPECT_EQ(edit(wb, S0, 1048575, 16383, 1048575, 16383), "cannot change this part of a pivot table");
  EXPECT_TRUE(wb.pivot_cells_in(RangeRef(S0, 0, 0, 1048575, 16383)).empty());
  EXPECT_EQ(wb.pivot_cells_in(RangeRef(S0, 5, 5, 6, 6)).size(), 4u);
  // Writing it clears the stored cells inside and leaves the rest alone.
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 70000, 300}, "x"));
  EXPECT_EQ(render(wb, {{S0, 5}}), "ok");
  EXPECT_TRUE(at(wb, S0, 70000, 300).is_empty());
}

TEST(PivotEdits, StructuralEditsMoveLocationsAndRebuild) {
  Workbook wb = one_table();
  ASSERT_TRUE(wb.insert_rows(S0, 0, 2));
  EXPECT_EQ(wb.pivots(S0)[0].location, (pivot::PivotRect{4, 0, 7, 1}));
  EXPECT_EQ(wb.pivot_output(1)->table_rect, (pivot::PivotRect{4, 0, 7, 1}));
  EXPECT_EQ(at(wb, S0, 5, 1), Value::number(35));
  EXPECT_EQ(edit(wb, S0, 5, 1, 5, 1), "cannot change this part of a pivot table");
  EXPECT_EQ(edit(wb, S0, 3, 1, 3, 1), "ok");
  // Cutting the table is refused; shifting its cells too.
  EXPECT_EQ(wb.insert_rows(S0, 5, 1).error().to_string(), "cannot change this part of a pivot table");
  EXPECT_EQ(wb.shift_cells(S0, StructuralOp{StructuralOp::Kind::InsertRows, 0, 1}, 0, 0).error().to_string(),
            "cannot change this part of a pivot table");
  ASSERT_TRUE(wb.insert_cols(S0, 0, 1));
  EXPECT_EQ(wb.pivot_output(1)->table_rect, (pivot::PivotRect{4, 1, 7, 2}));
  // GETPIVOTDATA data moved with it.
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "=GETPIVOTDATA(\"Sales\",B5,\"Region\",\"West\")"));
  EXPECT_EQ(at(wb, S0, 0, 0), Value::number(70));
}

TEST(PivotEdits, ABatchOfLineEditsMovesEachTableOnce) {
  Workbook wb = one_table();  // A3:B6
  // Two blocks of columns inserted left of it, one block of rows above.
  ASSERT_TRUE(wb.structural_lines(S0, engine_formula::LineEdits(StructuralOp::Kind::InsertCols, {{0, 1}, {0, 2}})));
  ASSERT_TRUE(wb.structural_lines(S0, engine_formula::LineEdits(StructuralOp::Kind::DeleteRows, {{0, 1}, {1, 1}})));
  EXPECT_EQ(wb.pivots(S0)[0].location, (pivot::PivotRect{0, 3, 3, 4}));
  EXPECT_EQ(wb.pivot_output(1)->table_rect, (pivot::PivotRect{0, 3, 3, 4}));
  EXPECT_EQ(at(wb, S0, 1, 4), Value::number(35));
  // A table that no longer computes keeps no output and guards its location.
  wb.set_pivot_caches({});
  ASSERT_TRUE(wb.insert_rows(S0, 0, 1));
  EXPECT_EQ(wb.pivot_output(1), nullptr);
  EXPECT_EQ(wb.pivots(S0)[0].location, (pivot::PivotRect{1, 3, 4, 4}));
  EXPECT_EQ(edit(wb, S0, 4, 4, 4, 4), "cannot change this part of a pivot table");
}

TEST(PivotEdits, SheetCopiesTakeFreshIdsAndNames) {
  Workbook wb = one_table();
  auto copy = wb.duplicate_sheet(S0, "Copy");
  ASSERT_TRUE(copy);
  const auto list = wb.pivots(copy->sheet);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 2u);
  EXPECT_EQ(list[0].name, "PivotTable2");
  ASSERT_NE(wb.pivot_output(2), nullptr);
  EXPECT_EQ(wb.sheet_data(copy->sheet).pivot_outputs.count(1), 0u);
  EXPECT_EQ(at(wb, copy->sheet, 3, 1), Value::number(35));
  EXPECT_EQ(edit(wb, copy->sheet, 3, 1, 3, 1), "cannot change this part of a pivot table");
}

TEST(PivotInstall, SetPivotsRefusals) {
  Workbook wb;
  const SheetId s1 = add(wb, "Two");
  wb.set_pivot_caches({sales_cache()});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 0, 0)}));
  EXPECT_EQ(wb.set_pivots(s1, {region_table(1, 0, 0)}).error().to_string(),
            "invalid pivot table: duplicate pivot table id");
  EXPECT_TRUE(wb.pivots(s1).empty());
  EXPECT_EQ(wb.set_pivots(s1, {region_table(2, 0, 0), region_table(2, 9, 0)}).error().to_string(),
            "invalid pivot table: duplicate pivot table id");
  EXPECT_TRUE(wb.pivots(s1).empty());
  EXPECT_EQ(wb.set_pivots(SheetId{9}, {region_table(3, 0, 0)}).error().to_string(), "unknown sheet SheetId(9)");
  // The same ids again on the same sheet.
  EXPECT_TRUE(wb.set_pivots(S0, {region_table(1, 4, 4)}));
  // A table naming no cache installs without output and guards its location.
  ASSERT_TRUE(wb.set_pivots(s1, {region_table(7, 0, 0, false, 42)}));
  EXPECT_EQ(wb.pivot_output(7), nullptr);
  EXPECT_EQ(edit(wb, s1, 0, 0, 0, 0), "cannot change this part of a pivot table");
}

TEST(PivotInstall, RestoreGivesBackTheSnapshot) {
  Workbook wb;
  const SheetId s1 = add(wb, "Two");
  wb.set_pivot_caches({sales_cache()});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 2, 0)}));
  ASSERT_TRUE(wb.set_pivots(s1, {region_table(2, 0, 0, true)}));
  ASSERT_EQ(render(wb, {{S0, 1}, {s1, 2}}), "ok");
  const std::string before = snapshot::write(wb.to_snapshot());
  std::vector<pivot::SheetPivots> captured = {{S0, {wb.pivots(S0).begin(), wb.pivots(S0).end()}},
                                              {s1, {wb.pivots(s1).begin(), wb.pivots(s1).end()}},
                                              {SheetId{17}, {region_table(3, 0, 0)}}};
  const std::vector<PivotCache> caches = wb.pivot_caches;

  // A command changes the pivot state; the restore puts it back.
  wb.pivot_caches.push_back(sales_cache(2));
  ASSERT_TRUE(wb.set_pivots(S0, {}));
  wb.restore_pivot_state(caches, captured);
  EXPECT_EQ(snapshot::write(wb.to_snapshot()), before);
  EXPECT_NE(wb.pivot_output(1), nullptr);
  EXPECT_NE(wb.pivot_output(2), nullptr);
  EXPECT_FALSE(wb.pivot(3));

  // A sheet left out loses its tables; an empty cache list replaces the old.
  wb.restore_pivot_state({}, std::span(captured).first(1));
  EXPECT_TRUE(wb.pivots(s1).empty());
  EXPECT_TRUE(wb.pivot_caches.empty());
  EXPECT_EQ(wb.pivot_output(1), nullptr);  // no cache: nothing computes
}

// A restore takes the caches it holds unchanged as they are, keeping their
// storage: they are not scanned again (a field kind set by hand stays, as
// it would not after a normalisation). A cache given new records is
// normalised, and one whose items were edited is too.
TEST(PivotInstall, RestoreKeepsUnchangedCachesAsTheyAre) {
  Workbook wb;
  wb.set_pivot_caches({sales_cache(1), sales_cache(2)});
  ASSERT_TRUE(wb.set_pivots(S0, {region_table(1, 0, 0)}));
  wb.pivot_caches[0].fields[2].kind = pivot::FieldKind::Mixed;  // only a scan would set Number
  const std::vector<PivotCache> captured = wb.pivot_caches;
  std::vector<pivot::SheetPivots> sheets = {{S0, {wb.pivots(S0).begin(), wb.pivots(S0).end()}}};

  std::vector<PivotCache> given = captured;
  std::vector<Record> more = *given[1].records;
  more.push_back({T("North"), T("E"), N(1)});
  given[1].records = std::move(more);  // new storage: not the held one
  wb.restore_pivot_state(given, sheets);
  ASSERT_EQ(wb.pivot_caches.size(), 2u);
  EXPECT_TRUE(wb.pivot_caches[0].records.shares(captured[0].records));
  for (std::size_t f = 0; f < 3; ++f)
    EXPECT_TRUE(wb.pivot_caches[0].fields[f].shared_items.shares(captured[0].fields[f].shared_items)) << f;
  EXPECT_EQ(wb.pivot_caches[0].fields[2].kind, pivot::FieldKind::Mixed);
  EXPECT_EQ(wb.pivot_caches[1].fields[0].shared_items->size(), 3u);  // North taken in
  EXPECT_EQ(wb.pivot_caches[1].fields[2].kind, pivot::FieldKind::Number);
  EXPECT_NE(wb.pivot_output(1), nullptr);

  // The same storage with other members (a kind differing) is scanned.
  std::vector<PivotCache> edited = wb.pivot_caches;
  edited[0].fields[2].kind = pivot::FieldKind::Text;
  wb.restore_pivot_state(edited, sheets);
  EXPECT_EQ(wb.pivot_caches[0].fields[2].kind, pivot::FieldKind::Number);
  EXPECT_TRUE(wb.pivot_caches[0].records.shares(captured[0].records));
}

TEST(PivotInstall, SnapshotsLoadThroughTheInstall) {
  Workbook wb = one_table();
  const CellCoord f{S0, 0, 4};
  ASSERT_TRUE(wb.set_input(f, "=GETPIVOTDATA(\"Sales\",$A$3,\"Region\",\"West\")"));
  const std::string text = snapshot::write(wb.to_snapshot());
  auto snap = snapshot::read(text);
  ASSERT_TRUE(snap);
  auto loaded = Workbook::from_snapshot(*snap);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  ASSERT_NE(loaded->pivot_output(1), nullptr);
  EXPECT_EQ(edit(*loaded, S0, 3, 1, 3, 1), "cannot change this part of a pivot table");
  EXPECT_EQ(loaded->value(f), Value::number(70));  // GETPIVOTDATA sees the installed table
  EXPECT_EQ(snapshot::write(loaded->to_snapshot()), text);
  // Two sheets holding one id: the load fails.
  auto twice = *snap;
  twice.sheets.push_back(twice.sheets[0]);
  twice.sheets.back().name = "Copy";
  auto refused = Workbook::from_snapshot(twice);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid pivot table: duplicate pivot table id");
}

TEST(PivotData, GetPivotDataFindsCaptionAndSourceNameAndFollowsRenders) {
  Workbook wb = one_table();
  const CellCoord f1{S0, 0, 4}, f2{S0, 1, 4}, f3{S0, 0, 5};
  ASSERT_TRUE(wb.set_input(f1, "=GETPIVOTDATA(\"Sum of Sales\",$A$3,\"Region\",\"East\")"));
  ASSERT_TRUE(wb.set_input(f2, "=GETPIVOTDATA(\"Sales\",$A$3,\"Region\",\"West\")"));
  ASSERT_TRUE(wb.set_input(f3, "=GETPIVOTDATA(\"Sales\",$A$3)"));
  EXPECT_EQ(wb.value(f1), Value::number(35));
  EXPECT_EQ(wb.value(f2), Value::number(70));
  EXPECT_EQ(wb.value(f3), Value::number(105));

  // A changed cache, rendered again: the formulas follow.
  PivotCache c = sales_cache();
  c.records.edit()[0][2] = N(110);
  wb.set_pivot_caches({c});
  ASSERT_EQ(render(wb, {{S0, 1}}), "ok");
  EXPECT_EQ(wb.value(f1), Value::number(135));
  EXPECT_EQ(wb.value(f3), Value::number(205));

  // No pivot table there any more: nothing is found.
  ASSERT_TRUE(wb.set_pivots(S0, {}));
  (void)wb.calculate_now();
  EXPECT_TRUE(wb.value(f1).is_error());
}

TEST(PivotData, ReportFilterWithOneItemIsAPageItem) {
  Workbook wb;
  wb.set_pivot_caches({sales_cache()});
  PivotTable t(1, "P", 1, 0, 0);
  t.rows.push_back(axis(1));
  t.values.push_back(sum_of(2));
  pivot::PageField page;
  page.field = 0;
  page.selected = pivot::page_selection::Items{{1}};  // West
  t.filters.push_back(page);
  ASSERT_TRUE(wb.set_pivots(S0, {t}));
  ASSERT_EQ(render(wb, {{S0, 1}}), "ok");
  const CellCoord f{S0, 0, 8};
  ASSERT_TRUE(wb.set_input(f, "=GETPIVOTDATA(\"Sales\",A1,\"Region\",\"West\",\"City\",\"C\")"));
  EXPECT_EQ(wb.value(f), Value::number(30));
  ASSERT_TRUE(wb.set_input(f, "=GETPIVOTDATA(\"Sales\",A1,\"Region\",\"East\")"));
  EXPECT_TRUE(wb.value(f).is_error());
}

TEST(PivotData, DetailsOfValueCells) {
  Workbook wb = one_table();
  auto east = wb.pivot_details(1, 3, 1);
  ASSERT_TRUE(east) << east.error().to_string();
  EXPECT_EQ(east->headers, (std::vector<std::string>{"Region", "City", "Sales"}));
  ASSERT_EQ(east->rows.size(), 3u);
  EXPECT_EQ(east->rows[2], (std::vector<Value>{Value::from_text("East"), Value::from_text("A"), Value::number(5)}));
  auto total = wb.pivot_details(1, 5, 1);
  ASSERT_TRUE(total);
  EXPECT_EQ(total->rows.size(), 5u);
  EXPECT_EQ(wb.pivot_details(1, 3, 0).error().to_string(), "invalid pivot table: not a value cell");
  EXPECT_EQ(wb.pivot_details(1, 40, 40).error().to_string(), "invalid pivot table: not a value cell");
  EXPECT_EQ(wb.pivot_details(3, 3, 1).error().to_string(), "unknown pivot table 3");
  wb.set_pivot_caches({});
  EXPECT_EQ(wb.pivot_details(1, 3, 1).error().to_string(), "invalid pivot table: no cache");
}

TEST(PivotBounding, NoCellsIsAllZeros) {
  EXPECT_EQ(pivot::bounding({}), (pivot::PivotRect{0, 0, 0, 0}));
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cells = {{4, 2}, {1, 7}, {3, 3}};
  EXPECT_EQ(pivot::bounding(cells), (pivot::PivotRect{1, 2, 4, 7}));
  EXPECT_EQ(pivot::item_value(Item::error("#BOGUS")), Value::from_error(engine_formula::ErrorKind::NA));
  EXPECT_EQ(pivot::item_value(Item::error("#DIV/0!")), Value::from_error(engine_formula::ErrorKind::Div0));
}

}  // namespace
}  // namespace model_sheet

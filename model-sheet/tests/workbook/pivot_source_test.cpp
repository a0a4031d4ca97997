// Pivot sources on the workbook: header names made unique, resolving range,
// table and defined-name sources, reading fields and records (clipping to
// the used area, the cell limit, header and format rules, blank rows), and
// marking caches stale when cells inside their source change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_sheet/pivot/book.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using pivot::Item;
using pivot::PivotSource;
// A new workbook already holds a sheet at id 0. The tests work on that one, and the fixture below
// renames it to Data.
constexpr SheetId S0{0};

// A header whose lower-cased form is already taken gets the smallest free number from 2 upwards.
// The suffix is added to the whole header, so in the first case "A2" clashes with the "a2" just
// handed out and becomes "A22", not "A3". The result keeps the header's own letter case.
TEST(PivotUniqueName, NumbersFromTwoIgnoringCase) {
  struct Case {
    std::vector<std::string> headers;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"A", "a", "A2"}, {"A", "a2", "A22"}},
      {{"X", "X", "X", "x", "X3"}, {"X", "X2", "X3", "x4", "X32"}},
      {{"Amount2", "Amount", "Amount", "AMOUNT"}, {"Amount2", "Amount", "Amount3", "AMOUNT4"}},
      // Full Unicode lower-casing, not only ASCII.
      {{"Ärger", "ärger"}, {"Ärger", "ärger2"}},
  };
  for (const auto& c : cases) {
    // unique_name records each name it hands out in this set, so every case needs a fresh one.
    // Sharing it would make the second case's names depend on the first's.
    pivot::TakenNames taken;
    std::vector<std::string> got;
    for (const auto& h : c.headers) got.push_back(pivot::unique_name(h, taken));
    EXPECT_EQ(got, c.names) << c.headers.front();
  }
  // Thousands of equal headers keep their numbers in order.
  pivot::TakenNames taken;
  std::string last;
  for (int i = 0; i < 5000; ++i) last = pivot::unique_name("F", taken);
  EXPECT_EQ(last, "F5000");
  // One entry per name handed out: 5,000 calls with the same header leave 5,000 distinct
  // lower-cased names.
  EXPECT_EQ(taken.lower.size(), 5000u);
}

// Sheet Data with used area A1:D5: a header row and four record rows, the third of them blank.
// Sales heads two columns on purpose, so a read has to name the second one Sales2. The tests count
// on these positions, so a change to the layout moves their expected record counts and ranges.
struct SourceBook {
  Workbook wb;
  SourceBook() {
    // The constructor uses EXPECT because the ASSERT macros return from the enclosing function
    // with a void expression, which a constructor does not allow.
    EXPECT_TRUE(wb.rename_sheet(S0, "Data"));
    put(0, 0, "Region");
    put(0, 1, "City");
    put(0, 2, "Sales");
    put(0, 3, "Sales");
    const char* rows[][4] = {{"East", "A", "10", "1"}, {"West", "B", "20", "2"}};
    for (std::uint32_t r = 0; r < 2; ++r)
      for (std::uint32_t c = 0; c < 4; ++c) put(r + 1, c, rows[r][c]);
    // Row 3 (0-based) stays blank; row 4 holds one more record.
    put(4, 0, "East");
    // City and the second Sales column stay empty in this row, so its record mixes values with
    // empty items.
    put(4, 2, "5");
  }
  // Text goes in as typed input, so "10" is stored as a number and reads back as Item::number(10).
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void put(std::uint32_t r, std::uint32_t c, const std::string& text) {
    ASSERT_TRUE(wb.set_input(CellCoord{S0, r, c}, text));
  }
  // Replaces the cell's whole style with a default one that has only this number format. It works
  // on an empty cell too, which the format test relies on.
  void format(std::uint32_t r, std::uint32_t c, const char* code) {
    CellStyle s;
    s.number_format = code;
    ASSERT_TRUE(wb.set_style(CellCoord{S0, r, c}, wb.intern_style(s)));
  }
};

// Gives "ok" or the error text, so a table of cases can compare plain strings.
std::string read_error(const Workbook& wb, const PivotSource& source) {
  auto r = wb.read_pivot_source(source);
  return r ? "ok" : r.error().to_string();
}

std::vector<std::string> names_of(const std::vector<pivot::CacheField>& fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) out.push_back(f.name);
  return out;
}

// 1'048'575 is the last row counted from 0, so the range spans 4 x 1,048,576 = 4,194,304 cells,
// more than the 4,000,000 allowed. It reads only because it is clipped to the used area before the
// limit is applied. Rows 0 to 4 remain: one header row and four records. The sheet is found as
// "data" although it is called Data.
TEST(PivotSourceRead, WholeColumnsClipToTheUsedAreaAndKeepBlankRows) {
  SourceBook b;
  const auto before = snapshot::write(b.wb.to_snapshot());
  auto r = b.wb.read_pivot_source(PivotSource::range("data", 0, 0, 1'048'575, 3));
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& [fields, records] = *r;
  EXPECT_EQ(names_of(fields), (std::vector<std::string>{"Region", "City", "Sales", "Sales2"}));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (pivot::Record{Item::text("East"), Item::text("A"), Item::number(10), Item::number(1)}));
  // Sheet row 3 is blank but lies inside the used area, so it yields a record of empty items
  // instead of being skipped.
  EXPECT_EQ(records[2], (pivot::Record{Item(), Item(), Item(), Item()}));
  EXPECT_EQ(records[3], (pivot::Record{Item::text("East"), Item(), Item::number(5), Item()}));
  // Reading is a pure query: the snapshot text is the same before and after.
  EXPECT_EQ(snapshot::write(b.wb.to_snapshot()), before);
}

// A header is taken as the cell displays it: 5 with format 0.0 becomes "5.0", and the spaces
// around "word" stay. A field takes its number format from the first record cell that holds a
// value, so for Share row 2 is passed over as empty, row 3 gives 0.00% and row 4 no longer
// matters.
TEST(PivotSourceRead, HeadersAndFormats) {
  SourceBook b;
  b.put(0, 5, "5");
  b.format(0, 5, "0.0");
  b.put(0, 6, "TRUE");
  b.put(0, 7, " word ");
  b.put(0, 8, "Share");
  b.format(2, 8, "0%");  // a format on an empty cell does not count
  b.put(3, 8, "0.5");
  b.format(3, 8, "0.00%");
  b.put(4, 8, "0.25");
  b.format(4, 8, "0.0");
  auto r = b.wb.read_pivot_source(PivotSource::range("Data", 0, 5, 4, 8));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(names_of(r->first), (std::vector<std::string>{"5.0", "TRUE", " word ", "Share"}));
  EXPECT_EQ(r->first[3].number_format, std::optional<std::string>("0.00%"));
  // The format 0.0 sits on the header cell, and the header does not lend its format to the field.
  EXPECT_EQ(r->first[0].number_format, std::nullopt);
}

TEST(PivotSourceRead, Refusals) {
  SourceBook b;
  b.put(0, 10, "  ");
  // A cell at (1999, 1999) makes the used area 2,000 x 2,000 from A1.
  b.put(1999, 1999, "x");
  // Each case is a source that must be refused, with the exact error text. Two different messages
  // separate a range that is too large from one that passes the limit and then fails on its
  // headers.
  struct Case {
    const char* desc;
    PivotSource source;
    const char* error;
  };
  const Case cases[] = {
      {"unknown sheet", PivotSource::range("Gone", 0, 0, 3, 3), "invalid pivot table: the source range does not exist"},
      {"unknown table or name", PivotSource::Table{"Nothing"}, "invalid pivot table: the source range does not exist"},
      {"blank header", PivotSource::range("Data", 0, 9, 4, 10),
       "invalid pivot table: the source needs a name in every header cell"},
      {"below the used area reads its empty first row", PivotSource::range("Data", 5000, 0, 6000, 3),
       "invalid pivot table: the source needs a name in every header cell"},
      // 4,000,000 cells pass the limit (and stop at the first empty header).
      {"exactly the limit", PivotSource::range("Data", 0, 0, 1999, 1999),
       "invalid pivot table: the source needs a name in every header cell"},
      {"one row over", PivotSource::range("Data", 0, 0, 2000, 1999), "invalid pivot table: the source range is too large"},
  };
  // Stretches the used area to row 2000. Without this cell the last case would be clipped back to
  // rows 0 to 1999, exactly 4,000,000 cells, and would not be too large. With it the range keeps
  // 2,001 x 2,000 = 4,002,000 cells.
  b.put(2000, 0, "y");
  const auto before = snapshot::write(b.wb.to_snapshot());
  for (const auto& c : cases) EXPECT_EQ(read_error(b.wb, c.source), c.error) << c.desc;
  EXPECT_EQ(snapshot::write(b.wb.to_snapshot()), before);
}

TEST(PivotSourceRead, TablesAndDefinedNames) {
  SourceBook b;
  ASSERT_TRUE(b.wb.set_input(CellCoord{S0, 5, 0}, "Total"));
  // The table covers A1:D6, so its last row is the "Total" row just typed below the fixture's
  // data. With totals_row set, rows 1 to 4 are read as records; without it row 5 counts as well,
  // which gives five.
  auto table = tables::Table::make(1, "Sales", 0, 0, 5, 3, {"Region", "City", "Sales", "Sales2"});
  table.totals_row = true;
  ASSERT_TRUE(b.wb.set_tables(S0, {table}));
  auto rt = b.wb.read_pivot_source(PivotSource::Table{"SALES"});
  ASSERT_TRUE(rt) << rt.error().to_string();
  EXPECT_EQ(rt->second.size(), 4u);  // the totals row is left out
  table.totals_row = false;
  ASSERT_TRUE(b.wb.set_tables(S0, {table}));
  auto rn = b.wb.read_pivot_source(PivotSource::Name{"Sales"});  // a table name also resolves a name source
  ASSERT_TRUE(rn);
  EXPECT_EQ(rn->second.size(), 5u);

  // The name refers to two areas. Only the first, A1:B3, becomes the source range; the second is
  // left out and is no error. The lookup as "two" shows that case is ignored.
  ASSERT_TRUE(b.wb.define_name(DefinedName::make("Two", engine_formula::NameScope::workbook(),
                                                 "Data!$A$1:$B$3,Data!$C$1:$D$5")));
  auto range = b.wb.pivot_source_range(PivotSource::Name{"two"});
  ASSERT_TRUE(range);
  EXPECT_EQ(*range, RangeRef::make(S0, 0, 0, 2, 1));
}

// The call returns true only when it newly marks some cache, so the second call with the same cell
// returns false. A cache that carries raw XML is read-only and stays unmarked, even though its
// source is the same range.
TEST(PivotSourceStale, CellsInsideTheSourceMarkItsCacheOnce) {
  SourceBook b;
  pivot::PivotCache plain;
  plain.id = 1;
  plain.source = PivotSource::range("Data", 0, 0, 4, 3);
  pivot::PivotCache read_only = plain;
  read_only.id = 2;
  read_only.raw = pivot::RawPivotXml{"kept", "<x/>", std::nullopt};
  b.wb.set_pivot_caches({plain, read_only});
  const CellCoord outside{S0, 9, 9};
  // The bottom right corner of the source, which shows that the range includes its last row and
  // column.
  const CellCoord inside{S0, 4, 3};
  EXPECT_FALSE(b.wb.mark_pivot_sources_stale({}));
  EXPECT_FALSE(b.wb.mark_pivot_sources_stale(std::span(&outside, 1)));
  EXPECT_TRUE(b.wb.mark_pivot_sources_stale(std::span(&inside, 1)));
  EXPECT_FALSE(b.wb.mark_pivot_sources_stale(std::span(&inside, 1)));
  EXPECT_TRUE(b.wb.pivot_cache(1)->stale);
  EXPECT_FALSE(b.wb.pivot_cache(2)->stale);
}

// Range sources through the workbook's structural edits (run through the
// sheet-object fan-out) and direct cell shifts.
TEST(PivotSourceShift, RangesMoveAndGrowingOrShrinkingMarksStale) {
  using engine_formula::CellShift;
  using engine_formula::StructuralOp;
  using K = StructuralOp::Kind;
  // An operation gives its kind, the first row or column and a count; the two extra numbers on a
  // shift limit it to a band of columns. The expected range lists first row, first column, last
  // row, last column. A source that only moves keeps its contents and stays fresh, while one that
  // grows or loses cells becomes stale. Example: two rows inserted at 3 turn rows 2..7 into 2..9,
  // but one inserted at 2 gives 3..8.
  struct Case {
    const char* desc;
    CellShift shift;
    pivot::PivotSource::Range after;
    bool stale;
  };
  // The source is Data!B3:E8 (rows 2..7, columns 1..4).
  const Case cases[] = {
      {"insert directly above moves", CellShift(StructuralOp{K::InsertRows, 2, 1}), {"Data", 3, 1, 8, 4}, false},
      {"insert below the header grows", CellShift(StructuralOp{K::InsertRows, 3, 2}), {"Data", 2, 1, 9, 4}, true},
      {"insert after the last row", CellShift(StructuralOp{K::InsertRows, 8, 1}), {"Data", 2, 1, 7, 4}, false},
      {"delete the last column shrinks", CellShift(StructuralOp{K::DeleteCols, 4, 3}), {"Data", 2, 1, 7, 3}, true},
      {"delete left of it moves", CellShift(StructuralOp{K::DeleteCols, 0, 1}), {"Data", 2, 0, 7, 3}, false},
      {"delete it all keeps the corners", CellShift(StructuralOp{K::DeleteRows, 0, 20}), {"Data", 2, 1, 7, 4}, true},
      {"a row insert in a band beside it", CellShift(StructuralOp{K::InsertRows, 4, 1}, 6, 9), {"Data", 2, 1, 7, 4},
       false},
      {"a row insert in a band across it", CellShift(StructuralOp{K::InsertRows, 4, 1}, 0, 9), {"Data", 2, 1, 8, 4},
       true},
  };
  for (const auto& c : cases) {
    SourceBook b;
    pivot::PivotCache cache;
    cache.id = 1;
    // Written in another case than the sheet's name: the shift must still find the source, and
    // must keep this spelling in the result.
    cache.source = PivotSource::range("DATA", 2, 1, 7, 4);
    pivot::PivotCache other = cache;
    other.id = 2;
    // A name source holds no coordinates of its own, so the shift must neither alter it nor mark
    // it stale.
    other.source = PivotSource::Name{"Elsewhere"};
    b.wb.set_pivot_caches({cache, other});
    // Calls the shift alone, without moving any cells, so only the cache's source and stale flag
    // are under test.
    b.wb.shift_pivot_sources(S0, c.shift);
    auto after = c.after;
    after.sheet = "DATA";
    EXPECT_EQ(b.wb.pivot_cache(1)->source, PivotSource(after)) << c.desc;
    EXPECT_EQ(b.wb.pivot_cache(1)->stale, c.stale) << c.desc;
    EXPECT_FALSE(b.wb.pivot_cache(2)->stale) << c.desc;
  }
}

// The same rules reached through the public edits: inserting a row at 2 stretches the range from
// row 4 to row 5, and renaming the sheet rewrites the sheet name held in the source.
TEST(PivotSourceShift, StructuralEditsAndRenamesReachRangeSources) {
  SourceBook b;
  pivot::PivotCache cache;
  cache.id = 1;
  cache.source = PivotSource::range("Data", 0, 0, 4, 3);
  b.wb.set_pivot_caches({cache});
  ASSERT_TRUE(b.wb.insert_rows(S0, 2, 1));
  EXPECT_EQ(b.wb.pivot_cache(1)->source, PivotSource::range("Data", 0, 0, 5, 3));
  EXPECT_TRUE(b.wb.pivot_cache(1)->stale);
  ASSERT_TRUE(b.wb.rename_sheet(S0, "Figures"));
  EXPECT_EQ(b.wb.pivot_cache(1)->source, PivotSource::range("Figures", 0, 0, 5, 3));
  auto r = b.wb.read_pivot_source(b.wb.pivot_cache(1)->source);
  ASSERT_TRUE(r) << r.error().to_string();
  // Rows 1 to 5 below the header: the three filled ones, the fixture's blank row and the inserted
  // blank one.
  EXPECT_EQ(r->second.size(), 5u);
}

// Old cache: Region, Sales, a number grouping of Sales (field 2), a
// calculated field (3), a calculated item of Region.
pivot::PivotCache grouped_cache() {
  pivot::PivotCache c;
  c.id = 4;
  c.source = PivotSource::range("Data", 0, 0, 3, 1);
  // Both flags are set so that a rebuild can be seen to treat them differently: it clears stale
  // and carries refresh_on_load over.
  c.refresh_on_load = true;
  c.stale = true;
  c.fields.emplace_back("Region");
  c.fields.emplace_back("sales");
  pivot::CacheField g("Sales band");
  g.group = pivot::FieldGroup{pivot::GroupKind::Number{0, 100, 50}, 1};
  c.fields.push_back(g);
  pivot::CacheField calc("Double");
  calc.formula = "sales*2";
  c.fields.push_back(calc);
  // Records are given for the two source columns only; the grouping and the calculated field have
  // no column in the source.
  c.records = std::vector<pivot::Record>{{Item::text("East"), Item::number(10)},
                                         {Item::text("West"), Item::number(70)},
                                         {Item::text("North"), Item::number(20)}};
  c.calculated_items.push_back(pivot::CalculatedItem{0, 1, "East+West"});
  // No shared items are filled in by hand above, yet the tests read those of Region and sales, so
  // these calls must come after the fields and records are set.
  c.normalize();
  c.regroup();
  return c;
}

// Fields as bare names in source order, with no items, groups or formulas, so whatever else a
// rebuilt cache has must come from the old one.
std::vector<pivot::CacheField> fresh_fields(std::vector<const char*> names) {
  std::vector<pivot::CacheField> out;
  for (const char* n : names) out.emplace_back(n);
  return out;
}

TEST(PivotRebuildCache, KeepsItemsGroupsAndCalculationsOfSurvivingFields) {
  const pivot::PivotCache old = grouped_cache();
  // A header changed only in ASCII case keeps the field; items keep their
  // places, a vanished item stays, a text changed in case is the same item.
  auto kept = pivot::rebuild_cache(
      old, 4, old.source, fresh_fields({"REGION", "Sales"}),
      {{Item::text("west"), Item::number(10)}, {Item::text("South"), Item::number(90)}});
  // Indexed by old position, giving the new one. The fields without a source column follow the
  // source columns, here at 2 and 3.
  EXPECT_EQ(kept.field_map, (pivot::PositionMap{0, 1, 2, 3}));
  ASSERT_EQ(kept.cache.fields.size(), 4u);
  EXPECT_EQ(kept.cache.fields[0].name, "REGION");
  const auto& regions = *kept.cache.fields[0].shared_items;
  ASSERT_EQ(regions.size(), 4u);
  // East, West and North keep places 0 to 2, although only West is in the new records, as "west".
  // South is new and goes to the end, so positions stored elsewhere stay valid.
  EXPECT_EQ(regions[3], Item::text("South"));
  EXPECT_EQ(kept.item_maps[0], (pivot::PositionMap{0, 1, 2}));
  EXPECT_EQ(kept.cache.fields[2].group->base, 1u);
  EXPECT_EQ(kept.cache.fields[3].formula, std::optional<std::string>("sales*2"));
  EXPECT_EQ(kept.cache.calculated_items, old.calculated_items);
  EXPECT_EQ(kept.cache.records->size(), 2u);
  // The records passed in had two values each; the rebuilt ones are widened to one value per
  // field.
  EXPECT_EQ((*kept.cache.records)[0].size(), 4u);
  EXPECT_FALSE(kept.cache.stale);
  EXPECT_TRUE(kept.cache.refresh_on_load);
  EXPECT_EQ(kept.cache.id, 4u);

  // Sales renamed to Revenue and Region moved right: Sales, its grouping
  // and nothing else is gone; the calculated field always stays.
  auto renamed = pivot::rebuild_cache(old, 9, PivotSource::Name{"N"}, fresh_fields({"Revenue", "Region"}),
                                      {{Item::number(5), Item::text("East")}});
  // Region moves from 0 to 1. Sales has no match by name, and its grouping goes with it because
  // its base is gone. Double closes up behind the two source columns, from 3 to 2.
  EXPECT_EQ(renamed.field_map, (pivot::PositionMap{1, std::nullopt, std::nullopt, 2}));
  ASSERT_EQ(renamed.cache.fields.size(), 3u);
  EXPECT_EQ(renamed.cache.fields[2].name, "Double");
  // The map of a dropped field keeps one entry per old item, each without a new position.
  EXPECT_EQ(renamed.item_maps[1], pivot::PositionMap(old.fields[1].shared_items->size()));
  ASSERT_EQ(renamed.cache.calculated_items.size(), 1u);
  // The calculated item follows its field: Region was field 0 and is now field 1.
  EXPECT_EQ(renamed.cache.calculated_items[0].field, 1u);
  EXPECT_EQ(renamed.cache.id, 9u);
  EXPECT_EQ(renamed.cache.source, PivotSource(PivotSource::Name{"N"}));
  // A letter outside ASCII changed in case is a new field.
  auto other = pivot::rebuild_cache(old, 4, old.source, fresh_fields({"Region", "Sales"}), {});
  // Field matching folds only ASCII letters, unlike unique_name, which treats "Ärger" and "ärger"
  // as the same name.
  pivot::PivotCache umlaut = old;
  umlaut.fields[0].name = "Äpfel";
  auto after = pivot::rebuild_cache(umlaut, 4, old.source, fresh_fields({"äpfel", "Sales"}), {});
  EXPECT_EQ(other.field_map[0], std::optional<std::uint32_t>(0));
  EXPECT_EQ(after.field_map[0], std::nullopt);
}

// Two pivot tables on one cache read from Data!A1:D5, one on Data at K1
// and one on the sheet Two at A3; Region on rows, Sum of Sales.
struct SharedBook : SourceBook {
  SheetId two{};
  SharedBook() {
    auto s = wb.add_sheet("Two");
    EXPECT_TRUE(s.has_value());
    if (s) two = s->sheet;
    auto read = wb.read_pivot_source(PivotSource::range("Data", 0, 0, 4, 3));
    EXPECT_TRUE(read.has_value());
    if (!read) return;
    pivot::PivotCache cache;
    cache.id = 1;
    cache.source = PivotSource::range("Data", 0, 0, 4, 3);
    cache.fields = std::move(read->first);
    cache.records = std::move(read->second);
    wb.set_pivot_caches({cache});
    // The caches are set first because both tables refer to cache 1 by id, and the render needs
    // the two together.
    EXPECT_TRUE(wb.set_pivots(S0, {table(1, 0, 10)}));
    EXPECT_TRUE(wb.set_pivots(two, {table(2, 2, 0)}));
    const std::pair<SheetId, std::uint32_t> both[] = {{S0, 1}, {two, 2}};
    EXPECT_TRUE(wb.render_pivots(both));
  }
  // Position 0 is Region and position 2 the first Sales column in the shared cache; the refresh
  // tests watch whether these references survive.
  static PivotTable table(std::uint32_t id, std::uint32_t row, std::uint32_t col) {
    PivotTable t(id, "PivotTable" + std::to_string(id), 1, row, col);
    pivot::AxisField a;
    a.field = 0;
    t.rows.push_back(a);
    pivot::DataField d;
    d.field = 2;
    t.values.push_back(d);
    return t;
  }
  const PivotTable& def(std::uint32_t id) const { return *wb.pivot(id)->second; }
  // The whole workbook as text, so comparing two of them shows that a refused operation left
  // nothing changed.
  std::string json() const { return snapshot::write(wb.to_snapshot()); }
};

std::string error_of(const std::expected<Recalc, Error>& r) { return r ? "ok" : r.error().to_string(); }

TEST(PivotRefresh, SharedCacheFollowsHeadersAndRefusalsChangeNothing) {
  SharedBook b;
  ASSERT_NE(b.wb.pivot_output(2), nullptr);
  // A header changed in ASCII case keeps the value field on both tables.
  b.put(0, 2, "SALES");
  b.put(2, 2, "25");
  // Refreshing through table 1 rebuilds the cache both tables share, so table 2 must be updated in
  // the same step.
  ASSERT_EQ(error_of(b.wb.refresh_pivot(1)), "ok");
  EXPECT_EQ(b.wb.pivot_cache(1)->fields[2].name, "SALES");
  EXPECT_EQ(b.def(1).values.size(), 1u);
  EXPECT_EQ(b.def(2).values.size(), 1u);
  // Kept as a copy, to measure later how far the output on Two has grown.
  const auto rect = b.wb.pivot_output(2)->table_rect;

  // Refusals: nothing changes.
  const auto before = b.json();
  struct Case {
    const char* desc;
    std::function<std::expected<Recalc, Error>()> op;
    const char* error;
  };
  pivot::PivotCache read_only = *b.wb.pivot_cache(1);
  read_only.id = 7;
  read_only.raw = pivot::RawPivotXml{"kept", "<x/>", std::nullopt};
  std::vector<pivot::PivotCache> caches{*b.wb.pivot_cache(1), read_only};
  b.wb.set_pivot_caches(caches);
  // Adding the read-only cache changes the snapshot itself, so the refusals are compared with this
  // one. Putting back the single cache afterwards must give the earlier snapshot again.
  const auto with_read_only = b.json();
  const Case cases[] = {
      {"unknown cache", [&] { return b.wb.refresh_cache(99); }, "invalid pivot table: no cache 99"},
      {"read-only cache", [&] { return b.wb.refresh_cache(7); }, "invalid pivot table: this pivot cache is read-only"},
      {"unknown pivot table", [&] { return b.wb.refresh_pivot(42); }, "unknown pivot table 42"},
      {"new source missing", [&] { return b.wb.change_pivot_source(1, PivotSource::Table{"None"}); },
       "invalid pivot table: the source range does not exist"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.op()), c.error) << c.desc;
    EXPECT_EQ(b.json(), with_read_only) << c.desc;
  }
  b.wb.set_pivot_caches({caches[0]});
  EXPECT_EQ(b.json(), before);

  // A new region grows both outputs by a row; typed text below the one on
  // Two refuses the render, and cache and definitions are put back.
  b.put(4, 0, "South");
  // The cell directly under the output's first column, which is where the extra row for South has
  // to go.
  ASSERT_TRUE(b.wb.set_input(CellCoord{b.two, rect.r1 + 1, rect.c0}, "typed"));
  // Taken after both edits, so the comparison covers only what the refused refresh might leave
  // behind.
  const auto blocked = b.json();
  EXPECT_NE(error_of(b.wb.refresh_cache(1)), "ok");
  EXPECT_EQ(b.json(), blocked);
  // With the obstacle gone the same refresh succeeds, so the typed cell was the only reason for
  // the refusal.
  ASSERT_TRUE(b.wb.clear(CellCoord{b.two, rect.r1 + 1, rect.c0}));
  ASSERT_EQ(error_of(b.wb.refresh_cache(1)), "ok");
  EXPECT_EQ(b.wb.pivot_output(2)->table_rect.r1, rect.r1 + 1);

  // A header renamed drops the references to the old field (D1 would
  // otherwise take the name Sales, and the references with it).
  b.put(0, 2, "Revenue");
  b.put(0, 3, "Units");
  ASSERT_EQ(error_of(b.wb.refresh_cache(1)), "ok");
  EXPECT_TRUE(b.def(1).values.empty());
  EXPECT_TRUE(b.def(2).values.empty());
}

// Table 1 cannot alter cache 1 while table 2 still uses it, so it gets a new cache with id 2 and
// the old one stays. When table 2 moves away as well, cache 1 has no user and is dropped, and the
// new cache gets id 3 instead of taking over 1.
TEST(PivotRefresh, ChangingTheSourceOfOneOfTwo) {
  SharedBook b;
  ASSERT_EQ(error_of(b.wb.change_pivot_source(1, PivotSource::range("Data", 0, 0, 4, 2))), "ok");
  EXPECT_EQ(b.def(1).cache_id, 2u);
  EXPECT_EQ(b.def(2).cache_id, 1u);
  EXPECT_EQ(b.def(1).values.size(), 1u);  // Sales survived by name
  ASSERT_NE(b.wb.pivot_cache(1), nullptr);
  EXPECT_FALSE(b.wb.pivot_cache(2)->refresh_on_load);
  ASSERT_EQ(error_of(b.wb.change_pivot_source(2, PivotSource::range("Data", 0, 0, 4, 1))), "ok");
  EXPECT_EQ(b.wb.pivot_cache(1), nullptr);  // no user left
  EXPECT_EQ(b.def(2).cache_id, 3u);
  EXPECT_TRUE(b.def(2).values.empty());  // Sales is outside the new source
}

}  // namespace
}  // namespace model_sheet

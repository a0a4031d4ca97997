// Creating, replacing, deleting, copying and moving pivot tables, and the
// cache replacement frame: cache sharing, names, field filters, cells and
// caches a delete leaves behind (also for a location covering the whole
// sheet), report-filter copies, moves and their overwrite check, and the
// frame's renumbering and roll-back. The last test drives two pivot tables
// sharing a cache through a table of operations and checks that every
// refusal leaves the workbook's snapshot unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model_sheet/pivot/book.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::Value;
using pivot::PivotSource;
constexpr SheetId S0{0};

pivot::AxisField axis(std::uint32_t field) {
  pivot::AxisField a;
  a.field = field;
  return a;
}
pivot::DataField sum_of(std::uint32_t field) {
  pivot::DataField d;
  d.field = field;
  return d;
}
pivot::PageField page(std::uint32_t field) {
  pivot::PageField p;
  p.field = field;
  return p;
}

// Rows of the given fields, Sum of Sales, report filters on `filters`.
pivot::PivotFields layout(std::vector<std::uint32_t> rows, std::vector<std::uint32_t> filters = {}) {
  pivot::PivotFields f;
  for (std::uint32_t r : rows) f.rows.push_back(axis(r));
  for (std::uint32_t p : filters) f.filters.push_back(page(p));
  f.values.push_back(sum_of(2));
  return f;
}

std::string error_of(const auto& r) { return r ? "ok" : r.error().to_string(); }

// Data!A1:D6 (Région, City, Sales, Month) and an empty sheet Report; two
// pivot tables created on the same range source share cache 1:
// PivotTable1 at Report!A3 (Region rows: A3 Row Labels, A4 East 35, A5 West
// 70, A6 Grand Total 105) and PivotTable2 at Report!H3 (City rows, Month as
// report filter).
struct OpsBook {
  Workbook wb;
  SheetId report{};
  PivotSource source = PivotSource::range("Data", 0, 0, 5, 3);
  OpsBook() {
    EXPECT_TRUE(wb.rename_sheet(S0, "Data"));
    auto s = wb.add_sheet("Report");
    EXPECT_TRUE(s.has_value());
    if (s) report = s->sheet;
    const char* rows[][4] = {{"Région", "City", "Sales", "Month"}, {"East", "A", "10", "Jan"},
                             {"East", "B", "20", "Feb"},           {"West", "C", "30", "Jan"},
                             {"West", "D", "40", "Feb"},           {"East", "A", "5", "Mar"}};
    for (std::uint32_t r = 0; r < 6; ++r)
      for (std::uint32_t c = 0; c < 4; ++c) put(S0, r, c, rows[r][c]);
    auto one = wb.create_pivot(source, report, 2, 0, layout({0}));
    EXPECT_TRUE(one) << error_of(one);
    auto two = wb.create_pivot(source, report, 2, 7, layout({1}, {3}));
    EXPECT_TRUE(two) << error_of(two);
  }
  void put(SheetId s, std::uint32_t r, std::uint32_t c, const std::string& text) {
    ASSERT_TRUE(wb.set_input(CellCoord{s, r, c}, text));
  }
  Value at(SheetId s, std::uint32_t r, std::uint32_t c) const { return wb.value(CellCoord{s, r, c}); }
  const PivotTable& def(std::uint32_t id) const { return *wb.pivot(id)->second; }
  PivotTable& def_mut(std::uint32_t id) {
    auto& list = (*wb.sheet_data_mut(wb.pivot(id)->first))->pivots;
    return *std::ranges::find(list, id, &PivotTable::id);
  }
  std::string json() const { return snapshot::write(wb.to_snapshot()); }
  std::uint32_t item_of(std::uint32_t field, const char* text) const {
    const auto& items = *wb.pivot_cache(def(1).cache_id)->fields[field].shared_items;
    for (std::uint32_t i = 0; i < items.size(); ++i)
      if (items[i] == pivot::Item::text(text)) return i;
    ADD_FAILURE() << text;
    return 0;
  }
};

TEST(PivotCreate, SharesAFreshEqualSourceAndReadsAStaleOrDifferentOne) {
  OpsBook b;
  ASSERT_EQ(b.wb.pivot_caches.size(), 1u);
  EXPECT_EQ(b.def(1).cache_id, 1u);
  EXPECT_EQ(b.def(2).cache_id, 1u);
  EXPECT_EQ(b.def(1).name, "PivotTable1");
  EXPECT_EQ(b.def(2).name, "PivotTable2");
  EXPECT_EQ(b.at(b.report, 3, 0), Value::from_text("East"));
  EXPECT_EQ(b.at(b.report, 3, 1), Value::number(35));
  EXPECT_EQ(b.at(b.report, 5, 1), Value::number(105));
  EXPECT_EQ(b.def(1).location, (pivot::PivotRect{2, 0, 5, 1}));
  EXPECT_FALSE(b.wb.pivot_cache(1)->stale);

  // Sheet names are compared byte for byte: "data" reads a cache of its own.
  auto other = b.wb.create_pivot(PivotSource::range("data", 0, 0, 5, 3), b.report, 20, 0, layout({0}));
  ASSERT_TRUE(other) << error_of(other);
  EXPECT_EQ(b.def(other->first).cache_id, 2u);

  // A stale cache is not shared: the next create reads the source again.
  const CellCoord changed{S0, 1, 2};
  ASSERT_TRUE(b.wb.set_input(changed, "11"));
  EXPECT_TRUE(b.wb.mark_pivot_sources_stale(std::span(&changed, 1)));
  auto fresh = b.wb.create_pivot(b.source, b.report, 30, 0, layout({0}));
  ASSERT_TRUE(fresh) << error_of(fresh);
  EXPECT_EQ(fresh->first, 4u);
  EXPECT_EQ(b.def(4).cache_id, 3u);
  EXPECT_FALSE(b.wb.pivot_cache(3)->stale);
  EXPECT_EQ(b.at(b.report, 31, 1), Value::number(36));
  EXPECT_EQ(b.at(b.report, 3, 1), Value::number(35));  // the stale table keeps its output

  // A read-only cache on an equal source is not shared either.
  b.wb.pivot_caches[2].raw = pivot::RawPivotXml{"kept", "<x/>", std::nullopt};
  auto past_raw = b.wb.create_pivot(b.source, b.report, 40, 0, layout({0}));
  ASSERT_TRUE(past_raw) << error_of(past_raw);
  EXPECT_EQ(b.def(past_raw->first).cache_id, 4u);
}

TEST(PivotCreate, RefusalsTakeBackTableAndCache) {
  OpsBook b;
  b.put(b.report, 21, 1, "typed");
  // A sheet that has held no sheet object yet.
  auto added = b.wb.add_sheet("Fresh");
  ASSERT_TRUE(added);
  const SheetId fresh = added->sheet;
  b.put(fresh, 21, 1, "typed");
  const std::string before = b.json();
  const SheetId data = S0;
  struct Case {
    const char* desc;
    std::function<std::expected<std::pair<std::uint32_t, Recalc>, Error>()> op;
    const char* error;
  };
  const Case cases[] = {
      {"row past the sheet", [&] { return b.wb.create_pivot(b.source, b.report, 1'048'576, 0, layout({0})); },
       "invalid range"},
      {"column past the sheet", [&] { return b.wb.create_pivot(b.source, b.report, 0, 16'384, layout({0})); },
       "invalid range"},
      {"unknown sheet", [&] { return b.wb.create_pivot(b.source, SheetId{77}, 0, 0, layout({0})); },
       "unknown sheet SheetId(77)"},
      {"source missing", [&] { return b.wb.create_pivot(PivotSource::Name{"Nowhere"}, b.report, 20, 0, layout({0})); },
       "invalid pivot table: the source range does not exist"},
      {"field past the cache", [&] { return b.wb.create_pivot(b.source, b.report, 20, 0, layout({9})); },
       "invalid pivot table: no field 9"},
      {"field past a new cache", [&] { return b.wb.create_pivot(PivotSource::range("Data", 0, 0, 5, 1), data, 20, 0, layout({0})); },
       "invalid pivot table: no field 2"},
      // Rendering over typed text, on a shared and on a new cache.
      {"render refused", [&] { return b.wb.create_pivot(b.source, b.report, 20, 0, layout({0})); },
       "a pivot table cannot overwrite the cells R22C2:R22C2"},
      {"render refused on a fresh sheet", [&] { return b.wb.create_pivot(b.source, fresh, 20, 0, layout({0})); },
       "a pivot table cannot overwrite the cells R22C2:R22C2"},
      {"render refused on a new cache",
       [&] { return b.wb.create_pivot(PivotSource::range("Data", 0, 0, 5, 2), b.report, 20, 0, layout({0})); },
       "a pivot table cannot overwrite the cells R22C2:R22C2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.op()), c.error) << c.desc;
    EXPECT_TRUE(b.json() == before) << c.desc;
  }
  // The next create gets the ids the refused ones would have had.
  auto ok = b.wb.create_pivot(PivotSource::range("Data", 0, 0, 5, 2), b.report, 40, 0, layout({0}));
  ASSERT_TRUE(ok) << error_of(ok);
  EXPECT_EQ(ok->first, 3u);
  EXPECT_EQ(b.def(3).cache_id, 2u);
  EXPECT_EQ(b.def(3).name, "PivotTable3");
}

TEST(PivotUpdate, NamesFieldFiltersAndWhatIsKept) {
  OpsBook b;
  // Its own name in another case is fine; another's, in another case, not.
  PivotTable d = b.def(1);
  d.name = "pivottable1";
  ASSERT_EQ(error_of(b.wb.update_pivot(1, d)), "ok");
  EXPECT_EQ(b.def(1).name, "pivottable1");
  const std::string before = b.json();
  d.name = "PIVOTTABLE2";
  EXPECT_EQ(error_of(b.wb.update_pivot(1, d)), "invalid pivot table: the name \"PIVOTTABLE2\" is taken");
  d.name = "Tab\t\"2\"";
  ASSERT_TRUE(b.wb.sheet_data_mut(b.report));
  b.def_mut(2).name = "tab\t\"2\"";
  EXPECT_EQ(error_of(b.wb.update_pivot(1, d)), "invalid pivot table: the name \"Tab\\t\\\"2\\\"\" is taken");
  b.def_mut(2).name = "PivotTable2";
  EXPECT_TRUE(b.json() == before);

  // Field filters of fields that are laid out go (their axis or report
  // filter entry does the filtering); the entry of a field on no axis, a
  // slicer's selection, stays. Id, cache, location and kept XML are not
  // taken from the given definition.
  PivotTable next = b.def(1);
  next.name = "Sales by region";
  next.filters.push_back(page(3));
  for (std::uint32_t f : {0u, 1u, 3u}) {
    pivot::PageField p = page(f);
    p.selected = pivot::PageSelection::Items{{0}};
    next.field_filters.push_back(p);
  }
  next.id = 9;
  next.cache_id = 5;
  next.location = {100, 100, 100, 100};
  next.raw = pivot::RawPivotXml{};
  ASSERT_EQ(error_of(b.wb.update_pivot(1, next)), "ok");
  const PivotTable& now = b.def(1);
  ASSERT_EQ(now.field_filters.size(), 1u);
  EXPECT_EQ(now.field_filters[0].field, 1u);
  EXPECT_EQ(now.id, 1u);
  EXPECT_EQ(now.cache_id, 1u);
  EXPECT_FALSE(now.raw);
  EXPECT_EQ(now.name, "Sales by region");
  EXPECT_EQ(now.location.c0, 0u);

  // Refusals change nothing; a refused render puts the old definition back.
  const std::string kept = b.json();
  PivotTable twice = b.def(1);
  twice.rows.push_back(axis(0));
  EXPECT_EQ(error_of(b.wb.update_pivot(1, twice)), "invalid pivot table: field 0 is used twice");
  PivotTable grown = b.def(1);
  grown.filters.clear();
  grown.rows.push_back(axis(1));
  b.put(b.report, 8, 0, "below");
  const std::string blocked = b.json();
  EXPECT_NE(error_of(b.wb.update_pivot(1, grown)), "ok");
  EXPECT_TRUE(b.json() == blocked);
  ASSERT_TRUE(b.wb.clear(CellCoord{b.report, 8, 0}));
  EXPECT_TRUE(b.json() == kept);
  EXPECT_EQ(error_of(b.wb.update_pivot(7, grown)), "unknown pivot table 7");
  b.def_mut(1).raw = pivot::RawPivotXml{};
  EXPECT_EQ(error_of(b.wb.update_pivot(1, grown)), "invalid pivot table: this pivot table is read-only");
  b.def_mut(1).raw.reset();
  b.def_mut(1).cache_id = 8;
  EXPECT_EQ(error_of(b.wb.update_pivot(1, grown)), "invalid pivot table: no cache");
}

TEST(PivotDelete, CellsCachesAndTheJournal) {
  OpsBook b;
  CellStyle bold;
  bold.font.bold = true;
  ASSERT_TRUE(b.wb.set_style(CellCoord{b.report, 3, 0}, b.wb.intern_style(bold)));
  b.put(b.report, 10, 0, "outside");
  b.wb.start_pivot_journal();
  ASSERT_EQ(error_of(b.wb.delete_pivot(1)), "ok");
  const auto journal = b.wb.take_pivot_journal();
  EXPECT_EQ(journal.entries.size(), 8u);  // the output's 4 x 2 cells
  for (std::uint32_t r = 2; r <= 5; ++r)
    for (std::uint32_t c = 0; c <= 1; ++c) {
      EXPECT_TRUE(b.at(b.report, r, c).is_empty()) << r << "," << c;
      EXPECT_EQ(b.wb.cell_style_id(CellCoord{b.report, r, c}), 0u);
    }
  EXPECT_EQ(b.at(b.report, 10, 0), Value::from_text("outside"));
  EXPECT_FALSE(b.wb.pivot(1));
  EXPECT_EQ(b.wb.pivot_caches.size(), 1u);  // PivotTable2 still reads it

  // A cache nobody used before goes with the last user of another.
  PivotCache unused = *b.wb.pivot_cache(1);
  unused.id = 6;
  b.wb.pivot_caches.push_back(unused);
  ASSERT_EQ(error_of(b.wb.delete_pivot(2)), "ok");
  EXPECT_TRUE(b.wb.pivot_caches.empty());
  EXPECT_EQ(error_of(b.wb.delete_pivot(2)), "unknown pivot table 2");
  EXPECT_EQ(b.wb.next_pivot_id(), 1u);
}

// Without an output, only the stored cells of the location are cleared and
// unstyled; positions holding nothing need no clearing. A location over the
// whole sheet (a read-only table from a file) costs its stored cells, not its
// 1.7e10 positions; the result is the literal row-by-row clearing's.
TEST(PivotDelete, WithoutOutputClearsTheStoredCellsOfTheLocation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Workbook wb;
    CellStyle s;
    s.number_format = "0.0";
    const StyleId styled = wb.intern_style(s);
    const pivot::PivotRect loc{2, 1, 7, 5};
    std::vector<CellCoord> outside;
    for (int k = 0; k < 30; ++k) {
      const CellCoord c{S0, static_cast<std::uint32_t>(rng() % 10), static_cast<std::uint32_t>(rng() % 8)};
      if (rng() % 2) {
        ASSERT_TRUE(wb.set_input(c, std::to_string(k)));
      } else {
        ASSERT_TRUE(wb.set_style(c, styled));
      }
      if (!loc.contains(c.row, c.col)) outside.push_back(c);
    }
    std::vector<std::pair<Value, StyleId>> kept;
    for (const CellCoord& c : outside) kept.emplace_back(wb.value(c), wb.cell_style_id(c));
    PivotTable t(1, "P", 1, 0, 0);
    t.location = loc;
    (*wb.sheet_data_mut(S0))->pivots.push_back(t);  // no cache, no output
    ASSERT_EQ(error_of(wb.delete_pivot(1)), "ok");
    for (std::uint32_t r = loc.r0; r <= loc.r1; ++r)
      for (std::uint32_t c = loc.c0; c <= loc.c1; ++c) {
        EXPECT_TRUE(wb.value(CellCoord{S0, r, c}).is_empty());
        EXPECT_EQ(wb.cell_style_id(CellCoord{S0, r, c}), 0u);
      }
    for (std::size_t i = 0; i < outside.size(); ++i) {
      EXPECT_EQ(wb.value(outside[i]), kept[i].first);
      EXPECT_EQ(wb.cell_style_id(outside[i]), kept[i].second);
    }
  }

  // The whole sheet, without an output and as a read-only table's blank block.
  for (bool read_only : {false, true}) {
    Workbook wb;
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 1'048'575, 16'383}, "corner"));
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 500'000, 9'000}, "=1+1"));
    CellStyle s;
    s.number_format = "0%";
    ASSERT_TRUE(wb.set_style(CellCoord{S0, 7, 7}, wb.intern_style(s)));
    PivotCache c;
    c.id = 1;
    c.source = PivotSource::range("Sheet1", 0, 0, 1, 0);
    c.fields.emplace_back("F");
    wb.set_pivot_caches({c});
    PivotTable t(1, "P", 1, 0, 0);
    t.location = {0, 0, 1'048'575, 16'383};
    if (read_only) {
      t.raw = pivot::RawPivotXml{};
      ASSERT_TRUE(wb.set_pivots(S0, {t}));
      ASSERT_NE(wb.pivot_output(1), nullptr);
    } else {
      (*wb.sheet_data_mut(S0))->pivots.push_back(t);
    }
    wb.start_pivot_journal();
    ASSERT_EQ(error_of(wb.delete_pivot(1)), "ok") << read_only;
    EXPECT_EQ(wb.take_pivot_journal().entries.size(), 3u) << read_only;
    EXPECT_TRUE(wb.value(CellCoord{S0, 1'048'575, 16'383}).is_empty());
    EXPECT_TRUE(wb.value(CellCoord{S0, 500'000, 9'000}).is_empty());
    EXPECT_EQ(wb.cell_style_id(CellCoord{S0, 7, 7}), 0u);
    EXPECT_TRUE(wb.pivot_caches.empty());
  }
}

TEST(PivotCopy, ReportFilterChoiceAndRefusals) {
  OpsBook b;
  const std::uint32_t feb = b.item_of(3, "Feb");
  auto copy = b.wb.copy_pivot(2, b.report, 30, 0, std::pair{3u, feb});
  ASSERT_TRUE(copy) << error_of(copy);
  EXPECT_EQ(copy->first, 3u);
  const PivotTable& c = b.def(3);
  EXPECT_EQ(c.name, "PivotTable3");
  EXPECT_EQ(c.cache_id, 1u);
  ASSERT_EQ(c.filters.size(), 1u);
  EXPECT_EQ(c.filters[0].selected, pivot::PageSelection(pivot::PageSelection::Items{{feb}}));
  EXPECT_EQ(b.wb.pivot_caches.size(), 1u);
  // Feb holds B 20 and D 40: the grand total is 60.
  const PivotOutput* out = b.wb.pivot_output(3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(b.at(b.report, out->table_rect.r1, out->table_rect.c1), Value::number(60));
  // The source keeps its own selection; a copy without a choice keeps it too.
  EXPECT_EQ(b.def(2).filters[0].selected, pivot::PageSelection());

  const std::string before = b.json();
  b.put(b.report, 51, 0, "typed");
  const std::string typed = b.json();
  struct Case {
    const char* desc;
    std::function<std::expected<std::pair<std::uint32_t, Recalc>, Error>()> op;
    const char* error;
  };
  const Case cases[] = {
      {"choice on a row field", [&] { return b.wb.copy_pivot(2, b.report, 40, 0, std::pair{1u, 0u}); },
       "invalid pivot table: the field is not a filter"},
      {"unknown table", [&] { return b.wb.copy_pivot(8, b.report, 40, 0, std::nullopt); }, "unknown pivot table 8"},
      {"bad target", [&] { return b.wb.copy_pivot(2, b.report, 0, 16'384, std::nullopt); }, "invalid range"},
      {"unknown sheet", [&] { return b.wb.copy_pivot(2, SheetId{9}, 0, 0, std::nullopt); }, "unknown sheet SheetId(9)"},
      {"render refused", [&] { return b.wb.copy_pivot(1, b.report, 50, 0, std::nullopt); },
       "a pivot table cannot overwrite the cells R52C1:R52C1"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(error_of(k.op()), k.error) << k.desc;
    EXPECT_TRUE(b.json() == typed) << k.desc;
  }
  ASSERT_TRUE(b.wb.clear(CellCoord{b.report, 51, 0}));
  EXPECT_TRUE(b.json() == before);
  b.def_mut(1).raw = pivot::RawPivotXml{};
  const std::string raw = b.json();
  EXPECT_EQ(error_of(b.wb.copy_pivot(1, b.report, 40, 0, std::nullopt)),
            "invalid pivot table: this pivot table is read-only");
  EXPECT_TRUE(b.json() == raw);
}

TEST(PivotMove, OwnCellsAreFreeOthersBlock) {
  OpsBook b;
  // One row down on its own sheet: the old area overlaps the new one.
  ASSERT_EQ(error_of(b.wb.move_pivot(1, b.report, 3, 0)), "ok");
  EXPECT_TRUE(b.at(b.report, 2, 0).is_empty());
  EXPECT_EQ(b.at(b.report, 4, 0), Value::from_text("East"));
  EXPECT_EQ(b.def(1).location, (pivot::PivotRect{3, 0, 6, 1}));
  EXPECT_EQ(b.wb.pivots(b.report).back().id, 1u);  // moved to the end of the list

  // Far up and to another sheet: signed differences, old cells cleared.
  ASSERT_EQ(error_of(b.wb.move_pivot(1, b.report, 200, 3)), "ok");
  ASSERT_EQ(error_of(b.wb.move_pivot(1, S0, 10, 6)), "ok");
  EXPECT_EQ(b.def(1).location, (pivot::PivotRect{10, 6, 13, 7}));
  EXPECT_TRUE(b.at(b.report, 200, 3).is_empty());
  EXPECT_EQ(b.at(S0, 13, 7), Value::number(105));
  EXPECT_EQ(b.wb.pivot(1)->first, S0);
  ASSERT_EQ(error_of(b.wb.move_pivot(1, b.report, 2, 0)), "ok");

  // Typed values and another table's location block, with their bounding
  // rectangle in 1-based numbers.
  b.put(b.report, 41, 0, "x");
  b.put(b.report, 42, 1, "=1");
  const std::string before = b.json();
  struct Case {
    const char* desc;
    std::uint32_t id, row, col;
    SheetId sheet;
    const char* error;
  };
  const Case cases[] = {
      {"typed values", 1, 40, 0, b.report, "a pivot table cannot overwrite the cells R42C1:R43C2"},
      {"another table's location", 1, 2, 6, b.report, nullptr},
      {"row past the sheet", 1, 1'048'576, 0, b.report, "invalid range"},
      {"unknown sheet", 1, 0, 0, SheetId{12}, "unknown sheet SheetId(12)"},
      {"unknown table", 5, 0, 0, b.report, "unknown pivot table 5"},
  };
  for (const Case& c : cases) {
    const std::string got = error_of(b.wb.move_pivot(c.id, c.sheet, c.row, c.col));
    if (c.error) {
      EXPECT_EQ(got, c.error) << c.desc;
    } else {
      EXPECT_TRUE(got.starts_with("a pivot table cannot overwrite the cells R3C8:")) << c.desc << ": " << got;
    }
    EXPECT_TRUE(b.json() == before) << c.desc;
  }
  b.def_mut(1).raw = pivot::RawPivotXml{};
  EXPECT_EQ(error_of(b.wb.move_pivot(1, b.report, 60, 0)), "invalid pivot table: this pivot table is read-only");
  b.def_mut(1).raw.reset();
  b.def_mut(1).cache_id = 4;
  EXPECT_EQ(error_of(b.wb.move_pivot(1, b.report, 60, 0)), "invalid pivot table: no cache");
}

TEST(PivotMove, NearTheLastRowTheLocationStaysOnTheSheet) {
  OpsBook b;
  // A table without fields shows its placeholder, clipped to the sheet.
  auto empty = b.wb.create_pivot(b.source, b.report, 100, 0, pivot::PivotFields{});
  ASSERT_TRUE(empty) << error_of(empty);
  ASSERT_EQ(error_of(b.wb.move_pivot(empty->first, b.report, 1'048'570, 16'382)), "ok");
  const pivot::PivotRect loc = b.def(empty->first).location;
  EXPECT_EQ(loc.r0, 1'048'570u);
  EXPECT_EQ(loc.r1, 1'048'575u);
  EXPECT_EQ(loc.c1, 16'383u);
  // And back to the top, a difference below zero.
  ASSERT_EQ(error_of(b.wb.move_pivot(empty->first, b.report, 100, 0)), "ok");
  EXPECT_EQ(b.def(empty->first).location.r0, 100u);
  EXPECT_LT(b.def(empty->first).location.r1, 200u);
}

TEST(PivotMove, TheLocationMovesInSignedArithmetic) {
  using R = pivot::PivotRect;
  struct Case {
    R old;
    std::uint32_t row, col;
    R want;
  };
  const Case cases[] = {
      {{2, 0, 5, 1}, 3, 0, {3, 0, 6, 1}},
      {{100, 40, 110, 45}, 5, 2, {5, 2, 15, 7}},                                 // up and left
      {{0, 0, 3, 2}, 1'048'574, 16'383, {1'048'574, 16'383, 1'048'575, 16'383}},  // held to the sheet
      {{9, 9, 2, 3}, 0, 1, {0, 1, 0, 0}},                                          // inverted: below 0 is 0
      {{0, 0, 1'048'575, 16'383}, 7, 7, {7, 7, 1'048'575, 16'383}},
  };
  for (const Case& c : cases) EXPECT_EQ(pivot::moved_location(c.old, c.row, c.col), c.want) << c.old.r0 << "," << c.row;
}

// The item maps of a rebuild point each old item at the first new item of
// its key (texts ignoring case, so a kept list may hold two items of one
// key): the flat index against the literal search.
TEST(PivotRebuildCache, ItemMapsTakeTheFirstNewItemOfEachKey) {
  std::mt19937 rng(11);
  const char* words[] = {"east", "East", "EAST", "west", "West", "north", "Ä", "ä"};
  for (int round = 0; round < 50; ++round) {
    PivotCache old;
    old.id = 1;
    old.fields.emplace_back("F");
    std::vector<pivot::Item> kept;
    for (int k = 0, n = static_cast<int>(rng() % 6); k < n; ++k) kept.push_back(pivot::Item::text(words[rng() % 8]));
    kept.push_back(pivot::Item::number(rng() % 3));
    old.fields[0].shared_items = kept;  // duplicates by key are kept as they are
    std::vector<pivot::Record> fresh;
    for (int r = 0, n = static_cast<int>(rng() % 10); r < n; ++r)
      fresh.push_back({rng() % 4 ? pivot::Item::text(words[rng() % 8]) : pivot::Item::number(rng() % 3)});
    std::vector<pivot::CacheField> fields(1, pivot::CacheField("f"));
    auto rebuilt = pivot::rebuild_cache(old, 1, old.source, fields, fresh);
    const auto& items = *rebuilt.cache.fields[0].shared_items;
    pivot::PositionMap want(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
      for (std::uint32_t j = 0; j < items.size(); ++j)
        if (pivot::same_key(items[j], kept[k])) {
          want[k] = j;
          break;
        }
    ASSERT_EQ(rebuilt.item_maps.size(), 1u);
    EXPECT_EQ(rebuilt.item_maps[0], want) << round;
  }
}

// ---- cache replacement -------------------------------------------------

// The cache with its Month field removed (field 3 gone), as the frame's
// callers build a new cache: a copy keeping the id.
std::pair<PivotCache, pivot::PositionMap> without_field(const PivotCache& old, std::uint32_t field) {
  PivotCache c = old;
  pivot::PositionMap map = c.remove_field(field);
  return {std::move(c), std::move(map)};
}

TEST(PivotReplace, RenumbersEveryUserAdjustsOnlyTheInvokingOne) {
  OpsBook b;
  // PivotTable2 on another sheet too: both read cache 1.
  ASSERT_EQ(error_of(b.wb.move_pivot(2, S0, 20, 0)), "ok");
  pivot::AxisField hidden = b.def(1).rows[0];
  hidden.hidden_items = {0};
  PivotTable d1 = b.def(1);
  d1.rows[0] = hidden;
  ASSERT_EQ(error_of(b.wb.update_pivot(1, d1)), "ok");
  ASSERT_EQ(b.at(b.report, 3, 1), Value::number(70));  // East hidden
  auto [cache, map] = without_field(*b.wb.pivot_cache(1), 1);  // City goes
  int calls = 0;
  auto done = b.wb.replace_pivot_cache(2, cache, map, {}, [&](PivotTable& t) {
    ++calls;
    t.rows.push_back(axis(0));  // Region was field 0 before and after
  });
  ASSERT_EQ(error_of(done), "ok");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b.wb.pivot_cache(1)->fields.size(), 3u);
  // PivotTable2 lost City from its rows and took Region; Month, now field 2,
  // stays its report filter.
  ASSERT_EQ(b.def(2).rows.size(), 1u);
  EXPECT_EQ(b.def(2).rows[0].field, 0u);
  ASSERT_EQ(b.def(2).filters.size(), 1u);
  EXPECT_EQ(b.def(2).filters[0].field, 2u);
  // PivotTable1 keeps its hidden item (Region was not rebuilt) and was not adjusted.
  ASSERT_EQ(b.def(1).rows.size(), 1u);
  EXPECT_EQ(b.def(1).rows[0].hidden_items, pivot::ItemSet{0});

  // A rebuilt field keeps its place but loses its item-based settings.
  PivotCache same = *b.wb.pivot_cache(1);
  ASSERT_EQ(error_of(b.wb.replace_pivot_cache(1, same, {0, 1, 2}, {0})), "ok");
  ASSERT_EQ(b.def(1).rows.size(), 1u);
  EXPECT_TRUE(b.def(1).rows[0].hidden_items.empty());
}

TEST(PivotReplace, RefusalsPutCacheAndSheetListsBack) {
  OpsBook b;
  // A table on another cache on the same sheet is in the saved list.
  auto other = b.wb.create_pivot(PivotSource::range("Data", 0, 0, 5, 2), b.report, 30, 0, layout({0}));
  ASSERT_TRUE(other) << error_of(other);
  const std::string before = b.json();

  // No cache with the id: nothing copied or changed.
  PivotCache missing = *b.wb.pivot_cache(1);
  missing.id = 40;
  EXPECT_EQ(error_of(b.wb.replace_pivot_cache(1, missing, {0, 1, 2, 3}, {})), "invalid pivot table: no cache");
  EXPECT_TRUE(b.json() == before);

  // The second user fails validation (its adjustment uses a field twice):
  // the first, already renumbered, comes back as well.
  auto [cache, map] = without_field(*b.wb.pivot_cache(1), 1);
  auto refused = b.wb.replace_pivot_cache(2, cache, map, {}, [](PivotTable& t) { t.rows.push_back(axis(2)); });
  EXPECT_EQ(error_of(refused), "invalid pivot table: field 2 is used twice");
  EXPECT_TRUE(b.json() == before);

  // Rendering refused: typed text below PivotTable1, whose rows grow.
  b.put(b.report, 8, 0, "typed");
  const std::string typed = b.json();
  PivotCache more = *b.wb.pivot_cache(1);
  auto adjust = [](PivotTable& t) { t.rows.push_back(axis(1)); };
  EXPECT_EQ(error_of(b.wb.replace_pivot_cache_with(1, more, {0, 1, 2, 3}, {{0, 1}, {0, 1, 2, 3}, {}, {0, 1, 2}}, adjust)),
            "a pivot table cannot overwrite the cells R9C1:R9C1");
  EXPECT_TRUE(b.json() == typed);

  // No pivot table on the cache: it is still replaced.
  (*b.wb.sheet_data_mut(b.report))->pivots.resize(1);  // PivotTable1 only, on cache 1
  PivotCache lone = *b.wb.pivot_cache(2);
  lone.stale = true;
  ASSERT_EQ(error_of(b.wb.replace_pivot_cache(1, lone, {0, 1, 2}, {})), "ok");
  EXPECT_TRUE(b.wb.pivot_cache(2)->stale);
}

// ---- two pivot tables on one cache, driven by a table of operations ----------

TEST(PivotOperations, EveryRefusalLeavesTheSnapshotUnchanged) {
  OpsBook b;
  b.put(b.report, 60, 0, "typed");
  const auto id_of = [](const auto& r) { return r ? "ok " + std::to_string(r->first) : r.error().to_string(); };
  const auto num = [](auto n) { return std::to_string(n); };
  const CellCoord sales{S0, 2, 2};
  // Each row: what it sets up (cells typed, a cache marked stale) before the
  // snapshot is taken, the operation, and its answer ("ok", "ok {id}", a
  // count, or the error; none: any refusal).
  struct Row {
    const char* desc;
    std::function<void()> setup;
    std::function<std::string()> op;
    const char* want;
  };
  const Row rows[] = {
      {"create on the same source", {}, [&] { return id_of(b.wb.create_pivot(b.source, b.report, 20, 0, layout({0}))); },
       "ok 3"},
      {"it shares the cache", {}, [&] { return num(b.def(3).cache_id) + "/" + num(b.wb.pivot_caches.size()); }, "1/1"},
      {"create on a stale source",
       [&] {
         b.put(S0, sales.row, sales.col, "21");
         b.wb.mark_pivot_sources_stale(std::span(&sales, 1));
       },
       [&] { return id_of(b.wb.create_pivot(b.source, b.report, 20, 4, layout({0}))); }, "ok 4"},
      {"which reads a cache of its own", {}, [&] { return num(b.def(4).cache_id); }, "2"},
      {"update with another's name in other case", {},
       [&] {
         PivotTable d = b.def(1);
         d.name = "pIvOtTaBlE2";
         return error_of(b.wb.update_pivot(1, d));
       },
       "invalid pivot table: the name \"pIvOtTaBlE2\" is taken"},
      {"update with an unknown field", {},
       [&] {
         PivotTable d = b.def(1);
         d.values.push_back(sum_of(17));
         return error_of(b.wb.update_pivot(1, d));
       },
       "invalid pivot table: no field 17"},
      {"copy with a report-filter choice", {},
       [&] { return id_of(b.wb.copy_pivot(2, b.report, 30, 0, std::pair{3u, 0u})); }, "ok 5"},
      {"copy with a choice on a row field", {},
       [&] { return id_of(b.wb.copy_pivot(2, b.report, 40, 0, std::pair{1u, 0u})); },
       "invalid pivot table: the field is not a filter"},
      {"copy of an unknown table", {}, [&] { return id_of(b.wb.copy_pivot(12, b.report, 40, 0, std::nullopt)); },
       "unknown pivot table 12"},
      {"move onto typed values", {}, [&] { return error_of(b.wb.move_pivot(1, b.report, 58, 0)); },
       "a pivot table cannot overwrite the cells R61C1:R61C1"},
      {"move onto another table's location", {}, [&] { return error_of(b.wb.move_pivot(1, b.report, 19, 0)); },
       "a pivot table cannot overwrite the cells R21C1:R23C2"},
      {"move by one row", {}, [&] { return error_of(b.wb.move_pivot(1, b.report, 3, 0)); }, "ok"},
      {"refresh after a header changed in ASCII case", [&] { b.put(S0, 0, 2, "SALES"); },
       [&] { return error_of(b.wb.refresh_pivot(2)); }, "ok"},
      {"the value fields stay", {}, [&] { return num(b.def(1).values.size() + b.def(2).values.size()); }, "2"},
      {"refresh after a header changed in other case", [&] { b.put(S0, 0, 0, "RÉGION"); },
       [&] { return error_of(b.wb.refresh_pivot(1)); }, "ok"},
      {"the region rows are gone", {}, [&] { return num(b.def(1).rows.size() + b.def(3).rows.size()); }, "0"},
      {"update refused by typed text", [&] { b.put(b.report, 7, 0, "more"); },
       [&] {
         PivotTable d = b.def(1);
         d.rows.push_back(axis(1));
         return error_of(b.wb.update_pivot(1, d));
       },
       nullptr},
      {"refresh of an unknown table", {}, [&] { return error_of(b.wb.refresh_pivot(77)); }, "unknown pivot table 77"},
      {"change of source to nowhere", {},
       [&] { return error_of(b.wb.change_pivot_source(2, PivotSource::Table{"Nowhere"})); },
       "invalid pivot table: the source range does not exist"},
      {"change of source of one of two", {},
       [&] { return error_of(b.wb.change_pivot_source(2, PivotSource::range("Data", 0, 0, 5, 3))); }, "ok"},
      {"the other keeps the old cache", {}, [&] { return num(b.def(1).cache_id) + "/" + num(b.def(2).cache_id); },
       "1/3"},
      {"replace with a table using a field twice", {},
       [&] {
         PivotCache c = *b.wb.pivot_cache(1);
         return error_of(b.wb.replace_pivot_cache(1, c, {0, 1, 2, 3}, {}, [](PivotTable& t) {
           t.rows.push_back(axis(1));
           t.cols.push_back(axis(1));
         }));
       },
       "invalid pivot table: field 1 is used twice"},
      {"replace of an unknown cache", {},
       [&] {
         PivotCache c = *b.wb.pivot_cache(1);
         c.id = 99;
         return error_of(b.wb.replace_pivot_cache(1, c, {0, 1, 2, 3}, {}));
       },
       "invalid pivot table: no cache"},
      {"delete an unknown table", {}, [&] { return error_of(b.wb.delete_pivot(42)); }, "unknown pivot table 42"},
      {"delete one of three on cache 1", {}, [&] { return error_of(b.wb.delete_pivot(1)); }, "ok"},
      {"cache 1 stays", {}, [&] { return num(b.wb.pivot_cache(1) != nullptr); }, "1"},
      {"delete the others on it", {},
       [&] { return error_of(b.wb.delete_pivot(3)) + "/" + error_of(b.wb.delete_pivot(5)); }, "ok/ok"},
      {"cache 1 is gone with its last table", {}, [&] { return num(b.wb.pivot_cache(1) == nullptr); }, "1"},
      {"delete the rest", {},
       [&] { return error_of(b.wb.delete_pivot(2)) + "/" + error_of(b.wb.delete_pivot(4)); }, "ok/ok"},
      {"no cache is left", {}, [&] { return num(b.wb.pivot_caches.size()); }, "0"},
  };
  for (const Row& r : rows) {
    if (r.setup) r.setup();
    const std::string before = b.json();
    const std::string got = r.op();
    const bool refused = !got.starts_with("ok") && !std::isdigit(static_cast<unsigned char>(got.front()));
    if (r.want) {
      EXPECT_EQ(got, r.want) << r.desc;
    } else {
      EXPECT_TRUE(refused) << r.desc << ": " << got;
    }
    if (refused) {
      EXPECT_TRUE(b.json() == before) << r.desc;
    }
  }
}

}  // namespace
}  // namespace model_sheet

// The workbook's slicers: inserting and naming (the naming table, bounded
// cache-name search, ids past the 32-bit top), the checks of a whole state
// in their order, pruning, anchors under row edits, table slicer items and
// selection, pivot slicer items and selection over three pivot tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using slicer::SlicerItem;
using slicer::SlicerSource;
using slicer::SlicerState;
constexpr SheetId S0{0};

void put(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view input) {
  ASSERT_TRUE(wb.set_input(CellCoord{S0, row, col}, input).has_value()) << input;
}

ChartAnchor one_cell(std::uint32_t row, std::uint32_t col) {
  return ChartAnchor{ChartAnchor::OneCell{chart::CellOffset{col, row, 0, 0}, 1828800, 2524125}};
}

SlicerSource table_source(std::uint32_t table, std::uint32_t column) {
  return SlicerSource{SlicerSource::Table{table, column}};
}

// A table "Sales" (id 1) over A1:C{1+n}: Region, Amount, Flag.
Workbook sales(const std::vector<std::string>& regions, bool with_filter = true) {
  Workbook wb;
  put(wb, 0, 0, "Region");
  put(wb, 0, 1, "Amount");
  put(wb, 0, 2, "Flag");
  for (std::uint32_t i = 0; i < regions.size(); ++i) {
    if (!regions[i].empty()) put(wb, i + 1, 0, regions[i]);
    put(wb, i + 1, 1, std::to_string(i + 1));
    put(wb, i + 1, 2, i % 2 ? "y" : "n");
  }
  tables::Table t = tables::Table::make(1, "Sales", 0, 0, static_cast<std::uint32_t>(regions.size()), 2,
                                        {"Region", "Amount", "Flag"});
  if (!with_filter) t.auto_filter.reset();
  EXPECT_TRUE(wb.set_tables(S0, {t}).has_value());
  return wb;
}

std::string items(const std::vector<SlicerItem>& list) {
  std::string out;
  for (const SlicerItem& i : list) out += i.name + (i.selected ? "+" : "-") + (i.has_data ? "d" : "") + " ";
  return out;
}

std::string err(const std::expected<void, Error>& r) { return r ? "ok" : r.error().to_string(); }

TEST(SlicerLifeCycle, InsertNamesAndNumbers) {
  Workbook wb = sales({"East", "West"});
  auto a = wb.insert_slicer(S0, table_source(1, 1), one_cell(1, 5));
  auto b = wb.insert_slicer(S0, table_source(1, 1), one_cell(3, 5));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, 1u);
  EXPECT_EQ(*b, 2u);
  ASSERT_EQ(wb.slicers(S0).size(), 2u);
  EXPECT_EQ(wb.slicers(S0)[0].name, "Region");
  EXPECT_EQ(wb.slicers(S0)[1].name, "Region 1");
  EXPECT_EQ(wb.slicers(S0)[1].cache, "Slicer_Region1");
  EXPECT_EQ(wb.slicer_caches[0].name, "Slicer_Region");
  EXPECT_EQ(wb.slicers(S0)[0].style, "SlicerStyleLight1");
  EXPECT_EQ(wb.slicers(S0)[0].caption, "Region");
  EXPECT_EQ(wb.slicer_cache("SLICER_REGION1"), &wb.slicer_caches[1]);
  EXPECT_EQ(wb.slicer(2)->second.name, "Region 1");
  EXPECT_FALSE(wb.slicer(9));

  // A missing source changes nothing.
  const SlicerState before = wb.slicer_state();
  auto bad = wb.insert_slicer(S0, table_source(1, 9), one_cell(0, 0));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "invalid slicer: the source does not exist");
  EXPECT_EQ(wb.slicer_state(), before);
  auto unknown = wb.insert_slicer(SheetId{7}, table_source(1, 1), one_cell(0, 0));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code(), "unknown_sheet");
  EXPECT_EQ(wb.slicer_state(), before);
}

TEST(SlicerLifeCycle, CacheNames) {
  Workbook wb;
  ASSERT_TRUE(wb.define_name(DefinedName::make("Slicer_Taken", NameScope{NameScope::Workbook{}}, "1")));
  SlicerCache existing;
  existing.name = "slicer_region";
  wb.slicer_caches.push_back(existing);
  struct Case {
    std::string base;
    std::string want;
  };
  const std::string long_base(255, 'x');
  const Case cases[] = {
      {"Region", "Slicer_Region1"},  // another letter case is taken
      {"Taken", "Slicer_Taken1"},    // so is a defined name
      {"Ümsatz 2024/Q1", "Slicer_Ümsatz_2024_Q1"},
      {"%%", "Slicer___"},
      {"", "Slicer_Field"},
      {"x²", "Slicer_x²"},
      {long_base, "Slicer_" + std::string(228, 'x')},
  };
  for (const Case& c : cases) {
    const std::string got = wb.fresh_slicer_cache_name(c.base);
    EXPECT_EQ(got, c.want) << c.base;
    EXPECT_TRUE(engine_formula::ast::is_valid_name(got)) << got;
  }
  // Every stem the long name gives already taken: the numbered search ends.
  SlicerCache long_cache;
  long_cache.name = "Slicer_" + std::string(228, 'x');
  wb.slicer_caches.push_back(long_cache);
  const std::string numbered = wb.fresh_slicer_cache_name(long_base);
  EXPECT_EQ(numbered, long_cache.name + "1");
  EXPECT_TRUE(engine_formula::ast::is_valid_name(numbered));
}

TEST(SlicerLifeCycle, IdsPastTheTopTakeTheSmallestFree) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  SlicerState s = wb.slicer_state();
  s.sheets[0].second[0].id = 4294967295u;
  ASSERT_EQ(err(wb.set_slicer_state(s)), "ok");
  EXPECT_EQ(wb.next_slicer_id(), 1u);
  auto id = wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 7));
  ASSERT_TRUE(id) << id.error().to_string();
  EXPECT_EQ(*id, 1u);
  EXPECT_EQ(wb.next_slicer_id(), 2u);
}

TEST(SlicerLifeCycle, StateChecksInOrder) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.add_sheet("Two"));
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  const SlicerState good = wb.slicer_state();
  const Slicer base = good.sheets[0].second[0];
  auto with = [&](auto edit) {
    SlicerState s = good;
    edit(s);
    return err(wb.set_slicer_state(std::move(s)));
  };
  auto second = [&](SlicerState& s, auto edit) {
    Slicer x = base;
    x.id = 2;
    x.name = "Other";
    edit(x);
    s.sheets.emplace_back(SheetId{1}, std::vector<Slicer>{x});
  };
  struct Case {
    std::string desc;
    std::string want;
    std::function<void(SlicerState&)> edit;
  };
  const std::vector<Case> cases = {
      {"invalid cache name", "invalid slicer: invalid cache name \"A1\"",
       [](SlicerState& s) { s.caches[0].name = "A1"; }},
      {"duplicate cache", "invalid slicer: duplicate cache \"slicer_region\"",
       [](SlicerState& s) {
         s.caches.push_back(s.caches[0]);
         s.caches[1].name = "slicer_region";
       }},
      {"source gone", "invalid slicer: Slicer_Region: the source does not exist",
       [](SlicerState& s) { s.caches[0].source = table_source(9, 1); }},
      {"unknown sheet", Error::unknown_sheet(SheetId{5}).to_string(), [](SlicerState& s) { s.sheets[0].first = SheetId{5}; }},
      {"id on another sheet", "invalid slicer: duplicate slicer id 1",
       [&](SlicerState& s) { second(s, [](Slicer& x) { x.id = 1; }); }},
      {"id 0", "invalid slicer: duplicate slicer id 0", [](SlicerState& s) { s.sheets[0].second[0].id = 0; }},
      {"blank name", "invalid slicer: duplicate slicer name \"  \"",
       [](SlicerState& s) { s.sheets[0].second[0].name = "  "; }},
      {"name in other case", "invalid slicer: duplicate slicer name \"REGION\"",
       [&](SlicerState& s) { second(s, [](Slicer& x) { x.name = "REGION"; }); }},
      {"names compare untrimmed", "ok", [&](SlicerState& s) { second(s, [](Slicer& x) { x.name = " Region"; }); }},
      {"unknown cache", "invalid slicer: Region: unknown cache \"Nope\"",
       [](SlicerState& s) { s.sheets[0].second[0].cache = "Nope"; }},
      {"columns 0", "invalid slicer: Region: invalid columns or height",
       [](SlicerState& s) { s.sheets[0].second[0].columns = 0; }},
      {"columns 20001", "invalid slicer: Region: invalid columns or height",
       [](SlicerState& s) { s.sheets[0].second[0].columns = 20001; }},
      {"height 0", "invalid slicer: Region: invalid columns or height",
       [](SlicerState& s) { s.sheets[0].second[0].row_height = 0; }},
      {"edge values pass", "ok",
       [](SlicerState& s) {
         s.sheets[0].second[0].columns = 20000;
         s.sheets[0].second[0].row_height = 1;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with(c.edit), c.want) << c.desc;
    if (c.want != "ok") {
      EXPECT_EQ(wb.slicer_state(), good) << c.desc;
    } else {
      ASSERT_EQ(err(wb.set_slicer_state(good)), "ok");
    }
  }
  // An empty pair list removes every slicer and keeps the caches.
  ASSERT_EQ(err(wb.set_slicer_state(SlicerState{good.caches, {}})), "ok");
  EXPECT_TRUE(wb.all_slicers().empty());
  EXPECT_EQ(wb.slicer_caches.size(), 1u);
}

TEST(SlicerLifeCycle, PruneAfterTheTableGoes) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  EXPECT_FALSE(wb.prune_slicers());
  ASSERT_TRUE(wb.set_tables(S0, {}));
  EXPECT_TRUE(wb.prune_slicers());
  EXPECT_TRUE(wb.slicer_caches.empty());
  EXPECT_TRUE(wb.slicers(S0).empty());
  EXPECT_FALSE(wb.prune_slicers());
}

TEST(SlicerLifeCycle, PruneDropsUnusedCaches) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 2), one_cell(0, 7)));
  SlicerState s = wb.slicer_state();
  s.sheets[0].second.pop_back();
  ASSERT_EQ(err(wb.set_slicer_state(s)), "ok");
  EXPECT_TRUE(wb.prune_slicers());
  ASSERT_EQ(wb.slicer_caches.size(), 1u);
  EXPECT_EQ(wb.slicer_caches[0].name, "Slicer_Region");
}

TEST(SlicerLifeCycle, AnchorsFollowRowEdits) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(4, 5)));
  ASSERT_TRUE(wb.insert_rows(S0, 0, 2));
  const auto& a = std::get<ChartAnchor::OneCell>(wb.slicers(S0)[0].anchor.value);
  EXPECT_EQ(a.from.row, 6u);
  ASSERT_TRUE(wb.delete_cols(S0, 0, 1));
  EXPECT_EQ(std::get<ChartAnchor::OneCell>(wb.slicers(S0)[0].anchor.value).from.col, 4u);
}

TEST(SlicerLifeCycle, SnapshotRoundTripAndStrictLoad) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  auto snap = wb.to_snapshot();
  auto back = Workbook::from_snapshot(snap);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->slicer_state(), wb.slicer_state());
  snap.sheets[0].slicers[0].columns = 0;
  auto refused = Workbook::from_snapshot(snap);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid slicer: Region: invalid columns or height");
}

// ---- table slicer items ------------------------------------------------------------

TEST(TableSlicerItems, DistinctValuesSortedBlankLast) {
  Workbook wb = sales({"East", "West", "east", ""});
  EXPECT_EQ(items(wb.table_slicer_items(S0, 1, 0)), "East+d West+d +d ");
  EXPECT_TRUE(wb.table_slicer_items(S0, 9, 0).empty());
  // A values filter on the column keeping "West".
  ASSERT_TRUE(wb.set_table_filter_column(S0, 1, 0, sortfilter::Filter(sortfilter::Filter::Values{{"West"}})));
  EXPECT_EQ(items(wb.table_slicer_items(S0, 1, 0)), "East-d West+d -d ");
  // Another column hides every "West" row: still listed, without data.
  ASSERT_TRUE(wb.set_table_filter_column(S0, 1, 0, std::nullopt));
  ASSERT_TRUE(wb.set_table_filter_column(S0, 1, 2, sortfilter::Filter(sortfilter::Filter::Values{{"n"}})));
  EXPECT_EQ(items(wb.table_slicer_items(S0, 1, 0)), "East+d West+ + ");
}

TEST(TableSlicerItems, HeaderTotalsAndRowsPastTheUsedRange) {
  Workbook wb;
  put(wb, 0, 0, "H");
  put(wb, 1, 0, "a");
  put(wb, 9, 0, "total");
  tables::Table t = tables::Table::make(1, "T", 0, 0, 9, 0, {"H"});
  t.totals_row = true;
  t.auto_filter.reset();
  ASSERT_TRUE(wb.set_tables(S0, {t}));
  EXPECT_EQ(items(wb.table_slicer_items(S0, 1, 0)), "a+d +d ");
  // Data rows beyond the last used row: the first data row alone.
  Workbook empty;
  put(empty, 0, 0, "H");
  ASSERT_TRUE(empty.set_tables(S0, {tables::Table::make(1, "T", 0, 0, 20, 0, {"H"})}));
  EXPECT_EQ(items(empty.table_slicer_items(S0, 1, 0)), "+d ");
}

TEST(TableSlicerItems, KeysUseFullLowerCase) {
  Workbook wb = sales({"ΟΔΟΣ", "οδοσ", "İ", "i\xCC\x87", "I"});
  EXPECT_EQ(items(wb.table_slicer_items(S0, 1, 0)), "I+d İ+d ΟΔΟΣ+d ");
}

// The items of a column without a filter are kept between readings and
// brought up to date with the rows written since; after every kind of edit
// they equal the items read afresh.
TEST(TableSlicerItems, KeptItemsFollowEveryEdit) {
  std::vector<std::string> regions;
  const char* names[] = {"East", "West", "east", "North", "", "WEST", "South", "East"};
  for (std::uint32_t i = 0; i < 40; ++i) regions.push_back(names[i % 8]);
  regions[3] = "Lone";  // the only row of its item
  Workbook wb = sales(regions);
  const auto set = [&](std::uint32_t row, std::uint32_t col, std::string_view input) {
    return [=](Workbook& w) { put(w, row, col, input); };
  };
  const StyleId two_places = [&] {
    CellStyle s;
    s.number_format = "0.00";
    return wb.intern_style(s);
  }();
  struct Step {
    std::string desc;
    std::function<void(Workbook&)> edit;
  } steps[] = {
      {"nothing", [](Workbook&) {}},
      {"the first row of an item in other case", set(1, 0, "EAST")},
      {"the only row of an item", set(4, 0, "Gone")},
      {"an item's first row leaves it", set(2, 0, "north")},
      {"a row left blank", [](Workbook& w) { ASSERT_TRUE(w.clear(CellCoord{S0, 7, 0})); }},
      {"a number in a text column", set(8, 0, "5")},
      {"a row joins an item before its first row", set(1, 0, "South")},
      {"one cell twice", [](Workbook& w) {
         put(w, 10, 0, "Twice");
         put(w, 10, 0, "Thrice");
       }},
      {"the amounts' last row", set(40, 1, "1")},
      {"a number format on an amount", [&](Workbook& w) { ASSERT_TRUE(w.set_style(CellCoord{S0, 5, 1}, two_places)); }},
      {"a batch of writes", [](Workbook& w) {
         w.begin_batch();
         put(w, 12, 0, "Batch");
         put(w, 13, 0, "batch");
         (void)w.end_batch();
       }},
      {"more rows than are followed", [](Workbook& w) {
         for (std::uint32_t r = 1; r <= 40; ++r) put(w, r, 0, r % 3 ? "Many" : "Few");
         for (std::uint32_t r = 1; r <= 40; ++r) put(w, r, 0, r % 5 ? "many" : "Some");
       }},
      {"a row past the used range", set(41, 0, "Past")},
      {"a formula's value", [](Workbook& w) {
         put(w, 20, 0, "=C20&\"!\"");
         put(w, 20, 2, "changed");
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.desc);
    for (std::uint32_t col : {0u, 1u}) (void)wb.table_slicer_items(S0, 1, col);
    step.edit(wb);
    for (std::uint32_t col : {0u, 1u}) {
      const std::string kept = items(wb.table_slicer_items(S0, 1, col));
      slicer::forget_kept_items();
      EXPECT_EQ(kept, items(wb.table_slicer_items(S0, 1, col))) << "column " << col;
    }
  }
}

// ---- table slicer selection --------------------------------------------------------

TEST(TableSlicerSelection, FilterCarriesTheItemsSpelling) {
  Workbook wb = sales({"East", "West", "North", ""}, false);
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  auto r = wb.set_slicer_selection("slicer_region", std::vector<std::string>{"east", "WEST", "Nowhere"});
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->rows, (std::vector<std::uint32_t>{3, 4}));
  // The table got an AutoFilter over its header and data rows.
  const auto f = wb.tables(S0).to_vector()[0].auto_filter;
  ASSERT_TRUE(f);
  EXPECT_EQ(*cj::write(f->columns[0].filter), R"({"kind":"values","values":["East","West"]})");
  EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), "East+d North-d West+d -d ");
  // Every item named, in any case: no filter.
  ASSERT_TRUE(wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{"", "NORTH", "west", "east"}));
  EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), "East+d North+d West+d +d ");
  // An empty list selects nothing.
  auto none = wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->rows.size(), 4u);
  EXPECT_EQ(*cj::write(wb.tables(S0).to_vector()[0].auto_filter->columns[0].filter),
            R"({"kind":"values","values":[]})");
  ASSERT_TRUE(wb.set_slicer_selection("Slicer_Region", std::nullopt));
  EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), "East+d North+d West+d +d ");
}

TEST(TableSlicerSelection, Refusals) {
  Workbook wb = sales({"East"});
  ASSERT_TRUE(wb.insert_slicer(S0, table_source(1, 1), one_cell(0, 5)));
  auto unknown = wb.set_slicer_selection("Nope", std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "invalid slicer: unknown slicer cache \"Nope\"");
  wb.slicer_caches[0].source = table_source(1, 9);
  EXPECT_EQ(wb.set_slicer_selection("Slicer_Region", std::nullopt).error().to_string(),
            "invalid slicer: the column is gone");
  wb.slicer_caches[0].source = table_source(5, 1);
  EXPECT_EQ(wb.set_slicer_selection("Slicer_Region", std::nullopt).error().code(), "unknown_table");
}

// ---- pivot slicers -----------------------------------------------------------------

// A pivot cache over Region (East, North, West, blank) and Amount, with
// three pivot tables: Region on rows (A), as a page field (B), on neither (C).
struct PivotBook {
  Workbook wb;
  PivotBook() {
    const char* rows[][2] = {{"Region", "Amount"}, {"East", "1"}, {"North", "2"}, {"West", "3"}, {"", "4"}};
    for (std::uint32_t r = 0; r < 5; ++r) {
      if (*rows[r][0]) put(wb, r, 0, rows[r][0]);
      put(wb, r, 1, rows[r][1]);
    }
    const pivot::PivotSource source = pivot::PivotSource::Range{"Sheet1", 0, 0, 4, 1};
    pivot::PivotCache cache;
    cache.id = 1;
    cache.source = source;
    auto read = wb.read_pivot_source(source);
    EXPECT_TRUE(read) << (read ? "" : read.error().to_string());
    cache.fields = read->first;
    cache.records = pivot::Shared<std::vector<pivot::Record>>(std::move(read->second));
    wb.set_pivot_caches({cache});
    std::vector<PivotTable> list;
    for (std::uint32_t i = 0; i < 3; ++i) {
      PivotTable t(i + 1, "P" + std::to_string(i + 1), 1, 10, i * 4);
      pivot::DataField d;
      d.field = 1;
      t.values.push_back(d);
      if (i == 0) {
        pivot::AxisField a;
        a.field = 0;
        t.rows.push_back(a);
      } else if (i == 1) {
        pivot::PageField pf;
        pf.field = 0;
        t.filters.push_back(pf);
      }
      list.push_back(std::move(t));
    }
    EXPECT_TRUE(wb.set_pivots(S0, list));
  }
};

TEST(PivotSlicers, ItemsAndSelectionOverThreePivotTables) {
  PivotBook b;
  Workbook& wb = b.wb;
  auto id = wb.insert_slicer(S0, SlicerSource{SlicerSource::Pivot{1, 0, {1, 2, 3}}}, one_cell(0, 14));
  ASSERT_TRUE(id) << id.error().to_string();
  EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), "East+d North+d West+d +d ");
  wb.slicer_caches[0].sort = slicer::SlicerSort::Descending;
  EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), "West+d North+d East+d +d ");

  struct Case {
    std::string desc;
    std::optional<std::vector<std::string>> selected;
    std::string items;
    std::size_t hidden;
  };
  const Case cases[] = {
      {"two of four", std::vector<std::string>{"east", "WEST"}, "West+d North-d East+d -d ", 2},
      {"all, any case", std::vector<std::string>{"", "NORTH", "west", "East"}, "West+d North+d East+d +d ", 0},
      {"none", std::vector<std::string>{}, "West-d North-d East-d -d ", 4},
      {"cleared", std::nullopt, "West+d North+d East+d +d ", 0},
  };
  for (const Case& c : cases) {
    auto r = wb.set_slicer_selection("Slicer_Region", c.selected);
    ASSERT_TRUE(r) << c.desc << ": " << r.error().to_string();
    EXPECT_TRUE(r->rows.empty()) << c.desc;
    EXPECT_EQ(items(wb.slicer_items("Slicer_Region")), c.items) << c.desc;
    EXPECT_EQ(wb.slicer_caches[0].hidden.size(), c.hidden) << c.desc;
    const auto& pivots = wb.pivots(S0);
    EXPECT_EQ(pivots[0].rows[0].hidden_items, wb.slicer_caches[0].hidden) << c.desc;
    const bool all = std::holds_alternative<pivot::PageSelection::All>(pivots[1].filters[0].selected);
    EXPECT_EQ(all, c.hidden == 0) << c.desc;
    EXPECT_EQ(pivots[2].field_filters.size(), c.hidden == 0 ? 0u : 1u) << c.desc;
  }
}

TEST(PivotSlicers, Connections) {
  PivotBook b;
  Workbook& wb = b.wb;
  ASSERT_TRUE(wb.insert_slicer(S0, SlicerSource{SlicerSource::Pivot{1, 0, {3}}}, one_cell(0, 14)));
  ASSERT_TRUE(wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{"East"}));
  EXPECT_EQ(wb.pivots(S0)[2].field_filters.size(), 1u);
  auto r = wb.set_slicer_connections("Slicer_Region", {2, 1, 2});
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(wb.slicer_caches[0].source.as_pivot()->pivots, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(wb.pivots(S0)[2].field_filters.empty());
  EXPECT_EQ(wb.pivots(S0)[0].rows[0].hidden_items, wb.slicer_caches[0].hidden);
  EXPECT_EQ(wb.set_slicer_connections("Slicer_Region", {9}).error().to_string(),
            "invalid slicer: connect pivot tables of the same cache only");
  ASSERT_TRUE(wb.set_slicer_connections("Slicer_Region", {}));
  EXPECT_TRUE(wb.pivots(S0)[0].rows[0].hidden_items.empty());
}

}  // namespace
}  // namespace model_sheet

// The pivot table the pivot command and reply tests share, and the
// workbook's snapshot text they compare before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calc_core/document/document.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::testing {

// Two states are equal when their texts are, which lets a test compare the whole workbook without
// naming its parts.
inline std::string pivot_snapshot(const CalcDocument& doc) {
  return model_sheet::snapshot::write(doc.workbook.to_snapshot());
}


// Data!A1:C4 (Region, City, Sales) summed by region on Report!A1, on cache 1.
struct PivotBook {
  CalcDocument doc;
  SheetId data{0};
  SheetId report;

  // The order counts: the cells come first, the cache reads them, the table refers to cache 1, and
  // rendering needs both. Checks are EXPECT because ASSERT can't be used in a constructor.
  PivotBook() {
    Workbook& wb = doc.workbook;
    EXPECT_TRUE(wb.rename_sheet(data, "Data"));
    report = wb.add_sheet("Report")->sheet;
    const char* cells[][3] = {{"Region", "City", "Sales"}, {"East", "A", "10"}, {"West", "B", "20"}, {"East", "C", "5"}};
    for (std::uint32_t r = 0; r < 4; ++r)
      for (std::uint32_t c = 0; c < 3; ++c) put(r, c, cells[r][c]);
    // Corners are zero-based and inclusive: rows 0 to 3 and columns 0 to 2 are A1:C4.
    add_cache(1, model_sheet::pivot::PivotSource::range("Data", 0, 0, 3, 2));
    model_sheet::PivotTable t(1, "PivotTable1", 1, 0, 0);
    model_sheet::pivot::AxisField row;
    // Fields are numbered by source column: 0 is Region on the rows, 1 City as the filter, 2 Sales
    // as the value.
    row.field = 0;
    t.rows.push_back(row);
    t.values.push_back(model_sheet::pivot::DataField{"", std::nullopt, {}, 2, model_sheet::pivot::AggFunc::Sum});
    t.filters.push_back(model_sheet::pivot::PageField{model_sheet::pivot::PageSelection::All{}, 1});
    EXPECT_TRUE(wb.set_pivots(report, {t}));
    const std::pair<SheetId, std::uint32_t> one{report, 1};
    auto rendered = wb.render_pivots(std::span(&one, 1));
    EXPECT_TRUE(rendered) << rendered.error().to_string();
  }
  // A failed ASSERT here ends only this call, not the calling test.
  void put(std::uint32_t r, std::uint32_t c, const std::string& text) {
    ASSERT_TRUE(doc.workbook.set_input(CellCoord{data, r, c}, text));
  }
  void add_cache(std::uint32_t id, model_sheet::pivot::PivotSource source) {
    model_sheet::PivotCache cache;
    cache.id = id;
    cache.source = source;
    // A source that can't be read still gives a cache, without fields or records; the failed
    // refresh test relies on this.
    if (auto read = doc.workbook.read_pivot_source(source)) {
      cache.fields = std::move(read->first);
      cache.records = std::move(read->second);
    }
    std::vector<model_sheet::PivotCache> caches = doc.workbook.pivot_caches;
    caches.push_back(std::move(cache));
    doc.workbook.set_pivot_caches(std::move(caches));
  }
  // The first value cell of the output (row, col).
  std::pair<std::uint32_t, std::uint32_t> value_cell() const {
    const auto* out = doc.workbook.pivot_output(1);
    EXPECT_TRUE(out);
    // The first value in output order is taken, with (0, 0) if there is none.
    for (const auto& cell : out->cells)
      if (cell.role == model_sheet::pivot::CellRole::Value) return {cell.row, cell.col};
    return {0, 0};
  }
};

}  // namespace calc_core::testing

// A workbook for the tests of pivot cache edits: one cache of sales records
// (Region, City, Date, Sales, Units) shared by two rendered pivot tables on
// two sheets, and a second cache with a table of its own beside the first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::edit_fixture {

using pivot::AxisField;
using pivot::DataField;
using pivot::Item;
using pivot::PivotSource;
using pivot::Record;

inline constexpr SheetId S0{0};
enum Field : std::uint32_t { Region, City, Date, Sales, Units };

inline Item T(const char* s) { return Item::text(s); }
inline Item N(double x) { return Item::number(x); }

// Serials of 1 Jan 2024, 15 Feb 2024, 1 May 2024, 1 Jan 2025, 12 Feb 2025,
// 23 May 2025, 31 Aug 2025, 9 Dec 2025.
inline PivotCache sales_cache(std::uint32_t id = 1) {
  PivotCache c;
  c.id = id;
  c.source = PivotSource::range("Data", 0, 0, 8, 4);
  for (const char* n : {"Region", "City", "Date", "Sales", "Units"}) c.fields.emplace_back(n);
  c.fields[Date].number_format = "m/d/yyyy";
  std::vector<Record> r = {{T("East"), T("A"), N(45292), N(10), N(1)},  {T("East"), T("B"), N(45337), N(20), N(2)},
                           {T("West"), T("C"), N(45413), N(30), N(3)},  {T("West"), T("D"), N(45658), N(40), N(4)},
                           {T("North"), T("E"), N(45700), N(5), N(5)},  {T("South"), T("F"), N(45800), N(15), N(6)},
                           {T("East"), T("A"), N(45900), N(25), N(7)},  {T("North"), T("E"), N(46000), N(35), N(8)}};
  c.records = std::move(r);
  c.normalize();
  return c;
}

inline AxisField axis(std::uint32_t field) {
  AxisField a;
  a.field = field;
  return a;
}
inline DataField sum_of(std::uint32_t field) {
  DataField d;
  d.field = field;
  return d;
}

// Table 1 on Sheet1 at A3: Region on rows, Sum of Sales. Table 2 on Sheet2
// at A3, same cache: Date on rows (its first item hidden), Sum of Units.
// Table 3 on Sheet1 at H3 on cache 2: City on rows, Sum of Sales.
struct Book {
  Workbook wb;
  SheetId s2{0};
  Book() {
    auto added = wb.add_sheet("Sheet2");
    EXPECT_TRUE(added.has_value());
    if (added) s2 = added->sheet;
    wb.set_pivot_caches({sales_cache(1), sales_cache(2)});
    PivotTable t1(1, "PivotTable1", 1, 2, 0);
    t1.rows = {axis(Region)};
    t1.values = {sum_of(Sales)};
    PivotTable t3(3, "PivotTable3", 2, 2, 7);
    t3.rows = {axis(City)};
    t3.values = {sum_of(Sales)};
    PivotTable t2(2, "PivotTable2", 1, 2, 0);
    AxisField dates = axis(Date);
    dates.hidden_items = {0};
    t2.rows = {dates};
    t2.values = {sum_of(Units)};
    EXPECT_TRUE(wb.set_pivots(S0, {t1, t3}));
    EXPECT_TRUE(wb.set_pivots(s2, {t2}));
    const std::vector<std::pair<SheetId, std::uint32_t>> all = {{S0, 1}, {S0, 3}, {s2, 2}};
    auto r = wb.render_pivots(all);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  }
  const PivotCache& cache(std::uint32_t id = 1) const { return *wb.pivot_cache(id); }
  const PivotTable& table(std::uint32_t id) const { return *wb.pivot(id)->second; }
  std::string snapshot() const { return snapshot::write(wb.to_snapshot()); }
};

inline std::vector<std::string> field_names(const PivotCache& c) {
  std::vector<std::string> out;
  for (const auto& f : c.fields) out.push_back(f.name);
  return out;
}

inline std::vector<std::uint32_t> axis_fields(const std::vector<AxisField>& axis) {
  std::vector<std::uint32_t> out;
  for (const auto& a : axis) out.push_back(a.field);
  return out;
}

inline std::vector<std::string> labels(const PivotCache& c, std::uint32_t field) {
  std::vector<std::string> out;
  for (const Item& it : *c.fields[field].shared_items) out.push_back(it.label(std::nullopt));
  return out;
}

// Whether some cell of the first 60 rows and 10 columns of the sheet shows
// the text.
inline bool shows(const Workbook& wb, SheetId sheet, const std::string& text) {
  for (std::uint32_t r = 0; r < 60; ++r)
    for (std::uint32_t c = 0; c < 10; ++c)
      if (wb.value(CellCoord{sheet, r, c}) == engine_formula::Value::from_text(text)) return true;
  return false;
}

template <class R>
std::string outcome(const R& r) {
  return r ? "ok" : r.error().to_string();
}

}  // namespace model_sheet::edit_fixture

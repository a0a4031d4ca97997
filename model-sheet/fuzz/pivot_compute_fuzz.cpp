// Fuzz target of pivot computation: the bytes choose a table over a small
// cache (axis fields, layouts, subtotals, sorts, hidden and collapsed items,
// data fields with any summary function and show-values-as mode, report
// filters, options and an anchor anywhere, the sheet's edges included).
// Computing never crashes; a table that computes lies on the sheet within
// the cell limit, its cells are in sheet order, one per position, inside
// its rectangle, and `cell` finds each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model_sheet/pivot/compute/output.h"

namespace {

namespace pv = model_sheet::pivot;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::uint32_t u32() { return std::uint32_t{next()} << 24 | std::uint32_t{next()} << 16 | next() << 8 | next(); }
};

const pv::PivotCache& cache() {
  static const pv::PivotCache c = [] {
    pv::PivotCache c;
    c.id = 1;
    c.source = pv::PivotSource::Name{"N"};
    for (const char* n : {"Region", "City", "Year", "Sales", "Note"}) c.fields.emplace_back(n);
    std::vector<pv::Record> rows;
    const char* cities[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 30; ++i) {
      pv::Item note = i % 7 == 0 ? pv::Item::error("#DIV/0!") : i % 5 == 0 ? pv::Item() : pv::Item::text("n");
      rows.push_back({pv::Item::text(i % 3 ? "East" : "West"), pv::Item::text(cities[i % 5]),
                      pv::Item::number(2020 + i % 4), pv::Item::number(i % 6 - 2), note});
    }
    c.records = std::move(rows);
    c.normalize();
    return c;
  }();
  return c;
}

pv::AxisField axis(Bytes& b) {
  pv::AxisField a;
  a.field = b.next() % 6;  // 5 names no field
  a.layout = static_cast<pv::PivotLayout>(b.next() % 3);
  switch (b.next() % 3) {
    case 0: a.subtotals = pv::Subtotals::Automatic{}; break;
    case 1: a.subtotals = pv::Subtotals::None_{}; break;
    default: a.subtotals = pv::Subtotals::Custom{{static_cast<pv::AggFunc>(b.next() % 12), pv::AggFunc::Count}};
  }
  const std::uint8_t flags = b.next();
  a.subtotal_bottom = flags & 1;
  a.show_all_items = flags & 2;
  a.insert_blank_row = flags & 4;
  if (flags & 8) a.hidden_items = {b.next() % 6u};
  if (flags & 16) a.collapsed_items = {b.next() % 6u};
  if (flags & 32) a.sort = pv::SortOrder::ByValue{b.next() % 3u, bool(flags & 64)};
  if (flags & 128) a.sort = pv::SortOrder::Descending{};
  return a;
}

pv::ShowAs show_as(Bytes& b) {
  namespace s = pv::show_as;
  const std::uint32_t base = b.next() % 5;
  pv::BaseItem item = pv::BaseItem::Item{b.next() % 6u};
  if (const std::uint8_t k = b.next() % 3; k == 1) item = pv::BaseItem::Previous{};
  else if (k == 2) item = pv::BaseItem::Next{};
  switch (b.next() % 15) {
    case 0: return s::Normal{};
    case 1: return s::PercentOfTotal{};
    case 2: return s::PercentOfRow{};
    case 3: return s::PercentOfColumn{};
    case 4: return s::PercentOfParent{};
    case 5: return s::DifferenceFrom{base, item};
    case 6: return s::RunningTotal{base};
    case 7: return s::Rank{base};
    case 8: return s::PercentOfParentColumn{};
    case 9: return s::PercentOfParentTotal{base};
    case 10: return s::PercentOf{base, item};
    case 11: return s::PercentDifferenceFrom{base, item};
    case 12: return s::PercentRunningTotal{base};
    case 13: return s::RankAscending{base};
    default: return s::Index{};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes b{data, size};
  pv::PivotTable t(1, "P", 1, 0, 0);
  const std::uint8_t shape = b.next();
  for (int i = 0; i < shape % 3; ++i) t.rows.push_back(axis(b));
  for (int i = 0; i < shape / 3 % 3; ++i) t.cols.push_back(axis(b));
  for (int i = 0; i < shape / 9 % 4; ++i) {
    pv::DataField d;
    d.field = b.next() % 5;
    d.func = static_cast<pv::AggFunc>(b.next() % 12);
    d.show_as = show_as(b);
    t.values.push_back(d);
  }
  if (shape & 0x80) {
    pv::PageField p;
    p.field = b.next() % 5;
    if (const std::uint8_t k = b.next(); k & 1) p.selected = pv::PageSelection::Items{{k % 6u, k / 6 % 6u}};
    t.filters.push_back(p);
  }
  const std::uint8_t opts = b.next();
  t.options.grand_total_rows = opts & 1;
  t.options.grand_total_cols = opts & 2;
  t.options.repeat_labels = opts & 4;
  t.options.show_field_headers = opts & 8;
  t.options.values_in = opts & 16 ? pv::ValuesAxis::Rows : pv::ValuesAxis::Columns;
  if (opts & 32) t.options.values_position = b.next() % 4;
  if (opts & 64) t.options.empty_as = "-";
  if (opts & 128) t.options.error_as = "";
  t.location.r0 = b.u32();
  t.location.c0 = b.u32();
  t.location.r1 = b.u32();
  t.location.c1 = b.u32();
  if (b.next() == 0xA5) t.raw = pv::RawPivotXml{};

  const pv::PivotCache& c = cache();
  (void)t.passing_records(c);
  const auto out = t.compute(c);
  if (!out) return 0;
  const pv::PivotRect& r = out->table_rect;
  if (!out->blank_block && !out->cells.empty()) {
    check(r.r1 <= pv::kLastSheetRow && r.c1 <= pv::kLastSheetCol);
    check(out->cells.size() <= pv::kMaxPivotCells + 2 * t.filters.size());
  }
  for (std::size_t i = 0; i < out->cells.size(); ++i) {
    const pv::PivotCell& cell = out->cells[i];
    check(r.contains(cell.row, cell.col));
    if (i > 0) {
      const pv::PivotCell& prev = out->cells[i - 1];
      check(prev.row < cell.row || (prev.row == cell.row && prev.col < cell.col));
    }
    const auto found = out->cell(cell.row, cell.col);
    check(found && *found == cell);
  }
  return 0;
}

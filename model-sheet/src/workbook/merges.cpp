// Merged areas on the workbook: merging with absorption and clearing,
// unmerging, single areas from files, whole lists, and lookup.
#include <algorithm>
#include <map>
#include <queue>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

// Before the first area that is not less than `area`.
std::vector<MergeRect>::iterator sorted_place(std::vector<MergeRect>& list, const MergeRect& area) {
  return std::lower_bound(list.begin(), list.end(), area);
}

}  // namespace

namespace merge {

bool any_intersect(std::span<const MergeRect> sorted) {
  // A sweep down the rows: the active areas are those covering the current
  // first row; without an intersection so far their columns are disjoint, so
  // only the neighbours by first column can meet a new area.
  std::map<std::uint32_t, MergeRect> active;
  using Expiry = std::pair<std::uint32_t, std::uint32_t>;  // (r1, c0)
  std::priority_queue<Expiry, std::vector<Expiry>, std::greater<>> expiry;
  for (const MergeRect& a : sorted) {
    while (!expiry.empty() && expiry.top().first < a.r0) {
      active.erase(expiry.top().second);
      expiry.pop();
    }
    const auto next = active.lower_bound(a.c0);
    if (next != active.end() && next->second.c0 <= a.c1) return true;
    if (next != active.begin() && std::prev(next)->second.c1 >= a.c0) return true;
    active.emplace(a.c0, a);
    expiry.emplace(a.r1, a.c0);
  }
  return false;
}

}  // namespace merge

std::expected<Recalc, Error> Workbook::merge_cells(const RangeRef& range) {
  const MergeRect area{range.r0, range.c0, range.r1, range.c1};
  if (!area.is_valid()) return std::unexpected(Error::of(Error::Kind::InvalidMerge));
  if (auto ok = check_spill_edit(range); !ok) return std::unexpected(std::move(ok.error()));
  auto data_or = sheet_data_mut(range.sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  SheetData& data = **data_or;
  for (const MergeRect& m : data.merges) {
    if (m.intersects(area) && !m.inside(area))
      return std::unexpected(Error::of(Error::Kind::MergeOverlap));
  }

  std::vector<CellCoord> to_clear;
  CellWalk walk = cells_in(range);
  while (const std::optional<CellItem> item = walk.next()) {
    if (item->content->is_empty()) continue;
    if (item->coord.row == area.r0 && item->coord.col == area.c0) continue;
    to_clear.push_back(item->coord);
  }
  // Inside a batch the caller opened, the clears join it and its end
  // recalculates them; closing the caller's batch here would cut it short.
  const bool own_batch = !engine.in_batch();
  if (own_batch) engine.begin_batch();
  for (const CellCoord& cell : to_clear) {
    auto r = engine.clear(cell);
    if (!r) {
      if (own_batch) (void)engine.end_batch();
      return std::unexpected(Error(std::move(r.error())));
    }
  }
  Recalc recalc = own_batch ? engine.end_batch() : Recalc{};

  std::erase_if(data.merges, [&](const MergeRect& m) { return m.inside(area); });
  data.merges.insert(sorted_place(data.merges, area), area);
  return recalc;
}

std::expected<std::vector<MergeRect>, Error> Workbook::unmerge_cells(const RangeRef& range) {
  auto data_or = sheet_data_mut(range.sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  SheetData& data = **data_or;
  const MergeRect area{range.r0, range.c0, range.r1, range.c1};
  std::vector<MergeRect> removed, kept;
  for (const MergeRect& m : data.merges) (m.intersects(area) ? removed : kept).push_back(m);
  data.merges = std::move(kept);
  return removed;
}

std::expected<void, Error> Workbook::add_merge(SheetId sheet, const MergeRect& area) {
  if (!area.is_valid()) return std::unexpected(Error::of(Error::Kind::InvalidMerge));
  auto data_or = sheet_data_mut(sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  std::vector<MergeRect>& list = (*data_or)->merges;
  // Areas are sorted by first row: only those starting at or above the new
  // area's last row can meet it.
  for (const MergeRect& m : list) {
    if (m.r0 > area.r1) break;
    if (m.intersects(area)) return std::unexpected(Error::of(Error::Kind::MergeOverlap));
  }
  list.insert(sorted_place(list, area), area);
  return {};
}

std::expected<void, Error> Workbook::set_merges(SheetId sheet, std::vector<MergeRect> areas) {
  auto data_or = sheet_data_mut(sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  std::sort(areas.begin(), areas.end());
  // Every area is checked before any overlap: an invalid area anywhere in
  // the list is reported as such, and the sweep then sees valid areas only.
  if (!std::all_of(areas.begin(), areas.end(), [](const MergeRect& m) { return m.is_valid(); }))
    return std::unexpected(Error::of(Error::Kind::InvalidMerge));
  if (merge::any_intersect(areas)) return std::unexpected(Error::of(Error::Kind::MergeOverlap));
  (*data_or)->merges = std::move(areas);
  return {};
}

std::optional<MergeRect> Workbook::merge_at(const CellCoord& cell) const {
  for (const MergeRect& m : sheet_data(cell.sheet).merges) {
    if (m.r0 > cell.row) break;
    if (m.contains(cell.row, cell.col)) return m;
  }
  return std::nullopt;
}

}  // namespace model_sheet

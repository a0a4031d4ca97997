// The stacking order of a sheet's drawing objects across their kinds.
#include "model_sheet/chart/stacking.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/workbook/sheet_data.h"

namespace model_sheet::chart {
namespace {

// A kind outside the enumeration counts as having no objects, which makes restack refuse it.
std::size_t count_of(const SheetData& d, DrawingKind kind) {
  switch (kind) {
    case DrawingKind::Chart: return d.charts.size();
    case DrawingKind::Picture: return d.pictures.size();
    case DrawingKind::Slicer: return d.slicers.size();
  }
  return 0;
}

// The index is not checked here or in set_z; it must be below count_of for the kind.
std::uint32_t z_of(const SheetData& d, DrawingRef r) {
  switch (r.kind) {
    case DrawingKind::Chart: return d.charts[r.index].z_index;
    case DrawingKind::Picture: return d.pictures[r.index].z_index;
    case DrawingKind::Slicer: return d.slicers[r.index].z_index;
  }
  return 0;
}

// Only the number changes. The list is out of order until sort_by_z has run on it.
void set_z(SheetData& d, DrawingRef r, std::uint32_t z) {
  switch (r.kind) {
    case DrawingKind::Chart: d.charts[r.index].z_index = z; break;
    case DrawingKind::Picture: d.pictures[r.index].z_index = z; break;
    case DrawingKind::Slicer: d.slicers[r.index].z_index = z; break;
  }
}

template <class T>
void sort_by_z(std::vector<T>& list) {
  std::ranges::stable_sort(list, {}, &T::z_index);
}

}  // namespace

// The order runs from back to front: charts at 0 and 2 with a picture at 1 give chart, picture,
// chart.
std::vector<DrawingRef> stacking_order(const SheetData& data) {
  std::vector<DrawingRef> out;
  out.reserve(data.charts.size() + data.pictures.size() + data.slicers.size());
  for (const DrawingKind kind : {DrawingKind::Chart, DrawingKind::Picture, DrawingKind::Slicer}) {
    const std::size_t n = count_of(data, kind);
    for (std::size_t i = 0; i < n; ++i) out.push_back(DrawingRef{kind, i});
  }
  // Kinds and indices are already in their tie order, so a stable sort by
  // position alone gives it.
  std::ranges::stable_sort(out, {}, [&](const DrawingRef& r) { return z_of(data, r); });
  return out;
}

// Gives the position just above the highest one in use: 0, 3, 3 gives 4. The flag tells an empty
// sheet, which gives 0, from one whose highest object is at 0, which gives 1. At the largest value
// the result stays there instead of wrapping to 0.
std::uint32_t top_z_index(const SheetData& data) {
  bool any = false;
  std::uint32_t top = 0;
  const auto see = [&](std::uint32_t z) {
    any = true;
    top = std::max(top, z);
  };
  for (const auto& c : data.charts) see(c.z_index);
  for (const auto& p : data.pictures) see(p.z_index);
  for (const auto& s : data.slicers) see(s.z_index);
  if (!any) return 0;
  return top == std::numeric_limits<std::uint32_t>::max() ? top : top + 1;
}

bool restack(SheetData& data, DrawingRef object, picture::ZOrder move) {
  if (object.index >= count_of(data, object.kind)) return false;
  std::vector<DrawingRef> order = stacking_order(data);
  // The search succeeds because the index was checked above and the order lists every object.
  const auto at = std::ranges::find(order, object);
  const std::size_t i = static_cast<std::size_t>(at - order.begin());
  const std::size_t last = order.size() - 1;
  std::size_t t = i;
  switch (move) {
    case picture::ZOrder::Front: t = last; break;
    case picture::ZOrder::Forward: t = std::min(last, i + 1); break;
    case picture::ZOrder::Backward: t = i == 0 ? 0 : i - 1; break;
    case picture::ZOrder::Back: t = 0; break;
  }
  // An object already in place leaves the data untouched, with any gaps or ties in the numbering.
  if (t == i) return false;
  const auto first = order.begin();
  // The rotation moves one object and keeps the others in order. In A B C D, moving index 1 to 3
  // gives A C D B, and moving 3 to 1 gives A D B C.
  if (t > i)
    std::rotate(first + static_cast<std::ptrdiff_t>(i), first + static_cast<std::ptrdiff_t>(i) + 1,
                first + static_cast<std::ptrdiff_t>(t) + 1);
  else
    std::rotate(first + static_cast<std::ptrdiff_t>(t), first + static_cast<std::ptrdiff_t>(i),
                first + static_cast<std::ptrdiff_t>(i) + 1);
  // More objects than positions cannot be on one sheet's drawing in memory
  // (each is far larger than a byte), so the numbering never saturates.
  for (std::size_t k = 0; k < order.size(); ++k) set_z(data, order[k], static_cast<std::uint32_t>(k));
  // The lists may be sorted only after every number is written, because the entries of order are
  // indices into them. Afterwards an index held from before the call may name another object of
  // its kind.
  sort_by_z(data.charts);
  sort_by_z(data.pictures);
  sort_by_z(data.slicers);
  return true;
}

}  // namespace model_sheet::chart

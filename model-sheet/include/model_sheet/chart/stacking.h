// The stacking order of a sheet's drawing objects: charts, pictures (with
// the objects kept from files) and slicers share one order, bottom first,
// given by each object's `z_index`; the order a new object takes, and the
// moves of Bring Forward, Bring to Front, Send Backward and Send to Back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model_sheet/chart/anchor.h"
#include "model_sheet/picture/picture.h"

namespace model_sheet {
struct SheetData;
}

namespace model_sheet::chart {

// One drawing object of a sheet: its kind and its place in that kind's list.
struct DrawingRef {
  DrawingKind kind = DrawingKind::Picture;
  std::size_t index = 0;
  friend bool operator==(const DrawingRef&, const DrawingRef&) = default;
};

// The sheet's drawing objects bottom first: by `z_index`, objects of equal
// positions charts first, then pictures, then slicers, each kind in its
// list's order.
std::vector<DrawingRef> stacking_order(const SheetData& data);

// The position of an object put on top of the sheet's others: one more than
// the highest (the highest itself at the type's end), 0 on a sheet without
// drawing objects.
std::uint32_t top_z_index(const SheetData& data);

// Moves one object within the stacking order: front to the top, forward
// above the next object up, backward below the next one down, back to the
// bottom. When the order changes, every object of the sheet is numbered
// again from 0, bottom first, and each kind's list is put in that order;
// false (nothing changed) when the object is already where the move would
// put it or `object` names none.
bool restack(SheetData& data, DrawingRef object, picture::ZOrder move);

}  // namespace model_sheet::chart

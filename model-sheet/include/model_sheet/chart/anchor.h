// Where a drawing object (a chart, a picture, a slicer) sits on its sheet:
// ChartAnchor, bound to two cells, to one cell with a fixed size, or to
// nothing, its cell corner CellOffset and how it follows the cells
// (Placement); with the validity test, the move
// under row and column edits and their JSON forms. Lengths are EMU.
#pragma once

#include <cstdint>
#include <expected>
#include <variant>

#include "codec/json/bounded.h"
#include "codec/json/enumeration.h"
#include "codec/json/record.h"
#include "core_model/json_forms.h"
#include "engine_formula/parser/structural.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::chart {

// The largest length a drawing part holds, in EMU (about 758 km): every
// offset, position and size of an anchor lies within this much either way.
inline constexpr std::int64_t kMaxEmu = 27'273'042'316'900;

// How a drawing object follows the cells beneath it.
enum class Placement : std::uint8_t { MoveAndSize, Move, Fixed };

// The kinds of object a sheet's drawing stacks. Each object of a sheet has
// a stacking position (`z_index`, bottom lowest) shared by all kinds;
// objects of equal positions stack in this order, each kind in its list's
// order (stacking.h).
enum class DrawingKind : std::uint8_t { Chart, Picture, Slicer };

// One corner bound to a cell: the cell's 0-based column and row, and the
// distance in EMU from the cell's left and top edges (at most kMaxEmu).
struct CellOffset {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  std::int64_t col_offset = 0;
  std::int64_t row_offset = 0;
  friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

struct ChartAnchor {
  // Both corners bound to cells: the object moves and stretches with the
  // lines between them.
  struct TwoCell {
    CellOffset from;
    CellOffset to;
    friend bool operator==(const TwoCell&, const TwoCell&) = default;
  };
  // The top-left corner bound to a cell; the size does not follow the cells.
  struct OneCell {
    CellOffset from;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const OneCell&, const OneCell&) = default;
  };
  // A position from the sheet's top-left corner and a size, bound to no cell.
  struct Absolute {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const Absolute&, const Absolute&) = default;
  };

  std::variant<TwoCell, OneCell, Absolute> value;

  // Corners on the grid with offsets of at least 0, a two-cell anchor's
  // corners in order (offsets within one cell are not compared), sizes of at
  // least 0, and every length within kMaxEmu. Anything else is the
  // invalid-chart error "invalid anchor".
  [[nodiscard]] std::expected<void, Error> check() const;

  // Follows a whole-row or whole-column edit: a corner at or after an
  // insertion moves down (clamped to the last line, its offset kept); a
  // corner in a deleted band goes to the band's first line with offset 0, one
  // after it moves up. Absolute anchors and a one-cell anchor's size never
  // change; a valid anchor stays valid.
  void shift(const engine_formula::StructuralOp& op) noexcept;

  friend bool operator==(const ChartAnchor&, const ChartAnchor&) = default;
};

// JSON forms: a corner {"col":1,"row":2,"colOffset":0,"rowOffset":0}, all
// four always written, the offsets 0 when absent on reading; an anchor
// {"type":"twoCell","from":…,"to":…}, {"type":"oneCell","from":…,"width":…,
// "height":…} or {"type":"absolute","x":…,"y":…,"width":…,"height":…}, every
// member required, "type" anywhere on reading and first on writing. Whole
// numbers only, within their types.

constexpr auto json_description(codec::json::type_t<Placement>) {
  return codec::json::enumeration<Placement>("Placement", "moveAndSize", "move", "fixed");
}

constexpr auto json_description(codec::json::type_t<DrawingKind>) {
  return codec::json::enumeration<DrawingKind>("DrawingKind", "chart", "picture", "slicer");
}

// An anchor's length on reading: within kMaxEmu either way (the sign is the
// anchor check's).
using Emu = codec::json::Bounded<std::int64_t, codec::json::Within<-kMaxEmu, kMaxEmu>>;

constexpr auto json_description(codec::json::type_t<CellOffset>) {
  using namespace codec::json;
  return members("CellOffset", required("col", &CellOffset::col), required("row", &CellOffset::row),
                 defaulted("colOffset", &CellOffset::col_offset).with<Emu>(),
                 defaulted("rowOffset", &CellOffset::row_offset).with<Emu>());
}

constexpr auto json_description(codec::json::type_t<ChartAnchor::TwoCell>) {
  using namespace codec::json;
  return members("ChartAnchor::TwoCell", required("from", &ChartAnchor::TwoCell::from),
                 required("to", &ChartAnchor::TwoCell::to));
}
constexpr auto json_description(codec::json::type_t<ChartAnchor::OneCell>) {
  using namespace codec::json;
  return members("ChartAnchor::OneCell", required("from", &ChartAnchor::OneCell::from),
                 required("width", &ChartAnchor::OneCell::width).with<Emu>(),
                 required("height", &ChartAnchor::OneCell::height).with<Emu>());
}
constexpr auto json_description(codec::json::type_t<ChartAnchor::Absolute>) {
  using namespace codec::json;
  return members("ChartAnchor::Absolute", required("x", &ChartAnchor::Absolute::x).with<Emu>(),
                 required("y", &ChartAnchor::Absolute::y).with<Emu>(),
                 required("width", &ChartAnchor::Absolute::width).with<Emu>(),
                 required("height", &ChartAnchor::Absolute::height).with<Emu>());
}
constexpr auto json_description(codec::json::type_t<ChartAnchor>) {
  using namespace codec::json;
  return core_model::json_forms::variant_member(
      &ChartAnchor::value,
      tagged<decltype(ChartAnchor::value)>("ChartAnchor", "type", alt<ChartAnchor::TwoCell>("twoCell"),
                                           alt<ChartAnchor::OneCell>("oneCell"),
                                           alt<ChartAnchor::Absolute>("absolute")));
}

}  // namespace model_sheet::chart

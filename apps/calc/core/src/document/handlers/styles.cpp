// Style handlers: applyStyle and setBorders restyle a rectangle (borders
// also clear the facing sides of the neighbours outside each edited outer
// edge), restoreStyles puts back the own style ids of listed cells.
#include "calc_core/command/cells.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"

namespace calc_core::handlers {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::CellStyle;

std::uint8_t no_class(std::uint32_t, std::uint32_t) { return 0; }

// Removes one side of a cell's borders.
detail::Restyler clearing(Workbook& wb, std::optional<BorderSide> Borders::*side) {
  return [&wb, side](StyleId effective, std::uint32_t, std::uint32_t) {
    CellStyle style = wb.styles.get(effective);
    style.borders.*side = std::nullopt;
    return wb.intern_style(style);
  };
}

}  // namespace

Result apply_style(CalcDocument& doc, const ApplyStyle& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Workbook& wb = doc.workbook;
  const std::size_t style_count = wb.styles.len();
  const detail::Restyler merged = [&](StyleId effective, std::uint32_t, std::uint32_t) {
    return wb.intern_style(wb.styles.get(effective).merged_with(cmd.patch));
  };
  detail::Restyled restyled;
  detail::restyle(doc, *range, merged, no_class, restyled);
  return detail::finish_restyle(doc, range->sheet, std::move(restyled), style_count);
}

Result set_borders(CalcDocument& doc, const SetBorders& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Workbook& wb = doc.workbook;
  const std::size_t style_count = wb.styles.len();
  const Rect rect{cmd.r0, cmd.c0, cmd.r1, cmd.c1};
  const detail::Restyler edited = [&](StyleId effective, std::uint32_t row, std::uint32_t col) {
    CellStyle style = wb.styles.get(effective);
    style.borders = cmd.edits.apply(style.borders, row, col, rect);
    return wb.intern_style(style);
  };
  // The edits depend on whether a cell lies on the first or last row and
  // the first or last column of the rectangle.
  const detail::PositionClass edges = [&](std::uint32_t row, std::uint32_t col) {
    return static_cast<std::uint8_t>((row == rect.r0) | (row == rect.r1) << 1 | (col == rect.c0) << 2 |
                                     (col == rect.c1) << 3);
  };
  detail::Restyled restyled;
  detail::restyle(doc, *range, edited, edges, restyled);

  // Only the rectangle's cells carry an edited outer line: the neighbours
  // lose the facing side, above, below, left, right in that order.
  const SheetId sheet = range->sheet;
  const BorderEdits& e = cmd.edits;
  if (e.top && cmd.r0 > 0)
    detail::restyle(doc, RangeRef(sheet, cmd.r0 - 1, cmd.c0, cmd.r0 - 1, cmd.c1), clearing(wb, &Borders::bottom),
                    no_class, restyled);
  if (e.bottom && cmd.r1 < LAST_ROW)
    detail::restyle(doc, RangeRef(sheet, cmd.r1 + 1, cmd.c0, cmd.r1 + 1, cmd.c1), clearing(wb, &Borders::top),
                    no_class, restyled);
  if (e.left && cmd.c0 > 0)
    detail::restyle(doc, RangeRef(sheet, cmd.r0, cmd.c0 - 1, cmd.r1, cmd.c0 - 1), clearing(wb, &Borders::right),
                    no_class, restyled);
  if (e.right && cmd.c1 < LAST_COL)
    detail::restyle(doc, RangeRef(sheet, cmd.r0, cmd.c1 + 1, cmd.r1, cmd.c1 + 1), clearing(wb, &Borders::left),
                    no_class, restyled);
  return detail::finish_restyle(doc, sheet, std::move(restyled), style_count);
}

Result restore_styles(CalcDocument& doc, const RestoreStyles& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  for (const auto& [row, col, style] : cmd.cells) {
    if (row > LAST_ROW || col > LAST_COL) return std::unexpected(CalcError(model_sheet::Error::out_of_range()));
    if (style >= wb.styles.len()) return std::unexpected(CalcError(model_sheet::Error::unknown_style(style)));
  }
  std::vector<RestoredStyle> previous;
  std::vector<CellCoord> listed;
  previous.reserve(cmd.cells.size());
  listed.reserve(cmd.cells.size());
  for (const auto& [row, col, style] : cmd.cells) {
    const CellCoord cell{*sheet, row, col};
    previous.emplace_back(row, col, wb.cell_style_id(cell));
    if (auto done = wb.set_style(cell, style); !done) return std::unexpected(CalcError(std::move(done.error())));
    listed.push_back(cell);
  }
  Applied out;
  out.patch.cells = doc.cells_patch(listed);
  out.inverse = CalcCommand{RestoreStyles{cmd.sheet, std::move(previous)}};
  return out;
}

}  // namespace calc_core::handlers

// All-or-nothing batches of cell writes: checked before any change, applied
// inside one engine batch, rolled back cell by cell when a write fails.
#include <map>

#include "calc_core/document/document.h"
#include "engine_formula/graph/flat_map.h"
#include "inverse.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using ModelError = model_sheet::Error;

// The before-state entries of the written cells, per sheet in ascending id,
// each sheet's cells in the order first written.
using Recorded = std::map<SheetId, std::vector<RestoredCell>>;

std::expected<void, ModelError> apply_write(Workbook& wb, const Write& w) {
  if (w.content) {
    std::expected<Recalc, ModelError> done = std::visit(
        [&](const auto& c) -> std::expected<Recalc, ModelError> {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, WriteContent::Input>)
            return wb.set_input(w.cell, c.text);
          else
            return wb.set_content(w.cell, engine_formula::CellContent::constant(c.value));
        },
        w.content->kind);
    if (!done) return std::unexpected(std::move(done.error()));
  }
  if (w.style) return wb.set_style(w.cell, *w.style);
  return {};
}

void roll_back(Workbook& wb, const Recorded& recorded) {
  for (const auto& [sheet, entries] : recorded) {
    for (const auto& [row, col, input, style] : entries) {
      const CellCoord cell{sheet, row, col};
      (void)wb.set_input(cell, input);
      (void)wb.set_style(cell, style);
    }
  }
}

}  // namespace

std::expected<Applied, CalcError> CalcDocument::write_cells(std::vector<Write> writes) {
  const std::size_t style_count = workbook.styles.len();
  for (const Write& w : writes) {
    if (w.cell.row > engine_formula::LAST_ROW || w.cell.col > engine_formula::LAST_COL)
      return std::unexpected(CalcError(model_sheet::Error::out_of_range()));
    if (w.style && *w.style >= style_count) return std::unexpected(CalcError(model_sheet::Error::unknown_style(*w.style)));
  }

  // A flat set: a batch may write millions of cells, and a node per cell
  // would spend the time in the allocator.
  Recorded recorded;
  engine_formula::graph::FlatSet<CellCoord> seen;
  seen.reserve(writes.size());
  for (const Write& w : writes) {
    if (!seen.insert(w.cell)) continue;
    recorded[w.cell.sheet].push_back(RestoredCell{w.cell.row, w.cell.col,
                                                 model_sheet::snapshot::content_to_input(workbook.content(w.cell)),
                                                 workbook.cell_style_id(w.cell)});
  }

  workbook.begin_batch();
  std::optional<ModelError> failure;
  for (const Write& w : writes) {
    if (auto done = apply_write(workbook, w); !done) {
      failure = std::move(done.error());
      break;
    }
  }
  if (failure) roll_back(workbook, recorded);
  Recalc recalc = workbook.end_batch();
  if (failure) return std::unexpected(CalcError(std::move(*failure)));

  std::vector<CellCoord> shown;
  shown.reserve(writes.size());
  for (const Write& w : writes) shown.push_back(w.cell);
  Applied applied;
  applied.patch = cells_only_patch(std::move(shown), recalc);

  std::vector<CalcCommand> restores;
  restores.reserve(recorded.size());
  for (auto& [sheet, entries] : recorded) restores.push_back(inverse::restore_cells(sheet, std::move(entries)));
  if (restores.size() == 1)
    applied.inverse = std::move(restores.front());
  else
    applied.inverse = inverse::compound(std::move(restores));
  return applied;
}

}  // namespace calc_core

// All-or-nothing batches of cell writes: checked before any change, applied
// inside one engine batch, rolled back cell by cell when a write fails.
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <tuple>

#include "block_writes.h"
#include "calc_core/command/compound.h"
#include "calc_core/command/restore.h"
#include "calc_core/document/document.h"
#include "engine_formula/graph/flat_map.h"
#include "inverse.h"
#include "model_sheet/snapshot/snapshot.h"
#include "road.h"

namespace calc_core {
namespace {

using ModelError = model_sheet::Error;

// The before-state entries of the written cells, per sheet in ascending id,
// each sheet's cells in the order first written.
using Recorded = std::map<SheetId, std::vector<RestoredCell>>;

// The write's value is moved into the cell: the batch drops its writes
// once applied, and a copy of a text would touch its shared box twice more
// (a count up here, down with the write), a cache miss each on a large batch.
std::expected<void, ModelError> apply_write(Workbook& wb, Write& w) {
  if (w.content) {
    std::expected<Recalc, ModelError> done = std::visit(
        [&](auto& c) -> std::expected<Recalc, ModelError> {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, WriteContent::Input>)
            return wb.set_input(w.cell, c.text);
          else
            return wb.set_content(w.cell, engine_formula::CellContent::constant(std::move(c.value)));
        },
        w.content->kind);
    if (!done) return std::unexpected(std::move(done.error()));
  }
  if (w.style) return wb.set_style(w.cell, *w.style);
  return {};
}

// Whether no cell comes twice, told from the order alone: each write after
// the one before it row by row, or each after it column by column, as pastes
// and fills give them.
bool distinct_by_order(std::span<const Write> writes) {
  const auto by_cols = [](const CellCoord& c) { return std::tuple{c.sheet, c.col, c.row}; };
  bool rows = true;
  bool cols = true;
  for (std::size_t i = 1; i < writes.size() && (rows || cols); ++i) {
    const CellCoord& a = writes[i - 1].cell;
    const CellCoord& b = writes[i].cell;
    rows = rows && a < b;
    cols = cols && by_cols(a) < by_cols(b);
  }
  return rows || cols;
}

void roll_back(Workbook& wb, SheetId sheet, std::span<const RestoredCell> entries) {
  for (const auto& [row, col, input, style] : entries) {
    const CellCoord cell{sheet, row, col};
    // A cell that cannot be put back for lack of memory does not keep the
    // others from it.
    try {
      (void)wb.set_input(cell, input);
      (void)wb.set_style(cell, style);
    } catch (const std::bad_alloc&) {
    }
  }
}

void roll_back(Workbook& wb, const Recorded& recorded) {
  for (const auto& [sheet, entries] : recorded) roll_back(wb, sheet, entries);
}

// Applies the writes in order inside the open batch; `written` counts those
// begun, the failing one included. The error of the first that fails; a
// write that runs out of memory fails so too, and the batch is then rolled
// back and closed as after any other.
std::optional<CalcError> apply_writes(Workbook& workbook, std::span<Write> writes, std::size_t& written) {
  // Each write's cell is fetched ahead in two stages: a large batch meets
  // the cell index in no order the cache can follow. Its index slot
  // kAhead writes on, then, half as far on, the entries that slot's probe
  // run leads to (a cleared cell's erase reads the run's later entries).
  constexpr std::size_t kAhead = 16;
  constexpr std::size_t kRun = kAhead / 2;
  struct Ahead {
    const engine_formula::Sheet* sheet = nullptr;
    SheetId id{UINT32_MAX};
    const engine_formula::Sheet* of(const Workbook& wb, SheetId s) {
      if (s != id) {
        id = s;
        sheet = wb.engine.sheet(s);
      }
      return sheet;
    }
  } slot_ahead, run_ahead;
  try {
    for (std::size_t i = 0; i < writes.size(); ++i) {
      Write& w = writes[i];
      if (i + kAhead < writes.size()) {
        const CellCoord& next = writes[i + kAhead].cell;
        if (const auto* s = slot_ahead.of(workbook, next.sheet)) s->prefetch_entry(next.row, next.col);
      }
      if (i + kRun < writes.size()) {
        const CellCoord& next = writes[i + kRun].cell;
        if (const auto* s = run_ahead.of(workbook, next.sheet)) s->prefetch_run(next.row, next.col);
      }
      ++written;
      if (auto done = apply_write(workbook, w); !done) return CalcError(std::move(done.error()));
    }
  } catch (const std::bad_alloc&) {
    return CalcError::out_of_memory();
  }
  return std::nullopt;
}

// The shared checks of both forms: every coordinate and style id.
std::optional<CalcError> check_writes(const Workbook& wb, std::span<const Write> writes) {
  const std::size_t style_count = wb.styles.len();
  for (const Write& w : writes) {
    if (w.cell.row > engine_formula::LAST_ROW || w.cell.col > engine_formula::LAST_COL)
      return CalcError(model_sheet::Error::out_of_range());
    if (w.style && *w.style >= style_count) return CalcError(model_sheet::Error::unknown_style(*w.style));
  }
  return std::nullopt;
}

// Applies the checked writes in one batch; rolls back to `recorded` when one
// fails. The patch and the inverse come from the recorded before-states.
std::expected<Applied, CalcError> apply_recorded(CalcDocument& doc, std::vector<Write> writes, Recorded recorded,
                                                 const std::map<SheetId, std::size_t>& fresh) {
  Workbook& workbook = doc.workbook;
  // The engine makes room for the cells new to it once, instead of growing
  // its index step by step under a large batch (a hint: nothing else changes).
  for (const auto& [sheet, count] : fresh)
    if (const engine_formula::Sheet* s = workbook.engine.sheet(sheet))
      workbook.engine.reserve_cells(sheet, s->content_count() + count);

  // The inverse's commands are made before the writes, empty, and take the
  // recorded cells after them without allocating: a failure to allocate
  // once the cells are written would leave them without their undo.
  std::vector<CalcCommand> restores;
  restores.reserve(recorded.size());
  for (const auto& entry : recorded) restores.push_back(inverse::restore_cells(entry.first, {}));
  std::optional<CalcCommand> whole;
  if (restores.size() != 1) whole = inverse::compound({});

  workbook.begin_batch();
  std::size_t written = 0;
  std::optional<CalcError> failure;
  try {
    workbook.engine.reserve_batch(writes.size());
  } catch (const std::bad_alloc&) {
    failure = CalcError::out_of_memory();
  }
  if (!failure) failure = apply_writes(workbook, writes, written);
  if (failure) roll_back(workbook, recorded);
  auto recalc = road::contained([&]() -> std::expected<Recalc, CalcError> { return workbook.end_batch(); });
  if (failure) return std::unexpected(std::move(*failure));

  // From here on a failure puts the cells back through the inverse.
  Applied applied;
  std::size_t k = 0;
  for (auto& entry : recorded)
    restores[k++].get_if<RestoreCells>()->cells = std::move(entry.second);
  if (restores.size() == 1) {
    applied.inverse = std::move(restores.front());
  } else {
    whole->get_if<Compound>()->commands = std::move(restores);
    applied.inverse = std::move(whole);
  }
  return road::undone_on_failure(doc, applied.inverse, [&]() -> std::expected<Applied, CalcError> {
    if (!recalc) return std::unexpected(std::move(recalc.error()));
    std::vector<CellCoord> shown;
    shown.reserve(writes.size());
    for (const Write& w : writes) shown.push_back(w.cell);
    std::vector<Write>().swap(writes);
    applied.patch = doc.content_patch(shown, *recalc);
    return std::move(applied);
  });
}

}  // namespace

std::expected<Applied, CalcError> CalcDocument::write_cells(std::vector<Write> writes) {
  if (auto bad = check_writes(workbook, writes)) return std::unexpected(std::move(*bad));

  // A flat set, and only when the order leaves repeats possible: a batch may
  // write millions of cells, and a node per cell would spend the time in the
  // allocator.
  Recorded recorded;
  // Per sheet, the first writes that give content to a cell without any.
  std::map<SheetId, std::size_t> fresh;
  const bool distinct = distinct_by_order(writes);
  engine_formula::graph::FlatSet<CellCoord> seen;
  if (!distinct) seen.reserve(writes.size());
  for (const Write& w : writes) {
    if (!distinct && !seen.insert(w.cell)) continue;
    auto [at, added] = recorded.try_emplace(w.cell.sheet);
    // The first sheet gets room for every write: most batches write one.
    if (added && recorded.size() == 1) at->second.reserve(writes.size());
    const engine_formula::CellContent& before = workbook.content(w.cell);
    if (w.content && before.is_empty()) ++fresh[w.cell.sheet];
    at->second.push_back(RestoredCell{w.cell.row, w.cell.col, model_sheet::snapshot::content_to_input(before),
                                      workbook.cell_style_id(w.cell)});
  }
  return apply_recorded(*this, std::move(writes), std::move(recorded), fresh);
}

std::expected<Applied, CalcError> CalcDocument::write_cells(std::vector<Write> writes, SheetId sheet,
                                                            std::vector<RestoredCell> before) {
  if (auto bad = check_writes(workbook, writes)) return std::unexpected(std::move(*bad));
  std::map<SheetId, std::size_t> fresh;
  for (const RestoredCell& b : before)
    if (std::get<2>(b).empty()) ++fresh[sheet];
  Recorded recorded;
  recorded.emplace(sheet, std::move(before));
  return apply_recorded(*this, std::move(writes), std::move(recorded), fresh);
}

std::expected<Applied, CalcError> write_cells_by_blocks(CalcDocument& doc, SheetId sheet,
                                                      std::vector<RestoredCell> before, const NextWrites& next) {
  Workbook& workbook = doc.workbook;
  std::vector<Write> block;
  std::vector<const engine_formula::CellContent*> known;
  std::optional<engine_formula::CellRect> cleared;
  workbook.begin_batch();
  std::optional<CalcError> failure;
  // The entries of the cells written so far (a failing write counts: it may
  // have changed its cell before it failed).
  std::size_t written = 0;
  try {
    workbook.engine.reserve_batch(before.capacity());
    for (bool more = true; more;) {
      block.clear();
      cleared.reset();
      const std::size_t base = before.size();
      more = next(WriteBlock{block, before, known, cleared});
      if (auto bad = check_writes(workbook, block)) {
        failure = std::move(*bad);
        break;
      }
      std::size_t done = 0;
      if (auto error = apply_writes(workbook, block, done)) failure = std::move(*error);
      if (cleared && !failure) {
        // The rectangle's cells are the entries after the writes'. Should the
        // engine refuse the one pass, each is cleared as a write would be.
        if (workbook.engine.clear_constants_in(sheet, *cleared)) {
          done = before.size() - base;
        } else {
          const std::size_t first_cleared = base + block.size();
          block.clear();
          for (std::size_t i = first_cleared; i < before.size(); ++i)
            block.push_back(Write{CellCoord{sheet, std::get<0>(before[i]), std::get<1>(before[i])},
                                  WriteContent{WriteContent::Value{engine_formula::Value()}}, std::nullopt});
          std::size_t clears = 0;
          if (auto error = apply_writes(workbook, block, clears)) failure = std::move(*error);
          done += clears;
        }
      }
      written = base + done;
      if (failure) break;
    }
  } catch (const std::bad_alloc&) {
    // Out of memory part way through a block: every entry so far goes back,
    // those of cells not written yet included, which changes nothing of them.
    failure = CalcError::out_of_memory();
    written = before.size();
  }
  std::vector<Write>().swap(block);
  if (failure) roll_back(workbook, sheet, std::span(before).first(std::min(written, before.size())));
  auto recalc = road::contained([&]() -> std::expected<Recalc, CalcError> { return workbook.end_batch(); });
  if (failure) return std::unexpected(std::move(*failure));

  // The patch reads the entries before they become the inverse; should it
  // fail, they put the cells back.
  Applied applied;
  auto patched = road::contained([&]() -> std::expected<void, CalcError> {
    if (!recalc) return std::unexpected(std::move(recalc.error()));
    applied.patch = written_cells_patch(doc, sheet, before, std::move(known), *recalc);
    return {};
  });
  if (!patched) {
    road::undo_quietly(doc, inverse::restore_cells(sheet, std::move(before)));
    return std::unexpected(std::move(patched.error()));
  }
  applied.inverse = inverse::restore_cells(sheet, std::move(before));
  return applied;
}

}  // namespace calc_core

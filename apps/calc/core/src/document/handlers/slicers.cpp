// Slicer commands, with their restore: inserting slicers (cascaded from one
// anchor), selecting a cache's items, editing one slicer's settings,
// deleting one (clearing its cache's filter with the last one), connecting
// a pivot slicer, and putting a whole slicer state back. Every slicer edit
// answers with restoreSlicers of the state before it (with the pivot
// journal's undo when it filters pivot tables); a failed step leaves the
// workbook as it was.
#include <cassert>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/slicers.h"
#include "document/before_states.h"
#include "document/handlers.h"
#include "document/handlers/pivot_family.h"
#include "document/handlers/slicers.h"
#include "document/handlers/sort_filter.h"
#include "document/inverse.h"
#include "engine_formula/value/text.h"

namespace calc_core::handlers {
namespace {

namespace ev = engine_formula::value;
using model_sheet::Error;
using model_sheet::chart::ChartAnchor;
using model_sheet::slicer::Slicer;
using model_sheet::slicer::SlicerState;

std::unexpected<CalcError> refused(std::string detail) {
  return std::unexpected(CalcError(Error::with_detail(Error::Kind::InvalidSlicer, std::move(detail))));
}

CalcPatch sheet_patch(const CalcDocument& doc) {
  CalcPatch p;
  p.sheets = doc.sheet_infos();
  return p;
}

// The answer of a slicer edit: restoreSlicers of the state before, and the
// sheet list (which carries every sheet's slicer views).
Applied restored(const CalcDocument& doc, SlicerState before) {
  return Applied{inverse::restore_slicers(std::move(before)), sheet_patch(doc)};
}

// A slicer change that filters pivot tables runs inside the pivot journal:
// the cells the renderings overwrite, the pivot tables and caches and the
// slicer state before it make one undo entry, [restoreCells per sheet,
// restorePivots, restoreSlicers]. A failure half way (the second pivot
// table refusing its rendering after the first was drawn) puts all three
// back, so the command changes nothing.
template <class Change>
Result pivot_slicer_change(CalcDocument& doc, Change change) {
  Workbook& wb = doc.workbook;
  before::PivotState pivots_before = before::pivot_state(doc);
  SlicerState slicers_before = wb.slicer_state();
  wb.start_pivot_journal();
  std::expected<Recalc, Error> done = change(wb);
  if (!done) {
    pivots::take_back(doc, pivots_before);
    (void)wb.set_slicer_state(std::move(slicers_before));
    return std::unexpected(CalcError(std::move(done.error())));
  }
  std::vector<CalcCommand> extra;
  extra.push_back(slicers::state_command(std::move(slicers_before)));
  Applied out = pivots::pivot_applied(doc, std::move(pivots_before), *done, std::move(extra));
  out.patch.merge(sheet_patch(doc));
  pivots::mark_pivot_charts(doc, out.patch);
  return out;
}

// Saturating sums: a cascade at the sheet's edge piles up at the last line.
std::uint32_t moved_line(std::uint32_t at, std::uint64_t by, std::uint32_t last) {
  const std::uint64_t sum = std::uint64_t{at} + by;
  return sum > last ? last : static_cast<std::uint32_t>(sum);
}
std::int64_t moved_emu(std::int64_t at, std::uint64_t step_index) {
  constexpr std::int64_t kStep = 190500;
  std::int64_t by = 0;
  std::int64_t sum = 0;
  if (step_index > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      __builtin_mul_overflow(static_cast<std::int64_t>(step_index), kStep, &by) ||
      __builtin_add_overflow(at, by, &sum))
    return std::numeric_limits<std::int64_t>::max();
  return sum;
}

}  // namespace

ChartAnchor cascaded_anchor(const ChartAnchor& anchor, std::uint64_t i) {
  using engine_formula::LAST_COL;
  using engine_formula::LAST_ROW;
  ChartAnchor out = anchor;
  const auto move_cell = [&](model_sheet::chart::CellOffset& c) {
    c.col = moved_line(c.col, i, LAST_COL);
    c.row = moved_line(c.row, 2 * i, LAST_ROW);
  };
  std::visit(
      [&](auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ChartAnchor::TwoCell>) {
          move_cell(a.from);
          move_cell(a.to);
        } else if constexpr (std::is_same_v<A, ChartAnchor::OneCell>) {
          move_cell(a.from);
        } else {
          a.x = moved_emu(a.x, i);
          a.y = moved_emu(a.y, i);
        }
      },
      out.value);
  return out;
}

namespace slicers {
CalcCommand state_command(SlicerState state) { return inverse::restore_slicers(std::move(state)); }
}  // namespace slicers

Result slicer_selection(CalcDocument& doc, std::string_view name,
                        const std::optional<std::vector<std::string>>& selected, detail::SheetList sheets) {
  Workbook& wb = doc.workbook;
  const model_sheet::slicer::SlicerCache* found = wb.slicer_cache(name);
  if (!found) return refused(fmt::format("unknown slicer cache {}", model_sheet::tables::quoted(name)));
  const model_sheet::slicer::SlicerCache cache = found->clone();
  const std::optional<std::vector<std::string>> wanted = selected;

  if (const auto* t = cache.source.as_table()) {
    const auto hit = wb.table(t->table);
    if (!hit) return std::unexpected(CalcError(Error::with_id(Error::Kind::UnknownTable, t->table)));
    auto sheet = doc.sheet(hit->sheet);
    if (!sheet) return std::unexpected(std::move(sheet.error()));
    // The filter step keeps the sheet's filter state and rows and puts them
    // back when the model refuses; the table's own filter record comes back
    // through the table comparison of the apply step.
    const std::string cache_name = cache.name;
    return detail::filter_step(
        doc, *sheet, [&](Workbook& w, SheetId) { return w.set_slicer_selection(cache_name, wanted); }, sheets);
  }

  // Connected pivot tables take the selection as hidden items of the
  // field (on their axis, as the page selection, or as a field filter) and
  // are drawn again.
  if (!cache.source.as_pivot()->pivots.empty()) {
    return pivot_slicer_change(doc, [&](Workbook& w) -> std::expected<Recalc, Error> {
      auto change = w.set_slicer_selection(cache.name, wanted);
      if (!change) return std::unexpected(std::move(change.error()));
      return std::move(change->recalc);
    });
  }
  // Connected to no pivot table, a pivot slicer changes its own selection
  // only, which restoreSlicers undoes.
  SlicerState before = wb.slicer_state();
  auto change = wb.set_slicer_selection(cache.name, wanted);
  if (!change) {
    (void)wb.set_slicer_state(before);
    return std::unexpected(CalcError(std::move(change.error())));
  }
  Applied out = restored(doc, std::move(before));
  out.patch.merge(doc.content_patch(std::span<const CellCoord>{}, change->recalc));
  return out;
}

namespace {

Result insert_slicers(CalcDocument& doc, const InsertSlicers& c) {
  auto sheet = doc.sheet(SheetId{c.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (c.sources.empty()) return refused("no source");
  Workbook& wb = doc.workbook;
  SlicerState before = wb.slicer_state();
  for (std::size_t i = 0; i < c.sources.size(); ++i) {
    auto id = wb.insert_slicer(*sheet, c.sources[i], cascaded_anchor(c.anchor, i));
    if (!id) {
      (void)wb.set_slicer_state(std::move(before));
      return std::unexpected(CalcError(std::move(id.error())));
    }
  }
  return restored(doc, std::move(before));
}

Result update_slicer(CalcDocument& doc, const UpdateSlicer& c) {
  Workbook& wb = doc.workbook;
  SlicerState before = wb.slicer_state();
  SlicerState copy = before;
  const SlicerPatch& p = c.patch;
  std::optional<std::string> cache;
  for (auto& [sheet, list] : copy.sheets) {
    for (Slicer& s : list) {
      if (s.id != c.id) continue;
      if (p.name) s.name = std::string(ev::trim_unicode(*p.name));
      if (p.caption) s.caption = *p.caption;
      if (p.show_caption) s.show_caption = *p.show_caption;
      if (p.columns) s.columns = *p.columns;
      if (p.row_height) s.row_height = *p.row_height;
      if (p.style) {
        if (!model_sheet::slicer::is_builtin_slicer_style(*p.style))
          return refused(fmt::format("unknown slicer style {}", model_sheet::tables::quoted(*p.style)));
        s.style = *p.style;
      }
      if (p.anchor) s.anchor = *p.anchor;
      cache = s.cache;
      break;
    }
    if (cache) break;
  }
  if (!cache) return refused(fmt::format("unknown slicer {}", c.id));
  if (p.sort) {
    for (model_sheet::slicer::SlicerCache& k : copy.caches)
      if (ev::ascii_ieq(k.name, *cache)) {
        k.sort = *p.sort;
        break;
      }
  }
  if (auto ok = wb.set_slicer_state(std::move(copy)); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  return restored(doc, std::move(before));
}

Result delete_slicer(CalcDocument& doc, const DeleteSlicer& c) {
  Workbook& wb = doc.workbook;
  const auto found = wb.slicer(c.id);
  if (!found) return refused(fmt::format("unknown slicer {}", c.id));
  const auto [sheet, target] = *found;
  std::size_t sharing = 0;
  for (const auto& [s, slicer] : wb.all_slicers())
    if (ev::ascii_ieq(slicer.cache, target.cache)) ++sharing;
  const bool last = sharing == 1;
  Applied cleared{inverse::compound({}), CalcPatch{}};
  if (last) {
    auto r = slicer_selection(doc, target.cache, std::nullopt);
    if (!r) return std::unexpected(std::move(r.error()));
    cleared = std::move(*r);
  }
  SlicerState before = wb.slicer_state();
  SlicerState copy = before;
  for (auto& [s, list] : copy.sheets)
    if (s == sheet) std::erase_if(list, [&](const Slicer& x) { return x.id == c.id; });
  if (last)
    std::erase_if(copy.caches, [&](const model_sheet::slicer::SlicerCache& k) { return ev::ascii_ieq(k.name, target.cache); });
  if (auto ok = wb.set_slicer_state(std::move(copy)); !ok) {
    // The cleared filter goes back too: a failed command changes nothing.
    if (cleared.inverse) (void)apply_cmd(doc, *cleared.inverse);
    return std::unexpected(CalcError(std::move(ok.error())));
  }
  inverse::chain(cleared, restored(doc, std::move(before)));
  return cleared;
}

Result set_slicer_connections(CalcDocument& doc, const SetSlicerConnections& c) {
  const model_sheet::slicer::SlicerCache* cache = doc.workbook.slicer_cache(c.cache);
  if (!cache) return refused(fmt::format("unknown slicer cache {}", model_sheet::tables::quoted(c.cache)));
  if (cache->source.as_table()) return refused("a table slicer has no report connections");
  const std::string name = cache->name;
  return pivot_slicer_change(doc, [&](Workbook& w) { return w.set_slicer_connections(name, c.pivots); });
}

Result restore_slicers(CalcDocument& doc, const RestoreSlicers& c) {
  Workbook& wb = doc.workbook;
  SlicerState before = wb.slicer_state();
  SlicerState state{c.caches, {}};
  state.sheets.reserve(c.sheets.size());
  for (const SheetSlicers& s : c.sheets) state.sheets.emplace_back(SheetId{s.sheet}, s.slicers);
  if (auto ok = wb.set_slicer_state(std::move(state)); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  return restored(doc, std::move(before));
}

}  // namespace

Result slicer_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (const auto* c = command.get_if<InsertSlicers>()) return insert_slicers(doc, *c);
  // The road of the command builds the sheet list once, after its tables
  // and slicers stages, which would each build it again.
  if (const auto* c = command.get_if<SetSlicerSelection>())
    return slicer_selection(doc, c->cache, c->selected, detail::SheetList::Later);
  if (const auto* c = command.get_if<UpdateSlicer>()) return update_slicer(doc, *c);
  if (const auto* c = command.get_if<DeleteSlicer>()) return delete_slicer(doc, *c);
  if (const auto* c = command.get_if<SetSlicerConnections>()) return set_slicer_connections(doc, *c);
  if (const auto* c = command.get_if<RestoreSlicers>()) return restore_slicers(doc, *c);
  return std::unexpected(CalcError::invalid_range());
}

}  // namespace calc_core::handlers

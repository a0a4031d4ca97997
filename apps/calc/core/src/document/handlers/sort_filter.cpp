// Sort and AutoFilter handlers: the two sorts (the explicit range and the
// one-click sort by a column with its header guess), putting an AutoFilter
// on a sheet, and the filter operations that set, clear and reapply column
// filters. Each records what it may change, lets the sort and filter model
// do the work, and answers with the inverse and the patch.
#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "calc_core/command/sort_filter.h"
#include "codec/huge_pages.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/sort_filter.h"
#include "document/inverse.h"
#include "document/road.h"
#include "engine_formula/engine/cell_table.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/snapshot/text_input.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/sortfilter/sort_telling.h"

namespace calc_core::handlers {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::RowInfo;

namespace detail {

bool looks_like_header(const Workbook& wb, const RangeRef& region, std::uint32_t col) {
  if (region.r1 == region.r0) return false;
  bool any_text = false;
  for (std::uint32_t c = region.c0;; ++c) {
    const engine_formula::Value v = wb.value(CellCoord{region.sheet, region.r0, c});
    if (v.is_text()) {
      any_text = true;
    } else if (!v.is_empty()) {
      return false;
    }
    if (c == region.c1) break;
  }
  if (!any_text) return false;
  // A second row that is not all text sets the first apart as its header.
  for (std::uint32_t c = region.c0;; ++c) {
    if (!wb.value(CellCoord{region.sheet, region.r0 + 1, c}).is_text()) return true;
    if (c == region.c1) break;
  }
  return wb.style_id(CellCoord{region.sheet, region.r0, col}) !=
         wb.style_id(CellCoord{region.sheet, region.r0 + 1, col});
}

std::vector<std::pair<std::uint32_t, RowInfo>> rows_changed_since(const Workbook& wb, SheetId sheet,
                                                                  const RowSnapshot& before) {
  std::vector<std::pair<std::uint32_t, RowInfo>> out;
  const auto& now = wb.rows(sheet);
  auto b = before.begin();
  auto n = now.begin();
  const RowInfo none{};
  // Both maps are ordered: one merge walk over their keys.
  while (b != before.end() || n != now.end()) {
    if (n == now.end() || (b != before.end() && b->first < n->first)) {
      out.emplace_back(b->first, b->second);  // an entry that went away
      ++b;
    } else if (b == before.end() || n->first < b->first) {
      if (!(n->second == none)) out.emplace_back(n->first, none);
      ++n;
    } else {
      if (!(b->second == n->second)) out.emplace_back(b->first, b->second);
      ++b;
      ++n;
    }
  }
  return out;
}

}  // namespace detail

namespace {

RowView view_of(std::uint32_t row, const RowInfo& info) {
  return RowView{row, info.height, info.hidden, info.style, info.filtered, info.outline_level, info.collapsed};
}

// The views of the listed rows as the map holds them (the default view for
// a row without an entry). The rows of a filter change ascend, so one
// cursor walks the map beside them instead of a search from its root a row:
// a filter over a long table lists most of its rows.
std::vector<RowView> views_in(const std::map<std::uint32_t, RowInfo>& map, const std::vector<std::uint32_t>& rows) {
  std::vector<RowView> out;
  out.reserve(rows.size());
  const RowInfo none{};
  auto it = map.begin();
  std::uint32_t last = 0;
  for (const std::uint32_t r : rows) {
    // Rows out of order start the walk again from a search.
    if (r < last) it = map.lower_bound(r);
    last = r;
    while (it != map.end() && it->first < r) ++it;
    out.push_back(view_of(r, it != map.end() && it->first == r ? it->second : none));
  }
  return out;
}

// The before views of the listed rows, from the snapshot.
std::vector<RowView> before_views(const detail::RowSnapshot& snapshot, const std::vector<std::uint32_t>& rows) {
  return views_in(snapshot, rows);
}

std::vector<RowView> after_views(const Workbook& wb, SheetId sheet, const std::vector<std::uint32_t>& rows) {
  return views_in(wb.rows(sheet), rows);
}

// Puts every row entry back as the snapshot holds it, in one batch; a failed
// operation may have written some of its rows before it gave up.
void restore_row_snapshot(Workbook& wb, SheetId sheet, const detail::RowSnapshot& snapshot) {
  const auto changes = detail::rows_changed_since(wb, sheet, snapshot);
  if (changes.empty()) return;
  (void)wb.set_rows_batch(sheet, changes);
}

// The answer of a filter operation: the inverse [restoreRows of the changed
// rows as they were, the filter state] and a patch of the recalculated
// cells, the changed rows as they are now and every sheet.
Applied filter_answer(CalcDocument& doc, SheetId sheet, const model_sheet::FilterChange& change,
                      const detail::RowSnapshot& snapshot, CalcCommand state_inverse,
                      detail::SheetList sheets = detail::SheetList::Now) {
  std::vector<CalcCommand> steps;
  if (!change.rows.empty())
    steps.push_back(CalcCommand{RestoreRows{sheet.id, before_views(snapshot, change.rows)}});
  steps.push_back(std::move(state_inverse));
  Applied out;
  out.inverse = inverse::compound(std::move(steps));
  out.patch = doc.content_patch(std::span<const CellCoord>{}, change.recalc);
  out.patch.rows.clear();
  out.patch.rows.push_back(SheetRows{sheet, after_views(doc.workbook, sheet, change.rows)});
  if (sheets == detail::SheetList::Now) out.patch.sheets = doc.sheet_infos();
  return out;
}

using detail::FilterOperation;

// One change to a sheet's filtering, its inverse and its patch. A failure
// puts the filter state and every row entry back as they were.
Result filter_op(CalcDocument& doc, SheetId sheet_id, const FilterOperation& operation,
                 detail::SheetList sheets = detail::SheetList::Now) {
  auto sheet = doc.sheet(sheet_id);
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  CalcCommand state_inverse = detail::filter_state_inverse(wb, *sheet);
  const detail::RowSnapshot snapshot = wb.rows(*sheet);
  auto change = operation(wb, *sheet);
  std::optional<CalcError> failure;
  if (!change) {
    failure = CalcError(std::move(change.error()));
  } else if (auto fault = road::fault_at(doc, road::Point::FilterRows)) [[unlikely]] {
    failure = std::move(*fault);
  }
  if (failure) {
    (void)apply_cmd(doc, state_inverse);
    restore_row_snapshot(wb, *sheet, snapshot);
    return std::unexpected(std::move(*failure));
  }
  return filter_answer(doc, *sheet, *change, snapshot, std::move(state_inverse), sheets);
}

}  // namespace

Result detail::filter_step(CalcDocument& doc, SheetId sheet, const FilterOperation& operation,
                           SheetList sheets) {
  return filter_op(doc, sheet, operation, sheets);
}

// ---- sorting -------------------------------------------------------------------

namespace {

// The answer of a sort: the restore entries of the cells holding something
// after it first, then those it emptied, each list ascending (sort_inverse);
// the patch of both lists merged in order and of the recalculated cells,
// with every sheet (sort_patch).
CalcPatch sort_patch(CalcDocument& doc, const Recalc& recalc, std::vector<CellCoord> changed,
                     const std::vector<CellCoord>& vacated) {
  if (!vacated.empty()) {
    std::vector<CellCoord> all;
    all.reserve(changed.size() + vacated.size());
    std::merge(changed.begin(), changed.end(), vacated.begin(), vacated.end(), std::back_inserter(all));
    changed = std::move(all);
  }
  CalcPatch patch = doc.content_patch(changed, recalc);
  patch.sheets = doc.sheet_infos();
  return patch;
}

CalcCommand sort_inverse(const RangeRef& range, CalcCommand state_inverse,
                         std::vector<RestoredCell> restores) {
  std::vector<CalcCommand> steps;
  if (!restores.empty()) steps.push_back(inverse::restore_cells(range.sheet, std::move(restores)));
  steps.push_back(std::move(state_inverse));
  return inverse::compound(std::move(steps));
}

Applied sort_answer(CalcDocument& doc, const RangeRef& range, const Recalc& recalc,
                    CalcCommand state_inverse, std::vector<RestoredCell> restores,
                    std::vector<CellCoord> changed, const std::vector<CellCoord>& vacated) {
  Applied out;
  out.patch = sort_patch(doc, recalc, std::move(changed), vacated);
  out.inverse = sort_inverse(range, std::move(state_inverse), std::move(restores));
  return out;
}

// The restore entries as the workbook's sort tells them while it writes:
// those of cells that hold something after the sort apart from those of
// the cells it empties. A constant that stays filled is held as its value,
// and, where the sort leaves the contents it tells in the cells (lasting),
// a text as the text in the value's box, which the engine keeps (no count
// taken, nothing copied); its input text is printed later, beside the
// patch (print_kept). Any other content, and every emptied cell, is
// printed at once.
class ToldChanges final : public model_sheet::SortChanges {
 public:
  struct Kept {
    std::uint32_t row;
    std::uint32_t col;
    StyleId style;
    std::uint32_t text;  // into `texts`, or kNoText
    // Without `text`: the cell's text, kept by the engine, where it has one
    // and the sort's contents last, else its value (with a count only for
    // a text that does not last).
    const std::string* shown = nullptr;
    engine_formula::Value constant;
  };
  static constexpr std::uint32_t kNoText = ~std::uint32_t{0};

  void expect(std::size_t cells, bool contents_last) override {
    lasting = contents_last;
    kept.reserve(cells);
    codec::memory::prefer_populated(kept.data(), kept.capacity() * sizeof(Kept));
  }
  void changed(std::uint32_t row, std::uint32_t col, const engine_formula::CellContent& before,
               StyleId style, bool filled) override {
    if (filled) {
      const engine_formula::Value* v = before.if_value();
      if (const std::string* text = v && lasting ? v->if_text() : nullptr) {
        kept.push_back(Kept{row, col, style, kNoText, text, {}});
      } else if (v && !v->is_array()) {
        kept.push_back(Kept{row, col, style, kNoText, nullptr, *v});
      } else if (before.is_empty()) {
        kept.push_back(Kept{row, col, style, kNoText, nullptr, {}});
      } else {
        kept.push_back(
            Kept{row, col, style, static_cast<std::uint32_t>(texts.size()), nullptr, {}});
        texts.push_back(model_sheet::snapshot::content_to_input(before));
      }
      return;
    }
    std::string input = model_sheet::snapshot::content_to_input(before);
    if (!input.empty() || style != 0) emptied.emplace_back(row, col, std::move(input), style);
  }
  // The restore entries of the kept cells, in their order, with room for
  // the emptied ones after them; the held values go as they are printed.
  std::vector<RestoredCell> print_kept() {
    std::vector<RestoredCell> out;
    out.reserve(kept.size() + emptied.size());
    codec::memory::prefer_populated(out.data(), out.capacity() * sizeof(RestoredCell));
    for (Kept& k : kept) {
      std::string input;
      if (k.text != kNoText) {
        input = std::move(texts[k.text]);
      } else if (k.shown) {
        input = model_sheet::snapshot::text_to_input(*k.shown);
      } else {
        input = model_sheet::snapshot::content_to_input(
            engine_formula::CellContent::constant(k.constant));
      }
      out.emplace_back(k.row, k.col, std::move(input), k.style);
    }
    std::vector<Kept>().swap(kept);
    std::vector<std::string>().swap(texts);
    return out;
  }
  std::vector<Kept> kept;
  std::vector<std::string> texts;
  std::vector<RestoredCell> emptied;
  bool lasting = false;
};

std::vector<CellCoord> coords_of(SheetId sheet, const std::vector<RestoredCell>& cells) {
  std::vector<CellCoord> out;
  out.reserve(cells.size());
  codec::memory::prefer_populated(out.data(), out.capacity() * sizeof(CellCoord));
  for (const RestoredCell& c : cells) out.push_back(CellCoord{sheet, std::get<0>(c), std::get<1>(c)});
  return out;
}

// Below this many kept cells their input texts are printed on the sort's
// own thread: starting a thread costs more than the printing.
constexpr std::size_t kPrintApart = std::size_t{1} << 16;

// The sort of a sheet without spills: only the moved cells' input texts
// change, and the workbook's sort tells which, so nothing is compared before
// and after; the formulas that compute again are in its recalculation.
Result sort_told(CalcDocument& doc, const RangeRef& range, const model_sheet::SortSpec& spec) {
  Workbook& wb = doc.workbook;
  CalcCommand state_inverse = detail::filter_state_inverse(wb, range.sheet);
  // From the sort on, a failure to allocate the patch takes the sort back
  // through its whole inverse, which the printed restore entries give; one
  // before that inverse is whole (printing the entries, making it) puts back
  // at least the sort and filter state, which is all a sort that moved no
  // line changed.
  const CalcCommand state_back = state_inverse;
  ToldChanges told;
  auto sorted = model_sheet::sortfilter::sort_range_telling(wb, range, spec, told);
  if (!sorted) return std::unexpected(CalcError(std::move(sorted.error())));
  bool undone = false;
  try {
    std::exception_ptr patch_failed;
    // A row sort writes its lines downwards, each across from the left: in
    // order already. A column sort writes them column by column.
    if (spec.columns) {
      std::sort(told.kept.begin(), told.kept.end(),
                [](const ToldChanges::Kept& a, const ToldChanges::Kept& b) {
                  return std::pair(a.row, a.col) < std::pair(b.row, b.col);
                });
      std::sort(told.emptied.begin(), told.emptied.end(),
                [](const RestoredCell& a, const RestoredCell& b) {
                  return std::pair(std::get<0>(a), std::get<1>(a)) <
                         std::pair(std::get<0>(b), std::get<1>(b));
                });
    }
    std::vector<CellCoord> changed;
    changed.reserve(told.kept.size());
    codec::memory::prefer_populated(changed.data(), changed.capacity() * sizeof(CellCoord));
    for (const ToldChanges::Kept& k : told.kept)
      changed.push_back(CellCoord{range.sheet, k.row, k.col});
    const std::vector<CellCoord> vacated = coords_of(range.sheet, told.emptied);

    // The kept cells' input texts are printed on a second thread while this
    // one writes the patch. That thread reads nothing but its own list and
    // the texts it points into: a text's box is never written once made, and
    // the engine, which holds each of them, is not written before the thread
    // has ended, so none goes away meanwhile; a value held with a count (only
    // where the sort's contents do not last) is the list's own, and a count
    // is atomic. The input printer, for a constant, reads only its text and
    // the clock (behind its lock) and writes nothing shared.
    std::vector<RestoredCell> restores;
    std::exception_ptr failed;
    const auto print = [&] {
      try {
        restores = told.print_kept();
      } catch (...) {
        failed = std::current_exception();
      }
    };
    std::optional<std::thread> printer;
    // On one core the thread would only take turns with the patch.
    if (told.kept.size() >= kPrintApart && std::thread::hardware_concurrency() >= 2) {
      try {
        printer.emplace(print);
      } catch (const std::system_error&) {
        // No thread to be had: printed here, after the patch.
      }
    }
    Applied out;
    try {
      out.patch = sort_patch(doc, *sorted, std::move(changed), vacated);
    } catch (...) {
      patch_failed = std::current_exception();
    }
    if (printer) {
      printer->join();
    } else {
      print();
    }
    if (failed) std::rethrow_exception(failed);
    std::move(told.emptied.begin(), told.emptied.end(), std::back_inserter(restores));
    std::vector<RestoredCell>().swap(told.emptied);
    out.inverse = sort_inverse(range, std::move(state_inverse), std::move(restores));
    if (patch_failed) {
      undone = true;
      road::undo_quietly(doc, *out.inverse);
      std::rethrow_exception(patch_failed);
    }
    return out;
  } catch (...) {
    if (!undone) road::undo_quietly(doc, state_back);
    throw;
  }
}

}  // namespace

Result sort(CalcDocument& doc, const RangeRef& range, const model_sheet::SortSpec& spec) {
  if (model_sheet::sortfilter::sort_tells_changes(doc.workbook, range.sheet)) return sort_told(doc, range, spec);
  return detail::sort_by_comparing(doc, range, spec);
}

Result detail::sort_by_comparing(CalcDocument& doc, const RangeRef& range, const model_sheet::SortSpec& spec) {
  Workbook& wb = doc.workbook;
  CalcCommand state_inverse = detail::filter_state_inverse(wb, range.sheet);

  // The before-map: the cells walk row by row, so the vector is sorted. A
  // constant (or an empty cell with a style) is held as its content, whose
  // input text is printed only for a restore entry; any other content (a
  // formula, a spilled cell) changes with the sort, so its input text is
  // printed now. Most cells of a large sort are constants: the map stays at
  // 32 bytes a cell and each input text is printed once.
  constexpr std::uint32_t kNoText = ~std::uint32_t{0};
  struct Entry {
    std::uint32_t row;
    std::uint32_t col;
    StyleId style;
    std::uint32_t text;  // into `texts`, or kNoText: `constant` holds the cell
    engine_formula::CellContent constant;
  };
  std::vector<Entry> before;
  std::vector<std::string> texts;
  {
    // At most the range's cells, at most the sheet's stored cells (cells
    // with a style alone grow the list past that).
    const engine_formula::Sheet* stored = wb.engine.sheet(range.sheet);
    const std::uint64_t area = (std::uint64_t{range.r1} - range.r0 + 1) * (std::uint64_t{range.c1} - range.c0 + 1);
    before.reserve(static_cast<std::size_t>(std::min(area, stored ? stored->stored_count() : 0)));
    codec::memory::prefer_populated(before.data(), before.capacity() * sizeof(Entry));
    model_sheet::CellWalk walk = wb.cells_in(range);
    while (const auto item = walk.next()) {
      const engine_formula::CellContent& c = *item->content;
      if (const engine_formula::Value* v = c.if_value()) {
        before.push_back(Entry{item->coord.row, item->coord.col, item->style, kNoText,
                               engine_formula::CellContent::constant(*v)});
      } else if (c.is_empty()) {
        before.push_back(Entry{item->coord.row, item->coord.col, item->style, kNoText, {}});
      } else {
        before.push_back(Entry{item->coord.row, item->coord.col, item->style,
                               static_cast<std::uint32_t>(texts.size()), {}});
        texts.push_back(model_sheet::snapshot::content_to_input(c));
      }
    }
  }
  const auto input_of = [&](Entry& e) {
    return e.text == kNoText ? model_sheet::snapshot::content_to_input(e.constant) : std::move(texts[e.text]);
  };

  auto sorted = wb.sort_range(range, spec);
  if (!sorted) return std::unexpected(CalcError(std::move(sorted.error())));

  // Whether a cell's content after the sort gives the input text it had.
  auto same_input = [&](const Entry& was, const engine_formula::CellContent& now) {
    return was.text == kNoText ? model_sheet::snapshot::same_input(was.constant, now)
                               : texts[was.text] == model_sheet::snapshot::content_to_input(now);
  };

  // The after-set in ascending order first, then the cells that only the
  // before-map holds; each coordinate once.
  std::vector<RestoredCell> restores;
  std::vector<CellCoord> changed;
  std::vector<CellCoord> vacated;
  std::vector<bool> seen(before.size(), false);
  restores.reserve(before.size());
  changed.reserve(before.size());
  codec::memory::prefer_populated(restores.data(), restores.capacity() * sizeof(RestoredCell));
  codec::memory::prefer_populated(changed.data(), changed.capacity() * sizeof(CellCoord));
  {
    auto less = [](const Entry& e, std::pair<std::uint32_t, std::uint32_t> at) {
      return std::pair(e.row, e.col) < at;
    };
    // The cells after the sort come a few places ahead of their comparison,
    // so that the text box of a cell kAhead places on is fetched while the
    // current one is compared: the sort leaves the boxes out of row order,
    // and each would miss the cache in turn.
    constexpr std::size_t kAhead = 8;
    std::array<model_sheet::CellItem, kAhead> ahead{};
    std::size_t queued = 0;  // items taken from the walk
    std::size_t b = 0;
    model_sheet::CellWalk walk = wb.cells_in(range);
    const auto take = [&] {
      const auto item = walk.next();
      if (!item) return false;
      if (const engine_formula::Value* v = item->content->if_value()) {
        if (const std::string* text = v->if_text()) engine_formula::engine::fetch_ahead(text);
      }
      ahead[queued++ % kAhead] = *item;
      return true;
    };
    while (queued < kAhead && take()) {
    }
    for (std::size_t k = 0; k < queued; ++k) {
      const model_sheet::CellItem item = ahead[k % kAhead];
      (void)take();  // into the slot just read
      const std::pair at{item.coord.row, item.coord.col};
      // The walk ascends too, so the cursor into the before-map only moves on.
      while (b < before.size() && less(before[b], at)) ++b;
      const bool had = b < before.size() && before[b].row == at.first && before[b].col == at.second;
      if (had) {
        seen[b] = true;
        if (before[b].style == item.style && same_input(before[b], *item.content)) continue;
        restores.emplace_back(at.first, at.second, input_of(before[b]), before[b].style);
      } else {
        restores.emplace_back(at.first, at.second, std::string(), 0);
      }
      changed.push_back(item.coord);
    }
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (seen[i]) continue;
    Entry& e = before[i];
    // Gone from the walk: the cell is empty without a style now.
    if (e.style == 0 && e.text == kNoText && e.constant.is_empty()) continue;
    std::string input = input_of(e);
    if (input.empty() && e.style == 0) continue;
    restores.emplace_back(e.row, e.col, std::move(input), e.style);
    vacated.push_back(CellCoord{range.sheet, e.row, e.col});
  }
  std::vector<Entry>().swap(before);
  std::vector<std::string>().swap(texts);
  // Both lists ascend: merged, the patch needs no sort of its own.
  return sort_answer(doc, range, *sorted, std::move(state_inverse), std::move(restores), std::move(changed),
                     vacated);
}

Result sort_range(CalcDocument& doc, const SortRange& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  if (auto ok = doc.workbook.check_spill_edit(*range); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  model_sheet::SortSpec spec{cmd.keys, cmd.has_header, cmd.case_sensitive, cmd.columns};
  return sort(doc, *range, spec);
}

Result sort_by_column(CalcDocument& doc, const SortSheetByColumn& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const Workbook& wb = doc.workbook;
  RangeRef range;
  const auto& filter = wb.auto_filter(*sheet);
  const bool filtered =
      filter && filter->r0 <= cmd.row && cmd.row <= filter->r1 && filter->contains_col(cmd.col);
  if (filtered) {
    // The AutoFilter's first row is always its header.
    range = RangeRef(*sheet, filter->r0, filter->c0, filter->r1, filter->c1);
  } else {
    if (cmd.row > LAST_ROW || cmd.col > LAST_COL) return std::unexpected(CalcError::invalid_range());
    range = wb.current_region(*sheet, cmd.row, cmd.col);
  }
  // The region found is held to the bound of every range a command names.
  if (auto bounded = doc.range(range.sheet, range.r0, range.c0, range.r1, range.c1); !bounded)
    return std::unexpected(std::move(bounded.error()));
  const bool header = filtered || detail::looks_like_header(wb, range, cmd.col);
  model_sheet::SortSpec spec;
  model_sheet::SortKey key;
  key.col = cmd.col;
  key.ascending = cmd.ascending;
  spec.keys.push_back(std::move(key));
  spec.has_header = header;
  return sort(doc, range, spec);
}

// ---- AutoFilter --------------------------------------------------------------------

Result set_auto_filter(CalcDocument& doc, SheetId sheet_id, const std::optional<Rect>& rect) {
  auto sheet = doc.sheet(sheet_id);
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  std::optional<model_sheet::AutoFilter> next;
  if (rect) {
    auto range = doc.range(*sheet, rect->r0, rect->c0, rect->r1, rect->c1);
    if (!range) return std::unexpected(std::move(range.error()));
    RangeRef used = *range;
    if (used.r0 == used.r1 && used.c0 == used.c1) used = wb.current_region(*sheet, used.r0, used.c0);
    next = model_sheet::AutoFilter{used.r0, used.c0, used.r1, used.c1, {}};
  }
  return filter_op(doc, *sheet, [&](Workbook& w, SheetId s) -> std::expected<model_sheet::FilterChange, model_sheet::Error> {
    model_sheet::FilterChange shown;
    if (const auto& now = w.auto_filter(s)) {
      auto done = w.show_filtered_rows(s, now->r0, now->r1);
      if (!done) return std::unexpected(std::move(done.error()));
      shown = std::move(*done);
    }
    if (auto stored = w.set_auto_filter(s, next); !stored) return std::unexpected(std::move(stored.error()));
    return shown;
  });
}

Result set_filter_column(CalcDocument& doc, const SetFilterColumn& cmd) {
  return filter_op(doc, SheetId{cmd.sheet}, [&](Workbook& w, SheetId s) -> std::expected<model_sheet::FilterChange, model_sheet::Error> {
    if (auto set = w.set_filter_column(s, cmd.col, cmd.filter); !set) return std::unexpected(std::move(set.error()));
    return w.apply_auto_filter(s);
  });
}

Result clear_filters(CalcDocument& doc, const ClearFilters& cmd) {
  return filter_op(doc, SheetId{cmd.sheet}, [](Workbook& w, SheetId s) -> std::expected<model_sheet::FilterChange, model_sheet::Error> {
    const auto& now = w.auto_filter(s);
    if (!now) return std::unexpected(model_sheet::Error::of(model_sheet::Error::Kind::NoAutoFilter));
    model_sheet::AutoFilter cleared{now->r0, now->c0, now->r1, now->c1, {}};
    if (auto stored = w.set_auto_filter(s, std::move(cleared)); !stored) return std::unexpected(std::move(stored.error()));
    return w.apply_auto_filter(s);
  });
}

Result reapply_filter(CalcDocument& doc, const ReapplyFilter& cmd) {
  return filter_op(doc, SheetId{cmd.sheet},
                   [](Workbook& w, SheetId s) { return w.apply_auto_filter(s); });
}

}  // namespace calc_core::handlers

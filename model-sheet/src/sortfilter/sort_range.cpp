// Workbook::sort_range: checks the request, builds the key matrix once over
// the visible lines, orders them stably, and writes every moved line in one
// engine batch before the sheet objects follow their lines.
#include <algorithm>
#include <utility>

#include "codec/huge_pages.h"
#include "engine_formula/engine/cell_table.h"
#include "engine_formula/parser/transform.h"
#include "model_sheet/snapshot/text_input.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/sortfilter/sort_telling.h"
#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using sortfilter::SortValue;

// One stored cell of a line: its place across the line, content and own
// style, held before anything is written.
struct HeldCell {
  std::uint32_t x = 0;
  StyleId style = 0;
  CellContent content;
  // Moved in place: where the content sits once it has landed (until then
  // it is `content`).
  const CellContent* sits = nullptr;
};

// Walks a moved line's source cells beside the line's own cells before the
// sort, both ascending across the line: each place once, with the source's
// cell there and the line's own (either null where it holds none).
template <class F>
void across(HeldCell* from, std::size_t from_n, HeldCell* own, std::size_t own_n, F&& f) {
  std::size_t a = 0, b = 0;
  while (a < from_n || b < own_n) {
    if (b == own_n || (a < from_n && from[a].x <= own[b].x)) {
      HeldCell* mine = b < own_n && own[b].x == from[a].x ? &own[b++] : nullptr;
      f(&from[a++], mine);
    } else {
      f(nullptr, &own[b++]);
    }
  }
}

bool meets(const MergeRect& m, const RangeRef& r) {
  return m.r0 <= r.r1 && r.r0 <= m.r1 && m.c0 <= r.c1 && r.c0 <= m.c1;
}

// A formula keeps its relative references pointing the same distance away;
// a cell of another formula's spill holds nothing of its own to move.
// Each held cell is the source of one move only, so its content is taken.
CellContent moved_content(CellContent&& c, std::int64_t drow, std::int64_t dcol) {
  if (const CellContent::StoredFormula* f = c.stored_formula()) {
    engine_formula::Expr moved = engine_formula::transform::offset_relative(*f->tree(), drow, dcol);
    std::string text = "=" + moved.to_string();
    return f->legacy() ? CellContent::legacy_formula(std::move(text), std::move(moved))
                       : CellContent::formula(std::move(text), std::move(moved));
  }
  if (c.is_value()) return std::move(c);
  return CellContent::empty();
}

SortValue look_key(const sortfilter::SortKey& key, const CellLook& look) {
  const auto match = [](bool m) { return SortValue::Number{m ? 0.0 : 1.0}; };
  if (const auto* c = std::get_if<SortOn::CellColor>(&key.sort_on)) return match(sortfilter::same_color(look.fill, c->color));
  if (const auto* c = std::get_if<SortOn::FontColor>(&key.sort_on)) return match(sortfilter::same_color(look.font, c->color));
  const auto& icon = std::get<SortOn::Icon>(key.sort_on);
  return match(look.icon && look.icon->icon == icon.icon && look.icon->set == icon.set);
}

// The sort itself; `changes`, when given, is told what changes (only
// while sort_tells_changes holds).
std::expected<Recalc, Error> sort_lines(Workbook& wb, const RangeRef& range, const sortfilter::SortSpec& spec,
                                        sortfilter::SortChanges* changes) {
  const bool by_cols = spec.columns;
  if (range.r0 > range.r1 || range.c0 > range.c1 || range.c1 > LAST_COL || range.r1 > LAST_ROW)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  if (spec.keys.empty() || spec.keys.size() > sortfilter::kMaxSortKeys)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  const std::uint32_t key_lo = by_cols ? range.r0 : range.c0;
  const std::uint32_t key_hi = by_cols ? range.r1 : range.c1;
  for (const SortKey& k : spec.keys)
    if (k.col < key_lo || k.col > key_hi) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  const SheetId sheet = range.sheet;
  if (!wb.engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  for (const MergeRect& m : wb.merges(sheet))
    if (meets(m, range)) return std::unexpected(Error::of(Error::Kind::CannotSortMerged));

  const std::uint32_t first = (by_cols ? range.c0 : range.r0) + (spec.has_header ? 1u : 0u);
  const std::uint32_t last = by_cols ? range.c1 : range.r1;
  SortState state;
  state.keys = spec.keys;
  state.r1 = range.r1;
  state.c1 = range.c1;
  state.r0 = by_cols ? range.r0 : std::min(range.r1, first);
  state.c0 = by_cols ? std::min(range.c1, first) : range.c0;
  state.case_sensitive = spec.case_sensitive;
  state.column_sort = by_cols;

  auto data = wb.sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  SheetData& sd = **data;
  const std::optional<UsedRange> used = wb.used_range(sheet);
  if (!used) {
    sd.sort_state = std::move(state);
    return Recalc{};
  }

  // The visible lines up to the used extent; hidden ones neither compare nor
  // move, and nothing moves onto them.
  std::vector<std::uint32_t> lines;
  const std::uint32_t end = std::min(last, by_cols ? used->last_col : used->last_row);
  if (first <= end) {
    lines.reserve(end - first + 1);
    for (std::uint32_t p = first;; ++p) {
      const bool hidden = by_cols ? wb.col_info(sheet, p).hidden : wb.row_info(sheet, p).hidden;
      if (!hidden) lines.push_back(p);
      if (p == end) break;
    }
  }
  const std::uint32_t cross_lo = by_cols ? range.r0 : range.c0;
  const std::uint32_t cross_hi = std::min(by_cols ? range.r1 : range.c1, by_cols ? used->last_row : used->last_col);
  const auto coord = [&](std::uint32_t line, std::uint32_t x) {
    return by_cols ? CellCoord{sheet, x, line} : CellCoord{sheet, line, x};
  };

  // Conditional formats only for colour and icon keys, and only over the key
  // cells that are read.
  sortfilter::CfMap cf;
  if (!lines.empty()) {
    std::vector<CellRect> key_cells;
    for (const SortKey& k : spec.keys) {
      if (k.sort_on.is_values()) continue;
      key_cells.push_back(by_cols ? CellRect{k.col, lines.front(), k.col, lines.back()}
                                  : CellRect{lines.front(), k.col, lines.back(), k.col});
    }
    if (!key_cells.empty()) cf = wb.cf_map(sheet, key_cells);
  }

  // The stored cells of every line across the cross span (content or own
  // style), found once before anything is written: the keys are read from
  // them and the moved lines copied from them. Only stored cells are read:
  // a position empty in both source and destination needs no write.
  struct Seen {
    std::uint32_t x = 0;
    StyleId style = 0;
    const CellContent* content = nullptr;  // null: an own style only
  };
  std::vector<Seen> seen;
  std::vector<std::size_t> start(lines.size() + 1, 0);  // line i: seen[start[i]..start[i + 1])
  if (!lines.empty() && cross_lo <= cross_hi) {
    const engine_formula::Sheet* es = wb.engine.sheet(sheet);
    const std::uint64_t width = std::uint64_t{cross_hi} - cross_lo + 1;
    const std::uint64_t stored = es ? es->stored_count() : 0;
    const CellStyleMap& styles = sd.cell_styles;
    const std::uint64_t positions = lines.size() * width;
    if (es && styles.empty() && !es->has_laid_spills() && stored <= 2 * positions) {
      // The range holds about all the sheet's cells and none has a style
      // of its own: the sheet's entries are read in the order they are
      // stored, a stream, rather than each place looked up.
      constexpr std::uint32_t kOff = ~std::uint32_t{0};
      const std::uint32_t line_lo = lines.front();
      std::vector<std::uint32_t> line_at(std::size_t{lines.back()} - line_lo + 1, kOff);
      for (std::size_t i = 0; i < lines.size(); ++i)
        line_at[lines[i] - line_lo] = static_cast<std::uint32_t>(i);
      // The line (its place in `lines`) and place across of a stored key,
      // kOff when the key lies off the lines or the cross span.
      const auto place = [&](std::uint64_t key, std::uint32_t& x) {
        const std::uint32_t row = engine_formula::engine::key_row(key),
                            col = engine_formula::engine::key_col(key);
        const std::uint32_t line = by_cols ? col : row;
        x = by_cols ? row : col;
        if (x < cross_lo || x > cross_hi || line < line_lo || line - line_lo >= line_at.size())
          return kOff;
        return line_at[line - line_lo];
      };
      // Most often the cells are stored line by line, across each: they
      // are listed as they come. Else they are counted into their lines.
      seen.reserve(std::min<std::uint64_t>(positions, stored));
      codec::memory::prefer_populated(seen.data(), seen.capacity() * sizeof(Seen));
      std::size_t line = 0;  // the line listed last
      bool streamed = true;
      for (const auto& [key, entry] : es->contents()) {
        std::uint32_t x = 0;
        const std::uint32_t i = place(key, x);
        if (i == kOff || entry.content.is_empty()) continue;
        if (i < line || (i == line && seen.size() != start[line] && seen.back().x >= x)) {
          streamed = false;
          break;
        }
        while (line < i) start[++line] = seen.size();
        seen.push_back(Seen{x, 0, &entry.content});
      }
      if (streamed) {
        while (line < lines.size()) start[++line] = seen.size();
      } else {
        seen.clear();
        std::fill(start.begin(), start.end(), 0);
        for (const auto& [key, entry] : es->contents()) {
          std::uint32_t x = 0;
          if (const std::uint32_t i = place(key, x); i != kOff && !entry.content.is_empty())
            ++start[i + 1];
        }
        for (std::size_t i = 0; i < lines.size(); ++i) start[i + 1] += start[i];
        seen.resize(start.back());
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const auto& [key, entry] : es->contents()) {
          std::uint32_t x = 0;
          const std::uint32_t i = place(key, x);
          if (i != kOff && !entry.content.is_empty()) seen[next[i]++] = Seen{x, 0, &entry.content};
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
          std::sort(seen.begin() + static_cast<std::ptrdiff_t>(start[i]),
                    seen.begin() + static_cast<std::ptrdiff_t>(start[i + 1]),
                    [](const Seen& u, const Seen& v) { return u.x < v.x; });
      }
    } else if (es && positions <= 2 * (stored + styles.size()) + 64) {
      // A range about as dense as the sheet: each position is looked up,
      // the lookups a few positions ahead started early.
      seen.reserve(std::min<std::uint64_t>(lines.size() * width, stored + styles.size()));
      codec::memory::prefer_populated(seen.data(), seen.capacity() * sizeof(Seen));
      constexpr std::uint64_t kAhead = 16;
      const auto cell_at = [&](std::uint64_t p) {
        return coord(lines[p / width], cross_lo + static_cast<std::uint32_t>(p % width));
      };
      for (std::uint64_t p = 0; p < positions; ++p) {
        if (p + kAhead < positions) {
          const CellCoord ahead = cell_at(p + kAhead);
          es->prefetch_entry(ahead.row, ahead.col);
        }
        const CellCoord at = cell_at(p);
        const CellContent* c = es->find_content(at.row, at.col);
        if (c && c->is_empty()) c = nullptr;
        const StyleId style = styles.empty() ? 0 : styles.get(at.row, at.col);
        if (c || style != 0) seen.push_back(Seen{by_cols ? at.row : at.col, style, c});
        if (p % width == width - 1) start[p / width + 1] = seen.size();
      }
    } else {
      std::vector<std::vector<Seen>> per_line(lines.size());
      const RangeRef walk_range = by_cols ? RangeRef(sheet, cross_lo, lines.front(), cross_hi, lines.back())
                                          : RangeRef(sheet, lines.front(), cross_lo, lines.back(), cross_hi);
      CellWalk walk = wb.cells_in(walk_range);
      // The walk goes row by row: in a row sort a cursor follows the lines.
      std::size_t cursor = 0;
      while (const auto item = walk.next()) {
        const std::uint32_t line = by_cols ? item->coord.col : item->coord.row;
        std::size_t i = 0;
        if (by_cols) {
          const auto it = std::lower_bound(lines.begin(), lines.end(), line);
          if (it == lines.end() || *it != line) continue;
          i = static_cast<std::size_t>(it - lines.begin());
        } else {
          while (cursor < lines.size() && lines[cursor] < line) ++cursor;
          if (cursor == lines.size() || lines[cursor] != line) continue;
          i = cursor;
        }
        const CellContent* c = item->content && !item->content->is_empty() ? item->content : nullptr;
        per_line[i].push_back(Seen{by_cols ? item->coord.row : item->coord.col, item->style, c});
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        seen.insert(seen.end(), per_line[i].begin(), per_line[i].end());
        start[i + 1] = seen.size();
      }
    }
  }

  // A constant key cell gives its value from the cells found; any other
  // cell (a formula, a spilled or an empty one) is asked for its value.
  const auto key_value = [&](std::size_t i, const SortKey& k) {
    const auto first = seen.begin() + static_cast<std::ptrdiff_t>(start[i]);
    const auto last = seen.begin() + static_cast<std::ptrdiff_t>(start[i + 1]);
    const auto it = std::lower_bound(first, last, k.col, [](const Seen& c, std::uint32_t x) { return c.x < x; });
    if (it != last && it->x == k.col && it->content)
      if (const engine_formula::Value* v = it->content->if_value()) return sortfilter::value_key(k, *v);
    return sortfilter::value_key(k, wb.value(coord(lines[i], k.col)));
  };
  // The key matrix as one list, each line's keys in turn.
  std::vector<SortValue> matrix;
  matrix.reserve(lines.size() * spec.keys.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const SortKey& k : spec.keys) {
      const CellCoord at = coord(lines[i], k.col);
      if (k.sort_on.is_values()) {
        matrix.push_back(key_value(i, k));
      } else {
        matrix.push_back(look_key(k, wb.cell_look(at, sortfilter::cf_at(cf, at.row, at.col))));
      }
    }
  }
  const std::vector<std::uint32_t> order =
      sortfilter::order_of(std::span<const SortValue>(matrix), spec.keys, spec.case_sensitive);
  std::vector<SortValue>().swap(matrix);

  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (source, destination)
  for (std::size_t k = 0; k < order.size(); ++k)
    if (order[k] != k) pairs.emplace_back(lines[order[k]], lines[k]);
  if (pairs.empty() || cross_lo > cross_hi) {
    sd.sort_state = std::move(state);
    return Recalc{};
  }

  // The moved lines' cells, held before any write. Where the sheet has no
  // spill, a stored constant moves as it is: its payload is taken out of
  // its entry here and handed to its new cell below, with no copy, no free
  // and, where both cells are stored, no lookup; the batch lists it for the
  // formulas that read it. A formula, and every cell of a sheet with
  // spills, is copied and written through the engine's general write.
  std::vector<bool> moving(lines.size(), false);
  for (std::size_t k = 0; k < order.size(); ++k)
    if (order[k] != k) moving[k] = true;
  wb.begin_batch();
  const bool in_place = wb.engine.moves_constants(sheet);
  if (in_place) {
    // Every moved cell lies on the moved lines across the cross span: the
    // formulas reading them are found once, not a lookup per cell.
    std::size_t lo = 0, hi = order.size() - 1;
    while (!moving[lo]) ++lo;
    while (!moving[hi]) --hi;
    wb.engine.moves_within(sheet, by_cols ? CellRect{cross_lo, lines[lo], cross_hi, lines[hi]}
                                          : CellRect{lines[lo], cross_lo, lines[hi], cross_hi});
  }
  // One held cell for each cell found, in the same order (a line that
  // stays holds nothing).
  std::vector<HeldCell> held;
  held.reserve(seen.size());
  codec::memory::prefer_populated(held.data(), held.capacity() * sizeof(HeldCell));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = start[i]; j < start[i + 1]; ++j) {
      const CellContent* c = seen[j].content;
      if (!moving[i] || !c) {
        held.push_back(HeldCell{seen[j].x, seen[j].style, CellContent::empty()});
      } else {
        held.push_back(HeldCell{seen[j].x, seen[j].style,
                                in_place && c->is_value() ? wb.engine.take_constant(*c) : c->clone()});
      }
    }
  }

  // The destination cells a few lines ahead are looked up early: the
  // writes otherwise wait on memory for each one. Moved in place, a cell
  // stored on both sides needs no lookup.
  const engine_formula::Sheet* es = wb.engine.sheet(sheet);
  constexpr std::size_t kAheadLines = 4;
  const auto prefetch_line = [&](std::size_t k) {
    if (!es || in_place || k >= order.size() || !moving[k]) return;
    for (std::size_t j = start[k]; j < start[k + 1]; ++j) {
      const CellCoord at = coord(lines[k], held[j].x);
      es->prefetch_entry(at.row, at.col);
    }
  };
  const auto line_cells = [&](std::size_t i) {
    return std::pair{held.data() + start[i], start[i + 1] - start[i]};
  };
  // A held cell's content before the sort: moved in place, once it has
  // landed it is read where it sits now.
  const auto before = [](const HeldCell& c) -> const CellContent& {
    return c.sits ? *c.sits : c.content;
  };
  // Told as each cell is written: the held cells keep both sides of every
  // moved line (a source's content is copied to its destination, not moved
  // out, or, moved in place, read where it landed), so that a line taken
  // as a source earlier still gives its own cells. A moved cell's content
  // is its source's as it stands (a formula's with its references moved),
  // and no input text off the moved lines changes: without spills no
  // spill comes or goes, and formulas elsewhere only compute again, which
  // the recalculation reports. The source lines lie anywhere in the held list,
  // the places moved cells landed on anywhere in the sheet, and the texts
  // compared anywhere in memory: a source line's cells and the line's own
  // landed cells are fetched kTold lines ahead, and both lines' text boxes
  // half as far ahead.
  const CellContent none;
  constexpr std::size_t kTold = 8;
  // Where a source line's cells start is itself fetched twice as far ahead.
  const auto fetch_start = [&](std::size_t k) {
    if (k < order.size()) engine_formula::engine::fetch_ahead(&start[order[k]]);
  };
  const auto fetch_cells = [&](std::size_t k) {
    if (k >= order.size() || !moving[k]) return;
    const auto [from, from_n] = line_cells(order[k]);
    // The head of a long line: the processor follows the rest.
    const std::size_t bytes = std::min<std::size_t>(from_n * sizeof(HeldCell), 256);
    for (std::size_t b = 0; b < bytes; b += 64)
      engine_formula::engine::fetch_ahead(reinterpret_cast<const char*>(from) + b);
    if (!in_place || !changes) return;
    const auto [own, n] = line_cells(k);
    for (std::size_t j = 0; j < n; ++j)
      if (own[j].sits) engine_formula::engine::fetch_ahead(own[j].sits);
  };
  const auto fetch_texts = [&](std::size_t k) {
    if (k >= order.size() || !moving[k]) return;
    for (const std::size_t i : {static_cast<std::size_t>(order[k]), k}) {
      const auto [cells, n] = line_cells(i);
      for (std::size_t j = 0; j < n; ++j)
        if (const engine_formula::Value* v = before(cells[j]).if_value())
          if (const std::string* text = v->if_text()) engine_formula::engine::fetch_ahead(text);
    }
  };
  // `now` is what the cell holds after the sort: the source's content as
  // it is written there (a formula's references moved).
  const auto tell = [&](const CellCoord& at, const HeldCell* src, const HeldCell* mine,
                        const CellContent& now) {
    if (!src) {
      changes->changed(at.row, at.col, before(*mine), mine->style, false);
    } else if (!mine) {
      changes->changed(at.row, at.col, none, 0, true);
    } else if (const CellContent& was = before(*mine);
               mine->style != src->style || !snapshot::same_input(was, now)) {
      changes->changed(at.row, at.col, was, mine->style, true);
    }
  };
  for (std::size_t k = 0; k < 2 * kTold; ++k) fetch_start(k);
  for (std::size_t k = 0; k < kTold; ++k) fetch_cells(k);
  if (changes) {
    // Moved in place, every content told stays in the cell it landed on.
    changes->expect(held.size(), in_place);
    for (std::size_t k = 0; k < kTold / 2; ++k) fetch_texts(k);
  }

  for (std::size_t k = 0; k < kAheadLines; ++k) prefetch_line(k);
  // Each moved line writes its source's cells and clears the rest of its
  // own: about the larger of the two where both fill the same columns.
  std::size_t writes = 0;
  for (std::size_t k = 0; k < order.size(); ++k)
    if (moving[k]) writes += std::max(start[k + 1] - start[k], start[order[k] + 1] - start[order[k]]);
  wb.engine.reserve_batch(writes);
  for (std::size_t k = 0; k < order.size(); ++k) {
    prefetch_line(k + kAheadLines);
    fetch_start(k + 2 * kTold);
    fetch_cells(k + kTold);
    if (changes) fetch_texts(k + kTold / 2);
    if (!moving[k]) continue;
    const std::uint32_t dest = lines[k];
    const auto [from, from_n] = line_cells(order[k]);
    const auto [own, own_n] = line_cells(k);
    // The source's cells are written and the line's others emptied. A style
    // already in place (most often none on either side) is not written
    // again.
    const std::int64_t delta = static_cast<std::int64_t>(dest) - static_cast<std::int64_t>(lines[order[k]]);
    // The source's content as its destination holds it; the source keeps
    // its own while the sort tells of it.
    const auto moved = [&](HeldCell& src) {
      CellContent content = changes ? src.content.clone() : std::move(src.content);
      return moved_content(std::move(content), by_cols ? 0 : delta, by_cols ? delta : 0);
    };
    across(from, from_n, own, own_n, [&](HeldCell* src, const HeldCell* mine) {
      const CellCoord at = coord(dest, src ? src->x : mine->x);
      if (in_place) {
        // The cell's own entry: emptied when its constant was taken, or
        // still holding its formula.
        const CellContent* entry =
            mine ? seen[static_cast<std::size_t>(mine - held.data())].content : nullptr;
        const bool over_formula = entry && entry->is_formula();
        if (src && src->content.is_formula()) {
          CellContent now = moved(*src);
          if (changes) tell(at, src, mine, now);
          (void)wb.engine.set_content(at, std::move(now));
        } else if (src && !src->content.is_empty()) {
          if (changes) tell(at, src, mine, src->content);
          if (over_formula) {
            // A formula's registration goes with it through the general write.
            (void)wb.engine.set_content(at, std::move(src->content));
            src->sits = &wb.engine.content(at);
          } else {
            src->sits = wb.engine.land_constant(at, entry, std::move(src->content));
          }
        } else {
          if (changes) tell(at, src, mine, src ? src->content : none);
          if (over_formula) {
            (void)wb.engine.set_content(at, CellContent::empty());
          } else if (entry) {
            wb.engine.vacate(at);
          }
        }
      } else if (src) {
        CellContent now = moved(*src);
        if (changes) tell(at, src, mine, now);
        (void)wb.engine.set_content(at, std::move(now));
      } else {
        if (changes) tell(at, src, mine, none);
        (void)wb.engine.set_content(at, CellContent::empty());
      }
      const StyleId was = mine ? mine->style : 0;
      const StyleId now = src ? src->style : 0;
      if (now != was) sd.set_cell_style(at.row, at.col, now);
    });
  }
  Recalc recalc = wb.end_batch();

  ObjectEditReport report;
  sheet_objects::permute_rows(wb, sheet,
                              LineMoves{by_cols, by_cols ? range.r0 : range.c0, by_cols ? range.r1 : range.c1, pairs},
                              report);
  sd.sort_state = std::move(state);
  return recalc;
}

}  // namespace

bool sortfilter::sort_tells_changes(const Workbook& wb, SheetId sheet) {
  const engine_formula::Sheet* s = wb.engine.sheet(sheet);
  return s && s->in_book() && s->spills().empty() && !s->has_blocked_spills();
}

std::expected<Recalc, Error> sortfilter::sort_range_telling(Workbook& wb, const RangeRef& range,
                                                            const SortSpec& spec, SortChanges& changes) {
  return sort_lines(wb, range, spec, sort_tells_changes(wb, range.sheet) ? &changes : nullptr);
}

std::expected<Recalc, Error> Workbook::sort_range(const RangeRef& range, const sortfilter::SortSpec& spec) {
  return sort_lines(*this, range, spec, nullptr);
}

}  // namespace model_sheet

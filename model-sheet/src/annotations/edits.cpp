// Annotations following their cells: pasted copies tiled over the paste
// area, cut cells moved, structural edits and row sorts. Every test of a
// paste comes before its first change.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine_formula/value/coord.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace {

using annotations::Hyperlink;
using annotations::Note;

// A stable sort by (row, column) that sorts small keys and moves each
// record once, in place: threads are large, and a sort of a million rows
// moves them all. A key packs the cell and the position into one 64-bit
// number while they fit (cells on the grid take 34 bits); the order is the
// order of (row, column, position) either way.
template <class T>
void sort_by_cell(std::vector<T>& list) {
  const std::size_t n = list.size();
  std::vector<std::uint32_t> order(n);
  constexpr std::uint64_t kPosBits = 30;
  const bool packs = n < (std::uint64_t{1} << kPosBits) && std::ranges::all_of(list, [](const T& item) {
    return item.row <= engine_formula::LAST_ROW && item.col <= engine_formula::LAST_COL;
  });
  if (packs) {
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i)
      keys[i] = ((std::uint64_t{list[i].row} << 14 | list[i].col) << kPosBits) | i;
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < n; ++i)
      order[i] = static_cast<std::uint32_t>(keys[i] & ((std::uint64_t{1} << kPosBits) - 1));
  } else {
    struct Key {
      std::uint32_t row, col, index;
    };
    std::vector<Key> keys;
    keys.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) keys.push_back({list[i].row, list[i].col, i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.row != b.row) return a.row < b.row;
      if (a.col != b.col) return a.col < b.col;
      return a.index < b.index;
    });
    for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].index;
  }
  // Position i takes the record at order[i]: each cycle of the permutation
  // is walked once with one record held aside, so no second list is made.
  for (std::size_t start = 0; start < n; ++start) {
    if (order[start] == start) continue;
    T held = std::move(list[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      list[at] = std::move(list[from]);
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    list[at] = std::move(held);
    order[at] = static_cast<std::uint32_t>(at);
  }
}

template <class T>
bool inside(const T& item, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return item.row >= r0 && item.row <= r1 && item.col >= c0 && item.col <= c1;
}

bool overlaps(const Hyperlink& h, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return h.r0 <= r1 && r0 <= h.r1 && h.c0 <= c1 && c0 <= h.c1;
}

Hyperlink clipped(Hyperlink h, const RangeRef& r) {
  h.r0 = std::max(h.r0, r.r0);
  h.c0 = std::max(h.c0, r.c0);
  h.r1 = std::min(h.r1, r.r1);
  h.c1 = std::min(h.c1, r.c1);
  return h;
}

// Offsets within the grid, applied in 64 bits and known to land on it.
std::uint32_t add(std::uint32_t v, std::int64_t d) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(v) + d); }

template <class T>
void move_cell(T& item, std::int64_t dr, std::int64_t dc) {
  item.row = add(item.row, dr);
  item.col = add(item.col, dc);
}

void move_rect(Hyperlink& h, std::int64_t dr, std::int64_t dc) {
  h.r0 = add(h.r0, dr);
  h.r1 = add(h.r1, dr);
  h.c0 = add(h.c0, dc);
  h.c1 = add(h.c1, dc);
}

template <class T>
bool is_cell_ordered(const std::vector<T>& list) {
  return std::is_sorted(list.begin(), list.end(),
                        [](const T& a, const T& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
}

// Whole-line edits keep the order, so the sort runs only when a cell shift
// limited to a band reordered the list. A list the shift leaves as it is
// keeps its buffer.
template <class T>
void map_cells(SharedList<T>& shared, const engine_formula::CellShift& shift) {
  const bool moves = std::ranges::any_of(shared, [&](const T& item) {
    const auto to = shift.map_cell(item.row, item.col);
    return !to || to->first != item.row || to->second != item.col;
  });
  if (!moves) return;
  std::vector<T>& list = shared.edit();
  std::erase_if(list, [&](T& item) {
    const auto to = shift.map_cell(item.row, item.col);
    if (!to) return true;
    item.row = to->first;
    item.col = to->second;
    return false;
  });
  if (!is_cell_ordered(list)) sort_by_cell(list);
}

// Row before to row after, the first pair winning for a row as a search
// through the pairs in order would: a table over the span of the rows
// before when they are dense (a sort's rows are), else a hash map.
class RowMap {
 public:
  explicit RowMap(std::span<const std::pair<std::uint32_t, std::uint32_t>> moves) {
    std::uint32_t lo = moves.front().first, hi = lo;
    for (const auto& m : moves) {
      lo = std::min(lo, m.first);
      hi = std::max(hi, m.first);
    }
    const std::uint64_t span = std::uint64_t{hi} - lo + 1;
    if (span <= 4 * std::uint64_t{moves.size()} + 64) {
      lo_ = lo;
      dense_.assign(span, kNone);
      for (const auto& [from, to] : moves)
        if (dense_[from - lo] == kNone) dense_[from - lo] = to;
    } else {
      sparse_.reserve(moves.size());
      for (const auto& [from, to] : moves) sparse_.emplace(from, to);
    }
  }
  std::optional<std::uint32_t> find(std::uint32_t row) const {
    if (!dense_.empty()) {
      if (row < lo_ || row - lo_ >= dense_.size() || dense_[row - lo_] == kNone) return std::nullopt;
      return dense_[row - lo_];
    }
    const auto it = sparse_.find(row);
    if (it == sparse_.end()) return std::nullopt;
    return it->second;
  }

 private:
  // No row after is this large: rows end at LAST_ROW.
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::uint32_t lo_ = 0;
  std::vector<std::uint32_t> dense_;
  std::unordered_map<std::uint32_t, std::uint32_t> sparse_;
};

// A list the sort leaves in place keeps its buffer.
template <class T>
void permute_cells(SharedList<T>& shared, std::uint32_t first_col, std::uint32_t last_col, const RowMap& to) {
  auto new_row = [&](const T& item) -> std::optional<std::uint32_t> {
    if (item.col < first_col || item.col > last_col) return std::nullopt;
    const auto row = to.find(item.row);
    if (!row || *row == item.row) return std::nullopt;
    return row;
  };
  auto first = std::ranges::find_if(shared, [&](const T& item) { return new_row(item).has_value(); });
  if (first == shared.end()) return;
  const auto from = static_cast<std::size_t>(first - shared.begin());
  std::vector<T>& list = shared.edit();
  for (std::size_t i = from; i < list.size(); ++i)
    if (const auto row = new_row(list[i])) list[i].row = *row;
  sort_by_cell(list);
}

// Takes out the items `pred` holds for, copying the list only when there is
// one.
template <class T, class Pred>
void erase_where(SharedList<T>& shared, Pred pred) {
  if (std::ranges::none_of(shared, pred)) return;
  std::erase_if(shared.edit(), pred);
}

}  // namespace

std::expected<void, Error> Workbook::copy_annotations(const RangeRef& source, SheetId dest, std::uint32_t row,
                                                      std::uint32_t col, std::uint32_t row_reps,
                                                      std::uint32_t col_reps) {
  if (row_reps == 0 || col_reps == 0) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  const std::uint64_t height = std::uint64_t{source.r1} - source.r0 + 1;
  const std::uint64_t width = std::uint64_t{source.c1} - source.c0 + 1;
  const std::uint64_t last_row = std::uint64_t{row} + height * row_reps - 1;
  const std::uint64_t last_col = std::uint64_t{col} + width * col_reps - 1;
  if (last_row > engine_formula::LAST_ROW || last_col > engine_formula::LAST_COL)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));

  std::vector<Note> notes_in;
  for (const Note& n : notes(source.sheet))
    if (inside(n, source.r0, source.c0, source.r1, source.c1)) notes_in.push_back(n);
  std::vector<Hyperlink> links_in;
  for (const Hyperlink& h : hyperlinks(source.sheet))
    if (overlaps(h, source.r0, source.c0, source.r1, source.c1)) links_in.push_back(clipped(h, source));
  // The tiles can number 1.7e10 (one cell pasted over the whole grid): the
  // copies are bounded before anything changes.
  const std::uint64_t tiles = std::uint64_t{row_reps} * col_reps;
  const std::uint64_t per_tile = notes_in.size() + links_in.size();
  if (per_tile != 0 && tiles > kMaxCopiedAnnotations / per_tile)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  if (!engine.sheet_name(dest)) return std::unexpected(Error::unknown_sheet(dest));
  auto data_r = sheet_data_mut(dest);
  if (!data_r) return std::unexpected(data_r.error());
  SheetData& d = **data_r;
  const auto r1 = static_cast<std::uint32_t>(last_row);
  const auto c1 = static_cast<std::uint32_t>(last_col);
  erase_where(d.notes, [&](const Note& n) { return inside(n, row, col, r1, c1); });
  erase_where(d.hyperlinks, [&](const Hyperlink& h) { return overlaps(h, row, col, r1, c1); });
  if (per_tile == 0) return {};
  std::vector<Note>& dest_notes = d.notes.edit();
  std::vector<Hyperlink>& dest_links = d.hyperlinks.edit();
  dest_notes.reserve(dest_notes.size() + notes_in.size() * tiles);
  dest_links.reserve(dest_links.size() + links_in.size() * tiles);
  for (std::uint64_t i = 0; i < row_reps; ++i) {
    for (std::uint64_t j = 0; j < col_reps; ++j) {
      const std::int64_t dr = static_cast<std::int64_t>(row + i * height) - source.r0;
      const std::int64_t dc = static_cast<std::int64_t>(col + j * width) - source.c0;
      for (Note n : notes_in) {
        move_cell(n, dr, dc);
        dest_notes.push_back(std::move(n));
      }
      for (Hyperlink h : links_in) {
        move_rect(h, dr, dc);
        dest_links.push_back(std::move(h));
      }
    }
  }
  sort_by_cell(dest_notes);
  if (dest_notes.empty()) d.notes.clear();
  if (dest_links.empty()) d.hyperlinks.clear();
  return {};
}

std::expected<void, Error> Workbook::move_annotations(const RangeRef& source, SheetId dest, std::uint32_t row,
                                                      std::uint32_t col) {
  const std::uint64_t last_row = std::uint64_t{row} + (source.r1 - source.r0);
  const std::uint64_t last_col = std::uint64_t{col} + (source.c1 - source.c0);
  if (last_row > engine_formula::LAST_ROW || last_col > engine_formula::LAST_COL)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  if (!engine.sheet_name(dest)) return std::unexpected(Error::unknown_sheet(dest));
  if (!engine.sheet_name(source.sheet)) return std::unexpected(Error::unknown_sheet(source.sheet));
  auto dest_r = sheet_data_mut(dest);
  if (!dest_r) return std::unexpected(dest_r.error());
  auto src_r = sheet_data_mut(source.sheet);
  if (!src_r) return std::unexpected(src_r.error());
  SheetData* src = *src_r;
  SheetData* dst = &sheets_[dest.id];  // the source lookup may have grown the list

  std::vector<Note> notes_taken;
  std::vector<Thread> threads_taken;
  std::vector<Hyperlink> links_taken;
  auto take = [&](auto& list, auto& taken, auto pred) {
    using T = typename std::decay_t<decltype(list)>::value_type;
    if (std::ranges::none_of(list, pred)) return;
    std::vector<T> kept;
    for (T& item : list.edit()) (pred(item) ? taken : kept).push_back(std::move(item));
    list = std::move(kept);
  };
  auto in_source = [&](const auto& item) { return inside(item, source.r0, source.c0, source.r1, source.c1); };
  take(src->notes, notes_taken, in_source);
  take(src->threads, threads_taken, in_source);
  take(src->hyperlinks, links_taken,
       [&](const Hyperlink& h) { return overlaps(h, source.r0, source.c0, source.r1, source.c1); });

  const auto r1 = static_cast<std::uint32_t>(last_row);
  const auto c1 = static_cast<std::uint32_t>(last_col);
  erase_where(dst->notes, [&](const Note& n) { return inside(n, row, col, r1, c1); });
  erase_where(dst->threads, [&](const Thread& t) { return inside(t, row, col, r1, c1); });
  erase_where(dst->hyperlinks, [&](const Hyperlink& h) { return overlaps(h, row, col, r1, c1); });

  const std::int64_t dr = static_cast<std::int64_t>(row) - source.r0;
  const std::int64_t dc = static_cast<std::int64_t>(col) - source.c0;
  if (!notes_taken.empty()) {
    std::vector<Note>& list = dst->notes.edit();
    for (Note& n : notes_taken) {
      move_cell(n, dr, dc);
      list.push_back(std::move(n));
    }
    sort_by_cell(list);
  }
  if (!threads_taken.empty()) {
    std::vector<Thread>& list = dst->threads.edit();
    for (Thread& t : threads_taken) {
      move_cell(t, dr, dc);
      list.push_back(std::move(t));
    }
    sort_by_cell(list);
  }
  if (!links_taken.empty()) {
    std::vector<Hyperlink>& list = dst->hyperlinks.edit();
    for (Hyperlink& h : links_taken) {
      Hyperlink c = clipped(std::move(h), source);
      move_rect(c, dr, dc);
      list.push_back(std::move(c));
    }
  }
  return {};
}

void Workbook::shift_annotations(SheetId sheet, const engine_formula::CellShift& shift) {
  if (!engine.sheet_name(sheet) || sheet.id >= sheets_.size()) return;
  SheetData& d = sheets_[sheet.id];
  map_cells(d.notes, shift);
  map_cells(d.threads, shift);
  const bool links_move = std::ranges::any_of(d.hyperlinks, [&](const Hyperlink& link) {
    const std::optional<CellRect> to = shift.map_rect(CellRect{link.r0, link.c0, link.r1, link.c1});
    return !to || to->r0 != link.r0 || to->c0 != link.c0 || to->r1 != link.r1 || to->c1 != link.c1;
  });
  if (!links_move) return;
  std::vector<Hyperlink> kept;
  kept.reserve(d.hyperlinks.size());
  for (Hyperlink& link : d.hyperlinks.edit()) {
    const std::optional<CellRect> to = shift.map_rect(CellRect{link.r0, link.c0, link.r1, link.c1});
    if (!to) continue;
    link.r0 = to->r0;
    link.c0 = to->c0;
    link.r1 = to->r1;
    link.c1 = to->c1;
    kept.push_back(std::move(link));
  }
  d.hyperlinks = std::move(kept);
}

void Workbook::permute_annotation_rows(SheetId sheet, std::uint32_t first_col, std::uint32_t last_col,
                                       std::span<const std::pair<std::uint32_t, std::uint32_t>> moves) {
  if (!engine.sheet_name(sheet) || sheet.id >= sheets_.size() || moves.empty()) return;
  SheetData& d = sheets_[sheet.id];
  if (d.notes.empty() && d.threads.empty() && d.hyperlinks.empty()) return;
  const RowMap to(moves);
  permute_cells(d.notes, first_col, last_col, to);
  permute_cells(d.threads, first_col, last_col, to);
  auto link_row = [&](const Hyperlink& link) -> std::optional<std::uint32_t> {
    if (link.r0 != link.r1 || link.c0 != link.c1 || link.c0 < first_col || link.c0 > last_col) return std::nullopt;
    const auto row = to.find(link.r0);
    if (!row || *row == link.r0) return std::nullopt;
    return row;
  };
  if (std::ranges::none_of(d.hyperlinks, [&](const Hyperlink& l) { return link_row(l).has_value(); })) return;
  for (Hyperlink& link : d.hyperlinks.edit())
    if (const auto row = link_row(link)) link.r0 = link.r1 = *row;
}

}  // namespace model_sheet

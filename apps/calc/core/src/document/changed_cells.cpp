// The changed-cell rule shared by every patch that reports cells (one group
// per sheet in ascending id, each cell once in ascending row and column),
// the content patches built on it, and the message that names a circular
// reference.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>

#include <unicode/uchar.h>

#include "codec/huge_pages.h"
#include "codec/kept_buffer.h"
#include "codec/json/writer.h"
#include "document/block_writes.h"
#include "document/reply_head.h"
#include "document/sheet_views.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/utf8.h"

namespace calc_core {
namespace {

// From this many cells of one sheet on, sorting goes by counting passes.
constexpr std::size_t kCountingSortFrom = 4096;

// Sorts cells of one sheet by (row, column) with counting passes over keys
// holding both (11 bits a pass): a fill or paste of a million cells comes
// column by column, and comparisons would cost a good part of its time.
void counting_sort(std::vector<CellCoord>& cells) {
  std::uint32_t max_row = 0;
  std::uint32_t max_col = 0;
  for (const CellCoord& c : cells) {
    max_row = std::max(max_row, c.row);
    max_col = std::max(max_col, c.col);
  }
  const int col_bits = std::bit_width(max_col);
  const int bits = std::bit_width(max_row) + col_bits;
  std::vector<std::uint64_t> keys(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    keys[i] = (std::uint64_t{cells[i].row} << col_bits) | cells[i].col;
  constexpr int kDigitBits = 11;
  constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
  std::vector<std::uint64_t> moved(keys.size());
  std::vector<std::size_t> at(std::size_t{1} << kDigitBits);
  for (int shift = 0; shift < bits; shift += kDigitBits) {
    std::ranges::fill(at, 0);
    for (std::uint64_t k : keys) ++at[(k >> shift) & kDigitMask];
    std::size_t start = 0;
    for (std::size_t& slot : at) start += std::exchange(slot, start);
    for (std::uint64_t k : keys) moved[at[(k >> shift) & kDigitMask]++] = k;
    keys.swap(moved);
  }
  const SheetId sheet = cells.front().sheet;
  const std::uint64_t col_mask = (std::uint64_t{1} << col_bits) - 1;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = CellCoord{sheet, static_cast<std::uint32_t>(keys[i] >> col_bits),
                         static_cast<std::uint32_t>(keys[i] & col_mask)};
}

// Sorted, without repeats: CellCoord orders by sheet, then row, then column,
// which is the rule's order. Lists that arrive sorted skip the sort.
void sort_unique(std::vector<CellCoord>& cells) {
  if (!std::is_sorted(cells.begin(), cells.end())) {
    const bool one_sheet = std::ranges::all_of(cells, [&](const CellCoord& c) { return c.sheet == cells.front().sheet; });
    if (one_sheet && cells.size() >= kCountingSortFrom)
      counting_sort(cells);
    else
      std::sort(cells.begin(), cells.end());
  }
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// A letter or digit in the Unicode sense (alphabetic or numeric).
bool is_alphanumeric(char32_t c) {
  const UChar32 u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const std::int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// A sheet name is written bare when every character is alphanumeric or an
// underscore and it does not start with an ASCII digit.
bool is_bare_sheet_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = engine_formula::value::utf8::next(name, i);
    if (c != U'_' && !is_alphanumeric(c)) return false;
  }
  return true;
}

// A little above what one written view of a long patch takes (a chain's
// formula views take 86 bytes at 100,000 rows and 88 at 400,000): the
// pages are faulted in only as the views reach them, so room to spare costs
// address space alone, while a view past the room would move the whole text
// into a fresh buffer.
constexpr std::size_t kTextBytes = 104;
// The room one short view's write asks for at most (write_view_with).
constexpr std::size_t kViewRoom = 1024;

// Views that take more than the room reserved for them: room again for the
// rest at the bytes a view took so far and an eighth more, prepared as the
// first room was (growing by doubling would copy the text into memory
// faulted a small page at a time).
void regrow(std::string& bytes, std::size_t head, std::size_t written, std::size_t views) {
  const std::size_t per_view = (bytes.size() - head) / std::max<std::size_t>(written, 1) + 1;
  std::string more = codec::memory::reply_buffers().take(bytes.size() + (views - written) * per_view / 8 * 9 + 2 * kViewRoom);
  codec::memory::prefer_huge_pages(more);
  more.append(bytes);
  bytes.swap(more);
}
// From this many views on, a group's text keeps room at its head for what a
// reply writes before it (CellViewTexts::head, reply_head()): the reply then
// takes the text as its own buffer instead of copying it into fresh memory.
constexpr std::size_t kHeadRoomFrom = 1024;

// The views of `cells` (all of one sheet) into `group`, as records or, with
// `as_text`, as their written bytes; false when a view could not be written
// or is too long to be held so (the group is then left for the records).
// `known`, when not empty, holds for each cell what the caller knows to be
// stored there (a constant's own content, or an empty content for a cell
// with no entry), or null: a known cell is neither fetched nor looked up.
// The cells come as coordinates or as a batch's restored entries (of the
// group's sheet), which a large batch's patch reads without copying.
std::uint32_t row_of(const CellCoord& c) { return c.row; }
std::uint32_t col_of(const CellCoord& c) { return c.col; }
std::uint32_t row_of(const RestoredCell& e) { return std::get<0>(e); }
std::uint32_t col_of(const RestoredCell& e) { return std::get<1>(e); }

template <class Cell>
bool fill_group(const CalcDocument& doc, SheetCells& group, std::span<const Cell> cells,
                bool as_text, std::span<const engine_formula::CellContent* const> known = {}) {
  SheetViews views(doc.workbook, group.sheet);
  CellViewTexts& texts = group.cells.texts;
  // Whether the text's pages are there already (they are not faulted in
  // ahead of the writing then).
  bool warm = false;
  if (as_text) {
    texts.head = cells.size() >= kHeadRoomFrom ? reply_head() : 0;
    texts.items.reserve(cells.size());
    // The text becomes the reply's buffer: a long one is written where the
    // last long reply let go was.
    texts.bytes = codec::memory::reply_buffers().take(texts.head + cells.size() * kTextBytes, warm);
    texts.bytes.assign(texts.head, ' ');
    codec::memory::prefer_huge_pages(texts.bytes);
    codec::memory::prefer_populated(texts.items.data(), texts.items.capacity() * sizeof(CellViewTexts::Item));
  } else {
    group.cells.reserve(cells.size());
  }
  codec::json::Writer w(texts.bytes);
  // Each view is made in its place in the list, in two stages ahead of
  // it (a long list's lookups miss the cache, and so do the text boxes of
  // a sorted range, which no longer lie in row order): the index slot of
  // a cell kAhead places on is fetched, and the entry of the cell half as
  // far on is found and its text box fetched. A constant's entry found so
  // is handed to its view; any other cell's view looks its cell up itself.
  constexpr std::size_t kAhead = 16;
  constexpr std::size_t kFound = kAhead / 2;
  const std::size_t end = cells.size();
  std::array<const engine_formula::CellContent*, kFound> found{};
  const auto known_at = [&](std::size_t i) { return known.empty() ? nullptr : known[i]; };
  for (std::size_t k = 0; k < end && k < kFound; ++k)
    if (!known_at(k)) views.prefetch(row_of(cells[k]), col_of(cells[k]));
  // The texts' pages are faulted in a few MiB ahead of the writing rather
  // than all at once: the reservation is a guess above what most views
  // take, and a page never written would be faulted in for nothing.
  constexpr std::size_t kPopulateStep = std::size_t{4} << 20;
  std::size_t populated = warm ? texts.bytes.capacity() : 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (as_text && texts.bytes.capacity() - texts.bytes.size() < kViewRoom) {
      regrow(texts.bytes, texts.head, i, end);
      populated = texts.bytes.size();
    }
    if (as_text && texts.bytes.size() + kPopulateStep / 2 > populated &&
        populated < texts.bytes.capacity()) {
      const std::size_t upto = std::min(texts.bytes.capacity(), populated + kPopulateStep);
      codec::memory::prefer_populated(texts.bytes.data() + populated, upto - populated);
      populated = upto;
    }
    // The first kFound cells were not found ahead. The slot is taken
    // before the cell kFound on reuses it.
    const engine_formula::CellContent* stored = known_at(i);
    if (!stored) stored = i < kFound ? nullptr : found[i % kFound];
    if (i + kAhead < end && !known_at(i + kAhead))
      views.prefetch(row_of(cells[i + kAhead]), col_of(cells[i + kAhead]));
    if (i + kFound < end) {
      found[i % kFound] = nullptr;
      if (!known_at(i + kFound)) {
        const auto* entry = views.entry_ahead(row_of(cells[i + kFound]), col_of(cells[i + kFound]));
        found[i % kFound] = entry && entry->content.if_value() ? &entry->content : nullptr;
      }
    }
    if (as_text) {
      CellViewTexts::Item& item = texts.items.emplace_back();
      item.row = row_of(cells[i]);
      item.col = col_of(cells[i]);
      item.begin = texts.bytes.size() + (i > 0);  // after the comma
      views.write(w, item.row, item.col, stored);
      const std::size_t size = texts.bytes.size() - item.begin;
      if (size > CellViewTexts::Item::kMostSize) return false;
      item.size = size;
    } else {
      views.view_into(group.cells.emplace_back(), row_of(cells[i]), col_of(cells[i]), stored);
    }
  }
  return !w.failed();
}

// Fills the group as the document holds patches (fill_group); a view that
// cannot be written keeps its record, so that the reply fails as writing
// the records would.
template <class Cell>
void fill_group_or_records(const CalcDocument& doc, SheetCells& group, std::span<const Cell> cells,
                           std::span<const engine_formula::CellContent* const> known) {
  if (fill_group(doc, group, cells, doc.text_patches, known)) return;
  group.cells.texts = {};
  fill_group(doc, group, cells, false);
}

// The patch groups of a list in the rule's order without repeats; `known`
// as fill_group takes it, for the whole list.
std::vector<SheetCells> groups_of(const CalcDocument& doc, std::span<const CellCoord> list,
                                  std::span<const engine_formula::CellContent* const> known = {}) {
  std::vector<SheetCells> out;
  for (std::size_t i = 0; i < list.size();) {
    std::size_t end = i;
    while (end < list.size() && list[end].sheet == list[i].sheet) ++end;
    SheetCells& group = out.emplace_back();
    group.sheet = list[i].sheet;
    fill_group_or_records(doc, group, list.subspan(i, end - i),
                          known.empty() ? known : known.subspan(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

std::vector<SheetCells> CalcDocument::cells_patch(std::span<const CellCoord> cells,
                                                  std::optional<SheetId> except_sheet) const {
  std::vector<CellCoord> list;
  list.reserve(cells.size());
  for (const CellCoord& c : cells)
    if (c.sheet != except_sheet) list.push_back(c);
  sort_unique(list);
  return groups_of(*this, list);
}

std::vector<SheetCells> CalcDocument::cells_patch(SheetId sheet, std::span<const RestoredCell> entries) const {
  std::vector<CellCoord> cells;
  cells.reserve(entries.size());
  for (const RestoredCell& e : entries) cells.push_back(CellCoord{sheet, std::get<0>(e), std::get<1>(e)});
  return cells_patch(cells);
}

CalcPatch CalcDocument::cells_only_patch(std::vector<CellCoord> cells, const Recalc& recalc) const {
  // The recalculated cells come sorted without repeats: only the given cells
  // are sorted, then the two lists are merged (a batch of a million writes
  // sorts its million cells, not two million).
  sort_unique(cells);
  std::vector<CellCoord> all;
  if (recalc.changed.empty()) {
    all = std::move(cells);
  } else {
    all.reserve(cells.size() + recalc.changed.size());
    std::set_union(cells.begin(), cells.end(), recalc.changed.begin(), recalc.changed.end(),
                   std::back_inserter(all));
    std::vector<CellCoord>().swap(cells);
  }
  CalcPatch patch;
  patch.cells = groups_of(*this, all);
  patch.cycle = cycle_text(recalc.cycle);
  return patch;
}

CalcPatch CalcDocument::content_patch(std::span<const CellCoord> cells, const Recalc& recalc) const {
  return cells_only_patch(std::vector<CellCoord>(cells.begin(), cells.end()), recalc);
}

CalcPatch CalcDocument::content_patch(SheetId sheet, std::span<const RestoredCell> entries,
                                      const Recalc& recalc) const {
  std::vector<CellCoord> cells;
  cells.reserve(entries.size() + recalc.changed.size());
  for (const RestoredCell& e : entries) cells.push_back(CellCoord{sheet, std::get<0>(e), std::get<1>(e)});
  return cells_only_patch(std::move(cells), recalc);
}

CalcPatch written_cells_patch(const CalcDocument& doc, SheetId sheet, std::span<const RestoredCell> entries,
                              std::vector<const engine_formula::CellContent*> known, const Recalc& recalc) {
  // Written cells in the rule's order already, as a walk in cell order
  // gives them; any other list goes the plain way.
  const auto not_after = [](const RestoredCell& a, const RestoredCell& b) {
    return std::pair(std::get<0>(a), std::get<1>(a)) >= std::pair(std::get<0>(b), std::get<1>(b));
  };
  const bool ordered = std::adjacent_find(entries.begin(), entries.end(), not_after) == entries.end();
  if (!ordered || known.size() != entries.size()) return doc.content_patch(sheet, entries, recalc);
  CalcPatch patch;
  patch.cycle = doc.cycle_text(recalc.cycle);
  if (recalc.changed.empty()) {
    // The entries themselves are the list: one group of the sheet.
    if (!entries.empty()) {
      SheetCells& group = patch.cells.emplace_back();
      group.sheet = sheet;
      fill_group_or_records(doc, group, entries,
                            std::span<const engine_formula::CellContent* const>(known));
    }
    return patch;
  }
  // The union of the written entries and the recalculated cells, both
  // sorted; a recalculated cell is looked up.
  const std::vector<CellCoord>& changed = recalc.changed;
  const auto cell_at = [&](std::size_t i) {
    return CellCoord{sheet, std::get<0>(entries[i]), std::get<1>(entries[i])};
  };
  std::vector<CellCoord> all;
  std::vector<const engine_formula::CellContent*> hints;
  all.reserve(entries.size() + changed.size());
  hints.reserve(entries.size() + changed.size());
  std::size_t i = 0, j = 0;
  while (i < entries.size() || j < changed.size()) {
    if (j == changed.size() || (i < entries.size() && cell_at(i) < changed[j])) {
      all.push_back(cell_at(i));
      hints.push_back(known[i++]);
    } else {
      if (i < entries.size() && cell_at(i) == changed[j]) ++i;
      all.push_back(changed[j++]);
      hints.push_back(nullptr);
    }
  }
  std::vector<const engine_formula::CellContent*>().swap(known);
  patch.cells = groups_of(doc, all, hints);
  return patch;
}

std::optional<std::string> CalcDocument::cycle_text(const std::optional<std::vector<CellCoord>>& cycle) const {
  if (!cycle || cycle->empty()) return std::nullopt;
  last_cycle = *cycle;
  const CellCoord& first = cycle->front();
  std::string cell = engine_formula::ast::col_to_letters(first.col);
  cell += std::to_string(std::uint64_t{first.row} + 1);
  if (workbook.engine.sheet_order().size() == 1) return cell;
  const std::optional<std::string_view> name = workbook.engine.sheet_name(first.sheet);
  const std::string_view sheet = name ? *name : std::string_view("?");
  std::string out;
  if (is_bare_sheet_name(sheet)) {
    out = sheet;
  } else {
    out = "'";
    for (char c : sheet) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
  }
  out += '!';
  out += cell;
  return out;
}

}  // namespace calc_core

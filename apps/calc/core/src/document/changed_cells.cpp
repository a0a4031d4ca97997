// The changed-cell rule shared by every patch that reports cells (one group
// per sheet in ascending id, each cell once in ascending row and column),
// the content patches built on it, and the message that names a circular
// reference.
#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

#include <unicode/uchar.h>

#include "codec/huge_pages.h"
#include "codec/json/writer.h"
#include "document/block_writes.h"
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
  std::string more;
  more.reserve(bytes.size() + (views - written) * per_view / 8 * 9 + 2 * kViewRoom);
  codec::memory::prefer_huge_pages(more);
  more.append(bytes);
  bytes.swap(more);
}
// From this many views on, a group's text keeps room at its head for what a
// reply writes before it (CellViewTexts::head): the reply then takes the
// text as its own buffer instead of copying it into fresh memory.
constexpr std::size_t kHeadRoomFrom = 1024;
constexpr std::size_t kHeadRoom = 4096;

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

using Known = std::span<const engine_formula::CellContent* const>;

// Calls view(i, stored) for each cell in order, `stored` being what the
// view may take as the cell's stored content (null: the view looks the cell
// up itself), until it gives false; whether every call gave true. Each
// cell is met in two stages ahead of its view (a long list's lookups miss
// the cache, and so do the text boxes of a sorted range, which no longer
// lie in row order): the index slot of a cell kAhead places on is fetched,
// and the entry of the cell half as far on is found and its text box
// fetched. A constant's entry found so is handed to its view.
template <class Cell, class View>
bool walk_views(const SheetViews& views, std::span<const Cell> cells, Known known, View&& view) {
  constexpr std::size_t kAhead = 16;
  constexpr std::size_t kFound = kAhead / 2;
  const std::size_t end = cells.size();
  std::array<const engine_formula::CellContent*, kFound> found{};
  const auto known_at = [&](std::size_t i) { return known.empty() ? nullptr : known[i]; };
  for (std::size_t k = 0; k < end && k < kAhead; ++k)
    if (!known_at(k)) views.prefetch(row_of(cells[k]), col_of(cells[k]));
  for (std::size_t i = 0; i < end; ++i) {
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
    if (!view(i, stored)) return false;
  }
  return true;
}

// The texts' pages are faulted in a few MiB ahead of the writing rather
// than all at once: the reservation is a guess above what most views take,
// and a page never written would be faulted in for nothing.
constexpr std::size_t kPopulateStep = std::size_t{4} << 20;

// Faults in the next step of `bytes` once the writing at `at` comes near
// where the pages faulted so far (`populated`) end; `end` bounds the room.
void populate_ahead(char* bytes, std::size_t at, std::size_t end, std::size_t& populated) {
  if (at + kPopulateStep / 2 <= populated || populated >= end) return;
  const std::size_t upto = std::min(end, populated + kPopulateStep);
  codec::memory::prefer_populated(bytes + populated, upto - populated);
  populated = upto;
}

// A long text patch's views are written on a few threads, each writing a
// run of the cells into a part of the text of its own; the parts are then
// closed up into one run of bytes. The threads only read the document.
// Everything a view's writing reads was checked to be left as it is by
// reading it: the engine's sheet record and its cell index, entries and
// spill records (lookups only; the shortcuts Engine::value keeps for a
// recalculation pass are cleared or out of date once it ends, and are only
// read; a formula's computed value and text are read, its tree never made),
// the shared programs a formula's text is printed from, the text and array
// boxes (counted atomically), the sheet data's style map and line records,
// the style table, the notes, threads, hyperlinks, merges and pivot outputs
// (searched, never indexed on first use), the character properties (ICU
// readers, safe on any thread) and the typed-date reading's clock (behind
// its own lock). Number format codes are parsed into a cache that each thread
// keeps of its own, and the column widths a view looks up are kept by each
// thread's own SheetViews. No conditional-format result or threshold,
// effective-style cache or interned string is read or filled by a view.
// The test of the sliced views was also run under a thread checker.
//
// From this many cells on (one sheet's group), and with more than one
// core, the views are written so (set_sliced_views_from).
constexpr std::size_t kSlicedFrom = 200'000;
std::atomic<std::size_t> sliced_from{kSlicedFrom};
constexpr unsigned kMostSlices = 4;
// What a slice's writer holds before it copies its bytes into its part:
// small enough to stay in the core's cache.
constexpr std::size_t kStageBytes = std::size_t{64} << 10;

// One thread's run of cells and its part of the text.
struct Slice {
  std::size_t first = 0, end = 0;  // the cells
  std::size_t at = 0, room = 0;    // where its part begins in the text and how long it may be
  std::size_t copied = 0;          // its bytes copied into its part so far
  std::string rest;                // its bytes past its part's room (or not yet copied)
  bool written = false;            // every view of the run was written
  std::exception_ptr error;
};

// Writes the views of the slice's cells into its part of `bytes` (items
// at their places in `items`, their begins counted from the part's
// start as if the part had room for all of them): through a short
// buffer, copied into the part as it fills; what does not fit the part is
// kept in the slice's `rest`. A slice after the first starts with the
// comma that follows the view before it.
template <class Cell>
void write_slice(const CalcDocument& doc, SheetId sheet, std::span<const Cell> cells, Known known, char* bytes,
                 CellViewTexts::Item* items, Slice& slice) {
  try {
    SheetViews views(doc.workbook, sheet);
    std::string& stage = slice.rest;
    stage.reserve(kStageBytes + kViewRoom);
    if (slice.first > 0) stage += ',';
    codec::json::Writer w(stage);
    bool overflow = false;
    std::size_t populated = slice.at;
    const auto copy = [&] {
      if (overflow || stage.empty()) return;
      if (slice.copied + stage.size() > slice.room) {
        overflow = true;
        return;
      }
      const std::size_t at = slice.at + slice.copied;
      populate_ahead(bytes, at + stage.size(), slice.at + slice.room, populated);
      std::memcpy(bytes + at, stage.data(), stage.size());
      slice.copied += stage.size();
      stage.clear();
    };
    const std::size_t n = slice.end - slice.first;
    slice.written = walk_views(views, cells.subspan(slice.first, n),
                               known.empty() ? known : known.subspan(slice.first, n),
                               [&](std::size_t i, const engine_formula::CellContent* stored) {
                                 if (stage.size() >= kStageBytes) copy();
                                 CellViewTexts::Item& item = items[slice.first + i];
                                 item.row = row_of(cells[slice.first + i]);
                                 item.col = col_of(cells[slice.first + i]);
                                 const std::size_t begin = slice.at + slice.copied + stage.size() + (i > 0);
                                 item.begin = begin;
                                 views.write(w, item.row, item.col, stored);
                                 const std::size_t size = slice.at + slice.copied + stage.size() - begin;
                                 if (size > CellViewTexts::Item::kMostSize) return false;
                                 item.size = size;
                                 return true;
                               }) &&
                    !w.failed();
    copy();
  } catch (...) {
    slice.error = std::current_exception();
  }
}

// Closing the parts up in place, once every part is written: each part's
// bytes move down to where the part before it ends, and its items' places
// with them. The work is cut into tasks the slices' threads share: the
// items' shifts, then the bytes in pieces (a sixty-fourth of the text, from
// 64 KiB to 1 MiB) in the text's order. A piece's target lies below its
// source, so it may overwrite only the sources of pieces before it; it is
// written once those have been read. Pieces of parts that moved far (most
// of them) thus go at once, and those of a part that moved less than a
// piece go one after another.
class Closing {
 public:
  // Room for the tasks of `slices` (before the threads start: the plan is
  // made where nothing may throw).
  explicit Closing(std::span<const Slice> slices) {
    std::size_t room = 0;
    for (const Slice& slice : slices) room += slice.room;
    piece_bytes_ = std::clamp<std::size_t>(room / 64, std::size_t{64} << 10, std::size_t{1} << 20);
    std::size_t shifts = 0, pieces = 0;
    for (const Slice& slice : slices) {
      shifts += (slice.end - slice.first) / kShiftItems + 1;
      pieces += slice.room / piece_bytes_ + 1;
    }
    shifts_.reserve(shifts);
    pieces_.reserve(pieces);
    done_ = std::make_unique<std::atomic<bool>[]>(pieces);
  }

  // Plans the tasks when every part was written and fits its room; whether
  // it did (else nothing is moved). Run by one thread while the others wait.
  void plan(std::span<const Slice> slices, std::size_t head) noexcept {
    for (const Slice& slice : slices)
      if (slice.error || !slice.written || !slice.rest.empty()) return;
    std::size_t to = head;
    for (const Slice& slice : slices) {
      if (to != slice.at) {
        for (std::size_t i = slice.first; i < slice.end; i += kShiftItems)
          shifts_.push_back(Shift{i, std::min(slice.end, i + kShiftItems), slice.at, to});
        for (std::size_t done = 0; done < slice.copied; done += piece_bytes_)
          pieces_.push_back(
              Piece{slice.at + done, to + done, std::min(piece_bytes_, slice.copied - done), 0, 0});
      }
      to += slice.copied;
    }
    end_ = to;
    // The pieces whose sources meet each piece's target: sources come in
    // order without overlap, and so do targets, so both bounds only grow.
    std::size_t first = 0, last = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
      Piece& piece = pieces_[k];
      while (first < k && pieces_[first].from + pieces_[first].size <= piece.to) ++first;
      last = std::max(last, first);
      while (last < k && pieces_[last].from < piece.to + piece.size) ++last;
      piece.first_before = first;
      piece.last_before = last;
    }
    closed_ = true;
  }

  // Takes tasks until none is left.
  void work(char* bytes, CellViewTexts::Item* items) noexcept {
    if (!closed_) return;
    const std::size_t tasks = shifts_.size() + pieces_.size();
    for (std::size_t t; (t = next_.fetch_add(1, std::memory_order_relaxed)) < tasks;) {
      if (t < shifts_.size()) {
        const Shift& shift = shifts_[t];
        for (std::size_t i = shift.first; i < shift.end; ++i)
          items[i].begin = items[i].begin - shift.from + shift.to;
        continue;
      }
      const std::size_t k = t - shifts_.size();
      const Piece& piece = pieces_[k];
      for (std::size_t j = piece.first_before; j < piece.last_before; ++j)
        done_[j].wait(false, std::memory_order_acquire);
      std::memmove(bytes + piece.to, bytes + piece.from, piece.size);
      done_[k].store(true, std::memory_order_release);
      done_[k].notify_all();
    }
  }

  bool closed() const noexcept { return closed_; }
  // Where the closed-up text ends.
  std::size_t end() const noexcept { return end_; }

 private:
  static constexpr std::size_t kShiftItems = std::size_t{1} << 18;
  // The items of cells [first, end), whose places move from `from` to `to`.
  struct Shift {
    std::size_t first, end, from, to;
  };
  // Bytes moving from `from` to `to`, written once the pieces
  // [first_before, last_before) have been read.
  struct Piece {
    std::size_t from, to, size, first_before, last_before;
  };
  std::vector<Shift> shifts_;
  std::vector<Piece> pieces_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<std::size_t> next_{0};
  std::size_t piece_bytes_;
  std::size_t end_ = 0;
  bool closed_ = false;
};

// The text form of fill_group on slices: false as there.
template <class Cell>
bool fill_sliced(const CalcDocument& doc, SheetCells& group, std::span<const Cell> cells, Known known,
                 unsigned count) {
  CellViewTexts& texts = group.cells.texts;
  const std::size_t n = cells.size();
  texts.head = n >= kHeadRoomFrom ? kHeadRoom : 0;
  texts.items.reserve(n);
  codec::memory::prefer_populated(texts.items.data(), n * sizeof(CellViewTexts::Item));
  texts.items.resize(n);
  std::string& bytes = texts.bytes;
  const std::size_t room = texts.head + n * kTextBytes;
  bytes.reserve(room);
  codec::memory::prefer_huge_pages(bytes);
  // The whole room is the string's, so that each thread writes its part
  // through the string's own pointer; the bytes past the parts' ends are
  // cut off once they are closed up.
  bytes.resize_and_overwrite(room, [&](char* p, std::size_t size) {
    std::memset(p, ' ', texts.head);
    return size;
  });
  std::vector<Slice> slices(count);
  for (unsigned s = 0; s < count; ++s) {
    Slice& slice = slices[s];
    slice.first = n * s / count;
    slice.end = n * (s + 1) / count;
    slice.at = s == 0 ? texts.head : slices[s - 1].at + slices[s - 1].room;
    slice.room = (slice.end - slice.first) * kTextBytes;
  }
  Closing closing(slices);
  const auto plan = [&]() noexcept { closing.plan(slices, texts.head); };
  std::barrier written(static_cast<std::ptrdiff_t>(count), plan);
  const auto write = [&](Slice& slice) {
    write_slice(doc, group.sheet, cells, known, bytes.data(), texts.items.data(), slice);
  };
  const auto run = [&](Slice& slice) {
    write(slice);
    written.arrive_and_wait();
    closing.work(bytes.data(), texts.items.data());
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(count - 1);
    for (unsigned s = 1; s < count; ++s) {
      try {
        threads.emplace_back(run, std::ref(slices[s]));
      } catch (...) {
        // No thread to be had (nor room to make one): the slice is written
        // here, and the closing is left to the threads there are, which
        // would otherwise wait for this one.
        write(slices[s]);
        written.arrive_and_drop();
      }
    }
    run(slices[0]);
  }
  for (const Slice& slice : slices)
    if (slice.error) std::rethrow_exception(slice.error);
  if (!std::ranges::all_of(slices, &Slice::written)) return false;
  if (closing.closed()) {
    bytes.resize(closing.end());
    return true;
  }
  // A part whose bytes did not all fit its room: the parts are copied
  // together into fresh memory.
  std::string joined;
  std::size_t total = texts.head;
  for (const Slice& slice : slices) total += slice.copied + slice.rest.size();
  joined.reserve(total);
  codec::memory::prefer_huge_pages(joined);
  codec::memory::prefer_populated(joined.data(), total);
  joined.append(bytes, 0, texts.head);
  for (Slice& slice : slices) {
    const std::size_t at = joined.size();
    joined.append(bytes, slice.at, slice.copied);
    joined.append(slice.rest);
    std::string().swap(slice.rest);
    if (at != slice.at) {
      for (std::size_t i = slice.first; i < slice.end; ++i) {
        CellViewTexts::Item& item = texts.items[i];
        item.begin = item.begin - slice.at + at;
      }
    }
  }
  bytes.swap(joined);
  return true;
}

// How many threads write the views of a text group of `cells` cells: one
// below the slicing size or on one core.
unsigned slice_count(std::size_t cells) {
  if (cells < sliced_from.load(std::memory_order_relaxed)) return 1;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<unsigned>(std::min<std::size_t>({kMostSlices, std::max(cores, 1u), cells}));
}

template <class Cell>
bool fill_group(const CalcDocument& doc, SheetCells& group, std::span<const Cell> cells, bool as_text,
                Known known = {}) {
  if (as_text) {
    if (const unsigned count = slice_count(cells.size()); count > 1)
      return fill_sliced(doc, group, cells, known, count);
  }
  SheetViews views(doc.workbook, group.sheet);
  CellViewTexts& texts = group.cells.texts;
  if (!as_text) {
    group.cells.reserve(cells.size());
    return walk_views(views, cells, known, [&](std::size_t i, const engine_formula::CellContent* stored) {
      views.view_into(group.cells.emplace_back(), row_of(cells[i]), col_of(cells[i]), stored);
      return true;
    });
  }
  texts.head = cells.size() >= kHeadRoomFrom ? kHeadRoom : 0;
  texts.items.reserve(cells.size());
  texts.bytes.reserve(texts.head + cells.size() * kTextBytes);
  texts.bytes.assign(texts.head, ' ');
  codec::memory::prefer_huge_pages(texts.bytes);
  codec::memory::prefer_populated(texts.items.data(), texts.items.capacity() * sizeof(CellViewTexts::Item));
  codec::json::Writer w(texts.bytes);
  std::size_t populated = 0;
  const std::size_t end = cells.size();
  return walk_views(views, cells, known,
                    [&](std::size_t i, const engine_formula::CellContent* stored) {
                      if (texts.bytes.capacity() - texts.bytes.size() < kViewRoom) {
                        regrow(texts.bytes, texts.head, i, end);
                        populated = texts.bytes.size();
                      }
                      populate_ahead(texts.bytes.data(), texts.bytes.size(), texts.bytes.capacity(), populated);
                      CellViewTexts::Item& item = texts.items.emplace_back();
                      item.row = row_of(cells[i]);
                      item.col = col_of(cells[i]);
                      item.begin = texts.bytes.size() + (i > 0);  // after the comma
                      views.write(w, item.row, item.col, stored);
                      const std::size_t size = texts.bytes.size() - item.begin;
                      if (size > CellViewTexts::Item::kMostSize) return false;
                      item.size = size;
                      return true;
                    }) &&
         !w.failed();
}

// Fills the group as the document holds patches (fill_group); a view that
// cannot be written keeps its record, so that the reply fails as writing
// the records would.
template <class Cell>
void fill_group_or_records(const CalcDocument& doc, SheetCells& group, std::span<const Cell> cells, Known known) {
  if (fill_group(doc, group, cells, doc.text_patches, known)) return;
  group.cells.texts = {};
  fill_group(doc, group, cells, false);
}

// The patch groups of a list in the rule's order without repeats; `known`
// as fill_group takes it, for the whole list.
std::vector<SheetCells> groups_of(const CalcDocument& doc, std::span<const CellCoord> list, Known known = {}) {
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

std::size_t set_sliced_views_from(std::size_t cells) noexcept { return sliced_from.exchange(cells); }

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

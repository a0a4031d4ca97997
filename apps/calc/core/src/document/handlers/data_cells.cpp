// The data tools that rewrite blocks of cells: Remove Duplicates, Text to
// Columns, Consolidate and Flash Fill. Each works out every write first
// (reading stored cells only), refuses before changing anything, and runs
// the writes as one nested restoreCells, which gives the exact inverse.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <string_view>
#include <variant>

#include "calc_core/command/restore.h"
#include "calc_core/tools/datatools.h"
#include "codec/huge_pages.h"
#include "document/block_writes.h"
#include "document/handlers/data_family.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/value/digits.h"
#include "model_sheet/consolidate/consolidate.h"
#include "model_sheet/names/names.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/snapshot/text_input.h"
#include "model_sheet/textio/textio.h"

namespace calc_core::handlers::data {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;

namespace {

// A stored cell as the plan reads it: its content (null for a cell with a
// style alone), its own style and its column (in room the others leave, so
// that a million rows of cells take a third less memory). A pointer serves
// until its own cell is written.
struct Held {
  const engine_formula::CellContent* content = nullptr;
  StyleId style = 0;
  std::uint32_t col = 0;

  const Value* constant() const noexcept { return content ? content->if_value() : nullptr; }
  // Whether its input text is empty: nothing to type (an empty text too).
  bool input_empty() const noexcept {
    if (!content) return true;
    if (const Value* v = content->if_value()) return v->is_text() && v->if_text()->empty();
    return !content->stored_formula();
  }
};

// Whether two cells have the same input text and style, told without
// printing a constant's: numbers bit for bit (-0 and 0 differ, as their
// texts do), other constants by value, formulas by their text.
bool same_input(const Held& a, const Held& b) {
  if (a.style != b.style) return false;
  const bool ea = a.input_empty(), eb = b.input_empty();
  if (ea || eb) return ea && eb;
  // A constant and a formula never share an input text: only two formulas
  // are printed.
  if ((a.constant() == nullptr) != (b.constant() == nullptr)) return false;
  return model_sheet::snapshot::same_input(*a.content, *b.content);
}

// The stored cells of rows first..last of a band of columns, row by row:
// row r's cells are cells[start[r - first] .. start[r - first + 1]).
struct RowCells {
  std::uint32_t first = 0;
  std::vector<std::size_t> start;
  std::vector<Held> cells;

  std::span<const Held> row(std::uint32_t r) const {
    const std::size_t i = r - first;
    return {cells.data() + start[i], cells.data() + start[i + 1]};
  }
};

// The range's stored cells read straight from the sheet's storage, which
// holds cells in the order they were first stored: a loaded file or a filled
// block comes in row order, and is then read in one pass with no sorted
// list of the cells made first. False (with `out` part filled) when a cell
// comes out of order, as on an edited sheet. Cells with a style of their
// own are the walk's to read.
bool read_stored_in_order(const engine_formula::Sheet& s, std::uint32_t first, std::uint32_t last, std::uint32_t c0,
                          std::uint32_t c1, RowCells& out) {
  bool ordered = true;
  std::optional<std::uint64_t> previous;
  s.for_each_stored_in(engine_formula::engine::Rect{first, c0, last, c1},
                       [&](std::uint64_t key, const engine_formula::CellContent& content) {
                         if (!ordered) return;
                         if (previous && key <= *previous) {
                           ordered = false;
                           return;
                         }
                         previous = key;
                         if (content.is_empty()) return;
                         ++out.start[engine_formula::engine::key_row(key) - first + 1];
                         out.cells.push_back(Held{&content, 0, engine_formula::engine::key_col(key)});
                       });
  return ordered;
}

RowCells row_cells(const Workbook& wb, SheetId sheet, std::uint32_t first, std::uint32_t last, std::uint32_t c0,
                   std::uint32_t c1) {
  RowCells out;
  out.first = first;
  out.start.assign(std::size_t{last - first} + 2, 0);
  const engine_formula::Sheet* s = wb.engine.sheet(sheet);
  const std::uint64_t area = (std::uint64_t{last} - first + 1) * (std::uint64_t{c1} - c0 + 1);
  if (s) out.cells.reserve(std::min<std::uint64_t>(s->content_count(), area));
  codec::memory::prefer_populated(out.cells.data(), out.cells.capacity() * sizeof(Held));
  // Reading the storage costs every stored cell of the sheet: worth it when
  // the range holds most of them and none has a style of its own.
  const auto unstyled = [&] {
    return wb.sheet_data(sheet).cell_styles.for_each_run(
        engine_formula::CellRect{first, c0, last, c1},
        [](std::uint32_t, std::uint32_t, std::uint32_t, StyleId) { return false; });
  };
  if (s && s->stored_count() <= 2 * area && unstyled()) {
    if (read_stored_in_order(*s, first, last, c0, c1, out)) {
      for (std::size_t i = 1; i < out.start.size(); ++i) out.start[i] += out.start[i - 1];
      return out;
    }
    out.cells.clear();
    std::ranges::fill(out.start, 0);
  }
  auto walk = wb.cells_in(RangeRef(sheet, first, c0, last, c1));
  while (auto item = walk.next()) {
    const engine_formula::CellContent* content = item->content && !item->content->is_empty() ? item->content : nullptr;
    if (!content && item->style == 0) continue;
    ++out.start[item->coord.row - first + 1];
    out.cells.push_back(Held{content, item->style, item->coord.col});
  }
  for (std::size_t i = 1; i < out.start.size(); ++i) out.start[i] += out.start[i - 1];
  return out;
}

// ---- Remove Duplicates, stage by stage ---------------------------------------------

// Every row's key in one buffer: row i's key is buffer[offsets[i] ..
// offsets[i + 1]).
struct RowKeys {
  std::string buffer;
  std::vector<std::size_t> offsets;

  std::string_view of(std::size_t i) const {
    return std::string_view(buffer.data() + offsets[i], offsets[i + 1] - offsets[i]);
  }
};

// The keys of rows first..last over the key columns, read from the walk's
// cells: a constant's value is its content, only other cells are looked up.
RowKeys gather_keys(const Workbook& wb, SheetId sheet, const RowCells& now, std::uint32_t first, std::uint32_t last,
                    const std::vector<std::uint32_t>& keys) {
  const std::size_t n = std::size_t{last - first} + 1;
  const bool keys_ascend = std::ranges::is_sorted(keys);
  RowKeys out;
  // Room for about what the keys take (a number's is nine bytes, a short
  // text's a few more), so that the buffer is not copied as it grows;
  // room never written is never paged in.
  out.buffer.reserve(n * keys.size() * 16);
  out.offsets.assign(n + 1, 0);
  const Value empty_value;
  for (std::uint32_t r = first;; ++r) {
    const auto cells = now.row(r);
    auto cursor = cells.begin();
    for (std::uint32_t c : keys) {
      // Key columns in ascending order (the usual case) move one cursor on;
      // others are found by halving.
      if (keys_ascend) {
        while (cursor != cells.end() && cursor->col < c) ++cursor;
      } else {
        cursor = std::ranges::lower_bound(cells, c, {}, &Held::col);
      }
      const Value* v = &empty_value;
      Value looked;
      if (cursor != cells.end() && cursor->col == c && cursor->content) {
        v = cursor->constant();
        if (!v) {
          looked = wb.value(CellCoord{sheet, r, c});
          v = &looked;
        }
      }
      datatools::append_key(out.buffer, *v);
    }
    out.offsets[r - first + 1] = out.buffer.size();
    if (r == last) break;
  }
  return out;
}

// Which rows repeat the key of an earlier row (the first of each key is
// kept). The rows are sorted by the keys' hashes (counting passes, which keep
// row order among equals), so that rows with one key meet in a run: a table
// probed once per row would miss the cache on every probe.
std::vector<bool> find_repeats(const RowKeys& keys) {
  const std::size_t n = keys.offsets.size() - 1;
  // Each row as one word, its key's hash (folded to 32 bits) above its
  // index: sorting by the hash alone takes two counting passes, and equal
  // hashes keep their rows ascending. Rows whose hashes meet by chance are
  // told apart by their keys below.
  std::vector<std::uint64_t> order(n), moved(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t h = std::hash<std::string_view>{}(keys.of(i));
    order[i] = ((h ^ (h >> 32)) << 32) | i;
  }
  {
    constexpr int kDigitBits = 16;
    std::vector<std::size_t> at(std::size_t{1} << kDigitBits);
    for (int shift = 32; shift < 64; shift += kDigitBits) {
      std::ranges::fill(at, 0);
      for (const std::uint64_t item : order) ++at[(item >> shift) & 0xffffu];
      std::size_t start = 0;
      for (std::size_t& slot : at) start += std::exchange(slot, start);
      for (const std::uint64_t item : order) moved[at[(item >> shift) & 0xffffu]++] = item;
      order.swap(moved);
    }
  }
  std::vector<std::uint64_t>().swap(moved);
  const auto hash_at = [&](std::size_t k) { return order[k] >> 32; };
  const auto row_at = [&](std::size_t k) { return static_cast<std::uint32_t>(order[k]); };
  // In each run of one hash (rows ascending) a row is a repeat when an
  // earlier row of the run that is no repeat has its key; long runs (keys
  // made to collide) are sorted by key instead of compared pairwise.
  std::vector<bool> repeat(n, false);
  std::vector<std::uint32_t> run;
  // The keys compared lie in no order the cache can follow: those of rows
  // that share a hash with a neighbour are fetched ahead, their offsets
  // kAhead places on and their bytes half as far.
  constexpr std::size_t kAhead = 16;
  const auto shared = [&](std::size_t k) {
    return (k > 0 && hash_at(k - 1) == hash_at(k)) || (k + 1 < n && hash_at(k + 1) == hash_at(k));
  };
  std::size_t offsets_ahead = 0, keys_ahead = 0;
  for (std::size_t g = 0; g < n;) {
    for (; offsets_ahead < std::min(n, g + kAhead); ++offsets_ahead)
      if (shared(offsets_ahead)) engine_formula::engine::fetch_ahead(&keys.offsets[row_at(offsets_ahead)]);
    for (; keys_ahead < std::min(n, g + kAhead / 2); ++keys_ahead)
      if (shared(keys_ahead)) engine_formula::engine::fetch_ahead(keys.buffer.data() + keys.offsets[row_at(keys_ahead)]);
    std::size_t end = g + 1;
    while (end < n && hash_at(end) == hash_at(g)) ++end;
    if (end - g <= 8) {
      for (std::size_t k = g + 1; k < end; ++k)
        for (std::size_t j = g; j < k; ++j)
          if (!repeat[row_at(j)] && keys.of(row_at(j)) == keys.of(row_at(k))) {
            repeat[row_at(k)] = true;
            break;
          }
    } else {
      run.clear();
      for (std::size_t k = g; k < end; ++k) run.push_back(row_at(k));
      std::ranges::stable_sort(run, [&](std::uint32_t x, std::uint32_t y) { return keys.of(x) < keys.of(y); });
      for (std::size_t k = 1; k < run.size(); ++k)
        if (keys.of(run[k]) == keys.of(run[k - 1])) repeat[run[k]] = true;
    }
    g = end;
  }
  return repeat;
}

// Rows first..last rewritten so that row first + k holds what row kept[k]
// held, and the rows left over cleared, as one nested restoreCells whose
// before-states (read from the walk rather than looked up again) are its
// exact inverse.
//
// Every column of the range moves with its row, not only the keys.
// Targets ascending, each row's columns ascending: the writes come in cell
// order. A constant goes in as its value (the same content its input text
// gives, without reading the text again); formulas and clears as inputs.
// A style is written only where it changes.
//
// The writes go to the engine a block of rows at a time. A block reads
// what its rows hold now and what their sources hold: a source row comes
// after its target and after every row written before it (rows are kept
// in order, and the rows left over are cleared last), and a write changes
// only its own cell's entry, so what the walk read is still there. A
// spilled cell's content belongs to its spill, which a write to the
// anchor takes away: a sheet with spills plans every write first, as one
// block (no spill appears during the batch, which computes nothing).
Result write_kept_rows(CalcDocument& doc, const RangeRef& range, const RowCells& now, std::uint32_t first,
                       std::uint32_t last, const std::vector<std::uint32_t>& kept) {
  const engine_formula::Sheet* engine_sheet = doc.workbook.engine.sheet(range.sheet);
  const bool by_blocks = engine_sheet && engine_sheet->spills().empty();
  std::vector<RestoredCell> before;
  before.reserve(now.cells.size());
  codec::memory::prefer_populated(before.data(), before.capacity() * sizeof(RestoredCell));
  const auto write_row = [&](const WriteBlock& out, std::uint32_t target,
                             std::span<const Held> source) {
    // A merge of the target's cells and the source's, column by column.
    auto t = now.row(target);
    auto ti = t.begin();
    auto si = source.begin();
    while (ti != t.end() || si != source.end()) {
      const std::uint32_t tc = ti != t.end() ? ti->col : UINT32_MAX;
      const std::uint32_t sc = si != source.end() ? si->col : UINT32_MAX;
      const std::uint32_t col = std::min(tc, sc);
      // A cell with no input text and no style moves as no cell at all.
      static const Held empty{};
      const auto held = [](const Held& h) -> const Held& { return h.input_empty() && h.style == 0 ? empty : h; };
      const Held& from = sc == col ? held(*si) : empty;
      const Held& was = tc == col ? held(*ti) : empty;
      if (!same_input(from, was)) {
        Write w{CellCoord{range.sheet, target, col}, std::nullopt,
                from.style != was.style ? std::optional<StyleId>(from.style) : std::nullopt};
        if (const Value* v = from.constant())
          w.content = WriteContent{WriteContent::Value{*v}};
        else if (from.input_empty())
          w.content = WriteContent{WriteContent::Value{Value()}};  // a clear, as "" typed
        else
          w.content = WriteContent{WriteContent::Input{model_sheet::snapshot::content_to_input(*from.content)}};
        // What the cell holds once written, for the patch: a constant goes
        // into the entry the cell has (the walk's pointer to it stays good:
        // the cell is written once, and an entry is only taken away by a
        // write to its own cell), a clear leaves no entry.
        if (by_blocks) {
          const engine_formula::CellContent* own = tc == col ? ti->content : nullptr;
          out.known.push_back(from.constant() ? own : from.input_empty() ? &engine_formula::engine::EMPTY : nullptr);
        }
        out.writes.push_back(std::move(w));
        out.before.emplace_back(target, col,
                                was.content ? model_sheet::snapshot::content_to_input(*was.content) : std::string(),
                                was.style);
      }
      if (tc == col) ++ti;
      if (sc == col) ++si;
    }
  };
  // The rows in writing order: first + k takes kept[k], then the rows left
  // over are cleared. `next_row` is the next k of that order.
  const std::uint64_t rows_written = std::uint64_t{last} - first + 1;
  std::uint64_t next_row = 0;
  // Rows left over that hold nothing but constants with no style of their
  // own (a table of values) are cleared as one rectangle, not cell by cell.
  const std::size_t left_over = now.start[kept.size()];
  const bool clear_left_over =
      by_blocks && kept.size() < rows_written &&
      std::all_of(now.cells.begin() + static_cast<std::ptrdiff_t>(left_over), now.cells.end(),
                  [](const Held& h) { return h.style == 0 && h.constant() && !h.input_empty(); });
  const auto next_block = [&](const WriteBlock& out) {
    const std::size_t most = by_blocks ? 4096 : SIZE_MAX;
    if (!by_blocks) out.writes.reserve(now.cells.size());
    for (; next_row < rows_written && out.writes.size() < most; ++next_row) {
      const auto target = static_cast<std::uint32_t>(first + next_row);
      if (next_row < kept.size()) {
        if (kept[next_row] != target) write_row(out, target, now.row(kept[next_row]));
      } else if (clear_left_over) {
        // Their before-states, as clearing writes would record them.
        std::uint32_t row = target;
        for (std::size_t i = left_over; i < now.cells.size(); ++i) {
          while (i >= now.start[row - first + 1]) ++row;
          out.before.emplace_back(row, now.cells[i].col, model_sheet::snapshot::content_to_input(*now.cells[i].content),
                                  0);
          out.known.push_back(&engine_formula::engine::EMPTY);
        }
        out.cleared = engine_formula::CellRect{target, range.c0, last, range.c1};
        next_row = rows_written;
        break;
      } else {
        write_row(out, target, {});
      }
    }
    return next_row < rows_written;
  };
  // Nothing to write at all: one empty restore, as a batch of no writes.
  std::vector<Write> first_block;
  std::vector<const engine_formula::CellContent*> first_known;
  std::optional<engine_formula::CellRect> first_cleared;
  if (by_blocks) {
    first_known.reserve(now.cells.size());
    codec::memory::prefer_populated(first_known.data(), first_known.capacity() * sizeof(first_known[0]));
  }
  const bool more = next_block(WriteBlock{first_block, before, first_known, first_cleared});
  if (first_block.empty() && !first_cleared && !more) return restore_cells(doc, range.sheet, {});
  bool first_taken = false;
  const NextWrites next = [&](WriteBlock out) {
    if (!first_taken) {
      first_taken = true;
      out.writes.swap(first_block);
      out.known.swap(first_known);
      out.cleared = first_cleared;
      return more;
    }
    return next_block(out);
  };
  return write_cells_by_blocks(doc, range.sheet, std::move(before), next);
}

}  // namespace

Result remove_duplicates(CalcDocument& doc, const RemoveDuplicates& cmd) {
  auto given = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!given) return std::unexpected(std::move(given.error()));
  const Workbook& wb = doc.workbook;
  RangeRef range = *given;
  bool has_header = cmd.has_header;
  if (range.r0 == range.r1 && range.c0 == range.c1) {
    // TABLES: a cell of a table stands for the table's data rows (its header
    // flag, without the totals row), shrunk afterwards with set_table and
    // move_totals_row; until tables can be edited, its current region.
    range = wb.current_region(range.sheet, range.r0, range.c0);
    const std::uint64_t cells = (std::uint64_t{range.r1} - range.r0 + 1) * (std::uint64_t{range.c1} - range.c0 + 1);
    if (cells > kMaxRangeCells) return std::unexpected(CalcError::too_large());
    const Rect region{range.r0, range.c0, range.r1, range.c1};
    if (auto ok = deny_writes(doc, range.sheet, std::span(&region, 1)); !ok) return std::unexpected(std::move(ok.error()));
  }
  std::vector<std::uint32_t> keys;
  if (cmd.columns.empty()) {
    for (std::uint32_t c = range.c0;; ++c) {
      keys.push_back(c);
      if (c == range.c1) break;
    }
  } else {
    for (std::uint32_t c : cmd.columns)
      if (c >= range.c0 && c <= range.c1) keys.push_back(c);
  }
  if (keys.empty()) return std::unexpected(CalcError::invalid_range());

  const std::uint64_t first64 = std::uint64_t{range.r0} + (has_header ? 1 : 0);
  const auto used = wb.used_range(range.sheet);
  const std::uint32_t last = std::min(range.r1, used ? used->last_row : range.r0);
  Applied out{inverse::compound({}), {}};
  if (first64 > last) {
    out.patch.duplicates = DuplicatesResult{0, 0};
    return out;
  }
  const auto first = static_cast<std::uint32_t>(first64);

  // One walk over the range's stored cells serves the keys and the moves.
  const RowCells now = row_cells(wb, range.sheet, first, last, range.c0, range.c1);
  std::vector<std::uint32_t> kept;
  {
    const std::vector<bool> repeat = find_repeats(gather_keys(wb, range.sheet, now, first, last, keys));
    for (std::size_t i = 0; i < repeat.size(); ++i)
      if (!repeat[i]) kept.push_back(static_cast<std::uint32_t>(first + i));
  }
  const auto total = static_cast<std::uint32_t>(std::uint64_t{last} - first + 1);
  const auto remaining = static_cast<std::uint32_t>(kept.size());
  if (remaining == total) {
    out.patch.duplicates = DuplicatesResult{0, remaining};
    return out;
  }
  Result done = write_kept_rows(doc, range, now, first, last, kept);
  if (done) done->patch.duplicates = DuplicatesResult{total - remaining, remaining};
  return done;
}

Result text_to_columns(CalcDocument& doc, const TextToColumns& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (cmd.r0 > cmd.r1 || cmd.r1 > LAST_ROW || cmd.c0 > LAST_COL) return std::unexpected(CalcError::invalid_range());
  if (std::uint64_t{cmd.r1} - cmd.r0 + 1 > kMaxRangeCells) return std::unexpected(CalcError::too_large());
  Workbook& wb = doc.workbook;
  const std::uint64_t dest_row = cmd.dest ? std::get<0>(*cmd.dest) : cmd.r0;
  const std::uint64_t dest_col = cmd.dest ? std::get<1>(*cmd.dest) : cmd.c0;

  namespace textio = model_sheet::textio;
  // Every cell is split first: the day-month order of a column of dates is
  // judged from all its fields before any is planned, as a file's are.
  std::vector<std::pair<std::uint32_t, std::vector<std::string>>> records;
  std::vector<std::string_view> views;
  textio::DateOrderVotes votes;
  std::uint64_t fields = 0;
  auto walk = wb.cells_in(RangeRef(*sheet, cmd.r0, cmd.c0, cmd.r1, cmd.c0));
  while (auto item = walk.next()) {
    const Value v = wb.value(item->coord);
    if (v.is_empty()) continue;
    const std::string text = v.is_text() ? *v.if_text() : wb.display_text(item->coord);
    records.emplace_back(item->coord.row - cmd.r0, textio::split_line(text, cmd.options));
    views.assign(records.back().second.begin(), records.back().second.end());
    votes.add(views);
    // The fields are held until they are planned; the total stays bounded.
    fields += views.size();
    if (fields > kMaxRangeCells) return std::unexpected(CalcError::too_large());
  }
  const textio::TextImportOptions options = textio::with_formats(cmd.options, votes.settle(cmd.options));
  std::vector<textio::PlanEntry> plan;
  for (const auto& [row, record] : records) {
    views.assign(record.begin(), record.end());
    textio::plan_record(views, row, options, plan);
  }
  std::vector<std::pair<std::uint32_t, std::vector<std::string>>>().swap(records);
  for (const auto& e : plan)
    if (dest_row + e.row > LAST_ROW || dest_col + e.col > LAST_COL) return std::unexpected(CalcError::invalid_range());

  const std::size_t styles_before = wb.styles.len();
  std::vector<RestoredCell> writes;
  writes.reserve(plan.size());
  for (const auto& e : plan) {
    const CellCoord at{*sheet, static_cast<std::uint32_t>(dest_row + e.row), static_cast<std::uint32_t>(dest_col + e.col)};
    const StyleId style = wb.cell_style_id(at);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, model_sheet::textio::imported::Blank>) {
            writes.emplace_back(at.row, at.col, std::string(), style);
          } else {
            // Each field is entered as typing it would enter it, format
            // included; a text-formatted cell keeps a date field as text.
            const std::optional<std::string>& code = wb.style(at).number_format;
            const std::string* text = nullptr;
            if constexpr (std::is_same_v<T, model_sheet::textio::imported::Input>) text = &v.typed_for(code);
            else if (model_sheet::textio::imported::is_text_cell(code)) text = &v.field;
            if (text) {
              auto typed = engine_formula::engine::typed_constant(*text, code);
              StyleId id = style;
              if (typed.number_format) {
                model_sheet::CellStyle formatted = wb.style(at);
                formatted.number_format = std::string(*typed.number_format);
                id = wb.intern_style(formatted);
              }
              writes.emplace_back(at.row, at.col, std::move(typed.input), id);
              return;
            }
            if constexpr (std::is_same_v<T, model_sheet::textio::imported::Serial>) {
              model_sheet::CellStyle dated = style < wb.styles.len() ? wb.styles.get(style) : model_sheet::CellStyle{};
              dated.number_format = "m/d/yyyy";
              const StyleId id = wb.intern_style(dated);
              writes.emplace_back(at.row, at.col,
                                  engine_formula::value::positional_text(engine_formula::value::shortest_digits(v.serial)),
                                  id);
            }
          }
        },
        e.value);
  }
  Result done = restore_cells(doc, *sheet, std::move(writes));
  if (done && wb.styles.len() != styles_before) {
    const auto all = wb.styles.iter();
    done->patch.styles.emplace(all.begin(), all.end());
  }
  return done;
}

Result consolidate(CalcDocument& doc, const Consolidate& cmd) {
  auto dest = doc.sheet(SheetId{cmd.sheet});
  if (!dest) return std::unexpected(std::move(dest.error()));
  model_sheet::consolidate::ConsolidateSpec spec;
  spec.top_row = cmd.top_row;
  spec.left_col = cmd.left_col;
  spec.links = cmd.links;
  spec.function = cmd.function;
  for (const SheetRect& s : cmd.sources) {
    auto r = doc.range(SheetId{s.sheet}, s.r0, s.c0, s.r1, s.c1);
    if (!r) return std::unexpected(std::move(r.error()));
    spec.sources.push_back(*r);
  }
  Workbook& wb = doc.workbook;
  auto plan = wb.consolidate_plan(spec, CellCoord{*dest, cmd.row, cmd.col});
  if (!plan) return std::unexpected(CalcError(std::move(plan.error())));

  std::uint32_t max_row = cmd.row, max_col = cmd.col;
  std::vector<RestoredCell> writes;
  writes.reserve(plan->size());
  for (auto& e : *plan) {
    max_row = std::max(max_row, e.row);
    max_col = std::max(max_col, e.col);
    const StyleId style = wb.cell_style_id(CellCoord{*dest, e.row, e.col});
    writes.emplace_back(e.row, e.col, std::move(e.input), style);
  }
  const Rect area{cmd.row, cmd.col, max_row, max_col};
  if (auto ok = deny_writes(doc, *dest, std::span(&area, 1)); !ok) return std::unexpected(std::move(ok.error()));
  Result done = restore_cells(doc, *dest, std::move(writes));
  if (!done) return done;

  const std::string name(wb.engine.sheet_name(*dest).value_or(""));
  const std::string refers =
      model_sheet::names::sheet_prefix(name) + model_sheet::names::abs_area(cmd.row, cmd.col, max_row, max_col);
  auto recalc = wb.set_builtin_name(*dest, model_sheet::BuiltinName::ConsolidateArea, refers);
  if (!recalc) {
    if (done->inverse) (void)apply_cmd(doc, *done->inverse);
    return std::unexpected(CalcError(std::move(recalc.error())));
  }
  done->patch.merge(doc.content_patch({}, *recalc));
  done->patch.names = doc.name_infos();
  return done;
}

Result flash_fill(CalcDocument& doc, const FlashFill& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (cmd.cells.empty() || cmd.col > LAST_COL) return std::unexpected(CalcError::invalid_range());
  std::vector<RestoredCell> writes;
  writes.reserve(cmd.cells.size());
  for (const FlashCell& c : cmd.cells) {
    if (c.row > LAST_ROW) return std::unexpected(CalcError::invalid_range());
    writes.emplace_back(c.row, cmd.col, c.input, doc.workbook.cell_style_id(CellCoord{*sheet, c.row, cmd.col}));
  }
  return restore_cells(doc, *sheet, std::move(writes));
}

}  // namespace calc_core::handlers::data

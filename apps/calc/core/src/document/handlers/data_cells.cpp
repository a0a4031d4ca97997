// The data tools that rewrite blocks of cells: Remove Duplicates, Text to
// Columns, Consolidate and Flash Fill. Each works out every write first
// (reading stored cells only), refuses before changing anything, and runs
// the writes as one nested restoreCells, which gives the exact inverse.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <string_view>
#include <variant>

#include "calc_core/command/restore.h"
#include "calc_core/tools/datatools.h"
#include "document/handlers/data_family.h"
#include "engine_formula/value/digits.h"
#include "model_sheet/consolidate/consolidate.h"
#include "model_sheet/names/names.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/textio/textio.h"

namespace calc_core::handlers::data {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;

namespace {

// A cell's input and own style as a restore entry carries them, and the
// value of a constant, which is written as it is rather than typed again.
struct Held {
  std::string input;
  StyleId style = 0;
  std::optional<Value> constant;
  friend bool operator==(const Held& a, const Held& b) { return a.input == b.input && a.style == b.style; }
};

// The stored cells of rows first..last of a band of columns, row by row:
// row r's cells are cells[start[r - first] .. start[r - first + 1]).
struct RowCells {
  std::uint32_t first = 0;
  std::vector<std::size_t> start;
  std::vector<std::pair<std::uint32_t, Held>> cells;  // (col, held)

  std::span<const std::pair<std::uint32_t, Held>> row(std::uint32_t r) const {
    const std::size_t i = r - first;
    return {cells.data() + start[i], cells.data() + start[i + 1]};
  }
};

RowCells row_cells(const Workbook& wb, SheetId sheet, std::uint32_t first, std::uint32_t last, std::uint32_t c0,
                   std::uint32_t c1) {
  RowCells out;
  out.first = first;
  out.start.assign(std::size_t{last - first} + 2, 0);
  auto walk = wb.cells_in(RangeRef(sheet, first, c0, last, c1));
  std::vector<std::uint32_t> counts(std::size_t{last - first} + 1, 0);
  if (const engine_formula::Sheet* s = wb.engine.sheet(sheet))
    out.cells.reserve(std::min<std::uint64_t>(s->content_count(), (std::uint64_t{last} - first + 1) * (std::uint64_t{c1} - c0 + 1)));
  while (auto item = walk.next()) {
    Held h{item->content ? model_sheet::snapshot::content_to_input(*item->content) : std::string(), item->style, {}};
    if (h.input.empty() && h.style == 0) continue;
    if (const Value* v = item->content ? item->content->if_value() : nullptr; v && !v->is_empty()) h.constant = *v;
    ++counts[item->coord.row - first];
    out.cells.emplace_back(item->coord.col, std::move(h));
  }
  for (std::size_t i = 0; i < counts.size(); ++i) out.start[i + 1] = out.start[i] + counts[i];
  return out;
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

  // The keys seen so far live in blocks that never move, indexed by an open
  // table of (hash, key) pairs: no allocation and no chain of nodes per row.
  std::vector<std::uint32_t> kept;
  struct SeenKey {
    std::uint64_t hash = 0;
    std::string_view key;
    bool used = false;
  };
  std::size_t capacity = 16;
  while (capacity < 2 * (std::size_t{last - first} + 1)) capacity *= 2;
  std::vector<SeenKey> seen(capacity);
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t block_left = 0;
  char* block_at = nullptr;
  std::string key;
  for (std::uint32_t r = first;; ++r) {
    key.clear();
    for (std::uint32_t c : keys) datatools::append_key(key, wb.value(CellCoord{range.sheet, r, c}));
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    std::size_t at = hash & (capacity - 1);
    bool found = false;
    for (; seen[at].used; at = (at + 1) & (capacity - 1)) {
      if (seen[at].hash == hash && seen[at].key == key) {
        found = true;
        break;
      }
    }
    if (!found) {
      if (key.size() > block_left) {
        block_left = std::max<std::size_t>(key.size(), std::size_t{1} << 20);
        blocks.push_back(std::make_unique<char[]>(block_left));
        block_at = blocks.back().get();
      }
      std::copy(key.begin(), key.end(), block_at);
      seen[at] = SeenKey{hash, std::string_view(block_at, key.size()), true};
      block_at += key.size();
      block_left -= key.size();
      kept.push_back(r);
    }
    if (r == last) break;
  }
  const auto total = static_cast<std::uint32_t>(std::uint64_t{last} - first + 1);
  const auto remaining = static_cast<std::uint32_t>(kept.size());
  if (remaining == total) {
    out.patch.duplicates = DuplicatesResult{0, remaining};
    return out;
  }

  // Every column of the range moves with its row, not only the keys.
  const RowCells now = row_cells(wb, range.sheet, first, last, range.c0, range.c1);
  // Targets ascending, each row's columns ascending: the writes come in cell
  // order. A constant goes in as its value (the same content its input text
  // gives, without reading the text again); formulas and clears as inputs.
  std::vector<Write> writes;
  writes.reserve(now.cells.size());
  const auto write_row = [&](std::uint32_t target, std::span<const std::pair<std::uint32_t, Held>> source) {
    // A merge of the target's cells and the source's, column by column.
    auto t = now.row(target);
    auto ti = t.begin();
    auto si = source.begin();
    while (ti != t.end() || si != source.end()) {
      const std::uint32_t tc = ti != t.end() ? ti->first : UINT32_MAX;
      const std::uint32_t sc = si != source.end() ? si->first : UINT32_MAX;
      const std::uint32_t col = std::min(tc, sc);
      static const Held empty{};
      const Held& from = sc == col ? si->second : empty;
      const Held& was = tc == col ? ti->second : empty;
      if (!(from == was)) {
        Write w{CellCoord{range.sheet, target, col}, std::nullopt, from.style};
        if (from.constant)
          w.content = WriteContent{WriteContent::Value{*from.constant}};
        else if (from.input.empty())
          w.content = WriteContent{WriteContent::Value{Value()}};  // a clear, as "" typed
        else
          w.content = WriteContent{WriteContent::Input{from.input}};
        writes.push_back(std::move(w));
      }
      if (tc == col) ++ti;
      if (sc == col) ++si;
    }
  };
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const auto target = static_cast<std::uint32_t>(first + k);
    if (kept[k] != target) write_row(target, now.row(kept[k]));
  }
  for (std::uint64_t r = std::uint64_t{first} + kept.size(); r <= last; ++r)
    write_row(static_cast<std::uint32_t>(r), {});
  Result done = writes.empty() ? restore_cells(doc, range.sheet, {}) : doc.write_cells(std::move(writes));
  if (!done) return done;
  done->patch.duplicates = DuplicatesResult{total - remaining, remaining};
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

  std::vector<model_sheet::textio::PlanEntry> plan;
  std::vector<std::string_view> views;
  auto walk = wb.cells_in(RangeRef(*sheet, cmd.r0, cmd.c0, cmd.r1, cmd.c0));
  while (auto item = walk.next()) {
    const Value v = wb.value(item->coord);
    if (v.is_empty()) continue;
    const std::string text = v.is_text() ? *v.if_text() : wb.display_text(item->coord);
    const std::vector<std::string> fields = model_sheet::textio::split_line(text, cmd.options);
    views.assign(fields.begin(), fields.end());
    model_sheet::textio::plan_record(views, item->coord.row - cmd.r0, cmd.options, plan);
    // Entries own their texts, so the fields may go; the total stays bounded.
    if (plan.size() > kMaxRangeCells) return std::unexpected(CalcError::too_large());
  }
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
          } else if constexpr (std::is_same_v<T, model_sheet::textio::imported::Input>) {
            writes.emplace_back(at.row, at.col, v.text, style);
          } else {
            model_sheet::CellStyle dated = style < wb.styles.len() ? wb.styles.get(style) : model_sheet::CellStyle{};
            dated.number_format = "m/d/yyyy";
            const StyleId id = wb.intern_style(dated);
            writes.emplace_back(at.row, at.col,
                                engine_formula::value::positional_text(engine_formula::value::shortest_digits(v.serial)),
                                id);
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

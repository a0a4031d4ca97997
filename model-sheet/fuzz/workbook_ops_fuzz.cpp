// Fuzz target of the workbook's edits: the bytes decode into a sequence of
// cell, style, line, merge, view, page-break, name, sheet and structural
// operations on one workbook, and the model's invariants are checked after
// every one (a refused edit changes nothing, merges and lines stay in order
// and inside the grid, metadata belongs to held names, the snapshot text
// survives a write-read-load cycle). MOLVANE_FUZZ_TRACE=1 prints each step.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"

#include "model_sheet/snapshot/snapshot.h"

namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::BreakAxis;
using model_sheet::BuiltinName;
using model_sheet::CellCoord;
using model_sheet::CellStyle;
using model_sheet::ColInfo;
using model_sheet::DefinedName;
using model_sheet::MergeRect;
using model_sheet::NameScope;
using model_sheet::RangeRef;
using model_sheet::RowInfo;
using model_sheet::SheetId;
using model_sheet::StructuralOp;
using model_sheet::Workbook;

bool g_trace = false;

// Fires in every build mode, unlike assert.
void check(bool ok, std::string_view what) {
  if (ok) return;
  fmt::print(stderr, "workbook_ops: invariant broken: {}\n", what);
  __builtin_trap();
}

// The input as a stream of bytes; past the end every byte reads 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const noexcept { return at_ >= size_; }
  std::uint8_t byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
  bool flag() noexcept { return (byte() & 1) != 0; }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& pool) noexcept {
    return pool[byte() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr std::array<std::string_view, 12> kSheetNames = {
    "Sheet1", "Sheet2", "Data", "My Sheet", "it's", "data", "Q1 Plan", "",
    "A[1]", "History", "Sheet1 (2)", "ThisNameIsFarTooLongForAnySheetTab"};

constexpr std::array<std::string_view, 10> kNames = {
    "Alpha", "beta", "Total_1", "alpha", "A1", "x", "Rates", "R1C1", "_hidden", "Print_Area"};

constexpr std::array<std::string_view, 14> kNameTexts = {
    "Sheet1!$A$1", "$A$1:$B$2", "=Data!$B$2:$C$5", "1+2", "Alpha+1", "'My Sheet'!$A:$A",
    "#REF!", "SUM(", "Sheet2!$1:$3", "Sheet1!$A$1,Sheet1!$C$3", "beta*2", "Sheet1:Data!$A$1",
    "$XFD$1048576", "=\"text\""};

constexpr std::array<std::string_view, 26> kInputs = {
    "1", "-2.5", "1e300", "hello", "'123", "TRUE", "#N/A", "",
    "=A1+1", "=SUM(A1:B3)", "=Sheet2!A1", "='My Sheet'!B2*2", "=Alpha*2", "=$B$2",
    "=XFD1048576", "=SUM(1:1)", "=SUM(A:A)", "=#REF!", "=SUM(Sheet1:Data!A1)",
    "=SEQUENCE(3,2)", "=1+", "=INDIRECT(\"B1\")", "=Data!A1:B2", "=A1048576+XFD1",
    "=Rates+beta", "=ROW()"};

// Mostly a small index, sometimes one at or near the axis end.
std::uint32_t coord(Bytes& in, std::uint32_t last) {
  const std::uint8_t b = in.byte();
  if (b < 224) return b % 12;
  switch (b % 4) {
    case 0: return last;
    case 1: return last - 1;
    case 2: return last - (in.byte() % 8);
    default: return last / 2;
  }
}
std::uint32_t row(Bytes& in) { return coord(in, LAST_ROW); }
std::uint32_t col(Bytes& in) { return coord(in, LAST_COL); }

std::uint32_t count(Bytes& in, std::uint32_t last) {
  const std::uint8_t b = in.byte();
  if (b < 240) return b % 5;
  return b % 2 == 0 ? last : last + 1;
}

// A live sheet in tab order mostly; sometimes any id, removed or unknown.
SheetId sheet(Bytes& in, const Workbook& wb) {
  const std::uint8_t b = in.byte();
  const auto order = wb.engine.sheet_order();
  if (b < 224 && !order.empty()) return order[b % order.size()];
  return SheetId{static_cast<std::uint32_t>(b % (wb.engine.sheets().size() + 1))};
}

NameScope scope(Bytes& in, const Workbook& wb) {
  if (in.byte() % 3 == 0) return NameScope::workbook();
  return NameScope::sheet_scope(sheet(in, wb));
}

// A name the workbook holds mostly, else one from the pool.
std::pair<std::string, NameScope> held_name(Bytes& in, const Workbook& wb) {
  const std::uint8_t b = in.byte();
  const auto held = wb.engine.names();
  if (b < 200 && !held.empty()) {
    const auto& n = held[b % held.size()];
    return {n.name, n.scope};
  }
  const std::string name(in.pick(kNames));
  return {name, scope(in, wb)};
}

// A removed sheet mostly, else any id.
SheetId removed_sheet(Bytes& in, const Workbook& wb) {
  const std::uint8_t b = in.byte();
  std::vector<SheetId> removed;
  for (std::size_t i = 0; i < wb.engine.sheets().size(); ++i)
    if (wb.engine.sheets()[i].removed) removed.push_back(SheetId{static_cast<std::uint32_t>(i)});
  if (b < 200 && !removed.empty()) return removed[b % removed.size()];
  return SheetId{static_cast<std::uint32_t>(b % (wb.engine.sheets().size() + 1))};
}

RangeRef range(Bytes& in, const Workbook& wb) {
  const SheetId s = sheet(in, wb);
  const std::uint32_t r0 = row(in), c0 = col(in), r1 = row(in), c1 = col(in);
  return RangeRef(s, r0, c0, r1, c1);
}

// A corner and a small extent: a styled block stays small enough that the
// per-step snapshot comparison stays cheap.
RangeRef small_range(Bytes& in, const Workbook& wb) {
  const SheetId s = sheet(in, wb);
  const std::uint32_t r0 = row(in), c0 = col(in);
  const std::uint8_t b = in.byte();
  const std::uint32_t r1 = std::min<std::uint32_t>(LAST_ROW, r0 + b % 8);
  const std::uint32_t c1 = std::min<std::uint32_t>(LAST_COL, c0 + (b >> 3) % 8);
  return RangeRef(s, r0, c0, r1, c1);
}

CellStyle style_patch(Bytes& in) {
  CellStyle s;
  const std::uint8_t b = in.byte();
  constexpr std::array<std::string_view, 4> kFormats = {"0.00", "@", "yyyy-mm-dd", "General"};
  if (b & 1) s.number_format = std::string(kFormats[(b >> 1) % 4]);
  if (b & 8) s.protection.locked = (b & 16) != 0;
  if (b & 32) s.protection.hidden = true;
  return s;
}

std::optional<double> size(Bytes& in) {
  constexpr std::array<double, 8> kSizes = {0, 15, 8.43, 409, 255, -1, 1e9, 0.5};
  const std::uint8_t b = in.byte();
  if (b < 96) return std::nullopt;
  return kSizes[b % kSizes.size()];
}

std::optional<model_sheet::StyleId> line_style(Bytes& in, const Workbook& wb) {
  const std::uint8_t b = in.byte();
  if (b < 160) return std::nullopt;
  return static_cast<model_sheet::StyleId>(b % (wb.styles.len() + 2));
}

StructuralOp structural_op(Bytes& in, bool rows) {
  StructuralOp op;
  const std::uint8_t k = in.byte();
  if (k >= 250) {
    op.kind = static_cast<StructuralOp::Kind>(4 + k % 4);  // a code that edits nothing
  } else {
    op.kind = static_cast<StructuralOp::Kind>((rows ? 0 : 2) + k % 2);
  }
  op.at = rows ? row(in) : col(in);
  op.count = count(in, rows ? LAST_ROW : LAST_COL);
  return op;
}

std::string scope_text(const NameScope& s) {
  if (auto id = s.sheet()) return fmt::format("sheet {}", id->id);
  return "workbook";
}

// Everything an edit may touch, as text: sheets, their records, cells and
// own styles, names and their metadata.
std::string fingerprint(const Workbook& wb) {
  std::string out;
  for (const auto& [id, name] : wb.sheets()) fmt::format_to(std::back_inserter(out), "S{}={};", id.id, name);
  fmt::format_to(std::back_inserter(out), "n={} styles={};", wb.engine.sheets().size(),
                 wb.styles.len());
  for (const auto& [id, name] : wb.sheets()) {
    const model_sheet::SheetData& d = wb.sheet_data(id);
    fmt::format_to(std::back_inserter(out), "[{} h{}{}", id.id, d.hidden, d.very_hidden);
    for (const MergeRect& m : d.merges)
      fmt::format_to(std::back_inserter(out), " m{},{},{},{}", m.r0, m.c0, m.r1, m.c1);
    for (const auto& [c, info] : d.cols)
      fmt::format_to(std::back_inserter(out), " c{}:{},{},{},{},{}", c, info.width.value_or(-7),
                     info.hidden, info.style.value_or(-1), info.outline_level, info.collapsed);
    for (const auto& [r, info] : d.rows)
      fmt::format_to(std::back_inserter(out), " r{}:{},{},{},{},{},{}", r, info.height.value_or(-7),
                     info.hidden, info.style.value_or(-1), info.filtered, info.outline_level,
                     info.collapsed);
    for (std::uint32_t b : d.row_breaks) fmt::format_to(std::back_inserter(out), " rb{}", b);
    for (std::uint32_t b : d.col_breaks) fmt::format_to(std::back_inserter(out), " cb{}", b);
    const model_sheet::SheetView& v = d.view;
    fmt::format_to(std::back_inserter(out), " v{},{},{},{},{},{},{},{},{}", v.frozen_rows,
                   v.frozen_cols, v.top_row, v.left_col, v.pane_row, v.pane_col, v.split_x,
                   v.split_y, v.zoom);
    for (const auto& e : d.cell_styles.entries())
      fmt::format_to(std::back_inserter(out), " s{},{}={}", e.row, e.col, e.id);
    for (const model_sheet::tables::Table& t : d.tables)
      fmt::format_to(std::back_inserter(out), " t{}:{}@{},{},{},{}", t.id, t.name, t.r0, t.c0, t.r1, t.c1);
    // Own entries only, read from the sheet's table: a spilled cell follows
    // from its anchor's formula, and listing the cells of a spill over a
    // whole column, only to drop them, cost every step a million entries.
    std::vector<std::pair<std::uint64_t, const engine_formula::CellContent*>> cells;
    if (const engine_formula::Sheet* s = wb.engine.sheet(id)) {
      cells.reserve(s->content_count());
      for (const auto& [key, entry] : s->contents()) cells.emplace_back(key, &entry.content);
    }
    std::sort(cells.begin(), cells.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, content] : cells)
      fmt::format_to(std::back_inserter(out), " {},{}={}", engine_formula::engine::key_row(key),
                     engine_formula::engine::key_col(key), content->debug());
    out += "]";
  }
  for (const DefinedName& n : wb.names())
    fmt::format_to(std::back_inserter(out), "N{}@{}={};{};{};{}|", n.name, scope_text(n.scope),
                   n.refers_to, n.comment.value_or("-"), n.hidden,
                   n.builtin ? static_cast<int>(*n.builtin) : -1);
  std::vector<std::string> meta;
  for (const auto& [key, m] : wb.name_meta)
    meta.push_back(fmt::format("{}@{}={};{};{}", key.lower_name, scope_text(key.scope),
                               m.comment.value_or("-"), m.hidden,
                               m.builtin ? static_cast<int>(*m.builtin) : -1));
  std::sort(meta.begin(), meta.end());
  for (const std::string& m : meta) out += m;
  out += model_sheet::snapshot::write(wb.to_snapshot());
  return out;
}

void check_invariants(const Workbook& wb) {
  const auto order = wb.engine.sheet_order();
  check(!order.empty(), "no live sheet");
  bool any_visible = false;
  for (SheetId id : order) {
    const model_sheet::SheetData& d = wb.sheet_data(id);
    check(!d.very_hidden || d.hidden, "very hidden sheet not hidden");
    any_visible = any_visible || !d.hidden;

    const auto& m = d.merges;
    for (std::size_t i = 0; i < m.size(); ++i) {
      check(m[i].is_valid(), "merged area outside the grid or a single cell");
      if (i + 1 < m.size()) check(m[i] < m[i + 1], "merged areas out of order");
      for (std::size_t j = i + 1; j < m.size(); ++j)
        check(!m[i].intersects(m[j]), "merged areas intersect");
    }
    for (const auto& [c, info] : d.cols) {
      check(c <= LAST_COL, "column record past the grid");
      check(!info.is_default(), "default column record stored");
    }
    for (const auto& e : d.cell_styles.entries())
      check(e.row <= LAST_ROW && e.col <= LAST_COL && e.id != 0 && e.id < wb.styles.len(),
            "cell style outside the grid or not in the table");
    for (const auto& [r, info] : d.rows) {
      check(r <= LAST_ROW, "row record past the grid");
      check(!info.is_default(), "default row record stored");
    }
    // The engine's hidden rows (what SUBTOTAL and AGGREGATE skip) are the
    // hidden row records, filtered ones told apart.
    const engine_formula::Sheet* es = wb.engine.sheet(id);
    check(es != nullptr, "live sheet without an engine record");
    std::size_t hidden_records = 0;
    for (const auto& [r, info] : d.rows) {
      if (!info.hidden) continue;
      ++hidden_records;
      const auto state = es->row_hidden(r);
      check(state.has_value(), "hidden row record not hidden in the engine");
      check(state == (info.filtered ? engine_formula::RowHidden::Filtered
                                    : engine_formula::RowHidden::Manual),
            "row hidden in the engine the other way");
    }
    check(es->hidden_rows().size() == hidden_records, "engine hides a row without a hidden record");
    for (const auto* list : {&d.row_breaks, &d.col_breaks}) {
      const std::uint32_t last = list == &d.row_breaks ? LAST_ROW : LAST_COL;
      for (std::size_t i = 0; i < list->size(); ++i) {
        check((*list)[i] >= 1 && (*list)[i] <= last, "page break outside 1..last");
        if (i + 1 < list->size()) check((*list)[i] < (*list)[i + 1], "page breaks not ascending");
      }
    }
    const model_sheet::SheetView& v = d.view;
    check(v.frozen_rows <= LAST_ROW && v.frozen_cols <= LAST_COL &&
              std::uint64_t{v.frozen_rows} + v.top_row <= LAST_ROW &&
              std::uint64_t{v.frozen_cols} + v.left_col <= LAST_COL && v.pane_row <= LAST_ROW &&
              v.pane_col <= LAST_COL,
          "frozen panes outside the grid");
  }
  check(any_visible, "every live sheet hidden");

  // Tables: each valid with its filter fitted, none overlapping on a sheet,
  // names and ids unique in the workbook, and the engine's definitions
  // those of the tables (in any order: moving a sheet reorders the list).
  std::vector<engine_formula::TableDef> defs;
  std::vector<std::string> names;
  std::vector<std::uint32_t> ids;
  for (SheetId id : order) {
    const auto& list = wb.tables(id).get();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const model_sheet::tables::Table& t = list[i];
      check(t.check().has_value(), "stored table fails its check");
      check(!t.auto_filter || *t.auto_filter == t.filter_range(), "table filter not fitted to the table");
      for (std::size_t j = 0; j < i; ++j)
        check(t.r1 < list[j].r0 || list[j].r1 < t.r0 || t.c1 < list[j].c0 || list[j].c1 < t.c0,
              "tables overlap");
      defs.push_back(t.def(id));
      names.push_back(engine_formula::value::ascii_lower(t.name));
      ids.push_back(t.id);
    }
  }
  std::sort(names.begin(), names.end());
  std::sort(ids.begin(), ids.end());
  check(std::adjacent_find(names.begin(), names.end()) == names.end(), "two tables share a name");
  check(std::adjacent_find(ids.begin(), ids.end()) == ids.end(), "two tables share an id");
  std::vector<engine_formula::TableDef> engine_defs(wb.engine.tables().begin(), wb.engine.tables().end());
  auto by_name = [](const engine_formula::TableDef& a, const engine_formula::TableDef& b) { return a.name < b.name; };
  std::sort(defs.begin(), defs.end(), by_name);
  std::sort(engine_defs.begin(), engine_defs.end(), by_name);
  check(defs == engine_defs, "the engine's table definitions are not the tables'");

  const auto held = wb.engine.names();
  const std::vector<DefinedName> listed = wb.names();
  check(listed.size() == held.size(), "names() and the engine's list differ in length");
  for (std::size_t i = 0; i < listed.size(); ++i)
    check(listed[i].name == held[i].name && listed[i].scope == held[i].scope,
          "names() not in the engine's order");
  for (const auto& [key, meta] : wb.name_meta) {
    check(wb.name(key.lower_name, key.scope).has_value(), "metadata of a name the engine lacks");
    check(meta != model_sheet::NameMeta{}, "empty metadata entry");
  }
}

void check_snapshot_cycle(const Workbook& wb) {
  const std::string text = model_sheet::snapshot::write(wb.to_snapshot());
  auto read = model_sheet::snapshot::read(text);
  check(read.has_value(), "snapshot text does not read back");
  if (!read) return;
  auto loaded = Workbook::from_snapshot(*read);
  if (!loaded) fmt::print(stderr, "from_snapshot: {}\n", loaded.error().to_string());
  check(loaded.has_value(), "snapshot does not load");
  if (!loaded) return;
  const std::string again = model_sheet::snapshot::write(loaded->to_snapshot());
  if (again != text) fmt::print(stderr, "first:  {}\nsecond: {}\n", text, again);
  check(again == text, "snapshot text changes through write-read-load");
}

constexpr std::uint8_t kOps = 29;
// The operations that rewrite formula and name texts (names, sheets).
constexpr bool rewrites_texts(std::uint8_t op) { return op >= 12 && op <= 23; }

// One operation from the input; true when the workbook accepted it.
bool run_op(Workbook& wb, Bytes& in, std::uint8_t op, std::string& what) {
  auto ok = [](const auto& r) { return r.has_value(); };
  switch (op) {
    case 0:
    case 1:
    case 2: {
      const CellCoord at{sheet(in, wb), row(in), col(in)};
      const std::string_view text = in.pick(kInputs);
      what = fmt::format("set_input({}, {}, {}, \"{}\")", at.sheet.id, at.row, at.col, text);
      return ok(wb.set_input(at, text));
    }
    case 3: {
      const CellCoord at{sheet(in, wb), row(in), col(in)};
      const auto id = static_cast<model_sheet::StyleId>(in.byte() % (wb.styles.len() + 2));
      what = fmt::format("set_style({}, {}, {}, {})", at.sheet.id, at.row, at.col, id);
      return ok(wb.set_style(at, id));
    }
    case 4: {
      const RangeRef r = small_range(in, wb);
      const CellStyle patch = style_patch(in);
      what = fmt::format("apply_style_patch({}!{},{}:{},{}, fmt={} locked={})", r.sheet.id, r.r0,
                         r.c0, r.r1, r.c1, patch.number_format.value_or("-"),
                         patch.protection.locked ? int(*patch.protection.locked) : -1);
      return ok(wb.apply_style_patch(r, patch));
    }
    case 5: {
      const SheetId s = sheet(in, wb);
      const std::uint32_t r = row(in);
      RowInfo info;
      info.height = size(in);
      const std::uint8_t b = in.byte();
      info.hidden = (b & 1) != 0;
      info.filtered = (b & 2) != 0;
      info.collapsed = (b & 4) != 0;
      info.outline_level = static_cast<std::uint8_t>((b >> 3) % 9);
      info.style = line_style(in, wb);
      what = fmt::format("set_row_info({}, {}, h={} hid={} filt={} coll={} lvl={} style={})", s.id,
                         r, info.height.value_or(-7), info.hidden, info.filtered, info.collapsed,
                         info.outline_level, info.style.value_or(-1));
      return ok(wb.set_row_info(s, r, info));
    }
    case 6: {
      const SheetId s = sheet(in, wb);
      const std::uint32_t c = col(in);
      ColInfo info;
      info.width = size(in);
      const std::uint8_t b = in.byte();
      info.hidden = (b & 1) != 0;
      info.collapsed = (b & 4) != 0;
      info.outline_level = static_cast<std::uint8_t>((b >> 3) % 9);
      info.style = line_style(in, wb);
      what = fmt::format("set_col_info({}, {}, w={} hid={} coll={} lvl={} style={})", s.id, c,
                         info.width.value_or(-7), info.hidden, info.collapsed, info.outline_level,
                         info.style.value_or(-1));
      return ok(wb.set_col_info(s, c, info));
    }
    case 7:
    case 8: {
      const RangeRef r = range(in, wb);
      what = fmt::format("merge_cells({}!{},{}:{},{})", r.sheet.id, r.r0, r.c0, r.r1, r.c1);
      if (!ok(wb.merge_cells(r))) return false;
      // Only the top-left cell of a merged area keeps its content.
      for (const auto& [at, content] : wb.engine.cells(r.sheet)) {
        if (content->is_spilled() || (at.row == r.r0 && at.col == r.c0)) continue;
        check(at.row < r.r0 || at.row > r.r1 || at.col < r.c0 || at.col > r.c1,
              "merge_cells left content inside the area");
      }
      return true;
    }
    case 9: {
      const RangeRef r = range(in, wb);
      what = fmt::format("unmerge_cells({}!{},{}:{},{})", r.sheet.id, r.r0, r.c0, r.r1, r.c1);
      return ok(wb.unmerge_cells(r));
    }
    case 10: {
      const SheetId s = sheet(in, wb);
      const std::uint32_t rows = row(in), cols = col(in), top = row(in), left = col(in);
      what = fmt::format("set_frozen_at({}, {}, {}, {}, {})", s.id, rows, cols, top, left);
      return ok(wb.set_frozen_at(s, rows, cols, top, left));
    }
    case 11: {
      const SheetId s = sheet(in, wb);
      const bool rows = in.flag();
      std::vector<std::uint32_t> breaks;
      const std::uint8_t n = in.byte() % 5;
      for (std::uint8_t i = 0; i < n; ++i) breaks.push_back(rows ? row(in) : col(in));
      what = fmt::format("set_page_breaks({}, {}, [{}])", s.id, rows ? "rows" : "cols",
                         fmt::join(breaks, ","));
      return ok(wb.set_page_breaks(s, rows ? BreakAxis::Rows : BreakAxis::Cols, std::move(breaks)));
    }
    case 12:
    case 13: {
      DefinedName n = DefinedName::make(in.pick(kNames), scope(in, wb), in.pick(kNameTexts));
      const std::uint8_t b = in.byte();
      if (b & 1) n.comment = "note";
      n.hidden = (b & 2) != 0;
      what = fmt::format("define_name({}@{} = {}, comment={} hidden={})", n.name,
                         scope_text(n.scope), n.refers_to, n.comment.value_or("-"), n.hidden);
      if (!ok(wb.define_name(n))) return false;
      const auto held = wb.name(n.name, n.scope);
      check(held && held->comment == n.comment && held->hidden == n.hidden,
            "a defined name is not listed with its comment and flag");
      return true;
    }
    case 14: {
      const auto [old_name, old_scope] = held_name(in, wb);
      DefinedName n = DefinedName::make(in.pick(kNames), scope(in, wb), in.pick(kNameTexts));
      const std::uint8_t b = in.byte();
      if (b & 1) n.comment = "changed";
      n.hidden = (b & 2) != 0;
      what = fmt::format("update_name({}@{} -> {}@{} = {}, comment={} hidden={})", old_name,
                         scope_text(old_scope), n.name, scope_text(n.scope), n.refers_to,
                         n.comment.value_or("-"), n.hidden);
      if (!ok(wb.update_name(old_name, old_scope, n))) return false;
      const auto held = wb.name(n.name, n.scope);
      check(held && held->comment == n.comment && held->hidden == n.hidden,
            "an updated name is not listed with its comment and flag");
      return true;
    }
    case 15: {
      const auto [name, s] = held_name(in, wb);
      what = fmt::format("delete_name({}@{})", name, scope_text(s));
      if (!ok(wb.delete_name(name, s))) return false;
      check(!wb.name(name, s), "a deleted name is still listed");
      return true;
    }
    case 16: {
      const SheetId s = sheet(in, wb);
      const auto kind = static_cast<BuiltinName>(in.byte() % 6);
      std::optional<std::string_view> text;
      if (in.byte() % 4 != 0) text = in.pick(kNameTexts);
      what = fmt::format("set_builtin_name({}, {}, {})", s.id, static_cast<int>(kind),
                         text.value_or("<clear>"));
      return ok(wb.set_builtin_name(s, kind, text));
    }
    case 17: {
      const std::string_view name = in.pick(kSheetNames);
      what = fmt::format("add_sheet(\"{}\")", name);
      return ok(wb.add_sheet(name));
    }
    case 18: {
      const SheetId s = sheet(in, wb);
      const std::string_view name = in.pick(kSheetNames);
      what = fmt::format("rename_sheet({}, \"{}\")", s.id, name);
      if (!ok(wb.rename_sheet(s, name))) return false;
      check(wb.engine.sheet_name(s) == name, "a renamed sheet does not bear its new name");
      return true;
    }
    case 19: {
      const SheetId s = sheet(in, wb);
      const std::size_t pos = in.byte() % (wb.engine.sheet_order().size() + 2);
      what = fmt::format("move_sheet({}, {})", s.id, pos);
      return ok(wb.move_sheet(s, pos));
    }
    case 20: {
      const SheetId s = sheet(in, wb);
      what = fmt::format("remove_sheet({})", s.id);
      return ok(wb.remove_sheet(s));
    }
    case 21: {
      const SheetId s = removed_sheet(in, wb);
      const std::string_view name = in.pick(kSheetNames);
      const std::size_t pos = in.byte() % (wb.engine.sheet_order().size() + 2);
      what = fmt::format("restore_sheet({}, \"{}\", {})", s.id, name, pos);
      return ok(wb.restore_sheet(s, name, pos));
    }
    case 22: {
      const SheetId s = sheet(in, wb);
      const std::uint8_t b = in.byte();
      what = fmt::format("set_sheet_visibility({}, {}, {})", s.id, (b & 1) != 0, (b & 2) != 0);
      return ok(wb.set_sheet_visibility(s, (b & 1) != 0, (b & 2) != 0));
    }
    case 23: {
      const SheetId s = sheet(in, wb);
      const std::string_view name = in.pick(kSheetNames);
      what = fmt::format("duplicate_sheet({}, \"{}\")", s.id, name);
      return ok(wb.duplicate_sheet(s, name));
    }
    case 24:
    case 25: {
      const SheetId s = sheet(in, wb);
      const StructuralOp o = structural_op(in, op == 24);
      what = fmt::format("structural({}, kind={} at={} count={})", s.id,
                         static_cast<std::uint32_t>(o.kind), o.at, o.count);
      switch (o.kind) {
        case StructuralOp::Kind::InsertRows: return ok(wb.insert_rows(s, o.at, o.count));
        case StructuralOp::Kind::DeleteRows: return ok(wb.delete_rows(s, o.at, o.count));
        case StructuralOp::Kind::InsertCols: return ok(wb.insert_cols(s, o.at, o.count));
        case StructuralOp::Kind::DeleteCols: return ok(wb.delete_cols(s, o.at, o.count));
        default: return ok(wb.structural(s, o));
      }
    }
    case 28: {
      // A table added to the sheet's list (or the list emptied), as the
      // table commands store them.
      const SheetId s = sheet(in, wb);
      std::vector<model_sheet::tables::Table> list = wb.tables(s).to_vector();
      if (in.byte() % 5 == 0) {
        list.clear();
      } else {
        const std::uint32_t r0 = row(in), c0 = col(in);
        const std::uint32_t r1 = r0 + in.byte() % 5, c1 = c0 + in.byte() % 3;
        std::vector<std::string> headers;
        for (std::uint32_t c = c0; c <= c1 && c <= LAST_COL; ++c) headers.push_back(fmt::format("H{}", c - c0));
        const std::string name = in.flag() ? wb.fresh_table_name() : std::string(in.pick(kNames));
        model_sheet::tables::Table t =
            model_sheet::tables::Table::make(in.flag() ? wb.next_table_id() : in.byte() % 4, name, r0, c0, r1, c1, headers);
        t.header_row = in.flag();
        t.totals_row = in.flag();
        list.push_back(std::move(t));
      }
      what = fmt::format("set_tables({}, {} tables)", s.id, list.size());
      return ok(wb.set_tables(s, std::move(list)));
    }
    default: {
      const SheetId s = sheet(in, wb);
      const bool rows = in.flag();
      const StructuralOp o = structural_op(in, rows);
      const std::uint32_t a = rows ? col(in) : row(in);
      const std::uint32_t b = rows ? col(in) : row(in);
      what = fmt::format("shift_cells({}, kind={} at={} count={}, band {}..{})", s.id,
                         static_cast<std::uint32_t>(o.kind), o.at, o.count, a, b);
      return ok(wb.shift_cells(s, o, a, b));
    }
  }
}

// Inputs up to 1 MB, so that long and deeply nested inputs are fuzzed too.
constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool trace = std::getenv("MOLVANE_FUZZ_TRACE") != nullptr;
  g_trace = trace;
  if (size > kMaxInput) return 0;
  Bytes in(data, size);
  Workbook wb;
  // A second sheet from the start so that cross-sheet formulas, moves and
  // removals have something to work on.
  if (in.flag()) (void)wb.add_sheet("Sheet2");
  check_invariants(wb);
  for (int step = 0; step < 64 && !in.done(); ++step) {
    const std::string before = fingerprint(wb);
    std::string what;
    const std::uint8_t op = in.byte() % kOps;
    const bool accepted = run_op(wb, in, op, what);
    if (g_trace) fmt::print(stderr, "{:2} {} -> {}\n", step, what, accepted ? "ok" : "refused");
    if (!accepted) {
      const std::string after = fingerprint(wb);
      if (after != before) fmt::print(stderr, "before: {}\nafter:  {}\n", before, after);
      check(after == before, "a refused operation changed the workbook");
    }
    check_invariants(wb);
    // Loading builds a whole engine, the slowest part of a step: after the
    // edits that rewrite texts and once at the end.
    if (accepted && rewrites_texts(op)) check_snapshot_cycle(wb);
  }
  check_snapshot_cycle(wb);
  return 0;
}

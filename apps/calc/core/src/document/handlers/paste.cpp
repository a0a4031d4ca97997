// The pasteRange and fillRange handlers: their checks before any change, the
// plain paste (copy and cut, three modes, repeats), the fill planner with its
// preview, and the clip of a block.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "calc_core/command/paste.h"
#include "document/formula_walk.h"
#include "document/handlers.h"
#include "document/handlers/fill.h"
#include "document/handlers/paste_family.h"
#include "engine_formula/value/text.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::handlers {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;
using model_sheet::snapshot::content_to_input;

// The limit counts all repeats of the tile together. A block of 2048 by 2048 cells is exactly at
// the limit and still passes.
constexpr std::uint64_t kMaxCells = 4'194'304;

// Multiplies with a ceiling: a product that does not fit becomes the largest 64-bit number. If it
// wrapped round, a huge repeat could look like a small block and the spill check would miss cells.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// The last line of `count` lines from `first`, cut at `last`.
std::uint32_t cut_line(std::uint32_t first, std::uint64_t count, std::uint32_t last) {
  const std::uint64_t end = count == 0 ? first : std::uint64_t{first} + std::min<std::uint64_t>(count - 1, last);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, last));
}

// The destination block as the spill check sees it (a repeat of 0 counts
// once), cut at the sheet's edge; none when it starts past the edge.
std::optional<RangeRef> spill_block(const PasteRange& cmd) {
  // This runs on the raw command, before plain_paste has checked its numbers, so a start outside
  // the grid must be caught before a range is built from it.
  if (cmd.r0 > LAST_ROW || cmd.c0 > LAST_COL) return std::nullopt;
  const std::uint64_t rows = times(cmd.tile_rows(), std::max<std::uint32_t>(cmd.repeat_rows, 1));
  const std::uint64_t cols = times(cmd.tile_cols(), std::max<std::uint32_t>(cmd.repeat_cols, 1));
  return RangeRef(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cut_line(cmd.r0, rows, LAST_ROW),
                  cut_line(cmd.c0, cols, LAST_COL));
}

std::expected<void, CalcError> check_spills(const Workbook& wb, std::optional<RangeRef> range) {
  // With no block there is nothing to check here. For a plain paste that starts past the edge, the
  // range check in plain_paste gives the error.
  if (!range) return {};
  if (auto ok = wb.check_spill_edit(*range); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  return {};
}

// A step after the cell writes failed: the writes are taken back, so the
// command changes nothing.
Result undo_then_fail(CalcDocument& doc, const Applied& done, CalcError error) {
  // The result of the undo is dropped on purpose: the caller should see the error that stopped the
  // command.
  if (done.inverse) (void)apply_cmd(doc, *done.inverse);
  return std::unexpected(std::move(error));
}

std::string sheet_name_of(const Workbook& wb, SheetId sheet) {
  return std::string(wb.engine.sheet_name(sheet).value_or(""));
}

// Packs both offsets into one map key, the row in the upper 32 bits and the column in the lower.
// Row 1, column 0 and row 0, column 1 thus stay apart, as long as the column offset fits in 32
// bits.
std::uint64_t offset_key(std::uint64_t dr, std::uint64_t dc) { return dr << 32 | dc; }

}  // namespace

namespace detail {

// Tells paste_range which special pastes leave cell contents alone, so that they can skip the
// spill check.
bool writes_no_content_part(PasteParts parts) {
  return parts == PasteParts::Formats || parts == PasteParts::Comments || parts == PasteParts::Validation ||
         parts == PasteParts::ColumnWidths;
}

// An empty value is written as an empty input, the same form the paste uses to clear a cell, and
// not as a stored value.
WriteContent value_content(Value v) {
  if (v.is_empty()) return WriteContent{WriteContent::Input{""}};
  return WriteContent{WriteContent::Value{std::move(v)}};
}

// ---- the plain paste --------------------------------------------------------------

std::expected<Applied, CalcError> plain_paste(CalcDocument& doc, const PasteRange& cmd) {
  // The workbook is only read until the last line. All checks come first, then every write is
  // collected in one list, and write_cells applies that list in a single call. Reads made while
  // collecting therefore see the sheet as it was, even where source and destination overlap.
  const Workbook& wb = doc.workbook;
  const SheetRect& src = cmd.src;
  auto source = doc.range(SheetId{src.sheet}, src.r0, src.c0, src.r1, src.c1);
  if (!source) return std::unexpected(std::move(source.error()));
  const SheetId sheet{cmd.sheet};
  if (auto s = doc.sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  // The spill check counts a repeat of 0 as one, but here it is an error. A cut must have exactly
  // one tile, because the moved cells can end up in only one place.
  if (cmd.repeat_rows == 0 || cmd.repeat_cols == 0 || (cmd.cut && (cmd.repeat_rows != 1 || cmd.repeat_cols != 1)))
    return std::unexpected(CalcError::invalid_range());
  if (cmd.last_row() > LAST_ROW || cmd.last_col() > LAST_COL) return std::unexpected(CalcError::invalid_range());
  if (cmd.block_cells() > kMaxCells) return std::unexpected(CalcError::too_large());
  const std::uint32_t h = src.r1 - src.r0 + 1;
  const std::uint32_t w = src.c1 - src.c0 + 1;
  // An offset must lie inside the source tile. A larger one would land in the next repeat or
  // outside the block whose size was just checked.
  for (const ClipCell& c : cmd.cells)
    if (c.dr >= h || c.dc >= w) return std::unexpected(CalcError::invalid_range());
  // The narrowing casts lose nothing, because both last lines were held against the grid above.
  const RangeRef block(sheet, cmd.r0, cmd.c0, static_cast<std::uint32_t>(cmd.last_row()),
                       static_cast<std::uint32_t>(cmd.last_col()));

  // Clip cells at the same offsets are folded into one, as writing them in
  // turn would leave it: the later input, the last style given. So the
  // writes stay bounded by the block's size however long the list is.
  struct Folded {
    std::uint32_t dr = 0;
    std::uint32_t dc = 0;
    const std::string* input = nullptr;
    std::optional<StyleId> style;
  };
  // Maps an offset to its place in `clip`. It is needed again after the writes are collected, to
  // tell which cells of the block the clip does not cover.
  std::unordered_map<std::uint64_t, std::size_t> last_at;
  last_at.reserve(cmd.cells.size());
  std::vector<Folded> clip;
  clip.reserve(cmd.cells.size());
  for (const ClipCell& c : cmd.cells) {
    auto [it, fresh] = last_at.try_emplace(offset_key(c.dr, c.dc), clip.size());
    if (fresh) {
      // The input is held by pointer into the command's own cells, so the command must outlive the
      // fold. If offset 0,0 comes first as 5 with style 7 and then as 6 without a style, the
      // result is 6 with style 7.
      clip.push_back(Folded{c.dr, c.dc, &c.input, c.style});
      continue;
    }
    Folded& f = clip[it->second];
    f.input = &c.input;
    if (c.style) f.style = c.style;
  }

  std::vector<Write> writes;
  writes.reserve(std::min<std::uint64_t>(cmd.block_cells(), clip.size() * std::uint64_t{cmd.repeat_rows} * cmd.repeat_cols));
  std::optional<engine_formula::ReferenceMove> move;
  if (cmd.cut) {
    const std::string from = sheet_name_of(wb, source->sheet);
    move = engine_formula::ReferenceMove{from,
                                         from,
                                         sheet_name_of(wb, sheet),
                                         engine_formula::CellRect{src.r0, src.c0, src.r1, src.c1},
                                         std::int64_t{cmd.r0} - src.r0,
                                         std::int64_t{cmd.c0} - src.c0,
                                         true};
    // Source cells outside the destination are emptied and set to style 0. Those inside it are
    // left out, since the clip or the clearing loop below deals with them. When rows 0 and 1 move
    // down by one, row 0 is cleared here and row 1 is not.
    for (auto walk = wb.cells_in(*source); auto item = walk.next();)
      if (!block.contains(item->coord)) writes.push_back(Write{item->coord, WriteContent{WriteContent::Input{""}}, 0});
  }

  for (std::uint64_t i = 0; i < cmd.repeat_rows; ++i) {
    for (std::uint64_t j = 0; j < cmd.repeat_cols; ++j) {
      for (const Folded& folded : clip) {
        const Folded* c = &folded;
        const std::string& input = *c->input;
        // With r0 at 10, a tile two rows high, the second repeat (i = 1) and dr = 1, the target
        // row is 10 + 2 + 1 = 13.
        const CellCoord target{sheet, static_cast<std::uint32_t>(cmd.r0 + i * h + c->dr),
                               static_cast<std::uint32_t>(cmd.c0 + j * w + c->dc)};
        const CellCoord from{source->sheet, src.r0 + c->dr, src.c0 + c->dc};
        Write out{target, std::nullopt, std::nullopt};
        switch (cmd.mode) {
          case PasteMode::All:
            // A cut rewrites references by the move itself, and when move_input returns nothing
            // the input is written as it was.
            if (move) {
              auto moved = fill::move_input(input, *move);
              out.content = WriteContent{WriteContent::Input{moved ? std::move(*moved) : input}};
            } else {
              // A copy shifts by the distance between the target and its own source cell, so each
              // repeat gets its own shift: with a tile two rows high, the second repeat moves
              // relative references two rows further than the first.
              out.content = WriteContent{WriteContent::Input{
                  fill::shift_input(input, std::int64_t{target.row} - from.row, std::int64_t{target.col} - from.col)}};
            }
            out.style = c->style;
            break;
          case PasteMode::ValuesOnly:
            // The clip holds a formula's text, not its result, so the value is taken from the
            // source cell in the workbook. Other inputs are written as given.
            if (!input.empty() && input.front() == '=')
              out.content = value_content(wb.value(from).into_scalar());
            else
              out.content = WriteContent{WriteContent::Input{input}};
            break;
          case PasteMode::FormatsOnly:
            out.style = c->style;
            break;
        }
        // In formats-only mode a clip cell without a style gives no write. Its offset is still in
        // `last_at`, so the clearing loop leaves that cell alone too.
        if (out.content || out.style) writes.push_back(std::move(out));
      }
    }
  }

  // What the clip does not reach is cleared as the mode says.
  for (auto walk = wb.cells_in(block); auto item = walk.next();) {
    // Finds the cell's place within its tile: with r0 at 10 and a tile two rows high, row 13 gives
    // 3 % 2 = 1. One clip entry thus covers the same spot in every repeat.
    const std::uint64_t dr = (item->coord.row - cmd.r0) % h;
    const std::uint64_t dc = (item->coord.col - cmd.c0) % w;
    if (last_at.contains(offset_key(dr, dc))) continue;
    Write out{item->coord, std::nullopt, std::nullopt};
    // Formats-only keeps the content, values-only keeps the style, and a full paste resets both,
    // with style 0 as the reset.
    if (cmd.mode != PasteMode::FormatsOnly) out.content = WriteContent{WriteContent::Input{""}};
    if (cmd.mode != PasteMode::ValuesOnly) out.style = 0;
    writes.push_back(std::move(out));
  }

  // Formulas elsewhere that named the moved cells follow them.
  if (move) {
    std::vector<std::pair<SheetId, std::string>> names;
    calc_core::detail::for_each_formula(wb.engine, [&](const CellCoord& cell, const auto& formula, const auto&) {
      // Formulas in the source or the block are already settled by the writes above. A further
      // write here would be a second one for the same cell.
      if (source->contains(cell) || block.contains(cell)) return;
      // Only the latest sheet name is compared, so a run of formulas on one sheet costs one
      // lookup. If the sheets came mixed, the names would still be right, only looked up more
      // often.
      if (names.empty() || names.back().first != cell.sheet) names.emplace_back(cell.sheet, sheet_name_of(wb, cell.sheet));
      engine_formula::ReferenceMove seen = *move;
      seen.formula_sheet = names.back().second;
      // The formula itself stays where it is and only its references follow the moved cells. When
      // move_formula returns nothing, no write is made.
      seen.formula_moves = false;
      if (auto text = fill::move_formula(formula.expr, seen))
        writes.push_back(Write{cell, WriteContent{WriteContent::Input{std::move(*text)}}, std::nullopt});
    });
  }
  return doc.write_cells(std::move(writes));
}

std::vector<ClipCell> block_clip(const Workbook& workbook, const RangeRef& rect) {
  std::vector<ClipCell> out;
  for (auto walk = workbook.cells_in(rect); auto item = walk.next();) {
    // Offsets count from the rectangle's top-left corner, the form plain_paste expects in its
    // clip. A cell without content gets an empty input but still brings its style.
    out.push_back(ClipCell{item->coord.row - rect.r0, item->coord.col - rect.c0,
                           item->content ? content_to_input(*item->content) : std::string(), item->style});
  }
  return out;
}

// ---- seams ----------------------------------------------------------------------------

// A cut moves both kinds whatever the flags say; a copy repeats the source
// tile by tile (no repetition counts as one) for the kinds asked for.
std::expected<void, CalcError> paste_rules(CalcDocument& doc, const RangeRef& source, SheetId sheet,
                                           std::uint32_t r0, std::uint32_t c0, std::uint32_t repeat_rows,
                                           std::uint32_t repeat_cols, bool cut, bool formats, bool validations) {
  Workbook& wb = doc.workbook;
  if (!cut && !formats && !validations) return {};
  auto done = cut ? wb.move_rules(source, sheet, r0, c0)
                  : wb.copy_rules(source, sheet, r0, c0, std::max<std::uint32_t>(repeat_rows, 1),
                                  std::max<std::uint32_t>(repeat_cols, 1), formats, validations);
  if (!done) return std::unexpected(CalcError(std::move(done.error())));
  return {};
}

// A paste that names no repetitions pastes one tile.
std::expected<void, CalcError> carry_annotations(CalcDocument& doc, const RangeRef& source, SheetId sheet,
                                                 std::uint32_t r0, std::uint32_t c0, std::uint32_t repeat_rows,
                                                 std::uint32_t repeat_cols, bool cut) {
  Workbook& wb = doc.workbook;
  auto done = cut ? wb.move_annotations(source, sheet, r0, c0)
                  : wb.copy_annotations(source, sheet, r0, c0, std::max<std::uint32_t>(repeat_rows, 1),
                                        std::max<std::uint32_t>(repeat_cols, 1));
  if (!done) return std::unexpected(CalcError(std::move(done.error())));
  return {};
}

std::expected<void, CalcError> place_comments(CalcDocument&, const RangeRef&, SheetId, std::uint32_t, std::uint32_t,
                                              std::uint32_t, std::uint32_t, std::uint64_t, std::uint64_t, bool) {
  return {};
}

// ---- the fill planner -----------------------------------------------------------------

namespace {

// A checked fill: its axis, and per lane the planner's answer.
struct FillGeometry {
  SheetId sheet;
  Rect src;
  Rect dst;
  bool vertical = true;

  // A lane is one line along the direction of the fill, and a position is a step on it. Filling
  // A1:B2 down over rows 2 to 4 (counted from 0) gives lanes 0 and 1, the columns, and positions 2
  // to 4. For a sideways fill, rows and columns trade places, so the planner needs no second
  // version.
  std::uint32_t first_lane() const { return vertical ? src.c0 : src.r0; }
  std::uint32_t last_lane() const { return vertical ? src.c1 : src.r1; }
  std::uint32_t first_source() const { return vertical ? src.r0 : src.c0; }
  std::uint32_t len() const { return vertical ? src.r1 - src.r0 + 1 : src.c1 - src.c0 + 1; }
  std::uint32_t first_position() const { return vertical ? dst.r0 : dst.c0; }
  std::uint32_t last_position() const { return vertical ? dst.r1 : dst.c1; }
  CellCoord cell(std::uint32_t lane, std::uint32_t position) const {
    return vertical ? CellCoord{sheet, position, lane} : CellCoord{sheet, lane, position};
  }
};

std::expected<FillGeometry, CalcError> fill_geometry(const CalcDocument& doc, SheetId sheet, const Rect& src,
                                                     const Rect& dst) {
  if (auto r = doc.range(sheet, src.r0, src.c0, src.r1, src.c1); !r) return std::unexpected(std::move(r.error()));
  if (auto r = doc.range(sheet, dst.r0, dst.c0, dst.r1, dst.c1); !r) return std::unexpected(std::move(r.error()));
  // True when the target touches the source on either side without a gap: target 5 to 9 follows
  // source 2 to 4 because 5 = 4 + 1. The sums use 64 bits so that adding 1 cannot wrap.
  const auto next_to = [](std::uint32_t d0, std::uint32_t d1, std::uint32_t s0, std::uint32_t s1) {
    return std::uint64_t{d0} == std::uint64_t{s1} + 1 || std::uint64_t{d1} + 1 == s0;
  };
  FillGeometry g{sheet, src, dst, true};
  // Equal columns make the fill vertical; otherwise the rows must be equal. A target that is the
  // source itself, or differs in both directions, is refused.
  if (src.c0 == dst.c0 && src.c1 == dst.c1) {
    if (!next_to(dst.r0, dst.r1, src.r0, src.r1)) return std::unexpected(CalcError::invalid_range());
  } else {
    if (src.r0 != dst.r0 || src.r1 != dst.r1 || !next_to(dst.c0, dst.c1, src.c0, src.c1))
      return std::unexpected(CalcError::invalid_range());
    g.vertical = false;
  }
  return g;
}

// One lane's source cells, their inputs and effective styles, and the plan.
struct Lane {
  std::vector<CellCoord> sources;
  std::vector<std::string> inputs;
  std::vector<StyleId> styles;
  fill::FillPlan plan;
};

// Each lane is planned from its own source cells alone. The vectors share one index, the cell's
// place in the source, and lane_write relies on that.
Lane plan_lane(const Workbook& wb, const FillGeometry& g, std::uint32_t lane, FillMode mode) {
  Lane out;
  const std::uint32_t len = g.len();
  out.sources.reserve(len);
  out.inputs.reserve(len);
  out.styles.reserve(len);
  std::vector<fill::FillItem> items;
  items.reserve(len);
  for (std::uint32_t i = 0; i < len; ++i) {
    const CellCoord cell = g.cell(lane, g.first_source() + i);
    const engine_formula::CellContent& content = wb.content(cell);
    // Anything but a number or text, such as a formula or an empty cell, stays Other.
    fill::FillItem item{fill::FillItem::Other{}};
    if (const Value* v = content.if_value()) {
      if (const double* n = v->if_number()) {
        // The planner is told whether a number is shown as a date, which the value alone does not
        // reveal.
        const auto& code = wb.style(cell).number_format;
        item.kind = fill::FillItem::Number{*n, code && model_sheet::numfmt::is_date_format(*code)};
      } else if (const std::string* t = v->if_text()) {
        item.kind = fill::FillItem::Text{*t};
      }
    }
    items.push_back(std::move(item));
    out.sources.push_back(cell);
    out.inputs.push_back(content_to_input(content));
    out.styles.push_back(wb.style_id(cell));
  }
  out.plan = fill::plan(items, mode);
  return out;
}

FillWrite lane_write(const FillGeometry& g, const Lane& lane, std::uint32_t lane_at, std::uint32_t position) {
  const std::int64_t offset = std::int64_t{position} - g.first_source();
  const std::int64_t len = g.len();
  // The remainder of a negative number is negative in C++, hence the second step. With three
  // source cells, offset 4 gives 1, and offset -1, the cell just before the source, gives 2, the
  // last source cell.
  const std::int64_t k = ((offset % len) + len) % len;
  const CellCoord source = lane.sources[static_cast<std::size_t>(k)];
  Write out{g.cell(lane_at, position), std::nullopt, lane.styles[static_cast<std::size_t>(k)]};
  // A value from the plan wins; otherwise the source input is repeated. Its references shift by
  // offset - k, always a whole number of source lengths: with three cells, offset 4 shifts by 3
  // and offset -1 by -3.
  if (auto v = lane.plan.value_at(offset)) {
    out.content = value_content(std::move(*v));
  } else {
    const std::string& input = lane.inputs[static_cast<std::size_t>(k)];
    out.content = WriteContent{WriteContent::Input{g.vertical ? fill::shift_input(input, offset - k, 0)
                                                              : fill::shift_input(input, 0, offset - k)}};
  }
  return FillWrite{std::move(out), source};
}

}  // namespace

std::expected<std::vector<Write>, CalcError> fill_writes(const CalcDocument& doc, SheetId sheet, const Rect& src,
                                                         const Rect& dst, FillMode mode) {
  auto g = fill_geometry(doc, sheet, src, dst);
  if (!g) return std::unexpected(std::move(g.error()));
  std::vector<Write> out;
  out.reserve(std::uint64_t{g->last_lane() - g->first_lane() + 1} * (g->last_position() - g->first_position() + 1));
  for (std::uint32_t lane = g->first_lane(); lane <= g->last_lane(); ++lane) {
    // The plan is made once per lane and serves all its positions. Nothing is written here, so
    // later lanes still read the untouched sheet.
    const Lane planned = plan_lane(doc.workbook, *g, lane, mode);
    for (std::uint32_t p = g->first_position(); p <= g->last_position(); ++p)
      out.push_back(std::move(lane_write(*g, planned, lane, p).write));
  }
  return out;
}

std::expected<std::optional<std::string>, CalcError> fill_preview(const CalcDocument& doc, SheetId sheet,
                                                                  const Rect& src, const Rect& dst, FillMode mode) {
  // Uses the same geometry, plan and lane_write as the real fill, so the preview follows the same
  // rules without writing.
  auto g = fill_geometry(doc, sheet, src, dst);
  if (!g) return std::unexpected(std::move(g.error()));
  const Workbook& wb = doc.workbook;
  // The farthest cell: the first write when filling up or left, else the last.
  const bool backwards = dst.r1 < src.r0 || dst.c1 < src.c0;
  // Filling A3:B4 up over A1:B2 previews A1; filling A1:B2 down over A3:B4 previews B4.
  const std::uint32_t lane = backwards ? g->first_lane() : g->last_lane();
  const std::uint32_t position = backwards ? g->first_position() : g->last_position();
  const FillWrite chosen = lane_write(*g, plan_lane(wb, *g, lane, mode), lane, position);

  std::optional<Value> shown;
  // lane_write sets the content on both of its paths, so it can be dereferenced without a test.
  if (const WriteContent& c = *chosen.write.content; const auto* v = std::get_if<WriteContent::Value>(&c.kind)) {
    shown = v->value;
  } else {
    const std::string& text = std::get<WriteContent::Input>(c.kind).text;
    // A repeated formula has no result until it is written and calculated, so it gets no preview,
    // and neither does an empty cell.
    if (text.empty() || text.front() == '=') return std::nullopt;
    // For a repeated constant the typed value is taken from the source cell, because the number
    // format below needs a value and not its input text.
    const Value* constant = wb.content(chosen.source).if_value();
    if (!constant) return std::nullopt;
    shown = *constant;
  }
  const auto& code = wb.styles.get(chosen.write.style.value_or(0)).number_format;
  model_sheet::CellText text =
      model_sheet::numfmt::format_cell(*shown, code ? std::optional<std::string_view>(*code) : std::nullopt);
  const std::string_view trimmed = engine_formula::value::trim_unicode(text.text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace detail

// ---- the handlers --------------------------------------------------------------------

Result paste_range(CalcDocument& doc, const PasteRange& cmd) {
  const SheetId sheet{cmd.sheet};
  if (auto s = doc.sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  const bool contentless = cmd.special && detail::writes_no_content_part(cmd.special->parts);
  // Spills are checked only when contents will be written. This comes before the first write, so a
  // refusal leaves the sheet as it was.
  if (cmd.mode != PasteMode::FormatsOnly && !contentless)
    if (auto ok = check_spills(doc.workbook, spill_block(cmd)); !ok) return std::unexpected(std::move(ok.error()));
  const SheetRect& src = cmd.src;
  if (cmd.cut) {
    if (auto s = doc.sheet(SheetId{src.sheet}); !s) return std::unexpected(std::move(s.error()));
    // A cut also empties its source, so that area needs the spill check too. A reversed or
    // outlying source is skipped here, because plain_paste refuses it when it resolves the range.
    if (src.r0 <= src.r1 && src.c0 <= src.c1 && src.r0 <= LAST_ROW && src.c0 <= LAST_COL) {
      const RangeRef cut_area(SheetId{src.sheet}, src.r0, src.c0, std::min(src.r1, LAST_ROW), std::min(src.c1, LAST_COL));
      if (auto ok = check_spills(doc.workbook, cut_area); !ok) return std::unexpected(std::move(ok.error()));
    }
    if (cmd.special) return std::unexpected(CalcError::invalid_range());
  }

  if (!cmd.special) {
    auto done = detail::plain_paste(doc, cmd);
    // A copy without annotations is finished once its cells are written. A cut always goes on,
    // since its rules must move with the cells.
    if (!done || !(cmd.cut || cmd.annotations)) return done;
    auto source = doc.range(SheetId{src.sheet}, src.r0, src.c0, src.r1, src.c1);
    if (!source) return undo_then_fail(doc, *done, std::move(source.error()));
    // The rules follow the cell writes, so a failure has to take those back. For a copy,
    // values-only asks for neither kind and formats-only for formats alone.
    if (auto ok = detail::paste_rules(doc, *source, sheet, cmd.r0, cmd.c0, cmd.repeat_rows, cmd.repeat_cols, cmd.cut,
                                      cmd.mode != PasteMode::ValuesOnly, cmd.mode == PasteMode::All);
        !ok)
      return undo_then_fail(doc, *done, std::move(ok.error()));
    // Annotations travel only in a full paste that asks for them, and this holds for a cut as
    // well.
    if (cmd.mode == PasteMode::All && cmd.annotations) {
      if (auto ok = detail::carry_annotations(doc, *source, sheet, cmd.r0, cmd.c0, cmd.repeat_rows, cmd.repeat_cols,
                                              cmd.cut);
          !ok)
        return undo_then_fail(doc, *done, std::move(ok.error()));
    }
    return done;
  }

  const PasteSpecial& special = *cmd.special;
  auto done = detail::paste_special(doc, cmd, special);
  // Transposed and linked pastes end here and bring no rules along.
  if (!done || special.transpose || special.link) return done;
  const PasteParts p = special.parts;
  // The two tests differ only in the narrow choices: Formats brings formats without validations,
  // and Validation the reverse. Parts in neither list end before the rules are touched.
  const bool formats = p == PasteParts::All || p == PasteParts::Formats || p == PasteParts::AllExceptBorders ||
                       p == PasteParts::AllAndColumnWidths;
  const bool validations = p == PasteParts::All || p == PasteParts::Validation || p == PasteParts::AllExceptBorders ||
                           p == PasteParts::AllAndColumnWidths;
  if (!formats && !validations) return done;
  auto source = doc.range(SheetId{src.sheet}, src.r0, src.c0, src.r1, src.c1);
  if (!source) return undo_then_fail(doc, *done, std::move(source.error()));
  // The cut flag is false because a special paste with a cut was refused above.
  if (auto ok = detail::paste_rules(doc, *source, sheet, cmd.r0, cmd.c0, cmd.repeat_rows, cmd.repeat_cols, false,
                                    formats, validations);
      !ok)
    return undo_then_fail(doc, *done, std::move(ok.error()));
  return done;
}

Result fill_range(CalcDocument& doc, const FillRange& cmd) {
  const SheetId sheet{cmd.sheet};
  if (auto s = doc.sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  const RangeRef target(sheet, cmd.dst.r0, cmd.dst.c0, cmd.dst.r1, cmd.dst.c1);
  // Only the target is checked for spills, since a fill reads its source and never writes there.
  if (auto ok = check_spills(doc.workbook, target); !ok) return std::unexpected(std::move(ok.error()));
  // All writes are planned before the first is applied, so a refused geometry changes nothing and
  // the planner never reads a cell the fill has just written.
  auto planned = detail::fill_writes(doc, sheet, cmd.src, cmd.dst, cmd.mode);
  if (!planned) return std::unexpected(std::move(planned.error()));
  return doc.write_cells(std::move(*planned));
}

}  // namespace calc_core::handlers

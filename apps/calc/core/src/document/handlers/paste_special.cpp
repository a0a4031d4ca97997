// Paste special: some parts of the copied cells, arithmetic with the
// destination's numbers, skipped blanks, transposition, links, and the
// column widths. Everything is read before anything is written, so a paste
// onto its own source sees the cells as they were.
#include <cmath>
#include <unordered_map>

#include "calc_core/command/paste.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/fill.h"
#include "document/handlers/paste_family.h"
#include "document/inverse.h"
#include "engine_formula/engine/input.h"
#include "model_sheet/names/names.h"

namespace calc_core::handlers::detail {
namespace {

using engine_formula::Value;
using model_sheet::CellStyle;

// Parts whose content is the copied input itself. A part that is in neither this group nor the
// value group leaves the content unset in the main loop, so it can at most write a style there.
bool pastes_input(PasteParts p) {
  return p == PasteParts::All || p == PasteParts::Formulas || p == PasteParts::AllExceptBorders ||
         p == PasteParts::FormulasAndNumberFormats || p == PasteParts::AllAndColumnWidths;
}
bool pastes_value(PasteParts p) { return p == PasteParts::Values || p == PasteParts::ValuesAndNumberFormats; }
bool pastes_widths(PasteParts p) { return p == PasteParts::ColumnWidths || p == PasteParts::AllAndColumnWidths; }

// None falls through to '+' only to give the function a result; the paste calls `combined`, and
// through it this, only when an operation is set.
char operator_char(PasteOperation op) {
  switch (op) {
    case PasteOperation::Add: return '+';
    case PasteOperation::Subtract: return '-';
    case PasteOperation::Multiply: return '*';
    case PasteOperation::Divide: return '/';
    case PasteOperation::None: break;
  }
  return '+';
}

// The number a copied cell gives to an operation; none when it yields no
// number (an empty cell gives 0).
std::optional<double> operand(const Workbook& wb, std::string_view input, const CellCoord& source) {
  Value v;
  if (!input.empty() && input.front() == '=') {
    // The clip's text only tells that the cell is a formula; its number is the value the workbook
    // holds at the source cell now.
    v = wb.value(source).into_scalar();
  } else if (!input.empty()) {
    auto parsed = engine_formula::engine::parse_input(input);
    if (!parsed) return std::nullopt;
    if (const Value* constant = parsed->if_value()) v = *constant;
    else if (!parsed->is_empty()) return std::nullopt;
  }
  // A blank source counts as 0, so multiplying 5 by it gives 0 and dividing 5 by it gives #DIV/0!.
  // With blanks skipped, the main loop passes such a cell over before asking for an operand.
  if (v.is_empty()) return 0.0;
  if (const double* n = v.if_number()) return *n;
  return std::nullopt;
}

// The destination's new content after the operation with x; none leaves it.
std::optional<WriteContent> combined(const engine_formula::CellContent& target, PasteOperation op, double x) {
  std::optional<double> n;
  // An empty destination counts as 0: subtracting 3 gives -3. A constant that is no number leaves
  // `n` unset and, being no formula either, is left as it is.
  if (target.is_empty()) n = 0.0;
  else if (const Value* v = target.if_value(); v && v->if_number()) n = *v->if_number();
  if (n) {
    double out = 0;
    switch (op) {
      case PasteOperation::Add: out = *n + x; break;
      case PasteOperation::Subtract: out = *n - x; break;
      case PasteOperation::Multiply: out = *n * x; break;
      case PasteOperation::Divide:
        // Tested before the division, so that 0/0 also becomes #DIV/0! and does not reach the
        // finite check, which would make it #NUM!.
        if (x == 0) return WriteContent{WriteContent::Value{Value::from_error(engine_formula::ErrorKind::Div0)}};
        out = *n / x;
        break;
      case PasteOperation::None: return std::nullopt;
    }
    // A cell holds no infinities: a result past the largest number is #NUM!.
    if (!std::isfinite(out)) return WriteContent{WriteContent::Value{Value::from_error(engine_formula::ErrorKind::Num)}};
    return WriteContent{WriteContent::Value{Value::number(out)}};
  }
  if (const auto* f = target.if_formula()) {
    // The formula stays live and takes the operand as a constant: "=A1+1" multiplied by 3 becomes
    // "=(A1+1)*3". Without the parentheses the product would bind to the 1 alone. Any leading '='
    // is dropped first so that none ends up inside them.
    std::string_view body = f->text;
    while (!body.empty() && body.front() == '=') body.remove_prefix(1);
    std::string text = "=(";
    text += body;
    text += ')';
    text += operator_char(op);
    text += engine_formula::Expr::number(x).to_string();
    return WriteContent{WriteContent::Input{std::move(text)}};
  }
  return std::nullopt;
}

}  // namespace

// Checks the areas, plans all cell writes and widths from the document as it stands, then applies
// cells, comments and widths in that order. A failure after the cell writes applies their inverse
// before the error is returned.
std::expected<Applied, CalcError> paste_special(CalcDocument& doc, const PasteRange& cmd, const PasteSpecial& special) {
  Workbook& wb = doc.workbook;
  const SheetRect& src = cmd.src;
  auto source = doc.range(SheetId{src.sheet}, src.r0, src.c0, src.r1, src.c1);
  if (!source) return std::unexpected(std::move(source.error()));
  const SheetId sheet{cmd.sheet};
  if (auto s = doc.sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  if (cmd.repeat_rows == 0 || cmd.repeat_cols == 0) return std::unexpected(CalcError::invalid_range());
  const std::uint32_t h = src.r1 - src.r0 + 1;
  const std::uint32_t w = src.c1 - src.c0 + 1;
  // The loop below looks up only offsets inside the source, so a clip cell beyond it would be
  // dropped silently; the paste is refused instead. Source rows 2 to 4 give h = 3 and allow dr 0
  // to 2.
  for (const ClipCell& c : cmd.cells)
    if (c.dr >= h || c.dc >= w) return std::unexpected(CalcError::invalid_range());
  // Must come before the casts below, which rely on both ends fitting the grid.
  if (cmd.last_row() > engine_formula::LAST_ROW || cmd.last_col() > engine_formula::LAST_COL)
    return std::unexpected(CalcError::invalid_range());
  auto target_area = doc.range(sheet, cmd.r0, cmd.c0, static_cast<std::uint32_t>(cmd.last_row()),
                               static_cast<std::uint32_t>(cmd.last_col()));
  if (!target_area) return std::unexpected(std::move(target_area.error()));

  const bool turn = special.transpose;
  // A 2×3 source turned gives tiles of 3 rows and 2 columns, and repeats are spaced by that size.
  const std::uint32_t tile_h = turn ? w : h;
  const std::uint32_t tile_w = turn ? h : w;
  // Row offset in the high half of the key, column offset in the low half. The pointers lead into
  // `cmd.cells`, and of two clip cells with the same offset the later one counts.
  std::unordered_map<std::uint64_t, const ClipCell*> clip;
  clip.reserve(cmd.cells.size());
  for (const ClipCell& c : cmd.cells) clip[std::uint64_t{c.dr} << 32 | c.dc] = &c;
  const std::string prefix =
      source->sheet == sheet ? std::string()
                             : model_sheet::names::sheet_prefix(wb.engine.sheet_name(source->sheet).value_or(""));
  // Making styles below can grow the table; comparing with this length at the end tells whether
  // the patch must carry styles.
  const std::size_t style_count = wb.styles.len();
  const PasteParts parts = special.parts;
  // With an operation only combined numbers are written, never a style;
  // parts that paste no content then write nothing at all.
  const bool operate = special.operation != PasteOperation::None;
  // Styles made for a (target style, copied style) pair, made once.
  std::unordered_map<std::uint64_t, StyleId> made;
  const auto make_style = [&](StyleId own, StyleId copied) {
    const std::uint64_t key = std::uint64_t{own} << 32 | copied;
    if (auto it = made.find(key); it != made.end()) return it->second;
    CellStyle s;
    // Here the copied style wins and only the borders stay the target's; in the other case the
    // target's style stays and only the number format is copied.
    if (parts == PasteParts::AllExceptBorders) {
      s = wb.styles.get(copied);
      s.borders = wb.styles.get(own).borders;
    } else {
      s = wb.styles.get(own);
      s.number_format = wb.styles.get(copied).number_format;
    }
    const StyleId id = wb.intern_style(s);
    made.emplace(key, id);
    return id;
  };

  std::vector<Write> writes;
  // The 64-bit counters keep the products of repeat and tile size from wrapping before the sum is
  // narrowed to a cell position.
  for (std::uint64_t rr = 0; rr < cmd.repeat_rows; ++rr) {
    for (std::uint64_t rc = 0; rc < cmd.repeat_cols; ++rc) {
      for (std::uint32_t dr = 0; dr < h; ++dr) {
        for (std::uint32_t dc = 0; dc < w; ++dc) {
          const auto found = clip.find(std::uint64_t{dr} << 32 | dc);
          const ClipCell* c = found == clip.end() ? nullptr : found->second;
          // A cell absent from the clip and one that carries only a style are both blank. Skipping
          // one keeps the target's content and style alike.
          const bool blank = !c || c->input.empty();
          if (blank && special.skip_blanks && !special.link) continue;
          const CellCoord from{source->sheet, src.r0 + dr, src.c0 + dc};
          // With a 2×3 source turned, source offset (0, 2) in the second tile down from row 10
          // lands on row 10 + 3 + 2 = 15, in the tile's first column.
          const CellCoord target{sheet, static_cast<std::uint32_t>(cmd.r0 + rr * tile_h + (turn ? dc : dr)),
                                 static_cast<std::uint32_t>(cmd.c0 + rc * tile_w + (turn ? dr : dc))};
          // A link is written for blank source cells too, and takes neither a style nor an
          // operation.
          if (special.link) {
            const engine_formula::CellRef ref{from.col, from.row, false, false};
            writes.push_back(Write{target, WriteContent{WriteContent::Input{"=" + prefix + ref.to_a1()}}, std::nullopt});
            continue;
          }
          const std::string_view input = c ? std::string_view(c->input) : std::string_view();
          // A cell without a style in the clip counts as style 0, so pasting formats over it puts
          // the target back to style 0.
          const StyleId copied = c && c->style ? *c->style : 0;
          const bool formula = !input.empty() && input.front() == '=';

          std::optional<WriteContent> content;
          if (pastes_input(parts)) {
            content = WriteContent{WriteContent::Input{
                turn ? fill::transpose_input(input, from.row, from.col, target.row, target.col)
                     : fill::shift_input(input, std::int64_t{target.row} - from.row, std::int64_t{target.col} - from.col)}};
          } else if (pastes_value(parts)) {
            // A formula gives its current result as a value, while a constant goes in as it was
            // typed.
            content = formula ? value_content(wb.value(from).into_scalar())
                              : WriteContent{WriteContent::Input{std::string(input)}};
          }
          if (operate) {
            // The content planned above only shows here that these parts paste content at all;
            // what gets written is the combined number or formula, and nothing when the source
            // yields no number.
            if (!content) continue;
            content.reset();
            if (auto x = operand(wb, input, from)) content = combined(wb.content(target), special.operation, *x);
            if (content) writes.push_back(Write{target, std::move(content), std::nullopt});
            continue;
          }

          std::optional<StyleId> style;
          switch (parts) {
            case PasteParts::All:
            case PasteParts::Formats:
            case PasteParts::AllAndColumnWidths: style = copied; break;
            case PasteParts::FormulasAndNumberFormats:
            case PasteParts::ValuesAndNumberFormats:
            case PasteParts::AllExceptBorders: style = make_style(wb.cell_style_id(target), copied); break;
            case PasteParts::Formulas:
            case PasteParts::Values:
            case PasteParts::Comments:
            case PasteParts::Validation:
            case PasteParts::ColumnWidths: break;
          }
          if (content || style) writes.push_back(Write{target, std::move(content), style});
        }
      }
    }
  }

  std::vector<ColView> widths;
  // When turned, source columns become rows, so their widths have no columns to go to.
  if (pastes_widths(parts) && !turn) {
    for (std::uint64_t rc = 0; rc < cmd.repeat_cols; ++rc) {
      for (std::uint32_t j = 0; j < w; ++j) {
        // Starts from the target column's own view, so that only the width changes. With w = 2 and
        // c0 = 4, the second tile sets columns 6 and 7.
        ColView view = col_view(wb, sheet, static_cast<std::uint32_t>(cmd.c0 + rc * tile_w + j));
        view.width = wb.col_info(source->sheet, src.c0 + j).width;
        widths.push_back(view);
      }
    }
  }

  auto done = doc.write_cells(std::move(writes));
  if (!done) return done;
  const auto fail = [&](CalcError error) -> std::expected<Applied, CalcError> {
    // The outcome of the undo is dropped, so the caller gets the error that stopped the paste.
    if (done->inverse) (void)apply_cmd(doc, *done->inverse);
    return std::unexpected(std::move(error));
  };
  // Notes and threads go on only once the cells are written, so a refused
  // write leaves none behind.
  if (parts == PasteParts::Comments) {
    if (auto ok = place_comments(doc, *source, sheet, cmd.r0, cmd.c0, cmd.repeat_rows, cmd.repeat_cols, tile_h,
                                 tile_w, turn);
        !ok)
      return fail(std::move(ok.error()));
  }
  if (!widths.empty()) {
    auto cols = apply_cmd(doc, CalcCommand{RestoreCols{sheet.id, std::move(widths)}});
    if (!cols) return fail(std::move(cols.error()));
    // Joins the width change to the cell writes, so that a single inverse takes both back.
    inverse::chain(*done, std::move(*cols));
  }
  if (wb.styles.len() > style_count) {
    // The patch gets the whole style table, not just the added styles.
    const auto all = wb.styles.iter();
    done->patch.styles.emplace(all.begin(), all.end());
  }
  return done;
}

}  // namespace calc_core::handlers::detail

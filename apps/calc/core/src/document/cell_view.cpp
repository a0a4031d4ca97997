// The view of one cell: display and editor texts, value kind, effective
// style, number-format colour and fill, the does-not-fit mark, spill roles
// and the note, comment, link and pivot markers. Every patch, snapshot and
// find result that shows a cell goes through CalcDocument::cell_view.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "calc_core/document/document.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using engine_formula::Value;
using engine_formula::ValueKind;

CellKind kind_of(const Value& v) {
  switch (v.scalar().kind()) {
    case ValueKind::Empty: return CellKind::Empty;
    case ValueKind::Number: return CellKind::Number;
    case ValueKind::Text: return CellKind::Text;
    case ValueKind::Bool: return CellKind::Bool;
    case ValueKind::Error: return CellKind::Error;
    case ValueKind::Array: return CellKind::Empty;  // an array's top-left is never an array
  }
  std::unreachable();
}

// A formula whose text begins with "=HYPERLINK(" in any ASCII case.
bool is_hyperlink_formula(const engine_formula::CellContent& content) {
  const auto* formula = content.if_formula();
  if (!formula) return false;
  constexpr std::string_view kPrefix = "=HYPERLINK(";
  const std::string& text = formula->text;
  if (text.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// The markers of the annotation and pivot features. Until those features
// keep cell positions in the workbook, no cell has a note, a thread, a
// hyperlink record or a pivot role.
bool has_note(const Workbook&, const CellCoord&) { return false; }
std::optional<CommentState> comment_state(const Workbook&, const CellCoord&) { return std::nullopt; }
bool has_hyperlink(const Workbook&, const CellCoord&) { return false; }
std::optional<PivotCellView> pivot_view(const Workbook&, const CellCoord&) { return std::nullopt; }

std::uint32_t saturating_last(std::uint32_t start, std::uint32_t count, std::uint32_t last) {
  if (count == 0) return start;
  const std::uint64_t end = std::uint64_t{start} + count - 1;
  const std::uint64_t capped = std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(capped, last));
}

}  // namespace

CellView CalcDocument::cell_view(const CellCoord& c) const {
  CellView view;
  view.row = c.row;
  view.col = c.col;
  const Value& value = workbook.engine.value(c);
  view.style = workbook.style_id(c);
  const model_sheet::CellStyle& style = workbook.styles.get(view.style);
  std::optional<std::string_view> code;
  if (style.number_format) code = *style.number_format;

  const model_sheet::CellText formatted = model_sheet::numfmt::format_cell(value, code);
  view.display = formatted.text;

  if (const double* number = value.if_number(); number && !workbook.merge_at(c)) {
    const model_sheet::ColInfo col = workbook.col_info(c.sheet, c.col);
    const double width = col.width ? *col.width : workbook.sheet_format(c.sheet).default_col_width;
    const double font_size = style.font.size ? style.font.size->hundredths / 100.0 : 11.0;
    view.narrow = model_sheet::numfmt::fit_number(*number, formatted, width, font_size).overflows;
  }
  if (formatted.fill) {
    view.fill_char = formatted.fill->ch;
    view.fill_at = static_cast<std::uint32_t>(
        std::min<std::size_t>(formatted.fill->position, std::numeric_limits<std::uint32_t>::max()));
  }

  const engine_formula::CellContent& content = workbook.content(c);
  std::optional<std::string> edit;
  if (const Value* constant = content.if_value())
    if (const double* number = constant->if_number()) edit = model_sheet::numfmt::edit_input(code, *number);
  view.input = edit ? std::move(*edit) : model_sheet::snapshot::content_to_input(content);

  if (formatted.color) view.color = fmt::format("#{:06X}", *formatted.color & 0xFFFFFFu);
  view.kind = kind_of(value);
  view.note = has_note(workbook, c);
  view.comment = comment_state(workbook, c);
  view.link = has_hyperlink(workbook, c) || is_hyperlink_formula(content);

  const engine_formula::Engine& engine = workbook.engine;
  // The engine's spill_anchor, from the content at hand rather than a second lookup.
  if (const auto* spilled = content.if_spilled()) view.spilled = std::pair{spilled->anchor.row, spilled->anchor.col};
  view.pivot = pivot_view(workbook, c);
  if (std::optional<engine_formula::Spill> spill = engine.spill(c)) {
    view.spill = CellRect{c.row, c.col, saturating_last(c.row, spill->rows, engine_formula::LAST_ROW),
                          saturating_last(c.col, spill->cols, engine_formula::LAST_COL)};
  }
  return view;
}

}  // namespace calc_core

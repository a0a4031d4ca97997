// The request arms of the cell, range and annotation queries: one document
// query each, its result wrapped in the kind's reply or its failure
// converted.
#include "cell_queries.h"

#include <fmt/format.h>

#include "document/handlers/paste_family.h"
#include "model_sheet/numfmt/numfmt.h"
#include "steps.h"

namespace calc_core::dispatch::cell_queries {

namespace {

// "#RRGGBB" of a 24-bit colour.
std::string colour_text(std::uint32_t rgb) {
  return fmt::format("#{:06X}", rgb & 0xFFFFFFu);
}

}  // namespace

Outcome find_cells(const CalcDocument& doc, const request::FindCells& r) {
  auto found = doc.find_cells(r.sheet, r.query, r.match_case, r.whole_cell);
  if (!found) return fail(found.error());
  return reply::Found{std::move(*found)};
}
Outcome format_preview(const request::FormatPreview& r) {
  model_sheet::CellText shown =
      model_sheet::numfmt::format_cell(engine_formula::Value::number(r.value), r.code);
  reply::Formatted out{std::move(shown.text), std::nullopt};
  if (shown.color) out.color = colour_text(*shown.color);
  return out;
}
Outcome used_range(const CalcDocument& doc, const request::UsedRange& r) {
  auto used = doc.used_range(r.sheet);
  if (!used) return fail(used.error());
  reply::UsedRange out;
  if (*used) out.last = std::array<std::uint32_t, 2>{(*used)->last_row, (*used)->last_col};
  return out;
}
Outcome filter_values(const CalcDocument& doc, const request::FilterValues& r) {
  auto values = doc.filter_values(r.sheet, r.col);
  if (!values) return fail(values.error());
  return reply::FilterValues{std::move(*values)};
}
// The first table of that id, sheets in tab order, decides the sheet.
Outcome table_filter_values(const CalcDocument& doc, const request::TableFilterValues& r) {
  std::optional<model_sheet::TableHit> hit = doc.workbook.table(r.id);
  if (!hit) return fail_model(model_sheet::Error::Kind::UnknownTable, r.id);
  auto values = doc.workbook.table_filter_values(hit->sheet, r.id, r.col);
  if (!values) return fail(CalcError(std::move(values.error())));
  return reply::FilterValues{std::move(*values)};
}

Outcome widest_texts(const CalcDocument& doc, const request::WidestTexts& r) {
  auto columns = doc.widest_texts(r.sheet, r.cols);
  if (!columns) return fail(columns.error());
  return reply::WidestTexts{std::move(*columns)};
}

// The range is checked first; the line itself is not compared with it.
Outcome line_colors(const CalcDocument& doc, const request::LineColors& r) {
  auto range = doc.range(r.sheet, r.r0, r.c0, r.r1, r.c1);
  if (!range) return fail(range.error());
  return reply::LineColors{doc.workbook.line_colors(*range, r.line, r.columns)};
}

Outcome fill_preview(const CalcDocument& doc, const request::FillPreview& r) {
  auto text = handlers::detail::fill_preview(doc, r.sheet, r.src, r.dst, r.mode);
  if (!text) return fail(text.error());
  return reply::FillPreview{std::move(*text)};
}

// ---- annotations --------------------------------------------------------------------
Outcome cell_annotations(const CalcDocument& doc, const request::CellAnnotations& r) {
  auto found = doc.cell_annotations(r.sheet, r.r0, r.c0, r.r1, r.c1);
  if (!found) return fail(found.error());
  return reply::Annotations{std::move(*found)};
}
Outcome all_comments(const CalcDocument& doc, const request::AllComments& r) {
  auto sheets = doc.all_comments(r.sheet);
  if (!sheets) return fail(sheets.error());
  return reply::Comments{std::move(*sheets)};
}

}  // namespace calc_core::dispatch::cell_queries

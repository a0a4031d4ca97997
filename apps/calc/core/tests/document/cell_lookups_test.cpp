// The views of many cells (a patch, a region, a find) against the view of
// each cell worked out from the workbook's own lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc_basics.h"
#include "calc_core/document/document.h"
#include "codec/json.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;
using testing::style_code;
using testing::add_sheet;

using engine_formula::CellCoord;
using engine_formula::NameScope;

// The view of one cell worked out from the workbook's own per-cell lookups,
// which the views of a patch, a snapshot or a find must equal.
CellView looked_up_view(const Workbook& wb, const CellCoord& c) {
  CellView view;
  view.row = c.row;
  view.col = c.col;
  const engine_formula::Value& value = wb.engine.value(c);
  const engine_formula::CellContent& content = wb.content(c);
  view.style = wb.style_id(c);
  const model_sheet::CellStyle& style = wb.styles.get(view.style);
  std::optional<std::string_view> code;
  if (style.number_format) code = *style.number_format;
  const model_sheet::CellText text = model_sheet::numfmt::format_cell(value, code);
  view.display = text.text;
  if (const double* n = value.if_number(); n && !wb.merge_at(c)) {
    const model_sheet::ColInfo col = wb.col_info(c.sheet, c.col);
    const double width = col.width ? *col.width : wb.sheet_format(c.sheet).default_col_width;
    const double size = style.font.size ? style.font.size->hundredths / 100.0 : 11.0;
    view.narrow = model_sheet::numfmt::fit_number(*n, text, width, size).overflows;
  }
  if (text.fill) {
    view.fill_char = text.fill->ch;
    view.fill_at = static_cast<std::uint32_t>(text.fill->position);
  }
  std::optional<std::string> edit;
  if (const engine_formula::Value* v = content.if_value())
    if (const double* n = v->if_number()) edit = model_sheet::numfmt::edit_input(code, *n);
  view.input = edit ? *edit : model_sheet::snapshot::content_to_input(content);
  if (text.color) view.color = fmt::format("#{:06X}", *text.color & 0xFFFFFFu);
  switch (value.scalar().kind()) {
    case engine_formula::ValueKind::Number: view.kind = CellKind::Number; break;
    case engine_formula::ValueKind::Text: view.kind = CellKind::Text; break;
    case engine_formula::ValueKind::Bool: view.kind = CellKind::Bool; break;
    case engine_formula::ValueKind::Error: view.kind = CellKind::Error; break;
    default: view.kind = CellKind::Empty;
  }
  if (const auto* f = content.if_formula()) {
    std::string head = f->text.substr(0, 11);
    for (char& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    view.link = head == "=HYPERLINK(";
  }
  if (auto anchor = wb.engine.spill_anchor(c)) view.spilled = std::pair{anchor->row, anchor->col};
  if (auto spill = wb.engine.spill(c)) {
    const auto last = [](std::uint32_t start, std::uint32_t n, std::uint32_t limit) {
      return n == 0 ? start : static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{start} + n - 1, limit));
    };
    view.spill = CellRect{c.row, c.col, last(c.row, spill->rows, engine_formula::LAST_ROW),
                          last(c.col, spill->cols, engine_formula::LAST_COL)};
  }
  return view;
}

TEST(CellView, ViewsOfManyCellsMatchTheCellByCellLookups) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  const SheetId second = add_sheet(doc, "Other");
  // Every kind of value, formulas with computed values, number formats with
  // colours, fills, percents, dates and General spelled out, a hyperlink
  // formula, texts that need an apostrophe, a laid spill, a blocked one, a
  // merge, narrow and wide columns, a large font, row and column styles.
  const std::pair<CellCoord, const char*> inputs[] = {
      {at(0, 0, 0), "1"},          {at(0, 0, 1), "-2.5"},     {at(0, 0, 2), "123456789012.25"},
      {at(0, 0, 3), "'007"},       {at(0, 0, 4), "TRUE"},     {at(0, 0, 5), "=1/0"},
      {at(0, 1, 0), "=A1*3"},      {at(0, 1, 1), "=\"x\"&B1"}, {at(0, 1, 2), "=hyperlink(\"http://x\")"},
      {at(0, 1, 3), "0.125"},      {at(0, 1, 4), "45000"},    {at(0, 1, 5), "1E+300"},
      {at(0, 2, 0), "=SEQUENCE(3,2)"}, {at(0, 2, 3), "=SEQUENCE(2,2)"}, {at(0, 3, 3), "blocker"},
      {at(0, 6, 0), "99999999999"}, {at(0, 6, 1), "0.000012345"}, {at(0, 6, 4), "12345678"},
      {at(0, 7, 0), "  padded  "}, {at(0, 7, 1), "=B7*1E+20"}, {at(0, 7, 2), "-0.5"},
      {at(second.id, 0, 0), "5"}, {at(second.id, 0, 1), "=A1+Sheet1!A1"}, {at(second.id, 3, 2), "12345678901"},
      // Numbers at General's limits: as many decimals as fit, one more, a
      // sign or a carry taking a place, the smallest positional magnitude.
      {at(0, 5, 2), "123456789.5"}, {at(0, 5, 3), "-123456789.5"}, {at(0, 5, 4), "9999999999.5"},
      {at(0, 5, 5), "99.95"},       {at(0, 5, 6), "0.0001"},       {at(0, 8, 0), "0.00009"},
      {at(0, 8, 1), "-0.000123456"}, {at(0, 8, 2), "0.333333333333333"}, {at(0, 8, 3), "2.75"},
      {at(0, 8, 4), "5040.5"},      {at(0, 8, 5), "-7"},           {at(0, 8, 6), "1234567.125"},
  };
  for (const auto& [cell, text] : inputs) input(doc, cell, text);
  style_code(doc, at(0, 1, 3), "0%");
  style_code(doc, at(0, 1, 4), "m/d/yyyy");
  style_code(doc, at(0, 0, 1), "[Blue]0.0;[Red]-0.0");
  style_code(doc, at(0, 6, 4), "0*-");
  style_code(doc, at(0, 7, 2), "0.00%");
  style_code(doc, at(0, 8, 3), "General");
  style_code(doc, at(0, 8, 4), "general");
  model_sheet::CellStyle big;
  big.font.size = core_model::FontSize{2400};
  ASSERT_TRUE(wb.set_style(at(0, 6, 1), wb.intern_style(big)));
  model_sheet::ColInfo narrow;
  narrow.width = 3;
  ASSERT_TRUE(wb.set_col_info(SheetId{0}, 2, narrow));
  model_sheet::ColInfo styled;
  styled.style = wb.intern_style(big);
  ASSERT_TRUE(wb.set_col_info(SheetId{0}, 5, styled));
  model_sheet::RowInfo row_style;
  row_style.style = wb.intern_style(big);
  ASSERT_TRUE(wb.set_row_info(SheetId{0}, 7, row_style));
  ASSERT_TRUE(wb.set_sheet_format(second, model_sheet::SheetFormat{4.0, 15.0}));
  ASSERT_TRUE(wb.merge_cells(RangeRef(SheetId{0}, 6, 0, 6, 1)));

  // Every cell of both sheets' blocks, empty ones included, in one patch,
  // listed backwards so the patch sorts them; sheets without content too.
  std::vector<CellCoord> cells;
  for (std::uint32_t sheet : {0u, second.id, 7u})
    for (std::uint32_t r = 0; r < 9; ++r)
      for (std::uint32_t c = 0; c < 7; ++c) cells.push_back(at(sheet, r, c));
  std::reverse(cells.begin(), cells.end());
  const std::vector<SheetCells> patch = doc.cells_patch(cells);
  ASSERT_EQ(patch.size(), 3u);
  std::size_t compared = 0;
  for (const SheetCells& group : patch)
    for (const CellView& v : group.cells) {
      const CellCoord c{group.sheet, v.row, v.col};
      EXPECT_EQ(json(v), json(looked_up_view(wb, c))) << group.sheet.id << "!" << v.row << "," << v.col;
      EXPECT_EQ(json(doc.cell_view(c)), json(v));
      ++compared;
    }
  EXPECT_EQ(compared, cells.size());

  // The snapshot of a region and the find results show the same views.
  auto region = doc.snapshot(SheetId{0}, 0, 0, 8, 6);
  ASSERT_TRUE(region);
  ASSERT_FALSE(region->cells.empty());
  for (const CellView& v : region->cells) EXPECT_EQ(json(v), json(looked_up_view(wb, at(0, v.row, v.col))));
}

// Whole numbers, whose narrow marks a walk over many cells measures once a
// shape (sign and digit count) for a column width and font size: numbers
// of every length either sign, as constants and as formulas' values, down
// columns of widths around their measures, under fonts that change from
// row to row and in a merge, each marked as the cell's own lookup marks
// it, in the records and in the written views alike, whether a patch walks
// one column or goes across them.
TEST(CellView, WholeNumbersAreMarkedNarrowAsEachCellsOwnMeasure) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  const double widths[] = {0.5, 2, 3.99, 4, 4.6, 5.5, 8.43, 11.5};
  constexpr auto kCols = static_cast<std::uint32_t>(std::size(widths));
  for (std::uint32_t c = 0; c < kCols; ++c) {
    model_sheet::ColInfo info;
    info.width = widths[c];
    ASSERT_TRUE(wb.set_col_info(SheetId{0}, c, info));
  }
  model_sheet::CellStyle large, small;
  large.font.size = core_model::FontSize{2200};
  small.font.size = core_model::FontSize{650};
  constexpr std::uint32_t kNumbers = 24;
  std::string digits;
  for (std::uint32_t r = 0; r < kNumbers; ++r) {
    digits += static_cast<char>('1' + r % 9);
    const std::string number = (r % 3 == 1 ? "-" : "") + digits.substr(0, 1 + r / 2);
    // A constant in one row, the same number as a formula's value in the
    // next, in a font of its own in two rows out of three.
    for (std::uint32_t c = 0; c < kCols; ++c) {
      input(doc, at(0, 2 * r, c), number);
      input(doc, at(0, 2 * r + 1, c), "=" + number + "*1");
    }
    if (r % 3 != 0) {
      model_sheet::RowInfo row;
      row.style = wb.intern_style(r % 3 == 1 ? large : small);
      ASSERT_TRUE(wb.set_row_info(SheetId{0}, 2 * r + 1, row));
    }
  }
  ASSERT_TRUE(wb.merge_cells(RangeRef(SheetId{0}, 10, 0, 10, 2)));
  std::vector<std::vector<CellCoord>> walks;
  walks.emplace_back();
  for (std::uint32_t c = 0; c < kCols; ++c) {
    walks.emplace_back();
    for (std::uint32_t r = 0; r < 2 * kNumbers; ++r) {
      walks.back().push_back(at(0, r, c));
      walks.front().push_back(at(0, r, c));
    }
  }
  std::size_t narrow = 0;
  for (const std::vector<CellCoord>& cells : walks) {
    doc.text_patches = false;
    const std::vector<SheetCells> records = doc.cells_patch(cells);
    ASSERT_EQ(records.size(), 1u);
    for (const CellView& v : records[0].cells) {
      const CellView looked_up = looked_up_view(wb, at(0, v.row, v.col));
      EXPECT_EQ(v.narrow, looked_up.narrow) << v.display << " in column " << v.col << ", row " << v.row;
      narrow += v.narrow;
    }
    doc.text_patches = true;
    CalcPatch written, recorded;
    written.cells = doc.cells_patch(cells);
    recorded.cells = records;
    EXPECT_EQ(json(written), json(recorded));
  }
  doc.text_patches = false;
  EXPECT_GT(narrow, 40u);
  EXPECT_LT(narrow, 2 * walks.front().size() - 40);
}

}  // namespace
}  // namespace calc_core

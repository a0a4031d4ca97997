// The document record: errors and their texts, rectangle and sheet checks,
// the formula list, cell views, the changed-cell rule, the cycle message and
// the sheet patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc_support.h"
#include "calc_core/document/document.h"
#include "codec/json.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;

using engine_formula::CellCoord;
using engine_formula::NameScope;

void style_code(CalcDocument& doc, CellCoord c, const char* code) {
  model_sheet::CellStyle s;
  s.number_format = code;
  ASSERT_TRUE(doc.workbook.set_style(c, doc.workbook.intern_style(s)));
}

SheetId add_sheet(CalcDocument& doc, std::string_view name) {
  auto added = doc.workbook.add_sheet(name);
  EXPECT_TRUE(added);
  return added ? added->sheet : SheetId{};
}

TEST(CalcError, DisplayTexts) {
  const std::pair<CalcError, const char*> cases[] = {
      {CalcError::unknown_sheet(SheetId{5}), "unknown sheet 5"},
      {CalcError::invalid_range(), "invalid range"},
      {CalcError::too_large(), "range has more than 4194304 cells"},
      {CalcError::read_xlsx("bad zip"), "cannot read xlsx: bad zip"},
      {CalcError::write_xlsx("disk full"), "cannot write xlsx: disk full"},
      {CalcError::no_names(), "no names to create from the selection"},
      {CalcError::goal_seek("the set cell must contain a formula"),
       "goal seek: the set cell must contain a formula"},
      {CalcError(model_sheet::Error::out_of_range()), "cell coordinate out of range"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
  const model_sheet::Error model = model_sheet::Error::unknown_style(9);
  EXPECT_EQ(CalcError(model).to_string(), model.to_string());
  EXPECT_EQ(CalcError(model).kind(), CalcError::Kind::Model);
}

TEST(CalcDocument, RangeAndSheetChecks) {
  CalcDocument doc;
  const SheetId gone = add_sheet(doc, "Gone");
  ASSERT_TRUE(doc.workbook.remove_sheet(gone));
  struct Case {
    std::uint32_t sheet, r0, c0, r1, c1;
    const char* expect;  // "ok" or the error text
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, "ok"},
      {0, 0, 0, 1048575, 3, "ok"},
      {0, 0, 0, 1048575, 4, "range has more than 4194304 cells"},
      {0, 0, 0, 0, 16384, "invalid range"},
      {0, 0, 0, 1048576, 0, "invalid range"},
      {0, 0, 0, 0, 16383, "ok"},
      {0, 2, 0, 1, 0, "invalid range"},
      {0, 0, 2, 0, 1, "invalid range"},
      {7, 0, 0, 0, 0, "unknown sheet 7"},
      {7, 5, 5, 1, 1, "unknown sheet 7"},
      {gone.id, 0, 0, 0, 0, "unknown sheet 1"},
      {0, 4294967295u, 0, 4294967295u, 0, "invalid range"},
  };
  for (const Case& c : cases) {
    auto r = doc.range(SheetId{c.sheet}, c.r0, c.c0, c.r1, c.c1);
    EXPECT_EQ(r ? std::string("ok") : r.error().to_string(), c.expect) << c.sheet << " " << c.r1 << " " << c.c1;
    if (r) {
      EXPECT_EQ(*r, RangeRef(SheetId{c.sheet}, c.r0, c.c0, c.r1, c.c1));
    }
  }
  EXPECT_TRUE(doc.sheet(SheetId{0}));
  EXPECT_EQ(doc.sheet(gone).error().to_string(), "unknown sheet 1");
  EXPECT_EQ(doc.sheet(SheetId{99}).error().to_string(), "unknown sheet 99");
}

TEST(CalcDocument, FormulasListsEveryFormulaCell) {
  CalcDocument doc;
  EXPECT_TRUE(doc.formulas().empty());
  const SheetId s2 = add_sheet(doc, "Two");
  input(doc, at(0, 0, 0), "=1+1");
  input(doc, at(0, 1, 0), "5");
  input(doc, at(s2.id, 3, 2), "=A1*2");
  style_code(doc, at(s2.id, 3, 2), "0.00");
  auto list = doc.formulas();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].cell, at(0, 0, 0));
  EXPECT_EQ(list[0].text, "=1+1");
  EXPECT_EQ(list[0].style, 0u);
  EXPECT_EQ(list[1].cell, at(s2.id, 3, 2));
  EXPECT_EQ(list[1].text, "=A1*2");
  EXPECT_NE(list[1].style, 0u);
  const FormulaValues values = doc.formula_values();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.at(at(0, 0, 0)), engine_formula::Value::number(2));
}

TEST(CellView, ValuesFormatsAndMarkers) {
  CalcDocument doc;
  EXPECT_EQ(json(doc.cell_view(at(0, 0, 0))), R"({"row":0,"col":0,"input":"","display":"","kind":"empty","style":0})");
  EXPECT_EQ(json(doc.cell_view(at(9, 4, 4))), R"({"row":4,"col":4,"input":"","display":"","kind":"empty","style":0})");

  input(doc, at(0, 1, 0), "0.5");
  CellView v = doc.cell_view(at(0, 1, 0));
  EXPECT_EQ(v.input, "0.5");
  EXPECT_EQ(v.display, "0.5");
  EXPECT_EQ(v.kind, CellKind::Number);
  style_code(doc, at(0, 1, 0), "0%");
  v = doc.cell_view(at(0, 1, 0));
  EXPECT_EQ(v.input, "50%");
  EXPECT_EQ(v.display, "50%");
  EXPECT_NE(v.style, 0u);

  input(doc, at(0, 2, 0), "45000");
  style_code(doc, at(0, 2, 0), "m/d/yyyy");
  EXPECT_EQ(doc.cell_view(at(0, 2, 0)).input, "3/15/2023");

  input(doc, at(0, 3, 0), "=1/4");
  style_code(doc, at(0, 3, 0), "0%");
  v = doc.cell_view(at(0, 3, 0));
  EXPECT_EQ(v.input, "=1/4");
  EXPECT_EQ(v.display, "25%");

  input(doc, at(0, 4, 0), "hello");
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).kind, CellKind::Text);
  input(doc, at(0, 5, 0), "TRUE");
  EXPECT_EQ(doc.cell_view(at(0, 5, 0)).kind, CellKind::Bool);
  input(doc, at(0, 6, 0), "=1/0");
  v = doc.cell_view(at(0, 6, 0));
  EXPECT_EQ(v.kind, CellKind::Error);
  EXPECT_EQ(v.display, "#DIV/0!");

  input(doc, at(0, 7, 0), "=hyperlink(\"http://x\")");
  EXPECT_TRUE(doc.cell_view(at(0, 7, 0)).link);
  input(doc, at(0, 8, 0), "=HYPERLINK");
  EXPECT_FALSE(doc.cell_view(at(0, 8, 0)).link);
  input(doc, at(0, 9, 0), "'=HYPERLINK(\"x\")");  // a text, not a formula
  EXPECT_FALSE(doc.cell_view(at(0, 9, 0)).link);

  input(doc, at(0, 10, 0), "-3");
  style_code(doc, at(0, 10, 0), "[Blue]0;[Red]0");
  v = doc.cell_view(at(0, 10, 0));
  EXPECT_EQ(v.color, std::optional<std::string>("#FF0000"));
  style_code(doc, at(0, 10, 0), "[Blue]0");
  input(doc, at(0, 10, 0), "3");
  EXPECT_EQ(doc.cell_view(at(0, 10, 0)).color, std::optional<std::string>("#0000FF"));

  input(doc, at(0, 11, 0), "7");
  style_code(doc, at(0, 11, 0), "0*-");
  v = doc.cell_view(at(0, 11, 0));
  EXPECT_EQ(v.fill_char, std::optional<std::string>("-"));
  EXPECT_EQ(v.fill_at, std::optional<std::uint32_t>(1));
  EXPECT_EQ(v.display, "7");
}

TEST(CellView, NarrowNumbersAndSpills) {
  CalcDocument doc;
  input(doc, at(0, 0, 0), "123456789012.25");
  style_code(doc, at(0, 0, 0), "0.00");
  CellView v = doc.cell_view(at(0, 0, 0));
  EXPECT_TRUE(v.narrow);
  EXPECT_EQ(v.display, "123456789012.25");
  ASSERT_TRUE(doc.workbook.merge_cells(RangeRef(SheetId{0}, 0, 0, 0, 3)));
  EXPECT_FALSE(doc.cell_view(at(0, 0, 0)).narrow);
  input(doc, at(0, 1, 0), "12");
  EXPECT_FALSE(doc.cell_view(at(0, 1, 0)).narrow);

  input(doc, at(0, 2, 3), "=SEQUENCE(4,2)");
  v = doc.cell_view(at(0, 2, 3));
  ASSERT_TRUE(v.spill);
  EXPECT_EQ(*v.spill, (CellRect{2, 3, 5, 4}));
  EXPECT_FALSE(v.spilled);
  v = doc.cell_view(at(0, 5, 4));
  EXPECT_EQ(v.spilled, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}}));
  EXPECT_FALSE(v.spill);
  EXPECT_EQ(v.input, "");
  EXPECT_EQ(v.display, "8");

  // A spill reaching the grid's corner is clamped to it.
  input(doc, at(0, 1048574, 16382), "=SEQUENCE(2,2)");
  v = doc.cell_view(at(0, 1048574, 16382));
  ASSERT_TRUE(v.spill);
  EXPECT_EQ(*v.spill, (CellRect{1048574, 16382, 1048575, 16383}));
}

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

TEST(ChangedCells, GroupedBySheetThenRowThenColumn) {
  CalcDocument doc;
  const CellCoord coords[] = {at(2, 5, 1), at(0, 3, 3), at(2, 1, 7), at(2, 5, 1)};
  auto groups = doc.cells_patch(coords);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].sheet, SheetId{0});
  ASSERT_EQ(groups[0].cells.size(), 1u);
  EXPECT_EQ(groups[0].cells[0].row, 3u);
  EXPECT_EQ(groups[1].sheet, SheetId{2});
  ASSERT_EQ(groups[1].cells.size(), 2u);
  EXPECT_EQ((std::pair{groups[1].cells[0].row, groups[1].cells[0].col}), (std::pair{1u, 7u}));
  EXPECT_EQ((std::pair{groups[1].cells[1].row, groups[1].cells[1].col}), (std::pair{5u, 1u}));
  EXPECT_TRUE(doc.cells_patch({}).empty());
  auto except = doc.cells_patch(coords, SheetId{2});
  ASSERT_EQ(except.size(), 1u);
  EXPECT_EQ(except[0].sheet, SheetId{0});

  const RestoredCell entries[] = {{4, 1, "", 0}, {0, 2, "x", 0}, {4, 1, "", 0}};
  auto restored = doc.cells_patch(SheetId{0}, entries);
  ASSERT_EQ(restored.size(), 1u);
  ASSERT_EQ(restored[0].cells.size(), 2u);
  EXPECT_EQ(restored[0].cells[0].row, 0u);

  input(doc, at(0, 0, 0), "=B1*2");
  auto recalc = doc.workbook.set_input(at(0, 0, 1), "4");
  ASSERT_TRUE(recalc);
  const CellCoord written[] = {at(0, 0, 1)};
  CalcPatch p = doc.content_patch(written, *recalc);
  ASSERT_EQ(p.cells.size(), 1u);
  ASSERT_EQ(p.cells[0].cells.size(), 2u);
  EXPECT_EQ(p.cells[0].cells[0].display, "8");
  EXPECT_EQ(p.cells[0].cells[1].display, "4");
  EXPECT_FALSE(p.cycle);
}

// Long lists of one sheet are sorted by counting passes, others by
// comparison: both give each cell once in (row, column) order.
TEST(ChangedCells, LongListsInAnyOrderComeOutSorted) {
  CalcDocument doc;
  std::mt19937 random(30);
  const auto scattered = [&](std::size_t n, std::uint32_t rows, std::uint32_t cols, std::uint32_t sheets) {
    std::vector<CellCoord> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(at(static_cast<std::uint32_t>(random() % sheets), static_cast<std::uint32_t>(random() % rows),
                       static_cast<std::uint32_t>(random() % cols)));
    return out;
  };
  std::vector<CellCoord> by_columns;
  for (std::uint32_t c = 0; c < 100; ++c)
    for (std::uint32_t r = 1; r <= 100; ++r) by_columns.push_back(at(0, r, c));
  std::vector<CellCoord> far_corner;
  for (std::uint32_t i = 0; i < 5000; ++i)
    far_corner.push_back(at(0, engine_formula::LAST_ROW - i % 7, engine_formula::LAST_COL - i % 5));
  const std::pair<const char*, std::vector<CellCoord>> cases[] = {
      {"a fill's columns", by_columns},
      {"scattered with repeats", scattered(6000, 300, 40, 1)},
      {"the whole grid's extent", scattered(5000, engine_formula::LAST_ROW + 1, engine_formula::LAST_COL + 1, 1)},
      {"a few cells at the grid's corner", far_corner},
      {"one column", scattered(5000, 100'000, 1, 1)},
      {"one row", scattered(5000, 1, 16'000, 1)},
      {"several sheets", scattered(6000, 200, 30, 3)},
      {"short", scattered(50, 20, 20, 1)},
  };
  for (const auto& [what, cells] : cases) {
    std::vector<CellCoord> want = cells;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    std::vector<CellCoord> got;
    for (const SheetCells& group : doc.cells_patch(cells))
      for (const CellView& v : group.cells) got.push_back(CellCoord{group.sheet, v.row, v.col});
    EXPECT_EQ(got, want) << what;
  }
}

TEST(CycleText, NamesTheFirstCell) {
  CalcDocument doc;
  EXPECT_FALSE(doc.cycle_text(std::nullopt));
  EXPECT_FALSE(doc.cycle_text(std::vector<CellCoord>{}));
  EXPECT_FALSE(doc.last_cycle);
  EXPECT_EQ(doc.cycle_text(std::vector{at(0, 6, 1), at(0, 0, 0)}), std::optional<std::string>("B7"));
  EXPECT_EQ(doc.last_cycle, (std::optional<std::vector<CellCoord>>{{at(0, 6, 1), at(0, 0, 0)}}));
  EXPECT_FALSE(doc.cycle_text(std::nullopt));
  EXPECT_TRUE(doc.last_cycle) << "an absent cycle leaves the stored one";

  struct Case {
    const char* name;
    std::uint32_t col;
    const char* expect;
  };
  const Case cases[] = {
      {"Data", 1, "Data!B7"},         {"My Sheet", 1, "'My Sheet'!B7"}, {"Données", 1, "Données!B7"},
      {"2024", 1, "'2024'!B7"},       {"O'Neil", 1, "'O''Neil'!B7"},   {"_x1", 25, "_x1!Z7"},
      {"a.b", 26, "'a.b'!AA7"},       {"Ω", 701, "Ω!ZZ7"},             {"Sheet-2", 16383, "'Sheet-2'!XFD7"},
  };
  for (const Case& c : cases) {
    CalcDocument two;
    const SheetId id = add_sheet(two, c.name);
    EXPECT_EQ(two.cycle_text(std::vector{at(id.id, 6, c.col)}), std::optional<std::string>(c.expect)) << c.name;
  }
  CalcDocument two;
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 6, 1)}), std::optional<std::string>("B7"));
  add_sheet(two, "Other");
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 6, 1)}), std::optional<std::string>("Sheet1!B7"));
  const SheetId third = add_sheet(two, "Third");
  ASSERT_TRUE(two.workbook.remove_sheet(third));
  EXPECT_EQ(two.cycle_text(std::vector{at(third.id, 6, 1)}), std::optional<std::string>("'?'!B7"));
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 1048575, 702)}), std::optional<std::string>("Sheet1!AAA1048576"));
}

TEST(SheetPatches, InfosAndChangedFormulas) {
  CalcDocument doc;
  auto only = doc.sheets_only_patch();
  EXPECT_EQ(json(only), R"({"sheets":[{"id":0,"name":"Sheet1"}],"cells":[],"cols":[],"rows":[],"styles":null,)"
                        R"("cycle":null,"structural":[]})");
  const SheetId two = add_sheet(doc, "Two");
  ASSERT_TRUE(doc.workbook.set_sheet_visibility(two, true, false));
  ASSERT_TRUE(doc.workbook.set_page_breaks(two, model_sheet::BreakAxis::Cols, {3, 1}));
  ASSERT_TRUE(doc.workbook.set_outline_props(two, false, true));
  ASSERT_TRUE(doc.workbook.set_tab_color(two, core_model::Color::rgb(0x11, 0x22, 0x33)));
  auto infos = doc.sheet_infos();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(json(infos[1]).substr(0, 30), R"({"id":1,"name":"Two","tabColor)");
  EXPECT_NE(json(infos[1]).find(R"("hidden":true,"outline":{"summaryBelow":false,"summaryRight":true},)"
                                R"("colBreaks":[1,3]})"),
            std::string::npos)
      << json(infos[1]);

  input(doc, at(0, 0, 0), "=Two!A1+1");
  input(doc, at(0, 1, 0), "=5");
  const FormulaValues before = doc.formula_values();
  CalcPatch same = doc.sheets_patch(before);
  ASSERT_TRUE(same.sheets);
  EXPECT_EQ(same.sheets->size(), 2u);
  EXPECT_TRUE(same.cells.empty());
  input(doc, at(two.id, 0, 0), "41");
  CalcPatch changed = doc.sheets_patch(before);
  ASSERT_EQ(changed.cells.size(), 1u);
  ASSERT_EQ(changed.cells[0].cells.size(), 1u);
  EXPECT_EQ(changed.cells[0].cells[0].display, "42");
  EXPECT_FALSE(changed.cycle);
}

}  // namespace
}  // namespace calc_core

namespace calc_core {
namespace {

TEST(NameInfos, PairedWithTheEngineAndResolvedOnTheirSheet) {
  CalcDocument doc;
  EXPECT_TRUE(doc.name_infos().empty());
  const SheetId two = add_sheet(doc, "Two");
  auto define = [&](std::string_view name, NameScope scope, std::string_view refers_to) {
    auto r = doc.workbook.define_name(model_sheet::DefinedName::make(name, scope, refers_to));
    ASSERT_TRUE(r) << name << ": " << r.error().to_string();
  };
  define("Total", NameScope::workbook(), "=$A$1:$B$2");
  define("Local", NameScope::sheet_scope(two), "$C$3");
  define("Rate", NameScope::workbook(), "0.25");
  auto infos = doc.name_infos();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(json(infos[0]),
            R"({"name":"Total","refersTo":"$A$1:$B$2","range":{"sheet":0,"r0":0,"c0":0,"r1":1,"c1":1}})");
  EXPECT_EQ(json(infos[1]),
            R"({"name":"Local","sheet":1,"refersTo":"$C$3","range":{"sheet":1,"r0":2,"c0":2,"r1":2,"c1":2}})");
  EXPECT_EQ(json(infos[2]), R"({"name":"Rate","refersTo":"0.25"})");
  CalcPatch p;
  p.names = infos;
  EXPECT_NE(json(p).find(R"("names":[{"name":"Total")"), std::string::npos);
}

}  // namespace
}  // namespace calc_core

namespace calc_core {
namespace {

TEST(CalcState, NeedsCalcOnlyInManualModeWithPendingCells) {
  CalcDocument doc;
  EXPECT_EQ(doc.calc_state(), calc_tools::CalcState{});
  model_sheet::CalcSettings manual;
  manual.mode = model_sheet::CalcMode::Manual;
  (void)doc.workbook.set_calc_settings(manual);
  EXPECT_FALSE(doc.calc_state().needs_calc);
  input(doc, at(0, 0, 0), "=1+1");
  EXPECT_TRUE(doc.calc_state().needs_calc);
  EXPECT_EQ(json(doc.calc_state()),
            R"({"options":{"mode":"manual","fullCalcOnLoad":true,"r1c1":false},"needsCalc":true})");
  (void)doc.workbook.calculate_now();
  EXPECT_FALSE(doc.calc_state().needs_calc);
}

}  // namespace
}  // namespace calc_core

namespace calc_core {
namespace {

TEST(SheetPatches, FilterStateAndOutOfTableStyles) {
  CalcDocument doc;
  auto data = doc.workbook.sheet_data_mut(SheetId{0});
  ASSERT_TRUE(data);
  model_sheet::AutoFilter filter;
  filter.r1 = 9;
  filter.c1 = 2;
  (*data)->auto_filter = filter;
  const std::string info = json(doc.sheet_infos().front());
  EXPECT_EQ(info, R"({"id":0,"name":"Sheet1","autoFilter":{"r0":0,"c0":0,"r1":9,"c1":2}})");

  // A style id past the end of the table reads as the default style.
  ASSERT_TRUE(doc.workbook.set_input(at(0, 3, 3), "0.5"));
  (*data)->set_cell_style(3, 3, 77);
  const CellView v = doc.cell_view(at(0, 3, 3));
  EXPECT_EQ(v.style, 77u);
  EXPECT_EQ(v.display, "0.5");
  EXPECT_EQ(v.input, "0.5");
}

}  // namespace
}  // namespace calc_core

namespace calc_core {
namespace {

using testing::at;
using testing::input;

// A region's snapshot carries the conditional formats of its cells in the
// evaluation's order, row and column without the sheet, written as the
// model writes them; a sheet without rules carries none.
TEST(RegionCf, SnapshotsCarryTheEvaluatedFormats) {
  CalcDocument doc;
  for (std::uint32_t r = 0; r < 3; ++r) input(doc, at(0, r, 1), std::to_string(r * 50));
  auto none = doc.snapshot(SheetId{0}, 0, 0, 9, 9);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->cf.empty());
  EXPECT_EQ(codec::json::write(*none)->find("\"cf\""), std::string::npos);

  model_sheet::CfRule scale;
  scale.ranges = {{0, 1, 1048575, 1}};
  scale.kind = model_sheet::cf_kind::ColorScale{
      {model_sheet::ColorPoint{model_sheet::CfValue{model_sheet::CfValue::Min{}}, core_model::Color::rgb(255, 0, 0)},
       model_sheet::ColorPoint{model_sheet::CfValue{model_sheet::CfValue::Max{}}, core_model::Color::rgb(0, 255, 0)}}};
  ASSERT_TRUE(doc.workbook.set_cf_rules(SheetId{0}, {scale}));
  auto region = doc.snapshot(SheetId{0}, 1, 0, 9, 9);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->cf.size(), 2u);
  EXPECT_EQ(region->cf[0].row, 1u);
  EXPECT_EQ(region->cf[0].col, 1u);
  EXPECT_EQ(region->cf[0].cf.color, core_model::Color::rgb(128, 128, 0));
  EXPECT_EQ(region->cf, doc.region_cf(SheetId{0}, 1, 0, 9, 9));
  const std::string text = *codec::json::write(*doc.snapshot_to_write(SheetId{0}, 1, 0, 9, 9));
  EXPECT_NE(text.find(R"("cf":[{"row":1,"col":1,"cf":{"color":{"kind":"rgb","value":"808000"}}},)"
                      R"({"row":2,"col":1,"cf":{"color":{"kind":"rgb","value":"00FF00"}}}])"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace calc_core

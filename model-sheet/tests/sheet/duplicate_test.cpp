// Sheet duplication: the copy keeps every member of the sheet's data except
// slicers and the hidden flags, stands right after its source, carries the
// metadata of the source's names, and a refused copy changes nothing.
#include <gtest/gtest.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::Value;

const NameScope kBook = NameScope::workbook();
NameScope on(std::uint32_t sheet) {
  return NameScope::sheet_scope(SheetId{sheet});
}

TEST(Duplicate, CopiesEveryMemberOfTheSheet) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Other"));
  const SheetId src{0};
  CellStyle bold;
  bold.number_format = "0.00";
  const StyleId style = wb.intern_style(bold);
  ASSERT_TRUE(wb.set_style(CellCoord{src, 3, 4}, style));
  ColInfo col;
  col.width = 20.0;
  col.hidden = true;
  ASSERT_TRUE(wb.set_col_info(src, 2, col));
  RowInfo row;
  row.height = 30.0;
  row.outline_level = 2;
  ASSERT_TRUE(wb.set_row_info(src, 5, row));
  ASSERT_TRUE(wb.add_merge(src, MergeRect{0, 0, 1, 1}));
  ASSERT_TRUE(wb.set_frozen_at(src, 2, 1, 0, 0));
  SheetView zoomed = wb.sheet_view(src);
  zoomed.zoom = 150;
  ASSERT_TRUE(wb.set_sheet_view(src, zoomed));
  ASSERT_TRUE(wb.set_sheet_format(src, SheetFormat{12.5, 18.0}));
  ASSERT_TRUE(wb.set_tab_color(src, core_model::Color::rgb(0, 128, 0)));
  ASSERT_TRUE(wb.set_page_breaks(src, BreakAxis::Rows, {10, 20}));
  ASSERT_TRUE(wb.set_page_breaks(src, BreakAxis::Cols, {3}));
  SheetProtection locked;
  locked.password = Password::make("secret", "salt");
  ASSERT_TRUE(wb.set_sheet_protection(src, locked));
  ASSERT_TRUE(wb.set_outline_props(src, false, false));
  ASSERT_TRUE(wb.set_input(CellCoord{src, 0, 0}, "4"));
  ASSERT_TRUE(wb.set_input(CellCoord{src, 0, 1}, "=Sheet1!A1*2"));
  wb.sheets_[0].slicers.push_back(Slicer{});
  ASSERT_TRUE(wb.set_sheet_visibility(src, true, true));

  auto copy = wb.duplicate_sheet(src, "Copy");
  ASSERT_TRUE(copy);
  const SheetId dst = copy->sheet;
  EXPECT_EQ(dst, SheetId{2});
  EXPECT_EQ(wb.sheets(), (std::vector<std::pair<SheetId, std::string>>{
                             {src, "Sheet1"}, {dst, "Copy"}, {SheetId{1}, "Other"}}));

  const SheetData& a = wb.sheet_data(src);
  const SheetData& b = wb.sheet_data(dst);
  EXPECT_EQ(b.cell_styles, a.cell_styles);
  EXPECT_EQ(wb.cell_style_id(CellCoord{dst, 3, 4}), style);
  EXPECT_EQ(b.cols, a.cols);
  EXPECT_EQ(b.rows, a.rows);
  EXPECT_EQ(b.merges, a.merges);
  EXPECT_EQ(b.view, a.view);
  EXPECT_EQ(b.view.frozen_rows, 2u);
  EXPECT_EQ(b.view.zoom, 150);
  EXPECT_EQ(b.format, (SheetFormat{12.5, 18.0}));
  EXPECT_EQ(b.tab_color, core_model::Color::rgb(0, 128, 0));
  EXPECT_EQ(b.row_breaks, (std::vector<std::uint32_t>{10, 20}));
  EXPECT_EQ(b.col_breaks, (std::vector<std::uint32_t>{3}));
  ASSERT_TRUE(b.protection);
  EXPECT_EQ(*b.protection, locked);
  EXPECT_TRUE(b.protection->password.verify("secret"));
  EXPECT_EQ(b.outline, (OutlineProps{false, false}));
  // Slicers stay behind and the copy is always visible.
  EXPECT_TRUE(b.slicers.empty());
  EXPECT_EQ(a.slicers.size(), 1u);
  EXPECT_FALSE(b.hidden);
  EXPECT_FALSE(b.very_hidden);
  EXPECT_TRUE(a.hidden && a.very_hidden);

  // The engine copied the cells, pointing the copy's formulas at the copy.
  EXPECT_EQ(wb.formula_text(CellCoord{dst, 0, 1}), "=Copy!A1*2");
  EXPECT_EQ(wb.value(CellCoord{dst, 0, 1}), Value::number(8));
  EXPECT_EQ(wb.formula_text(CellCoord{src, 0, 1}), "=Sheet1!A1*2");
}

TEST(Duplicate, NameMetadataGoesWithTheCopiedNames) {
  Workbook wb;
  DefinedName local = DefinedName::make("Local", on(0), "$A$1");
  local.hidden = true;
  local.comment = "only here";
  ASSERT_TRUE(wb.define_name(local));
  DefinedName book = DefinedName::make("Book", kBook, "1");
  book.comment = "everywhere";
  ASSERT_TRUE(wb.define_name(book));

  auto copy = wb.duplicate_sheet(SheetId{0}, "Copy");
  ASSERT_TRUE(copy);
  const std::optional<DefinedName> copied = wb.name("local", on(copy->sheet.id));
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->hidden);
  EXPECT_EQ(copied->comment, "only here");
  EXPECT_EQ(wb.name("Local", on(0)), local);
  EXPECT_EQ(wb.name_meta.size(), 3u);  // the workbook's name is not copied
  EXPECT_EQ(wb.names().size(), 3u);
}

TEST(Duplicate, RefusalsChangeNothing) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Data"));
  DefinedName local = DefinedName::make("Local", on(0), "$A$1");
  local.hidden = true;
  ASSERT_TRUE(wb.define_name(local));
  ASSERT_TRUE(wb.set_input(CellCoord{SheetId{0}, 0, 0}, "1"));
  const auto names = wb.names();
  const auto meta = wb.name_meta;

  struct Case {
    std::uint32_t source;
    const char* name;
    const char* text;
  } cases[] = {{0, "DATA", "a sheet named `DATA` already exists"},
               {0, "sheet1", "a sheet named `sheet1` already exists"},
               {5, "New", "unknown sheet SheetId(5)"}};
  for (const Case& c : cases) {
    auto r = wb.duplicate_sheet(SheetId{c.source}, c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().to_string(), c.text);
    EXPECT_EQ(wb.sheets(), (std::vector<std::pair<SheetId, std::string>>{{SheetId{0}, "Sheet1"},
                                                                         {SheetId{1}, "Data"}}));
    EXPECT_EQ(wb.engine.sheets().size(), 2u);
    EXPECT_EQ(wb.sheets_.size(), 2u);
    EXPECT_EQ(wb.names(), names);
    EXPECT_EQ(wb.name_meta, meta);
  }
  // The next sheet still gets the next id.
  auto next = wb.duplicate_sheet(SheetId{1}, "Data (2)");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->sheet, SheetId{2});
}

}  // namespace
}  // namespace model_sheet

// The workbook aggregate: a new workbook, the reader and writer rules for
// per-sheet data, calculation settings and their JSON form, and the table of
// sheet-object kinds behind the fan-out.
#include "model_sheet/workbook/workbook.h"

#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/workbook/sheet_objects.h"

namespace model_sheet {
namespace {

namespace json = codec::json;

TEST(Workbook, NewWorkbook) {
  const Workbook wb;
  EXPECT_EQ(wb.sheets(), (std::vector<std::pair<SheetId, std::string>>{{SheetId{0}, "Sheet1"}}));
  // Per-sheet data already has its entry for the first sheet, before any write.
  EXPECT_EQ(wb.sheets_.size(), 1u);
  EXPECT_EQ(wb.styles.len(), 1u);
  EXPECT_FALSE(wb.active.has_value());
  EXPECT_EQ(wb.calc, CalcSettings{});
  EXPECT_FALSE(wb.protection.has_value());
  const SheetData& d = wb.sheet_data(SheetId{0});
  EXPECT_EQ(d.format, (SheetFormat{8.43, 15.0}));
  EXPECT_TRUE(d.view.is_default());
  EXPECT_EQ(d.outline, (OutlineProps{true, true}));
  // Sheet names are looked up without regard to case.
  EXPECT_EQ(wb.sheet_id("SHEET1"), SheetId{0});
  EXPECT_EQ(wb.sheet_position(SheetId{0}), 0u);
  // An unknown id gives an empty optional, so it cannot be confused with position 0.
  EXPECT_FALSE(wb.sheet_position(SheetId{4}).has_value());
}

TEST(Workbook, ReadersAndWritersOfSheetData) {
  Workbook wb;
  // Readers of unknown sheets see the shared empty sheet and grow nothing.
  EXPECT_EQ(&wb.sheet_data(SheetId{5}), &default_sheet());
  EXPECT_EQ(wb.sheet_format(SheetId{5}), SheetFormat{});
  EXPECT_EQ(wb.col_info(SheetId{5}, 3), ColInfo{});
  EXPECT_TRUE(wb.merges(SheetId{5}).empty());
  EXPECT_EQ(wb.sheets_.size(), 1u);

  // The writer, unlike the readers above, reports an unknown sheet as an error, and it must do so
  // before growing sheets_.
  auto w = wb.sheet_data_mut(SheetId{5});
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().to_string(), "unknown sheet SheetId(5)");
  EXPECT_EQ(wb.sheets_.size(), 1u);

  // A live sheet without an entry is grown to.
  wb.sheets_.clear();
  // Clearing sheets_ drops only the per-sheet data; sheet 0 itself still exists, so the writer
  // recreates its entry where it refused sheet 5.
  auto d = wb.sheet_data_mut(SheetId{0});
  ASSERT_TRUE(d);
  EXPECT_EQ(wb.sheets_.size(), 1u);
  // The result points at the entry inside sheets_, not at a copy, so writes through it reach the
  // workbook.
  EXPECT_EQ(*d, &wb.sheets_[0]);
}

TEST(Workbook, CalcSettings) {
  // File names match exactly, case included, and everything else falls back to Automatic: "manual"
  // gives Manual, but "Manual" and the empty string do not.
  struct Mode {
    const char* name;
    CalcMode mode;
  } modes[] = {{"autoNoTable", CalcMode::AutomaticNoTables}, {"manual", CalcMode::Manual},
               {"AUTONOTABLE", CalcMode::Automatic},         {"auto", CalcMode::Automatic},
               {"", CalcMode::Automatic},                    {"Manual", CalcMode::Automatic}};
  for (const Mode& m : modes) EXPECT_EQ(calc::mode_from_file_name(m.name), m.mode) << m.name;

  auto empty = json::read<CalcSettings>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, CalcSettings{});
  EXPECT_EQ(json::write(*empty).value_or(""),
            R"({"mode":"automatic","fullCalcOnLoad":true,"r1c1":false})");
  // The JSON reader is strict where mode_from_file_name is lenient: an unknown mode name fails
  // instead of becoming automatic.
  EXPECT_FALSE(json::read<CalcSettings>(R"({"mode":"Manual"})"));
  EXPECT_FALSE(json::read<CalcSettings>(R"({"r1c1":1})"));
  // Unknown keys such as x are ignored. The mode is spelled automaticNoTables here but autoNoTable
  // in files, so the two name sets are not interchangeable.
  auto no_tables = json::read<CalcSettings>(R"({"mode":"automaticNoTables","x":1})");
  ASSERT_TRUE(no_tables);
  EXPECT_EQ(no_tables->mode, CalcMode::AutomaticNoTables);

  Workbook wb;
  const CellCoord a1{SheetId{0}, 0, 0}, b1{SheetId{0}, 0, 1};
  // Entered while calculation is still automatic, so B1 already holds 0 from the empty A1 when
  // manual mode starts.
  ASSERT_TRUE(wb.set_input(b1, "=A1*2"));
  EXPECT_TRUE(wb.set_calc_settings(CalcSettings{CalcMode::Manual, true, false}).empty());
  EXPECT_TRUE(wb.engine.is_manual());
  ASSERT_TRUE(wb.set_input(a1, "4"));
  // B1 keeps its old 0 although A1 is now 4, because manual mode puts the recalculation off.
  EXPECT_EQ(wb.value(b1), engine_formula::Value::number(0));
  // Ending manual mode recalculates what was left pending.
  const Recalc back = wb.set_calc_settings(CalcSettings{});
  // Only the recalculated formula cell is listed, now 4 * 2 = 8; A1 got its value earlier.
  EXPECT_EQ(back.changed, (std::vector<CellCoord>{b1}));
  EXPECT_EQ(wb.value(b1), engine_formula::Value::number(8));
  // Setting the same settings again has nothing pending to recalculate.
  EXPECT_TRUE(wb.set_calc_settings(CalcSettings{}).empty());
  // AutomaticNoTables is kept but calculates automatically.
  wb.set_calc_settings(CalcSettings{CalcMode::AutomaticNoTables, false, true});
  EXPECT_FALSE(wb.engine.is_manual());
  EXPECT_EQ(wb.calc.mode, CalcMode::AutomaticNoTables);
}

TEST(SheetObjects, OneTableInFanOutOrder) {
  // Compared by index, so a new kind has to be added here at the same place as in the table, not
  // just at the end.
  const char* order[] = {"cell styles", "rows and columns", "merged areas", "frozen panes",
                         "filter and sort state", "rules", "charts", "sparklines",
                         "annotations", "pivots", "page breaks", "pictures", "slicers",
                         "tables"};
  const auto kinds = sheet_object_kinds();
  // Must stop the test on a mismatch, since the loop indexes order by the size of kinds.
  ASSERT_EQ(kinds.size(), std::size(order));
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(kinds[i].name, order[i]);
    // A kind with nothing to do for a hook still has to supply a function for it; a null entry
    // fails here under the kind's name.
    EXPECT_TRUE(kinds[i].guard && kinds[i].prepare && kinds[i].shift && kinds[i].rename_sheet &&
                kinds[i].copy_sheet && kinds[i].break_refs && kinds[i].permute_rows &&
                kinds[i].finish && kinds[i].save_sheet && kinds[i].save_workbook && kinds[i].load)
        << order[i];
  }
  // Hooks of kinds without records leave the sheet as it was.
  Workbook wb;
  // One report is passed through all the calls below, so the two final checks cover every one of
  // them.
  ObjectEditReport report;
  sheet_objects::rename_sheet(wb, std::nullopt, "Sheet1", "Other", report);
  sheet_objects::copy_sheet(wb, SheetId{0}, SheetId{0}, report);
  sheet_objects::break_refs(wb, SheetId{0}, "sheet1", report);
  // Rows 0 and 1 trade places, a real permutation, so an empty report is due to the sheet having
  // no records and not to a move that changes nothing.
  const std::pair<std::uint32_t, std::uint32_t> swapped[] = {{1, 0}, {0, 1}};
  sheet_objects::permute_rows(wb, SheetId{0}, LineMoves{false, 0, 0, swapped}, report);
  EXPECT_TRUE(report.changed.empty());
  EXPECT_TRUE(report.touched_sheets.empty());
}

}  // namespace
}  // namespace model_sheet

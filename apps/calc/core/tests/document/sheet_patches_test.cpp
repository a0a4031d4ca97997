// The sheet patches (sheet infos, changed formulas, filter state, styles
// out of tables), the name infos and the calculation state.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc_basics.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;
using testing::add_sheet;

using engine_formula::CellCoord;
using engine_formula::NameScope;

TEST(SheetPatches, InfosAndChangedFormulas) {
  CalcDocument doc;
  // The sheet list travels alone here: cells, cols and rows are empty arrays, while styles and
  // cycle are null.
  auto only = doc.sheets_only_patch();
  EXPECT_EQ(json(only), R"({"sheets":[{"id":0,"name":"Sheet1"}],"cells":[],"cols":[],"rows":[],"styles":null,)"
                        R"("cycle":null,"structural":[]})");
  const SheetId two = add_sheet(doc, "Two");
  ASSERT_TRUE(doc.workbook.set_sheet_visibility(two, true, false));
  // The breaks go in unsorted on purpose; the JSON below must give them in ascending order, [1,3].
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

  // Two!A1 is still empty and counts as 0, so this formula starts at 1. The =5 formula depends on
  // nothing and serves as the control.
  input(doc, at(0, 0, 0), "=Two!A1+1");
  input(doc, at(0, 1, 0), "=5");
  const FormulaValues before = doc.formula_values();
  // The patch compares the current formula values with the earlier snapshot. With no change
  // between them it still carries the full sheet list, but no cells.
  CalcPatch same = doc.sheets_patch(before);
  ASSERT_TRUE(same.sheets);
  EXPECT_EQ(same.sheets->size(), 2u);
  EXPECT_TRUE(same.cells.empty());
  // Typing 41 on the other sheet moves the first formula from 1 to 42. Against the same snapshot
  // only that cell is reported: =5 kept its value, and the typed cell holds no formula.
  input(doc, at(two.id, 0, 0), "41");
  CalcPatch changed = doc.sheets_patch(before);
  ASSERT_EQ(changed.cells.size(), 1u);
  ASSERT_EQ(changed.cells[0].cells.size(), 1u);
  EXPECT_EQ(changed.cells[0].cells[0].display, "42");
  EXPECT_FALSE(changed.cycle);
}

TEST(NameInfos, PairedWithTheEngineAndResolvedOnTheirSheet) {
  CalcDocument doc;
  EXPECT_TRUE(doc.name_infos().empty());
  const SheetId two = add_sheet(doc, "Two");
  auto define = [&](std::string_view name, NameScope scope, std::string_view refers_to) {
    auto r = doc.workbook.define_name(model_sheet::DefinedName::make(name, scope, refers_to));
    // A failed ASSERT leaves only this lambda, not the test, so the size check on the infos below
    // is what stops the test before it indexes them.
    ASSERT_TRUE(r) << name << ": " << r.error().to_string();
  };
  define("Total", NameScope::workbook(), "=$A$1:$B$2");
  define("Local", NameScope::sheet_scope(two), "$C$3");
  define("Rate", NameScope::workbook(), "0.25");
  auto infos = doc.name_infos();
  ASSERT_EQ(infos.size(), 3u);
  // The leading "=" is dropped from the stored text, and the range is zero-based with inclusive
  // ends: $B$2 becomes r1 1, c1 1. A workbook name has no "sheet" key, and its unqualified
  // reference resolves on sheet 0.
  EXPECT_EQ(json(infos[0]),
            R"({"name":"Total","refersTo":"$A$1:$B$2","range":{"sheet":0,"r0":0,"c0":0,"r1":1,"c1":1}})");
  // The reference names no sheet, so the scope supplies it: $C$3 resolves to row 2, column 2 on
  // sheet 1.
  EXPECT_EQ(json(infos[1]),
            R"({"name":"Local","sheet":1,"refersTo":"$C$3","range":{"sheet":1,"r0":2,"c0":2,"r1":2,"c1":2}})");
  // A constant refers to no cells, so "range" is left out.
  EXPECT_EQ(json(infos[2]), R"({"name":"Rate","refersTo":"0.25"})");
  CalcPatch p;
  p.names = infos;
  EXPECT_NE(json(p).find(R"("names":[{"name":"Total")"), std::string::npos);
}

TEST(CalcState, NeedsCalcOnlyInManualModeWithPendingCells) {
  CalcDocument doc;
  EXPECT_EQ(doc.calc_state(), calc_tools::CalcState{});
  model_sheet::CalcSettings manual;
  manual.mode = model_sheet::CalcMode::Manual;
  (void)doc.workbook.set_calc_settings(manual);
  // Manual mode alone is not enough; a cell must be waiting for calculation.
  EXPECT_FALSE(doc.calc_state().needs_calc);
  input(doc, at(0, 0, 0), "=1+1");
  EXPECT_TRUE(doc.calc_state().needs_calc);
  EXPECT_EQ(json(doc.calc_state()),
            R"({"options":{"mode":"manual","fullCalcOnLoad":true,"r1c1":false},"needsCalc":true})");
  (void)doc.workbook.calculate_now();
  EXPECT_FALSE(doc.calc_state().needs_calc);
}

TEST(SheetPatches, FilterStateAndOutOfTableStyles) {
  CalcDocument doc;
  auto data = doc.workbook.sheet_data_mut(SheetId{0});
  ASSERT_TRUE(data);
  model_sheet::AutoFilter filter;
  filter.r1 = 9;
  filter.c1 = 2;
  (*data)->auto_filter = filter;
  const std::string info = json(doc.sheet_infos().front());
  // Only r1 and c1 were set, so the range starts from the default corner 0,0.
  EXPECT_EQ(info, R"({"id":0,"name":"Sheet1","autoFilter":{"r0":0,"c0":0,"r1":9,"c1":2}})");

  // A style id past the end of the table reads as the default style.
  ASSERT_TRUE(doc.workbook.set_input(at(0, 3, 3), "0.5"));
  (*data)->set_cell_style(3, 3, 77);
  const CellView v = doc.cell_view(at(0, 3, 3));
  // The view reports the raw id 77, not the default style's id; only the formatting falls back,
  // which leaves 0.5 displayed as typed.
  EXPECT_EQ(v.style, 77u);
  EXPECT_EQ(v.display, "0.5");
  EXPECT_EQ(v.input, "0.5");
}

}  // namespace
}  // namespace calc_core

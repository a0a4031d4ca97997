// Every kind by name and by index (the same outcome both ways), the tables of
// names against the variant, and a write → read round trip of every kind
// that is built, each from a sample with its members set.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common.h"

namespace calc_core {
namespace {

using testing::read_shown;

// The kinds built in full; every other kind refuses to read.
bool is_built(std::size_t i) {
  return i <= 46 || (i >= 48 && i <= 70) || (i >= 85 && i <= 96) || (i >= 102 && i <= 115) || (i >= 121 && i <= 126) ||
         (i >= 128 && i <= 129) || (i >= 132 && i <= 146);
}

TEST(CommandKinds, EachKindByNameAndByIndex) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kCommandKindCount; ++i) {
    const std::string name(kCommandNames[i]);
    EXPECT_TRUE(names.insert(kCommandNames[i]).second) << name;
    const std::string by_name = read_shown(R"({"type":")" + name + R"("})");
    const std::string by_index = read_shown(R"({"type":)" + std::to_string(i) + "}");
    EXPECT_EQ(by_name, by_index) << name;
    if (!is_built(i)) {
      EXPECT_EQ(by_name, "error: command `" + name + "` is not available yet");
      continue;
    }
    // A built kind read without members: the unit kind and the kinds
    // without required members read, every other kind misses its first
    // required member.
    if (i == 53 || i == 124 || i == 126) {
      EXPECT_EQ(by_name, "{\"type\":\"" + name + (i == 126 ? "\",\"protection\":null}" : "\"}"));
    } else {
      EXPECT_TRUE(by_name.starts_with("error: missing field `")) << name << ": " << by_name;
    }
    // In the array form a built kind with members names itself and its count.
    if (i != 53 && i != 124) {
      const std::string short_array = read_shown(R"([")" + name + R"("])");
      EXPECT_TRUE(short_array.starts_with("error: invalid length 0, expected struct variant CalcCommand::" +
                                          std::string(kCommandTypeNames[i]) + " with "))
          << name << ": " << short_array;
    }
  }
  EXPECT_EQ(names.size(), kCommandKindCount);
  EXPECT_EQ(kCommandNames.front(), "setInput");
  EXPECT_EQ(kCommandNames[53], "calculateNow");
  EXPECT_EQ(kCommandNames[135], "restoreFilterState");
  EXPECT_EQ(kCommandNames[145], "compound");
  EXPECT_EQ(kCommandNames.back(), "shiftTableCells");
}

TEST(CommandKinds, KindAndNameOfAValue) {
  const CalcCommand c = RestoreMerges{2, {}};
  EXPECT_EQ(c.kind(), CommandKind::RestoreMerges);
  EXPECT_EQ(static_cast<std::size_t>(c.kind()), 141u);
  EXPECT_EQ(c.name(), "restoreMerges");
  EXPECT_EQ(CalcCommand(Compound{}).kind(), CommandKind::Compound);
}

// Split at semicolons and tabs, the second column as text.
model_sheet::textio::TextImportOptions text_options() {
  model_sheet::textio::TextImportOptions o;
  model_sheet::textio::Delimited d;
  d.semicolon = true;
  d.tab = true;
  o.split = d;
  o.formats = {model_sheet::textio::column_format::General{}, model_sheet::textio::column_format::Text{}};
  o.decimal = U',';
  return o;
}

// One sample of every built kind, members set away from their defaults.
std::vector<CalcCommand> samples() {
  using core_model::Color;
  model_sheet::BorderSide thick{model_sheet::BorderStyle::Thick, Color::rgb(1, 2, 3)};
  CellStyle bold;
  bold.font.bold = true;
  model_sheet::sortfilter::Filter values = model_sheet::sortfilter::Filter::Values{{"a", ""}};
  SortKey key{3, false, model_sheet::SortKind::Numbers, model_sheet::SortOn::FontColor{Color::auto_()},
              std::vector<std::string>{"x"}};
  model_sheet::AutoFilter filter{0, 0, 9, 3, {{1, values}}};
  model_sheet::SortState state{1, 0, 9, 3, {key}, true, false};
  model_sheet::CfRule cf_rule{7, {engine_formula::CellRect{0, 0, 9, 1}}, 2, true,
                              model_sheet::CfKind::CellIs{model_sheet::CompareOp::Between, {"A1", "5"}},
                              std::nullopt};
  model_sheet::DataValidation validation;
  validation.ranges = {engine_formula::CellRect{1, 1, 4, 1}};
  validation.kind = model_sheet::ValidationKind::List{model_sheet::ListSource::Literal{{"a", "b,c"}}};
  validation.input_message = "line\nbreak";
  const model_sheet::chart::ChartAnchor chart_anchor{
      model_sheet::chart::ChartAnchor::TwoCell{{1, 2, 3, 4}, {5, 9, 0, 0}}};
  core_model::chart::Chart chart;
  chart.style = 7;
  chart.series.push_back(core_model::chart::Series{});
  chart.series.back().values.value = core_model::chart::DataRef::Ref{"Sheet1!$B$2:$B$4", std::nullopt};
  chart.categories = core_model::chart::DataRef{core_model::chart::DataRef::Literal{{core_model::chart::ChartValue::number(1.5), core_model::chart::ChartValue::text("x")}}};
  std::vector<CalcCommand> out = {
      SetInput{1, 2, 3, "=A1&\"x\""},
      ClearRange{1, 2, 3, 4, 5},
      ApplyStyle{0, 1, 1, 2, 2, bold},
      SetBorders{0, 1, 1, 2, 2, BorderEdits{EdgeEdit::Line{thick}, EdgeEdit::None{}, {}, {}, EdgeEdit::None{}, {}, {}, EdgeEdit::Line{thick}}},
      SetColWidth{0, 4, 12.5},
      SetRowHeight{0, 4, std::nullopt},
      SetColHidden{0, 4, true},
      SetRowHidden{0, 4, true},
      InsertRows{0, 3, 2},
      DeleteRows{0, 3, 2},
      InsertCols{1, 3, 2},
      DeleteCols{1, 3, 2},
      InsertCells{0, 1, 1, 2, 2, InsertShift::Down},
      DeleteCells{0, 1, 1, 2, 2, DeleteShift::Left},
      AddSheet{"New", 2},
      RenameSheet{1, "Renamed"},
      DeleteSheet{1},
      DuplicateSheet{1, "Copy", std::nullopt},
      MoveSheet{1, 0},
      SetSheetTabColor{1, Color::theme(core_model::ThemeColorSlot::Accent2, -0.25)},
      SetFreeze{0, 2, 1, 4, std::nullopt},
      SetSheetView{0, SheetViewPatch{1, std::nullopt, 150, false, true, 3, 4, 5, 6, 0, 700}},
      SetSheetHidden{0, true, true},
      MergeCells{0, 1, 1, 2, 2},
      UnmergeCells{0, 1, 1, 2, 2},
      PasteRange{0, 5, 5, SheetRect{1, 0, 0, 1, 1}, {{0, 0, "1", std::nullopt}, {1, 1, "=A1", 3}}, PasteMode::ValuesOnly,
                 true, 2, 3, true, PasteSpecial{PasteParts::AllAndColumnWidths, PasteOperation::Divide, true, true, true}},
      FillRange{0, Rect{0, 0, 0, 1}, Rect{1, 0, 9, 1}, FillMode::Alternate},
      SortRange{0, 0, 0, 9, 3, {key, SortKey{}}, true, true, true},
      SortSheetByColumn{0, 4, 2, false},
      SetAutoFilter{0, Rect{0, 0, 9, 3}},
      SetFilterColumn{0, 1, values},
      ClearFilters{3},
      ReapplyFilter{3},
      DefineName{names::NameDef{"Rate", 2, "=0.5", "c", true, std::nullopt}},
      UpdateName{"Rate", 2, names::NameDef{"Rate2", std::nullopt, "Data!$B$2", std::nullopt, false, std::nullopt}},
      DeleteName{"Rate2", std::nullopt},
      CreateNamesFromSelection{1, 0, 0, 9, 3, names::NameEdges{true, true, false, false}},
      SetCalcOptions{calc_tools::CalcOptions{calc_tools::CalcModeWire::Manual, false, true}},
      CalculateNow{},
      CalculateSheet{4},
      ApplyNames{0, 0, 0, 9, 3, {"Rate", "Total"}, true},
      ConvertToNumber{0, {Rect{0, 0, 9, 0}, Rect{5, 1, 5, 1}}},
      PasteNameList{0, 3, 2},
      SetNote{0, 1, 2, {model_sheet::annotations::NoteRun{"Ann:", {}}}, "Ann", true,
              model_sheet::annotations::NoteBounds{1, -2, 3, 4}},
      DeleteNote{0, 1, 2, 3, 4},
      ShowHideNote{0, 1, 2, false},
      ConvertNotesToComments{0, model_sheet::Person::make("Ann", "A"), "2026-01-02T03:04:05.00"},
      AddComment{0, 1, 2, "hi", model_sheet::Person::make("Ann", "A"), "d"},
      ReplyComment{0, 1, 2, "re", model_sheet::Person::make("Bob", ""), "e"},
      EditComment{0, 1, 2, "{ID}", "new"},
      DeleteReply{0, 1, 2, "{R}"},
      DeleteThread{0, 1, 2, 3, 4},
      ResolveThread{0, 1, 2, true},
      SetUser{"Ann", "A"},
      SetHyperlink{0, 1, 2, 3, 4, model_sheet::LinkTarget::Url{"https://x.test"}, "tip", "text"},
      RemoveHyperlink{0, 1, 2, 3, 4},
      RestoreFilterState{0, filter, state},
      RestoreCells{0, {{0, 1, "'=x", 2}, {3, 4, "", 0}}},
      RestoreStyles{0, {{0, 1, 2}}},
      RestoreCols{0, {ColView{3, 9.0, true, 2, 1, true}, ColView{}}},
      RestoreRows{0, {RowView{3, 20.0, true, 2, true, 1, true}, RowView{}}},
      RestoreSheet{4, "Gone", 1, Color::rgb(9, 9, 9), model_sheet::SheetFormat{10.0, 20.0}},
      RestoreMerges{0, {Rect{0, 0, 1, 1}}},
      RestoreAnnotations{2, std::vector<model_sheet::annotations::Note>{}, std::nullopt,
                         std::vector<model_sheet::annotations::Hyperlink>{model_sheet::annotations::Hyperlink{1, 2, 3, 4,
                                                              model_sheet::LinkTarget::Email{"a@b.c", "Hi"},
                                                              "shown", std::nullopt}}},
      ProtectSheet{2, model_sheet::SheetProtection{false, true, false}, "pw", "c2FsdA=="},
      UnprotectSheet{2, "pw"},
      ProtectWorkbook{true, true, std::nullopt, "c2FsdA=="},
      UnprotectWorkbook{"pw"},
      RestoreSheetProtection{1, model_sheet::SheetProtection{true, false, true, false, false, false, false, false, false,
                                                             false, false, true, true, false, false, false,
                                                             model_sheet::Password{0xCE4B, model_sheet::HashedPassword::sha512("pw", "s", 1)}}},
      RestoreWorkbookProtection{model_sheet::WorkbookProtection{false, true, model_sheet::Password{7, std::nullopt}}},
      CreateTable{1, 2, 3, 40, 5, true, "TableStyleLight9"},
      RenameTable{7, "Sales"},
      SetTableStyle{7, "", model_sheet::tables::TableLook{true, true, false, true}},
      SetTableOptions{7, false, true, std::nullopt},
      SetTotalsFunction{7, 4, model_sheet::tables::TotalsCell{model_sheet::tables::totals_cell::Label{"Total"}}},
      ResizeTable{7, 2, 3, 50, 6},
      ConvertToRange{7, {RangeFormat{2, 3, 2, 3, bold}}},
      InsertTableRows{7, 4, 2},
      DeleteTableRows{7, 4, 2},
      InsertTableCols{7, 4, 2},
      DeleteTableCols{7, 4, 2},
      SetTableFilter{7, 4, values},
      SetTableStyles{model_sheet::TableStyles{{}, "TableStyleLight1"}, {StyleRename{"Mine", "Yours"}}},
      RestoreTables{1, std::vector<model_sheet::tables::Table>{model_sheet::tables::Table::make(
                           3, "T", 0, 0, 4, 1, {"a", "b"})}},
      RenameTableColumn{7, 1, "Price"},
      ShiftTableCells{1, 2, 3, 4, 5, true, false},
      AddCfRule{1, cf_rule},
      UpdateCfRule{1, cf_rule},
      RemoveCfRule{1, 7},
      ReorderCfRule{1, 7, 3},
      ClearCf{1, Rect{0, 1, 2, 3}},
      ClearCf{1, std::nullopt},
      SetValidation{1, validation},
      RemoveValidation{1, Rect{0, 1, 2, 3}},
      RestoreCfRules{1, {cf_rule, model_sheet::CfRule{}}},
      AddChart{1, chart_anchor, chart, std::nullopt, std::nullopt},
      AddChart{1, chart_anchor, chart, 9u, std::string("Sales")},
      InsertPivotChart{1, 3, chart_anchor, chart},
      UpdateChart{1, 2, chart},
      SetChartAnchor{1, 2, model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::Absolute{1, 2, 30, 40}}},
      SetChartSeries{1, 2, chart.series, std::nullopt},
      SetChartSeries{1, 2, {}, chart.categories},
      RemoveChart{1, 2},
      SetChartSheet{1, true},
      RestoreCharts{1, {model_sheet::chart::ChartObject{2, "Kept", chart_anchor, chart, 5u},
                        model_sheet::chart::ChartObject{}}},
      RestoreValidations{1, {validation}},
      RestorePersons{{model_sheet::annotations::Person{"{P}", "Ann", "A", "ann@x", "AD"}, model_sheet::annotations::Person{}}},
      RestoreNames{{names::NameDef{"Total", std::nullopt, "Data!$A$1", std::nullopt, false, std::nullopt},
                    names::NameDef{"Print_Area", 3, "Data!$A:$B", "note", true, model_sheet::BuiltinName::PrintArea}}},
      RemoveDuplicates{0, 1, 2, 9, 4, {2, 4}, true},
      TextToColumns{0, 1, 2, 9, text_options(), std::tuple<std::uint32_t, std::uint32_t>{3, 4}},
      Consolidate{0, 1, 2, model_sheet::consolidate::ConsolidateFunction::StdDevP, {SheetRect{1, 0, 0, 9, 3}}, true,
                  false, true},
      FlashFill{0, 2, {FlashCell{1, "Ann"}, FlashCell{3, "'007"}}},
      Subtotal{0, 0, 0, 9, 3, 1, SubtotalFunction::CountNums, {2, 3}, true, false},
      RemoveSubtotals{0, 0, 0, 9, 3},
      GroupOutline{0, model_sheet::outline::Axis::Cols, 4, 2, true},
      SetOutlineCollapsed{0, model_sheet::outline::Axis::Rows, 5, true},
      ShowOutlineLevel{0, model_sheet::outline::Axis::Cols, 3},
      ClearOutline{0, model_sheet::outline::Axis::Cols},
      SetOutlineProps{0, model_sheet::OutlineProps{false, true}},
      AutoOutline{0, 1, 2, 9, 4},
      SetPageBreaks{0, model_sheet::outline::Axis::Cols, {3, 5}},
  };
  out.push_back(Compound{{out[0], Compound{{out[1]}}, Compound{}}});
  return out;
}

TEST(CommandKinds, EveryBuiltKindRoundTrips) {
  std::set<std::size_t> seen;
  for (const CalcCommand& c : samples()) {
    seen.insert(c.index());
    const std::string text = command_text(c);
    auto tree = codec::json::parse(text);
    ASSERT_TRUE(tree) << text;
    auto back = read_command(*tree);
    ASSERT_TRUE(back) << text << ": " << back.error().message;
    EXPECT_TRUE(*back == c) << text << " reads back as " << command_text(*back);
    EXPECT_EQ(command_text(*back), text);
  }
  for (std::size_t i = 0; i < kCommandKindCount; ++i)
    if (is_built(i)) {
      EXPECT_TRUE(seen.count(i)) << "no sample of " << kCommandNames[i];
    }
}

// Extents of a paste never wrap: the largest repeats give the saturated
// sums, which every bounds check refuses.
TEST(CommandKinds, PasteExtentsAreComputedWide) {
  PasteRange p;
  p.r0 = 1048575;
  p.c0 = 16383;
  p.src = SheetRect{0, 0, 0, 1, 2};
  p.repeat_rows = 4294967295u;
  p.repeat_cols = 4294967295u;
  EXPECT_EQ(p.tile_rows(), 2u);
  EXPECT_EQ(p.tile_cols(), 3u);
  EXPECT_EQ(p.last_row(), 1048575ull + 2ull * 4294967295ull - 1);
  EXPECT_EQ(p.last_col(), 16383ull + 3ull * 4294967295ull - 1);
  EXPECT_GT(p.block_cells(), 4194304u);
  p.src = SheetRect{0, 0, 0, 4294967295u, 4294967295u};
  EXPECT_EQ(p.block_cells(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(p.last_row(), 1048575ull + 4294967296ull * 4294967295ull - 1);
  p.special = PasteSpecial{};
  p.special->transpose = true;
  p.src = SheetRect{0, 0, 0, 1, 2};
  p.repeat_rows = 1;
  p.repeat_cols = 1;
  EXPECT_EQ(p.tile_rows(), 3u);
  EXPECT_EQ(p.last_row(), 1048575u + 2u);
  p.repeat_rows = 0;
  EXPECT_EQ(p.block_cells(), 0u);
  EXPECT_EQ((Rect{0, 0, 1048575, 16383}.cell_count()), 1048576ull * 16384ull);
  EXPECT_EQ((Rect{5, 0, 1, 0}.cell_count()), 0u);
}

}  // namespace
}  // namespace calc_core

// The sparkline command through the document: the whole list replaced with
// its undo and redo, refusals that change nothing, sparklines moved by a row
// edit and put back by its undo, the marks of cell edits, the sheet's views
// with their numbers and the groups a region carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc_core/dispatch/error.h"
#include "calc_core/document/sparkline_queries.h"
#include "codec/json.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::command;
using testing::expect_cycles;

// The groups text is pasted in as it stands, so it must already be a JSON array: set("[]") gives
// {"type":"setSparklineGroups","sheet":0,"groups":[]}.
std::string set(std::string_view groups, std::uint32_t sheet = 0) {
  return R"({"type":"setSparklineGroups","sheet":)" + std::to_string(sheet) + R"(,"groups":)" + std::string(groups) +
         "}";
}
// These are macros because set("[" LINE_B2 "]") relies on the compiler joining neighbouring string
// literals. Rows and columns count from 0, so row 1, col 1 is B2.
#define LINE_B2 R"({"sparklines":[{"row":1,"col":1,"data":"A1:A3"}]})"
// Claims B2 as well as B3, so a list holding this group after LINE_B2 has two sparklines for one
// cell.
#define COLUMN_B2_B3 R"({"kind":"column","sparklines":[{"row":1,"col":1,"data":"C1:C3"},{"row":2,"col":1,"data":"D1:D3"}]})"

// Puts 1, 2 and 3 in A1:A3, the data of LINE_B2. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
CalcDocument with_numbers() {
  CalcDocument doc;
  for (std::uint32_t r = 0; r < 3; ++r)
    EXPECT_TRUE(doc.workbook.set_input(CellCoord{SheetId{0}, r, 0}, std::to_string(r + 1)));
  return doc;
}

TEST(SparklineCommand, ReplacesTheListWithUndoAndRedo) {
  CalcDocument doc = with_numbers();
  expect_cycles(doc, command(set("[" LINE_B2 "]")), "first groups");
  // Both groups want B2 and the later one gets it. The line group is then left without sparklines
  // and drops out, which is why a single column group is expected below.
  expect_cycles(doc, command(set("[" LINE_B2 "," COLUMN_B2_B3 "]")), "B2 taken by the later group");
  const auto& groups = doc.workbook.sparkline_groups(SheetId{0});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, model_sheet::sparkline::SparklineKind::Column);
  auto done = doc.apply(command(set("[]")));
  ASSERT_TRUE(done);
  // The sheet is listed although it has no group left, since what it shows has changed too.
  EXPECT_EQ(done->patch.sparkline_sheets, (std::vector<SheetId>{SheetId{0}}));
  ASSERT_EQ(done->inverse->kind(), CommandKind::SetSparklineGroups);
  EXPECT_EQ(done->inverse->get<SetSparklineGroups>().groups.size(), 1u) << "the list as it was";
  // Brings the column group back, so that the last cycle has something to remove.
  ASSERT_TRUE(doc.apply(*done->inverse));
  expect_cycles(doc, command(set("[]")), "every group removed");
}

TEST(SparklineCommand, RefusalsChangeNothing) {
  CalcDocument doc = with_numbers();
  ASSERT_TRUE(doc.apply(command(set("[" LINE_B2 "]"))));
  // Taken with a group already in place, so a refusal that cleared the list first would show as a
  // difference.
  const std::string before = testing::snap(doc);
  const struct {
    std::string text;
    std::string_view code, message;
  } cases[] = {
      {set("[" LINE_B2 "]", 9), "unknown_sheet", "unknown sheet 9"},
      {set(R"([{"sparklines":[]}])"), "invalid_rule", "invalid rule: sparkline: a group without sparklines"},
      {set(R"([)" LINE_B2 R"(,{"lineWeight":1584.5,"sparklines":[{"row":0,"col":0,"data":"A1"}]}])"),
       "invalid_rule", "invalid rule: sparkline: line weight"},
      {set(R"([{"sparklines":[{"row":0,"col":0,"data":"SUM("}]}])"), "invalid_rule",
       R"(invalid rule: sparkline: data "SUM(")"},
  };
  // All cases share one document, which works only as long as each refusal leaves it as it was.
  for (const auto& c : cases) {
    auto r = doc.apply(command(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(dispatch::error_code(r.error()), c.code) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message) << c.text;
    EXPECT_EQ(testing::snap(doc), before) << c.text;
  }
}

TEST(SparklineCommand, RowEditsMoveSparklinesAndTheirUndoPutsThemBack) {
  CalcDocument doc = with_numbers();
  ASSERT_TRUE(doc.apply(command(set("[" LINE_B2 "]"))));
  ASSERT_TRUE(doc.apply(command(R"({"type":"addSheet","name":"Other"})")));
  // This sparkline reads Z1 of its own sheet, which the insertion on sheet 0 does not touch. It is
  // there to show that the patch lists sheet 1 all the same.
  ASSERT_TRUE(doc.apply(command(set(R"([{"sparklines":[{"row":0,"col":0,"data":"Z1"}]}])", 1))));
  auto done = doc.apply(command(R"({"type":"insertRows","sheet":0,"at":0,"count":1})"));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(done->patch.sparkline_sheets, (std::vector<SheetId>{SheetId{0}, SheetId{1}}))
      << "a structural edit lists every sheet with groups";
  // One row inserted at the top moves the sparkline from row 1 to row 2 and its data from A1:A3 to
  // A2:A4.
  const auto& moved = doc.workbook.sparkline_groups(SheetId{0})[0].sparklines[0];
  EXPECT_EQ(moved.row, 2u);
  EXPECT_EQ(moved.data, "A2:A4");
  // Row 2 is where the sparkline now stands. Deleting it empties the group, and the group goes
  // with it.
  expect_cycles(doc, command(R"({"type":"deleteRows","sheet":0,"at":2,"count":1})"), "the row of the sparkline");
  EXPECT_TRUE(doc.workbook.sparkline_groups(SheetId{0}).empty());
}

TEST(SparklineCommand, CellEditsMarkTheSheetsThatShowThem) {
  CalcDocument doc = with_numbers();
  ASSERT_TRUE(doc.apply(command(set("[" LINE_B2 "]"))));
  // Row 1, col 0 is A2, inside the data A1:A3; the later edit in F2 lies outside it.
  auto inside = doc.apply(command(R"({"type":"setInput","sheet":0,"row":1,"col":0,"input":"9"})"));
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->patch.sparkline_sheets, (std::vector<SheetId>{SheetId{0}}));
  auto outside = doc.apply(command(R"({"type":"setInput","sheet":0,"row":1,"col":5,"input":"9"})"));
  ASSERT_TRUE(outside);
  EXPECT_TRUE(outside->patch.sparkline_sheets.empty());
}

TEST(SparklineQueries, SheetViewsAndTheRegionsShare) {
  CalcDocument doc = with_numbers();
  EXPECT_EQ(sheet_sparklines(doc, SheetId{0})->size(), 0u);
  // A sheet without groups gives an empty list, while an unknown sheet gives an error.
  ASSERT_FALSE(sheet_sparklines(doc, SheetId{4}));
  EXPECT_EQ(sheet_sparklines(doc, SheetId{4}).error().to_string(), "unknown sheet 4");

  // The first group has sparklines in B2 and B201, the second one in B301.
  ASSERT_TRUE(doc.apply(command(set(R"([{"sparklines":[{"row":1,"col":1,"data":"A1:A3"},)"
                                    R"({"row":200,"col":1,"data":"A1:A2"}]},)"
                                    R"({"sparklines":[{"row":300,"col":1,"data":"A1"}]}])"))));
  auto views = sheet_sparklines(doc, SheetId{0});
  ASSERT_TRUE(views);
  ASSERT_EQ(views->size(), 2u);
  auto text = codec::json::write((*views)[0]);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with(R"({"group":{"kind":"line","sparklines":[{"row":1,"col":1,"data":"A1:A3"},)"));
  // The data has one entry for each sparkline, in the group's order: A1:A3 gives 1, 2, 3 and A1:A2
  // gives 1, 2.
  EXPECT_TRUE(text->ends_with(R"(,"data":[{"values":[1.0,2.0,3.0]},{"values":[1.0,2.0]}]})")) << *text;

  // A block of rows 0-63 shows the first sparkline of the first group only.
  auto region = doc.snapshot(SheetId{0}, 0, 0, 63, 31);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->sparklines.size(), 1u);
  // The group is cut down to the sparklines inside the block: B201 is left out, and its values
  // with it.
  EXPECT_EQ(region->sparklines[0].group.sparklines.size(), 1u);
  ASSERT_EQ(region->sparklines[0].data.size(), 1u);
  EXPECT_EQ(region->sparklines[0].data[0].values.size(), 3u);
  EXPECT_TRUE(doc.snapshot(SheetId{0}, 64, 0, 127, 31)->sparklines.empty());
  // Rows 192 to 319 hold rows 200 and 300, one sparkline from each group, so both groups are
  // carried. Rows 64 to 127 above hold none.
  EXPECT_EQ(doc.snapshot(SheetId{0}, 192, 0, 319, 31)->sparklines.size(), 2u);
}

}  // namespace
}  // namespace calc_core

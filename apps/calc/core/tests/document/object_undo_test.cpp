// Every sheet object a row or column edit moves comes back with its undo:
// each edit (inserting and deleting rows and columns, one block and a run of
// blocks) over each kind of object (pictures of every placement and anchor,
// a slicer, a chart, page breaks), undone and redone, the workbook equal to
// its state before and after at every step. Beside it, the structural
// inverse's table of object kinds names every kind the workbook moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "doc_support.h"
#include "handler_support.h"
#include "handlers/undo_kinds.h"
#include "model_sheet/workbook/sheet_objects.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::command;
using testing::snap;
constexpr SheetId S0{0};

#define MEDIA R"("media":{"contentType":"image/png","data":"iVBORw=="})"

std::string picture(std::string_view anchor, std::string_view edit_as = "") {
  std::string out = R"({"type":"addPicture","sheet":0,"picture":{"id":0,"anchor":)" + std::string(anchor) + "," MEDIA;
  if (!edit_as.empty()) out += R"(,"editAs":")" + std::string(edit_as) + "\"";
  return out + "}}";
}

// Columns 0 to 2, rows 1 to 4, with offsets inside the corner cells.
#define TWO_CELL \
  R"({"type":"twoCell","from":{"col":0,"row":1,"colOffset":9525,"rowOffset":19050},"to":{"col":2,"row":4,"colOffset":28575,"rowOffset":9525}})"
#define ONE_CELL R"({"type":"oneCell","from":{"col":1,"row":2,"colOffset":9525,"rowOffset":0},"width":609600,"height":457200})"
#define ABSOLUTE R"({"type":"absolute","x":95250,"y":190500,"width":609600,"height":457200})"

// A table "Sales" over K21:M26 (away from the edited lines) whose Region
// column feeds the slicer.
void sales_table(CalcDocument& doc) {
  const char* rows[][3] = {{"Region", "Amount", "Flag"}, {"East", "1", "n"}, {"West", "2", "y"},
                           {"east", "3", "n"},         {"North", "4", "y"}, {"West", "5", "n"}};
  for (std::uint32_t r = 0; r < 6; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      EXPECT_TRUE(doc.workbook.set_input(CellCoord{S0, 20 + r, 10 + c}, rows[r][c]));
  EXPECT_TRUE(doc.workbook.set_tables(
      S0, {model_sheet::tables::Table::make(1, "Sales", 20, 10, 25, 12, {"Region", "Amount", "Flag"})}));
}

struct ObjectCase {
  const char* what;
  std::vector<std::string> setup;
  bool table = false;
};

const std::vector<ObjectCase>& object_cases() {
  static const std::vector<ObjectCase> cases = {
      {"two-cell picture, move and size", {picture(TWO_CELL)}},
      {"two-cell picture, move", {picture(TWO_CELL, "move")}},
      {"two-cell picture, fixed", {picture(TWO_CELL, "fixed")}},
      {"one-cell picture", {picture(ONE_CELL)}},
      {"absolute picture", {picture(ABSOLUTE)}},
      {"slicer at D3",
       {R"({"type":"insertSlicers","sheet":0,"sources":[{"kind":"table","table":1,"column":1}],)"
        R"("anchor":{"type":"oneCell","from":{"col":3,"row":2},"width":1828800,"height":2524125}})"},
       true},
      {"chart",
       {R"({"type":"addChart","sheet":0,"id":1,"anchor":)" TWO_CELL
        R"(,"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})"}},
      {"page breaks",
       {R"({"type":"setPageBreaks","sheet":0,"axis":"rows","breaks":[1,2,3]})",
        R"({"type":"setPageBreaks","sheet":0,"axis":"cols","breaks":[1,2,3]})"}},
  };
  return cases;
}

const struct {
  const char* what;
  const char* json;
} kEdits[] = {
    {"insert rows at 0", R"({"type":"insertRows","sheet":0,"at":0,"count":1})"},
    {"insert rows at 2", R"({"type":"insertRows","sheet":0,"at":2,"count":2})"},
    {"delete rows at 0", R"({"type":"deleteRows","sheet":0,"at":0,"count":1})"},
    {"delete rows at 2", R"({"type":"deleteRows","sheet":0,"at":2,"count":1})"},
    {"delete rows 1 to 4", R"({"type":"deleteRows","sheet":0,"at":1,"count":4})"},
    {"insert cols at 0", R"({"type":"insertCols","sheet":0,"at":0,"count":1})"},
    {"insert cols at 1", R"({"type":"insertCols","sheet":0,"at":1,"count":3})"},
    {"delete cols at 0", R"({"type":"deleteCols","sheet":0,"at":0,"count":1})"},
    {"delete cols 1 to 3", R"({"type":"deleteCols","sheet":0,"at":1,"count":3})"},
    {"a run of row deletions",
     R"({"type":"compound","commands":[{"type":"deleteRows","sheet":0,"at":3,"count":1},)"
     R"({"type":"deleteRows","sheet":0,"at":1,"count":1}]})"},
    {"a run of column insertions",
     R"({"type":"compound","commands":[{"type":"insertCols","sheet":0,"at":2,"count":1},)"
     R"({"type":"insertCols","sheet":0,"at":0,"count":1}]})"},
};

TEST(ObjectUndo, EveryLineEditPutsEveryObjectBackAtItsAnchor) {
  for (const ObjectCase& object : object_cases()) {
    for (const auto& edit : kEdits) {
      const std::string what = std::string(object.what) + ", " + edit.what;
      CalcDocument doc;
      if (object.table) sales_table(doc);
      for (const std::string& step : object.setup) {
        auto set = doc.apply(command(step));
        ASSERT_TRUE(set) << what << ": " << set.error().to_string();
      }
      const std::string before = snap(doc);
      auto done = doc.apply(command(edit.json));
      ASSERT_TRUE(done && done->inverse) << what << ": " << (done ? "" : done.error().to_string());
      const std::string after = snap(doc);
      CalcCommand undo = *done->inverse;
      for (int cycle = 1; cycle <= 3; ++cycle) {
        auto undone = doc.apply(undo, true);
        ASSERT_TRUE(undone && undone->inverse) << what << " undo " << cycle;
        ASSERT_EQ(snap(doc), before) << what << " undo " << cycle;
        auto redone = doc.apply(*undone->inverse, true);
        ASSERT_TRUE(redone && redone->inverse) << what << " redo " << cycle;
        ASSERT_EQ(snap(doc), after) << what << " redo " << cycle;
        undo = *redone->inverse;
      }
    }
  }
}

// The fault as it was seen: a picture over columns 0 to 2 that moves with
// its cells, the first column deleted and the deletion undone, is back over
// columns 0 to 2; the undo names the sheet's pictures in its patch.
TEST(ObjectUndo, AMovingPictureComesBackOverItsColumns) {
  CalcDocument doc;
  ASSERT_TRUE(doc.apply(command(picture(TWO_CELL, "move"))));
  const model_sheet::ChartAnchor was = doc.workbook.pictures(S0).front().anchor;
  auto done = doc.apply(command(R"({"type":"deleteCols","sheet":0,"at":0,"count":1})"));
  ASSERT_TRUE(done && done->inverse);
  auto undone = doc.apply(*done->inverse, true);
  ASSERT_TRUE(undone) << undone.error().to_string();
  EXPECT_EQ(doc.workbook.pictures(S0).front().anchor, was);
  EXPECT_EQ(undone->patch.picture_sheets, (std::vector<SheetId>{S0}));
}

// A kind the workbook moves with its lines and the structural inverse does
// not take back would be lost by the first undo: every kind of the
// workbook's table is named by the inverse's table, and no other.
TEST(ObjectUndo, TheInverseKnowsEveryKindTheWorkbookMoves) {
  std::vector<std::string_view> moved;
  for (const model_sheet::SheetObjectKind& k : model_sheet::sheet_object_kinds()) moved.push_back(k.name);
  std::vector<std::string_view> restored = handlers::structural_undo_kinds();
  std::ranges::sort(moved);
  std::ranges::sort(restored);
  EXPECT_EQ(restored, moved);
}

}  // namespace
}  // namespace calc_core

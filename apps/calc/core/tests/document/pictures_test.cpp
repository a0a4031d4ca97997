// The picture commands through the document: each edit's undo and redo, the
// inverse that holds the whole list with its image bytes shared, the patch,
// the refusals that change nothing, and the pictures of a deleted sheet
// coming back with its undo; moves in the stacking order the sheet's charts
// share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_support.h"
#include "model_sheet/chart/stacking.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::command;
using testing::expect_cycles;
using testing::snap;

// The two macros hold bare JSON members without enclosing braces. Adjacent string literals join
// them into a picture object, so a literal comma has to stand between them wherever both are used.
#define MEDIA R"("media":{"contentType":"image/png","data":"iVBORw=="})"
// The anchor's kind matters to FormatDetails, which starts from a one-cell anchor and expects a
// placement to turn it into a two-cell one.
#define ONE_CELL R"("anchor":{"type":"oneCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"width":609600,"height":457200})"

// The id is a request: a free one is kept, a taken one is replaced. The closing braces end the
// picture and then the command, so nothing can be appended to the result.
std::string add(std::uint32_t id, std::uint32_t sheet = 0) {
  return R"({"type":"addPicture","sheet":)" + std::to_string(sheet) + R"(,"picture":{"id":)" + std::to_string(id) +
         "," ONE_CELL "," MEDIA "}}";
}

// The ids come in the order of the sheet's own list, unsorted, so comparing them checks the order
// as well as the membership.
std::vector<std::uint32_t> ids(const CalcDocument& doc, std::uint32_t sheet = 0) {
  std::vector<std::uint32_t> out;
  for (const model_sheet::Picture& p : doc.workbook.pictures(SheetId{sheet})) out.push_back(p.id);
  return out;
}

// Pictures go in through the addPicture command, not straight into the workbook. Give distinct
// ids, since a repeated one would be renumbered. The check is an EXPECT because ASSERT returns
// without a value and can't be used in a function that returns one.
CalcDocument with_pictures(std::initializer_list<std::uint32_t> given) {
  CalcDocument doc;
  for (std::uint32_t id : given) EXPECT_TRUE(doc.apply(command(add(id))));
  return doc;
}

// A free id is kept even when it leaves a gap (1, 2, 7), while a taken one gives way: asking for 2
// beside 1 and 2 yields 3. The second half uses a new document so that the 7 has no bearing on the
// id assigned.
TEST(PictureCommands, AddKeepsOrAssignsIds) {
  CalcDocument doc = with_pictures({1, 2});
  expect_cycles(doc, command(add(7)), "add 7");
  EXPECT_EQ(ids(doc), (std::vector<std::uint32_t>{1, 2, 7}));
  CalcDocument again = with_pictures({1, 2});
  auto done = again.apply(command(add(2)));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(ids(again), (std::vector<std::uint32_t>{1, 2, 3}));
  // The command gives no name, so the document makes one, and its number is 3, not the 2 that was
  // asked for.
  EXPECT_EQ(again.workbook.pictures(SheetId{0}).back().name, "Picture 3");
  EXPECT_EQ(done->patch.picture_sheets, (std::vector<SheetId>{SheetId{0}}));
  // The inverse of an add is not a removal but the list as it stood before: two pictures, without
  // the third.
  ASSERT_EQ(done->inverse->kind(), CommandKind::RestorePictures);
  // The inverse shares the image bytes with the sheet's pictures.
  const auto& held = done->inverse->get<RestorePictures>().pictures;
  ASSERT_EQ(held.size(), 2u);
  // Pointers are compared, not bytes, because a copy of the image would have equal bytes and pass.
  EXPECT_EQ(held[0].media.data.get(), again.workbook.pictures(SheetId{0})[0].media.data.get());
}

TEST(PictureCommands, EditsWithUndoAndRedo) {
  const struct {
    const char* what;
    const char* json;
  } cases[] = {
      {"anchor", R"({"type":"setPictureAnchor","sheet":0,"id":2,"anchor":{"type":"absolute","x":0,"y":0,"width":9525,"height":9525}})"},
      {"remove", R"({"type":"removePicture","sheet":0,"id":1})"},
      {"alt text", R"({"type":"setPictureFormat","sheet":0,"id":2,"format":{"descr":"A cat"}})"},
      {"crop", R"({"type":"setPictureFormat","sheet":0,"id":2,"format":{"crop":{"left":25000}}})"},
      {"line", R"({"type":"setPictureFormat","sheet":0,"id":2,"format":{"line":{"color":{"kind":"rgb","value":"FF0000"},"width":12700}}})"},
      {"transparency", R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{"transparency":50}})"},
      {"to front", R"({"type":"reorderPicture","sheet":0,"id":1,"to":"front"})"},
      {"restore empty", R"({"type":"restorePictures","sheet":0,"pictures":[]})"},
  };
  // Each case gets its own document, so pictures 1 and 2 exist whatever the case before removed.
  // The reorder moves picture 1 because 2 already lies on top, and a move that changes nothing
  // would leave no edit to cycle.
  for (const auto& c : cases) {
    CalcDocument doc = with_pictures({1, 2});
    expect_cycles(doc, command(c.json), c.what);
  }
}

// The steps build on one another in a single document: the line must be set first, or the noLine
// step would have nothing to clear.
TEST(PictureCommands, FormatDetails) {
  CalcDocument doc = with_pictures({1});
  ASSERT_TRUE(doc.apply(command(
      R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{"line":{"color":{"kind":"rgb","value":"FF0000"},"width":12700}}})")));
  // noLine wins over a line given beside it.
  ASSERT_TRUE(doc.apply(command(
      R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{"noLine":true,"line":{"color":{"kind":"auto"},"width":1}}})")));
  // Both lines are gone: the red one stored before and the automatic one given in the same format
  // as noLine.
  EXPECT_FALSE(doc.workbook.pictures(SheetId{0})[0].line);
  // A placement on a one-cell picture: two-cell over the same pixels.
  const auto px = doc.workbook.anchor_px(SheetId{0}, doc.workbook.pictures(SheetId{0})[0].anchor);
  // The pixel rectangle is read before this command, as the command replaces the anchor it is
  // computed from.
  ASSERT_TRUE(doc.apply(command(R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{"placement":"fixed"}})")));
  // The reference is bound only after the edit, so it names the picture as now stored and not an
  // element of a list the edit may have replaced.
  const model_sheet::Picture& p = doc.workbook.pictures(SheetId{0})[0];
  EXPECT_TRUE(std::holds_alternative<model_sheet::ChartAnchor::TwoCell>(p.anchor.value));
  EXPECT_EQ(p.edit_as, model_sheet::picture::Placement::Fixed);
  // Changing the kind of anchor must not move or resize the picture on screen.
  EXPECT_EQ(doc.workbook.anchor_px(SheetId{0}, p.anchor), px);
  // An empty format stores the list again and succeeds with an inverse.
  auto same = doc.apply(command(R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{}})"));
  ASSERT_TRUE(same && same->inverse);
}

// One document serves all cases, and each is compared with the same first snapshot, so a refusal
// that left a trace would show at once.
TEST(PictureCommands, RefusalsChangeNothing) {
  CalcDocument doc = with_pictures({1});
  const std::string before = snap(doc);
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"type":"removePicture","sheet":0,"id":9})", "invalid range"},
      {R"({"type":"reorderPicture","sheet":0,"id":9,"to":"front"})", "invalid range"},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"back","kind":"chart"})", "invalid range"},
      {R"({"type":"setPictureAnchor","sheet":0,"id":9,"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1}})", "invalid range"},
      {R"({"type":"setPictureFormat","sheet":0,"id":9,"format":{}})", "invalid range"},
      {R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{"transparency":150}})", "invalid chart: invalid picture format"},
      {R"({"type":"setPictureAnchor","sheet":0,"id":1,"anchor":{"type":"absolute","x":0,"y":0,"width":-1,"height":1}})", "invalid chart: invalid anchor"},
      {R"({"type":"removePicture","sheet":4,"id":1})", "unknown sheet 4"},
      {R"({"type":"addPicture","sheet":0,"picture":{"id":0,)" ONE_CELL R"(,"media":{"contentType":"text/html","data":"PGI+"}}})",
       "invalid chart: unsupported picture type \"text/html\""},
      {R"({"type":"restorePictures","sheet":0,"pictures":[{"id":3,)" ONE_CELL "," MEDIA R"(},{"id":3,)" ONE_CELL "," MEDIA "}]}",
       "invalid chart: duplicate picture id 3"},
  };
  // Two cases differ from their look-alikes. Id 1 with kind "chart" is refused although picture 1
  // exists, because the sheet has no chart. A duplicate id is an error in restorePictures, whereas
  // addPicture assigns another.
  for (const auto& c : cases) {
    auto done = doc.apply(command(c.json));
    ASSERT_FALSE(done) << c.json;
    EXPECT_EQ(done.error().to_string(), c.error) << c.json;
    EXPECT_EQ(snap(doc), before) << c.json;
  }
  // A reorder that moves nothing is no edit.
  for (const char* to : {"forward", "front", "backward", "back"}) {
    // With a single object on the sheet none of the four directions has anything to pass. The
    // command still succeeds, and changed_nothing is what tells it from a real edit.
    auto still = doc.apply(command(std::string(R"({"type":"reorderPicture","sheet":0,"id":1,"to":")") + to + "\"}"));
    ASSERT_TRUE(still) << to;
    EXPECT_TRUE(CalcDocument::changed_nothing(*still)) << to;
    EXPECT_EQ(snap(doc), before) << to;
  }
}

// The sheet's objects bottom first, as "p1 c1 …".
std::string stack(const CalcDocument& doc) {
  const model_sheet::SheetData& d = doc.workbook.sheet_data(SheetId{0});
  std::string out;
  // The index counts within the list of its own kind, so the kind must be looked at before the id
  // is fetched. The letter keeps a picture and a chart with the same id apart.
  for (const auto& [kind, i] : model_sheet::chart::stacking_order(d)) {
    if (!out.empty()) out += ' ';
    out += kind == model_sheet::chart::DrawingKind::Chart ? "c" + std::to_string(d.charts[i].id)
                                                         : "p" + std::to_string(d.pictures[i].id);
  }
  return out;
}

// Picture 1 and chart 1 share the number 1, so a command's "kind" decides which of them moves.
// From "p1 c1 p2", picture 2 going backward passes the chart and gives "p1 p2 c1", while the chart
// going to the back gives "c1 p1 p2".
TEST(PictureCommands, ReorderCrossesCharts) {
  const std::string chart =
      R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":4,"row":1},"to":{"col":9,"row":12}},)"
      R"("chart":{"kind":{"type":"line","grouping":"standard","markers":false}}})";
  // The chart starts in the middle, and each expected order puts it first or last. Its position
  // therefore changes even when a picture is the object moved.
  const struct {
    const char* json;
    const char* stack;
    bool charts_too;  // the charts' positions change with the move
  } cases[] = {
      {R"({"type":"reorderPicture","sheet":0,"id":2,"to":"backward"})", "p1 p2 c1", true},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"front"})", "c1 p2 p1", true},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"forward"})", "c1 p1 p2", true},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"back","kind":"chart"})", "c1 p1 p2", true},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"front","kind":"chart"})", "p1 p2 c1", true},
      {R"({"type":"reorderPicture","sheet":0,"id":2,"to":"back"})", "p2 p1 c1", true},
  };
  for (const auto& c : cases) {
    // A picture, a chart over it and a picture over both: each new object on top.
    CalcDocument doc;
    ASSERT_TRUE(doc.apply(command(add(1))));
    ASSERT_TRUE(doc.apply(command(chart)));
    ASSERT_TRUE(doc.apply(command(add(2))));
    // The expected orders below hold only from this start, so it is checked before the move.
    ASSERT_EQ(stack(doc), "p1 c1 p2");
    const std::string before = snap(doc);
    auto done = doc.apply(command(c.json));
    ASSERT_TRUE(done) << c.json << ": " << done.error().to_string();
    EXPECT_EQ(stack(doc), c.stack) << c.json;
    // The picture list is reported even when the command moves the chart, since the pictures'
    // positions shift with it.
    EXPECT_EQ(done->patch.picture_sheets, (std::vector<SheetId>{SheetId{0}})) << c.json;
    EXPECT_EQ(done->patch.chart_sheets, c.charts_too ? std::vector<SheetId>{SheetId{0}} : std::vector<SheetId>{})
        << c.json;
    ASSERT_TRUE(done->inverse);
    // A RestorePictures holds pictures only. Once the charts' positions change too, the inverse
    // has to be a Compound.
    EXPECT_EQ(done->inverse->kind(), c.charts_too ? CommandKind::Compound : CommandKind::RestorePictures) << c.json;
    auto undone = doc.apply(*done->inverse, true);
    ASSERT_TRUE(undone) << undone.error().to_string();
    EXPECT_EQ(stack(doc), "p1 c1 p2") << c.json;
    // The snapshot includes positions, as the end of this test confirms, so equality here also
    // covers what the order alone can't show.
    EXPECT_EQ(snap(doc), before) << c.json;
  }
  // Undone and redone, the order and every position come back each time.
  CalcDocument doc;
  ASSERT_TRUE(doc.apply(command(add(1))));
  ASSERT_TRUE(doc.apply(command(chart)));
  expect_cycles(doc, command(R"({"type":"reorderPicture","sheet":0,"id":1,"to":"front"})"), "front over a chart");
  // The snapshot carries each object's position.
  EXPECT_NE(snap(doc).find(R"("zIndex":1)"), std::string::npos) << snap(doc);
}

TEST(PictureCommands, DeletedSheetComesBackWithItsPictures) {
  CalcDocument doc;
  ASSERT_TRUE(doc.apply(command(R"({"type":"addSheet","name":"Two"})")));
  // The ids 4 and 9 leave gaps on purpose of the check: pictures renumbered on their way back
  // would not match.
  ASSERT_TRUE(doc.apply(command(add(4, 1))));
  ASSERT_TRUE(doc.apply(command(add(9, 1))));
  const std::string before = snap(doc);
  auto done = doc.apply(command(R"({"type":"deleteSheet","sheet":1})"));
  ASSERT_TRUE(done) << done.error().to_string();
  auto undone = doc.apply(*done->inverse, true);
  ASSERT_TRUE(undone) << undone.error().to_string();
  EXPECT_EQ(snap(doc), before);
  // The sheet is looked up by its old id 1, so it must return under that id with its pictures in
  // their old order.
  EXPECT_EQ(ids(doc, 1), (std::vector<std::uint32_t>{4, 9}));
}

}  // namespace
}  // namespace calc_core

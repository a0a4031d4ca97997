// The tracking of the note, comment, author and hyperlink commands: the undo
// entries they make (carrying only the lists they change, sharing the lists'
// buffers), the sheet lists of their patches and the cells they refresh, and
// the restore of a deleted sheet's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations_fixture.h"
#include "calc_core/command/all.h"
#include "describe.h"
#include "doc_support.h"
#include "document/handlers.h"
#include "document/inverse.h"
#include "handler_support.h"

namespace calc_core {
namespace {

namespace ann = model_sheet::annotations;
using testing::annotated_book;
using testing::at;
using testing::command;
using testing::describe;
using testing::json;

// The sheet's three lists as one JSON text.
std::string lists(const CalcDocument& doc, std::uint32_t sheet = 0) {
  const SheetId id{sheet};
  return json(SheetAnnotations{id, {doc.workbook.notes(id).begin(), doc.workbook.notes(id).end()},
                               {doc.workbook.threads(id).begin(), doc.workbook.threads(id).end()},
                               {doc.workbook.hyperlinks(id).begin(), doc.workbook.hyperlinks(id).end()}});
}

// The refreshed cells of a patch as "sheet:row,col" texts.
std::vector<std::string> refreshed(const CalcPatch& patch) {
  std::vector<std::string> out;
  for (const SheetCells& s : patch.cells)
    for (const CellView& v : s.cells)
      out.push_back(std::to_string(s.sheet.id) + ":" + std::to_string(v.row) + "," + std::to_string(v.col));
  return out;
}

TEST(AnnotationTracking, UndoEntriesPatchesAndRefreshedCells) {
  struct Case {
    const char* what;
    const char* command;
    const char* inverse;
    std::vector<std::string> cells;
    std::vector<std::uint32_t> sheets;  // of the patch's annotations records
    bool persons;
  };
  const Case cases[] = {
      {"a new thread", R"({"type":"addComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"a"},"date":"d"})",
       "restoreAnnotations", {"0:0,0"}, {0}, false},
      {"resolving refreshes the cell", R"({"type":"resolveThread","sheet":0,"row":2,"col":2,"resolved":true})",
       "restoreAnnotations", {"0:2,2"}, {0}, false},
      {"an edited text refreshes no cell", R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"x"})",
       "restoreAnnotations", {}, {0}, false},
      {"a note replaced by a thread", R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"a"},"date":"d"})",
       "restoreAnnotations", {"0:1,1", "0:4,0"}, {0}, false},
      {"a new person", R"({"type":"setUser","name":"Zoe","initials":""})", "restorePersons", {}, {}, true},
      {"inserted rows: the sheet reloads, no cells", R"({"type":"insertRows","sheet":0,"at":0,"count":2})",
       "compound[deleteRows;restoreAnnotations;]", {}, {0}, false},
      {"a whole-column link marks no cell",
       R"({"type":"setHyperlink","sheet":1,"r0":0,"c0":0,"r1":1048575,"c1":0,"target":{"kind":"url","url":"u"}})",
       "compound[restoreCols;restoreAnnotations;]", {}, {1}, false},
      {"a link with a text writes and marks its cells",
       R"({"type":"setHyperlink","sheet":1,"r0":0,"c0":0,"r1":0,"c1":1,"target":{"kind":"url","url":"u"},"text":"go"})",
       "compound[restoreStyles;clearRange;restoreAnnotations;]", {"1:0,0", "1:0,1"}, {1},
       false},
      {"deleting a sheet with notes", R"({"type":"deleteSheet","sheet":0})", "", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalcDocument doc = annotated_book();
    auto done = doc.apply(command(c.command));
    ASSERT_TRUE(done) << done.error().to_string();
    if (*c.inverse) {
      EXPECT_EQ(describe(done->inverse), c.inverse);
    }
    std::vector<std::string> cells = refreshed(done->patch);
    if (std::string(c.what) == "a link with a text writes and marks its cells") {
      EXPECT_EQ(cells, c.cells);
      for (const SheetCells& s : done->patch.cells)
        for (const CellView& v : s.cells) EXPECT_TRUE(v.link);
    } else {
      EXPECT_EQ(cells, c.cells);
    }
    std::vector<std::uint32_t> sheets;
    for (const SheetAnnotations& a : done->patch.annotations) sheets.push_back(a.sheet.id);
    EXPECT_EQ(sheets, c.sheets);
    EXPECT_EQ(done->patch.persons.has_value(), c.persons);
  }
}

// A note moved without a structural edit refreshes its old and new cell;
// the undo of the restore is the restore of the lists before it.
TEST(AnnotationTracking, AMovedNoteRefreshesBothCells) {
  CalcDocument doc = annotated_book();
  std::vector<ann::Note> notes(doc.workbook.notes(SheetId{0}).begin(), doc.workbook.notes(SheetId{0}).end());
  const std::string before = lists(doc);
  notes[0].col = 7;
  RestoreAnnotations moved{0, notes, std::nullopt, std::nullopt};
  auto done = doc.apply(CalcCommand{moved}, true);
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(refreshed(done->patch), (std::vector<std::string>{"0:1,1", "0:1,7"}));
  ASSERT_TRUE(done->inverse);
  EXPECT_EQ(describe(done->inverse), "restoreAnnotations");
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(lists(doc), before);
}

// The undo entry of a change to one list carries that list only, so the
// entries of edits beside many threads stay small.
TEST(AnnotationTracking, UndoEntriesCarryOnlyTheChangedLists) {
  CalcDocument doc = annotated_book();
  auto done = doc.apply(command(R"({"type":"setNote","sheet":0,"row":9,"col":9,"text":[]})"));
  ASSERT_TRUE(done && done->inverse);
  const auto* restore = done->inverse->get_if<RestoreAnnotations>();
  ASSERT_TRUE(restore);
  EXPECT_TRUE(restore->notes);
  EXPECT_FALSE(restore->threads);
  EXPECT_FALSE(restore->hyperlinks);
  EXPECT_EQ(command_text(*done->inverse).find("threads"), std::string::npos);
}

// The lists are shared buffers: a command beside them copies none (its
// before-state shares them), the undo entry of a note change keeps the very
// list the sheet held, and undo hands it back; each step of 20 undo/redo
// cycles leaves the lists as they were after the command or before it.
TEST(AnnotationTracking, CommandsShareTheListsTheyDoNotChange) {
  CalcDocument doc = annotated_book();
  const model_sheet::SheetData& sheet = doc.workbook.sheet_data(SheetId{0});
  const model_sheet::SheetData kept = sheet;

  auto typed = doc.apply(command(R"({"type":"setInput","sheet":0,"row":20,"col":0,"input":"x"})"));
  ASSERT_TRUE(typed && typed->inverse);
  EXPECT_TRUE(sheet.notes.shares_buffer(kept.notes));
  EXPECT_TRUE(sheet.threads.shares_buffer(kept.threads));
  EXPECT_TRUE(sheet.hyperlinks.shares_buffer(kept.hyperlinks));
  EXPECT_EQ(command_text(*typed->inverse).find("restoreAnnotations"), std::string::npos);
  EXPECT_TRUE(typed->patch.annotations.empty());

  const std::string before = lists(doc);
  auto done = doc.apply(command(R"({"type":"setNote","sheet":0,"row":9,"col":9,"text":[{"text":"new"}]})"));
  ASSERT_TRUE(done && done->inverse);
  const std::string after = lists(doc);
  EXPECT_TRUE(sheet.threads.shares_buffer(kept.threads));
  EXPECT_TRUE(sheet.hyperlinks.shares_buffer(kept.hyperlinks));
  const auto* restore = done->inverse->get_if<RestoreAnnotations>();
  ASSERT_TRUE(restore && restore->notes);
  EXPECT_TRUE(restore->notes->shares_buffer(kept.notes));
  // The patch hands the page the sheet's own lists.
  ASSERT_EQ(done->patch.annotations.size(), 1u);
  EXPECT_TRUE(done->patch.annotations[0].notes.shares_buffer(sheet.notes));
  EXPECT_TRUE(done->patch.annotations[0].threads.shares_buffer(kept.threads));

  const CalcCommand undo = *done->inverse;
  const model_sheet::SharedList<ann::Note> changed = sheet.notes;
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    auto undone = doc.apply(undo, true);
    ASSERT_TRUE(undone && undone->inverse) << (undone ? "" : undone.error().to_string());
    EXPECT_EQ(lists(doc), before);
    EXPECT_TRUE(sheet.notes.shares_buffer(kept.notes));
    EXPECT_TRUE(sheet.threads.shares_buffer(kept.threads));
    auto redone = doc.apply(*undone->inverse, true);
    ASSERT_TRUE(redone && redone->inverse);
    EXPECT_EQ(lists(doc), after);
    EXPECT_TRUE(sheet.notes.shares_buffer(changed));
    EXPECT_EQ(command_text(*redone->inverse), command_text(undo));
  }
  // The copy taken at the start never saw any of it.
  EXPECT_EQ(kept.notes.size(), 2u);
}

// The undo of a sheet deletion brings the sheet back before its lists.
TEST(AnnotationTracking, SheetDeletionRestoresTheSheetThenItsLists) {
  CalcDocument doc = annotated_book();
  const std::string before = lists(doc);
  auto done = doc.apply(command(R"({"type":"deleteSheet","sheet":0})"));
  ASSERT_TRUE(done) << done.error().to_string();
  const auto* steps = inverse::compound_commands(*done->inverse);
  ASSERT_TRUE(steps);
  ASSERT_GE(steps->size(), 2u);
  EXPECT_EQ(steps->back().kind(), CommandKind::RestoreAnnotations);
  auto undone = doc.apply(*done->inverse, true);
  ASSERT_TRUE(undone) << undone.error().to_string();
  EXPECT_EQ(lists(doc), before);
}

// The restore itself: all three lists checked before any is stored; a
// missing sheet takes empty lists only.
TEST(AnnotationTracking, RestoreAnnotationsRefusesWhole) {
  CalcDocument doc = annotated_book();
  const std::string before = lists(doc);
  RestoreAnnotations two_notes{0, std::vector<ann::Note>{ann::Note{0, 0}, ann::Note{0, 0}}, {}, {}};
  auto refused = doc.apply(CalcCommand{two_notes}, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid annotation: two notes on one cell");
  RestoreAnnotations bad_link{0, std::vector<ann::Note>{ann::Note{7, 7}}, {}, std::vector<ann::Hyperlink>{ann::Hyperlink{5, 0, 4, 0}}};
  refused = doc.apply(CalcCommand{bad_link}, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid annotation: invalid hyperlink range");
  model_sheet::Thread no_id;
  RestoreAnnotations bad_thread{0, std::vector<ann::Note>{ann::Note{7, 7}}, std::vector<model_sheet::Thread>{no_id}, {}};
  // The handler alone, without the road's roll-back: the notes stored
  // before the refused threads are put back.
  auto handled = handlers::apply_cmd(doc, CalcCommand{bad_thread});
  ASSERT_FALSE(handled);
  EXPECT_EQ(handled.error().to_string(), "invalid annotation: comment without id");
  EXPECT_EQ(lists(doc), before);
  EXPECT_TRUE(doc.apply(CalcCommand{RestoreAnnotations{5, std::vector<ann::Note>{}, {}, {}}}, true));
  auto missing = doc.apply(CalcCommand{RestoreAnnotations{5, std::vector<ann::Note>{ann::Note{}}, {}, {}}}, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "unknown sheet 5");
}

}  // namespace
}  // namespace calc_core

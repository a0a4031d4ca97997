// Note, comment, author and hyperlink commands through the document's
// command road: what each leaves, its refusals, its undo and redo, and the
// tracking that makes their undo entries, sheet lists and refreshed cells;
// the two annotation queries with their replies' JSON.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "describe.h"
#include "document/handlers.h"
#include "document/inverse.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

namespace ann = model_sheet::annotations;
using testing::at;
using testing::command;
using testing::describe;
using testing::json;

// Sheet1 (0) and Sheet2 (1); on Sheet1 a note by Ann on B2 whose text
// begins with her name, a hidden note without author on A5, a thread with
// two replies on C3, a link over D4:E5 shown in the hyperlink look, and
// the persons Ann and Anna.
CalcDocument fixture() {
  CalcDocument doc;
  EXPECT_TRUE(doc.workbook.add_sheet("Sheet2"));
  model_sheet::Workbook& wb = doc.workbook;
  ann::Note b2{1, 1, "Ann", {ann::NoteRun{"Ann:\r\nHello", {}}}, true, ann::NoteBounds{10, -5, 100, 60}};
  ann::Note a5{4, 0, "", {ann::NoteRun{"plain", {}}}, false, std::nullopt};
  EXPECT_TRUE(wb.set_notes(SheetId{0}, {b2, a5}));
  model_sheet::Thread t;
  t.id = "{T}";
  t.row = 2;
  t.col = 2;
  t.author = ann::Person::make("Bob", "B");
  t.date = "2024-01-01T00:00:00";
  t.text = "first";
  t.replies = {ann::Reply{"{R1}", ann::Person::make("Cy", ""), "d", "one", {}},
               ann::Reply{"{R2}", ann::Person::make("Cy", ""), "d", "two", {}}};
  EXPECT_TRUE(wb.set_threads(SheetId{0}, {t}));
  ann::Hyperlink link{3, 3, 4, 4, ann::LinkTarget{ann::LinkTarget::Url{"https://example.com"}}, "site", std::nullopt};
  EXPECT_TRUE(wb.set_hyperlinks(SheetId{0}, {link}));
  model_sheet::CellStyle look;
  look.font.color = core_model::Color::theme(core_model::ThemeColorSlot::Hyperlink);
  look.font.underline = core_model::Underline::Single;
  const StyleId id = wb.intern_style(look);
  for (std::uint32_t r = 3; r <= 4; ++r)
    for (std::uint32_t c = 3; c <= 4; ++c) EXPECT_TRUE(wb.set_style(at(0, r, c), id));
  wb.set_persons({ann::Person::make("Ann", "A"), ann::Person::make("Anna", "")});
  return doc;
}

// The sheet's three lists as one JSON text.
std::string lists(const CalcDocument& doc, std::uint32_t sheet = 0) {
  const SheetId id{sheet};
  return json(SheetAnnotations{id, {doc.workbook.notes(id).begin(), doc.workbook.notes(id).end()},
                               {doc.workbook.threads(id).begin(), doc.workbook.threads(id).end()},
                               {doc.workbook.hyperlinks(id).begin(), doc.workbook.hyperlinks(id).end()}});
}

// Commands that change something: each applied, then undone and redone 20
// times with the workbook as before or after at every step (the style
// table aside: interned styles stay) and an undo entry that does not grow.
TEST(AnnotationCommands, EachUndoesAndRedoesTwentyTimes) {
  const std::pair<const char*, const char*> cases[] = {
      {"setNote new", R"({"type":"setNote","sheet":0,"row":9,"col":9,"text":[{"text":"new"}]})"},
      {"setNote over", R"({"type":"setNote","sheet":0,"row":1,"col":1,"text":[{"text":"x"}],"author":""})"},
      {"deleteNote", R"({"type":"deleteNote","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9})"},
      {"showHideNote", R"({"type":"showHideNote","sheet":0,"row":1,"col":1})"},
      {"convertNotesToComments",
       R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"Me"},"date":"2024-02-02"})"},
      {"addComment", R"({"type":"addComment","sheet":0,"row":0,"col":0,"text":"hi @Ann","author":{"name":"Me"},"date":"d"})"},
      {"replyComment", R"({"type":"replyComment","sheet":0,"row":2,"col":2,"text":"@Bob ok","author":{"name":"Me"},"date":"d"})"},
      {"editComment", R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{R2}","text":"@Cy two"})"},
      {"deleteReply", R"({"type":"deleteReply","sheet":0,"row":2,"col":2,"id":"{R1}"})"},
      {"deleteThread", R"({"type":"deleteThread","sheet":0,"r0":2,"c0":2,"r1":2,"c1":2})"},
      {"resolveThread", R"({"type":"resolveThread","sheet":0,"row":2,"col":2,"resolved":true})"},
      {"setUser", R"({"type":"setUser","name":" Zoe ","initials":"Z"})"},
      {"setUser initials", R"({"type":"setUser","name":"Ann","initials":"AX"})"},
      {"setHyperlink", R"({"type":"setHyperlink","sheet":0,"r0":6,"c0":0,"r1":7,"c1":1,"target":{"kind":"location","location":"Sheet2!A1"},"text":"=go"})"},
      {"removeHyperlink", R"({"type":"removeHyperlink","sheet":0,"r0":3,"c0":3,"r1":3,"c1":3})"},
  };
  for (const auto& [what, text] : cases) {
    CalcDocument doc = fixture();
    testing::expect_cycles(doc, command(text), what, testing::sheets_snapshot);
  }
}

// What each command leaves in the sheet's lists (or the persons).
TEST(AnnotationCommands, WhatEachCommandLeaves) {
  struct Case {
    const char* what;
    const char* command;
    std::function<void(const CalcDocument&)> check;
  };
  const Case cases[] = {
      {"setNote with text only on a new cell: empty author, hidden, no box",
       R"({"type":"setNote","sheet":0,"row":9,"col":9,"text":[{"text":"n"}]})",
       [](const CalcDocument& d) {
         const ann::Note* n = d.workbook.note_at(at(0, 9, 9));
         ASSERT_TRUE(n);
         EXPECT_EQ(*n, (ann::Note{9, 9, "", {ann::NoteRun{"n", {}}}, false, std::nullopt}));
       }},
      {"setNote with text only keeps author, visibility and box",
       R"({"type":"setNote","sheet":0,"row":1,"col":1,"text":[{"text":"n"}]})",
       [](const CalcDocument& d) {
         const ann::Note* n = d.workbook.note_at(at(0, 1, 1));
         ASSERT_TRUE(n);
         EXPECT_EQ(n->author, "Ann");
         EXPECT_TRUE(n->visible);
         EXPECT_EQ(n->bounds, (ann::NoteBounds{10, -5, 100, 60}));
         EXPECT_EQ(n->plain_text(), "n");
       }},
      {"setNote with an empty author clears it",
       R"({"type":"setNote","sheet":0,"row":1,"col":1,"text":[],"author":""})",
       [](const CalcDocument& d) { EXPECT_EQ(d.workbook.note_at(at(0, 1, 1))->author, ""); }},
      {"showHideNote without visible toggles", R"({"type":"showHideNote","sheet":0,"row":1,"col":1})",
       [](const CalcDocument& d) { EXPECT_FALSE(d.workbook.note_at(at(0, 1, 1))->visible); }},
      {"convert: author line dropped, note by nobody takes the command's author",
       R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"Me","initials":"M"},"date":"D"})",
       [](const CalcDocument& d) {
         EXPECT_TRUE(d.workbook.notes(SheetId{0}).empty());
         const model_sheet::Thread* b2 = d.workbook.thread_at(at(0, 1, 1));
         ASSERT_TRUE(b2);
         EXPECT_EQ(b2->text, "Hello");
         EXPECT_EQ(b2->author, ann::Person::make("Ann", ""));
         EXPECT_EQ(b2->date, "D");
         const model_sheet::Thread* a5 = d.workbook.thread_at(at(0, 4, 0));
         ASSERT_TRUE(a5);
         EXPECT_EQ(a5->author, ann::Person::make("Me", "M"));
         EXPECT_EQ(a5->text, "plain");
         EXPECT_NE(a5->id, b2->id);
       }},
      {"addComment with a mention of Ann, not Anna",
       R"({"type":"addComment","sheet":0,"row":0,"col":0,"text":"@Ann, look","author":{"name":"Me"},"date":"d"})",
       [](const CalcDocument& d) {
         const model_sheet::Thread* t = d.workbook.thread_at(at(0, 0, 0));
         ASSERT_TRUE(t);
         ASSERT_EQ(t->mentions.size(), 1u);
         EXPECT_EQ(t->mentions[0].person_id, ann::Person::make("Ann", "A").guid());
         EXPECT_EQ(t->mentions[0].start, 0u);
         EXPECT_EQ(t->mentions[0].length, 4u);
         EXPECT_EQ(t->id.size(), 38u);
         EXPECT_FALSE(t->resolved);
       }},
      {"a reply mentions a thread author who is no person",
       R"({"type":"replyComment","sheet":0,"row":2,"col":2,"text":"x @Cy","author":{"name":"Me"},"date":"d"})",
       [](const CalcDocument& d) {
         const model_sheet::Thread* t = d.workbook.thread_at(at(0, 2, 2));
         ASSERT_EQ(t->replies.size(), 3u);
         EXPECT_EQ(t->replies[2].text, "x @Cy");
         ASSERT_EQ(t->replies[2].mentions.size(), 1u);
         EXPECT_EQ(t->replies[2].mentions[0].start, 2u);
       }},
      {"editComment of the second reply changes that reply only",
       R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{R2}","text":"changed"})",
       [](const CalcDocument& d) {
         const model_sheet::Thread* t = d.workbook.thread_at(at(0, 2, 2));
         EXPECT_EQ(t->text, "first");
         EXPECT_EQ(t->replies[0].text, "one");
         EXPECT_EQ(t->replies[1].text, "changed");
         EXPECT_EQ(t->replies[1].date, "d");
       }},
      {"deleteReply", R"({"type":"deleteReply","sheet":0,"row":2,"col":2,"id":"{R1}"})",
       [](const CalcDocument& d) {
         const model_sheet::Thread* t = d.workbook.thread_at(at(0, 2, 2));
         ASSERT_EQ(t->replies.size(), 1u);
         EXPECT_EQ(t->replies[0].id, "{R2}");
       }},
      {"setUser trims and appends", R"({"type":"setUser","name":"  Zoe\t","initials":" Z "})",
       [](const CalcDocument& d) {
         ASSERT_EQ(d.workbook.persons.size(), 3u);
         EXPECT_EQ(d.workbook.persons[2], ann::Person::make("Zoe", "Z"));
       }},
      {"setHyperlink with a text beginning with = writes it as text and styles the rectangle",
       R"({"type":"setHyperlink","sheet":0,"r0":6,"c0":0,"r1":6,"c1":1,"target":{"kind":"url","url":"x:y"},"text":"=1+1","tooltip":""})",
       [](const CalcDocument& d) {
         EXPECT_EQ(model_sheet::snapshot::content_to_input(d.workbook.content(at(0, 6, 0))), "'=1+1");
         const ann::Hyperlink* h = d.workbook.hyperlink_at(at(0, 6, 1));
         ASSERT_TRUE(h);
         EXPECT_EQ(h->display, "=1+1");
         EXPECT_EQ(h->tooltip, std::nullopt);
         const model_sheet::CellStyle& s = d.workbook.styles.get(d.workbook.style_id(at(0, 6, 1)));
         EXPECT_EQ(s.font.underline, core_model::Underline::Single);
       }},
      {"setHyperlink touching one cell of a link replaces it whole",
       R"({"type":"setHyperlink","sheet":0,"r0":4,"c0":4,"r1":5,"c1":5,"target":{"kind":"email","address":"a@b"}})",
       [](const CalcDocument& d) {
         ASSERT_EQ(d.workbook.hyperlinks(SheetId{0}).size(), 1u);
         EXPECT_EQ(d.workbook.hyperlinks(SheetId{0})[0].r0, 4u);
         EXPECT_EQ(d.workbook.hyperlink_at(at(0, 3, 3)), nullptr);
       }},
      {"removeHyperlink over one cell drops the link, restyles that cell only",
       R"({"type":"removeHyperlink","sheet":0,"r0":3,"c0":3,"r1":3,"c1":3})",
       [](const CalcDocument& d) {
         EXPECT_TRUE(d.workbook.hyperlinks(SheetId{0}).empty());
         EXPECT_EQ(d.workbook.style_id(at(0, 3, 3)), 0u);
         EXPECT_NE(d.workbook.style_id(at(0, 3, 4)), 0u);
       }},
  };
  for (const Case& c : cases) {
    CalcDocument doc = fixture();
    auto done = doc.apply(command(c.command));
    ASSERT_TRUE(done) << c.what << ": " << done.error().to_string();
    SCOPED_TRACE(c.what);
    c.check(doc);
  }
}

// Refusals come before any change and name the first failing check.
TEST(AnnotationCommands, RefusalsChangeNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"setNote","sheet":7,"row":1048576,"col":0,"text":[]})", "unknown sheet 7"},
      {R"({"type":"setNote","sheet":0,"row":1048576,"col":0,"text":[]})", "invalid annotation: cell outside the sheet"},
      {R"({"type":"setNote","sheet":0,"row":0,"col":0,"text":[],"bounds":{"x":0,"y":0,"w":0,"h":1}})",
       "invalid annotation: invalid note box"},
      {R"({"type":"deleteNote","sheet":0,"r0":5,"c0":0,"r1":4,"c1":0})", "invalid range"},
      {R"({"type":"deleteNote","sheet":0,"r0":0,"c0":0,"r1":2047,"c1":2048})", "range has more than 4194304 cells"},
      {R"({"type":"deleteNote","sheet":9,"r0":5,"c0":0,"r1":4,"c1":0})", "unknown sheet 9"},
      {R"({"type":"showHideNote","sheet":0,"row":0,"col":0})", "invalid annotation: the cell has no note"},
      {R"({"type":"addComment","sheet":0,"row":2,"col":2,"text":"t","author":{"name":"a"},"date":"d"})",
       "invalid annotation: the cell already has a comment"},
      {R"({"type":"addComment","sheet":0,"row":0,"col":16384,"text":"t","author":{"name":"a"},"date":"d"})",
       "invalid annotation: cell outside the sheet"},
      {R"({"type":"replyComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"a"},"date":"d"})",
       "invalid annotation: the cell has no comment"},
      {R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{X}","text":"t"})",
       "invalid annotation: unknown comment id"},
      {R"({"type":"deleteReply","sheet":0,"row":2,"col":2,"id":"{T}"})", "invalid annotation: unknown reply id"},
      {R"({"type":"resolveThread","sheet":0,"row":0,"col":0,"resolved":true})",
       "invalid annotation: the cell has no comment"},
      {R"({"type":"deleteThread","sheet":0,"r0":0,"c0":3,"r1":0,"c1":2})", "invalid range"},
      {R"({"type":"setHyperlink","sheet":0,"r0":0,"c0":0,"r1":0,"c1":16384,"target":{"kind":"url","url":"u"}})",
       "invalid range"},
      {R"({"type":"removeHyperlink","sheet":3,"r0":0,"c0":0,"r1":0,"c1":0})", "unknown sheet 3"},
  };
  for (const auto& [text, error] : cases) {
    CalcDocument doc = fixture();
    const std::string before = testing::snap(doc);
    auto done = doc.apply(command(text));
    ASSERT_FALSE(done) << text;
    EXPECT_EQ(done.error().to_string(), error) << text;
    EXPECT_EQ(testing::snap(doc), before) << text;
  }
}

// Commands that find nothing to change answer an empty compound and an
// empty patch.
TEST(AnnotationCommands, NoChangeGivesTheEmptyCompound) {
  const char* cases[] = {
      R"({"type":"deleteNote","sheet":0,"r0":100,"c0":0,"r1":200,"c1":5})",
      R"({"type":"showHideNote","sheet":0,"row":1,"col":1,"visible":true})",
      R"({"type":"resolveThread","sheet":0,"row":2,"col":2,"resolved":false})",
      R"({"type":"setUser","name":"  ","initials":"X"})",
      R"({"type":"setUser","name":"Ann","initials":"A"})",
      R"({"type":"removeHyperlink","sheet":0,"r0":100,"c0":0,"r1":200,"c1":5})",
      R"({"type":"deleteThread","sheet":1,"r0":0,"c0":0,"r1":9,"c1":9})",
  };
  for (const char* text : cases) {
    CalcDocument doc = fixture();
    auto done = doc.apply(command(text));
    ASSERT_TRUE(done) << text << ": " << done.error().to_string();
    EXPECT_TRUE(CalcDocument::changed_nothing(*done)) << text << ": " << describe(done->inverse);
  }
}

// Ids come from the sheet, cell, date and text; a used one moves the
// counter on, a freed one is made again.
TEST(AnnotationCommands, CommentIdsAreReproducible) {
  const char* add = R"({"type":"addComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"a"},"date":"d"})";
  const char* drop = R"({"type":"deleteThread","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0})";
  const char* move = R"({"type":"insertRows","sheet":0,"at":0,"count":1})";
  CalcDocument doc = fixture();
  ASSERT_TRUE(doc.apply(command(add)));
  const std::string first = doc.workbook.thread_at(at(0, 0, 0))->id;
  ASSERT_TRUE(doc.apply(command(drop)));
  ASSERT_TRUE(doc.apply(command(add)));
  EXPECT_EQ(doc.workbook.thread_at(at(0, 0, 0))->id, first);
  ASSERT_TRUE(doc.apply(command(move)));
  ASSERT_TRUE(doc.apply(command(add)));
  EXPECT_NE(doc.workbook.thread_at(at(0, 0, 0))->id, first);
  EXPECT_EQ(doc.workbook.thread_at(at(0, 1, 0))->id, first);
}

// New comments side by side in one compound share one set of the ids in
// use: they get the ids the same commands give one at a time, a used id
// (a moved thread's) moving the counter on; a member refused half way
// leaves the document as it was.
TEST(AnnotationCommands, CommentsInOneCompoundGetTheIdsOfSingleCommands) {
  auto add = [](std::uint32_t row, std::uint32_t col) {
    return command(R"({"type":"addComment","sheet":0,"row":)" + std::to_string(row) + R"(,"col":)" +
                   std::to_string(col) + R"(,"text":"t","author":{"name":"a"},"date":"d"})");
  };
  const CalcCommand move = command(R"({"type":"insertRows","sheet":0,"at":0,"count":1})");
  const std::vector<CalcCommand> members = {add(0, 0), add(0, 1), add(7, 3), add(0, 5)};
  auto prepared = [&] {
    CalcDocument doc = fixture();
    EXPECT_TRUE(doc.apply(add(0, 0)));
    EXPECT_TRUE(doc.apply(move));  // its id now belongs to A2
    return doc;
  };
  CalcDocument one_by_one = prepared();
  for (const CalcCommand& c : members) ASSERT_TRUE(one_by_one.apply(c));
  CalcDocument together = prepared();
  const auto done = together.apply(CalcCommand{Compound{members}});
  ASSERT_TRUE(done) << done.error().to_string();
  ASSERT_EQ(together.workbook.threads(SheetId{0}).size(), one_by_one.workbook.threads(SheetId{0}).size());
  for (const model_sheet::Thread& t : one_by_one.workbook.threads(SheetId{0})) {
    const model_sheet::Thread* same = together.workbook.thread_at(at(0, t.row, t.col));
    ASSERT_TRUE(same) << t.row << "," << t.col;
    EXPECT_EQ(same->id, t.id) << t.row << "," << t.col;
  }
  EXPECT_NE(together.workbook.thread_at(at(0, 0, 0))->id, together.workbook.thread_at(at(0, 1, 0))->id);
  ASSERT_TRUE(done->inverse);
  ASSERT_TRUE(together.apply(*done->inverse));
  EXPECT_EQ(together.workbook.threads(SheetId{0}).size(), prepared().workbook.threads(SheetId{0}).size());

  auto threads = [](const CalcDocument& doc) {
    std::vector<std::string> out;
    for (const model_sheet::Thread& t : doc.workbook.threads(SheetId{0}))
      out.push_back(std::to_string(t.row) + "," + std::to_string(t.col) + " " + t.id);
    return out;
  };
  CalcDocument refused = prepared();
  const std::vector<std::string> before = threads(refused);
  std::vector<CalcCommand> twice = members;
  twice.push_back(add(0, 1));  // B1 has its comment by then
  EXPECT_FALSE(refused.apply(CalcCommand{Compound{twice}}));
  EXPECT_EQ(threads(refused), before);
}

// Mentions: an unchanged mention keeps its id, a moved one gets a new one,
// a text without "@" has none.
TEST(AnnotationCommands, EditKeepsUnmovedMentionIds) {
  CalcDocument doc = fixture();
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"@Ann hi"})")));
  const ann::Mention kept = doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"@Ann ho"})")));
  EXPECT_EQ(doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0).id, kept.id);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":" @Ann ho"})")));
  EXPECT_NE(doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0).id, kept.id);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"Ann"})")));
  EXPECT_TRUE(doc.workbook.thread_at(at(0, 2, 2))->mentions.empty());
}

// ---- tracking --------------------------------------------------------------------------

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
    CalcDocument doc = fixture();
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
  CalcDocument doc = fixture();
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
  CalcDocument doc = fixture();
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
  CalcDocument doc = fixture();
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
  CalcDocument doc = fixture();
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
  CalcDocument doc = fixture();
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

// ---- queries ---------------------------------------------------------------------------

TEST(AnnotationQueries, CellAnnotationsAndAllComments) {
  CalcDocument doc = fixture();
  testing::input(doc, at(0, 0, 5), "=hyperlink(\"#Sheet2!A1\",\"go\")");
  testing::input(doc, at(0, 3, 3), "=HYPERLINK(\"http://covered\")");
  testing::input(doc, at(0, 1, 5), "=IF(TRUE,HYPERLINK(\"http://nested\"))");
  auto one = doc.cell_annotations(SheetId{0}, 4, 4, 4, 4);
  ASSERT_TRUE(one);
  EXPECT_EQ(json(*one),
            R"({"sheet":0,"notes":[],"threads":[],"hyperlinks":[{"r0":3,"c0":3,"r1":4,"c1":4,"target":{"kind":"url","url":"https://example.com"},"display":"site"}],"formulaLinks":[]})");
  auto all = doc.cell_annotations(SheetId{0}, 0, 0, 1048575, 16383);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->notes.size(), 2u);
  EXPECT_EQ(all->threads.size(), 1u);
  EXPECT_EQ(json(all->formula_links), R"([{"row":0,"col":5,"target":{"kind":"location","location":"Sheet2!A1"}}])");
  auto beyond = doc.cell_annotations(SheetId{0}, 100, 0, 200, 3);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(json(*beyond), R"({"sheet":0,"notes":[],"threads":[],"hyperlinks":[],"formulaLinks":[]})");
  EXPECT_EQ(doc.cell_annotations(SheetId{0}, 5, 0, 4, 0).error().to_string(), "invalid range");
  EXPECT_EQ(doc.cell_annotations(SheetId{4}, 0, 0, 0, 0).error().to_string(), "unknown sheet 4");

  auto threads = doc.all_comments(std::nullopt);
  ASSERT_TRUE(threads);
  EXPECT_EQ(json(*threads),
            R"([{"sheet":0,"threads":[{"id":"{T}","row":2,"col":2,"author":{"name":"Bob","initials":"B"},"date":"2024-01-01T00:00:00","text":"first","replies":[{"id":"{R1}","author":{"name":"Cy"},"date":"d","text":"one"},{"id":"{R2}","author":{"name":"Cy"},"date":"d","text":"two"}]}]}])");
  auto second = doc.all_comments(SheetId{1});
  ASSERT_TRUE(second);
  EXPECT_EQ(json(*second), R"([{"sheet":1,"threads":[]}])");
  EXPECT_FALSE(doc.all_comments(SheetId{9}));

  using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(doc.annotated_cells(RangeRef(SheetId{0}, 0, 0, 9, 9)), (Cells{{1, 1}, {2, 2}, {4, 0}}));
  EXPECT_EQ(doc.annotated_cells(RangeRef(SheetId{0}, 2, 1, 9, 9)), (Cells{{2, 2}}));
}

// A cell holding nothing but a note is described by the region snapshot,
// with its marks.
TEST(AnnotationQueries, SnapshotDescribesAnnotatedCells) {
  CalcDocument doc = fixture();
  testing::input(doc, at(0, 2, 2), "x");
  auto snap = doc.snapshot(SheetId{0}, 0, 0, 9, 9);
  ASSERT_TRUE(snap);
  std::vector<std::string> cells;
  for (const CellView& v : snap->cells)
    cells.push_back(std::to_string(v.row) + "," + std::to_string(v.col) + (v.note ? "n" : "") +
                    (v.comment ? "c" : "") + (v.link ? "l" : ""));
  EXPECT_EQ(cells, (std::vector<std::string>{"1,1n", "2,2c", "3,3l", "3,4l", "4,0n", "4,3l", "4,4l"}));
  auto written = doc.snapshot_to_write(SheetId{0}, 0, 0, 9, 9);
  ASSERT_TRUE(written);
  auto whole = doc.snapshot(SheetId{0}, 0, 0, 9, 9);
  EXPECT_EQ(json(written->cells), json(whole->cells));
}

}  // namespace
}  // namespace calc_core

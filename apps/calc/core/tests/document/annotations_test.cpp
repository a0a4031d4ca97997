// Note, comment, author and hyperlink commands through the document's
// command road: what each leaves, its refusals, its undo and redo, the ids
// of new comments and mentions. The tracking that makes their undo entries,
// sheet lists and refreshed cells is in annotation_tracking_test.cpp, the
// annotation queries in annotation_queries_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "annotations_fixture.h"
#include "calc_core/command/all.h"
#include "describe.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

namespace ann = model_sheet::annotations;
using testing::annotated_book;
using testing::at;
using testing::command;
using testing::describe;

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
    CalcDocument doc = annotated_book();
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
    CalcDocument doc = annotated_book();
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
    CalcDocument doc = annotated_book();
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
    CalcDocument doc = annotated_book();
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
  CalcDocument doc = annotated_book();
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
    CalcDocument doc = annotated_book();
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
  CalcDocument doc = annotated_book();
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"@Ann hi"})")));
  const ann::Mention kept = doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"@Ann ho"})")));
  EXPECT_EQ(doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0).id, kept.id);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":" @Ann ho"})")));
  EXPECT_NE(doc.workbook.thread_at(at(0, 2, 2))->mentions.at(0).id, kept.id);
  ASSERT_TRUE(doc.apply(command(R"({"type":"editComment","sheet":0,"row":2,"col":2,"id":"{T}","text":"Ann"})")));
  EXPECT_TRUE(doc.workbook.thread_at(at(0, 2, 2))->mentions.empty());
}
}  // namespace
}  // namespace calc_core

// The note, person, mention, thread and reply records: their checks, plain
// text, equality and JSON forms (object and positional, from text and from
// a buffered value).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "codec/json/testing.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/annotations/thread.h"

namespace model_sheet::annotations {
namespace {

using codec::json::testing::expect_both_modes;
using codec::json::testing::ModeCase;
using codec::json::testing::read_as;

// Turns a check's result into text, so that success and each error fit in one table column.
std::string check_text(const std::expected<void, Error>& r) { return r ? "ok" : r.error().to_string(); }

TEST(AnnotationRecords, NoteCheck) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // The cell is checked before the box, as the row with both faults shows. A box may start at
  // negative coordinates, but x and y must be finite and width and height greater than zero. NaN
  // is refused too, which a test such as w <= 0 alone would let through.
  struct Case {
    const char* desc;
    std::uint32_t row, col;
    std::optional<NoteBounds> bounds;
    const char* expect;
  } cases[] = {
      {"last cell", 1048575, 16383, std::nullopt, "ok"},
      {"row past the grid", 1048576, 0, std::nullopt, "invalid annotation: cell outside the sheet"},
      {"column past the grid, bad box too", 0, 16384, NoteBounds{0, 0, 0, 0},
       "invalid annotation: cell outside the sheet"},
      {"small box above and left", 3, 3, NoteBounds{-20, -30, 0.75, 0.75}, "ok"},
      {"zero width", 3, 3, NoteBounds{0, 0, 0, 1}, "invalid annotation: invalid note box"},
      {"negative height", 3, 3, NoteBounds{0, 0, 1, -1}, "invalid annotation: invalid note box"},
      {"infinite x", 3, 3, NoteBounds{inf, 0, 1, 1}, "invalid annotation: invalid note box"},
      {"NaN y", 3, 3, NoteBounds{0, nan, 1, 1}, "invalid annotation: invalid note box"},
      {"NaN width", 3, 3, NoteBounds{0, 0, nan, 1}, "invalid annotation: invalid note box"},
  };
  for (const Case& c : cases) {
    Note n;
    n.row = c.row;
    n.col = c.col;
    n.bounds = c.bounds;
    EXPECT_EQ(check_text(check_note(n)), c.expect) << c.desc;
  }
}

TEST(AnnotationRecords, ThreadCheck) {
  // Author, date and text stay empty, so the table also shows that a thread passes without them.
  auto thread = [](std::uint32_t row, std::uint32_t col, std::string id, std::vector<std::string> reply_ids) {
    Thread t;
    t.row = row;
    t.col = col;
    t.id = std::move(id);
    for (auto& r : reply_ids) t.replies.push_back(Reply{std::move(r), {}, "", "", {}});
    return t;
  };
  // The cell is checked before the ids: a thread with both faults reports the cell. Each reply
  // needs an id as well, and the last one shows that the check does not stop at the first reply.
  struct Case {
    const char* desc;
    Thread thread;
    const char* expect;
  } cases[] = {
      {"last cell with ids", thread(1048575, 16383, "t", {"r1", "r2"}), "ok"},
      {"row past the grid", thread(1048576, 0, "t", {}), "invalid annotation: cell outside the sheet"},
      {"column past, no id", thread(0, 16384, "", {}), "invalid annotation: cell outside the sheet"},
      {"empty everything else", thread(0, 0, "t", {}), "ok"},
      {"empty id", thread(0, 0, "", {}), "invalid annotation: comment without id"},
      {"second reply without id", thread(0, 0, "t", {"r1", ""}), "invalid annotation: comment without id"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_text(check_thread(c.thread)), c.expect) << c.desc;
  Thread t = thread(0, 0, "t", {});
  t.text = "ab";
  t.mentions.push_back({"p", "m", 10, 4});  // past the end of the text: not examined
  EXPECT_TRUE(check_thread(t));
}

TEST(AnnotationRecords, NotePlainTextAndEquality) {
  Note n;
  n.author = "Ann";
  n.text = {{"Ann:", {}}, {"\n", {}}, {"Check this.", {}}};
  n.text[0].font.bold = true;
  // The runs are joined as they are, without fonts or separators. The "Ann:" comes from the first
  // run and not from the author field, which plain_text does not add.
  EXPECT_EQ(n.plain_text(), "Ann:\nCheck this.");
  EXPECT_EQ(Note{}.plain_text(), "");

  Note other = n;
  EXPECT_EQ(other, n);
  // The text is the same in both notes, so only the font of one run makes them differ.
  other.text[2].font.italic = true;
  EXPECT_NE(other, n);
  std::vector<Note> list{n, n};
  std::vector<Note> shorter{n};
  // One list is the beginning of the other, so the length has to count as well.
  EXPECT_NE(list, shorter);
  Note boxed = n;
  boxed.bounds = NoteBounds{std::nan(""), 0, 1, 1};
  EXPECT_NE(boxed, boxed);  // a NaN equals nothing
}

// These wrappers give each record type a plain function of the same signature, so a table row can
// name its reader. The flag is handed on to read_as unchanged.
std::string note(std::string_view in, bool b) { return read_as<Note>(in, b); }
std::string run(std::string_view in, bool b) { return read_as<NoteRun>(in, b); }
std::string box(std::string_view in, bool b) { return read_as<NoteBounds>(in, b); }
std::string person(std::string_view in, bool b) { return read_as<Person>(in, b); }
std::string mention(std::string_view in, bool b) { return read_as<Mention>(in, b); }
std::string thread(std::string_view in, bool b) { return read_as<Thread>(in, b); }
std::string reply(std::string_view in, bool b) { return read_as<Reply>(in, b); }
std::string notes(std::string_view in, bool b) { return read_as<std::vector<Note>>(in, b); }

// A row of the table below; the buffered result defaults to the text one.
struct Row {
  // The views point into string literals, which live for the whole program, so rows and the cases
  // built from them can be copied freely.
  codec::json::testing::Runner run;
  std::string_view input;
  std::string_view from_text;
  std::string_view from_buffer = {};
};

// Each row reads a JSON text as one record and compares the record written back, or the error. An
// expected text that differs from its input therefore shows what reading or writing normalises.
TEST(AnnotationRecords, JsonForms) {
  // Unknown members are skipped and repeated ones refused. Null is accepted for a note's bounds
  // but not for its author or a run's font. Writing leaves out empty authors, ids and initials,
  // false flags, empty fonts and empty reply or mention lists, but keeps a note's empty text list
  // and a thread's empty date and text. Positional arrays may end early once the required fields
  // are present: a note needs four of its six elements, and the error for a shorter one still
  // names all six. Box numbers are written as floating point, so 1 comes back as 1.0.
  const Row rows[] = {
      // Notes: the smallest form, unknown members, null bounds, positions.
      {note, R"({"row":1,"col":2,"text":[]})", R"({"row":1,"col":2,"text":[]})"},
      {note, R"({"row":1,"sheet":"S","col":2,"text":[],"bounds":null})", R"({"row":1,"col":2,"text":[]})"},
      {note, R"({"row":1,"col":2,"author":"","text":[{"text":"a","font":{}}],"visible":false})",
       R"({"row":1,"col":2,"text":[{"text":"a"}]})"},
      {note, R"({"row":0,"col":0,"author":"Ann","text":[{"text":"a","font":{"bold":true}}],"visible":true,)"
             R"("bounds":{"x":1,"y":-2.5,"w":3,"h":4}})",
       R"({"row":0,"col":0,"author":"Ann","text":[{"text":"a","font":{"bold":true}}],"visible":true,)"
       R"("bounds":{"x":1.0,"y":-2.5,"w":3.0,"h":4.0}})"},
      {note, R"([5,6,"A",[["x"]]])", R"({"row":5,"col":6,"author":"A","text":[{"text":"x"}]})"},
      {note, R"([5,6,"A",[],true,[1,2,3,4]])",
       R"({"row":5,"col":6,"author":"A","text":[],"visible":true,"bounds":{"x":1.0,"y":2.0,"w":3.0,"h":4.0}})"},
      {note, R"([5,6,"A"])", "error: invalid length 3, expected struct Note with 6 elements"},
      {note, R"({"row":1,"row":1,"col":2,"text":[]})", "error: duplicate field `row`"},
      {note, R"({"row":1,"col":2})", "error: missing field `text`"},
      {note, R"({"row":-1,"col":2,"text":[]})", "error: invalid value: integer `-1`, expected u32"},
      {note, R"({"row":1,"col":2,"text":[],"author":null})",
       "error: invalid type: null, expected a string"},
      {note, R"("x")", "error: invalid type: string \"x\", expected struct Note"},
      // Runs and boxes.
      {run, R"({"text":"a","font":null})", "error: invalid type: null, expected struct RunProperties"},
      {run, R"(["a"])", R"({"text":"a"})"},
      {box, R"({"x":1,"y":2,"w":3})", "error: missing field `h`"},
      {box, R"([1,2,3])", "error: invalid length 3, expected struct NoteBounds with 4 elements"},
      // Lists fail whole.
      {notes, R"([{"row":1,"col":2,"text":[]},{"row":1}])", "error: missing field `col`"},
      // Persons and mentions.
      {person, R"({"name":"Ann"})", R"({"name":"Ann"})"},
      {person, R"({"id":"","name":"Ann","initials":"","userId":"u","providerId":"AD","x":[1]})",
       R"({"name":"Ann","userId":"u","providerId":"AD"})"},
      {person, R"(["p1","Ann"])", R"({"id":"p1","name":"Ann"})"},
      {person, R"(["p1"])", "error: invalid length 1, expected struct Person with 5 elements"},
      {person, R"({"id":"p"})", "error: missing field `name`"},
      {mention, R"({"personId":"p","id":"m","start":0,"length":4})", R"({"personId":"p","id":"m","start":0,"length":4})"},
      {mention, R"({"personId":"p","id":"m","start":0})", "error: missing field `length`"},
      {mention, R"(["p","m",0])", "error: invalid length 3, expected struct Mention with 4 elements"},
      {mention, R"(["p","m",0,4.5])", "error: invalid type: floating point `4.5`, expected u32"},
      // Threads and replies.
      {thread, R"({"id":"t","row":1,"col":2,"author":{"name":"A"},"date":"","text":"","resolved":false,)"
               R"("replies":[],"mentions":[]})",
       R"({"id":"t","row":1,"col":2,"author":{"name":"A"},"date":"","text":""})"},
      {thread, R"(["t",1,2,["","A"],"d","x",true,[["r",{"name":"B"},"e","y"]],[["p","m",0,2]]])",
       R"({"id":"t","row":1,"col":2,"author":{"name":"A"},"date":"d","text":"x","resolved":true,)"
       R"("replies":[{"id":"r","author":{"name":"B"},"date":"e","text":"y"}],)"
       R"("mentions":[{"personId":"p","id":"m","start":0,"length":2}]})"},
      {thread, R"({"id":"t","id":"u"})", "error: duplicate field `id`"},
      {thread, R"(["t",1,2,{"name":"A"},"d"])",
       "error: invalid length 5, expected struct Thread with 9 elements"},
      {reply, R"({"id":"r","author":{"name":"B"},"text":"y"})", "error: missing field `date`"},
      {reply, R"({"id":"r","author":{"name":"B"},"date":"","text":"y","resolved":true})",
       R"({"id":"r","author":{"name":"B"},"date":"","text":"y"})"},
      {reply, R"(5)", "error: invalid type: integer `5`, expected struct Reply"},
  };
  // The rows are collected first and then run together, once from the text and once from a
  // buffered value. No row above fills from_buffer, so both ways must give the same result, down
  // to the wording of the errors.
  std::vector<ModeCase> cases;
  for (const Row& r : rows) cases.push_back({r.run, r.input, r.from_text, r.from_buffer});
  expect_both_modes(cases);
}

TEST(AnnotationRecords, ThreadEqualityReachesReplyAuthors) {
  Thread a;
  a.id = "t";
  a.replies = {Reply{"r1", Person::make("A", ""), "", "", {}}, Reply{"r2", Person::make("B", "BB"), "", "", {}}};
  Thread b = a;
  EXPECT_EQ(a, b);
  // The change sits three levels down, in the author of the second reply, so equality has to
  // compare every reply and the whole person, not just names or ids.
  b.replies[1].author.provider_id = "AD";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace model_sheet::annotations

// The workbook's annotation store: order and one-per-cell, refusals that
// change nothing, hyperlink placement, persons, and comment ids.
#include <gtest/gtest.h>

#include <set>

#include "model_sheet/annotations/comment_ids.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using annotations::Hyperlink;
using annotations::Note;
using annotations::Reply;

// The note is built without text. Tests use the author as a label to tell which of two notes on a
// cell was kept.
Note note_at(std::uint32_t row, std::uint32_t col, std::string author = "") {
  Note n;
  n.row = row;
  n.col = col;
  n.author = std::move(author);
  return n;
}
Thread thread_at(std::uint32_t row, std::uint32_t col, std::string id) {
  Thread t;
  t.row = row;
  t.col = col;
  t.id = std::move(id);
  return t;
}
// Both corners belong to the range, so equal corners make a one-cell link. The URL serves as a
// label in the tests below.
Hyperlink link(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, std::string url = "u") {
  Hyperlink h;
  h.r0 = r0, h.c0 = c0, h.r1 = r1, h.c1 = c1;
  h.target = annotations::LinkTarget::Url{std::move(url)};
  return h;
}
// The cells come out in stored order, unsorted, so a comparison with a literal list tests the
// order as well as the content.
std::vector<std::pair<std::uint32_t, std::uint32_t>> cells(std::span<const Note> notes) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const Note& n : notes) out.emplace_back(n.row, n.col);
  return out;
}
using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// Folds success and refusal into one string, so a single EXPECT_EQ also fails with a readable text
// when a call succeeds unexpectedly.
std::string err(const auto& r) { return r ? "ok" : r.error().to_string(); }

TEST(AnnotationStore, NotesOrderAndRefusals) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_note(s, note_at(1, 1)));
  ASSERT_TRUE(wb.set_note(s, note_at(3, 3)));
  // The result has two layers: the outer one says whether the note was stored, the inner one holds
  // the note it replaced. Cell (0, 2) was free, so the inner one is empty, and the new note goes
  // ahead of (1, 1) although it was stored last.
  auto before = wb.set_note(s, note_at(0, 2, "first"));
  ASSERT_TRUE(before);
  EXPECT_FALSE(*before);
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{0, 2}, {1, 1}, {3, 3}}));
  // A second note on the same cell takes the place of the first and hands it back, so the count
  // stays at 3.
  before = wb.set_note(s, note_at(0, 2, "second"));
  ASSERT_TRUE(before && *before);
  EXPECT_EQ((*before)->author, "first");
  EXPECT_EQ(wb.notes(s).size(), 3u);
  EXPECT_EQ(wb.note_at({s, 0, 2})->author, "second");
  EXPECT_EQ(wb.note_at({s, 0, 3}), nullptr);

  // set_notes replaces the whole list, so (0, 2) and (1, 1) are gone afterwards. The given order
  // does not matter: the list is sorted by row, then by column.
  ASSERT_TRUE(wb.set_notes(s, {note_at(3, 3), note_at(0, 0), note_at(0, 1)}));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{0, 0}, {0, 1}, {3, 3}}));
  struct Case {
    const char* desc;
    SheetId sheet;
    std::vector<Note> list;
    const char* expect;
  } cases[] = {
      {"two equal notes on one cell", s, {note_at(5, 5), note_at(5, 5)}, "invalid annotation: two notes on one cell"},
      {"a single bad note", s, {note_at(1048576, 0)}, "invalid annotation: cell outside the sheet"},
      {"bad note on a missing sheet", SheetId{9}, {note_at(0, 16384)}, "invalid annotation: cell outside the sheet"},
      {"missing sheet", SheetId{9}, {note_at(0, 0)}, "unknown sheet SheetId(9)"},
  };
  for (const Case& c : cases) {
    // The notes are tested before the sheet is looked up: column 16384 on the missing sheet 9
    // reports the cell, and a good note there reports the sheet.
    EXPECT_EQ(err(wb.set_notes(c.sheet, c.list)), c.expect) << c.desc;
    EXPECT_EQ(cells(wb.notes(s)), (Cells{{0, 0}, {0, 1}, {3, 3}})) << c.desc;
  }
  EXPECT_EQ(err(wb.set_note(SheetId{9}, note_at(0, 0))), "unknown sheet SheetId(9)");
  // Reading from an unknown sheet gives an empty list, while writing to one is an error.
  EXPECT_TRUE(wb.notes(SheetId{40}).empty());
  ASSERT_TRUE(wb.set_notes(s, {}));
  EXPECT_TRUE(wb.notes(s).empty());
}

TEST(AnnotationStore, ThreadsRefusals) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_threads(s, {thread_at(2, 0, "b"), thread_at(1, 0, "a")}));
  EXPECT_EQ(wb.threads(s)[0].id, "a");
  // Different ids do not help here, since the rule is one thread per cell.
  EXPECT_EQ(err(wb.set_threads(s, {thread_at(0, 0, "x"), thread_at(0, 0, "y")})),
            "invalid annotation: two threads on one cell");
  EXPECT_EQ(err(wb.set_thread(s, thread_at(0, 0, ""))), "invalid annotation: comment without id");
  // Neither refusal above may leave a partial change, so the two threads stored first are still
  // there.
  EXPECT_EQ(wb.threads(s).size(), 2u);
  EXPECT_EQ(wb.thread_at({s, 2, 0})->id, "b");
}

TEST(AnnotationStore, Hyperlinks) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(1, 1, 1, 1, "b2"), link(0, 3, 0, 4, "d1"), link(2, 2, 8, 5, "c3")}));
  // The new link covers rows 0 to 2 and columns 0 to 2. It displaces "b2" at (1, 1) and also "c3",
  // which shares just the cell (2, 2) with it but is dropped whole. "d1" begins at column 3 and
  // stays. The new link goes to the end, so links are not kept in cell order as notes are.
  ASSERT_TRUE(wb.set_hyperlink(s, link(0, 0, 2, 2, "a1")));
  std::vector<std::string> urls;
  for (const Hyperlink& h : wb.hyperlinks(s)) urls.push_back(*h.target.external_url());
  EXPECT_EQ(urls, (std::vector<std::string>{"d1", "a1"}));
  // Storing a link over the same range replaces the old one and moves it to the end of the list,
  // behind "a1".
  ASSERT_TRUE(wb.set_hyperlink(s, link(0, 3, 0, 4, "d1 again")));
  EXPECT_EQ(*wb.hyperlinks(s).back().target.external_url(), "d1 again");
  EXPECT_EQ(wb.hyperlinks(s).size(), 2u);

  EXPECT_EQ(err(wb.set_hyperlink(s, link(3, 0, 2, 0))), "invalid annotation: invalid hyperlink range");
  // As with notes, a bad range is reported ahead of a missing sheet.
  EXPECT_EQ(err(wb.set_hyperlink(SheetId{9}, link(0, 0, 0, 16384))), "invalid annotation: invalid hyperlink range");
  EXPECT_EQ(err(wb.set_hyperlink(SheetId{9}, link(0, 0, 0, 0))), "unknown sheet SheetId(9)");

  // Storing a whole list does not displace overlapping links as set_hyperlink does. Both ranges
  // hold (2, 2), and the lookup answers with the earlier one in the list.
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(0, 0, 5, 5, "first"), link(2, 2, 3, 3, "second")}));
  EXPECT_EQ(*wb.hyperlink_at({s, 2, 2})->target.external_url(), "first");
  // Removing from a range without links is a success with an empty result, not an error.
  auto none = wb.remove_hyperlinks(RangeRef(s, 10, 10, 12, 12));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // One cell is enough to take a link out whole. Cell (3, 3) lies in 0 to 5 and in 2 to 3, so both
  // links are returned and the list is left empty.
  auto taken = wb.remove_hyperlinks(RangeRef(s, 3, 3, 3, 3));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), 2u);
  EXPECT_TRUE(wb.hyperlinks(s).empty());
}

TEST(AnnotationStore, Persons) {
  Workbook wb;
  EXPECT_TRUE(wb.upsert_person(Person::make("Ann", "AN")));
  Person ab = Person::make("Ann", "AB");
  ab.id = "other";
  // A person is matched by name. The stored entry takes the new initials but keeps its own empty
  // id, not "other". The return value says whether the list changed, which is why the same call
  // repeated gives false.
  EXPECT_TRUE(wb.upsert_person(ab));
  EXPECT_EQ(wb.persons[0].initials, "AB");
  EXPECT_EQ(wb.persons[0].id, "");
  EXPECT_FALSE(wb.upsert_person(ab));
  // Names are compared with case, so "ann" is a second person.
  EXPECT_TRUE(wb.upsert_person(Person::make("ann", "")));
  EXPECT_EQ(wb.persons.size(), 2u);
  wb.set_persons({});
  EXPECT_TRUE(wb.persons.empty());
}

TEST(CommentIds, FreshAndRenewed) {
  Workbook wb;
  const SheetId s{0};
  // An id is the guid of "comment:", the base, and the lowest number whose guid is not yet in use.
  // Asking for one does not store it, so the answer stays the same until some thread or reply in
  // the workbook holds that id.
  const std::string first = annotations::guid("comment:note:0");
  EXPECT_EQ(wb.fresh_comment_id("note"), first);
  EXPECT_EQ(wb.fresh_comment_id("note"), first);  // nothing reserved
  auto other = wb.add_sheet("Other");
  ASSERT_TRUE(other);
  Thread t = thread_at(0, 0, "t");
  t.replies.push_back(Reply{first, {}, "", "", {}});  // a reply on another sheet
  ASSERT_TRUE(wb.set_thread(other->sheet, t));
  EXPECT_EQ(wb.fresh_comment_id("note"), annotations::guid("comment:note:1"));
  // The working-set form gives the same ids as calls that store each one.
  std::set<std::string> used = wb.comment_ids();
  // This form adds the id it returns to the given set, so the next call moves on from number 0 to
  // number 1. The workbook itself is unchanged, and the form without a set still answers with
  // number 0.
  const std::string a = wb.fresh_comment_id("x", used);
  const std::string b = wb.fresh_comment_id("x", used);
  EXPECT_EQ(a, wb.fresh_comment_id("x"));
  EXPECT_NE(a, b);
  EXPECT_EQ(b, annotations::guid("comment:x:1"));

  // Two threads with one id, and a reply with its thread's id, get distinct ids.
  std::vector<Thread> copy{thread_at(0, 0, "same"), thread_at(1, 0, "same")};
  copy[1].replies.push_back(Reply{"same", {}, "", "", {}});
  copy[0].mentions.push_back({"p", "m1", 0, 2});
  const std::set<std::string> before = wb.comment_ids();
  // The new id is the guid of "copy:", the old id, the sheet number and a counter. The threads and
  // the reply all start from "same" on sheet 5, so the counter has to keep them apart: the two
  // threads get 0 and 1.
  wb.renew_thread_ids(copy, SheetId{5});
  std::set<std::string> ids{copy[0].id, copy[1].id, copy[1].replies[0].id};
  EXPECT_EQ(ids.size(), 3u);
  for (const std::string& id : ids) EXPECT_FALSE(before.contains(id));
  EXPECT_EQ(copy[0].id, annotations::guid("copy:same:5:0"));
  EXPECT_EQ(copy[1].id, annotations::guid("copy:same:5:1"));
  // Renewal covers threads and replies, while the id of a mention stays as it was.
  EXPECT_EQ(copy[0].mentions[0].id, "m1");
  (void)s;
}

// The hashed working set against the ordered one: ids already taken on
// several sheets (the first candidates of a base among them) give the same
// run of fresh ids, and a renewed copy the ids the ordered set gives.
TEST(CommentIds, HashedSetGivesTheOrderedSetsIds) {
  Workbook wb;
  auto other = wb.add_sheet("Other");
  ASSERT_TRUE(other);
  std::vector<Thread> first, second;
  for (std::uint32_t i = 0; i < 40; ++i) {
    // The remainders by 3 and by 7 give 21 different ids for 40 threads. Threads i and i + 21 have
    // the same id but opposite parity, so a repeated id sits once on each sheet and must be
    // counted once.
    Thread t = thread_at(i, 0, annotations::guid("comment:b" + std::to_string(i % 3) + ":" + std::to_string(i % 7)));
    // These replies occupy numbers 0 to 3 of the ids that renewing "r" for sheet 1 would try, so
    // the renewal further down has to step past them.
    if (i % 5 == 0) t.replies.push_back(Reply{annotations::guid("copy:r:1:" + std::to_string(i % 4)), {}, "", "", {}});
    (i % 2 ? first : second).push_back(std::move(t));
  }
  ASSERT_TRUE(wb.set_threads(SheetId{0}, first));
  ASSERT_TRUE(wb.set_threads(other->sheet, second));
  std::set<std::string> ordered = wb.comment_ids();
  annotations::CommentIds hashed(wb);
  EXPECT_EQ(hashed.size(), ordered.size());
  for (const std::string& id : ordered) EXPECT_TRUE(hashed.contains(id));
  for (int i = 0; i < 30; ++i) {
    // Bases b0 to b2 already have numbers 0 to 6 taken by the threads, while b3 has none and
    // starts at 0. Both sets record what they give out, so a single difference would carry on into
    // the later rounds.
    const std::string base = "b" + std::to_string(i % 4);
    EXPECT_EQ(hashed.fresh(base), wb.fresh_comment_id(base, ordered)) << i;
  }
  EXPECT_EQ(hashed.size(), ordered.size());
  std::vector<Thread> copy{thread_at(0, 0, "r"), thread_at(1, 0, "r")};
  copy[0].replies.push_back(Reply{"r", {}, "", "", {}});
  std::vector<Thread> literal = copy;
  // Read from the workbook again, since the ordered set above now also holds the 30 ids drawn in
  // the loop, which no thread has.
  std::set<std::string> used = wb.comment_ids();
  wb.renew_thread_ids(literal, SheetId{1}, used);
  wb.renew_thread_ids(copy, SheetId{1});
  EXPECT_EQ(copy, literal);

  // Growing past many table sizes: repeats, the empty id and ids that are
  // prefixes of one another answer as an ordered set does.
  annotations::CommentIds grown;
  std::set<std::string> model;
  for (int i = 0; i < 5000; ++i) {
    // The digits come round again after 1700 steps, but behind another number of x: i = 0 gives
    // "0" and i = 1700 gives eight x and then "0". Each id ends in digits, so the empty one is
    // first inserted after the loop.
    const std::string id = std::string(static_cast<std::size_t>(i % 9), 'x') + std::to_string(i % 1700);
    EXPECT_EQ(grown.insert(id), model.insert(id).second) << id;
  }
  EXPECT_EQ(grown.insert(""), model.insert("").second);
  EXPECT_FALSE(grown.insert(""));
  EXPECT_EQ(grown.size(), model.size());
  for (int i = 0; i < 2000; ++i) {
    // Up to eleven different prefix lengths mix hits with misses: i = 5 gives "xxxxx5", which was
    // inserted, while i = 9 gives nine x, one more than an inserted id can have.
    const std::string id = std::string(static_cast<std::size_t>(i % 11), 'x') + std::to_string(i);
    EXPECT_EQ(grown.contains(id), model.contains(id)) << id;
  }
}

TEST(CommentIds, DuplicateSheetRenewsThreads) {
  Workbook wb;
  ASSERT_TRUE(wb.set_thread(SheetId{0}, thread_at(0, 0, "t1")));
  auto dup = wb.duplicate_sheet(SheetId{0}, "Copy");
  ASSERT_TRUE(dup) << dup.error().to_string();
  ASSERT_EQ(wb.threads(dup->sheet).size(), 1u);
  // The new id is built from the old id, the number of the new sheet and counter 0, so it can be
  // predicted from the result of the call.
  EXPECT_EQ(wb.threads(dup->sheet)[0].id, annotations::guid("copy:t1:" + std::to_string(dup->sheet.id) + ":0"));
  EXPECT_EQ(wb.threads(SheetId{0})[0].id, "t1");
}

}  // namespace
}  // namespace model_sheet

// The annotation lists as shared buffers: a copy of a sheet's data (what a
// command's before-state and a restore keep) shares them, every writer
// changes only the workbook's own lists (a copy taken before keeps what it
// had), and a writer that changes nothing keeps the buffer, so that its
// list still compares by pointer.
#include <functional>

#include <gtest/gtest.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using annotations::Hyperlink;
using annotations::Note;
using engine_formula::CellShift;
using engine_formula::StructuralOp;
using Kind = StructuralOp::Kind;

Note note(std::uint32_t row, std::uint32_t col, std::string text = "n") {
  Note n;
  n.row = row;
  n.col = col;
  n.text = {annotations::NoteRun{std::move(text), {}}};
  return n;
}
Thread thread(std::uint32_t row, std::uint32_t col, std::string id) {
  Thread t;
  t.row = row;
  t.col = col;
  t.id = std::move(id);
  return t;
}
Hyperlink link(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  Hyperlink h;
  h.r0 = r0, h.c0 = c0, h.r1 = r1, h.c1 = c1;
  h.target = annotations::LinkTarget::Url{"u"};
  return h;
}

// Sheet1 and Sheet2; on Sheet1 notes on A1, B3 and C5, threads on B2 and
// D6, one-cell links on A3 and C7 and a wider one over E1:F2.
Workbook fixture() {
  Workbook wb;
  EXPECT_TRUE(wb.add_sheet("Sheet2"));
  EXPECT_TRUE(wb.set_notes(SheetId{0}, {note(0, 0), note(2, 1), note(4, 2)}));
  EXPECT_TRUE(wb.set_threads(SheetId{0}, {thread(1, 1, "{A}"), thread(5, 3, "{B}")}));
  EXPECT_TRUE(wb.set_hyperlinks(SheetId{0}, {link(2, 0, 2, 0), link(6, 2, 6, 2), link(0, 4, 1, 5)}));
  return wb;
}

// Deep copies of every sheet's three lists.
struct Lists {
  std::vector<std::vector<Note>> notes;
  std::vector<std::vector<Thread>> threads;
  std::vector<std::vector<Hyperlink>> links;
  friend bool operator==(const Lists&, const Lists&) = default;
};
Lists lists_of(std::span<const SheetData> sheets) {
  Lists out;
  for (const SheetData& d : sheets) {
    out.notes.push_back(d.notes.to_vector());
    out.threads.push_back(d.threads.to_vector());
    out.links.push_back(d.hyperlinks.to_vector());
  }
  return out;
}
// Copies of the data of every sheet in tab order.
std::vector<SheetData> data_of(const Workbook& wb) {
  std::vector<SheetData> out;
  for (const auto& [id, name] : wb.sheets()) out.push_back(wb.sheet_data(id));
  return out;
}
Lists lists_of(const Workbook& wb) { return lists_of(data_of(wb)); }

const SheetData& sheet1(const Workbook& wb) { return wb.sheet_data(SheetId{0}); }

TEST(SharedAnnotationLists, ACopySharesEveryList) {
  const Workbook wb = fixture();
  const SheetData copy = sheet1(wb);
  EXPECT_TRUE(copy.notes.shares_buffer(sheet1(wb).notes));
  EXPECT_TRUE(copy.threads.shares_buffer(sheet1(wb).threads));
  EXPECT_TRUE(copy.hyperlinks.shares_buffer(sheet1(wb).hyperlinks));
}

// Each writer, applied to a workbook whose sheets' data were copied before:
// the copies keep their lists exactly, and the workbook gets what it would
// have got without any copy.
TEST(SharedAnnotationLists, WritersLeaveEarlierCopiesAsTheyWere) {
  using Edit = std::function<void(Workbook&)>;
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"set_note new", [](Workbook& wb) { ASSERT_TRUE(wb.set_note(SheetId{0}, note(9, 9))); }},
      {"set_note over", [](Workbook& wb) { ASSERT_TRUE(wb.set_note(SheetId{0}, note(2, 1, "other"))); }},
      {"set_thread", [](Workbook& wb) { ASSERT_TRUE(wb.set_thread(SheetId{0}, thread(1, 1, "{C}"))); }},
      {"set_hyperlink", [](Workbook& wb) { ASSERT_TRUE(wb.set_hyperlink(SheetId{0}, link(2, 0, 3, 0))); }},
      {"remove_hyperlinks", [](Workbook& wb) { ASSERT_TRUE(wb.remove_hyperlinks(RangeRef{SheetId{0}, 0, 0, 9, 9})); }},
      {"insert rows",
       [](Workbook& wb) { wb.shift_annotations(SheetId{0}, CellShift(StructuralOp{Kind::InsertRows, 1, 2})); }},
      {"delete rows",
       [](Workbook& wb) { wb.shift_annotations(SheetId{0}, CellShift(StructuralOp{Kind::DeleteRows, 2, 1})); }},
      {"sort rows",
       [](Workbook& wb) {
         const std::pair<std::uint32_t, std::uint32_t> moves[] = {{0, 6}, {2, 0}, {4, 2}, {6, 4}};
         wb.permute_annotation_rows(SheetId{0}, 0, 16383, moves);
       }},
      {"paste copy",
       [](Workbook& wb) { ASSERT_TRUE(wb.copy_annotations(RangeRef{SheetId{0}, 0, 0, 2, 1}, SheetId{0}, 10, 0, 2, 1)); }},
      {"paste copy to Sheet2",
       [](Workbook& wb) { ASSERT_TRUE(wb.copy_annotations(RangeRef{SheetId{0}, 0, 0, 6, 3}, SheetId{1}, 0, 0, 1, 1)); }},
      {"cut",
       [](Workbook& wb) { ASSERT_TRUE(wb.move_annotations(RangeRef{SheetId{0}, 0, 0, 5, 3}, SheetId{0}, 3, 1)); }},
      {"cut to Sheet2",
       [](Workbook& wb) { ASSERT_TRUE(wb.move_annotations(RangeRef{SheetId{0}, 0, 0, 5, 3}, SheetId{1}, 0, 0)); }},
      {"set lists",
       [](Workbook& wb) {
         ASSERT_TRUE(wb.set_notes(SheetId{0}, {note(3, 3), note(1, 1)}));
         ASSERT_TRUE(wb.set_threads(SheetId{0}, {}));
         ASSERT_TRUE(wb.set_hyperlinks(SheetId{0}, {link(0, 0, 0, 0)}));
       }},
      {"duplicate sheet",
       [n = 0](Workbook& wb) mutable {
         ASSERT_TRUE(wb.duplicate_sheet(SheetId{0}, "Copy" + std::to_string(++n)));
       }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Workbook alone = fixture();
    edit(alone);
    Workbook wb = fixture();
    const std::vector<SheetData> copy = data_of(wb);
    const Lists before = lists_of(copy);
    edit(wb);
    EXPECT_EQ(lists_of(copy), before);
    EXPECT_EQ(lists_of(wb), lists_of(alone));
    EXPECT_NE(lists_of(wb), before);
    // Edited again, the copies still as they were.
    edit(wb);
    EXPECT_EQ(lists_of(copy), before);
  }
}

// A duplicated sheet's threads take new ids; the original keeps its own.
TEST(SharedAnnotationLists, ADuplicatedSheetsThreadsAreItsOwn) {
  Workbook wb = fixture();
  auto added = wb.duplicate_sheet(SheetId{0}, "Copy");
  ASSERT_TRUE(added);
  const SheetId copy = added->sheet;
  ASSERT_EQ(wb.threads(copy).size(), 2u);
  EXPECT_EQ(wb.threads(SheetId{0})[0].id, "{A}");
  EXPECT_NE(wb.threads(copy)[0].id, "{A}");
  // Notes and links are plain copies and may share the original's buffer.
  EXPECT_EQ(wb.sheet_data(copy).notes, sheet1(wb).notes);
}

// Edits that move nothing keep the buffers: the before-state of a command
// then compares equal by pointer.
TEST(SharedAnnotationLists, EditsThatMoveNothingKeepTheBuffer) {
  using Edit = std::function<void(Workbook&)>;
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"rows inserted below all",
       [](Workbook& wb) { wb.shift_annotations(SheetId{0}, CellShift(StructuralOp{Kind::InsertRows, 100, 5})); }},
      {"columns deleted right of all",
       [](Workbook& wb) { wb.shift_annotations(SheetId{0}, CellShift(StructuralOp{Kind::DeleteCols, 50, 2})); }},
      {"sort of other rows",
       [](Workbook& wb) {
         const std::pair<std::uint32_t, std::uint32_t> moves[] = {{20, 21}, {21, 20}};
         wb.permute_annotation_rows(SheetId{0}, 0, 16383, moves);
       }},
      {"sort of other columns",
       [](Workbook& wb) {
         const std::pair<std::uint32_t, std::uint32_t> moves[] = {{0, 2}, {2, 0}};
         wb.permute_annotation_rows(SheetId{0}, 100, 200, moves);
       }},
      {"paste of nothing elsewhere",
       [](Workbook& wb) { ASSERT_TRUE(wb.copy_annotations(RangeRef{SheetId{0}, 50, 50, 51, 51}, SheetId{0}, 60, 60, 1, 1)); }},
      {"cut of nothing elsewhere",
       [](Workbook& wb) { ASSERT_TRUE(wb.move_annotations(RangeRef{SheetId{0}, 50, 50, 51, 51}, SheetId{0}, 60, 60)); }},
      {"no link removed",
       [](Workbook& wb) { ASSERT_TRUE(wb.remove_hyperlinks(RangeRef{SheetId{0}, 50, 50, 51, 51})); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Workbook wb = fixture();
    const SheetData copy = sheet1(wb);
    edit(wb);
    EXPECT_TRUE(sheet1(wb).notes.shares_buffer(copy.notes));
    EXPECT_TRUE(sheet1(wb).threads.shares_buffer(copy.threads));
    EXPECT_TRUE(sheet1(wb).hyperlinks.shares_buffer(copy.hyperlinks));
  }
}

// A list stored again in order is shared, not copied; one out of order is
// sorted and tested as before, with the same refusals.
TEST(SharedAnnotationLists, StoringASharedListKeepsItWhenInOrder) {
  Workbook wb = fixture();
  const SharedList<Note> kept = sheet1(wb).notes;
  ASSERT_TRUE(wb.set_note(SheetId{0}, note(8, 8)));
  ASSERT_TRUE(wb.set_notes(SheetId{0}, kept));
  EXPECT_TRUE(sheet1(wb).notes.shares_buffer(kept));

  const SharedList<Note> unordered(std::vector<Note>{note(5, 5), note(1, 1)});
  ASSERT_TRUE(wb.set_notes(SheetId{0}, unordered));
  EXPECT_EQ(wb.notes(SheetId{0})[0].row, 1u);
  EXPECT_EQ(unordered[0].row, 5u);  // the given list is not touched

  const std::pair<const char*, SharedList<Note>> refused[] = {
      {"invalid annotation: two notes on one cell", SharedList<Note>({note(1, 1), note(1, 1)})},
      {"invalid annotation: two notes on one cell", SharedList<Note>({note(2, 2), note(1, 1), note(2, 2)})},
      {"invalid annotation: cell outside the sheet", SharedList<Note>({note(0, 0), note(1, 20000)})},
  };
  for (const auto& [text, list] : refused) {
    const Lists before = lists_of(wb);
    auto r = wb.set_notes(SheetId{0}, list);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), text);
    EXPECT_EQ(lists_of(wb), before);
  }
  auto unknown = wb.set_notes(SheetId{7}, kept);
  ASSERT_FALSE(unknown);
  auto unknown_bad = wb.set_notes(SheetId{7}, SharedList<Note>({note(1, 1), note(1, 1)}));
  ASSERT_FALSE(unknown_bad);
  EXPECT_EQ(unknown_bad.error().to_string(), "invalid annotation: two notes on one cell");
}

}  // namespace
}  // namespace model_sheet

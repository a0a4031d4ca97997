// The two annotation queries (a range's notes, threads, links and formula
// links; every sheet's comments) with their replies' JSON, and the region
// snapshot's marks of annotated cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations_fixture.h"
#include "doc_basics.h"

namespace calc_core {
namespace {

using testing::annotated_book;
using testing::at;
using testing::json;

TEST(AnnotationQueries, CellAnnotationsAndAllComments) {
  CalcDocument doc = annotated_book();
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
  CalcDocument doc = annotated_book();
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

// All-or-nothing cell writes: checks before any change, roll-back that leaves
// the workbook's snapshot byte for byte as it was, the inverse per sheet and
// the patch of written and recalculated cells.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "doc_support.h"
#include "calc_core/document/document.h"
#include "codec/json.h"
#include "describe.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;

using engine_formula::CellCoord;
using engine_formula::Value;
using testing::describe;

Write input(CellCoord c, std::string text, std::optional<StyleId> style = std::nullopt) {
  return Write{c, WriteContent{WriteContent::Input{std::move(text)}}, style};
}
Write constant(CellCoord c, Value v) { return Write{c, WriteContent{WriteContent::Value{std::move(v)}}, std::nullopt}; }

std::string snapshot(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

std::string cells_of(const CalcPatch& p) {
  std::string out;
  for (const SheetCells& g : p.cells) {
    out += std::to_string(g.sheet.id) + ":";
    for (const CellView& v : g.cells) out += "(" + std::to_string(v.row) + "," + std::to_string(v.col) + ")" + v.display;
    out += " ";
  }
  return out;
}

class WriteCells : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 0), "1"));
    ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 1), "=A1*10"));
    model_sheet::CellStyle bold;
    bold.font.bold = true;
    styled = doc.workbook.intern_style(bold);
    ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 0), styled));
    auto added = doc.workbook.add_sheet("Two");
    ASSERT_TRUE(added);
  }
  CalcDocument doc;
  StyleId styled = 0;
};

TEST_F(WriteCells, WritesRecalculatesAndRecordsTheInverse) {
  std::vector<Write> writes;
  writes.push_back(input(at(0, 0, 0), "5"));
  writes.push_back(input(at(0, 3, 3), "x", styled));
  writes.push_back(input(at(0, 0, 0), "7"));  // written twice: recorded once, ends with 7
  writes.push_back(Write{at(0, 2, 2), std::nullopt, std::nullopt});
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(cells_of(applied->patch), "0:(0,0)7(0,1)70(2,2)(3,3)x ");
  ASSERT_TRUE(applied->inverse);
  EXPECT_EQ(describe(*applied->inverse), R"(restoreCells(0:[0,0,"1",)" + std::to_string(styled) +
                                             R"(][3,3,"",0][2,2,"",0]))");
  EXPECT_EQ(doc.workbook.cell_style_id(at(0, 3, 3)), styled);
  EXPECT_FALSE(applied->patch.cycle);
}

TEST_F(WriteCells, TwoSheetsGiveACompoundLowerSheetFirst) {
  std::vector<Write> writes;
  writes.push_back(input(at(1, 0, 0), "a"));
  writes.push_back(input(at(0, 5, 0), "b"));
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied);
  EXPECT_EQ(describe(*applied->inverse), R"(compound[restoreCells(0:[5,0,"",0]);restoreCells(1:[0,0,"",0]);])");
  EXPECT_EQ(cells_of(applied->patch), "0:(5,0)b 1:(0,0)a ");
}

TEST_F(WriteCells, EmptyListAndContentKinds) {
  auto none = doc.write_cells({});
  ASSERT_TRUE(none);
  EXPECT_EQ(describe(*none->inverse), "compound[]");
  EXPECT_TRUE(none->patch.cells.empty());

  std::vector<Write> writes;
  writes.push_back(constant(at(0, 4, 0), Value::from_text("12")));
  writes.push_back(input(at(0, 0, 1), ""));
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied);
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).kind, CellKind::Text);
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).input, "'12");
  EXPECT_TRUE(doc.workbook.content(at(0, 0, 1)).is_empty());
  EXPECT_EQ(describe(*applied->inverse), R"(restoreCells(0:[4,0,"",0][0,1,"=A1*10",0]))");
}

TEST_F(WriteCells, CheckedBeforeAnyChange) {
  struct Case {
    const char* what;
    Write bad;
    const char* message;
    std::string_view code;
  };
  const Case cases[] = {
      {"row past the grid", input(at(0, 1048576, 0), "1"), "cell coordinate out of range", "invalid_coord"},
      {"column past the grid", input(at(0, 0, 16384), "1"), "cell coordinate out of range", "invalid_coord"},
      {"style past the table", input(at(0, 1, 1), "1", StyleId{2}), "", "unknown_style"},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::vector<Write> writes;
    writes.push_back(input(at(0, 0, 0), "99"));
    writes.push_back(c.bad);
    auto r = doc.write_cells(std::move(writes));
    ASSERT_FALSE(r) << c.what;
    ASSERT_TRUE(r.error().model()) << c.what;
    EXPECT_EQ(r.error().model()->code(), c.code) << c.what;
    if (*c.message) {
      EXPECT_EQ(r.error().to_string(), c.message) << c.what;
    }
    EXPECT_EQ(snapshot(doc), before) << c.what;
  }
}

TEST_F(WriteCells, FailingWriteRollsEverythingBack) {
  struct Case {
    const char* what;
    Write bad;
    std::string_view code;
  };
  const Case cases[] = {
      {"a formula that does not parse", input(at(0, 0, 2), "=1+"), "invalid_formula"},
      {"an unknown sheet", input(at(9, 0, 0), "1"), "unknown_sheet"},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::vector<Write> writes;
    writes.push_back(input(at(0, 0, 0), "=B2", StyleId{0}));
    writes.push_back(input(at(1, 2, 2), "new", styled));
    writes.push_back(c.bad);
    writes.push_back(input(at(0, 7, 7), "after"));
    auto r = doc.write_cells(std::move(writes));
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().model()->code(), c.code) << c.what;
    EXPECT_EQ(snapshot(doc), before) << c.what;
    EXPECT_EQ(doc.cell_view(at(0, 0, 1)).display, "10") << c.what;
    EXPECT_FALSE(doc.workbook.engine.in_batch()) << c.what;
  }
}

// Each cell is recorded once, with its state before the batch, in the order
// first written, whatever the order of the writes: those in row or column
// order (where no cell can come twice) and those with repeats.
TEST_F(WriteCells, EachCellRecordedOnceInAnyWriteOrder) {
  struct Case {
    const char* what;
    std::vector<CellCoord> cells;
  };
  const Case cases[] = {
      {"row by row", {at(0, 0, 0), at(0, 0, 1), at(0, 0, 2), at(0, 1, 0)}},
      {"column by column", {at(0, 0, 0), at(0, 1, 0), at(0, 0, 1), at(0, 1, 1)}},
      {"row order across sheets", {at(0, 5, 0), at(1, 0, 0), at(1, 0, 3)}},
      {"column order across sheets", {at(0, 0, 1), at(1, 0, 0), at(1, 4, 0)}},
      {"one cell twice in a row", {at(0, 0, 0), at(0, 0, 0), at(0, 0, 1)}},
      {"back to an earlier cell", {at(0, 0, 0), at(0, 1, 0), at(0, 0, 0)}},
      {"columns, then rows", {at(0, 0, 1), at(0, 1, 1), at(0, 1, 0), at(0, 1, 1)}},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::map<std::uint32_t, std::string> expected;
    std::set<CellCoord> seen;
    std::vector<Write> writes;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const CellCoord cell = c.cells[i];
      writes.push_back(input(cell, "v" + std::to_string(i)));
      if (!seen.insert(cell).second) continue;
      expected[cell.sheet.id] += "[" + std::to_string(cell.row) + "," + std::to_string(cell.col) + ",\"" +
                                 model_sheet::snapshot::content_to_input(doc.workbook.content(cell)) + "\"," +
                                 std::to_string(doc.workbook.cell_style_id(cell)) + "]";
    }
    auto applied = doc.write_cells(std::move(writes));
    ASSERT_TRUE(applied) << c.what;
    std::string want;
    for (const auto& [sheet, entries] : expected) want += "restoreCells(" + std::to_string(sheet) + ":" + entries + ")";
    if (expected.size() > 1) {
      std::string members;
      for (const auto& [sheet, entries] : expected) members += "restoreCells(" + std::to_string(sheet) + ":" + entries + ");";
      want = "compound[" + members + "]";
    }
    EXPECT_EQ(describe(*applied->inverse), want) << c.what;
    ASSERT_TRUE(doc.apply(*applied->inverse, true)) << c.what;
    EXPECT_EQ(snapshot(doc), before) << c.what;
  }
}

TEST_F(WriteCells, ReportsACircularReference) {
  std::vector<Write> writes;
  writes.push_back(input(at(0, 0, 0), "=B1"));
  auto r = doc.write_cells(std::move(writes));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->patch.cycle, std::optional<std::string>("Sheet1!A1"));
  EXPECT_TRUE(doc.last_cycle);
}

}  // namespace
}  // namespace calc_core

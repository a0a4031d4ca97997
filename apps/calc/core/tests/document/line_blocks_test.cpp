// Many row or column blocks inserted or deleted as one edit (a compound of
// line edits from the last block up, which the document moves in one pass)
// against the same edits applied one at a time, on random small sheets with
// formulas on two sheets, names, rule ranges and formulas, a table, merged
// areas, styles, row heights, hidden rows and outline levels: the same
// workbook and values, the same refusals, and one undo back to the start.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "doc_support.h"
#include "handlers.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using engine_formula::CellRect;
using testing::at;

std::string snap(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

// The values of the first rows and columns of both sheets, as text.
std::string values(const CalcDocument& doc) {
  std::string out;
  for (std::uint32_t s = 0; s < 2; ++s)
    for (std::uint32_t r = 0; r < 48; ++r)
      for (std::uint32_t c = 0; c < 12; ++c) out += doc.workbook.display_text(at(s, r, c)) + "|";
  return out;
}

std::uint32_t pick(std::mt19937& rng, std::uint32_t lo, std::uint32_t hi) {
  return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
}

std::string cell_name(std::uint32_t r, std::uint32_t c, bool abs_row = false, bool abs_col = false) {
  return std::string(abs_col ? "$" : "") + static_cast<char>('A' + c) + (abs_row ? "$" : "") + std::to_string(r + 1);
}

// One reference of the shapes an edit treats apart: a cell, an area, whole
// rows, whole columns, absolute parts.
std::string reference(std::mt19937& rng) {
  const std::uint32_t r = pick(rng, 0, 24), c = pick(rng, 0, 5);
  switch (pick(rng, 0, 4)) {
    case 0: return cell_name(r, c, pick(rng, 0, 1), pick(rng, 0, 1));
    case 1: return cell_name(r, c) + ":" + cell_name(r + pick(rng, 0, 8), c + pick(rng, 0, 2));
    case 2: return std::to_string(r + 1) + ":" + std::to_string(r + 1 + pick(rng, 0, 5));
    case 3: return std::string(1, static_cast<char>('A' + c)) + ":" + static_cast<char>('A' + c + pick(rng, 0, 1));
    default: return "$" + cell_name(r, c, true, true).substr(1);
  }
}

CalcDocument random_book(std::mt19937& rng, bool with_rules, bool with_table) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  EXPECT_TRUE(wb.rename_sheet(SheetId{0}, "Data"));
  EXPECT_TRUE(wb.add_sheet("Other"));
  for (std::uint32_t r = 0; r < 25; ++r) {
    for (std::uint32_t c = 0; c < 6; ++c) {
      const std::uint32_t roll = pick(rng, 0, 9);
      if (roll < 4) testing::input(doc, at(0, r, c), std::to_string(pick(rng, 1, 99)));
      else if (roll < 6) testing::input(doc, at(0, r, c), "=SUM(" + reference(rng) + ")+COUNT(" + reference(rng) + ")");
    }
  }
  for (std::uint32_t r = 0; r < 4; ++r)
    testing::input(doc, at(1, r, 0), "=SUM(Data!" + reference(rng) + ")+Data!" + cell_name(pick(rng, 0, 24), 1));
  EXPECT_TRUE(wb.define_name(model_sheet::DefinedName::make("Block", model_sheet::NameScope::workbook(),
                                                              "Data!$A$" + std::to_string(pick(rng, 1, 10)) +
                                                                  ":$B$" + std::to_string(pick(rng, 11, 24)))));
  EXPECT_TRUE(wb.define_name(model_sheet::DefinedName::make(
      "Here", model_sheet::NameScope::sheet_scope(SheetId{0}), "Data!$C$" + std::to_string(pick(rng, 1, 24)))));
  testing::input(doc, at(1, 5, 0), "=SUM(Block)");

  model_sheet::CfRule rule;
  const std::uint32_t r0 = pick(rng, 0, 15);
  rule.ranges = {CellRect{r0, 0, r0 + pick(rng, 0, 9), 2}, CellRect{pick(rng, 0, 20), 4, 24, 4}};
  rule.kind = model_sheet::cf_kind::Expression{"A" + std::to_string(r0 + 1) + ">$B$" + std::to_string(pick(rng, 1, 20))};
  if (with_rules) {
    EXPECT_TRUE(wb.set_cf_rules(SheetId{0}, {rule}));
  }

  // A table in columns K:L, away from the merged areas.
  const std::uint32_t t0 = pick(rng, 2, 16);
  testing::input(doc, at(0, t0, 10), "Key");
  testing::input(doc, at(0, t0, 11), "Amount");
  const std::uint32_t t1 = t0 + pick(rng, 2, 5);
  if (with_table) {
    EXPECT_TRUE(wb.set_tables(SheetId{0}, {model_sheet::tables::Table::make(1, "Sales", t0, 10, t1, 11, {"Key", "Amount"})}));
  }

  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::uint32_t r = pick(rng, 0, 22);
    (void)wb.merge_cells(RangeRef(SheetId{0}, r, 7 + k % 2, r + pick(rng, 0, 2), 8 + k % 2));
  }
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  const StyleId bold_id = wb.intern_style(bold);
  for (std::uint32_t k = 0; k < 8; ++k) EXPECT_TRUE(wb.set_style(at(0, pick(rng, 0, 30), pick(rng, 0, 6)), bold_id));
  for (std::uint32_t k = 0; k < 8; ++k) {
    model_sheet::RowInfo info;
    info.outline_level = static_cast<std::uint8_t>(pick(rng, 0, 2));
    if (pick(rng, 0, 2) == 0) info.height = 20 + pick(rng, 0, 10);
    info.hidden = pick(rng, 0, 4) == 0;
    EXPECT_TRUE(wb.set_row_info(SheetId{0}, pick(rng, 0, 30), info));
  }
  for (std::uint32_t k = 0; k < 3; ++k) {
    model_sheet::ColInfo info;
    info.outline_level = static_cast<std::uint8_t>(pick(rng, 1, 2));
    EXPECT_TRUE(wb.set_col_info(SheetId{0}, pick(rng, 0, 12), info));
  }
  return doc;
}

// Blocks from the last up, as the data tools send them: deletions never
// overlap, insertions may share a place; gaps of 0 make touching blocks.
std::vector<CalcCommand> random_edits(std::mt19937& rng, int kind) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  const bool insert = kind % 2 == 0;
  const std::uint32_t last = kind < 2 ? 34 : 12;
  std::uint32_t next = pick(rng, 0, 3);
  const std::uint32_t n = pick(rng, 2, 6);
  for (std::uint32_t k = 0; k < n && next <= last; ++k) {
    const std::uint32_t count = pick(rng, 1, 3);
    blocks.emplace_back(next, count);
    next += (insert ? 0 : count) + pick(rng, 0, 4);
  }
  std::vector<CalcCommand> out;
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    const auto [a, count] = *it;
    switch (kind) {
      case 0: out.push_back(CalcCommand{InsertRows{0, a, count}}); break;
      case 1: out.push_back(CalcCommand{DeleteRows{0, a, count}}); break;
      case 2: out.push_back(CalcCommand{InsertCols{0, a, count}}); break;
      default: out.push_back(CalcCommand{DeleteCols{0, a, count}}); break;
    }
  }
  return out;
}

TEST(LineBlocks, OneEditEqualsTheSingleEditsOneByOne) {
  std::mt19937 rng(85);
  int batched = 0, refused = 0;
  for (int round = 0; round < 128; ++round) {
    const int kind = round % 4;
    const std::vector<CalcCommand> edits = random_edits(rng, kind);
    const std::string desc = "round " + std::to_string(round) + ": " + testing::json(CalcCommand{Compound{edits}});
    const std::uint32_t seed = rng();

    // Rules only every other round: an edit that moves them cannot be undone
    // while their restore is not available.
    const bool with_rules = round % 8 >= 4;
    const bool with_table = round % 16 < 8;
    std::mt19937 build_one(seed), build_two(seed);
    CalcDocument single = random_book(build_one, with_rules, with_table);
    bool single_ok = true;
    for (const CalcCommand& c : edits) {
      if (!single.apply(c)) {
        single_ok = false;
        break;
      }
    }

    app_common::Host<CalcDocument> host(random_book(build_two, with_rules, with_table), 100);
    const std::string before = snap(host.document());
    const std::string before_values = values(host.document());
    // Column edits of a sheet with a table go one by one.
    if (kind < 2 || !with_table) {
      ASSERT_EQ(handlers::line_edit_run(host.document(), edits, 0), edits.size()) << desc << ": one edit";
    }
    auto applied = host.apply(CalcCommand{Compound{edits}});
    if (!single_ok) {
      EXPECT_FALSE(applied) << desc << ": refused one by one, so refused whole";
      EXPECT_EQ(snap(host.document()), before) << desc;
      ++refused;
      continue;
    }
    ASSERT_TRUE(applied) << desc << ": " << applied.error().to_string();
    ++batched;
    const std::string after = snap(host.document());
    EXPECT_EQ(after, snap(single)) << desc;
    EXPECT_EQ(values(host.document()), values(single)) << desc;
    for (int cycle = 0; cycle < (with_rules ? 0 : 2); ++cycle) {
      auto undone = host.undo();
      ASSERT_TRUE(undone && *undone) << desc;
      EXPECT_EQ(snap(host.document()), before) << desc << ": undo";
      EXPECT_EQ(values(host.document()), before_values) << desc << ": undo";
      auto redone = host.redo();
      ASSERT_TRUE(redone && *redone) << desc;
      EXPECT_EQ(snap(host.document()), after) << desc << ": redo";
    }
  }
  EXPECT_GT(batched, 90);
  EXPECT_LT(refused, 10);
}

// A run ends where a block would overlap (or lie after) the one before it,
// at another sheet or kind, and at any other command.
TEST(LineBlocks, RunsStopWhereTheBlocksWouldMoveEachOther) {
  struct Case {
    const char* what;
    std::vector<CalcCommand> commands;
    std::size_t run;
  };
  const Case cases[] = {
      {"deletions from the last up", {CalcCommand{DeleteRows{0, 9, 2}}, CalcCommand{DeleteRows{0, 4, 5}}}, 2},
      {"a deletion reaching the one before", {CalcCommand{DeleteRows{0, 9, 2}}, CalcCommand{DeleteRows{0, 5, 5}}}, 1},
      {"insertions at one place", {CalcCommand{InsertRows{0, 4, 1}}, CalcCommand{InsertRows{0, 4, 2}}}, 2},
      {"an insertion below the one before", {CalcCommand{InsertRows{0, 4, 1}}, CalcCommand{InsertRows{0, 5, 1}}}, 1},
      {"another sheet", {CalcCommand{InsertRows{0, 4, 1}}, CalcCommand{InsertRows{1, 2, 1}}}, 1},
      {"a sheet that is not there", {CalcCommand{InsertRows{5, 4, 1}}, CalcCommand{InsertRows{5, 2, 1}}}, 1},
      {"another kind", {CalcCommand{InsertRows{0, 4, 1}}, CalcCommand{DeleteRows{0, 1, 1}}}, 1},
      {"an empty edit", {CalcCommand{InsertCols{0, 4, 1}}, CalcCommand{InsertCols{0, 2, 0}}}, 1},
      {"a start past the grid", {CalcCommand{InsertRows{0, 1048576, 1}}, CalcCommand{InsertRows{0, 2, 1}}}, 0},
      {"any other command", {CalcCommand{SetInput{0, 0, 0, "1"}}, CalcCommand{InsertRows{0, 2, 1}}}, 0},
  };
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("Second"));
  for (const Case& c : cases) EXPECT_EQ(handlers::line_edit_run(doc, c.commands, 0), c.run) << c.what;
  // A sheet with a table takes column edits one by one, row edits at once.
  testing::input(doc, at(0, 0, 0), "Key");
  ASSERT_TRUE(doc.workbook.set_tables(SheetId{0}, {model_sheet::tables::Table::make(1, "T", 0, 0, 3, 0, {"Key"})}));
  const std::vector<CalcCommand> cols = {CalcCommand{InsertCols{0, 4, 1}}, CalcCommand{InsertCols{0, 1, 1}}};
  const std::vector<CalcCommand> rows = {CalcCommand{InsertRows{0, 4, 1}}, CalcCommand{InsertRows{0, 1, 1}}};
  EXPECT_EQ(handlers::line_edit_run(doc, cols, 0), 1u);
  EXPECT_EQ(handlers::line_edit_run(doc, rows, 0), 2u);
}

}  // namespace
}  // namespace calc_core

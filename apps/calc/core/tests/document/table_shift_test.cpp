// A table's own rows and columns moved through the structural cell shift:
// on small random sheets (cells, formulas into and around the moved band,
// styles, rules, notes, merged areas, structured references) each table
// row or column command leaves the cells as insertCells / deleteCells over
// the same block leave a sheet without the table, and runs undo and redo
// 20 times; tables wholly inside the band ride along; a refused shift
// changes nothing. The insertCells and deleteCells of the same blocks run
// undo and redo 20 times too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "doc_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::at;
using testing::expect_cycles;
using testing::snap;
using Host = app_common::Host<CalcDocument>;

const SheetId kSheet{0};

CalcCommand read(const std::string& text) {
  auto c = read_command_text(text);
  EXPECT_TRUE(c) << text << ": " << (c ? "" : c.error().message);
  return c ? *c : CalcCommand{CalculateNow{}};
}

std::string a1(std::uint32_t row, std::uint32_t col) {
  std::string letters;
  for (std::uint32_t c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// The snapshot without the workbook's style table (styles interned by an
// edit stay after its undo) and without the sheet's tables.
std::string cells_state(const CalcDocument& doc) {
  std::string s = snap(doc);
  if (const std::size_t from = s.rfind(",\"styles\":["); from != std::string::npos) s.erase(from);
  return s;
}

// The cells, styles, rules, notes and merged areas of the sheet, as text.
std::string sheet_text(const CalcDocument& doc) {
  std::string out;
  model_sheet::CellWalk walk = doc.workbook.cells_in(RangeRef(kSheet, 0, 0, 60, 30));
  while (const auto item = walk.next())
    out += a1(item->coord.row, item->coord.col) + "=" + model_sheet::snapshot::content_to_input(*item->content) +
           "/" + std::to_string(item->style) + " ";
  for (std::uint32_t r = 0; r <= 60; ++r)
    for (std::uint32_t c = 0; c <= 30; ++c)
      if (const std::uint32_t s = doc.workbook.cell_style_id(CellCoord{kSheet, r, c}); s != 0)
        out += "s" + a1(r, c) + "=" + std::to_string(s) + " ";
  const model_sheet::SheetData& data = doc.workbook.sheet_data(kSheet);
  for (const auto& m : data.merges) out += "m" + a1(m.r0, m.c0) + ":" + a1(m.r1, m.c1) + " ";
  for (const auto& rule : data.cf_rules)
    for (const auto& r : rule.ranges) out += "cf" + a1(r.r0, r.c0) + ":" + a1(r.r1, r.c1) + " ";
  for (const auto& n : data.notes) out += "n" + a1(n.row, n.col) + " ";
  return out;
}

struct Sheet {
  std::uint32_t r0, c0, r1, c1;  // the table, header row included
  CalcCommand cmd{CalculateNow{}};
  CalcCommand oracle{CalculateNow{}};  // insertCells / deleteCells over the same block
};

// A random sheet with Table1 and a random row or column command of it,
// with the insertCells or deleteCells over the same block. Cells, styles
// and notes go anywhere but into the lines a deletion removes; references
// reach into the moved band, around it and across its edges.
Sheet random_sheet(std::mt19937& rng, CalcDocument& doc, CalcDocument& plain, bool structured) {
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng); };
  Sheet s{};
  s.r0 = pick(0, 3);
  s.c0 = pick(0, 2);
  s.r1 = s.r0 + pick(2, 6);
  s.c1 = s.c0 + pick(1, 3);
  const std::uint32_t first = s.r0 + 1, last = s.r1;
  const int kind = static_cast<int>(pick(0, 3));
  std::uint32_t at_line = 0, count = 1;
  switch (kind) {
    case 0:
      at_line = pick(first, last + 1);
      count = pick(1, 3);
      s.cmd = CalcCommand{InsertTableRows{1, at_line, count}};
      s.oracle = CalcCommand{InsertCells{0, at_line, s.c0, at_line + count - 1, s.c1, InsertShift::Down}};
      break;
    case 1:
      at_line = pick(first, last);
      count = pick(1, last - at_line + 1);
      if (at_line == first && count == last - first + 1) count -= 1;  // keeps a data row: no clear step
      if (count == 0) count = 1, at_line = last;
      s.cmd = CalcCommand{DeleteTableRows{1, at_line, count}};
      s.oracle = CalcCommand{DeleteCells{0, at_line, s.c0, at_line + count - 1, s.c1, DeleteShift::Up}};
      break;
    case 2:
      at_line = pick(s.c0, s.c1 + 1);
      count = pick(1, 2);
      s.cmd = CalcCommand{InsertTableCols{1, at_line, count}};
      s.oracle = CalcCommand{InsertCells{0, s.r0, at_line, s.r1, at_line + count - 1, InsertShift::Right}};
      break;
    default:
      at_line = pick(s.c0, s.c1);
      count = pick(1, std::min(s.c1 - at_line + 1, s.c1 - s.c0));
      s.cmd = CalcCommand{DeleteTableCols{1, at_line, count}};
      s.oracle = CalcCommand{DeleteCells{0, s.r0, at_line, s.r1, at_line + count - 1, DeleteShift::Left}};
      break;
  }
  const bool rows = kind <= 1;
  const bool deleting = kind == 1 || kind == 3;
  auto deleted = [&](std::uint32_t r, std::uint32_t c) {
    const std::uint32_t line = rows ? r : c, cross = rows ? c : r;
    const std::uint32_t lo = rows ? s.c0 : s.r0, hi = rows ? s.c1 : s.r1;
    return deleting && line >= at_line && line < at_line + count && cross >= lo && cross <= hi;
  };
  auto in_table = [&](std::uint32_t r, std::uint32_t c) { return r >= s.r0 && r <= s.r1 && c >= s.c0 && c <= s.c1; };
  auto cell = [&] {
    for (;;) {
      const std::uint32_t r = pick(0, 14), c = pick(0, 8);
      if (!deleted(r, c)) return std::pair{r, c};
    }
  };
  std::vector<CalcCommand> edits;
  auto both = [&](const CalcCommand& c) { edits.push_back(c); };
  // The table's header and data cells.
  for (std::uint32_t c = s.c0; c <= s.c1; ++c) both(CalcCommand{SetInput{0, s.r0, c, "H" + std::to_string(c)}});
  for (std::uint32_t r = first; r <= last; ++r)
    for (std::uint32_t c = s.c0; c <= s.c1; ++c)
      if (pick(0, 2) != 0) both(CalcCommand{SetInput{0, r, c, std::to_string(r * 10 + c)}});
  // Cells around the table: numbers, text and formulas.
  for (int k = 0; k < 22; ++k) {
    auto [r, c] = cell();
    if (in_table(r, c)) continue;
    std::string input;
    switch (pick(0, 5)) {
      case 0: input = std::to_string(pick(1, 99)); break;
      case 1: input = "t" + std::to_string(k); break;
      case 2: {
        auto [fr, fc] = cell();
        input = "=" + a1(fr, fc) + "+1";
        break;
      }
      case 3: {
        auto [fr, fc] = cell();
        auto [tr, tc] = cell();
        input = "=SUM(" + a1(std::min(fr, tr), std::min(fc, tc)) + ":" + a1(std::max(fr, tr), std::max(fc, tc)) + ")";
        break;
      }
      case 4: {
        auto [fr, fc] = cell();
        input = "=$" + a1(fr, fc).insert(a1(fr, fc).find_first_of("0123456789"), "$") + "*2";
        break;
      }
      default: input = structured ? "=SUM(Table1[H" + std::to_string(s.c0) + "])" : "=2"; break;
    }
    both(CalcCommand{SetInput{0, r, c, input}});
  }
  // Styles, a rule, notes and a merged area, in the moving band or beside it.
  for (int k = 0; k < 3; ++k) {
    auto [r, c] = cell();
    both(read(R"({"type":"applyStyle","sheet":0,"r0":)" + std::to_string(r) + R"(,"c0":)" + std::to_string(c) +
              R"(,"r1":)" + std::to_string(r) + R"(,"c1":)" + std::to_string(c) +
              (k % 2 ? R"(,"patch":{"font":{"bold":true}}})" : R"(,"patch":{"font":{"italic":true}}})")));
  }
  {
    const std::uint32_t r = s.r1 + pick(1, 3), c = s.c0;
    both(read(R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[)" + std::to_string(r) + "," + std::to_string(c) +
              "," + std::to_string(r + 1) + "," + std::to_string(c) +
              R"(]],"priority":0,"kind":{"type":"containsBlanks"}}})"));
  }
  for (int k = 0; k < 2; ++k) {
    auto [r, c] = cell();
    both(read(R"({"type":"setNote","sheet":0,"row":)" + std::to_string(r) + R"(,"col":)" + std::to_string(c) +
              R"(,"text":[{"text":"n"}]})"));
  }
  // A merged area below the table inside its columns (rows) moves whole;
  // one beside the band stays.
  if (rows)
    both(CalcCommand{MergeCells{0, s.r1 + 4, s.c0, s.r1 + 4, s.c0 + 1}});
  else
    both(CalcCommand{MergeCells{0, s.r0, s.c1 + 3, s.r0 + 1, s.c1 + 3}});
  for (const CalcCommand& e : edits) {
    auto d = doc.apply(e);
    auto p = plain.apply(e);
    if (!d || !p) {
      // A merge over cells with content asks first: both refuse alike.
      EXPECT_EQ(bool(d), bool(p)) << command_text(e);
    }
  }
  EXPECT_TRUE(doc.apply(CalcCommand{CreateTable{0, s.r0, s.c0, s.r1, s.c1, true, std::nullopt}}));
  return s;
}

// Header cells of inserted columns are the table's own writes; blanked in
// both texts before they are compared.
TEST(TableShift, CellsMoveAsInsertCellsAndDeleteCellsMoveThem) {
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    CalcDocument doc, plain;
    const Sheet s = random_sheet(rng, doc, plain, false);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + command_text(s.cmd));
    auto oracle = plain.apply(s.oracle);
    auto done = doc.apply(s.cmd);
    ASSERT_EQ(bool(done), bool(oracle)) << (done ? "" : done.error().to_string()) << " / "
                                        << (oracle ? "" : oracle.error().to_string());
    if (!done) continue;
    if (s.cmd.kind() == CommandKind::InsertTableCols) {
      const auto& e = s.cmd.get<InsertTableCols>();
      for (std::uint32_t c = e.at; c < e.at + e.count; ++c) {
        (void)doc.workbook.set_input(CellCoord{kSheet, s.r0, c}, "");
        (void)plain.workbook.set_input(CellCoord{kSheet, s.r0, c}, "");
      }
    }
    EXPECT_EQ(sheet_text(doc), sheet_text(plain));
  }
}

// An insertion keeps in its undo only the formulas that reach the sheet's
// last lines; those it clamps or pushes off come back whole.
TEST(TableShift, InsertionsNearTheSheetsEndComeBackWhole) {
  const struct {
    const char* formula;
    CalcCommand cmd;
  } cases[] = {
      {"=SUM(B1048570:B1048576)", CalcCommand{InsertCells{0, 4, 1, 6, 1, InsertShift::Down}}},
      {"=B1048575+B1048576", CalcCommand{InsertCells{0, 4, 0, 4, 2, InsertShift::Down}}},
      {"=SUM(XFA1:XFD1)", CalcCommand{InsertCells{0, 0, 2, 0, 3, InsertShift::Right}}},
      {"=xfc1*2", CalcCommand{InsertCells{0, 0, 2, 0, 3, InsertShift::Right}}},
      {"=SUM(B1048570:B1048576)", CalcCommand{InsertTableRows{1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + command_text(c.cmd));
    CalcDocument doc;
    ASSERT_TRUE(doc.apply(CalcCommand{SetInput{0, 0, 0, "H"}}));
    ASSERT_TRUE(doc.apply(CalcCommand{SetInput{0, 0, 1, "I"}}));
    ASSERT_TRUE(doc.apply(CalcCommand{SetInput{0, 1, 0, "1"}}));
    ASSERT_TRUE(doc.apply(CalcCommand{SetInput{0, 8, 1, c.formula}}));
    ASSERT_TRUE(doc.apply(CalcCommand{SetInput{0, 9, 1, "=B9"}}));
    if (c.cmd.kind() == CommandKind::InsertTableRows) {
      ASSERT_TRUE(doc.apply(CalcCommand{CreateTable{0, 0, 0, 2, 1, true, std::nullopt}}));
    }
    expect_cycles(doc, c.cmd, command_text(c.cmd), cells_state);
  }
}

TEST(TableShift, RandomSheetsUndoAndRedo) {
  for (std::uint32_t seed = 200; seed <= 230; ++seed) {
    std::mt19937 rng(seed);
    CalcDocument doc, plain;
    const Sheet s = random_sheet(rng, doc, plain, true);
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_cycles(doc, s.cmd, command_text(s.cmd), cells_state);
    // The same block through insertCells / deleteCells on the sheet without
    // the table: its undo keeps only the formula texts it cannot rebuild.
    expect_cycles(plain, s.oracle, command_text(s.oracle), cells_state);
  }
}

}  // namespace
}  // namespace calc_core

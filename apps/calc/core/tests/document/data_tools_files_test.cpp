// The data tools through saved files: the corpus's outline workbooks load
// with their levels and clear and come back through undo; an outline, the
// summary position and page breaks made by commands are read by openpyxl;
// LibreOffice agrees on goal seek and on subtotals, on consolidation, auto
// outline and duplicate removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc_core/document/document.h"
#include "corpus.h"
#include "handler_support.h"
#include "peer_run.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

namespace fs = std::filesystem;
using testing::command;

// Checks the data tools against the outside world: workbooks from the corpus, openpyxl reading a
// saved file, and LibreOffice doing the same work. The peer tests share one path: build a
// document, save it to a temporary directory, run a Python script on it, and read the plain text
// facts the script writes. These facts are then compared with the document still in memory. Where
// the needed programs are not installed, the peer tests are skipped and not failed.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  // A file that cannot be opened gives an empty string, which the corpus test takes as a sign that
  // the file is missing.
  s << in.rdbuf();
  return s.str();
}

fs::path peer_script(const char* name) {
  // Without the environment variable the path is relative to the working directory, so the tests
  // must then run from the source root.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "apps" / "calc" / "core" / "tests" / "document" / "peers" / name;
}

TEST(DataToolFiles, CorpusOutlinesLoadWithTheirLevels) {
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "outline0" + std::to_string(i) + ".xlsx";
    const std::string bytes = read_text(corpus::dir() / "excel-reference" / name);
    ASSERT_FALSE(bytes.empty()) << name << ": " << corpus::kMissing;
    auto opened = CalcDocument::read_xlsx(bytes, name);
    ASSERT_TRUE(opened) << name << ": " << opened.error().to_string();
    CalcDocument& doc = opened->document;
    int deepest = 0;
    std::uint32_t outlined_sheet = 0;
    for (const SheetInfo& info : doc.sheet_infos()) {
      // Rows and columns have separate depths; the greater of the two stands for the sheet.
      const int level = std::max(info.max_outline.first, info.max_outline.second);
      // The strict comparison keeps the first sheet among equals. Its id goes into the clear
      // command below, which has to act on a sheet that really has an outline.
      if (level > deepest) {
        deepest = level;
        outlined_sheet = info.id.id;
      }
    }
    EXPECT_GT(deepest, 0) << name;
    // The check above is not fatal, so a file without levels is reported and the remaining files
    // still run.
    if (deepest == 0) continue;
    // Clearing the loaded outline is undone exactly.
    testing::expect_cycles(doc, command(R"({"type":"clearOutline","sheet":)" + std::to_string(outlined_sheet) + "}"),
                           name);
  }
}

TEST(DataToolFiles, OpenpyxlReadsOutlinesAndBreaks) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  CalcDocument doc;
  // The order matters. Row 2 is grouped a second time inside rows 1 to 3 and gets level 2. The
  // group is collapsed through index 4, the row just after it, while summaries are still below;
  // the setting that moves them above comes later. The row breaks are given as 20, 10 to see them
  // sorted in the file.
  for (const char* c : {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"1"})",
                        R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":1,"i1":3,"ungroup":false})",
                        R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":2,"i1":2,"ungroup":false})",
                        R"({"type":"setOutlineCollapsed","sheet":0,"axis":"rows","index":4,"collapsed":true})",
                        R"({"type":"groupOutline","sheet":0,"axis":"cols","i0":1,"i1":1,"ungroup":false})",
                        R"({"type":"setOutlineProps","sheet":0,"props":{"summaryBelow":false}})",
                        R"({"type":"setPageBreaks","sheet":0,"axis":"rows","breaks":[20,10]})",
                        R"({"type":"setPageBreaks","sheet":0,"axis":"cols","breaks":[4]})"}) {
    auto r = doc.apply(command(c));
    ASSERT_TRUE(r) << c << ": " << r.error().to_string();
  }
  auto bytes = doc.save_xlsx();
  ASSERT_TRUE(bytes);
  peer::TempDir dir;
  const fs::path file = dir.path() / "outline.xlsx", out = dir.path() / "facts.txt";
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // before the script opens it.
  std::ofstream(file, std::ios::binary) << *bytes;
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("outline_openpyxl.py").string(), file.string(), out.string()},
                      dir.path() / "log.txt", 120),
            0)
      << read_text(dir.path() / "log.txt");
  const std::string facts = read_text(out);
  // Commands count from 0 and the file's rows from 1, so rows 1 to 3 are read back as 2 to 4, and
  // column 1 as B. The newline ending each text keeps a longer value, such as a further break in a
  // list, from matching.
  for (const char* line : {"row 2 level=1 hidden=1\n", "row 3 level=2 hidden=1\n", "row 4 level=1 hidden=1\n",
                           "col B level=1\n", "summaryBelow=0 summaryRight=1\n", "rowBreaks=10,20\n", "colBreaks=4\n"})
    EXPECT_NE(facts.find(line), std::string::npos) << line << " not in\n" << facts;
}


// Goal seek against LibreOffice's seekGoal on the same formulas; our
// SUBTOTAL rows recalculated by LibreOffice; LibreOffice's own subtotals of
// the same list give the same grand total.
TEST(DataToolFiles, LibreOfficeAgreesOnGoalSeekAndSubtotals) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.rename_sheet(SheetId{0}, "Seek"));
  // Each formula stands in column B and depends on column A of its own row; the target is written
  // to column C for the script. The first has the exact answer 2, from 2*2+1 = 5, and the second
  // also 2, from 8+2-10 = 0.
  const char* formulas[] = {"=2*A1+1", "=A2^3+A2-10", "=EXP(A3)-20", "=A4*A4-2"};
  const double targets[] = {5, 0, 0, 0};
  for (std::uint32_t r = 0; r < 4; ++r) {
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 0}, "1"));
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 1}, formulas[r]));
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 2}, std::to_string(targets[r])));
  }
  std::vector<double> ours;
  for (std::uint32_t r = 0; r < 4; ++r) {
    // Seeks the target for the formula at (r, 1) by varying (r, 0), which starts at 1. The results
    // are kept in row order so that a fact's row number can serve as the index.
    auto g = doc.goal_seek(SheetId{0}, r, 1, targets[r], r, 0);
    ASSERT_TRUE(g && g->found) << formulas[r];
    ours.push_back(g->value);
  }
  // Equal regions stand next to each other, which gives three groups. Both sheets get this list,
  // but the command below adds subtotals to the first of them alone.
  const char* list[][2] = {{"Region", "Sales"}, {"East", "1"}, {"East", "2"}, {"West", "4"}, {"North", "8"}, {"North", "16"}};
  for (const char* name : {"Sub", "Raw"}) {
    auto added = doc.workbook.add_sheet(name);
    ASSERT_TRUE(added);
    for (std::uint32_t r = 0; r < 6; ++r)
      for (std::uint32_t c = 0; c < 2; ++c)
        ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{added->sheet, r, c}, list[r][c]));
  }
  ASSERT_TRUE(doc.apply(command(R"({"type":"subtotal","sheet":1,"r0":0,"c0":0,"r1":5,"c1":1,"groupBy":0,"function":"sum","columns":[1],"replace":false,"summaryBelow":true})")));
  auto bytes = doc.save_xlsx();
  ASSERT_TRUE(bytes);
  peer::TempDir dir;
  const fs::path file = dir.path() / "datatools.xlsx", out = dir.path() / "lo.txt";
  std::ofstream(file, std::ios::binary) << *bytes;
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("datatools_lo.py").string(), file.string(), out.string(),
                       dir.path().string()},
                      dir.path() / "log.txt", 240),
            0)
      << read_text(dir.path() / "log.txt");
  std::istringstream facts(read_text(out));
  std::string kind, where;
  double value = 0;
  int seeks = 0, subs = 0;
  std::vector<double> raw;
  // Each fact is a kind, a place and a number. Reading stops at the first one that does not fit
  // this form, and the counts after the loop catch facts lost that way.
  while (facts >> kind >> where >> value) {
    if (kind == "seek") {
      const int r = std::stoi(where);
      // Both programs search by approximation and stop near the root, so the results are compared
      // with a tolerance.
      EXPECT_NEAR(value, ours[static_cast<std::size_t>(r)], 2e-3) << formulas[r];
      ++seeks;
    } else if (kind == "sub") {
      // The place is a row and a column, counted from 0 as in CellCoord.
      const auto comma = where.find(',');
      const auto row = static_cast<std::uint32_t>(std::stoul(where.substr(0, comma)));
      const auto col = static_cast<std::uint32_t>(std::stoul(where.substr(comma + 1)));
      const engine_formula::Value mine = doc.workbook.value(engine_formula::CellCoord{SheetId{1}, row, col});
      ASSERT_TRUE(mine.is_number()) << where;
      EXPECT_EQ(value, *mine.if_number()) << where;
      ++subs;
    } else if (kind == "raw") {
      raw.push_back(value);
    }
  }
  EXPECT_EQ(seeks, 4);
  EXPECT_EQ(subs, 4);  // three groups and the grand total
  ASSERT_FALSE(raw.empty());
  // 1+2+4+8+16 = 31, and the grand total is the last number reported for the raw list.
  EXPECT_EQ(raw.back(), 31);
  // The header, five data rows and three group totals fill rows 0 to 8, which puts the grand total
  // in row 9.
  EXPECT_EQ(*doc.workbook.value(engine_formula::CellCoord{SheetId{1}, 9, 1}).if_number(), 31);
}


// Consolidation, Auto Outline and Remove Duplicates against LibreOffice's
// XConsolidatable.consolidate, XSheetOutline.autoOutline and the standard
// filter with SkipDuplicates on the same workbook. Labels and keys differ
// only where both programs compare alike: LibreOffice tells labels apart
// by case where this program (as the other spreadsheet programs) does not.
TEST(DataToolFiles, LibreOfficeAgreesOnConsolidateOutlineAndDuplicates) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  ASSERT_TRUE(wb.rename_sheet(SheetId{0}, "Spec"));
  const auto sheet = [&](const char* name) {
    auto added = wb.add_sheet(name);
    EXPECT_TRUE(added) << name;
    return added ? added->sheet.id : 0u;
  };
  // Writes a block from the top left corner. Empty strings are skipped and leave the cell truly
  // empty, so the sources have real gaps.
  const auto put = [&](std::uint32_t s, std::vector<std::vector<std::string>> rows) {
    for (std::uint32_t r = 0; r < rows.size(); ++r)
      for (std::uint32_t c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].empty()) {
          ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{SheetId{s}, r, c}, rows[r][c]));
        }
  };
  // The ids are assigned in this order. LoCons and LoDup stay empty here and are in the workbook
  // for the script's results, which is why their ids go unused.
  const std::uint32_t c1 = sheet("C1"), c2 = sheet("C2"), lo_cons = sheet("LoCons"), outl = sheet("Outl"),
                      dup = sheet("Dup"), lo_dup = sheet("LoDup"), ours = sheet("Ours");
  (void)lo_cons;
  (void)lo_dup;
  // The first sheet tells the script the function and the source ranges as sheet, first row, first
  // column, last row, last column. They must match the sources in the consolidate command below.
  put(0, {{"SUM"}, {"C1,0,0,4,2"}, {"C2,0,0,3,3"}});
  // East occurs twice here and again in C2, and the quarters stand in another order there, so
  // cells must be paired by label and not by position. East under Q1, for example, adds 1, 10 and
  // 2.
  put(c1, {{"", "Q1", "Q2"}, {"East", "1", "2"}, {"West", "3", "4.5"}, {"North", "", "6"}, {"East", "10", "x"}});
  put(c2, {{"", "Q2", "Q3", "Q1"}, {"South", "7", "8", "TRUE"}, {"West", "9", "10", "-1"}, {"East", "0.25", "", "2"}});
  // Two groups of detail rows with their sums, a grand total over both,
  // and a column of row sums. (A total that adds up the sums one by one,
  // =A3+A6, groups rows here but not in LibreOffice, which only follows
  // ranges.)
  put(outl, {{"1", "2", "=SUM(A1:B1)"},
             {"3", "4", "=SUM(A2:B2)"},
             {"=SUM(A1:A2)", "=SUM(B1:B2)", "=SUM(C1:C2)"},
             {"5", "6", "=SUM(A4:B4)"},
             {"7", "8", "=SUM(A5:B5)"},
             {"=SUM(A4:A5)", "=SUM(B4:B5)", "=SUM(C4:C5)"},
             {"=SUM(A1:A6)", "=SUM(B1:B6)", "=SUM(C1:C6)"}});
  // The pairs a/1, b/2 and c/3 each occur twice. The pairs a/2 and blank/3 share a value with
  // others but are unique as pairs, so five data rows remain below the header.
  put(dup, {{"Key", "N"}, {"a", "1"}, {"b", "2"}, {"a", "1"}, {"c", "3"}, {"b", "2"}, {"a", "2"}, {"c", "3"}, {"", "3"}});
  // The workbook is saved before our own commands run, so LibreOffice starts from the raw data and
  // not from our results.
  auto bytes = doc.save_xlsx();
  ASSERT_TRUE(bytes);

  // Ours, on the same workbook.
  ASSERT_TRUE(doc.apply(command(R"({"type":"consolidate","sheet":)" + std::to_string(ours) +
                                R"(,"row":0,"col":0,"function":"sum","sources":[{"sheet":)" + std::to_string(c1) +
                                R"(,"r0":0,"c0":0,"r1":4,"c1":2},{"sheet":)" + std::to_string(c2) +
                                R"(,"r0":0,"c0":0,"r1":3,"c1":3}],"topRow":true,"leftCol":true,"links":false})")));
  ASSERT_TRUE(doc.apply(command(R"({"type":"autoOutline","sheet":)" + std::to_string(outl) +
                                R"(,"r0":0,"c0":0,"r1":6,"c1":2})")));
  ASSERT_TRUE(doc.apply(command(R"({"type":"removeDuplicates","sheet":)" + std::to_string(dup) +
                                R"(,"r0":0,"c0":0,"r1":8,"c1":1,"columns":[],"hasHeader":true})")));

  peer::TempDir dir;
  const fs::path file = dir.path() / "tools.xlsx", out = dir.path() / "lo.txt", saved = dir.path() / "lo.xlsx";
  std::ofstream(file, std::ios::binary) << *bytes;
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("datatools_more_lo.py").string(), file.string(), out.string(),
                       saved.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0)
      << read_text(dir.path() / "log.txt");

  // Each fact names a cell of LibreOffice's result and what it holds; ours
  // holds the same there, and nothing where LibreOffice holds nothing.
  const auto agree = [&](const std::string& tag, std::uint32_t mine, std::uint32_t rows, std::uint32_t cols) {
    std::istringstream facts(read_text(out));
    std::string line;
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    while (std::getline(facts, line)) {
      // One file holds the facts for several tools; lines with another tag are passed over.
      if (line.rfind(tag + " ", 0) != 0) continue;
      const std::size_t space = line.find(' ', tag.size() + 1);
      const std::string where = line.substr(tag.size() + 1, space - tag.size() - 1), what = line.substr(space + 1);
      const auto comma = where.find(',');
      const auto r = static_cast<std::uint32_t>(std::stoul(where.substr(0, comma)));
      const auto c = static_cast<std::uint32_t>(std::stoul(where.substr(comma + 1)));
      seen.insert({r, c});
      const engine_formula::CellCoord cell{SheetId{mine}, r, c};
      // After the place comes a two-character mark: "t:" introduces a text, compared with what the
      // cell displays, and otherwise the rest is a number.
      if (what.rfind("t:", 0) == 0) {
        EXPECT_EQ(wb.display_text(cell), what.substr(2)) << tag << " " << where;
      } else {
        const engine_formula::Value v = wb.value(cell);
        ASSERT_TRUE(v.is_number()) << tag << " " << where << ": " << v.debug();
        EXPECT_DOUBLE_EQ(*v.if_number(), std::stod(what.substr(2))) << tag << " " << where;
      }
    }
    // Fails when the script wrote nothing under this tag, which would otherwise leave no value
    // compared.
    EXPECT_FALSE(seen.empty()) << tag;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c)
        if (!seen.contains({r, c})) {
          EXPECT_TRUE(wb.value(engine_formula::CellCoord{SheetId{mine}, r, c}).is_empty()) << tag << " " << r << "," << c;
        }
  };
  // The area is larger than the expected result, a header with four regions by a label column with
  // three quarters, so stray cells beyond it are caught.
  agree("cons", ours, 8, 6);
  // All nine original rows are checked, so those freed by the removal must be empty at the end.
  agree("dup", dup, 9, 2);

  // LibreOffice's outline, read back from its file, has our levels.
  auto lo = CalcDocument::read_xlsx(read_text(saved), "lo.xlsx");
  ASSERT_TRUE(lo) << lo.error().to_string();
  auto lo_sheet = lo->document.workbook.sheet_id("Outl");
  ASSERT_TRUE(lo_sheet);
  using model_sheet::outline::Axis;
  std::string theirs_rows, ours_rows, theirs_cols, ours_cols;
  // Eight positions reach past the seven rows and three columns of data, so a level set beyond
  // them would show. Each position adds its level to the text, and one comparison covers the axis.
  for (std::uint32_t i = 0; i < 8; ++i) {
    theirs_rows += std::to_string(lo->document.workbook.outline_state(*lo_sheet, Axis::Rows, i).level);
    ours_rows += std::to_string(wb.outline_state(SheetId{outl}, Axis::Rows, i).level);
    theirs_cols += std::to_string(lo->document.workbook.outline_state(*lo_sheet, Axis::Cols, i).level);
    ours_cols += std::to_string(wb.outline_state(SheetId{outl}, Axis::Cols, i).level);
  }
  // Two missing outlines would also be equal; this makes sure LibreOffice did outline the rows.
  EXPECT_NE(theirs_rows, "00000000");
  EXPECT_EQ(ours_rows, theirs_rows);
  EXPECT_EQ(ours_cols, theirs_cols);
}

}  // namespace
}  // namespace calc_core

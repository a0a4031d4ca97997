// The data tools through saved files: the corpus's outline workbooks load
// with their levels and clear and come back through undo; an outline, the
// summary position and page breaks made by commands are read by openpyxl;
// LibreOffice agrees on goal seek and on subtotals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path peer_script(const char* name) {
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
      const int level = std::max(info.max_outline.first, info.max_outline.second);
      if (level > deepest) {
        deepest = level;
        outlined_sheet = info.id.id;
      }
    }
    EXPECT_GT(deepest, 0) << name;
    if (deepest == 0) continue;
    // Clearing the loaded outline is undone exactly.
    testing::expect_cycles(doc, command(R"({"type":"clearOutline","sheet":)" + std::to_string(outlined_sheet) + "}"),
                           name);
  }
}

TEST(DataToolFiles, OpenpyxlReadsOutlinesAndBreaks) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  CalcDocument doc;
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
  std::ofstream(file, std::ios::binary) << *bytes;
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("outline_openpyxl.py").string(), file.string(), out.string()},
                      dir.path() / "log.txt", 120),
            0)
      << read_text(dir.path() / "log.txt");
  const std::string facts = read_text(out);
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
  const char* formulas[] = {"=2*A1+1", "=A2^3+A2-10", "=EXP(A3)-20", "=A4*A4-2"};
  const double targets[] = {5, 0, 0, 0};
  for (std::uint32_t r = 0; r < 4; ++r) {
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 0}, "1"));
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 1}, formulas[r]));
    ASSERT_TRUE(doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, 2}, std::to_string(targets[r])));
  }
  std::vector<double> ours;
  for (std::uint32_t r = 0; r < 4; ++r) {
    auto g = doc.goal_seek(SheetId{0}, r, 1, targets[r], r, 0);
    ASSERT_TRUE(g && g->found) << formulas[r];
    ours.push_back(g->value);
  }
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
  while (facts >> kind >> where >> value) {
    if (kind == "seek") {
      const int r = std::stoi(where);
      EXPECT_NEAR(value, ours[static_cast<std::size_t>(r)], 2e-3) << formulas[r];
      ++seeks;
    } else if (kind == "sub") {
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
  EXPECT_EQ(raw.back(), 31);
  EXPECT_EQ(*doc.workbook.value(engine_formula::CellCoord{SheetId{1}, 9, 1}).if_number(), 31);
}

}  // namespace
}  // namespace calc_core

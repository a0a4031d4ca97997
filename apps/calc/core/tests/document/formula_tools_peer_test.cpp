// Go To Special against LibreOffice: one workbook saved here, the cells our
// query selects compared as cell sets with what LibreOffice's range queries
// (content, empty, difference and visible cells) and formula queries
// (precedents and dependents, direct and recursive) answer for the same
// file. The peer runs as a child process in a private folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "calc_core/document/document.h"
#include "doc_support.h"
#include "peer_run.h"

namespace calc_core {
namespace {

namespace fs = std::filesystem;
using go_to::GoToKind;
using testing::at;

fs::path peer_script(const char* name) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "apps" / "calc" / "core" / "tests" / "document" / "peers" / name;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string cells_of(const std::vector<Rect>& rects) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> cells;
  for (const Rect& r : rects)
    for (std::uint32_t row = r.r0; row <= r.r1; ++row)
      for (std::uint32_t col = r.c0; col <= r.c1; ++col) cells.emplace(row, col);
  std::string out;
  for (const auto& [r, c] : cells) out += (out.empty() ? "" : " ") + std::to_string(r) + "," + std::to_string(c);
  return out;
}

TEST(FormulaToolsPeer, GoToSpecialAgreesWithLibreOffice) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  CalcDocument doc;
  // A: numbers; B: a column of =A*2 with one break; C: texts with a gap;
  // D: a chain on B; E: a sum over A; row 6 hidden.
  for (std::uint32_t r = 0; r < 8; ++r) testing::input(doc, at(0, r, 0), std::to_string(r + 1));
  for (std::uint32_t r = 0; r < 8; ++r)
    testing::input(doc, at(0, r, 1), r == 3 ? "=A4+1" : "=A" + std::to_string(r + 1) + "*2");
  testing::input(doc, at(0, 0, 2), "x");
  testing::input(doc, at(0, 2, 2), "y");
  testing::input(doc, at(0, 7, 2), "z");
  testing::input(doc, at(0, 0, 3), "=B1+1");
  testing::input(doc, at(0, 1, 3), "=D1+B2");
  testing::input(doc, at(0, 2, 3), "=D2*2");
  testing::input(doc, at(0, 0, 4), "=SUM(A1:A3)");
  testing::input(doc, at(0, 4, 4), "=E1+C1");
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 5, {std::nullopt, true}));
  auto bytes = doc.save_xlsx();
  ASSERT_TRUE(bytes);
  peer::TempDir dir;
  const fs::path file = dir.path() / "tools.xlsx";
  std::ofstream(file, std::ios::binary) << *bytes;
  const fs::path out = dir.path() / "lo.txt";
  // The area A1:E8 with the active cell A1; the traced cell D2.
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("formula_tools_lo.py").string(), file.string(), out.string(),
                       dir.path().string(), "A1:E8", "D2"},
                      dir.path() / "log.txt", 240),
            0)
      << read_text(dir.path() / "log.txt");
  std::map<std::string, std::string> theirs;
  std::istringstream lines(read_text(out));
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string cells = line.substr(colon + 1);
    if (!cells.empty() && cells.front() == ' ') cells.erase(0, 1);
    theirs[line.substr(0, colon)] = cells;
  }
  const Rect area{0, 0, 7, 4};
  auto ours = [&](GoToKind kind, std::uint32_t row, std::uint32_t col, bool all, go_to::GoToTypes types = {}) {
    auto r = doc.go_to_special(SheetId{0}, area, row, col, kind, types, all);
    return r ? cells_of(*r) : r.error().to_string();
  };
  struct Case {
    const char* peer;
    std::string mine;
  };
  const Case cases[] = {
      {"constants", ours(GoToKind::Constants, 0, 0, false)},
      {"formulas", ours(GoToKind::Formulas, 0, 0, false)},
      {"blanks", ours(GoToKind::Blanks, 0, 0, false)},
      {"rowDifferences", ours(GoToKind::RowDifferences, 0, 0, false)},
      {"columnDifferences", ours(GoToKind::ColumnDifferences, 0, 0, false)},
      {"visibleCellsOnly", ours(GoToKind::VisibleCellsOnly, 0, 0, false)},
      {"precedents", ours(GoToKind::Precedents, 1, 3, false)},
      {"precedentsAll", ours(GoToKind::Precedents, 1, 3, true)},
      {"dependents", ours(GoToKind::Dependents, 1, 3, false)},
      {"dependentsAll", ours(GoToKind::Dependents, 1, 3, true)},
  };
  // LibreOffice's formula queries answer the traced range itself as well;
  // Go To Special leaves the active cell out.
  for (const char* kind : {"precedents", "precedentsAll", "dependents", "dependentsAll"}) {
    std::string& cells = theirs[kind];
    std::string kept;
    std::istringstream list(cells);
    for (std::string cell; list >> cell;)
      if (cell != "1,3") kept += (kept.empty() ? "" : " ") + cell;
    cells = kept;
  }
  for (const Case& c : cases) {
    ASSERT_TRUE(theirs.contains(c.peer)) << c.peer << "\n" << read_text(out);
    EXPECT_EQ(c.mine, theirs[c.peer]) << c.peer;
  }
}

}  // namespace
}  // namespace calc_core

// Rules beside LibreOffice: a workbook with expression rules (written by
// openpyxl) has rows and columns inserted and deleted through UNO and is
// saved as XLSX; the rules' cells (openpyxl's sqref) and formulas must come
// out as ours after the same edits. Known departure: LibreOffice turns a
// relative reference to a deleted cell into #REF! even when the cell was
// the rule's own anchor (ours keeps the text following the new anchor), so
// no case deletes a rule's first row or column; it does not move rule
// ranges on a sort either. LibreOffice runs as a child process on a private
// profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using engine_formula::CellRect;
constexpr SheetId S0{0};

struct Edit {
  const char* kind;  // insertRows, deleteRows, insertCols, deleteCols
  std::uint32_t at, count;
};
struct PeerRule {
  const char* sqref;
  const char* formula;
};
struct Case {
  const char* desc;
  std::vector<PeerRule> rules;
  std::vector<Edit> edits;
};

std::string col_letters(std::uint32_t c) {
  std::string s;
  for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// "B2:C3" or "B2".
CellRect parse_rect(std::string_view a1) {
  auto cell = [](std::string_view t) {
    std::uint32_t col = 0, row = 0;
    std::size_t i = 0;
    for (; i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])); ++i)
      col = col * 26 + static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(t[i])) - 'A' + 1);
    for (; i < t.size(); ++i) row = row * 10 + static_cast<std::uint32_t>(t[i] - '0');
    return std::pair{row - 1, col - 1};
  };
  const std::size_t colon = a1.find(':');
  const auto a = cell(a1.substr(0, colon));
  const auto b = colon == std::string_view::npos ? a : cell(a1.substr(colon + 1));
  return {a.first, a.second, b.first, b.second};
}

std::vector<CellRect> parse_sqref(std::string_view sqref) {
  std::vector<CellRect> out;
  std::istringstream in{std::string(sqref)};
  for (std::string token; in >> token;) out.push_back(parse_rect(token));
  return out;
}

// The cells a list of rectangles covers, as sorted (row, column) pairs
// written out: the same cells compare equal however they are grouped.
std::string cells_of(const std::vector<CellRect>& rects) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  for (const CellRect& r : rects)
    for (std::uint32_t row = r.r0; row <= r.r1; ++row)
      for (std::uint32_t col = r.c0; col <= r.c1; ++col) cells.push_back({row, col});
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  std::string out;
  for (const auto& [row, col] : cells) out += col_letters(col) + std::to_string(row + 1) + " ";
  return out;
}

std::string json_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string cases_json(const std::vector<Case>& cases) {
  std::string out = "[";
  for (const Case& c : cases) {
    if (out.size() > 1) out += ",";
    out += "{\"rules\":[";
    for (std::size_t i = 0; i < c.rules.size(); ++i)
      out += (i ? "," : "") + std::string("{\"sqref\":") + json_text(c.rules[i].sqref) +
             ",\"formula\":" + json_text(c.rules[i].formula) + "}";
    out += "],\"edits\":[";
    for (std::size_t i = 0; i < c.edits.size(); ++i)
      out += (i ? ",[" : "[") + json_text(c.edits[i].kind) + "," + std::to_string(c.edits[i].at) + "," +
             std::to_string(c.edits[i].count) + "]";
    out += "]}";
  }
  return out + "]";
}

// One line per rule: its cells and its formula.
std::string normalised(const std::vector<std::pair<std::string, std::string>>& rules) {
  std::string out;
  for (const auto& [sqref, formula] : rules) out += cells_of(parse_sqref(sqref)) + "| " + formula + "\n";
  return out;
}

std::string ours(const Case& c) {
  Workbook wb;
  for (const PeerRule& r : c.rules) {
    CfRule rule;
    rule.ranges = parse_sqref(r.sqref);
    rule.priority = 999;
    rule.kind = CfKind(cf_kind::Expression{r.formula});
    EXPECT_TRUE(wb.add_cf_rule(S0, rule).has_value()) << c.desc;
  }
  for (const Edit& e : c.edits) {
    const std::string_view kind = e.kind;
    const auto done = kind == "insertRows"   ? wb.insert_rows(S0, e.at, e.count)
                      : kind == "deleteRows" ? wb.delete_rows(S0, e.at, e.count)
                      : kind == "insertCols" ? wb.insert_cols(S0, e.at, e.count)
                                             : wb.delete_cols(S0, e.at, e.count);
    EXPECT_TRUE(done.has_value()) << c.desc;
  }
  std::vector<std::pair<std::string, std::string>> rules;
  for (const CfRule& r : wb.cf_rules(S0)) {
    std::string sqref;
    for (const CellRect& x : r.ranges)
      sqref += col_letters(x.c0) + std::to_string(x.r0 + 1) + ":" + col_letters(x.c1) + std::to_string(x.r1 + 1) + " ";
    rules.emplace_back(sqref, std::get<cf_kind::Expression>(r.kind).formula);
  }
  return normalised(rules);
}

TEST(RulesPeer, LibreOfficeMovesRulesWithRowsAndColumnsAlike) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const std::vector<Case> cases = {
      {"rows inserted above", {{"B2:B10", "B2>5"}, {"C4", "$A$1+C4"}}, {{"insertRows", 0, 2}}},
      {"rows deleted inside", {{"B2:B10", "B2>5"}, {"A3:A4", "A3=1"}, {"D1:D8", "SUM(D1:D2)>0"}},
       {{"deleteRows", 4, 2}}},
      {"columns inserted inside and left", {{"B2:E3", "B2>C$1"}, {"A1:A5", "$B1"}}, {{"insertCols", 2, 1}, {"insertCols", 0, 1}}},
      {"a rule deleted with its columns", {{"C1:D4", "C1"}, {"F1:F2", "F1<>E1"}}, {{"deleteCols", 2, 2}}},
      {"several ranges", {{"C1:D3 F5", "$A$1+C1"}, {"A1 A5:B6", "A1>0"}}, {{"deleteRows", 1, 1}, {"insertCols", 0, 2}}},
  };
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  std::ofstream(in) << cases_json(cases);
  const fs::path script = fs::path(MOLVANE_CONDFMT_PEERS) / "lo_rules.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  std::vector<std::string> theirs;
  const std::string all = text.str();
  for (std::size_t at = 0;;) {
    const std::size_t sep = all.find("\n===\n", at);
    const std::string block = all.substr(at, sep == std::string::npos ? all.size() - at - 1 : sep - at);
    std::vector<std::pair<std::string, std::string>> rules;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      rules.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    theirs.push_back(normalised(rules));
    if (sep == std::string::npos) break;
    at = sep + 5;
  }
  ASSERT_EQ(theirs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ours(cases[i]), theirs[i]) << cases[i].desc;
}

}  // namespace
}  // namespace model_sheet

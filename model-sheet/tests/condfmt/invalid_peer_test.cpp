// Invalid cells beside LibreOffice: a workbook with whole-number, list,
// decimal and text-length validations (written by openpyxl from the same
// fixture as ours) is opened in LibreOffice, whose showInvalid() circles
// cells; the circled cells must be the ones invalid_cells lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using engine_formula::CellCoord;
using engine_formula::CellRect;
constexpr SheetId S0{0};

// Rows and columns count from zero, so {5, 0} is A6. A double becomes a number cell and a string
// becomes a text cell, in the workbook and the fixture alike.
struct Cell {
  std::uint32_t row, col;
  std::variant<double, std::string> value;
};
// range and sqref give the same cells twice, zero-based for our side and in A1 form for the
// fixture, so they must be edited together. An empty op or f2 means absent.
struct Rule {
  CellRect range;
  std::string sqref, type, op, f1, f2;
};

// Nothing is escaped, so the table's strings must hold no quotes, backslashes or control
// characters.
std::string json_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

TEST(InvalidPeer, LibreOfficeCirclesTheSameCells) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  // Each validated cell has a value, so blanks are not tested. F1:F3 only feeds the list rule.
  const std::vector<Cell> cells = {
      {0, 0, 0.0},  {1, 0, 5.0},          {2, 0, 2.5},          {3, 0, 11.0},   {4, 0, std::string("abc")},
      {5, 0, 10.0}, {0, 1, std::string("a")}, {1, 1, std::string("b")}, {2, 1, std::string("d")},
      {3, 1, std::string("c")}, {0, 2, 1.5}, {1, 2, -1.0},       {2, 2, std::string("x")},
      {0, 3, std::string("abcd")}, {1, 3, std::string("ab")}, {2, 3, 12345.0},
      {0, 5, std::string("a")}, {1, 5, std::string("b")}, {2, 5, std::string("c")},
  };
  const std::vector<Rule> rules = {
      {{0, 0, 5, 0}, "A1:A6", "whole", "between", "1", "10"},
      {{0, 1, 3, 1}, "B1:B4", "list", "", "$F$1:$F$3", ""},
      {{0, 2, 2, 2}, "C1:C3", "decimal", "greaterThan", "0", ""},
      {{0, 3, 2, 3}, "D1:D3", "textLength", "lessThanOrEqual", "3", ""},
  };

  Workbook wb;
  std::string fixture = "{\"cells\":[";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    std::string text;
    if (const double* x = std::get_if<double>(&c.value)) {
      std::ostringstream s;
      // The stream's default six significant digits suffice for these values. A longer one such as
      // 1234567 would reach the fixture as 1.23457e+06 and differ from our cell.
      s << *x;
      text = s.str();
      ASSERT_TRUE(wb.set_content(CellCoord{S0, c.row, c.col},
                                 engine_formula::CellContent::constant(engine_formula::Value::number(*x))));
    } else {
      text = json_text(std::get<std::string>(c.value));
      ASSERT_TRUE(wb.set_content(CellCoord{S0, c.row, c.col}, engine_formula::CellContent::constant(engine_formula::Value(
                                                                   engine_formula::Value::Text{std::get<std::string>(c.value)}))));
    }
    fixture += (i ? ",[" : "[") + std::to_string(c.row) + "," + std::to_string(c.col) + "," + text + "]";
  }
  fixture += "],\"validations\":[";
  std::vector<DataValidation> ours;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    fixture += std::string(i ? "," : "") + "{\"sqref\":" + json_text(r.sqref) + ",\"type\":" + json_text(r.type) +
               (r.op.empty() ? "" : ",\"operator\":" + json_text(r.op)) + ",\"formula1\":" + json_text(r.f1) +
               (r.f2.empty() ? "" : ",\"formula2\":" + json_text(r.f2)) + "}";
    DataValidation v;
    v.ranges = {r.range};
    // The list rule has no operator; the Between chosen here is then unused. Any other op must be
    // a name from_name knows, because its result is dereferenced unchecked.
    const CompareOp op = r.op.empty() ? CompareOp::Between : *compare_op::from_name(r.op);
    const std::optional<std::string> f2 = r.f2.empty() ? std::nullopt : std::optional<std::string>(r.f2);
    if (r.type == "whole") v.kind = validation_kind::Whole{op, r.f1, f2};
    if (r.type == "decimal") v.kind = validation_kind::Decimal{op, r.f1, f2};
    if (r.type == "textLength") v.kind = validation_kind::TextLength{op, r.f1, f2};
    if (r.type == "list") v.kind = validation_kind::List{ListSource(ListSource::Formula{r.f1})};
    ours.push_back(std::move(v));
  }
  fixture += "]}";
  ASSERT_TRUE(wb.set_validations(S0, std::move(ours)));
  std::string mine;
  // The lists are compared as text, so order counts as well as membership: row by row, then by
  // column.
  for (const CellCoord& c : wb.invalid_cells(S0, 255)) mine += std::to_string(c.row) + " " + std::to_string(c.col) + "\n";

  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "fixture.json", out = dir.path() / "out.txt";
  // The temporary stream closes at the end of this statement, so the fixture is fully written
  // before the script reads it.
  std::ofstream(in) << fixture;
  const fs::path script = fs::path(MOLVANE_CONDFMT_PEERS) / "lo_invalid.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0);
  std::stringstream theirs;
  theirs << std::ifstream(out).rdbuf();
  EXPECT_EQ(mine, theirs.str());
  // Fixed expectation, so both sides cannot agree on a wrong or empty list. In column A, 0 and 11
  // are outside 1 to 10, 2.5 is not whole and "abc" is text, while 10 passes as an inclusive
  // bound. In column D, the number 12345 fails as five characters long.
  EXPECT_EQ(mine, "0 0\n0 3\n1 2\n2 0\n2 1\n2 2\n2 3\n3 0\n4 0\n");
}

}  // namespace
}  // namespace model_sheet

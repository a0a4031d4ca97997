// The auditing queries: tracer ranges both ways, the error checks over a
// sheet's stored cells, and the watch window's rows.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "doc_support.h"
#include "engine_formula/parser/r1c1.h"
#include "handler_support.h"

namespace calc_core {
namespace {

using audit::ErrorRule;
using testing::at;
using testing::command;

// Each rectangle becomes "sheet:r0,c0-r1,c1" with a space after it, in list order and zero-based.
// The closing space marks the end of an entry, so a search for "0:0,0-0,0 " cannot match one whose
// last column merely starts with 0.
std::string rects(const std::vector<SheetRect>& list) {
  std::string out;
  for (const SheetRect& r : list)
    out += std::to_string(r.sheet) + ":" + std::to_string(r.r0) + "," + std::to_string(r.c0) + "-" +
           std::to_string(r.r1) + "," + std::to_string(r.c1) + " ";
  return out;
}

TEST(Audit, PrecedentsAndDependents) {
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("Two"));
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 0, 1), "=A1+SUM(Two!B2:C3)");
  testing::input(doc, at(0, 4, 4), "=A1*2");
  testing::input(doc, at(1, 0, 0), "=Sheet1!A1");
  auto pre = doc.precedents(SheetId{0}, 0, 1);
  ASSERT_TRUE(pre);
  // The two precedents are looked up by substring, so their order is left open; the size check
  // then rules out a third entry. Two!B2:C3 has to come back as one rectangle, 1:1,1-2,2.
  const std::string p = rects(*pre);
  EXPECT_NE(p.find("0:0,0-0,0 "), std::string::npos) << p;
  EXPECT_NE(p.find("1:1,1-2,2 "), std::string::npos) << p;
  EXPECT_EQ(pre->size(), 2u);
  EXPECT_EQ(rects(*doc.precedents(SheetId{0}, 0, 0)), "");
  // Here the whole string is compared, so order counts: B1 and E5 on the first sheet by row, then
  // A1 of Two. A1 itself holds a constant, which is why its precedents above are an empty list and
  // not an error.
  EXPECT_EQ(rects(*doc.dependents(SheetId{0}, 0, 0)), "0:0,1-0,1 0:4,4-4,4 1:0,0-0,0 ");
  EXPECT_EQ(doc.precedents(SheetId{5}, 0, 0).error().to_string(), "unknown sheet 5");
  EXPECT_EQ(doc.dependents(SheetId{5}, 0, 0).error().to_string(), "unknown sheet 5");
}

TEST(Audit, ErrorChecks) {
  CalcDocument doc;
  // Column B: =A1*2, =A2*2, =A3+5, =A4*2 in rows 1-4.
  const char* column[] = {"=A1*2", "=A2*2", "=A3+5", "=A4*2"};
  for (std::uint32_t r = 0; r < 4; ++r) testing::input(doc, at(0, r + 1, 1), column[r]);
  testing::input(doc, at(0, 6, 0), "'12");
  testing::input(doc, at(0, 6, 1), "'12a");
  testing::input(doc, at(0, 6, 2), "'  ");
  // An error that also breaks the row pattern of row 8: reported once.
  testing::input(doc, at(0, 8, 0), "=C1+1");
  testing::input(doc, at(0, 8, 1), "=1/0");
  // C1 seen from A9 and E1 seen from C9 are both eight rows up and two columns right, so the outer
  // formulas share one relative form. B9 between them differs from it and is an error value as
  // well.
  testing::input(doc, at(0, 8, 2), "=E1+1");
  // The range D1:D3 is blank, yet the expected lists have no entry for 10,0: blank cells inside a
  // range do not count as empty references.
  testing::input(doc, at(0, 10, 0), "=SUM(D1:D3)");
  // Z1 is blank and gets this cell reported for empty references. A13 is filled just below, so it
  // is not the cause.
  testing::input(doc, at(0, 11, 0), "=Z1+Sheet1!A13");
  ASSERT_TRUE(doc.workbook.set_input(at(0, 12, 0), "=7"));
  // The unlocked formula rule needs a formula in a cell whose style has protection switched off.
  // The other formulas keep the default style and are not reported by that rule.
  model_sheet::CellStyle open;
  open.protection.locked = false;
  ASSERT_TRUE(doc.workbook.set_style(at(0, 12, 0), doc.workbook.intern_style(open)));

  struct Case {
    const char* what;
    std::vector<ErrorRule> rules;
    std::string want;  // row,col:rule[=suggestion] …
  };
  // EmptyCellRefs is left out on purpose: almost every formula above points at a blank cell, and a
  // case of its own asks for that rule.
  const std::vector<ErrorRule> all = {ErrorRule::ErrorValue, ErrorRule::InconsistentFormula, ErrorRule::NumberAsText,
                                      ErrorRule::UnlockedFormula};
  // The first "=" before a suggestion is this printer's separator and the second belongs to the
  // formula, hence "==A3*2" in the expected text. B4 holds =A3+5 between =A2*2 and =A4*2, whose
  // shared form, read from B4, is =A3*2.
  auto text = [](const std::vector<audit::ErrorIssue>& issues) {
    std::string out;
    for (const auto& i : issues) {
      out += std::to_string(i.row) + "," + std::to_string(i.col) + ":" + testing::json(i.rule);
      if (i.suggestion) out += "=" + *i.suggestion;
      out += " ";
    }
    return out;
  };
  const Case cases[] = {
      {"the default four", all,
       "3,1:\"inconsistentFormula\"==A3*2 6,0:\"numberAsText\" 8,1:\"errorValue\" 12,0:\"unlockedFormula\" "},
      {"none", {}, ""},
      {"empty references only when asked", {ErrorRule::EmptyCellRefs},
       "1,1:\"emptyCellRefs\" 2,1:\"emptyCellRefs\" 3,1:\"emptyCellRefs\" 4,1:\"emptyCellRefs\" "
       "8,0:\"emptyCellRefs\" 8,2:\"emptyCellRefs\" 11,0:\"emptyCellRefs\" "},
      {"order of the rules is of no account",
       {ErrorRule::UnlockedFormula, ErrorRule::NumberAsText},
       "6,0:\"numberAsText\" 12,0:\"unlockedFormula\" "},
  };
  for (const Case& c : cases) {
    auto issues = doc.error_checks(SheetId{0}, c.rules);
    ASSERT_TRUE(issues) << c.what;
    EXPECT_EQ(text(*issues), c.want) << c.what;
  }
  EXPECT_EQ(doc.error_checks(SheetId{2}, all).error().to_string(), "unknown sheet 2");
}

// The row check as written: every neighbour's R1C1 form printed from its
// tree, the vertical pair first, then the horizontal one.
std::string literal_pattern_issues(const CalcDocument& doc) {
  const Workbook& wb = doc.workbook;
  // Coordinates are signed so that the neighbour before row or column 0 arrives as -1 and yields
  // nothing instead of wrapping round. A cell without a formula also yields nothing. Equal texts
  // mean equal relative formulas: =A1*2 in B2 and =A2*2 in B3 print the same.
  const auto form = [&](std::int64_t r, std::int64_t c) -> std::optional<std::string> {
    if (r < 0 || c < 0) return std::nullopt;
    const engine_formula::CellCoord cell{SheetId{0}, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
    const auto* f = wb.content(cell).stored_formula();
    if (!f) return std::nullopt;
    return f->tree()->to_r1c1(cell.row, cell.col);
  };
  std::string out;
  // Issues are written in the order of this walk, and the caller compares whole strings, so
  // error_checks has to report its cells in the same order.
  auto walk = wb.cells_in(engine_formula::RangeRef(SheetId{0}, 0, 0, engine_formula::LAST_ROW, engine_formula::LAST_COL));
  while (auto item = walk.next()) {
    if (!item->content || !item->content->stored_formula()) continue;
    const std::int64_t r = item->coord.row, c = item->coord.col;
    // The walk has just skipped cells without a formula, so this always holds a value and can be
    // dereferenced below.
    const auto own = form(r, c);
    std::optional<std::string> pattern;
    // The step (1,0) compares the cells above and below, (0,1) those left and right. The first
    // pair that agrees against the cell settles the pattern, so a vertical match hides a
    // horizontal one.
    for (const auto [dr, dc] : {std::pair{1, 0}, std::pair{0, 1}}) {
      if (pattern) break;
      if ((dr && r == 0) || (dc && c == 0)) continue;
      const auto a = form(r - dr, c - dc), b = form(r + dr, c + dc);
      if (a && b && *a == *b && *own != *a) pattern = *a;
    }
    if (!pattern) continue;
    out += std::to_string(r) + "," + std::to_string(c);
    // The pattern is relative, so parsing it at this cell's own position gives the formula the
    // neighbours would have here. If it does not parse, the cell is still listed, without a
    // suggestion.
    if (auto fixed = engine_formula::r1c1::parse_r1c1("=" + *pattern, item->coord.row, item->coord.col))
      out += ":=" + fixed->to_string();
    out += " ";
  }
  return out;
}

// Random small sheets of formulas from a few texts (runs of one shared
// program, others that print alike or nearly so), moved about by line edits
// and sorts, with copies of formula boxes written elsewhere: the check that
// skips printing finds what printing every form finds.
TEST(Audit, PatternCheckEqualsPrintingEveryForm) {
  // The plain 7 is no formula, so it breaks up neighbouring pairs. The first six texts are also
  // the ones the runs below draw from.
  const char* texts[] = {"=A1+1", "=B1+1", "=$A$1+1", "=$A$1+2", "=SUM(A1:B2)", "=A$1*2", "=1+1", "=2",
                         "=Sheet1!A1+1", "=A1 +1", "=(A1+1)", "=C3", "7"};
  const char* moves[] = {R"({"type":"insertRows","sheet":0,"at":2,"count":1})",
                         R"({"type":"insertCols","sheet":0,"at":1,"count":2})",
                         R"({"type":"deleteRows","sheet":0,"at":0,"count":1})",
                         R"({"type":"deleteCols","sheet":0,"at":3,"count":1})",
                         // Sorts move formulas about too.
                         R"({"type":"sortRange","sheet":0,"r0":1,"c0":0,"r1":9,"c1":9,"keys":[{"col":1,"ascending":false}],"hasHeader":false,"caseSensitive":false})",
                         R"({"type":"sortRange","sheet":0,"r0":0,"c0":1,"r1":9,"c1":9,"keys":[{"col":2,"ascending":true}],"hasHeader":false,"caseSensitive":false})"};
  // The fixed seed repeats the same draws, so the round number in a failure message leads back to
  // its sheet.
  std::mt19937 rng(85);
  for (int round = 0; round < 80; ++round) {
    CalcDocument doc;
    Workbook& wb = doc.workbook;
    // Both sizes run from 3 to 8. Filling starts at row 1 and column 1, and about one cell in five
    // is left blank.
    const std::uint32_t rows = 3 + rng() % 6, cols = 3 + rng() % 6;
    // Typed in one batch, plain formulas share one program per relative form.
    wb.begin_batch();
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c)
        if (rng() % 5) testing::input(doc, at(0, r + 1, c + 1), texts[rng() % std::size(texts)]);
    // Runs of one text down or across, as fills leave them.
    for (int k = 0; k < 3; ++k) {
      // The text is typed unchanged into four cells, so =$A$1+1 keeps one relative form along the
      // run while =A1+1 has a different one in each cell.
      const char* t = texts[rng() % 6];
      const std::uint32_t r = rng() % rows, c = rng() % cols;
      for (std::uint32_t i = 0; i < 4; ++i)
        testing::input(doc, k % 2 ? at(0, r + 1 + i, c + 1) : at(0, r + 1, c + 1 + i), t);
    }
    (void)wb.end_batch();
    // Odd rounds go through two random moves and even rounds through none, so both freshly typed
    // and shifted formulas are checked.
    if (round % 2) {
      for (int k = 0; k < 2; ++k) {
        auto moved = doc.apply(command(moves[rng() % std::size(moves)]));
        ASSERT_TRUE(moved) << moved.error().to_string();
      }
    }
    // Copies of formula boxes written elsewhere.
    for (int k = 0; k < 6; ++k) {
      // The target range is one wider on each side than the source range, so copies can land in
      // row 0 or column 0, where one of the two neighbour pairs does not exist.
      const auto from = at(0, 1 + rng() % rows, 1 + rng() % cols), to = at(0, rng() % (rows + 2), rng() % (cols + 2));
      if (wb.content(from).stored_formula()) {
        ASSERT_TRUE(wb.set_content(to, wb.content(from).clone()));
      }
    }
    // The rule is asked for alone because a cell is reported once: with ErrorValue in the list, a
    // failing formula could be listed under that rule instead.
    const ErrorRule rule[] = {ErrorRule::InconsistentFormula};
    auto issues = doc.error_checks(SheetId{0}, rule);
    ASSERT_TRUE(issues);
    std::string got;
    for (const auto& i : *issues) {
      got += std::to_string(i.row) + "," + std::to_string(i.col);
      if (i.suggestion) got += ":" + *i.suggestion;
      got += " ";
    }
    EXPECT_EQ(got, literal_pattern_issues(doc)) << "round " << round;
  }
}

TEST(Audit, WatchCells) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "=1/4");
  model_sheet::CellStyle pct;
  pct.number_format = "0%";
  ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 0), doc.workbook.intern_style(pct)));
  testing::input(doc, at(0, 1, 0), "x");
  const char* defs[] = {
      R"({"type":"defineName","def":{"name":"Wide","refersTo":"Sheet1!$A$1:$A$2"}})",
      R"({"type":"defineName","def":{"name":"Quarter","refersTo":"Sheet1!$A$1","hidden":true}})",
      R"({"type":"defineName","def":{"name":"Later","refersTo":"Sheet1!$A$1"}})",
  };
  // Three names touch A1. Wide covers two cells and so does not name A1 alone; Quarter wins over
  // Later because it was defined first, and being hidden does not rule it out.
  for (const char* d : defs) ASSERT_TRUE(doc.apply(command(d))) << d;
  // A repeated cell and an unknown sheet are both requested: the answer has one row per request,
  // in the same order, with nothing merged or dropped.
  const audit::WatchCell cells[] = {{SheetId{0}, 0, 0}, {SheetId{0}, 1, 0}, {SheetId{9}, 0, 0}, {SheetId{0}, 0, 0}};
  const auto items = doc.watch_cells(cells);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(testing::json(items[0]),
            R"({"sheet":0,"row":0,"col":0,"sheetName":"Sheet1","name":"Quarter","value":"25%","formula":"=1/4"})");
  // A2 lies inside Wide but gets no name, and a constant has no formula, so both keys are absent.
  EXPECT_EQ(testing::json(items[1]), R"({"sheet":0,"row":1,"col":0,"sheetName":"Sheet1","value":"x"})");
  // An unknown sheet does not fail the query; its row shows #REF! and carries no sheet name.
  EXPECT_EQ(testing::json(items[2]), R"({"sheet":9,"row":0,"col":0,"value":"#REF!"})");
  EXPECT_EQ(items[3], items[0]);
}

}  // namespace
}  // namespace calc_core

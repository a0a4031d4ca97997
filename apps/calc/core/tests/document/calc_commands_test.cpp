// The calculation commands through the document's command road: options,
// names in place of references, numbers stored as text, the pasted list of
// names, and the all-or-nothing of the commands that write many cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doc_support.h"
#include "document/road.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;
using testing::expect_cycles;
using testing::snap;

// Gives the text one would type to get the content back. Text that would otherwise be read as a
// number or formula gets a leading apostrophe, as in '12% or '=1+1, while plain text such as abc
// comes back bare. An empty cell gives an empty string.
std::string input_of(const CalcDocument& doc, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
  return model_sheet::snapshot::content_to_input(doc.workbook.content(at(sheet, row, col)));
}

// Sheet1 and Sheet2; Price names Sheet1!$B$2, Twice names it too (listed
// later), Spot names Sheet1!$D$4 on Sheet1 only.
CalcDocument fixture() {
  CalcDocument doc;
  // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a value,
  // which a function returning a document cannot do.
  EXPECT_TRUE(doc.workbook.add_sheet("Sheet2"));
  const char* defs[] = {
      R"({"type":"defineName","def":{"name":"Price","refersTo":"Sheet1!$B$2"}})",
      R"({"type":"defineName","def":{"name":"Twice","refersTo":"Sheet1!$B$2"}})",
      R"({"type":"defineName","def":{"name":"Spot","sheet":0,"refersTo":"Sheet1!$D$4"}})",
      R"({"type":"defineName","def":{"name":"Block","refersTo":"Sheet1!$A$1:$B$3"}})",
  };
  for (const char* d : defs) EXPECT_TRUE(doc.apply(command(d))) << d;
  // B2 is the cell behind Price and Twice and lies inside Block, so the calculation tests can
  // count on its value of 5.
  testing::input(doc, at(0, 1, 1), "5");
  return doc;
}

TEST(CalcCommands, ApplyNames) {
  struct Case {
    const char* what;
    // The pairs are zero-based row and column: {0,2} is C1 and {7,9} is J8.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;  // formulas in C1, C2, … of Sheet1
    const char* formula;
    const char* command;
    const char* after;  // the input of the first formula cell afterwards
  };
  // Some cases differ in one detail. The name price in lower case still finds Price and is written
  // with its defined spelling. Twice wins over Price when the command lists it first, although
  // Price was defined first. J8 is reached from a selection of A1 alone, because one cell stands
  // for the whole sheet, but not from A1:B2.
  const Case cases[] = {
      {"relative only with ignoreRelative", {{0, 2}}, "=B2*2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Price"],"ignoreRelative":false})",
       "=B2*2"},
      {"relative with ignoreRelative", {{0, 2}}, "=B2*2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["price"],"ignoreRelative":true})",
       "=Price*2"},
      {"absolute either way", {{0, 2}}, "=$B$2*2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Price"],"ignoreRelative":false})",
       "=Price*2"},
      {"the first listed name of a range", {{0, 2}}, "=$B$2*2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Twice","Price"],"ignoreRelative":false})",
       "=Twice*2"},
      {"another sheet's cell stays", {{0, 2}}, "=Sheet2!$B$2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Price"],"ignoreRelative":true})",
       "=Sheet2!$B$2"},
      {"whole columns never", {{0, 2}}, "=SUM($B:$B)",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Price"],"ignoreRelative":true})",
       "=SUM($B:$B)"},
      {"an area", {{0, 2}}, "=SUM($A$1:$B$3)",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Block"],"ignoreRelative":false})",
       "=SUM(Block)"},
      {"a sheet-level name of the sheet", {{0, 2}}, "=$D$4+1",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":2,"r1":0,"c1":2,"names":["Spot"],"ignoreRelative":false})",
       "=Spot+1"},
      {"one cell selected: the whole sheet", {{7, 9}}, "=$B$2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"names":["Price"],"ignoreRelative":false})",
       "=Price"},
      {"a larger selection: only inside it", {{7, 9}}, "=$B$2",
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"names":["Price"],"ignoreRelative":false})",
       "=$B$2"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh document, so a formula rewritten by one case cannot reach the next.
    CalcDocument doc = fixture();
    for (auto [r, col] : c.cells) testing::input(doc, at(0, r, col), c.formula);
    auto done = doc.apply(command(c.command));
    ASSERT_TRUE(done) << c.what << ": " << done.error().to_string();
    EXPECT_EQ(input_of(doc, 0, c.cells[0].first, c.cells[0].second), c.after) << c.what;
    // When no formula changes, the command still succeeds and still returns an inverse, an empty
    // compound. A missing inverse would mean something else, as calculateNow shows further down.
    if (std::string(c.after) == c.formula) {
      ASSERT_TRUE(done->inverse);
      EXPECT_EQ(command_text(*done->inverse), R"({"type":"compound","commands":[]})") << c.what;
    }
  }
}

TEST(CalcCommands, UndoRedoCycles) {
  struct Case {
    const char* what;
    // Runs on the fixture's document before the command, to put in the cells that the command is
    // going to change.
    std::function<void(CalcDocument&)> setup;
    const char* command;
  };
  const Case cases[] = {
      {"options", [](CalcDocument&) {},
       R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":true,"r1c1":true}})"},
      {"apply names",
       [](CalcDocument& d) {
         testing::input(d, at(0, 0, 2), "=$B$2*2");
         // This formula needs two replacements at once, Block for the area and Price for the
         // single cell, so undo has to bring back both references together.
         testing::input(d, at(0, 4, 2), "=SUM($A$1:$B$3)+$B$2");
       },
       R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"names":["Price","Block"],"ignoreRelative":false})"},
      {"convert", [](CalcDocument& d) { testing::input(d, at(0, 0, 0), "' 1,234 "); },
       R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":0,"c0":0,"r1":3,"c1":3}]})"},
      {"paste names", [](CalcDocument&) {}, R"({"type":"pasteNameList","sheet":0,"row":1,"col":5})"},
  };
  for (const Case& c : cases) {
    CalcDocument doc = fixture();
    c.setup(doc);
    expect_cycles(doc, command(c.command), c.what);
  }
}

TEST(CalcCommands, OptionsAndCalculating) {
  CalcDocument doc = fixture();
  ASSERT_TRUE(doc.apply(command(R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":false}})")));
  testing::input(doc, at(0, 0, 0), "=B2+1");
  EXPECT_TRUE(doc.apply(command(R"({"type":"calculateSheet","sheet":0})")));
  // B2 is 5 from the fixture, so the sheet calculation gives 5 + 1 = 6.
  EXPECT_EQ(doc.workbook.value(at(0, 0, 0)), engine_formula::Value::number(6));
  testing::input(doc, at(0, 1, 1), "7");
  auto back = doc.apply(command(R"({"type":"setCalcOptions","options":{"mode":"automatic","fullCalcOnLoad":false,"r1c1":false}})"));
  ASSERT_TRUE(back);
  // No calculate command is issued between typing 7 into B2 and this check; once the mode is
  // automatic again, A1 has to show 7 + 1 = 8.
  EXPECT_EQ(doc.workbook.value(at(0, 0, 0)), engine_formula::Value::number(8));
  ASSERT_TRUE(back->inverse);
  // The inverse carries the full set of options as it stood before the command, not just the mode
  // that changed.
  EXPECT_EQ(command_text(*back->inverse),
            R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":false}})");
  auto now = doc.apply(command(R"({"type":"calculateNow"})"));
  ASSERT_TRUE(now);
  // Calculating succeeds but has no inverse, so there is no step to undo.
  EXPECT_FALSE(now->inverse);
  // The fixture has only sheets 0 and 1.
  auto sheet = doc.apply(command(R"({"type":"calculateSheet","sheet":4})"));
  ASSERT_FALSE(sheet);
  EXPECT_EQ(sheet.error().to_string(), "unknown sheet 4");
}

TEST(CalcCommands, ConvertToNumber) {
  CalcDocument doc;
  // The apostrophe makes the entry text. The spaces around the digits and the grouping comma must
  // not stop it from becoming 1234.
  testing::input(doc, at(0, 0, 0), "' 1,234 ");
  testing::input(doc, at(0, 0, 1), "'abc");
  // A lone apostrophe is an empty text. It must not turn into a zero, and the inverse below has no
  // entry for it.
  testing::input(doc, at(0, 0, 2), "'");
  // The result looks like a number stored as text, but the cell holds a formula, and a formula
  // must not be overwritten by its own result.
  testing::input(doc, at(0, 0, 3), "=\"12\"");
  testing::input(doc, at(0, 1, 0), "'12%");
  testing::input(doc, at(0, 2, 0), "=A1*2");
  // Overlapping rectangles and one given bottom-up, which adds nothing.
  auto done = doc.apply(command(
      R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":0,"c0":0,"r1":1,"c1":3},{"r0":0,"c0":0,"r1":0,"c1":0},{"r0":5,"c0":0,"r1":2,"c1":0}]})"));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(doc.workbook.value(at(0, 0, 0)), engine_formula::Value::number(1234));
  ASSERT_TRUE(doc.workbook.value(at(0, 1, 0)).if_number());
  // The percent sign divides by a hundred, so the comparison allows for the last bits of a
  // floating-point result.
  EXPECT_DOUBLE_EQ(*doc.workbook.value(at(0, 1, 0)).if_number(), 0.12);
  // The formula in A3 follows the converted A1: 1234 * 2 = 2468.
  EXPECT_EQ(doc.workbook.value(at(0, 2, 0)), engine_formula::Value::number(2468));
  EXPECT_EQ(input_of(doc, 0, 0, 1), "abc");
  EXPECT_EQ(input_of(doc, 0, 0, 3), "=\"12\"");
  ASSERT_TRUE(done->inverse);
  // Only the two cells that changed are listed, and A1 just once although two rectangles cover it.
  // The inputs keep their apostrophes; without them, undo would type the numbers in again instead
  // of restoring the text.
  EXPECT_EQ(command_text(*done->inverse),
            R"({"type":"compound","commands":[{"type":"setInput","sheet":0,"row":0,"col":0,"input":"' 1,234 "},)"
            R"({"type":"setInput","sheet":0,"row":1,"col":0,"input":"'12%"}]})");
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(doc.workbook.value(at(0, 0, 0)), engine_formula::Value::from_text(" 1,234 "));
  // The sheet is checked even when the list of cells is empty.
  auto unknown = doc.apply(command(R"({"type":"convertToNumber","sheet":3,"cells":[]})"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown sheet 3");
}

TEST(CalcCommands, PasteNameList) {
  CalcDocument doc;
  EXPECT_TRUE(doc.workbook.add_sheet("Other"));
  // Of these six names three belong in a list pasted on Sheet1. The hidden one, the one that
  // belongs to the other sheet and the built-in print area are left out.
  const char* defs[] = {
      R"({"type":"defineName","def":{"name":"Zeta","refersTo":"Sheet1!$A$1"}})",
      R"({"type":"defineName","def":{"name":"alpha","refersTo":"1+1"}})",
      R"({"type":"defineName","def":{"name":"Hidden","refersTo":"2","hidden":true}})",
      R"({"type":"defineName","def":{"name":"Elsewhere","sheet":1,"refersTo":"3"}})",
      R"({"type":"defineName","def":{"name":"Mine","sheet":0,"refersTo":"4"}})",
      R"({"type":"defineName","def":{"name":"Print_Area","sheet":0,"refersTo":"Sheet1!$A$1:$B$2","builtin":"printArea"}})",
  };
  for (const char* d : defs) ASSERT_TRUE(doc.apply(command(d))) << d;
  auto done = doc.apply(command(R"({"type":"pasteNameList","sheet":0,"row":1,"col":1})"));
  ASSERT_TRUE(done) << done.error().to_string();
  // The order ignores case, since a plain byte comparison would put Mine and Zeta before alpha.
  // Each definition is written as text with an apostrophe, so the cell shows =1+1 and not 2. The
  // last entry is the blank cell under the list.
  const std::vector<std::string> want = {"alpha", "'=1+1", "Mine", "'=4", "Zeta", "'=Sheet1!$A$1", ""};
  std::vector<std::string> got;
  for (std::uint32_t r = 1; r <= 4; ++r)
    for (std::uint32_t c = 1; c <= 2; ++c) got.push_back(input_of(doc, 0, r, c));
  // The loop reads four rows of two cells, eight in all; cutting to seven keeps the first cell of
  // the fourth row and drops the second.
  got.resize(want.size());
  EXPECT_EQ(got, want);
  EXPECT_EQ(input_of(doc, 0, 4, 1), "");

  // With no names defined the command still succeeds, writes nothing and returns an empty compound
  // as its inverse.
  CalcDocument none;
  auto empty = none.apply(command(R"({"type":"pasteNameList","sheet":0,"row":0,"col":0})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(command_text(*empty->inverse), R"({"type":"compound","commands":[]})");
}

// A multi-cell write that fails part way changes nothing: near the last
// row the targets are refused before any write, and a refusal injected
// after the last write undoes every earlier one.
TEST(CalcCommands, FailedWritesChangeNothing) {
  CalcDocument doc = fixture();
  // This is the next-to-last row, and the cell is the first one the list would write. Four names
  // need four rows where two are left, and the text must still be there after the refusal.
  testing::input(doc, at(0, 1048574, 1), "kept");
  testing::input(doc, at(0, 0, 2), "=$B$2");
  const std::string before = snap(doc);
  auto near_end = doc.apply(command(R"({"type":"pasteNameList","sheet":0,"row":1048574,"col":1})"));
  ASSERT_FALSE(near_end);
  EXPECT_EQ(snap(doc), before);

  struct Late {
    const char* command;
    std::size_t fail_at;  // the member index
  };
  // The fixture has four names visible on Sheet1, each taking two cells, so the members run from 0
  // to 7: index 7 fails at the last write and 3 halfway. For applyNames, C1 is the only formula,
  // so member 0 is the only one.
  const Late late[] = {
      {R"({"type":"pasteNameList","sheet":0,"row":1,"col":1})", 7},
      {R"({"type":"pasteNameList","sheet":0,"row":1,"col":1})", 3},
      {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"names":["Price"],"ignoreRelative":false})", 0},
  };
  for (const Late& l : late) {
    road::FaultHook hook;
    // Returning an error makes the command fail at that member, and returning nothing lets it go
    // on. The goal seek kind only carries the text, so the message check below can tell this
    // failure from a real refusal.
    hook.at = [&](CalcDocument&, road::Point p, std::size_t i) -> std::optional<CalcError> {
      if (p == road::Point::CompoundMember && i == l.fail_at) return CalcError::goal_seek("injected");
      return std::nullopt;
    };
    road::fault_hook = &hook;
    auto done = doc.apply(command(l.command));
    // The pointer is global and the hook is local to this pass of the loop. It has to be cleared
    // before the assertions, because a failing ASSERT returns at once and would leave it pointing
    // at a destroyed hook.
    road::fault_hook = nullptr;
    ASSERT_FALSE(done) << l.command;
    EXPECT_EQ(done.error().to_string(), "goal seek: injected");
    // One snapshot serves all the passes on the same document, so anything left behind by one
    // failure would also show up in the next.
    EXPECT_EQ(snap(doc), before) << l.command << " at " << l.fail_at;
  }
}

}  // namespace
}  // namespace calc_core

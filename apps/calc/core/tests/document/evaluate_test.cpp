// Evaluate Formula over a document: the steps of a formula, where each part
// lies in the text of its moment (UTF-16 units), the values written in its
// place and the cells a step can step into.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc_support.h"

namespace calc_core {
namespace {

using testing::at;

// "text[start,end)=value>sheet:row,col" per step, " | " between steps.
std::string steps_text(const audit::Evaluation& e) {
  std::string out;
  for (const audit::EvalStep& s : e.steps) {
    if (!out.empty()) out += " | ";
    out += s.text + "[" + std::to_string(s.start) + "," + std::to_string(s.end) + ")=" + s.value;
    if (s.step_in)
      out += ">" + std::to_string(s.step_in->sheet) + ":" + std::to_string(s.step_in->r0) + "," +
             std::to_string(s.step_in->c0);
  }
  return out;
}

TEST(EvaluateFormula, StepsOfFormulas) {
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("Two"));
  testing::input(doc, at(0, 0, 0), "=2*5");      // A1
  testing::input(doc, at(0, 1, 0), "1");         // A2
  testing::input(doc, at(0, 2, 0), "2");         // A3
  testing::input(doc, at(1, 0, 0), "=1+1");      // Two!A1
  testing::input(doc, at(1, 1, 0), "7");         // Two!A2
  struct Case {
    const char* formula;
    const char* steps;
    const char* result;
  };
  const Case cases[] = {
      {"=(1+2)*3", "=(1+2)*3[1,6)=3 | =3*3[1,4)=9", "9"},
      {"=A1+1", "=A1+1[1,3)=10>0:0,0 | =10+1[1,5)=11", "11"},
      {"=5", "", "5"},
      {"=A2", "=A2[1,3)=1", "1"},
      // A reference passed to a function is no step of its own.
      {"=SUM(A1:A3)*2", "=SUM(A1:A3)*2[1,11)=13 | =13*2[1,5)=26", "26"},
      // Another sheet steps in only to a formula cell; an unknown sheet reads #REF!.
      {"=Two!A1*Two!A2", "=Two!A1*Two!A2[1,7)=2>1:0,0 | =2*Two!A2[3,9)=7 | =2*7[1,4)=14", "14"},
      {"=1/0+1", "=1/0+1[1,4)=#DIV/0! | =#DIV/0!+1[1,10)=#DIV/0!", "#DIV/0!"},
      // Texts in quotes with inner quotes doubled; arrays in braces.
      {"=\"a\"\"b\"&\"c\"", "=\"a\"\"b\"&\"c\"[1,11)=\"a\"\"bc\"", "\"a\"\"bc\""},
      {"={1,2;3,4}*1", "={1,2;3,4}*1[1,12)={1,2;3,4}", "1"},
      // A character outside the Basic Multilingual Plane counts two units.
      {"=\"\xF0\x9F\x98\x80\"&(1+2)*2",
       "=\"\xF0\x9F\x98\x80\"&(1+2)*2[6,11)=3 | =\"\xF0\x9F\x98\x80\"&3*2[6,9)=6 | =\"\xF0\x9F\x98\x80\"&6[1,7)=\"\xF0\x9F\x98\x80" "6\"",
       "\"\xF0\x9F\x98\x80" "6\""},
      // Control characters in a text constant do not mislead the search for a part.
      {"=\"\x01\x02\"&(1+2)*2", "=\"\x01\x02\"&(1+2)*2[6,11)=3 | =\"\x01\x02\"&3*2[6,9)=6 | =\"\x01\x02\"&6[1,7)=\"\x01\x02" "6\"",
       "\"\x01\x02" "6\""},
  };
  std::uint32_t row = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    testing::input(doc, at(0, row, 2), c.formula);
    auto e = doc.evaluate_steps(SheetId{0}, row, 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->formula, c.formula);
    EXPECT_EQ(steps_text(*e), c.steps);
    EXPECT_EQ(e->result, c.result);
    ++row;
  }
}

TEST(EvaluateFormula, CellsWithoutFormulaAndUnknownSheets) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "'12");
  auto constant = doc.evaluate_steps(SheetId{0}, 0, 0);
  ASSERT_TRUE(constant);
  EXPECT_EQ(*constant, (audit::Evaluation{"", {}, "\"12\""}));
  auto empty = doc.evaluate_steps(SheetId{0}, 5, 5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, (audit::Evaluation{"", {}, "0"}));
  EXPECT_EQ(doc.evaluate_steps(SheetId{5}, 0, 0).error().to_string(), "unknown sheet 5");
}

// A range too large to write into the formula keeps its reference in the
// later steps and shows the first of its values.
TEST(EvaluateFormula, WholeColumnsStayReferences) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 1, 0), "2");
  testing::input(doc, at(0, 0, 1), "=(A:A)=1");
  auto e = doc.evaluate_steps(SheetId{0}, 0, 1);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->steps.size(), 2u);
  const std::string& first = e->steps[0].value;
  EXPECT_EQ(first.rfind("{1;2;0;0;", 0), 0u) << first.substr(0, 40);
  EXPECT_TRUE(first.ends_with("\u2026}"));
  EXPECT_EQ(std::count(first.begin(), first.end(), ';'), 999);
  EXPECT_EQ(e->steps[1].text, "=A:A=1");
}

// A long chain of terms gives its steps without exhausting the stack, and
// the working formula stays the stored one where parts are taken whole.
TEST(EvaluateFormula, LongChains) {
  CalcDocument doc;
  std::string formula = "=1";
  for (int i = 1; i < 3000; ++i) formula += "+1";
  testing::input(doc, at(0, 0, 0), formula);
  auto e = doc.evaluate_steps(SheetId{0}, 0, 0);
  ASSERT_TRUE(e);
  ASSERT_FALSE(e->steps.empty());
  EXPECT_LE(e->steps.size(), 300u);
  EXPECT_EQ(e->steps.back().value, "3000");
  EXPECT_EQ(e->result, "3000");
}

}  // namespace
}  // namespace calc_core

// A printable program's text made as a string and written in place in a
// caller's buffer: the same bytes, never past the room the steps are said
// to need at most.
#include "engine_formula/eval/step_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine_formula/eval/simple_program.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula::eval {
namespace {

// Prints `steps` at (row, col) both ways into a buffer with guard bytes
// past the room, and compares.
void expect_same_print(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col) {
  SCOPED_TRACE(::testing::Message() << "at " << row << "," << col);
  ASSERT_TRUE(printable(steps));
  const std::string want = print_steps(steps, row, col);
  const std::size_t most = printed_size_most(steps);
  constexpr std::size_t kGuard = 32;
  std::vector<char> buffer(most + kGuard, '#');
  const char* end = print_steps_at(steps, row, col, buffer.data(), most);
  const char* begin = buffer.data();
  EXPECT_EQ(std::string(begin, end), want);
  EXPECT_LE(want.size(), most);
  EXPECT_EQ(std::string(buffer.end() - kGuard, buffer.end()), std::string(kGuard, '#')) << "written past the room";
}

TEST(StepText, PrintsInPlaceWhatTheStringHolds) {
  // Typed formulas, each printed from its own steps, from its relative
  // program at the cell it was typed in, at a cell far from it, and where
  // the relative parts wrap to the largest rows and columns.
  const char* const texts[] = {
      "=A1+1", "=A100000+1", "=$A$1*B2", "=A$1-$B2", "=A1*0.25+B2/3-C3*100", "=(A1+1)*2-$B$2", "=A1-(B1-C1)",
      "=A1/(B1*C1)", "=(A1-B1)/(C1+D1)", "=5", "=XFD1048576", "=0.000012345+A1", "=123456789012345*A1",
      "=1E+300*A1", "=1E-300+A1", "=1E+15-A1", "=A1+B1+C1+D1+E1+F1+G1+H1+I1+J1+K1+L1+M1+N1+O1+P1",
  };
  const std::pair<std::uint32_t, std::uint32_t> cells[] = {
      {0, 0}, {4, 2}, {99999, 0}, {1048575, 16383}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto tree = parser::parse(text);
    ASSERT_TRUE(tree.has_value());
    SimpleProgram program;
    const std::span<const SimpleStep> own = program.of(*tree);
    ASSERT_FALSE(own.empty());
    expect_same_print(own, 0, 0);
    StepRoom relative;
    ASSERT_LE(own.size(), kSharedSteps);
    for (const auto& [row, col] : cells) {
      relative_steps(own, row, col, relative.steps);
      const std::span<const SimpleStep> steps(relative.steps, own.size());
      expect_same_print(steps, row, col);
      expect_same_print(steps, row / 2 + 7, col / 3 + 1);
    }
  }
}

TEST(StepText, PrintedInPlaceAtTheEdges) {
  // Steps no typed text gives: cells at the last 32-bit row and column,
  // and numbers of every printed form, the longest (no room: "?") among
  // them, alone and with all the parentheses an operator can add.
  auto number = [](double v) {
    SimpleStep s;
    s.number = v;
    return s;
  };
  auto cell = [](std::uint32_t row, std::uint32_t col, std::uint8_t flags) {
    SimpleStep s;
    s.kind = SimpleStep::Kind::Cell;
    s.flags = flags;
    s.cell = {row, col};
    return s;
  };
  auto op = [](BinaryOp b) {
    SimpleStep s;
    s.kind = SimpleStep::Kind::Binary;
    s.op = static_cast<std::uint8_t>(b);
    return s;
  };
  const SimpleStep operands[] = {
      number(0), number(1e15), number(123456789012345.5), number(-0.5), number(-1e-300), number(DBL_MAX),
      number(-DBL_MAX), number(DBL_MIN), number(5e-324), cell(0xFFFFFFFFu, 0xFFFFFFFFu, 0),
      cell(0xFFFFFFFFu, 0xFFFFFFFFu, kRowRelative | kColRelative), cell(0, 0, kColRelative),
  };
  for (const SimpleStep& a : operands) {
    for (const SimpleStep& b : operands) {
      // (a-b)*(a/b): both operands of "*" in parentheses, a lone operand.
      const std::vector<SimpleStep> steps = {a, b, op(BinaryOp::Sub), a, b, op(BinaryOp::Div), op(BinaryOp::Mul)};
      expect_same_print(steps, 0xFFFFFFFFu, 0xFFFFFFFFu);
      expect_same_print(std::span(steps.data(), 1), 3, 3);
    }
  }
}

}  // namespace
}  // namespace engine_formula::eval

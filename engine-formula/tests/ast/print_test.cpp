// Canonical printing of trees built by hand: numbers, texts, parentheses from
// precedences, calls, arrays, unions, sheet prefixes, and a failing sink.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine_formula/ast/expr.h"

namespace engine_formula {
namespace {

Expr num(double v) { return Expr::number(v); }

// A failed parse is recorded by EXPECT_TRUE, and the tree is then built from a default CellRef
// instead of reading a value that does not exist. The default cell prints as A1, so a mistyped
// address shows up as a failed expectation naming the bad text, and the test runs on.
Expr cell(std::string_view a1, std::optional<std::string> sheet = std::nullopt) {
  auto c = CellRef::parse(a1);
  EXPECT_TRUE(c) << a1;
  return Expr::ref(Reference{std::move(sheet), std::nullopt, RangeKind::Cell{c ? *c : CellRef{}}});
}

// Both parse results are dereferenced unchecked, so callers must pass valid cell texts. The
// corners are stored in the order given.
Expr area(std::string_view a, std::string_view b) {
  return Expr::ref(Reference{std::nullopt, std::nullopt,
                             RangeKind::Area{*CellRef::parse(a), *CellRef::parse(b)}});
}

// Operands come in by value and are moved into the node, so nested calls hand whole subtrees
// upwards without copying them.
Expr bin(BinaryOp op, Expr l, Expr r) { return Expr::binary(op, std::move(l), std::move(r)); }
Expr un(UnaryOp op, Expr e) { return Expr::unary(op, std::move(e)); }

// One row of a printing table: the exact text expected, and the tree that has to produce it.
struct Case {
  const char* want;
  Expr tree;
};

// Pins where the number format changes. 123456789012345 has 15 digits and stays plain, while 1e15
// switches to an exponent; at the small end 0.000001 stays plain and 0.0000001 becomes 1E-7. An
// exponent carries its sign and no padding zeros. Negative zero loses its sign, and values that
// are not finite print as #NUM!. The sum 0.1+0.2 needs 17 significant digits, so output rounded to
// 15 would fail here.
TEST(Print, Numbers) {
  const std::pair<double, const char*> cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1E+15"},
      {123456789012345, "123456789012345"},
      {0.000001, "0.000001"},
      {0.0000001, "1E-7"},
      {1.5e-7, "1.5E-7"},
      {-2.5e20, "-2.5E+20"},
      {1e-10, "1E-10"},
      {-0.0, "0"},
      {42, "42"},
      {-3.25, "-3.25"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::infinity(), "#NUM!"},
      {std::nan(""), "#NUM!"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(num(v).to_string(), want) << v;
}

// The trees store no parentheses, so the printer must add them wherever the plain text would group
// differently. Operators of equal rank group to the left: Sub(Sub(1,2),3) is 1-2-3, but
// Sub(1,Sub(2,3)) needs 1-(2-3), and the same holds for "^", giving 2^(3^2). Negation binds
// tighter than "^", so Pow(Neg(2),2) prints bare as -2^2, while Neg(Pow(2,2)) needs -(2^2).
// Percent binds tighter still, hence -5% against (-5)%.
TEST(Print, PrecedenceAndParentheses) {
  using B = BinaryOp;
  using U = UnaryOp;
  // Two groups of rows depend on neighbouring text, not on rank. After ":" wrapping looks at both
  // sides: TRUE stays bare after A1 but is wrapped after the name A, and B2(1) is wrapped because
  // B2 has the shape of a cell, while INDEX(B1) is not. Around the blank operator the left side is
  // wrapped when it ends in an identifier and the right side starts with "(": (A1) (B1,C1), yet A1
  // F(1). A left side ending in a digit-only row, "]" or ")" needs nothing, as in 1:1 (B1,C1) and
  // T[a] (B1,C1).
  Case cases[] = {
      {"1+2*3", bin(B::Add, num(1), bin(B::Mul, num(2), num(3)))},
      {"(1+2)*3", bin(B::Mul, bin(B::Add, num(1), num(2)), num(3))},
      {"1-(2-3)", bin(B::Sub, num(1), bin(B::Sub, num(2), num(3)))},
      {"1-2-3", bin(B::Sub, bin(B::Sub, num(1), num(2)), num(3))},
      {"A1-B1-C1", bin(B::Sub, bin(B::Sub, cell("A1"), cell("B1")), cell("C1"))},
      {"2^(3^2)", bin(B::Pow, num(2), bin(B::Pow, num(3), num(2)))},
      {"-2^2", bin(B::Pow, un(U::Neg, num(2)), num(2))},
      {"-(2^2)", un(U::Neg, bin(B::Pow, num(2), num(2)))},
      {"2^-1", bin(B::Pow, num(2), un(U::Neg, num(1)))},
      {"(A1+1)%", un(U::Percent, bin(B::Add, cell("A1"), num(1)))},
      {"-5%", un(U::Neg, un(U::Percent, num(5)))},
      {"(-5)%", un(U::Percent, un(U::Neg, num(5)))},
      {"@A1:B2", un(U::ImplicitIntersection, area("A1", "B2"))},
      {"@A1:B2 C1", un(U::ImplicitIntersection, bin(B::Intersect, area("A1", "B2"), cell("C1")))},
      {"@(A1+1)", un(U::ImplicitIntersection, bin(B::Add, cell("A1"), num(1)))},
      {"A1#", un(U::SpillRef, cell("A1"))},
      {"(A1 B1)#", un(U::SpillRef, bin(B::Intersect, cell("A1"), cell("B1")))},
      {"+A1", un(U::Plus, cell("A1"))},
      {"A1:(B)", bin(B::Range, cell("A1"), Expr::name("B"))},
      {"A1:(1)", bin(B::Range, cell("A1"), num(1))},
      {"A1:(B2)", bin(B::Range, cell("A1"), cell("B2"))},
      {"A1:(B1#)", bin(B::Range, cell("A1"), un(U::SpillRef, cell("B1")))},
      {"A1:B2:(C3)", bin(B::Range, area("A1", "B2"), cell("C3"))},
      // After ":" an identifier that would join the reference is wrapped.
      {"A1:(B2(1))", bin(B::Range, cell("A1"), Expr::call("B2", {num(1)}))},
      {"A1:(B2(1)(2))", bin(B::Range, cell("A1"), Expr::call("_XLINVOKE", {Expr::call("B2", {num(1)}), num(2)}))},
      {"A:(F(1))", bin(B::Range, Expr::name("A"), Expr::call("F", {num(1)}))},
      {"A:(TRUE)", bin(B::Range, Expr::name("A"), Expr::boolean(true))},
      {"TRUE:(F(1))", bin(B::Range, Expr::boolean(true), Expr::call("F", {num(1)}))},
      {"A1:INDEX(B1)", bin(B::Range, cell("A1"), Expr::call("INDEX", {cell("B1")}))},
      {"A1:TRUE", bin(B::Range, cell("A1"), Expr::boolean(true))},
      {"x_1:F(1)", bin(B::Range, Expr::name("x_1"), Expr::call("F", {num(1)}))},
      {"A1:B2 B1:C3", bin(B::Intersect, area("A1", "B2"), area("B1", "C3"))},
      // A blank then "(" after an identifier would read as a call.
      {"(A1) (B1 C1)", bin(B::Intersect, cell("A1"), bin(B::Intersect, cell("B1"), cell("C1")))},
      {"(A1) (B1,C1)", bin(B::Intersect, cell("A1"), bin(B::Union, cell("B1"), cell("C1")))},
      {"(x) ((B1,C1)%)", bin(B::Intersect, Expr::name("x"), un(U::Percent, bin(B::Union, cell("B1"), cell("C1"))))},
      {"A1:(C) (f)(1)", bin(B::Intersect, bin(B::Range, cell("A1"), Expr::name("C")),
                            Expr::call("_XLINVOKE", {Expr::name("f"), num(1)}))},
      {"(Sheet1!x) (B1,C1)", bin(B::Intersect, Expr(Expr::SheetName{"Sheet1", "x"}), bin(B::Union, cell("B1"), cell("C1")))},
      {"1:1 (B1,C1)", bin(B::Intersect, Expr::ref(Reference{std::nullopt, std::nullopt, RangeKind::Rows{0, 0}}),
                          bin(B::Union, cell("B1"), cell("C1")))},
      {"A1:(B) (B1,C1)", bin(B::Intersect, bin(B::Range, cell("A1"), Expr::name("B")), bin(B::Union, cell("B1"), cell("C1")))},
      {"(A1) (f)(1)", bin(B::Intersect, cell("A1"), Expr::call("_XLINVOKE", {Expr::name("f"), num(1)}))},
      {"A1 F(1)", bin(B::Intersect, cell("A1"), Expr::call("F", {num(1)}))},
      {"T[a] (B1,C1)", bin(B::Intersect, Expr(StructRef::column("T", "a")), bin(B::Union, cell("B1"), cell("C1")))},
      {"1=1", bin(B::Eq, num(1), num(1))},
      {"1<2<>TRUE", bin(B::Ne, bin(B::Lt, num(1), num(2)), Expr::boolean(true))},
      {"1<(2<>TRUE)", bin(B::Lt, num(1), bin(B::Ne, num(2), Expr::boolean(true)))},
      {"\"a\"&1+2", bin(B::Concat, Expr::text("a"), bin(B::Add, num(1), num(2)))},
      {"(\"a\"&1)+2", bin(B::Add, bin(B::Concat, Expr::text("a"), num(1)), num(2))},
      {"1>=2", bin(B::Ge, num(1), num(2))},
      {"1<=2", bin(B::Le, num(1), num(2))},
      {"1/2", bin(B::Div, num(1), num(2))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tree.to_string(), c.want);
}

// A union always carries parentheses here, because in SUM(1+2,(A1,B1)) its comma would otherwise
// split one argument into two. Nested unions are flattened, so left and right nesting both print
// (A1,B1,C1) and the text does not tell them apart. A missing argument prints as nothing but keeps
// its comma, as in SUM(A1,,B1).
TEST(Print, LeavesCallsArraysUnions) {
  using B = BinaryOp;
  // Serves as the callee of _XLINVOKE, whose first argument prints as the thing being called and
  // whose others follow in parentheses. A callee that is itself a call stays bare,
  // LAMBDA(x,x+1)(2), but a name is wrapped, (f)(2), since f(2) would read as a call to a function
  // named f. With no arguments there is no callee, and the node prints like an ordinary call.
  Expr lambda = Expr::call("LAMBDA", {Expr::name("x"), bin(B::Add, Expr::name("x"), num(1))});
  Case cases[] = {
      {"\"a\"\"b\"", Expr::text("a\"b")},
      {"\"\"", Expr::text("")},
      {"FALSE", Expr::boolean(false)},
      {"#N/A", Expr::error(ErrorKind::NA)},
      {"Tax.Rate", Expr::name("Tax.Rate")},
      {"Sheet1!Tax", Expr(Expr::SheetName{"Sheet1", "Tax"})},
      {"'My Sheet'!Tax", Expr(Expr::SheetName{"My Sheet", "Tax"})},
      {"SUM(A1,,B1)", Expr::call("SUM", {cell("A1"), Expr::missing(), cell("B1")})},
      {"IF(A1,,2)", Expr::call("IF", {cell("A1"), Expr::missing(), num(2)})},
      {"NOW()", Expr::call("NOW", {})},
      {"SUM(1+2,(A1,B1))",
       Expr::call("SUM", {bin(B::Add, num(1), num(2)), bin(B::Union, cell("A1"), cell("B1"))})},
      {"LAMBDA(x,x+1)(2)", Expr::call("_XLINVOKE", {lambda, num(2)})},
      {"(f)(2)", Expr::call("_XLINVOKE", {Expr::name("f"), num(2)})},
      {"_XLINVOKE()", Expr::call("_XLINVOKE", {})},
      {"_xlinvoke(f)", Expr::call("_xlinvoke", {Expr::name("f")})},
      {"{1,2;3,4}", Expr(Expr::Array{{{num(1), num(2)}, {num(3), num(4)}}})},
      {"{-1,\"x\",TRUE,#DIV/0!}",
       Expr(Expr::Array{{{num(-1), Expr::text("x"), Expr::boolean(true), Expr::error(ErrorKind::Div0)}}})},
      {"(A1,B1,C1)", bin(B::Union, bin(B::Union, cell("A1"), cell("B1")), cell("C1"))},
      {"(A1,B1,C1)", bin(B::Union, cell("A1"), bin(B::Union, cell("B1"), cell("C1")))},
      {"(A1,#REF!)", bin(B::Union, cell("A1"), Expr::error(ErrorKind::Ref))},
      {"A1 #REF!", bin(B::Intersect, cell("A1"), Expr::error(ErrorKind::Ref))},
      {"#REF! A1", bin(B::Intersect, Expr::error(ErrorKind::Ref), cell("A1"))},
      {"A1:#REF!", bin(B::Range, cell("A1"), Expr::error(ErrorKind::Ref))},
      {"(A1:B2,C3) D4", bin(B::Intersect, bin(B::Union, area("A1", "B2"), cell("C3")), cell("D4"))},
      {"", Expr::missing()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tree.to_string(), c.want);
}

// For a span of sheets one pair of quotes encloses both names, and it appears as soon as either
// name needs it: 'Jan 1:Mar' and 'Jan:Mar 1'. An apostrophe within a name is doubled. Names that
// would read as a cell or an R1C1 reference, such as A1 and R2C3, are quoted as well, and an empty
// sheet name still prints its quotes.
TEST(Print, ReferencesAndSheetPrefixes) {
  const auto ref = [](std::optional<std::string> s, std::optional<std::string> e, RangeKind k) {
    return Expr::ref(Reference{std::move(s), std::move(e), k});
  };
  // A default CellRef is column 0, row 0 with both parts relative, which prints as A1.
  const RangeKind a1 = RangeKind::Cell{CellRef{}};
  // Stored columns and rows count from 0 and print from 1: CellRef{16383, 1048575} is XFD1048576,
  // and Rows{2, 2} is 3:3. The flags after the numbers put "$" on the column first, then on the
  // row, so CellRef{2, 3, false, true} is C$4. The last row of the table uses the largest 32-bit
  // values: 4294967295 + 1 no longer fits 32 bits, so the printer must add the 1 in a wider type,
  // or it would print row 0.
  Case cases[] = {
      {"'My Sheet'!A1", ref("My Sheet", std::nullopt, a1)},
      {"'Bob''s'!A1", ref("Bob's", std::nullopt, a1)},
      {"Sheet1!A1", ref("Sheet1", std::nullopt, a1)},
      {"'2024'!A1", ref("2024", std::nullopt, a1)},
      {"'R2C3'!A1", ref("R2C3", std::nullopt, a1)},
      {"'A1'!A1", ref("A1", std::nullopt, a1)},
      {"''!A1", ref("", std::nullopt, a1)},
      {"Sheet1:Sheet3!A1", ref("Sheet1", "Sheet3", a1)},
      {"'Jan 1:Mar'!A1", ref("Jan 1", "Mar", a1)},
      {"'Jan:Mar 1'!A1", ref("Jan", "Mar 1", a1)},
      {"'O''k:B'!A1", ref("O'k", "B", a1)},
      {"A:A", ref(std::nullopt, std::nullopt, RangeKind::Cols{0, 0, false, false})},
      {"$A:$C", ref(std::nullopt, std::nullopt, RangeKind::Cols{0, 2, true, true})},
      {"1:1", ref(std::nullopt, std::nullopt, RangeKind::Rows{0, 0, false, false})},
      {"$3:$3", ref(std::nullopt, std::nullopt, RangeKind::Rows{2, 2, true, true})},
      {"$B$3:C$4", ref(std::nullopt, std::nullopt,
                       RangeKind::Area{CellRef{1, 2, true, true}, CellRef{2, 3, false, true}})},
      {"XFD1048576", ref(std::nullopt, std::nullopt, RangeKind::Cell{CellRef{16383, 1048575}})},
      {"MWLQKWV4294967296", ref(std::nullopt, std::nullopt,
                                RangeKind::Cell{CellRef{UINT32_MAX, UINT32_MAX}})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tree.to_string(), c.want);
}

// The first half checks that an error from the sink comes back to the caller of fmt_expr with its
// message intact; the second half uses a working sink to check the wrapping helper.
TEST(Print, SinkFailureStopsAndIsPassedOn) {
  struct FailingSink final : TextSink {
    std::string got;
    std::expected<void, SinkError> write(std::string_view text) override {
      got.append(text);
      return std::unexpected(SinkError{"disk full"});
    }
  } sink;
  auto r = ast::fmt_expr(sink, Expr::call("SUM", {num(1), num(2)}), RefStyle::a1());
  // Must be the stopping form of the check, because reading error() from a result that holds a
  // value is undefined.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "disk full");

  std::string out;
  StringSink ok(out);
  // The flag true asks for the parentheses; the addition at the top of a tree would otherwise
  // print without them.
  ASSERT_TRUE(ast::write_wrapped(ok, bin(BinaryOp::Add, num(1), num(2)), true, RefStyle::a1()));
  EXPECT_EQ(out, "(1+2)");
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// Relative parts become offsets from the base cell, and absolute parts become plain numbers
// counted from 1.
TEST(Print, R1C1StyleWritesReferencesRelativeToTheBase) {
  // Base C5 (row 4, column 2): only references change, everything else is
  // printed as in A1.
  const Expr tree = Expr::call(
      "SUM", {Expr::ref(Reference{std::nullopt, std::nullopt, RangeKind::Cell{CellRef{3, 2}}}),
              Expr::ref(Reference{"My Sheet", std::nullopt, RangeKind::Cell{CellRef{0, 0, true, true}}}),
              Expr::number(1e15)});
  // The base is passed row first, while CellRef takes the column first. D3 is stored as column 3,
  // row 2, so from row 4, column 2 it becomes R[2-4]C[3-2], that is R[-2]C[1]. The absolute cell
  // ignores the base and prints as R1C1.
  EXPECT_EQ(tree.to_r1c1(4, 2), "SUM(R[-2]C[1],'My Sheet'!R1C1,1E+15)");
  // The same tree printed again in A1 style shows that the style belongs to the call and is not
  // kept in the tree.
  EXPECT_EQ(tree.to_string(), "SUM(D3,'My Sheet'!$A$1,1E+15)");
}

}  // namespace
}  // namespace engine_formula

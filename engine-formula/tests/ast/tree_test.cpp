// Whole-tree operations: equality, copies, the reference and union walks,
// and trees 100,000 levels deep that must not reach the call stack.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine_formula/ast/expr.h"

namespace engine_formula {
namespace {

// Takes column then row, both from 0, so cell(1, 0) is B1 and cell(0, 1) is A2.
Expr cell(std::uint32_t col, std::uint32_t row, std::optional<std::string> sheet = std::nullopt) {
  return Expr::ref(Reference{std::move(sheet), std::nullopt, RangeKind::Cell{CellRef{col, row}}});
}

TEST(Tree, EqualityIsStructural) {
  const Expr a = Expr::call("SUM", {cell(0, 0), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::text("x"))});
  Expr b = a;
  EXPECT_EQ(a, b);
  // Each tree departs from a in one place: function name, row, sheet, operator, text, argument
  // count, or the kind of the last leaf. Case counts both in function names and in texts, and the
  // text "x" is not the name x.
  const Expr different[] = {
      Expr::call("sum", {cell(0, 0), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::text("x"))}),
      Expr::call("SUM", {cell(0, 1), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::text("x"))}),
      Expr::call("SUM", {cell(0, 0, "S"), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::text("x"))}),
      Expr::call("SUM", {cell(0, 0), Expr::binary(BinaryOp::Sub, Expr::number(1), Expr::text("x"))}),
      Expr::call("SUM", {cell(0, 0), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::text("X"))}),
      Expr::call("SUM", {cell(0, 0)}),
      Expr::call("SUM", {cell(0, 0), Expr::binary(BinaryOp::Add, Expr::number(1), Expr::name("x"))}),
  };
  for (const Expr& d : different) EXPECT_NE(a, d) << d.to_string();
  // Numbers compare by value, so the two zeros are equal even though their bits differ.
  EXPECT_EQ(Expr::number(0.0), Expr::number(-0.0));
  // The same two numbers as two rows of one and as one row of two: the shape of an array is part
  // of its value.
  EXPECT_NE(Expr(Expr::Array{{{Expr::number(1)}, {Expr::number(2)}}}),
            Expr(Expr::Array{{{Expr::number(1), Expr::number(2)}}}));
}

TEST(Tree, CopyIsDeepAndAssignmentFromOwnChildIsSafe) {
  Expr a = Expr::unary(UnaryOp::Neg, Expr::binary(BinaryOp::Mul, cell(1, 1), Expr::number(2)));
  Expr b = a;
  // Edits a node below the root of the copy. If copies shared their children, a would print the
  // new operator too.
  std::get<Expr::Binary>(b.as<Expr::Unary>()->operand->node).op = BinaryOp::Div;
  EXPECT_EQ(a.to_string(), "-(B2*2)");
  EXPECT_EQ(b.to_string(), "-(B2/2)");

  // Replacing a node by its own child, as rewriting does.
  a = std::move(*a.as<Expr::Unary>()->operand);
  EXPECT_EQ(a.to_string(), "B2*2");
  // The source lives inside the tree being replaced, so assignment must take its value before the
  // old nodes are destroyed. The step above checks this for a move, this one for a copy.
  a = *a.as<Expr::Binary>()->left;
  EXPECT_EQ(a.to_string(), "B2");
}

// Sheet names, sheet-qualified names and structured references are held out
// of line: copies must own their own payload, and equality must compare the
// payloads, not where they live.
TEST(Tree, OutOfLinePayloadsCopyDeeplyAndCompareByValue) {
  auto span = [](std::string first, std::string last) {
    return Expr::ref(Reference{std::move(first), std::move(last), RangeKind::Cell{CellRef{0, 0}}});
  };
  // same equals a but is built separately, so comparing addresses would fail; other differs from a
  // in the payload alone.
  struct Case {
    Expr a, same, other;
    std::function<void(Expr&)> change;  // edits the payload in place
  };
  Case cases[] = {
      {cell(0, 0, "S"), cell(0, 0, "S"), cell(0, 0, "T"),
       [](Expr& e) { *e.as<Reference>()->sheet = "U"; }},
      {cell(0, 0, "S"), cell(0, 0, "S"), cell(0, 0),
       [](Expr& e) { e.as<Reference>()->sheet.reset(); }},
      {span("S", "T"), span("S", "T"), span("S", "U"),
       [](Expr& e) { e.as<Reference>()->sheet_end = std::string("V"); }},
      {Expr(Expr::SheetName{"S", "x"}), Expr(Expr::SheetName{"S", "x"}), Expr(Expr::SheetName{"S", "y"}),
       [](Expr& e) { e.as<Expr::SheetName>()->name = "z"; }},
      {Expr(StructRef::column("T", "c")), Expr(StructRef::column("T", "c")),
       Expr(StructRef::column("T", "d")), [](Expr& e) { e.as<StructRef>()->column_ = "e"; }},
  };
  for (Case& c : cases) {
    const std::string text = c.a.to_string();
    EXPECT_EQ(c.a, c.same) << text;
    EXPECT_NE(c.a, c.other) << text;
    // Repeats the comparison one level down, where the payload hangs off a child instead of the
    // root. The operands are copied so that the case stays intact for the steps below.
    EXPECT_EQ(Expr::unary(UnaryOp::Neg, Expr(c.a)), Expr::unary(UnaryOp::Neg, Expr(c.same))) << text;
    EXPECT_NE(Expr::unary(UnaryOp::Neg, Expr(c.a)), Expr::unary(UnaryOp::Neg, Expr(c.other))) << text;
    Expr copy = c.a;
    EXPECT_EQ(copy, c.a) << text;
    // Changes the copy through its own payload; the original must then still print the text saved
    // at the top of the loop.
    c.change(copy);
    EXPECT_NE(copy, c.a) << text;
    EXPECT_EQ(c.a.to_string(), text) << "the original changed with its copy";
    Expr assigned;
    assigned = c.a;
    EXPECT_EQ(assigned.to_string(), text);
    Expr moved = std::move(assigned);
    EXPECT_EQ(moved.to_string(), text);
  }
  // A name compares with plain text as the optional it stands for would.
  const Reference r{std::string("S"), std::nullopt, RangeKind::Cell{CellRef{0, 0}}};
  // Comparison with text is exact, so "s" does not match "S", and an absent name equals nullopt
  // but no text.
  EXPECT_TRUE(r.sheet == "S");
  EXPECT_FALSE(r.sheet == "s");
  EXPECT_TRUE(r.sheet_end == std::nullopt);
  EXPECT_FALSE(r.sheet_end == "S");
  EXPECT_TRUE(r.sheet == std::optional<std::string>("S"));
  EXPECT_EQ(std::optional<std::string>(r.sheet), std::optional<std::string>("S"));
  EXPECT_EQ(std::optional<std::string>(r.sheet_end), std::nullopt);
}

TEST(Tree, PrecedenceReferencesAndUnionOperands) {
  // A higher number binds tighter: a leaf (12) is above the spill mark (11), which is above the
  // range operator (10).
  EXPECT_EQ(Expr::binary(BinaryOp::Range, cell(0, 0), cell(1, 1)).precedence(), 10);
  EXPECT_EQ(Expr::unary(UnaryOp::SpillRef, cell(0, 0)).precedence(), 11);
  EXPECT_EQ(Expr::number(1).precedence(), 12);

  // Mixes real references with nodes that merely resemble them. Names, sheet-qualified names and
  // structured references must not be collected, and the four cells must come out in reading
  // order.
  const Expr tree = Expr::call(
      "F", {Expr(Expr::Array{{{Expr::number(1)}}}), cell(0, 0),
            Expr::binary(BinaryOp::Add, Expr::unary(UnaryOp::Neg, cell(1, 0)), cell(2, 0)),
            Expr::name("n"), Expr(Expr::SheetName{"S", "n"}), Expr(StructRef::column("T", "c")), cell(3, 0)});
  std::string order;
  for (const Reference* r : tree.references()) order += r->to_string() + " ";
  EXPECT_EQ(order, "A1 B1 C1 D1 ");
  // Starts with one entry to show that collect_refs appends and does not clear: 1 + 4 = 5.
  std::vector<const Reference*> appended{nullptr};
  tree.collect_refs(appended);
  EXPECT_EQ(appended.size(), 5u);

  // Unions nested on both sides are flattened from left to right, while the range D1:(E1) stays a
  // single operand. A tree that is not a union counts as its own one operand.
  const Expr u = Expr::binary(BinaryOp::Union, Expr::binary(BinaryOp::Union, cell(0, 0), cell(1, 0)),
                              Expr::binary(BinaryOp::Union, cell(2, 0), Expr::binary(BinaryOp::Range, cell(3, 0), cell(4, 0))));
  std::string ops;
  for (const Expr* e : u.union_operands()) ops += e->to_string() + " ";
  EXPECT_EQ(ops, "A1 B1 C1 D1:(E1) ");
  EXPECT_EQ(cell(0, 0).union_operands().size(), 1u);
}

TEST(Tree, ForEachNodeMayReplaceNodes) {
  Expr tree = Expr::binary(BinaryOp::Union, cell(0, 0), cell(1, 0, "Gone"));
  ast::for_each_node(tree, [](Expr& e) {
    // The assignment destroys the Reference that r points to, so r may be read in the condition
    // but not afterwards. The walk in turn must cope with a node changing its kind under the
    // callback.
    if (auto* r = e.as<Reference>(); r && r->sheet == "Gone") e = Expr::error(ErrorKind::Ref);
  });
  EXPECT_EQ(tree.to_string(), "(A1,#REF!)");
}

constexpr int kDepth = 100'000;

// Each chain nests through a different kind of child: left operand, unary operand, right operand,
// call argument and array element. Any operation that used one stack frame per level would risk
// overflowing the stack on them, and that includes the destructors at the end of the test.
TEST(Tree, DeepChainsCopyCompareWalkPrintAndDestroy) {
  Expr sum = Expr::number(1);
  // Moving the chain into its new parent keeps each step cheap; a copy per level would make the
  // building quadratic.
  for (int i = 0; i < kDepth; ++i) sum = Expr::binary(BinaryOp::Add, std::move(sum), cell(0, 0));
  Expr neg = Expr::number(1);
  for (int i = 0; i < kDepth; ++i) neg = Expr::unary(UnaryOp::Neg, std::move(neg));
  Expr pow = Expr::number(1);  // right-nested: every level is parenthesised
  for (int i = 0; i < kDepth; ++i) pow = Expr::binary(BinaryOp::Pow, Expr::number(2), std::move(pow));
  // Argument lists are filled by moving: a braced list would copy the chain
  // at every level.
  Expr calls = Expr::number(1);
  for (int i = 0; i < kDepth; ++i) {
    std::vector<Expr> args;
    args.push_back(std::move(calls));
    calls = Expr::call("F", std::move(args));
  }
  // Arrays nest one row of one element per level, at a tenth of the depth, 10,000 levels.
  Expr arrays = Expr::number(1);
  for (int i = 0; i < kDepth / 10; ++i) {
    Expr::Array a;
    a.rows.emplace_back().push_back(std::move(arrays));
    arrays = Expr(std::move(a));
  }

  for (Expr* e : {&sum, &neg, &pow, &calls, &arrays}) {
    Expr copy;
    copy = *e;  // copy assignment goes through the copy constructor
    EXPECT_EQ(copy, *e);
  }
  EXPECT_EQ(sum.references().size(), static_cast<std::size_t>(kDepth));

  const std::string s = sum.to_string();
  // The innermost "1" is one character and each level adds the three of "+A1": 300,001 in all,
  // with no parentheses because the chain nests to the left.
  EXPECT_EQ(s.size(), 1 + 3 * static_cast<std::size_t>(kDepth));
  EXPECT_EQ(s.substr(0, 7), "1+A1+A1");
  const std::string n = neg.to_string();
  EXPECT_EQ(n.size(), static_cast<std::size_t>(kDepth) + 1);
  const std::string p = pow.to_string();
  EXPECT_EQ(p.substr(0, 6), "2^(2^(");
  EXPECT_EQ(p.back(), ')');
  EXPECT_EQ(calls.to_string().substr(0, 4), "F(F(");

  // The two chains differ only in the innermost number, so the comparison has to reach the very
  // bottom to tell them apart.
  Expr changed = neg;
  Expr* inner = &changed;
  while (auto* u = inner->as<Expr::Unary>()) inner = u->operand.get();
  *inner = Expr::number(2);
  EXPECT_NE(changed, neg);

  Expr unions = cell(0, 0);
  for (int i = 0; i < kDepth; ++i) unions = Expr::binary(BinaryOp::Union, std::move(unions), cell(1, 0));
  EXPECT_EQ(unions.union_operands().size(), static_cast<std::size_t>(kDepth) + 1);
  // Two parentheses, two characters for A1, then three for each ",B1": 300,004. Parentheses at
  // every level would make it far longer, so this also checks the flattening.
  EXPECT_EQ(unions.to_string().size(), 2 + 2 + 3 * static_cast<std::size_t>(kDepth));
}

}  // namespace
}  // namespace engine_formula

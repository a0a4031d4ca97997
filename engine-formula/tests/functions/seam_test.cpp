// The function seam: registry lookup and built-in table, lifting rules,
// numeric helpers, the array grid and the pivot lookup.
#include <gtest/gtest.h>

#include "engine_formula/functions/array/grid.h"
#include "engine_formula/functions/helpers.h"
#include "engine_formula/functions/lift.h"
#include "engine_formula/functions/pivot.h"
#include "engine_formula/functions/registry.h"
#include "eval/fixture.h"

namespace engine_formula {
namespace {

using testing::MapProvider;

Value num(double x) { return Value::number(x); }

TEST(Registry, CaseInsensitiveLookupAndReplacement) {
  FunctionRegistry r = testing::test_registry();
  for (std::string_view n : {"SUM", "sum", "SuM"}) {
    ASSERT_NE(r.get(n), nullptr) << n;
    EXPECT_EQ(r.get(n)->name(), "SUM");
  }
  EXPECT_EQ(r.get("SUMX"), nullptr);
  const std::size_t before = r.size();
  r.register_(Builtin{"sum", {2, 2}, testing::count_args_fn});
  EXPECT_EQ(r.size(), before);
  EXPECT_EQ(r.get("SUM")->arity().min, 2u);
  EXPECT_EQ(r.functions().front(), r.get("SUM"));  // keeps its place
  r.register_(Builtin{"é", {0, 0}, testing::count_args_fn});
  EXPECT_NE(r.get("é"), nullptr);
  EXPECT_EQ(r.get("É"), nullptr);  // only ASCII letters fold
}

TEST(Registry, BuiltinsEndWithTheLambdaFamily) {
  const FunctionRegistry r = FunctionRegistry::with_builtins();
  const std::string_view tail[] = {"LET", "LAMBDA", "ISOMITTED", "MAP", "REDUCE",
                                   "SCAN", "BYROW", "BYCOL", "MAKEARRAY"};
  ASSERT_GE(r.size(), std::size(tail));
  for (std::size_t i = 0; i < std::size(tail); ++i) {
    EXPECT_EQ(r.functions()[r.size() - std::size(tail) + i]->name(), tail[i]);
  }
  EXPECT_EQ(r.get("LET")->arity().max, 253u);
  EXPECT_FALSE(r.get("MAP")->is_volatile());
}

TEST(Lift, Table) {
  EXPECT_EQ(lift::spec_count(), 134u);
  auto index = lift::lift_spec("index");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->kind, Lift::Kind::Only);
  EXPECT_FALSE(index->lifts(0));
  EXPECT_TRUE(index->lifts(1));
  EXPECT_TRUE(index->lifts(2));
  EXPECT_FALSE(lift::lift_spec("SUM").has_value());
  EXPECT_TRUE(lift::lift_spec("If")->lifts(0));
  EXPECT_FALSE(lift::lift_spec("If")->lifts(1));
  EXPECT_TRUE(lift::lift_spec("ADDRESS")->lifts(7));
  EXPECT_TRUE((Lift{Lift::Kind::From, {}, 2}.lifts(5)));
}

class Helpers : public ::testing::Test {
 protected:
  Helpers() : registry_(testing::test_registry()), ctx_{p_, registry_, testing::fixed_clock, {}} {
    p_.set(0, 0, num(1));
    p_.set(1, 0, Value::from_text("2"));
    p_.set(2, 0, Value::from_bool(true));
    p_.set(0, 1, Value::from_error(ErrorKind::NA));
  }
  Expr parse(std::string_view f) { return parser::parse(f).value_or(Expr()); }

  MapProvider p_;
  FunctionRegistry registry_;
  EvalContext ctx_;
};

TEST_F(Helpers, RangeNumbersAndPairs) {
  const CallContext call(ctx_);
  auto nums = functions::helpers::range_numbers(call, parse("=A1:A4"));
  ASSERT_TRUE(nums.has_value());
  EXPECT_EQ(*nums, std::vector<double>{1});
  EXPECT_EQ(functions::helpers::range_numbers(call, parse("=A1:B1")).error(), ErrorKind::NA);
  EXPECT_EQ(functions::helpers::range_numbers(call, parse("=\"5\"")).value_or(std::vector<double>{9}),
            std::vector<double>{});
  EXPECT_EQ(functions::helpers::range_pairs(call, parse("=A1:A3"), parse("=A1:A4")).error(),
            ErrorKind::NA);
  auto pairs = functions::helpers::range_pairs(call, parse("=A1:A3"), parse("={4;5;6}"));
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(*pairs, (std::vector<std::pair<double, double>>{{1, 4}}));
  auto flat = functions::helpers::flat_values(call, parse("=A1:B1"));
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->size(), 2u);
  RangeArg whole(RangeArg::Range{RangeRef(SheetId{1}, 0, 0, LAST_ROW, 0), &p_});
  EXPECT_EQ(whole.values().next(), nullptr);  // nothing used on that sheet
}

TEST_F(Helpers, BoundArgumentsWinOverEvaluation) {
  const Expr e = parse("=ABS(A1:A3)");
  const Expr& arg = e.as<Expr::Call>()->args[0];
  const Bound bound[] = {{&arg, Operand(num(-7))}};
  const CallContext call(ctx_, bound);
  EXPECT_EQ(call.number(arg).value_or(0), -7);
}

TEST_F(Helpers, GridOfAndIntoValue) {
  const CallContext call(ctx_);
  auto g = functions::array::Grid::of(call, parse("=B:B"));
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->rows, 3u);  // cut to the last used row
  EXPECT_EQ(g->cols, 1u);
  auto empty = functions::array::Grid::of(call, parse("=Sheet2!C:C"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->rows * empty->cols, 1u);
  EXPECT_EQ(std::move(*empty).into_value(), Value());
  EXPECT_EQ(functions::array::Grid{}.into_value(), Value::from_error(ErrorKind::Calc));
  functions::array::Grid wide{{num(1), num(2), num(3)}, 1, 3};
  const auto t = wide.transpose();
  EXPECT_EQ(t.rows, 3u);
  EXPECT_EQ(t.at(2, 0), num(3));
  EXPECT_EQ(functions::array::Grid::of(call, parse("=#REF!")).error(), ErrorKind::Ref);
}

TEST(Pivot, LookupMatchesFieldsAndItems) {
  PivotData d;
  d.data_fields = {"Sum of Sales"};
  d.page_fields = {{"Year", {"2024", 2024.0}}};
  d.fields = {{"Region", {{"East", std::nullopt}, {"West", std::nullopt}}}};
  d.entries = {{0, {}, num(100)}, {0, {{0, 0}}, num(60)}, {0, {{0, 1}}, Value()}};
  const std::vector<PivotPair> none;
  EXPECT_EQ(d.lookup("  sum of SALES ", none), num(100));
  const std::vector<PivotPair> east{{"region", Value::from_text("EAST")}};
  EXPECT_EQ(d.lookup("Sum of Sales", east), num(60));
  const std::vector<PivotPair> west{{"Region", Value::from_text("West")}};
  EXPECT_FALSE(d.lookup("Sum of Sales", west).has_value());  // Empty value
  const std::vector<PivotPair> year{{"YEAR", num(2023)}};
  EXPECT_FALSE(d.lookup("Sum of Sales", year).has_value());
  const std::vector<PivotPair> year_ok{{"YEAR", num(2024)}, {"Region", Value::from_text("east")}};
  EXPECT_EQ(d.lookup("Sum of Sales", year_ok), num(60));
  EXPECT_FALSE(d.lookup("Count", none).has_value());
  EXPECT_TRUE((PivotItemName{"1", std::nullopt}.matches(num(1))));
  EXPECT_FALSE((PivotItemName{"TRUE", std::nullopt}.matches(Value::from_bool(true))));
}

}  // namespace
}  // namespace engine_formula

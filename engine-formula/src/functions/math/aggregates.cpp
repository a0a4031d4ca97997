// SUM, PRODUCT, SUMSQ, AVERAGE, MIN, MAX, COUNT, COUNTA and COUNTBLANK, and
// the number collector shared with the statistical and financial families.
#include "aggregates.h"

#include <cmath>
#include <cstdint>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/helpers.h"
#include "eval/range_memo.h"

namespace engine_formula::functions::math {

namespace {

// Folds every number of the argument list with `step`; the first error item
// ends the walk and is the result. Answers the count of numbers folded.
template <class Step>
std::expected<std::size_t, ErrorKind> fold(Args args, const CallContext& ctx, Step step,
                                           bool direct_text = true) {
  Aggregator items(args, ctx, direct_text);
  std::size_t n = 0;
  while (std::optional<Value> item = items.next()) {
    if (const ErrorKind* e = item->if_error()) return std::unexpected(*e);
    step(*item->if_number());
    ++n;
  }
  return n;
}

// The same fold over one reference already evaluated, as the Aggregator
// walks it: stored numbers in order, the first error ends it.
template <class Step>
std::expected<std::size_t, ErrorKind> fold_range(const RangeRef& range, const CellProvider& provider,
                                                 Step step) {
  const auto cut = clipped(range, provider);
  if (!cut) return 0;
  RangeValues values = RangeValues::range(*cut, provider);
  std::size_t n = 0;
  while (const Value* v = values.next_stored()) {
    if (const ErrorKind* e = v->if_error()) return std::unexpected(*e);
    if (const double* x = v->if_number()) {
      step(*x);
      ++n;
    }
  }
  return n;
}

// One computation over the numbers of a range: its state, fresh from
// start(); step(state, x) per number; finish(state, count) the result.
struct SumFold {
  static double start() { return 0.0; }
  static void step(double& total, double x) { total += x; }
  static Value finish(double total, std::size_t) { return Value::number(total); }
};
struct ProductFold {
  static double start() { return 1.0; }
  static void step(double& total, double x) { total *= x; }
  // An empty list multiplies to 0 here, not to the neutral 1.
  static Value finish(double total, std::size_t n) { return Value::number(n == 0 ? 0.0 : total); }
};
struct SumSqFold {
  static double start() { return 0.0; }
  static void step(double& total, double x) { total += x * x; }
  static Value finish(double total, std::size_t) { return Value::number(total); }
};
struct AverageFold {
  static MeanSum start() { return MeanSum(); }
  static void step(MeanSum& total, double x) { total.add(x); }
  static Value finish(const MeanSum& total, std::size_t n) {
    if (n == 0) return Value::from_error(ErrorKind::Div0);
    return Value::number(total.mean(static_cast<std::uint64_t>(n)));
  }
};
struct MinFold {
  static double start() { return double{INFINITY}; }
  static void step(double& best, double x) { best = x < best ? x : best; }
  static Value finish(double best, std::size_t n) { return Value::number(n == 0 ? 0.0 : best); }
};
struct MaxFold {
  static double start() { return double{-INFINITY}; }
  static void step(double& best, double x) { best = x > best ? x : best; }
  static Value finish(double best, std::size_t n) { return Value::number(n == 0 ? 0.0 : best); }
};

// The fold over one range, its result kept for the recalculation: a column
// of formulas dividing by SUM(A:A) adds the column once.
template <class Fold>
Value kept_fold(eval::range_memo::Kind kind, const RangeRef& range, const CellProvider& provider) {
  namespace memo = eval::range_memo;
  if (std::optional<Value> kept = memo::find_range(provider, kind, range)) return std::move(*kept);
  auto state = Fold::start();
  auto n = fold_range(range, provider, [&](double x) { Fold::step(state, x); });
  Value out = n ? Fold::finish(state, *n) : Value::from_error(n.error());
  memo::keep(provider, memo::Key{kind, {range}, {}}, out);
  return out;
}

// The fold over the arguments; a call on one plain reference shares its
// result while a recalculation runs.
template <class Fold>
Value fold_call(eval::range_memo::Kind kind, Args args, const CallContext& ctx) {
  namespace memo = eval::range_memo;
  if (args.size() == 1 && args[0].is<Expr::Reference>() && memo::open()) {
    Operand op = ctx.eval_array(args[0]);
    if (const RangeRef* r = op.if_range()) return kept_fold<Fold>(kind, *r, ctx.provider());
    // A reference that gives no range (an error) goes the general way.
  }
  auto state = Fold::start();
  auto n = fold(args, ctx, [&](double x) { Fold::step(state, x); });
  if (!n) return Value::from_error(n.error());
  return Fold::finish(state, *n);
}

bool is_omitted(const Expr& arg, const CallContext& ctx) {
  return arg.is<Expr::Missing>() && ctx.bound_operand(arg) == nullptr;
}

// Counts the values of a reference or an array that satisfy `keep`; only
// stored cells are visited, which is enough for predicates false on Empty.
template <class Keep>
std::uint64_t count_in(const Operand& op, const CallContext& ctx, Keep keep) {
  RangeValues values;
  if (const RangeRef* r = op.if_range()) {
    const auto cut = clipped(*r, ctx.provider());
    if (!cut) return 0;
    values = RangeValues::range(*cut, ctx.provider());
  } else if (auto shared = op.if_value()->shared_array()) {
    values = RangeValues::array(shared);
  }
  std::uint64_t n = 0;
  while (const Value* v = values.next_stored()) n += keep(*v) ? 1 : 0;
  return n;
}

bool is_blank(const Value& v) {
  const std::string* t = v.if_text();
  return v.is_empty() || (t && t->empty());
}

}  // namespace

std::expected<std::vector<double>, ErrorKind> numbers(Args args, const CallContext& ctx,
                                                      bool direct_text) {
  std::vector<double> out;
  auto n = fold(args, ctx, [&](double x) { out.push_back(x); }, direct_text);
  if (!n) return std::unexpected(n.error());
  return out;
}

using eval::range_memo::Kind;

// SUM(value1, [value2], ...)
Value sum(Args args, const CallContext& ctx) { return fold_call<SumFold>(Kind::Sum, args, ctx); }

// PRODUCT(value1, [value2], ...)
Value product(Args args, const CallContext& ctx) {
  return fold_call<ProductFold>(Kind::Product, args, ctx);
}

// SUMSQ(value1, [value2], ...)
Value sumsq(Args args, const CallContext& ctx) { return fold_call<SumSqFold>(Kind::SumSq, args, ctx); }

// AVERAGE(value1, [value2], ...)
Value average(Args args, const CallContext& ctx) {
  return fold_call<AverageFold>(Kind::Average, args, ctx);
}

// MIN(value1, [value2], ...)
Value min(Args args, const CallContext& ctx) { return fold_call<MinFold>(Kind::Min, args, ctx); }

// MAX(value1, [value2], ...)
Value max(Args args, const CallContext& ctx) { return fold_call<MaxFold>(Kind::Max, args, ctx); }

std::optional<Kind> kept_range_kind(std::string_view name) noexcept {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"SUM", Kind::Sum}, {"AVERAGE", Kind::Average}, {"MIN", Kind::Min},
      {"MAX", Kind::Max}, {"PRODUCT", Kind::Product}, {"SUMSQ", Kind::SumSq},
  };
  for (const auto& [n, k] : kKinds) {
    if (n == name) return k;
  }
  return std::nullopt;
}

Value fold_kept_range(Kind kind, const RangeRef& range, const CellProvider& provider) {
  switch (kind) {
    case Kind::Sum: return kept_fold<SumFold>(kind, range, provider);
    case Kind::Product: return kept_fold<ProductFold>(kind, range, provider);
    case Kind::SumSq: return kept_fold<SumSqFold>(kind, range, provider);
    case Kind::Average: return kept_fold<AverageFold>(kind, range, provider);
    case Kind::Min: return kept_fold<MinFold>(kind, range, provider);
    case Kind::Max: return kept_fold<MaxFold>(kind, range, provider);
    default: return Value::from_error(ErrorKind::Value);
  }
}

// COUNT(value1, [value2], ...)
Value count(Args args, const CallContext& ctx) {
  std::uint64_t n = 0;
  for (const Expr& arg : args) {
    Operand op = ctx.eval(arg);
    if (op.is_range() || op.if_value()->is_array()) {
      n += count_in(op, ctx, [](const Value& v) { return v.is_number(); });
      continue;
    }
    const Value& v = *op.if_value();
    if (v.is_number() || v.is_bool()) {
      ++n;
    } else if (const std::string* t = v.if_text()) {
      n += value::parse_number_text(*t) ? 1 : 0;
    }
  }
  return Value::number(static_cast<double>(n));
}

// COUNTA(value1, [value2], ...)
Value counta(Args args, const CallContext& ctx) {
  std::uint64_t n = 0;
  for (const Expr& arg : args) {
    if (is_omitted(arg, ctx)) continue;
    Operand op = ctx.eval(arg);
    if (op.is_range() || op.if_value()->is_array()) {
      n += count_in(op, ctx, [](const Value& v) { return !v.is_empty(); });
      continue;
    }
    n += op.if_value()->is_empty() ? 0 : 1;
  }
  return Value::number(static_cast<double>(n));
}

// COUNTBLANK(range)
Value countblank(Args args, const CallContext& ctx) {
  auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  // The full size counts the cells a whole column holds beyond the used
  // range; only the stored values are visited to find the non-blank ones.
  const std::uint64_t size = range->rows() * range->cols();
  std::uint64_t filled = 0;
  RangeValues values = range->values();
  while (const Value* v = values.next_stored()) filled += is_blank(*v) ? 0 : 1;
  return Value::number(static_cast<double>(filled >= size ? 0 : size - filled));
}

}  // namespace engine_formula::functions::math

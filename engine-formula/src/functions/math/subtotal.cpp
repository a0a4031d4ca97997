// SUBTOTAL and AGGREGATE. Both walk only the stored cells of their
// references, asking the provider for a row's visibility once per row that
// holds something, and report a cell's error only after every reference.
#include "subtotal.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "../statistical/stats.h"
#include "args.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"

namespace engine_formula::functions::math {

namespace {

namespace stat = functions::statistical;

// What a call collects from the cells it keeps.
struct Collected {
  // Filled in visiting order: argument by argument, and row by row within a reference. Text and
  // booleans are never added.
  std::vector<double> numbers;
  // SUBTOTAL counts error cells here, AGGREGATE does not.
  std::uint64_t non_empty = 0;
  // The first error met; later ones never replace it.
  std::optional<ErrorKind> error;
};

// A number read as a whole number: truncated toward zero, saturating, NaN 0.
std::int64_t whole(double x) noexcept {
  // NaN fails both comparisons below, and casting it to an integer would be undefined.
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both tests fits the cast.
  if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// Reads a function code or an option as a whole number, so 9.7 counts as 9. An argument left out
// gives 0, which is a valid option but is refused as a code by both callers.
std::expected<std::int64_t, ErrorKind> int_arg(Args args, std::size_t index, const CallContext& ctx) {
  if (is_omitted(args, index, ctx)) return 0;
  const Value v = eval::scalar(ctx.eval(args[index]), ctx.context());
  if (const ErrorKind* e = v.if_error()) return std::unexpected(*e);
  auto n = value::to_number(v);
  if (!n) return std::unexpected(n.error());
  return whole(*n);
}

// KeepManual drops only the rows hidden other than by hand, SkipHidden drops every hidden row, and
// KeepAll never asks about visibility.
enum class RowRule : std::uint8_t { KeepManual, SkipHidden, KeepAll };

// Calls f on each stored, non-empty value of the (cut) reference in kept
// rows, skipping subtotal cells when asked.
template <class F>
void visit(const RangeRef& ref, const CellProvider& p, RowRule rows, bool skip_subtotals, F f) {
  const auto cut = clipped(ref, p);
  if (!cut) return;
  // `from` only moves forward, row by row, which lets one remembered row be enough for the
  // visibility answer below.
  CellCoord from = cut->top_left();
  std::optional<std::uint32_t> row_seen;
  bool row_kept = true;
  for (;;) {
    const auto at = p.next_stored(*cut, from);
    // An answer outside the range or behind `from` ends the walk, so each round makes progress and
    // the loop cannot run forever.
    if (!at || !cut->contains(*at) || *at < from) return;
    if (row_seen != at->row) {
      row_seen = at->row;
      // No answer means a visible row, and KeepAll uses the same empty answer to keep everything.
      const std::optional<RowHidden> h = rows == RowRule::KeepAll ? std::nullopt : p.row_hidden(cut->sheet, at->row);
      row_kept = !h || (rows == RowRule::KeepManual && *h == RowHidden::Manual);
    }
    if (!row_kept) {
      // The rest of the row is hidden too.
      if (at->row >= cut->r1) return;
      from = CellCoord{cut->sheet, at->row + 1, cut->c0};
      continue;
    }
    const Value& v = p.value(*at);
    // The provider is asked about subtotal cells last, and only for non-empty values when skipping
    // is on.
    if (!v.is_empty() && !(skip_subtotals && p.is_subtotal_cell(*at))) f(v);
    // Moves to the cell after this one: in B2:C3, C2 is followed by B3, and after C3 the walk
    // ends.
    if (at->col < cut->c1) {
      from = CellCoord{cut->sheet, at->row, at->col + 1};
    } else if (at->row < cut->r1) {
      from = CellCoord{cut->sheet, at->row + 1, cut->c0};
    } else {
      return;
    }
  }
}

double product(const std::vector<double>& xs) {
  // Without numbers the answer is 0, not the 1 that the loop would start from.
  if (xs.empty()) return 0;
  double p = 1;
  for (double x : xs) p *= x;
  return p;
}

// The computations shared by both functions (codes 1 to 11); `counta` is
// the count that code 3 answers.
Value compute(std::int64_t code, const Collected& c, std::uint64_t counta) {
  const std::vector<double>& xs = c.numbers;
  const double n = static_cast<double>(xs.size());
  switch (code) {
    case 1: return xs.empty() ? Value::from_error(ErrorKind::Div0) : Value::number(stat::sum(xs) / n);
    case 2: return Value::number(n);
    case 3: return Value::number(static_cast<double>(counta));
    case 4: {
      // Starts from the first number, not from 0, so that -3 and -1 give -1; 0 is the answer only
      // for an empty list.
      double best = xs.empty() ? 0 : xs.front();
      for (double x : xs) best = x > best ? x : best;
      return Value::number(best);
    }
    case 5: {
      double best = xs.empty() ? 0 : xs.front();
      for (double x : xs) best = x < best ? x : best;
      return Value::number(best);
    }
    case 6: return Value::number(product(xs));
    // Codes 7 and 10 divide by n - 1, so they need two numbers; codes 8 and 11 divide by n and
    // accept a single one.
    case 7: return xs.size() < 2 ? Value::from_error(ErrorKind::Div0) : Value::number(std::sqrt(stat::devsq(xs) / (n - 1)));
    case 8: return xs.empty() ? Value::from_error(ErrorKind::Div0) : Value::number(std::sqrt(stat::devsq(xs) / n));
    case 9: return Value::number(stat::sum(xs));
    case 10: return xs.size() < 2 ? Value::from_error(ErrorKind::Div0) : Value::number(stat::devsq(xs) / (n - 1));
    case 11: return xs.empty() ? Value::from_error(ErrorKind::Div0) : Value::number(stat::devsq(xs) / n);
    default: return Value::from_error(ErrorKind::Value);
  }
}

}  // namespace

// SUBTOTAL(function_num, ref1, [ref2], ...)
Value subtotal(Args args, const CallContext& ctx) {
  auto code = int_arg(args, 0, ctx);
  if (!code) return Value::from_error(code.error());
  // Codes 101 to 111 are 1 to 11 with manually hidden rows left out as well: 109 becomes base 9, a
  // sum. Anything else, such as 12 or 100, is refused.
  const bool skip_manual = *code >= 101 && *code <= 111;
  if (!(*code >= 1 && *code <= 11) && !skip_manual) return Value::from_error(ErrorKind::Value);
  const std::int64_t base = skip_manual ? *code - 100 : *code;

  Collected c;
  for (const Expr& arg : args.subspan(1)) {
    const Operand op = ctx.eval_ref(arg);
    const RangeRef* ref = op.if_range();
    // An argument that is no reference ends the call at once, ahead of any error found in the
    // cells of earlier references.
    if (!ref) {
      const ErrorKind* e = op.if_error();
      return Value::from_error(e ? *e : ErrorKind::Value);
    }
    // Rows hidden other than by hand are dropped under either rule; the code's range decides only
    // about the manual ones.
    visit(*ref, ctx.provider(), skip_manual ? RowRule::SkipHidden : RowRule::KeepManual, true,
          [&](const Value& v) {
            ++c.non_empty;
            if (const double* x = v.if_number()) c.numbers.push_back(*x);
            if (const ErrorKind* e = v.if_error(); e && !c.error) c.error = *e;
          });
  }
  // The two counts answer in spite of errors. For cells 1, "a" and #N/A, code 2 gives 1, code 3
  // gives 3 and code 9 gives #N/A.
  if (c.error && base != 2 && base != 3) return Value::from_error(*c.error);
  return compute(base, c, c.non_empty);
}

// AGGREGATE(function_num, options, ref1, [ref2], ...) and
// AGGREGATE(function_num, options, array, k)
Value aggregate(Args args, const CallContext& ctx) {
  auto code = int_arg(args, 0, ctx);
  if (!code) return Value::from_error(code.error());
  auto options = int_arg(args, 1, ctx);
  if (!options) return Value::from_error(options.error());
  if (*code < 1 || *code > 19 || *options < 0 || *options > 7) return Value::from_error(ErrorKind::Value);
  // Codes 14 to 19 take one data argument followed by k, hence exactly four arguments.
  const bool with_k = *code >= 14;
  if (with_k && args.size() != 4) return Value::from_error(ErrorKind::Value);
  // The option packs three choices: 0 to 3 skip nested subtotals, odd values skip hidden rows, and
  // 2, 3, 6 and 7 ignore errors. So 3 does all three, 5 skips hidden rows only, and 4 does none.
  const bool skip_subtotals = *options <= 3;
  const bool skip_hidden = *options % 2 == 1;
  const bool ignore_errors = *options == 2 || *options == 3 || *options >= 6;

  Collected c;
  auto take = [&](const Value& v) {
    if (v.is_empty()) return;
    if (const ErrorKind* e = v.if_error()) {
      // An error is either remembered or dropped, and in both cases stays out of the count for
      // code 3.
      if (!ignore_errors && !c.error) c.error = *e;
      return;
    }
    ++c.non_empty;
    if (const double* x = v.if_number()) c.numbers.push_back(*x);
  };
  // Keeps k itself out of the data.
  const std::size_t data_end = with_k ? 3 : args.size();
  for (std::size_t i = 2; i < data_end; ++i) {
    if (is_omitted(args, i, ctx)) continue;
    const Operand op = ctx.eval_array(args[i]);
    if (const RangeRef* ref = op.if_range()) {
      visit(*ref, ctx.provider(), skip_hidden ? RowRule::SkipHidden : RowRule::KeepAll, skip_subtotals, take);
      continue;
    }
    const Value& v = *op.if_value();
    if (const Array* a = v.if_array()) {
      // Only the codes with k accept computed arrays; the others work on references alone.
      if (!with_k) return Value::from_error(ErrorKind::Value);
      for (const Value& e : a->data()) take(e);
      continue;
    }
    // With k, a single value is a list of one. Without k it is refused, passing on its own error
    // if it is one.
    if (!with_k) return Value::from_error(v.is_error() ? *v.if_error() : ErrorKind::Value);
    take(v);
  }
  if (c.error && *code != 2 && *code != 3) return Value::from_error(*c.error);
  if (*code <= 11) return compute(*code, c, c.non_empty);
  if (*code == 12) return stat::median_of_sorted(stat::sorted(std::move(c.numbers)));
  if (*code == 13) return stat::mode(c.numbers);

  // k is read after the data, so an error in the data wins over one in k.
  auto k = ctx.number(args[3]);
  if (!k) return Value::from_error(k.error());
  const std::vector<double> v = stat::sorted(std::move(c.numbers));
  const double n = static_cast<double>(v.size());
  switch (*code) {
    case 14:
    case 15: {
      // A fractional k goes up to the next rank: 1.2 becomes 2.
      const double rank = std::ceil(*k);
      // Written as a negation so that NaN is refused too. With no numbers n is 0 and no rank
      // passes, which keeps the indexing below in bounds.
      if (!(rank >= 1 && rank <= n)) return Value::from_error(ErrorKind::Num);
      const auto i = static_cast<std::size_t>(rank);
      // The list ascends, so for 10, 20, 30 and rank 1, code 14 takes v[2] = 30 and code 15 takes
      // v[0] = 10.
      return Value::number(*code == 14 ? v[v.size() - i] : v[i - 1]);
    }
    case 16: return stat::percentile_inc(v, *k);
    case 17: {
      // Quartiles are turned into percentiles: k = 1.9 is cut to 1 and asks for 0.25.
      const double q = std::trunc(*k);
      if (!(q >= 0 && q <= 4)) return Value::from_error(ErrorKind::Num);
      return stat::percentile_inc(v, q * 0.25);
    }
    case 18: return stat::percentile_exc(v, *k);
    // Only code 19 gets here. The exclusive quartile has no 0 or 4, so the ends that code 17
    // accepts are refused.
    default: {
      const double q = std::trunc(*k);
      if (!(q >= 1 && q <= 3)) return Value::from_error(ErrorKind::Num);
      return stat::percentile_exc(v, q * 0.25);
    }
  }
}

}  // namespace engine_formula::functions::math

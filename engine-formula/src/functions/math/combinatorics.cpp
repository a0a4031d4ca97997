// FACT, FACTDOUBLE, COMBIN, PERMUT, GCD and LCM. Products run in 64-bit
// floats and stop once they overflow, so a huge count answers "#NUM!" after a
// few hundred steps instead of looping over every factor.
#include "combinatorics.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "args.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/helpers.h"

namespace engine_formula::functions::math {

namespace {

// GCD and LCM take whole numbers in [0, 2^53).
constexpr double kIntegerLimit = 9007199254740992.0;
constexpr std::uint64_t kIntegerBound = std::uint64_t{1} << 53;

std::uint64_t euclid(std::uint64_t a, std::uint64_t b) noexcept {
  while (b != 0) {
    const std::uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// One item of GCD's or LCM's list: a number, or a text read as a number the
// way typed input reads it (a date text as its serial), also in a cell; an
// error is itself; other text and a boolean are "#VALUE!". Spaces around a
// text are allowed only for a plain number: " 2024-01-10 " is no date here,
// as typing it would keep it as text.
std::expected<double, ErrorKind> integer_item(const Value& v) {
  if (const double* n = v.if_number()) return *n;
  if (const ErrorKind* e = v.if_error()) return std::unexpected(*e);
  if (const auto* t = v.if_text()) {
    const std::string_view text = *t;
    if (auto x = value::parse_number_text(text)) return *x;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const bool spaced = !text.empty() && (space(text.front()) || space(text.back()));
    if (spaced) return std::unexpected(ErrorKind::Value);
    return value::to_number(v);
  }
  return std::unexpected(ErrorKind::Value);
}

// Streams the items of the argument list into `step` as whole numbers. An
// error item is the result even after an out-of-range number, because the
// list is collected before it is checked; `step` answers false to report an
// overflow, which like a range failure gives "#NUM!" once the list is done.
// A negative value is out of range even when it truncates to 0. An omitted
// argument is "#N/A"; an empty cell read through a single reference is
// skipped, and a list with no number at all (only such cells) is "#VALUE!";
// an empty cell inside a range of several cells counts as 0.
template <class Step>
std::optional<ErrorKind> each_integer(Args args, const CallContext& ctx, Step step) {
  bool failed = false;
  bool any = false;
  auto take = [&](const Value& v) -> std::optional<ErrorKind> {
    auto x = integer_item(v);
    if (!x) return x.error();
    any = true;
    if (failed) return std::nullopt;
    if (*x < 0 || *x >= kIntegerLimit) {
      failed = true;
      return std::nullopt;
    }
    failed = !step(static_cast<std::uint64_t>(std::trunc(*x)));
    return std::nullopt;
  };
  for (const Expr& arg : args) {
    if (arg.is<Expr::Missing>()) return ErrorKind::NA;
    auto range = ctx.range(arg);
    if (!range) return range.error();
    const bool from_cells = range->if_range() != nullptr;
    RangeValues values = range->values();
    // Cells are read sparsely; the empty ones are counted from what is left
    // over, and one 0 stands for all of them (a second 0 changes nothing).
    std::uint64_t filled = 0;
    while (const Value* v = from_cells ? values.next_stored() : values.next()) {
      if (v->is_empty()) continue;
      ++filled;
      if (auto e = take(*v)) return e;
    }
    const std::uint64_t cells = range->rows() * range->cols();
    if (from_cells && cells > 1 && filled < cells) {
      if (auto e = take(Value::number(0))) return e;
    }
  }
  if (failed) return ErrorKind::Num;
  if (!any) return ErrorKind::Value;
  return std::nullopt;
}

}  // namespace

// FACT(number)
Value fact(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    const double n = std::trunc(x);
    if (n < 0 || n > 170) return Value::from_error(ErrorKind::Num);
    double p = 1;
    for (double m = 2; m <= n; ++m) p *= m;
    return number_result(p);
  });
}

// FACTDOUBLE(number): n * (n - 2) * ...; -1, 0 and 1 give 1.
Value factdouble(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    const double n = std::trunc(x);
    if (n < -1 || n > 300) return Value::from_error(ErrorKind::Num);
    double p = 1;
    for (double m = n; m > 1; m -= 2) p *= m;
    return number_result(p);
  });
}

// COMBIN(number, number_chosen)
Value combin(Args args, const CallContext& ctx) {
  return map2(args, ctx, [](double nx, double kx) {
    const double n = std::trunc(nx);
    const double k = std::trunc(kx);
    if (n < k || n < 0 || k < 0) return Value::from_error(ErrorKind::Num);
    const double h = std::fmin(k, n - k);
    const double f = n - h;
    double c = 1;
    // Each step at least doubles c (f >= h >= m), so an overflow ends the
    // loop within about 1100 steps however large h is.
    for (double m = 1; m <= h && std::isfinite(c); ++m) c = std::round((f + m) * c / m);
    return number_result(c);
  });
}

// PERMUT(number, number_chosen)
Value permut(Args args, const CallContext& ctx) {
  return map2(args, ctx, [](double nx, double kx) {
    const double n = std::trunc(nx);
    const double k = std::trunc(kx);
    if (n < k || n < 0 || k < 0) return Value::from_error(ErrorKind::Num);
    double p = 1;
    // Every factor but the last is at least 2, so an overflow ends the loop.
    for (double l = 0; l < k && std::isfinite(p); ++l) p *= n - l;
    return number_result(p);
  });
}

// GCD(number1, [number2], ...)
Value gcd(Args args, const CallContext& ctx) {
  std::uint64_t g = 0;
  if (auto e = each_integer(args, ctx, [&](std::uint64_t t) {
        g = euclid(g, t);
        return true;
      })) {
    return Value::from_error(*e);
  }
  return number_result(static_cast<double>(g));
}

// LCM(number1, [number2], ...): a zero makes 0.
Value lcm(Args args, const CallContext& ctx) {
  std::uint64_t l = 1;
  if (auto e = each_integer(args, ctx, [&](std::uint64_t t) {
        if (l == 0 || t == 0) {
          l = 0;
          return true;
        }
        std::uint64_t next = 0;
        if (__builtin_mul_overflow(l / euclid(l, t), t, &next)) return false;
        l = next;
        return l < kIntegerBound;
      })) {
    return Value::from_error(*e);
  }
  return number_result(static_cast<double>(l));
}

}  // namespace engine_formula::functions::math

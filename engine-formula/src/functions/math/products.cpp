// SUMPRODUCT and the SUMX2MY2 family. Positions where every argument is an
// empty cell add nothing and hold no error, so over references only the
// positions where some argument has a stored cell are visited: a whole-sheet
// reference costs its stored cells, not its 17 billion positions.
#include "products.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/range_arg.h"

namespace engine_formula::functions::math {

namespace {

// One argument seen as a flat row-major list of `count` positions, with the
// next position at or after a given one that may hold a non-empty value.
class FlatCursor {
 public:
  // Over a range as given (whole columns kept), or over an array.
  static FlatCursor of(const RangeArg& arg) {
    FlatCursor c;
    if (const RangeArg::Range* r = arg.if_range()) {
      c.range_ = r->range;
      c.provider_ = r->provider;
    } else {
      c.array_ = arg.if_array()->array;
    }
    c.rows_ = arg.rows();
    c.cols_ = arg.cols();
    return c;
  }
  // Over the values a reader of the whole argument sees: whole columns and
  // rows cut to the used range, nothing at all when the sheet has none.
  static FlatCursor clipped_of(const RangeArg& arg) {
    FlatCursor c = of(arg);
    if (const RangeArg::Range* r = arg.if_range()) {
      const auto cut = clipped(r->range, *r->provider);
      c.range_ = cut.value_or(RangeRef());
      c.rows_ = cut ? cut->row_count() : 0;
      c.cols_ = cut ? cut->col_count() : 0;
    }
    return c;
  }

  std::uint64_t rows() const noexcept { return rows_; }
  std::uint64_t cols() const noexcept { return cols_; }
  std::uint64_t count() const noexcept { return rows_ * cols_; }

  // The value at a flat position below count().
  const Value& at(std::uint64_t index) const {
    const std::uint64_t row = index / cols_;
    const std::uint64_t col = index % cols_;
    if (array_) return array_->at(row, col);
    return provider_->value(CellCoord{range_.sheet, static_cast<std::uint32_t>(range_.r0 + row),
                                      static_cast<std::uint32_t>(range_.c0 + col)});
  }

  // The first position at or after `from` that may be non-empty; none when
  // every later position is empty. Arrays answer every position.
  std::optional<std::uint64_t> next_from(std::uint64_t from) const {
    if (from >= count()) return std::nullopt;
    if (array_) return from;
    const CellCoord start{range_.sheet, static_cast<std::uint32_t>(range_.r0 + from / cols_),
                          static_cast<std::uint32_t>(range_.c0 + from % cols_)};
    const auto at = provider_->next_stored(range_, start);
    if (!at || !range_.contains(*at) || *at < start) return std::nullopt;
    return std::uint64_t{at->row - range_.r0} * cols_ + (at->col - range_.c0);
  }

 private:
  std::shared_ptr<const Array> array_;  // kept alive with the cursor
  RangeRef range_;
  const CellProvider* provider_ = nullptr;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
};

// Calls visit(position) in ascending order for every position below `count`
// where at least one cursor may hold a value; stops at the first error that
// visit answers and returns it.
template <class Visit>
std::optional<ErrorKind> walk_stored(const std::vector<FlatCursor>& cursors, std::uint64_t count,
                                     Visit visit) {
  std::vector<std::optional<std::uint64_t>> next;
  next.reserve(cursors.size());
  for (const FlatCursor& c : cursors) next.push_back(c.next_from(0));
  for (;;) {
    std::optional<std::uint64_t> pos;
    for (const auto& n : next) {
      if (n && (!pos || *n < *pos)) pos = n;
    }
    if (!pos) return std::nullopt;
    if (auto e = visit(*pos)) return e;
    for (std::size_t k = 0; k < cursors.size(); ++k) {
      if (next[k] == pos) next[k] = *pos + 1 < count ? cursors[k].next_from(*pos + 1) : std::nullopt;
    }
  }
}

// The sum of term(x, y) over the positions where both arguments hold
// numbers; the first position with an error (array_x before array_y) is the
// result; element counts that differ give "#N/A", and no such position at
// all "#DIV/0!".
template <class Term>
Value sum_pairs(Args args, const CallContext& ctx, Term term) {
  auto x = ctx.range(args[0]);
  if (!x) return Value::from_error(x.error());
  auto y = ctx.range(args[1]);
  if (!y) return Value::from_error(y.error());
  const std::vector<FlatCursor> cursors{FlatCursor::clipped_of(*x), FlatCursor::clipped_of(*y)};
  const std::uint64_t count = cursors[0].count();
  if (cursors[1].count() != count) return Value::from_error(ErrorKind::NA);
  double sum = 0;
  bool paired = false;
  auto e = walk_stored(cursors, count, [&](std::uint64_t i) -> std::optional<ErrorKind> {
    const Value& a = cursors[0].at(i);
    const Value& b = cursors[1].at(i);
    if (const ErrorKind* k = a.if_error()) return *k;
    if (const ErrorKind* k = b.if_error()) return *k;
    if (a.is_number() && b.is_number()) {
      sum += term(*a.if_number(), *b.if_number());
      paired = true;
    }
    return std::nullopt;
  });
  if (e) return Value::from_error(*e);
  if (!paired) return Value::from_error(ErrorKind::Div0);
  return Value::number(sum + 0.0);
}

}  // namespace

// SUMPRODUCT(array1, [array2], ...): every argument has the first one's
// extent; anything but a number counts as 0 (text is not converted). Over
// ranges of one cell each the cells are multiplied as single values, so a
// text in one of them is "#VALUE!" where a longer range would count it as 0.
Value sumproduct(Args args, const CallContext& ctx) {
  std::vector<FlatCursor> cursors;
  cursors.reserve(args.size());
  std::vector<bool> from_cells;
  from_cells.reserve(args.size());
  for (const Expr& arg : args) {
    auto r = ctx.range(arg);
    if (!r) return Value::from_error(r.error());
    from_cells.push_back(r->if_range() != nullptr);
    cursors.push_back(FlatCursor::of(*r));
  }
  const std::uint64_t rows = cursors.front().rows();
  const std::uint64_t cols = cursors.front().cols();
  for (const FlatCursor& c : cursors) {
    if (c.rows() != rows || c.cols() != cols) return Value::from_error(ErrorKind::Value);
  }
  const std::uint64_t count = rows * cols;
  if (count == 0) return Value::number(0);
  const bool single = count == 1;
  double sum = 0;
  auto e = walk_stored(cursors, count, [&](std::uint64_t i) -> std::optional<ErrorKind> {
    double product = 1;
    bool zero = false;
    for (std::size_t k = 0; k < cursors.size(); ++k) {
      const Value& v = cursors[k].at(i);
      if (const double* n = v.if_number()) {
        product *= *n;
      } else if (const ErrorKind* err = v.if_error()) {
        return *err;
      } else if (single && from_cells[k] && v.is_text()) {
        return ErrorKind::Value;
      } else {
        zero = true;
      }
    }
    if (!zero) sum += product;
    return std::nullopt;
  });
  if (e) return Value::from_error(*e);
  return Value::number(sum + 0.0);
}

// SUMX2MY2(array_x, array_y)
Value sumx2my2(Args args, const CallContext& ctx) {
  return sum_pairs(args, ctx, [](double x, double y) { return x * x - y * y; });
}

// SUMX2PY2(array_x, array_y)
Value sumx2py2(Args args, const CallContext& ctx) {
  return sum_pairs(args, ctx, [](double x, double y) { return x * x + y * y; });
}

// SUMXMY2(array_x, array_y)
Value sumxmy2(Args args, const CallContext& ctx) {
  return sum_pairs(args, ctx, [](double x, double y) { return (x - y) * (x - y); });
}

}  // namespace engine_formula::functions::math

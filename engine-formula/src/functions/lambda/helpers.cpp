// MAP, REDUCE, SCAN, BYROW, BYCOL and MAKEARRAY: a lambda called once per
// element, line or position, in row-major order, over arrays read once.
#include <cmath>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/array/grid.h"
#include "engine_formula/functions/lambda/scope.h"
#include "lambda.h"

namespace engine_formula::functions::lambda::helpers {

namespace {

using array::Grid;

Value err(ErrorKind k) { return Value::from_error(k); }

// The size bound of MAKEARRAY for rows and columns alike: the sheet's rows.
constexpr double kMaxLine = 1'048'576;

// A row or a column of the grid as an array, or the element alone when the
// line has one.
Value line(const Grid& g, std::size_t index, bool row) {
  const std::size_t n = row ? g.cols : g.rows;
  if (n == 1) return row ? g.at(index, 0) : g.at(0, index);
  std::vector<Value> data;
  data.reserve(n);
  for (std::size_t k = 0; k < n; ++k) data.push_back(row ? g.at(index, k) : g.at(k, index));
  auto a = Array::make(row ? 1 : n, row ? n : 1, std::move(data));
  return a ? Value::from_array(std::move(*a)) : err(ErrorKind::Value);
}

Value by_line(Args args, const CallContext& ctx, bool rows) {
  const auto fn = lambda_of(args[1], ctx.context());
  if (!fn) return err(ErrorKind::Value);
  auto g = Grid::of(ctx, args[0]);
  if (!g) return err(g.error());
  const std::size_t n = rows ? g->rows : g->cols;
  Grid out;
  out.rows = rows ? n : 1;
  out.cols = rows ? 1 : n;
  out.data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Value arg = line(*g, i, rows);
    out.data.push_back(single(call_values(*fn, {&arg, 1}, ctx.context())));
  }
  return std::move(out).into_value();
}

// A MAKEARRAY count: truncated, within 1 to the sheet's row count.
std::expected<std::size_t, ErrorKind> count(const Expr& arg, const CallContext& ctx) {
  auto n = ctx.number(arg);
  if (!n) return std::unexpected(n.error());
  const double t = std::trunc(*n);
  if (!(t >= 1 && t <= kMaxLine)) return std::unexpected(ErrorKind::Value);
  return static_cast<std::size_t>(t);
}

}  // namespace

Value single(Value v) {
  if (const Array* a = v.if_array()) {
    if (a->size() >= 2) return err(ErrorKind::Calc);
    return std::move(v).into_scalar();
  }
  return v;
}

// MAP(array1, [array2, ...], lambda)
Value map(Args args, const CallContext& ctx) {
  const auto fn = lambda_of(args.back(), ctx.context());
  if (!fn) return err(ErrorKind::Value);
  std::vector<Grid> grids;
  grids.reserve(args.size() - 1);
  for (const Expr& arg : args.first(args.size() - 1)) {
    auto g = Grid::of(ctx, arg);
    if (!g) return err(g.error());
    grids.push_back(std::move(*g));
  }
  std::size_t rows = 1, cols = 1;
  for (const Grid& g : grids) {
    if (g.data.size() > 1) {
      rows = g.rows;
      cols = g.cols;
      break;
    }
  }
  for (const Grid& g : grids) {
    if (g.data.size() > 1 && (g.rows != rows || g.cols != cols)) return err(ErrorKind::Value);
  }
  Grid out;
  out.rows = rows;
  out.cols = cols;
  out.data.reserve(rows * cols);
  std::vector<Value> values(grids.size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t k = 0; k < grids.size(); ++k) {
        values[k] = grids[k].data.size() > 1 ? grids[k].at(r, c) : grids[k].data[0];
      }
      out.data.push_back(single(call_values(*fn, values, ctx.context())));
    }
  }
  return std::move(out).into_value();
}

// REDUCE([initial_value], array, lambda)
Value reduce(Args args, const CallContext& ctx) {
  const auto fn = lambda_of(args[2], ctx.context());
  if (!fn) return err(ErrorKind::Value);
  // The accumulator may be anything the lambda returns, arrays included.
  Value acc[2];
  if (!args[0].is<Expr::Missing>()) acc[0] = operand_value(ctx.eval_array(args[0]), ctx.context());
  auto g = Grid::of(ctx, args[1]);
  if (!g) return err(g.error());
  for (const Value& element : g->data) {
    acc[1] = element;
    acc[0] = call_values(*fn, acc, ctx.context());
  }
  return std::move(acc[0]);
}

// SCAN([initial_value], array, lambda)
Value scan(Args args, const CallContext& ctx) {
  const auto fn = lambda_of(args[2], ctx.context());
  if (!fn) return err(ErrorKind::Value);
  Value acc[2];
  if (!args[0].is<Expr::Missing>()) acc[0] = ctx.scalar(args[0]);
  auto g = Grid::of(ctx, args[1]);
  if (!g) return err(g.error());
  Grid out;
  out.rows = g->rows;
  out.cols = g->cols;
  out.data.reserve(g->data.size());
  for (const Value& element : g->data) {
    acc[1] = element;
    acc[0] = single(call_values(*fn, acc, ctx.context()));
    out.data.push_back(acc[0]);
  }
  return std::move(out).into_value();
}

// BYROW(array, lambda)
Value by_row(Args args, const CallContext& ctx) { return by_line(args, ctx, true); }

// BYCOL(array, lambda)
Value by_col(Args args, const CallContext& ctx) { return by_line(args, ctx, false); }

// MAKEARRAY(rows, columns, lambda): the size is checked before the lambda.
Value make_array(Args args, const CallContext& ctx) {
  const auto rows = count(args[0], ctx);
  if (!rows) return err(rows.error());
  const auto cols = count(args[1], ctx);
  if (!cols) return err(cols.error());
  if (*rows * *cols > kMaxArrayElements) return err(ErrorKind::Num);
  const auto fn = lambda_of(args[2], ctx.context());
  if (!fn) return err(ErrorKind::Value);
  if (!eval::result_shape_admitted(args, *rows, *cols)) return err(ErrorKind::Spill);
  Grid out;
  out.rows = *rows;
  out.cols = *cols;
  out.data.reserve(*rows * *cols);
  Value rc[2];
  for (std::size_t r = 1; r <= *rows; ++r) {
    for (std::size_t c = 1; c <= *cols; ++c) {
      rc[0] = Value::number(static_cast<double>(r));
      rc[1] = Value::number(static_cast<double>(c));
      out.data.push_back(single(call_values(*fn, rc, ctx.context())));
    }
  }
  return std::move(out).into_value();
}

}  // namespace engine_formula::functions::lambda::helpers

// MMULT, MINVERSE, MDETERM and MUNIT over dense matrices of doubles. Sizes are
// checked before anything is allocated or computed, and cubic work is capped,
// so huge arguments answer at once.
#include "matrix.h"

#include <algorithm>
#include <cmath>

#include "args.h"
#include "engine_formula/functions/array/grid.h"
#include "engine_formula/functions/lookup/table.h"

namespace engine_formula::functions::math {

namespace matrix {

std::expected<Matrix, ErrorKind> read(const CallContext& ctx, const Expr& arg) {
  auto range = ctx.range(arg);
  if (!range) return std::unexpected(range.error());
  const lookup::util::Table table(std::move(*range));
  // The extent array::Grid::of reads: clipped, but at least 1 x 1.
  const std::uint64_t rows =
      std::min(std::max<std::uint64_t>(1, table.rows()), std::max<std::uint64_t>(1, table.full_rows()));
  const std::uint64_t cols =
      std::min(std::max<std::uint64_t>(1, table.cols()), std::max<std::uint64_t>(1, table.full_cols()));
  if (rows * cols > kMaxArrayElements) return std::unexpected(ErrorKind::Num);
  Matrix m;
  m.rows = static_cast<std::size_t>(rows);
  m.cols = static_cast<std::size_t>(cols);
  // Grown as read: a big range that fails at its first empty cell allocates
  // little.
  for (std::size_t r = 0; r < m.rows; ++r) {
    for (std::size_t c = 0; c < m.cols; ++c) {
      const Value* v = table.arg().at(r, c);
      if (!v) return std::unexpected(ErrorKind::Value);
      if (const ErrorKind* e = v->if_error()) return std::unexpected(*e);
      const double* n = v->if_number();
      if (!n) return std::unexpected(ErrorKind::Value);
      m.a.push_back(*n);
    }
  }
  return m;
}

std::optional<Lu> lu(Matrix& m) {
  const std::size_t n = m.rows;
  Lu out;
  out.permutation.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.permutation[i] = i;
  double largest = 0;
  for (double x : m.a) {
    if (std::fabs(x) > largest) largest = std::fabs(x);  // NaN never compares greater
  }
  const double tolerance = std::max(largest, 1e-300) * 1e-15;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t pivot = i;
    double best = -1;
    for (std::size_t r = i; r < n; ++r) {
      if (std::fabs(m.at(r, i)) >= best) {  // on ties the later row wins
        best = std::fabs(m.at(r, i));
        pivot = r;
      }
    }
    if (!(best > tolerance)) return std::nullopt;
    if (pivot != i) {
      std::swap_ranges(m.a.begin() + static_cast<std::ptrdiff_t>(i * n),
                       m.a.begin() + static_cast<std::ptrdiff_t>((i + 1) * n),
                       m.a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      std::swap(out.permutation[i], out.permutation[pivot]);
      out.sign = -out.sign;
    }
    for (std::size_t l = i + 1; l < n; ++l) {
      const double factor = m.at(l, i) / m.at(i, i);
      m.at(l, i) = factor;
      for (std::size_t c = i + 1; c < n; ++c) m.at(l, c) -= m.at(i, c) * factor;
    }
  }
  return out;
}

}  // namespace matrix

namespace {

using matrix::Matrix;

// The multiply-adds of a decomposition of order n and of n solves after it.
std::uint64_t lu_work(std::uint64_t n, bool with_solves) noexcept {
  const std::uint64_t decompose = n * n * n / 3;
  return with_solves ? decompose + n * n * n : decompose;
}

Value from_numbers(std::vector<double> numbers, std::size_t rows, std::size_t cols) {
  for (double x : numbers) {
    if (!std::isfinite(x)) return Value::from_error(ErrorKind::Num);
  }
  array::Grid g;
  g.rows = rows;
  g.cols = cols;
  g.data.reserve(numbers.size());
  for (double x : numbers) g.data.push_back(Value::number(x + 0.0));
  return std::move(g).into_value();
}

}  // namespace

// MMULT(array1, array2)
Value mmult(Args args, const CallContext& ctx) {
  auto a = matrix::read(ctx, args[0]);
  if (!a) return Value::from_error(a.error());
  auto b = matrix::read(ctx, args[1]);
  if (!b) return Value::from_error(b.error());
  if (a->cols != b->rows) return Value::from_error(ErrorKind::Value);
  const std::uint64_t cells = std::uint64_t{a->rows} * b->cols;
  if (cells > kMaxArrayElements || cells * a->cols > matrix::kMaxWork) {
    return Value::from_error(ErrorKind::Num);
  }
  std::vector<double> out(static_cast<std::size_t>(cells), 0.0);
  // Rows of B are walked contiguously; each element still adds its terms in
  // the order of the inner index, starting from zero.
  for (std::size_t i = 0; i < a->rows; ++i) {
    double* row = out.data() + i * b->cols;
    for (std::size_t k = 0; k < a->cols; ++k) {
      const double x = a->at(i, k);
      const double* brow = b->a.data() + k * b->cols;
      for (std::size_t j = 0; j < b->cols; ++j) row[j] += x * brow[j];
    }
  }
  return from_numbers(std::move(out), a->rows, b->cols);
}

// MINVERSE(array)
Value minverse(Args args, const CallContext& ctx) {
  auto m = matrix::read(ctx, args[0]);
  if (!m) return Value::from_error(m.error());
  if (m->rows != m->cols) return Value::from_error(ErrorKind::Value);
  const std::size_t n = m->rows;
  if (lu_work(n, true) > matrix::kMaxWork) return Value::from_error(ErrorKind::Num);
  const auto lu = matrix::lu(*m);
  if (!lu) return Value::from_error(ErrorKind::Num);
  std::vector<double> out(n * n);
  std::vector<double> b(n);
  for (std::size_t o = 0; o < n; ++o) {
    for (std::size_t k = 0; k < n; ++k) b[k] = lu->permutation[k] == o ? 1 : 0;
    for (std::size_t k = 1; k < n; ++k) {
      for (std::size_t l = 0; l < k; ++l) b[k] -= m->at(k, l) * b[l];
    }
    for (std::size_t k = n; k-- > 0;) {
      for (std::size_t c = k + 1; c < n; ++c) b[k] -= m->at(k, c) * b[c];
      b[k] /= m->at(k, k);
    }
    for (std::size_t k = 0; k < n; ++k) out[k * n + o] = b[k];
  }
  return from_numbers(std::move(out), n, n);
}

// MDETERM(array): a singular matrix gives 0.
Value mdeterm(Args args, const CallContext& ctx) {
  auto m = matrix::read(ctx, args[0]);
  if (!m) return Value::from_error(m.error());
  if (m->rows != m->cols) return Value::from_error(ErrorKind::Value);
  if (lu_work(m->rows, false) > matrix::kMaxWork) return Value::from_error(ErrorKind::Num);
  const auto lu = matrix::lu(*m);
  if (!lu) return number_result(0);
  double d = lu->sign;
  for (std::size_t i = 0; i < m->rows; ++i) d *= m->at(i, i);
  return number_result(d);
}

// MUNIT(dimension)
Value munit(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    const double d = std::trunc(x);
    if (d <= 0 || d > 1'048'576) return Value::from_error(ErrorKind::Value);
    if (d * d > static_cast<double>(kMaxArrayElements)) return Value::from_error(ErrorKind::Num);
    const auto n = static_cast<std::size_t>(d);
    array::Grid g;
    g.rows = n;
    g.cols = n;
    g.data.assign(n * n, Value::number(0));
    for (std::size_t i = 0; i < n; ++i) g.data[i * n + i] = Value::number(1);
    return std::move(g).into_value();
  });
}

}  // namespace engine_formula::functions::math

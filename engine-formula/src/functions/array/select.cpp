// SORT, SORTBY, FILTER and UNIQUE: functions that reorder or select the rows
// of an array (its columns after a transpose).
#include <algorithm>
#include <utility>

#include "array.h"
#include "engine_formula/functions/array/order.h"

namespace engine_formula::functions::array {

namespace {

// Each function here works out a list of row numbers to keep, in their final order, and lets
// pick_rows do the copying. To act on columns, the array is transposed first, the same row logic
// runs, and finish transposes the result back. SORT and SORTBY describe their keys as pointers to
// values held in local grids, so those grids must stay alive and unchanged until sorted_rows
// returns. An argument that fails to read ends the call with its error.
enum class Orientation { Undecided, Rows, Cols };

// A boolean argument; false when omitted.
std::expected<bool, ErrorKind> flag_or_false(Args args, std::size_t index, const CallContext& ctx) {
  if (is_omitted(args, index, ctx)) return false;
  return ctx.bool_(args[index]);
}

// 1 ascending, -1 descending after truncation; anything else "#VALUE!".
std::expected<bool, ErrorKind> descending_of(double order) {
  // An order of 1.9 counts as 1, while 0.5 becomes 0 and is refused.
  const std::int64_t o = truncate(order);
  if (o == 1) return false;
  if (o == -1) return true;
  return std::unexpected(ErrorKind::Value);
}

// The pointers refer to g's own values, so they are good only as long as g.data is neither changed
// nor destroyed.
std::vector<const Value*> column_of(const Grid& g, std::size_t c) {
  std::vector<const Value*> out;
  out.reserve(g.rows);
  for (std::size_t r = 0; r < g.rows; ++r) out.push_back(&g.at(r, c));
  return out;
}

Value finish(Grid g, bool transposed) {
  if (transposed) return g.transpose().into_value();
  return std::move(g).into_value();
}

}  // namespace

// SORT(array, [sort_index], [sort_order], [by_col])
Value sort_(Args args, const CallContext& ctx) {
  auto g = read_grid(ctx, args[0]);
  if (!g) return error_value(g.error());
  auto by_col = flag_or_false(args, 3, ctx);
  if (!by_col) return error_value(by_col.error());
  // The transpose has to come before the index checks: grid.cols then counts the lines that
  // sort_index may name, which with by_col are the rows of the original array.
  Grid grid = *by_col ? g->transpose() : std::move(*g);
  std::vector<double> index{1};
  if (!is_omitted(args, 1, ctx)) {
    auto n = numbers(ctx, args[1]);
    if (!n) return error_value(n.error());
    index = std::move(*n);
  }
  std::vector<double> order{1};
  if (!is_omitted(args, 2, ctx)) {
    auto n = numbers(ctx, args[2]);
    if (!n) return error_value(n.error());
    order = std::move(*n);
  }
  std::vector<SortKey> keys;
  // A column's second key is only reached when its first found the values
  // equal, so it never decides: each column is kept once, which bounds the
  // keys by the grid however long the index list is.
  std::vector<bool> used(grid.cols, false);
  for (std::size_t j = 0; j < index.size(); ++j) {
    const std::int64_t k = truncate(index[j]);
    if (k < 1 || static_cast<std::uint64_t>(k) > grid.cols) return error_value(ErrorKind::Value);
    // A short order list repeats its last entry: index {2,3,1} with order {1,-1} sorts by column 2
    // ascending, then by 3 and 1 descending. This runs before the duplicate check, so a repeated
    // column with a bad order is still an error.
    auto descending = descending_of(order[std::min(j, order.size() - 1)]);
    if (!descending) return error_value(descending.error());
    const auto col = static_cast<std::size_t>(k - 1);
    if (used[col]) continue;
    used[col] = true;
    keys.push_back(SortKey{column_of(grid, col), *descending});
  }
  const std::vector<std::size_t> sorted = sorted_rows(grid.rows, keys);
  return finish(grid.pick_rows(sorted), *by_col);
}

// SORTBY(array, by_array1, [sort_order1], ...)
Value sortby(Args args, const CallContext& ctx) {
  auto g = read_grid(ctx, args[0]);
  if (!g) return error_value(g.error());
  Orientation orientation = Orientation::Undecided;
  std::vector<Grid> by;
  by.reserve((args.size() + 1) / 2);
  std::vector<bool> descending;
  std::size_t key_values = 0;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    auto key = read_grid(ctx, args[i]);
    if (!key) return error_value(key.error());
    // The first key fixes whether rows or columns are sorted, and a later key of the other shape
    // is refused. The column shape is tested first, so a 1 by 1 key for a 1 by 1 array sorts rows.
    if (key->cols == 1 && key->rows == g->rows) {
      if (orientation == Orientation::Cols) return error_value(ErrorKind::Value);
      orientation = Orientation::Rows;
    } else if (key->rows == 1 && orientation != Orientation::Rows && key->cols == g->cols) {
      orientation = Orientation::Cols;
    } else {
      return error_value(ErrorKind::Value);
    }
    bool down = false;
    // When the last key has no order, i + 1 is past the end of args, so this test must come before
    // args[i + 1] is read.
    if (!is_omitted(args, i + 1, ctx)) {
      auto n = ctx.number(args[i + 1]);
      if (!n) return error_value(n.error());
      auto d = descending_of(*n);
      if (!d) return error_value(d.error());
      down = *d;
    }
    // The keys together are held like one more array, under the same cap.
    key_values += key->data.size();
    if (key_values > kMaxArrayElements) return error_value(ErrorKind::Num);
    by.push_back(std::move(*key));
    descending.push_back(down);
  }
  const bool by_col = orientation == Orientation::Cols;
  Grid grid = by_col ? g->transpose() : std::move(*g);
  std::vector<SortKey> keys;
  keys.reserve(by.size());
  for (std::size_t k = 0; k < by.size(); ++k) {
    SortKey key{{}, descending[k]};
    key.values.reserve(by[k].data.size());
    // A key is a single row or column, so its values in data order match the rows of grid one for
    // one, even after a transpose. The pointers are taken only now, when by no longer grows.
    for (const Value& v : by[k].data) key.values.push_back(&v);
    keys.push_back(std::move(key));
  }
  const std::vector<std::size_t> sorted = sorted_rows(grid.rows, keys);
  return finish(grid.pick_rows(sorted), by_col);
}

// FILTER(array, include, [if_empty])
Value filter(Args args, const CallContext& ctx) {
  auto g = read_grid(ctx, args[0]);
  if (!g) return error_value(g.error());
  auto include = read_grid(ctx, args[1]);
  if (!include) return error_value(include.error());
  bool by_col = false;
  if (include->cols == 1 && include->rows == g->rows) {
    by_col = false;
  } else if (include->rows == 1 && include->cols == g->cols) {
    by_col = true;
  } else {
    return error_value(ErrorKind::Value);
  }
  std::vector<std::size_t> kept;
  // The values are checked in order and the first bad one decides the result, even when earlier
  // ones already selected something. An empty value passes the checks and counts as false.
  for (std::size_t i = 0; i < include->data.size(); ++i) {
    const Value& v = include->data[i];
    if (const ErrorKind* e = v.if_error()) return error_value(*e);
    if (v.is_text() || v.is_array()) return error_value(ErrorKind::Value);
    const double* n = v.if_number();
    const bool* b = v.if_bool();
    if ((n && *n != 0) || (b && *b)) kept.push_back(i);
  }
  // The if_empty argument is read only when nothing was kept, so an error in it does not affect a
  // call that selects something.
  if (kept.empty()) {
    if (is_omitted(args, 2, ctx)) return error_value(ErrorKind::Calc);
    auto fallback = read_grid(ctx, args[2]);
    if (!fallback) return error_value(fallback.error());
    return std::move(*fallback).into_value();
  }
  // The entries in kept are column numbers here, so they become row numbers only after the
  // transpose.
  if (by_col) return finish(g->transpose().pick_rows(kept), true);
  return finish(g->pick_rows(kept), false);
}

// UNIQUE(array, [by_col], [exactly_once])
Value unique(Args args, const CallContext& ctx) {
  auto g = read_grid(ctx, args[0]);
  if (!g) return error_value(g.error());
  auto by_col = flag_or_false(args, 1, ctx);
  if (!by_col) return error_value(by_col.error());
  auto exactly_once = flag_or_false(args, 2, ctx);
  if (!exactly_once) return error_value(exactly_once.error());
  Grid grid = *by_col ? g->transpose() : std::move(*g);
  std::vector<std::size_t> kept;
  for (const Distinct& d : distinct_rows(grid)) {
    // With exactly_once, values A, B, A keep only B; otherwise A and B are kept, each at its first
    // position.
    if (!*exactly_once || d.count == 1) kept.push_back(d.first);
  }
  // This is reached with exactly_once when each row has a duplicate, as in A, A.
  if (kept.empty()) return error_value(ErrorKind::Calc);
  return finish(grid.pick_rows(kept), *by_col);
}

}  // namespace engine_formula::functions::array

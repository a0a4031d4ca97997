// Array shaping: TAKE and DROP, EXPAND, VSTACK and HSTACK, CHOOSECOLS and
// CHOOSEROWS, TOCOL and TOROW, WRAPROWS and WRAPCOLS. Result sizes are
// checked before any value is copied.
#include <algorithm>
#include <optional>
#include <utility>

#include "array.h"
#include "engine_formula/functions/array/order.h"

namespace engine_formula::functions::array {

namespace {

// Cuts, pads, joins, picks and reflows arrays. Apart from EXPAND, the public functions are
// one-line calls into a shared worker, with a bool choosing the variant. Except in choose, an
// array is first read as a Source, which knows its size before its values are copied, so bad
// arguments and oversized results are turned away early. The workers that build a new shape set
// rows and cols on a Grid, fill data to match in row-major order, and pass it to into_value; a
// failed argument returns its error instead.
constexpr std::int64_t kMaxCount = 1'000'000'000;
constexpr std::int64_t kMaxSide = 1'048'576;

// One value is built on the first call and shared, so the reference stays good after the call
// returns.
const Value& not_available() {
  static const Value kNA = Value::from_error(ErrorKind::NA);
  return kNA;
}

// A count of TAKE or DROP: none when omitted, else truncated with its
// magnitude capped.
std::expected<std::optional<std::int64_t>, ErrorKind> count_arg(Args args, std::size_t index,
                                                                const CallContext& ctx) {
  if (is_omitted(args, index, ctx)) return std::nullopt;
  auto n = ctx.number(args[index]);
  if (!n) return std::unexpected(n.error());
  // The limits are symmetric, so take_span and drop_span can negate any count without overflow.
  return std::clamp(truncate(*n), -kMaxCount, kMaxCount);
}

// A half-open range of rows or columns: first is included, end is not, and equal ends mean nothing
// is selected.
struct Span {
  std::size_t first = 0;
  std::size_t end = 0;
};

// With a size of 5, a count of 2 gives [0, 2), -2 gives [3, 5) and 9 gives all of [0, 5).
Span take_span(std::optional<std::int64_t> n, std::size_t size) {
  if (!n) return {0, size};
  const std::size_t k = std::min(static_cast<std::size_t>(*n < 0 ? -*n : *n), size);
  return *n > 0 ? Span{0, k} : Span{size - k, size};
}

// With a size of 5, a count of 2 gives [2, 5), -2 gives [0, 3) and 9 gives the empty [5, 5). A
// count of 0 drops nothing.
Span drop_span(std::optional<std::int64_t> n, std::size_t size) {
  if (!n || *n == 0) return {0, size};
  const std::size_t k = std::min(static_cast<std::size_t>(*n < 0 ? -*n : *n), size);
  return *n > 0 ? Span{k, size} : Span{0, size - k};
}

Value take_drop(Args args, const CallContext& ctx, bool is_take) {
  auto src = Source::read(ctx, args[0]);
  if (!src) return error_value(src.error());
  auto rows = count_arg(args, 1, ctx);
  if (!rows) return error_value(rows.error());
  auto cols = count_arg(args, 2, ctx);
  if (!cols) return error_value(cols.error());
  // An omitted count takes everything, but an explicit 0 is an error, so the optional is tested
  // before its value.
  if (is_take && ((*rows && **rows == 0) || (*cols && **cols == 0))) {
    return error_value(ErrorKind::Calc);
  }
  const Span r = is_take ? take_span(*rows, src->rows()) : drop_span(*rows, src->rows());
  const Span c = is_take ? take_span(*cols, src->cols()) : drop_span(*cols, src->cols());
  // Dropping at least as many rows or columns as there are ends up here.
  if (r.end <= r.first || c.end <= c.first) return error_value(ErrorKind::Calc);
  // Only the selected block is read. It is never larger than the source, whose size was already
  // checked, so no further cap check is needed.
  return src->block(r.first, r.end, c.first, c.end).into_value();
}

// A new size of EXPAND: the old one when omitted; below it or past the
// sheet's height "#VALUE!".
std::expected<std::size_t, ErrorKind> new_size(Args args, std::size_t index,
                                               const CallContext& ctx, std::size_t old) {
  if (is_omitted(args, index, ctx)) return old;
  auto n = ctx.number(args[index]);
  if (!n) return std::unexpected(n.error());
  const std::int64_t k = truncate(*n);
  // The negative test must come first: cast to unsigned, -1 would be huge and pass the comparison
  // with old. The same upper limit holds for rows and columns.
  if (k < 0 || static_cast<std::uint64_t>(k) < old || k > kMaxSide) {
    return std::unexpected(ErrorKind::Value);
  }
  return static_cast<std::size_t>(k);
}

// A pad value, "#N/A" when omitted; an error is a pad like any other value.
Value pad_arg(Args args, std::size_t index, const CallContext& ctx) {
  if (is_omitted(args, index, ctx)) return not_available();
  return ctx.scalar(args[index]);
}

Value stack(Args args, const CallContext& ctx, bool vertical) {
  std::vector<Source> sources;
  sources.reserve(args.size());
  for (const Expr& arg : args) {
    auto src = Source::read(ctx, arg);
    if (!src) return error_value(src.error());
    sources.push_back(std::move(*src));
  }
  // Lines run along the stacking direction: rows for VSTACK, columns for
  // HSTACK.
  std::uint64_t lines = 0;
  std::uint64_t width = 0;
  for (const Source& s : sources) {
    lines += vertical ? s.rows() : s.cols();
    width = std::max<std::uint64_t>(width, vertical ? s.cols() : s.rows());
  }
  // Stacking a 2 by 3 array on a 1 by 5 array gives 3 lines of width 5, so 15 cells are counted,
  // padding included.
  if (lines * width > kMaxArrayElements) return error_value(ErrorKind::Num);
  Grid g;
  g.rows = static_cast<std::size_t>(vertical ? lines : width);
  g.cols = static_cast<std::size_t>(vertical ? width : lines);
  g.data.reserve(g.rows * g.cols);
  if (vertical) {
    for (const Source& s : sources) {
      const Grid part = s.grid();
      for (std::size_t r = 0; r < part.rows; ++r) {
        // The parts follow one another in row-major order, so values can simply be appended. The
        // loop runs to the full width to pad narrower parts.
        for (std::size_t c = 0; c < g.cols; ++c) g.data.push_back(c < part.cols ? part.at(r, c) : not_available());
      }
    }
    return std::move(g).into_value();
  }
  // Side by side, the parts interleave within each row, so the grid is filled with the pad first
  // and overwritten in place. With parts 2 and 3 wide, cell (1, 0) of the second part lands at 1 *
  // 5 + 2 + 0 = 7.
  g.data.assign(g.rows * g.cols, not_available());
  std::size_t first_col = 0;
  for (const Source& s : sources) {
    const Grid part = s.grid();
    for (std::size_t r = 0; r < part.rows; ++r) {
      for (std::size_t c = 0; c < part.cols; ++c) g.data[r * g.cols + first_col + c] = part.at(r, c);
    }
    first_col += part.cols;
  }
  return std::move(g).into_value();
}

Value choose(Args args, const CallContext& ctx, bool pick_rows) {
  auto g = read_grid(ctx, args[0]);
  if (!g) return error_value(g.error());
  // For columns the array is transposed, so that the numbers in the arguments select rows in both
  // cases.
  Grid grid = pick_rows ? std::move(*g) : g->transpose();
  const auto n = static_cast<std::int64_t>(grid.rows);
  std::vector<std::size_t> picked;
  // The error is held back, so a bad index in a later argument gives ErrorKind::Value rather than
  // ErrorKind::Num.
  bool too_big = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto list = numbers(ctx, args[i]);
    if (!list) return error_value(list.error());
    for (double x : *list) {
      const std::int64_t k = truncate(x);
      if (k >= 1 && k <= n) {
        if (!too_big) picked.push_back(static_cast<std::size_t>(k - 1));
      } else if (k <= -1 && k >= -n) {
        // Negative numbers count from the end: with n = 4, -1 gives index 3 and -4 gives index 0.
        // Zero fits neither range and is refused.
        if (!too_big) picked.push_back(static_cast<std::size_t>(n + k));
      } else {
        return error_value(ErrorKind::Value);
      }
    }
    // Past the cap the later arguments are still checked, but nothing more
    // is kept.
    if (picked.size() * grid.cols > kMaxArrayElements) too_big = true;
  }
  if (too_big) return error_value(ErrorKind::Num);
  Grid out = grid.pick_rows(picked);
  if (!pick_rows) return out.transpose().into_value();
  return std::move(out).into_value();
}

Value flatten(Args args, const CallContext& ctx, bool to_col) {
  auto src = Source::read(ctx, args[0]);
  if (!src) return error_value(src.error());
  std::int64_t ignore = 0;
  if (!is_omitted(args, 1, ctx)) {
    auto n = ctx.number(args[1]);
    if (!n) return error_value(n.error());
    ignore = truncate(*n);
    if (ignore < 0 || ignore > 3) return error_value(ErrorKind::Value);
  }
  bool by_column = false;
  if (!is_omitted(args, 2, ctx)) {
    auto b = ctx.bool_(args[2]);
    if (!b) return error_value(b.error());
    by_column = *b;
  }
  // The value 1 skips empties, 2 skips errors, 3 skips both and 0 keeps everything.
  const bool skip_empty = ignore == 1 || ignore == 3;
  const bool skip_errors = ignore == 2 || ignore == 3;
  const Grid all = src->grid();
  std::vector<Value> kept;
  kept.reserve(all.data.size());
  // The scan order comes from swapping the loops: {1,2;3,4} is read as 1, 2, 3, 4 by row and as 1,
  // 3, 2, 4 by column.
  const std::size_t outer = by_column ? all.cols : all.rows;
  const std::size_t inner = by_column ? all.rows : all.cols;
  for (std::size_t i = 0; i < outer; ++i) {
    for (std::size_t j = 0; j < inner; ++j) {
      const Value& v = by_column ? all.at(j, i) : all.at(i, j);
      if ((skip_empty && v.is_empty()) || (skip_errors && v.is_error())) continue;
      kept.push_back(v);
    }
  }
  Grid g;
  // The shape must be taken from kept before its values are moved into g.data.
  g.rows = to_col ? kept.size() : 1;
  g.cols = to_col ? 1 : kept.size();
  if (kept.empty()) return error_value(ErrorKind::Calc);
  g.data = std::move(kept);
  return std::move(g).into_value();
}

Value wrap(Args args, const CallContext& ctx, bool wrap_rows) {
  auto src = Source::read(ctx, args[0]);
  if (!src) return error_value(src.error());
  // A single row, a single column or a single cell is accepted.
  if (src->rows() >= 2 && src->cols() >= 2) return error_value(ErrorKind::Value);
  auto count = ctx.number(args[1]);
  if (!count) return error_value(count.error());
  const std::int64_t k = truncate(*count);
  if (k < 1) return error_value(ErrorKind::Num);
  const Value pad = pad_arg(args, 2, ctx);
  const std::size_t n = src->rows() * src->cols();
  // A count beyond the length shrinks to the length, so 3 values wrapped at 10 give one line of 3
  // without padding. Source sizes are at least 1, so w is never 0 in the division below.
  const std::size_t w = std::min(n, static_cast<std::size_t>(std::min<std::int64_t>(k, kMaxCount)));
  // Rounds up: 7 values at w = 3 give 3 lines, or 9 cells, of which the last 2 are padding. The
  // padding is why the cap is checked again.
  const std::size_t lines = (n + w - 1) / w;
  if (static_cast<std::uint64_t>(w) * lines > kMaxArrayElements) return error_value(ErrorKind::Num);
  const Grid values = src->grid();
  // The source is one row or one column, so its index in data is also its position in the vector.
  const auto element = [&](std::size_t i) -> const Value& { return i < n ? values.data[i] : pad; };
  Grid g;
  g.rows = wrap_rows ? lines : w;
  g.cols = wrap_rows ? w : lines;
  g.data.reserve(w * lines);
  for (std::size_t r = 0; r < g.rows; ++r) {
    // With w = 3, cell (0, 1) takes element 1 when wrapping into rows, but element 1 * 3 + 0 = 3
    // when wrapping into columns.
    for (std::size_t c = 0; c < g.cols; ++c) g.data.push_back(element(wrap_rows ? r * w + c : c * w + r));
  }
  return std::move(g).into_value();
}

}  // namespace

// TAKE(array, [rows], [columns])
Value take(Args args, const CallContext& ctx) { return take_drop(args, ctx, true); }

// DROP(array, [rows], [columns])
Value drop(Args args, const CallContext& ctx) { return take_drop(args, ctx, false); }

// EXPAND(array, [rows], [columns], [pad_with])
Value expand(Args args, const CallContext& ctx) {
  auto src = Source::read(ctx, args[0]);
  if (!src) return error_value(src.error());
  auto rows = new_size(args, 1, ctx, src->rows());
  if (!rows) return error_value(rows.error());
  auto cols = new_size(args, 2, ctx, src->cols());
  if (!cols) return error_value(cols.error());
  // Each side can be valid while the product is too large, so this must run before memory is
  // reserved.
  if (static_cast<std::uint64_t>(*rows) * *cols > kMaxArrayElements) return error_value(ErrorKind::Num);
  const Value pad = pad_arg(args, 3, ctx);
  const Grid old = src->grid();
  Grid g;
  g.rows = *rows;
  g.cols = *cols;
  g.data.reserve(g.rows * g.cols);
  for (std::size_t r = 0; r < g.rows; ++r) {
    // The old array keeps its place at the top left, and cells outside it get the pad.
    for (std::size_t c = 0; c < g.cols; ++c) g.data.push_back(r < old.rows && c < old.cols ? old.at(r, c) : pad);
  }
  return std::move(g).into_value();
}

// VSTACK(array1, [array2], ...)
Value vstack(Args args, const CallContext& ctx) { return stack(args, ctx, true); }

// HSTACK(array1, [array2], ...)
Value hstack(Args args, const CallContext& ctx) { return stack(args, ctx, false); }

// CHOOSECOLS(array, col_num1, [col_num2], ...)
Value choosecols(Args args, const CallContext& ctx) { return choose(args, ctx, false); }

// CHOOSEROWS(array, row_num1, [row_num2], ...)
Value chooserows(Args args, const CallContext& ctx) { return choose(args, ctx, true); }

// TOCOL(array, [ignore], [scan_by_column])
Value tocol(Args args, const CallContext& ctx) { return flatten(args, ctx, true); }

// TOROW(array, [ignore], [scan_by_column])
Value torow(Args args, const CallContext& ctx) { return flatten(args, ctx, false); }

// WRAPROWS(vector, wrap_count, [pad_with])
Value wraprows(Args args, const CallContext& ctx) { return wrap(args, ctx, true); }

// WRAPCOLS(vector, wrap_count, [pad_with])
Value wrapcols(Args args, const CallContext& ctx) { return wrap(args, ctx, false); }

}  // namespace engine_formula::functions::array

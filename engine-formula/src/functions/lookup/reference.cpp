// The reference functions: INDEX and OFFSET with their reference forms, ROW,
// COLUMN, ROWS, COLUMNS, AREAS, and CHOOSE, TRANSPOSE and HYPERLINK.
#include "engine_formula/functions/lookup/reference.h"

#include <algorithm>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/table.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace util {

std::expected<RangeRef, ErrorKind> reference_arg(const Expr& arg, const CallContext& ctx) {
  const Operand op = ctx.eval_ref(arg);
  if (const RangeRef* r = op.if_range()) return *r;
  if (const ErrorKind* e = op.if_error()) return std::unexpected(*e);
  return std::unexpected(ErrorKind::Value);
}

}  // namespace util

namespace {

// INDEX's row_num and column_num: 0 when omitted, negative "#VALUE!".
std::expected<std::int64_t, ErrorKind> index_number(Args args, std::size_t i,
                                                    const CallContext& ctx) {
  if (is_omitted(args, i, ctx)) return 0;
  auto n = ctx.number(args[i]);
  if (!n) return std::unexpected(n.error());
  const std::int64_t t = truncate(*n);
  if (t < 0) return std::unexpected(ErrorKind::Value);
  return t;
}

struct IndexArgs {
  std::int64_t row = 0;
  std::optional<std::int64_t> col;  // none: only two arguments
};

std::expected<IndexArgs, ErrorKind> index_args(Args args, const CallContext& ctx) {
  IndexArgs a;
  auto r = index_number(args, 1, ctx);
  if (!r) return std::unexpected(r.error());
  a.row = *r;
  if (args.size() >= 3) {
    auto c = index_number(args, 2, ctx);
    if (!c) return std::unexpected(c.error());
    a.col = *c;
  }
  // The area number: one reference or array is area 1 alone.
  if (args.size() >= 4 && !is_omitted(args, 3, ctx)) {
    auto n = ctx.number(args[3]);
    if (!n) return std::unexpected(n.error());
    const std::int64_t area = truncate(*n);
    if (area < 1) return std::unexpected(ErrorKind::Value);
    if (area > 1) return std::unexpected(ErrorKind::Ref);
  }
  return a;
}

// The selection of INDEX within a rows x cols extent: first offset and
// requested size.
struct Selection {
  std::uint64_t row_off = 0;
  std::uint64_t col_off = 0;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
};

std::expected<Selection, ErrorKind> select(const IndexArgs& a, std::uint64_t rows,
                                           std::uint64_t cols) {
  const auto r = static_cast<std::uint64_t>(a.row);
  auto less_one = [](std::uint64_t n) { return n == 0 ? 0 : n - 1; };
  Selection s;
  if (a.col) {
    const auto c = static_cast<std::uint64_t>(*a.col);
    if (r > rows || c > cols) return std::unexpected(ErrorKind::Ref);
    s = {less_one(r), less_one(c), r != 0 ? 1 : rows, c != 0 ? 1 : cols};
  } else if (rows == 1 && cols >= 2) {
    if (r > cols) return std::unexpected(ErrorKind::Ref);
    s = {0, less_one(r), 1, r != 0 ? 1 : cols};
  } else if (cols == 1) {
    if (r > rows) return std::unexpected(ErrorKind::Ref);
    s = {less_one(r), 0, r != 0 ? 1 : rows, 1};
  } else {
    if (r > rows) return std::unexpected(ErrorKind::Ref);
    s = {less_one(r), 0, r != 0 ? 1 : rows, cols};
  }
  return s;
}

// ROW by rows, COLUMN by columns.
Value row_or_column(Args args, const CallContext& ctx, bool rows) {
  if (is_omitted(args, 0, ctx)) {
    const CellCoord& cell = ctx.context().cell;
    return Value::number(static_cast<double>((rows ? cell.row : cell.col)) + 1);
  }
  auto ref = util::reference_arg(args[0], ctx);
  if (!ref) return Value::from_error(ref.error());
  const std::uint32_t first = rows ? ref->r0 : ref->c0;
  const std::uint32_t last = rows ? ref->r1 : ref->c1;
  if (first == last || (rows ? ref->is_whole_column() : ref->is_whole_row())) {
    return Value::number(static_cast<double>(first) + 1);
  }
  const std::uint64_t n = std::uint64_t{last} - first + 1;
  auto number = [&](std::uint64_t i) { return Value::number(static_cast<double>(first + i) + 1); };
  if (rows) return build_array(n, 1, [&](std::uint64_t i, std::uint64_t) { return number(i); });
  return build_array(1, n, [&](std::uint64_t, std::uint64_t j) { return number(j); });
}

}  // namespace

// INDEX(array, row_num, [column_num], [area_num]): a reference gives the reference it
// selects, never cut to the used area; an array gives its elements.
std::optional<Operand> index_ref(Args args, const CallContext& ctx) {
  Operand op = ctx.eval_array(args[0]);
  if (const RangeRef* ref = op.if_range()) {
    const RangeRef r = *ref;
    auto a = index_args(args, ctx);
    if (!a) return Operand::error(a.error());
    auto s = select(*a, r.row_count(), r.col_count());
    if (!s) return Operand::error(s.error());
    const auto r0 = static_cast<std::uint32_t>(r.r0 + s->row_off);
    const auto c0 = static_cast<std::uint32_t>(r.c0 + s->col_off);
    const auto r1 = static_cast<std::uint32_t>(r0 + s->rows - 1);
    const auto c1 = static_cast<std::uint32_t>(c0 + s->cols - 1);
    return Operand(RangeRef(r.sheet, r0, c0, r1, c1));
  }
  auto range = ctx.range_of(std::move(op));
  if (!range) return Operand::error(range.error());
  const util::Table table(std::move(*range));
  auto a = index_args(args, ctx);
  if (!a) return Operand::error(a.error());
  auto s = select(*a, table.full_rows(), table.full_cols());
  if (!s) return Operand::error(s.error());
  const std::uint64_t rows =
      std::max<std::uint64_t>(1, std::min(s->rows, std::max<std::uint64_t>(1, table.rows())));
  const std::uint64_t cols =
      std::max<std::uint64_t>(1, std::min(s->cols, std::max<std::uint64_t>(1, table.cols())));
  if (rows == 1 && cols == 1) return Operand(table.at(s->row_off, s->col_off));
  return Operand(build_array(rows, cols, [&](std::uint64_t i, std::uint64_t j) {
    return table.at(s->row_off + i, s->col_off + j);
  }));
}

Value index(Args args, const CallContext& ctx) { return ctx.read(*index_ref(args, ctx)); }

namespace offset {

namespace {
// A height or width truncated toward zero, except that a fraction short of
// one cell is one cell (the stored workbooks take a width of 0.9 as 1); only
// zero itself is no size.
std::int64_t extent(double x) noexcept {
  const std::int64_t t = truncate(x);
  if (t == 0 && x != 0) return x > 0 ? 1 : -1;
  return t;
}
}  // namespace

std::expected<RangeRef, ErrorKind> target(Args args, const CallContext& ctx) {
  auto base = util::reference_arg(args[0], ctx);
  if (!base) return std::unexpected(base.error());
  auto rows = ctx.number(args[1]);
  if (!rows) return std::unexpected(rows.error());
  auto cols = ctx.number(args[2]);
  if (!cols) return std::unexpected(cols.error());
  std::int64_t height = static_cast<std::int64_t>(base->row_count());
  std::int64_t width = static_cast<std::int64_t>(base->col_count());
  if (!is_omitted(args, 3, ctx)) {
    auto h = ctx.number(args[3]);
    if (!h) return std::unexpected(h.error());
    height = extent(*h);
  }
  if (!is_omitted(args, 4, ctx)) {
    auto w = ctx.number(args[4]);
    if (!w) return std::unexpected(w.error());
    width = extent(*w);
  }
  if (height == 0 || width == 0) return std::unexpected(ErrorKind::Ref);
  // Each operand is within +-2^53, so the sums below cannot overflow. A
  // negative height or width reaches up or left from the moved corner.
  std::int64_t r0 = std::int64_t{base->r0} + truncate(*rows);
  std::int64_t c0 = std::int64_t{base->c0} + truncate(*cols);
  std::int64_t r1 = r0 + height - 1;
  std::int64_t c1 = c0 + width - 1;
  if (height < 0) r1 = r0, r0 = r0 + height + 1;
  if (width < 0) c1 = c0, c0 = c0 + width + 1;
  if (r0 < 0 || c0 < 0) return std::unexpected(ErrorKind::Ref);
  if (r1 > LAST_ROW || c1 > LAST_COL) return std::unexpected(ErrorKind::Ref);
  return RangeRef(base->sheet, static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0),
                  static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1));
}

}  // namespace offset

// OFFSET(reference, rows, cols, [height], [width])
Value offset_(Args args, const CallContext& ctx) {
  auto t = offset::target(args, ctx);
  if (!t) return Value::from_error(t.error());
  return eval::range_value(*t, ctx.context());
}

std::optional<Operand> offset_ref(Args args, const CallContext& ctx) {
  auto t = offset::target(args, ctx);
  if (!t) return Operand::error(t.error());
  return Operand(*t);
}

// ROW([reference])
Value row(Args args, const CallContext& ctx) { return row_or_column(args, ctx, true); }

// COLUMN([reference])
Value column(Args args, const CallContext& ctx) { return row_or_column(args, ctx, false); }

// ROWS(array)
Value rows(Args args, const CallContext& ctx) {
  auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  return Value::number(static_cast<double>(range->rows()));
}

// COLUMNS(array)
Value columns(Args args, const CallContext& ctx) {
  auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  return Value::number(static_cast<double>(range->cols()));
}

// AREAS(reference)
Value areas(Args args, const CallContext& ctx) {
  const Expr& arg = args[0];
  const auto* binary = arg.as<Expr::Binary>();
  const auto* reference = arg.as<Expr::Reference>();
  const bool split = (binary && binary->op == BinaryOp::Union) ||
                     (reference && reference->sheet_end.has_value());
  if (!split || ctx.bound_operand(arg)) {
    auto r = util::reference_arg(arg, ctx);
    if (!r) return Value::from_error(r.error());
    return Value::number(1);
  }
  const std::vector<Expr> parts = eval::areas_of(arg, ctx.provider());
  for (const Expr& part : parts) {
    auto r = util::reference_arg(part, ctx);
    if (!r) return Value::from_error(r.error());
  }
  return Value::number(static_cast<double>(parts.size()));
}

// CHOOSE(index_num, value1, [value2], ...): the chosen argument as it is, so
// a reference stays a reference (A1:CHOOSE(2,A2,A3) is A1:A3).
std::optional<Operand> choose_ref(Args args, const CallContext& ctx) {
  auto n = ctx.number(args[0]);
  if (!n) return Operand::error(n.error());
  const std::int64_t i = truncate(*n);
  if (i < 1 || static_cast<std::uint64_t>(i) >= args.size()) {
    return Operand::error(ErrorKind::Value);
  }
  return ctx.eval_array(args[static_cast<std::size_t>(i)]);
}

Value choose(Args args, const CallContext& ctx) { return ctx.read(*choose_ref(args, ctx)); }

// TRANSPOSE(array)
Value transpose(Args args, const CallContext& ctx) {
  auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  const util::Table table(std::move(*range));
  const std::uint64_t rows = std::max<std::uint64_t>(1, table.cols());
  const std::uint64_t cols = std::max<std::uint64_t>(1, table.rows());
  return build_array(rows, cols,
                     [&](std::uint64_t i, std::uint64_t j) { return table.at(j, i); });
}

// HYPERLINK(link_location, [friendly_name])
Value hyperlink(Args args, const CallContext& ctx) {
  return ctx.scalar(args.size() == 2 ? args[1] : args[0]);
}

}  // namespace engine_formula::functions::lookup

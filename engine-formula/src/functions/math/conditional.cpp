// COUNTIF, SUMIF, AVERAGEIF, COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS and MINIFS.
// Positions a range never stored are Empty on every side, so they are
// counted by arithmetic, never visited: whole columns cost their stored cells.
#include "conditional.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

#include "aggregates.h"
#include "args.h"
#include "cells.h"
#include "engine_formula/functions/criteria.h"
#include "eval/range_memo.h"

namespace engine_formula::functions::math {

namespace {

using criteria::Criteria;
namespace memo = eval::range_memo;

struct Pair {
  RangeArg range;
  Criteria criterion;
  // The criterion as given, which names it in the memo.
  Value given;
};

// The memo's key of a call over these ranges and criteria as given: none
// when a range is an array or another provider's (nothing to stamp), or no
// run is open.
std::optional<memo::Key> memo_key(memo::Kind kind, std::initializer_list<const RangeArg*> ranges,
                                  const std::vector<Pair>& pairs, std::initializer_list<const Value*> scalars,
                                  const CallContext& ctx) {
  if (!memo::open()) return std::nullopt;
  memo::Key key{kind, {}, {}};
  auto add = [&](const RangeArg& arg) {
    const RangeArg::Range* r = arg.if_range();
    if (!r || r->provider != &ctx.provider()) return false;
    key.ranges.push_back(r->range);
    return true;
  };
  for (const RangeArg* r : ranges) {
    if (!add(*r)) return std::nullopt;
  }
  for (const Pair& p : pairs) {
    if (!add(p.range)) return std::nullopt;
    key.scalars.push_back(p.given);
  }
  for (const Value* v : scalars) key.scalars.push_back(*v);
  return key;
}

// The kept result for the key, or compute() kept under it.
template <class Compute>
Value memoized(const std::optional<memo::Key>& key, const CallContext& ctx, Compute compute) {
  if (key) {
    if (std::optional<Value> kept = memo::find(ctx.provider(), *key)) return std::move(*kept);
  }
  Value out = compute();
  if (key) memo::keep(ctx.provider(), *key, out);
  return out;
}

// The range-criterion pairs of a multi-criteria call, checked against the
// shape rows x cols (none: the first range's); the first failure in argument
// order is the error.
std::expected<std::vector<Pair>, ErrorKind> read_pairs(Args pairs, const CallContext& ctx,
                                                       std::optional<std::pair<std::uint64_t, std::uint64_t>> shape) {
  if (pairs.empty() || pairs.size() % 2 != 0) return std::unexpected(ErrorKind::Value);
  std::vector<Pair> out;
  out.reserve(pairs.size() / 2);
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    auto range = ctx.range(pairs[i]);
    if (!range) return std::unexpected(range.error());
    if (!shape) shape = std::pair{range->rows(), range->cols()};
    if (range->rows() != shape->first || range->cols() != shape->second) {
      return std::unexpected(ErrorKind::Value);
    }
    Value given = ctx.scalar(pairs[i + 1]);
    auto c = Criteria::parse(given);
    if (!c) return std::unexpected(c.error());
    out.push_back(Pair{std::move(*range), std::move(*c), std::move(given)});
  }
  return out;
}

// Whether every pair other than `skip` matches at the offsets.
bool others_match(const std::vector<Pair>& pairs, const std::vector<Cells>& cells, std::size_t skip,
                  std::uint64_t row, std::uint64_t col) {
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (k != skip && !pairs[k].criterion.matches(cells[k].at(row, col))) return false;
  }
  return true;
}

// Numbers of the value range at the offsets where every pair matches, in
// row-major order; the first Error there ends the walk.
struct Accumulate {
  double sum = 0;
  MeanSum mean_sum;
  std::uint64_t count = 0;
  double best_max = -INFINITY;
  double best_min = INFINITY;
  std::optional<ErrorKind> error;

  // Answers false once an error has ended the walk.
  bool add(const Value& v) {
    if (const double* n = v.if_number()) {
      sum += *n;
      mean_sum.add(*n);
      ++count;
      best_max = std::max(best_max, *n);
      best_min = std::min(best_min, *n);
    } else if (const ErrorKind* e = v.if_error()) {
      error = *e;
      return false;
    }
    return true;
  }
};

// The multi-criteria walk behind SUMIFS, AVERAGEIFS, MAXIFS and MINIFS: the
// value range's stored cells inside the first criteria range's listed extent
// are the only positions that can add anything.
std::expected<Accumulate, ErrorKind> accumulate_ifs(const RangeArg& value_range,
                                                    const std::vector<Pair>* pairs) {
  const RangeArg* values = &value_range;
  std::vector<Cells> cells;
  cells.reserve(pairs->size());
  for (const Pair& p : *pairs) cells.emplace_back(p.range, true);
  const Cells value_cells(*values, true);
  Accumulate acc;
  // An indexed exact-text criterion names its candidate rows directly.
  for (std::size_t k = 0; k < pairs->size(); ++k) {
    auto hits = cells[k].exact_text_offsets((*pairs)[k].criterion, cells[0].listed_rows());
    if (!hits) continue;
    for (const std::uint64_t r : *hits) {
      if (!others_match(*pairs, cells, k, r, 0)) continue;
      if (!acc.add(value_cells.at(r, 0))) break;
    }
    if (acc.error) return std::unexpected(*acc.error);
    return acc;
  }
  value_cells.for_each_stored(cells[0].listed_rows(), cells[0].listed_cols(),
                              [&](std::uint64_t r, std::uint64_t c, const Value& v) {
                                if (!v.is_number() && !v.is_error()) return true;
                                if (!others_match(*pairs, cells, SIZE_MAX, r, c)) return true;
                                return acc.add(v);
                              });
  if (acc.error) return std::unexpected(*acc.error);
  return acc;
}

// The arguments of SUMIFS, AVERAGEIFS, MAXIFS and MINIFS read, the result
// made by finish from the walk, kept for the recalculation.
Value ifs_call(memo::Kind kind, Args args, const CallContext& ctx,
               Value (*finish)(const std::expected<Accumulate, ErrorKind>&)) {
  auto values = ctx.range(args[0]);
  if (!values) return finish(std::unexpected(values.error()));
  auto pairs = read_pairs(args.subspan(1), ctx, std::pair{values->rows(), values->cols()});
  if (!pairs) return finish(std::unexpected(pairs.error()));
  return memoized(memo_key(kind, {&*values}, *pairs, {}, ctx), ctx,
                  [&] { return finish(accumulate_ifs(*values, &*pairs)); });
}

// SUMIF and AVERAGEIF: the criteria range, its criterion, the optional sum
// range anchored at its top-left cell and extended to the criteria range.
std::expected<Accumulate, ErrorKind> accumulate_if(const RangeArg* range, const Criteria* c,
                                                   const std::optional<RangeArg>& sum_range) {
  const Cells cells(*range, true);
  Accumulate acc;
  if (auto hits = cells.exact_text_offsets(*c, cells.listed_rows())) {
    // A text criterion names its rows; the criteria range is one column.
    const std::optional<Cells> sums = sum_range ? std::optional<Cells>(std::in_place, *sum_range, true) : std::nullopt;
    for (const std::uint64_t r : *hits) {
      if (!acc.add(sums ? sums->at(r, 0) : cells.at(r, 0))) break;
    }
  } else if (!sum_range) {
    cells.for_each_stored(cells.listed_rows(), cells.listed_cols(),
                          [&](std::uint64_t, std::uint64_t, const Value& v) {
                            return !c->matches(v) || acc.add(v);
                          });
  } else if (c->matches_empty()) {
    // Blank criteria cells match too: walk the summed cells instead.
    const Cells sums(*sum_range, true);
    sums.for_each_stored(cells.listed_rows(), cells.listed_cols(),
                         [&](std::uint64_t r, std::uint64_t col, const Value& v) {
                           if (!v.is_number() && !v.is_error()) return true;
                           return !c->matches(cells.at(r, col)) || acc.add(v);
                         });
  } else {
    const Cells sums(*sum_range, true);
    cells.for_each_stored(cells.listed_rows(), cells.listed_cols(),
                          [&](std::uint64_t r, std::uint64_t col, const Value& v) {
                            return !c->matches(v) || acc.add(sums.at(r, col));
                          });
  }
  if (acc.error) return std::unexpected(*acc.error);
  return acc;
}

// The arguments of SUMIF and AVERAGEIF read, the result made by finish,
// kept for the recalculation. The key names the summed area as read: the
// sum range as given and the criteria range's shape from its top-left cell.
Value if_call(memo::Kind kind, Args args, const CallContext& ctx,
              Value (*finish)(const std::expected<Accumulate, ErrorKind>&)) {
  auto range = ctx.range(args[0]);
  if (!range) return finish(std::unexpected(range.error()));
  Value given = ctx.scalar(args[1]);
  auto c = Criteria::parse(given);
  if (!c) return finish(std::unexpected(c.error()));
  std::optional<RangeArg> sum_range;
  if (!is_omitted(args, 2, ctx)) {
    auto s = ctx.range(args[2]);
    if (!s) return finish(std::unexpected(s.error()));
    sum_range = std::move(*s);
  }
  std::optional<memo::Key> key;
  if (!sum_range) {
    key = memo_key(kind, {&*range}, {}, {&given}, ctx);
  } else if (const RangeArg::Range* s = sum_range->if_range()) {
    const RangeRef& g = s->range;
    const auto r1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.r0 + range->rows() - 1, LAST_ROW));
    const auto c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.c0 + range->cols() - 1, LAST_COL));
    const RangeArg read(RangeArg::Range{RangeRef(g.sheet, g.r0, g.c0, r1, c1), s->provider});
    key = memo_key(kind, {&*range, &*sum_range, &read}, {}, {&given}, ctx);
  }
  return memoized(key, ctx, [&] { return finish(accumulate_if(&*range, &*c, sum_range)); });
}

Value mean(const std::expected<Accumulate, ErrorKind>& acc) {
  if (!acc) return Value::from_error(acc.error());
  if (acc->count == 0) return Value::from_error(ErrorKind::Div0);
  return Value::number(acc->mean_sum.mean(acc->count));
}

Value total(const std::expected<Accumulate, ErrorKind>& acc) {
  if (!acc) return Value::from_error(acc.error());
  return Value::number(acc->sum);
}

Value highest(const std::expected<Accumulate, ErrorKind>& acc) {
  if (!acc) return Value::from_error(acc.error());
  return Value::number(acc->count == 0 ? 0.0 : acc->best_max);
}

Value lowest(const std::expected<Accumulate, ErrorKind>& acc) {
  if (!acc) return Value::from_error(acc.error());
  return Value::number(acc->count == 0 ? 0.0 : acc->best_min);
}

// The COUNTIFS walk over pairs read already.
Value count_matching(const std::vector<Pair>& pair_list) {
  const std::vector<Pair>* pairs = &pair_list;
  std::vector<Cells> cells;
  cells.reserve(pairs->size());
  for (const Pair& p : *pairs) cells.emplace_back(p.range, true);
  const std::uint64_t rows = cells[0].listed_rows(), cols = cells[0].listed_cols();
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < pairs->size(); ++k) {
    auto hits = cells[k].exact_text_offsets((*pairs)[k].criterion, rows);
    if (!hits) continue;
    for (const std::uint64_t r : *hits) n += others_match(*pairs, cells, k, r, 0) ? 1 : 0;
    return Value::number(static_cast<double>(n));
  }

  // A criterion that refuses Empty limits the candidates to its range's
  // stored cells; the others are tested there only.
  const auto driver = std::find_if(pairs->begin(), pairs->end(),
                                   [](const Pair& p) { return !p.criterion.matches_empty(); });
  if (driver != pairs->end()) {
    const std::size_t k = static_cast<std::size_t>(driver - pairs->begin());
    cells[k].for_each_stored(rows, cols, [&](std::uint64_t r, std::uint64_t c, const Value& v) {
      n += driver->criterion.matches(v) && others_match(*pairs, cells, k, r, c) ? 1 : 0;
      return true;
    });
    return Value::number(static_cast<double>(n));
  }
  // Every criterion accepts Empty: the positions no range stores all match,
  // the stored ones (of any range) are tested.
  std::vector<std::uint64_t> stored;
  for (const Cells& c : cells) {
    c.for_each_stored(rows, cols, [&](std::uint64_t r, std::uint64_t col, const Value&) {
      stored.push_back(r * cols + col);
      return true;
    });
  }
  std::sort(stored.begin(), stored.end());
  stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
  for (const std::uint64_t at : stored) {
    n += others_match(*pairs, cells, SIZE_MAX, at / cols, at % cols) ? 1 : 0;
  }
  // The positions beyond the used range included.
  n += (*pairs)[0].range.rows() * (*pairs)[0].range.cols() - stored.size();
  return Value::number(static_cast<double>(n));
}

}  // namespace

// COUNTIF(range, criterion)
Value countif(Args args, const CallContext& ctx) {
  auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  Value given = ctx.scalar(args[1]);
  auto c = Criteria::parse(given);
  if (!c) return Value::from_error(c.error());
  return memoized(memo_key(memo::Kind::CountIf, {&*range}, {}, {&given}, ctx), ctx, [&] {
    const Cells cells(*range, true);
    if (auto hits = cells.exact_text_offsets(*c, cells.listed_rows())) {
      return Value::number(static_cast<double>(hits->size()));
    }
    std::uint64_t n = 0;
    const std::uint64_t visited = cells.for_each_stored(
        cells.listed_rows(), cells.listed_cols(), [&](std::uint64_t, std::uint64_t, const Value& v) {
          n += c->matches(v) ? 1 : 0;
          return true;
        });
    // The blank positions beyond the used range count too (COUNTIF(G:G,"<>x")
    // is 1,048,575 on a column holding one x), by arithmetic.
    if (c->matches_empty()) n += range->rows() * range->cols() - visited;
    return Value::number(static_cast<double>(n));
  });
}

// SUMIF(range, criterion, [sum_range])
Value sumif(Args args, const CallContext& ctx) { return if_call(memo::Kind::SumIf, args, ctx, total); }

// AVERAGEIF(range, criterion, [average_range])
Value averageif(Args args, const CallContext& ctx) {
  return if_call(memo::Kind::AverageIf, args, ctx, mean);
}

// COUNTIFS(range1, criterion1, [range2, criterion2], ...)
Value countifs(Args args, const CallContext& ctx) {
  auto pairs = read_pairs(args, ctx, std::nullopt);
  if (!pairs) return Value::from_error(pairs.error());
  return memoized(memo_key(memo::Kind::CountIfs, {}, *pairs, {}, ctx), ctx,
                  [&] { return count_matching(*pairs); });
}

// SUMIFS(sum_range, criteria_range1, criterion1, ...)
Value sumifs(Args args, const CallContext& ctx) { return ifs_call(memo::Kind::SumIfs, args, ctx, total); }

// AVERAGEIFS(average_range, criteria_range1, criterion1, ...)
Value averageifs(Args args, const CallContext& ctx) {
  return ifs_call(memo::Kind::AverageIfs, args, ctx, mean);
}

// MAXIFS(max_range, criteria_range1, criterion1, ...)
Value maxifs(Args args, const CallContext& ctx) { return ifs_call(memo::Kind::MaxIfs, args, ctx, highest); }

// MINIFS(min_range, criteria_range1, criterion1, ...)
Value minifs(Args args, const CallContext& ctx) { return ifs_call(memo::Kind::MinIfs, args, ctx, lowest); }

}  // namespace engine_formula::functions::math

// The values of a pivot body: one data field summarised over the records a
// row line and a column line share, transformed by its show-values-as mode.
#include <algorithm>
#include <cmath>
#include <map>

#include "model_sheet/pivot/compute/context.h"

namespace model_sheet::pivot {

namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

Value error(ErrorKind kind) { return Value::from_error(kind); }

// An overflow or an undefined result becomes #NUM!, so no infinity or NaN reaches a cell.
Value finite(double x) { return std::isfinite(x) ? Value::number(x) : error(ErrorKind::Num); }

// x over t: an empty x stays empty, errors pass on, a zero or non-numeric
// divisor gives #DIV/0!.
Value ratio(const Value& x, const Value& t) {
  if (x.is_empty()) return x;
  if (x.is_error()) return x;
  if (const double* d = t.if_number()) {
    const double* n = x.if_number();
    // A text x over a numeric divisor falls through to #DIV/0! as well.
    if (n && *d != 0) return finite(*n / *d);
    return error(ErrorKind::Div0);
  }
  if (t.is_error()) return t;
  return error(ErrorKind::Div0);
}

std::vector<FieldItem> concat(std::span<const FieldItem> a, std::span<const FieldItem> b) {
  std::vector<FieldItem> k(a.begin(), a.end());
  k.insert(k.end(), b.begin(), b.end());
  return k;
}

// The pointer refers into the caller's keys and lives no longer than they do. Null tells the
// show-as modes that the base field is on neither line of the cell.
const FieldItem* first_of(std::span<const FieldItem> keys, std::uint32_t field) {
  for (const FieldItem& p : keys)
    if (p.first == field) return &p;
  return nullptr;
}

// Keys that lack the field come back unchanged, so callers check with first_of where that matters.
std::vector<FieldItem> replaced(std::span<const FieldItem> keys, std::uint32_t field, std::uint32_t item) {
  std::vector<FieldItem> k(keys.begin(), keys.end());
  for (FieldItem& p : k)
    if (p.first == field) p.second = item;
  return k;
}

}  // namespace

// The cell is first aggregated in its plain form as v, then the show-as mode relates v to other
// aggregates taken with the same data field and function. Nullopt means the position holds no
// value at all, which differs from an empty Value.
std::optional<ValueResult> Ctx::value(const Line& row, const Line& col) const {
  if (table.values.empty()) return std::nullopt;
  for (const Line* l : {&row, &col})
    if (l->kind == LineKind::Header || l->kind == LineKind::Blank) return std::nullopt;
  // A data field set on the row line wins over one on the column line; with neither, the first
  // data field is used.
  const std::uint32_t d = row.data ? *row.data : col.data.value_or(0);
  if (d >= table.values.size()) return std::nullopt;
  const DataField& df = table.values[d];
  // A function set by a line replaces the data field's own, the row line's before the column
  // line's.
  const std::optional<AggFunc> line_func = row.func ? row.func : col.func;
  const AggFunc func = line_func.value_or(df.func);
  CellRole role = CellRole::Value;
  auto is = [&](LineKind k) { return row.kind == k || col.kind == k; };
  // A grand total on either axis outranks a subtotal on the other.
  if (is(LineKind::GrandTotal)) {
    role = CellRole::GrandTotal;
  } else if (is(LineKind::HeaderTotal) || is(LineKind::Subtotal)) {
    role = CellRole::Subtotal;
  }
  const std::vector<FieldItem> keys = concat(row.keys, col.keys);

  Value v;
  const bool calc = !calc_items.empty() &&
                    std::ranges::any_of(keys, [&](const FieldItem& p) { return calc_items.contains(p); });
  // A calculated item takes its value from other aggregates, so intersecting record lists would
  // not give it. Such keys are resolved by agg_key_at.
  if (calc) {
    v = agg_key_at(keys, d, func);
  } else {
    // The records both lines share: a line's records are the passing
    // records holding its keys, so the shorter list is kept where it holds
    // the other line's keys. The order stays ascending.
    const Line& shorter = row.records.size() <= col.records.size() ? row : col;
    const Line& other = &shorter == &row ? col : row;
    // A line without keys holds all passing records, so the shorter list is already the
    // intersection.
    if (other.keys.empty()) {
      v = field_value(shorter.records, df.field, func);
    } else if (const std::vector<std::uint32_t>* dealt = dealt_records(row, col)) {
      v = field_value(*dealt, df.field, func);
    } else {
      // A record is kept only if it holds every key of the other line. One beyond the end of a
      // field's item list counts as not matching.
      std::vector<const std::vector<std::uint32_t>*> columns;
      columns.reserve(other.keys.size());
      for (const FieldItem& p : other.keys) columns.push_back(&field_items(p.first));
      std::vector<std::uint32_t> common;
      for (const std::uint32_t r : shorter.records) {
        bool all = true;
        for (std::size_t i = 0; i < columns.size() && all; ++i)
          all = r < columns[i]->size() && (*columns[i])[r] == other.keys[i].second;
        if (all) common.push_back(r);
      }
      v = field_value(common, df.field, func);
    }
  }

  const std::span<const FieldItem> R = row.keys;
  const std::span<const FieldItem> C = col.keys;
  auto agg = [&](std::span<const FieldItem> k) { return agg_key_at(k, d, func); };
  Value out = std::visit(
      [&](const auto& mode) -> Value {
        using M = std::decay_t<decltype(mode)>;
        namespace s = show_as;
        if constexpr (std::is_same_v<M, s::Normal>) {
          return v;
        } else if constexpr (std::is_same_v<M, s::PercentOfTotal>) {
          // With v = 20 and a grand total of 80 the cell shows 0.25. The empty key list asks for
          // the aggregate over no restriction.
          return ratio(v, agg({}));
        } else if constexpr (std::is_same_v<M, s::PercentOfRow>) {
          return ratio(v, agg(R));
        } else if constexpr (std::is_same_v<M, s::PercentOfColumn>) {
          return ratio(v, agg(C));
        } else if constexpr (std::is_same_v<M, s::PercentOfParent>) {
          // The row grand total has no parent and is divided by itself: a non-zero number gives 1,
          // zero gives #DIV/0!, and empty stays empty.
          if (R.empty()) return ratio(v, v);
          // Dropping the last row key gives the parent row, while the column keys stay. Row keys
          // A, B under column key X are divided by the aggregate for A, X.
          return ratio(v, agg(concat(R.first(R.size() - 1), C)));
        } else if constexpr (std::is_same_v<M, s::PercentOfParentColumn>) {
          if (C.empty()) return ratio(v, v);
          return ratio(v, agg(concat(C.first(C.size() - 1), R)));
        } else if constexpr (std::is_same_v<M, s::PercentOfParentTotal>) {
          // Cuts the keys after the base field, which gives the ancestor line at that level, or
          // nullopt when the base field is not among them.
          auto upto = [&](std::span<const FieldItem> k) -> std::optional<std::span<const FieldItem>> {
            for (std::size_t i = 0; i < k.size(); ++i)
              if (k[i].first == mode.base_field) return k.first(i + 1);
            return std::nullopt;
          };
          const auto r = upto(R);
          const auto c = upto(C);
          // The cell stays empty when the base field is on neither line, as in totals above its
          // level, and also when it is on both.
          if (r.has_value() == c.has_value()) return Value();
          return r ? ratio(v, agg(concat(*r, C))) : ratio(v, agg(concat(*c, R)));
        } else if constexpr (std::is_same_v<M, s::DifferenceFrom>) {
          return difference(v, keys, d, func, mode.base_field, mode.base_item);
        } else if constexpr (std::is_same_v<M, s::RunningTotal>) {
          return running(v, keys, d, func, mode.base_field);
        } else if constexpr (std::is_same_v<M, s::Rank>) {
          return rank(v, keys, d, func, mode.base_field, false);
        } else if constexpr (std::is_same_v<M, s::RankAscending>) {
          return rank(v, keys, d, func, mode.base_field, true);
        } else if constexpr (std::is_same_v<M, s::PercentOf>) {
          const BaseValue b = base_value(keys, d, func, mode.base_field, mode.base_item);
          if (b.kind == BaseValue::Kind::NoBase) return Value();
          // The base item itself is 1 without a division, so a zero there does not turn into
          // #DIV/0!.
          if (b.kind == BaseValue::Kind::Same) return v.is_empty() ? Value() : Value::number(1);
          if (v.is_empty()) return Value();
          // An empty cell was returned just above, so #N/A appears only where the cell has a value
          // and its base has none.
          if (b.value.is_empty()) return error(ErrorKind::NA);
          return ratio(v, b.value);
        } else if constexpr (std::is_same_v<M, s::PercentDifferenceFrom>) {
          const BaseValue b = base_value(keys, d, func, mode.base_field, mode.base_item);
          // Unlike the mode above, the base item itself stays empty here, together with cells that
          // have no base.
          if (b.kind != BaseValue::Kind::Value) return Value();
          if (v.is_empty()) return Value();
          if (v.is_error()) return v;
          // A missing base gives #NULL! in this mode, not #N/A.
          if (b.value.is_empty()) return error(ErrorKind::Null);
          if (const double* base = b.value.if_number()) {
            const double* n = v.if_number();
            // A value of 120 against a base of 80 gives (120 - 80) / 80 = 0.5.
            if (n && *base != 0) return finite((*n - *base) / *base);
            return error(ErrorKind::Div0);
          }
          if (b.value.is_error()) return b.value;
          return error(ErrorKind::Div0);
        } else if constexpr (std::is_same_v<M, s::PercentRunningTotal>) {
          const Value t = running(v, keys, d, func, mode.base_field);
          if (t.is_empty()) return t;
          // The divisor is the aggregate with the base field's key removed, that is, the total
          // over that field. A running sum of 30 with a total of 120 gives 0.25.
          std::vector<FieldItem> rest;
          for (const FieldItem& p : keys)
            if (p.first != mode.base_field) rest.push_back(p);
          return ratio(t, agg(rest));
        } else {
          static_assert(std::is_same_v<M, s::Index>);
          if (v.is_empty()) return v;
          const Value g = agg({});
          const Value rt = agg(R);
          const Value ct = agg(C);
          const double *x = v.if_number(), *gn = g.if_number(), *rn = rt.if_number(), *cn = ct.if_number();
          if (x && gn && rn && cn) {
            // With x = 10, a grand total of 100, a row total of 40 and a column total of 20, the
            // result is 10 * 100 / (20 * 40) = 1.25. A zero in either line total is caught before
            // the division.
            if (*rn * *cn == 0) return error(ErrorKind::Div0);
            return finite(*x * *gn / (*cn * *rn));
          }
          if (v.is_error()) return v;
          return error(ErrorKind::Div0);
        }
      },
      static_cast<const ShowAs::variant&>(df.show_as));
  // kNoFunc marks a result that used the data field's own function; compute() makes data entries
  // only from those.
  return ValueResult{std::move(out), d, role, line_func ? static_cast<std::uint8_t>(*line_func) : kNoFunc};
}

// Sorts the column lines into groups by number of keys and then by the keys themselves, so that
// dealt_records can split one row's records over many columns in a single pass. Lines with equal
// keys, such as those of several data fields, share a group. The spans and line pointers kept here
// refer to the caller's storage.
void Ctx::prepare_body(std::span<const Line> rows, std::span<const Line> cols) const {
  body_ = Body{};
  body_.rows = rows;
  body_.cols = cols;
  // Lines without keys, headers and blanks keep kNoItem, which makes dealt_records decline them.
  body_.group_of.assign(cols.size(), {0, kNoItem});
  std::vector<std::map<std::vector<FieldItem>, std::uint32_t>> by_keys;
  for (std::size_t j = 0; j < cols.size(); ++j) {
    const Line& c = cols[j];
    if (c.keys.empty() || c.kind == LineKind::Header || c.kind == LineKind::Blank) continue;
    const std::size_t d = c.keys.size();
    if (by_keys.size() <= d) {
      by_keys.resize(d + 1);
      body_.groups.resize(d + 1);
    }
    const auto [at, fresh] = by_keys[d].try_emplace(std::vector<FieldItem>(c.keys.begin(), c.keys.end()), static_cast<std::uint32_t>(body_.groups[d].size()));
    if (fresh) {
      body_.groups[d].push_back(&c);
      body_.sizes.push_back(c.records.size());
    }
    body_.group_of[j] = {static_cast<std::uint32_t>(d), at->second};
  }
  body_.group_at.resize(body_.groups.size());
  // Sorted sizes with prefix sums let the cost of a row be found by one binary search. Sizes 2, 5,
  // 9 give prefixes 0, 2, 7, 16.
  std::ranges::sort(body_.sizes);
  body_.prefix.resize(body_.sizes.size() + 1);
  for (std::size_t i = 0; i < body_.sizes.size(); ++i) body_.prefix[i + 1] = body_.prefix[i] + body_.sizes[i];
}

// Lines are recognised by their address inside the prepared spans, so a line from elsewhere gets
// null. Null means the caller must intersect the lists itself; it does not mean that no records
// are shared.
const std::vector<std::uint32_t>* Ctx::dealt_records(const Line& row, const Line& col) const {
  Body& b = body_;
  if (b.cols.empty() || &row < b.rows.data() || &row >= b.rows.data() + b.rows.size() || &col < b.cols.data() ||
      &col >= b.cols.data() + b.cols.size())
    return nullptr;
  const auto [d, group] = b.group_of[static_cast<std::size_t>(&col - b.cols.data())];
  if (group == kNoItem) return nullptr;
  if (b.row != &row) {
    // Finding each intersection apart costs the shorter of the two lists
    // per column group; dealing costs the row's records once per key count.
    b.row = &row;
    const std::size_t n = row.records.size();
    const std::size_t below = static_cast<std::size_t>(std::ranges::lower_bound(b.sizes, n) - b.sizes.begin());
    // Groups smaller than the row cost their own size, the others cost n. With sizes 2, 5, 9 and n
    // = 6 that is 7 + 6 = 13; dealing at a single key count is weighed as 6 * 1 * 2 = 12, so the
    // row is dealt.
    const std::size_t apart = b.prefix[below] + n * (b.sizes.size() - below);
    std::size_t depths = 0;
    for (const auto& g : b.groups) depths += g.empty() ? 0 : 1;
    b.deal = n * depths * 2 < apart;
    // The buckets belong to the previous row and are dropped here, so a returned pointer is good
    // only until another row is asked for.
    b.dealt.assign(b.groups.size(), {});
  }
  if (!b.deal) return nullptr;
  std::vector<std::vector<std::uint32_t>>& dealt = b.dealt[d];
  if (dealt.empty()) {
    std::vector<std::uint32_t>& at = b.group_at[d];
    // This map from record to group does not depend on the row, so it is built once per key count
    // and reused for all later rows. Each key count needs its own map, as a record can be in a
    // subtotal's group and in an item's group at once.
    if (at.empty()) {
      // A record belongs to the group whose keys it holds: the records of
      // the group's lines are exactly the passing records holding them.
      at.assign(cache.records->size(), kNoItem);
      for (std::uint32_t g = 0; g < b.groups[d].size(); ++g)
        for (const std::uint32_t r : b.groups[d][g]->records)
          if (r < at.size()) at[r] = g;
    }
    dealt.resize(b.groups[d].size());
    // Pushing in the row's own order keeps each bucket in the order that the separate intersection
    // would give.
    for (const std::uint32_t r : row.records) {
      const std::uint32_t g = r < at.size() ? at[r] : kNoItem;
      if (g != kNoItem) dealt[g].push_back(r);
    }
  }
  return &dealt[group];
}

// Finds the item to compare with and aggregates the same keys with that item put in place of the
// cell's own. NoBase means there is nothing to compare with, and Same means the cell is itself the
// base.
BaseValue Ctx::base_value(std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                          std::uint32_t base_field, const BaseItem& base_item) const {
  const FieldItem* pair = first_of(keys, base_field);
  if (!pair) return {BaseValue::Kind::NoBase, {}};
  const std::uint32_t c = pair->second;
  std::uint32_t target = 0;
  if (const auto* i = std::get_if<BaseItem::Item>(&base_item)) {
    target = i->item;
  } else {
    // Previous and next are steps among the visible items only. With visible items 4, 7, 9, item 7
    // has 4 before it and 9 after it; item 4 has no previous and item 9 no next. An item that is
    // not visible has no base.
    const std::vector<std::uint32_t>& visible = visible_items(base_field);
    const std::optional<std::size_t> at = visible_position(base_field, c);
    if (!at) return {BaseValue::Kind::NoBase, {}};
    const std::size_t p = *at;
    if (std::holds_alternative<BaseItem::Previous>(base_item)) {
      if (p == 0) return {BaseValue::Kind::NoBase, {}};
      target = visible[p - 1];
    } else {
      if (p + 1 >= visible.size()) return {BaseValue::Kind::NoBase, {}};
      target = visible[p + 1];
    }
  }
  if (target == c) return {BaseValue::Kind::Same, {}};
  return {BaseValue::Kind::Value, agg_key_at(replaced(keys, base_field, target), data, func)};
}

Value Ctx::difference(const Value& v, std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                      std::uint32_t base_field, const BaseItem& base_item) const {
  const BaseValue b = base_value(keys, data, func, base_field, base_item);
  // The base item's own cells stay empty rather than showing 0.
  if (b.kind != BaseValue::Kind::Value) return Value();
  if (v.is_empty()) return v;
  if (v.is_error()) return v;
  if (b.value.is_error()) return b.value;
  const double* n = v.if_number();
  if (!n) return Value();
  const double* base = b.value.if_number();
  // A base without a number counts as 0, so 15 against an empty base shows 15. Errors, the cell's
  // own first, have been returned by now.
  return finite(*n - (base ? *base : 0.0));
}

const Ctx::Series& Ctx::series(std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                               std::uint32_t base_field) const {
  // A series depends on the data field only through the cache field it
  // summarises, so modes of one field (a running total beside a rank) share it.
  const std::uint32_t summed = data < table.values.size() ? table.values[data].field : kNoItem;
  // The base item is blanked out and the keys are sorted, so all cells along the base field find
  // the same series, whichever axis each key came from.
  AggKey key{replaced(keys, base_field, kNoItem), summed, func};
  std::ranges::sort(key.key);
  if (const auto found = series_.find(key); found != series_.end()) return found->second;
  Series s;
  const std::vector<std::uint32_t>& visible = visible_items(base_field);
  std::vector<Value> aggregates;
  if (summed == kNoItem || !calc_items.empty()) {
    // Calculated items compute some aggregates from others: each one by key.
    aggregates.reserve(visible.size());
    for (const std::uint32_t item : visible) aggregates.push_back(agg_key_at(replaced(keys, base_field, item), data, func));
  } else {
    aggregates = series_aggregates(keys, summed, func, base_field);
  }
  s.values.reserve(visible.size());
  s.running.reserve(visible.size());
  double sum = 0;
  std::optional<Value> stop;  // the first error met
  // Values 10, empty, 5 give running sums 10, 10, 15. After an error, each later position repeats
  // that error: 10, error, 5 gives 10, error, error. Only numbers enter the sorted list, so
  // empties and errors do not affect ranks.
  for (Value& a : aggregates) {
    if (!stop) {
      if (const double* n = a.if_number()) {
        sum += *n;
      } else if (a.is_error()) {
        stop = a;
      }
    }
    s.running.push_back(stop ? *stop : finite(sum));
    if (const double* n = a.if_number()) s.sorted.push_back(*n);
    s.values.push_back(std::move(a));
  }
  // rank() searches this list by bisection and needs it in ascending order.
  std::ranges::sort(s.sorted);
  return series_.emplace(std::move(key), std::move(s)).first->second;
}

std::vector<Value> Ctx::series_aggregates(std::span<const FieldItem> keys, std::uint32_t field, AggFunc func,
                                          std::uint32_t base_field) const {
  // The records holding the other keys are found once and dealt out by
  // their base item, each bucket keeping record order: every bucket holds
  // exactly the records, in the order, that matching the key with that
  // base item would give, so the aggregates are those of agg_key_at.
  std::vector<FieldItem> rest;
  rest.reserve(keys.size());
  for (const FieldItem& p : keys)
    if (p.first != base_field) rest.push_back(p);
  const Visible& vis = visible(base_field);
  const std::vector<std::uint32_t>& items = field_items(base_field);
  // There is one bucket per visible item, in visible order. Empty buckets are aggregated too, so
  // positions in the result agree with visible_position.
  std::vector<std::vector<std::uint32_t>> buckets(vis.items.size());
  for (const std::uint32_t r : matching(rest)) {
    const std::uint32_t it = r < items.size() ? items[r] : kNoItem;
    // Records whose base item is not visible are left out of the series.
    if (it < vis.at.size() && vis.at[it] != kNoItem) buckets[vis.at[it]].push_back(r);
  }
  std::vector<Value> out;
  out.reserve(buckets.size());
  for (const std::vector<std::uint32_t>& b : buckets) out.push_back(field_value(b, field, func));
  return out;
}

Value Ctx::running(const Value& v, std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                   std::uint32_t base_field) const {
  const FieldItem* pair = first_of(keys, base_field);
  // An empty cell stays empty instead of repeating the sum reached before it.
  if (!pair || v.is_empty()) return Value();
  const std::uint32_t c = pair->second;
  const Series& s = series(keys, data, func, base_field);
  if (s.running.empty()) return Value::number(0);
  const std::optional<std::size_t> at = visible_position(base_field, c);
  // An item that is not among the visible ones takes the last running sum, the total of the whole
  // series.
  return s.running[at ? *at : s.running.size() - 1];
}

Value Ctx::rank(const Value& v, std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                std::uint32_t base_field, bool ascending) const {
  if (!first_of(keys, base_field)) return Value();
  const double* x = v.if_number();
  // Empty cells, texts and errors have no rank and are passed through as they are.
  if (!x) return v;
  const Series& s = series(keys, data, func, base_field);
  // Counts the numbers strictly ahead of x, so ties share a rank and the next rank is skipped. In
  // 10, 20, 20, 30 descending, 30 ranks 1, both 20s rank 2 and 10 ranks 4; ascending, 10 ranks 1,
  // the 20s rank 2 and 30 ranks 4.
  const auto before = ascending ? std::ranges::lower_bound(s.sorted, *x) - s.sorted.begin()
                                : s.sorted.end() - std::ranges::upper_bound(s.sorted, *x);
  return Value::number(1.0 + static_cast<double>(before));
}

}  // namespace model_sheet::pivot

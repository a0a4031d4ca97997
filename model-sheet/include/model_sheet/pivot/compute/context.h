// The context of one pivot computation: which cache records take part, the
// item of every record in every field, the display order of the axis and base
// fields, the compiled calculated formulas, and the aggregates of fields over
// records and of data fields over item combinations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine_formula/value/value.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/compute/calc.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/pivot/compute/plan.h"
#include "model_sheet/pivot/table.h"

namespace model_sheet::pivot {

// Calculated formulas nested this deep give "#REF!" instead of a value.
inline constexpr std::uint32_t kMaxCalcDepth = 16;

// A cache field and one of its item positions.
using FieldItem = std::pair<std::uint32_t, std::uint32_t>;

struct FieldItemHash {
  std::size_t operator()(const FieldItem& p) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{p.first} << 32) | p.second);
  }
};

// A field's items in display order, and the inverse (entry i: the position
// of item i in `order`, kNoItem for an item the order leaves out).
struct ItemOrder {
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> inverse;
};

// Per record, its number and kind (0 blank, 1 number, 2 other, 3 error) in
// one field, read once, so the sums of many lines walk one flat array.
struct NumberColumn {
  std::vector<double> values;
  std::vector<std::uint8_t> kinds;
};

// The work several computations over one cache can share: each record's item
// per field, the number columns, and per field the records of each item over
// all records. Filled as the computations first ask; the cache is borrowed,
// must outlive it and must not change meanwhile. A context given a share of
// another cache ignores it.
class CtxShare {
 public:
  explicit CtxShare(const PivotCache& c);
  CtxShare(const CtxShare&) = delete;
  CtxShare& operator=(const CtxShare&) = delete;

  const PivotCache& cache;

  // PivotCache::record_items of the field, worked out once (empty for a
  // field the cache lacks).
  const std::vector<std::uint32_t>& field_items(std::uint32_t field);

 private:
  friend class Ctx;
  std::vector<std::shared_ptr<const std::vector<std::uint32_t>>> field_items_;
  std::vector<std::optional<std::vector<std::vector<std::uint32_t>>>> postings_;
  std::unordered_map<std::uint32_t, std::shared_ptr<const NumberColumn>> numbers_;
};

// Built for one computation and dropped with it; the table and the cache are
// borrowed and must outlive it. Not to be shared between threads: the
// aggregate cache changes behind const.
class Ctx {
 public:
  // Never fails. The table is validated against the cache first, so its
  // field indexes name cache fields; indexes from outside that are still out
  // of range read as blank or no item and are never read outside a list.
  Ctx(const PivotTable& table, const PivotCache& cache);
  // The same, taking what it can from `share` (see CtxShare); the values are
  // those of a context of its own.
  Ctx(const PivotTable& table, const PivotCache& cache, CtxShare* share);
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  const PivotTable& table;
  const PivotCache& cache;
  // The records that pass every selection, hidden item and field filter,
  // ascending.
  std::vector<std::uint32_t> passing;
  // The row, column and base fields' orders.
  std::unordered_map<std::uint32_t, ItemOrder> orders;
  // One entry per calculated field; none where the formula did not compile.
  std::unordered_map<std::uint32_t, std::optional<compute::CompiledFormula>> calc_fields;
  // One entry per calculated item (field, item); the first of duplicates.
  std::unordered_map<FieldItem, std::optional<compute::CompiledFormula>, FieldItemHash> calc_items;

  // Per record, its item position in `field` (PivotCache::record_items);
  // empty for a field the cache lacks. Worked out on first use, so fields
  // the computation never matches by item cost nothing.
  const std::vector<std::uint32_t>& field_items(std::uint32_t field) const;

  // The item of record `record` in field `field`: blank past the records or
  // past the record's end. Every read of a record goes through here.
  const Item& item(std::uint32_t record, std::uint32_t field) const noexcept;

  // `field` summarised by `func` over exactly `records`: Empty when no cell
  // counts; a calculated field combines its operands' sums whatever `func`
  // is ("#NAME?" when it did not compile, "#REF!" at depth kMaxCalcDepth).
  // Within one evaluation of a calculated field, each field at each depth is
  // worked out once.
  engine_formula::Value field_value(std::span<const std::uint32_t> records, std::uint32_t field, AggFunc func,
                                    std::uint32_t depth = 0) const;

  // The cache field of value field `data` summarised by `func` over the
  // passing records holding every (field, item) of `key` (all passing
  // records for an empty key); calculated items are evaluated. Each key, in
  // any order, is worked out once per context.
  engine_formula::Value agg_key_at(std::span<const FieldItem> key, std::uint32_t data, AggFunc func,
                                   std::uint32_t depth = 0) const;

  // The lines of one axis in display order, grand totals appended when
  // asked for. Building stops once more than `limit` lines are made (the
  // caller then refuses the table as too large), so the work stays bounded.
  std::vector<Line> lines(const Plan& plan, bool grand_total, std::size_t limit = SIZE_MAX) const;
  // The items of `field` in display order that some passing record holds
  // (empty for a field without an order); worked out once per field.
  const std::vector<std::uint32_t>& visible_items(std::uint32_t field) const;

  // The body value where a row line meets a column line, transformed by
  // the data field's show-values-as mode; none where no value is shown.
  std::optional<ValueResult> value(const Line& row, const Line& col) const;
  // Names the lines of the body about to be asked for, which must stay in
  // place until the last value: a row line of `rows` then deals its records
  // out among `cols` once, where that costs less than finding each
  // intersection apart. The values are the same either way.
  void prepare_body(std::span<const Line> rows, std::span<const Line> cols) const;
  BaseValue base_value(std::span<const FieldItem> keys, std::uint32_t data, AggFunc func, std::uint32_t base_field,
                       const BaseItem& base_item) const;
  engine_formula::Value difference(const engine_formula::Value& v, std::span<const FieldItem> keys,
                                   std::uint32_t data, AggFunc func, std::uint32_t base_field,
                                   const BaseItem& base_item) const;
  engine_formula::Value running(const engine_formula::Value& v, std::span<const FieldItem> keys, std::uint32_t data,
                                AggFunc func, std::uint32_t base_field) const;
  engine_formula::Value rank(const engine_formula::Value& v, std::span<const FieldItem> keys, std::uint32_t data,
                             AggFunc func, std::uint32_t base_field, bool ascending) const;

  // How many aggregates agg_key_at has worked out so far.
  std::size_t cached_aggregates() const noexcept { return agg_cache_.size(); }

 private:
  struct AggKey {
    std::vector<FieldItem> key;  // sorted
    std::uint32_t data = 0;
    AggFunc func = AggFunc::Sum;
    friend bool operator==(const AggKey&, const AggKey&) = default;
  };
  struct AggKeyHash {
    std::size_t operator()(const AggKey& k) const noexcept;
  };
  // The values of one calculated field's evaluation over one list of
  // records, by field, depth and function.
  struct Memo {
    std::span<const std::uint32_t> records;
    std::unordered_map<std::uint64_t, engine_formula::Value> values;
  };

  // A child in the item tree: the item, or the data field at the values
  // level, and the records under it.
  struct LevelChild {
    std::uint32_t item = 0;
    std::vector<std::uint32_t> records;
  };
  struct Level;
  // The lines of every entry of the plan, appended to `out` in display
  // order; the item tree is walked with a list of its own, not the call
  // stack, however many fields the plan has.
  void build(const Plan& plan, std::vector<Line>& out, std::size_t limit) const;
  // The children of `lv`'s level for its parent's records; false when the
  // level makes no lines.
  bool level_children(const Plan& plan, std::span<const std::uint32_t> records, Level& lv) const;

  void select_records();
  void apply_field_filters();
  void filter_labels(std::uint32_t field, const PivotFilter& filter);
  void filter_values(std::span<const AxisField> axis, std::size_t at, const PivotFilter& filter);
  void add_order(std::uint32_t field);

  engine_formula::Value aggregate(std::span<const std::uint32_t> records, std::uint32_t field, AggFunc func) const;
  engine_formula::Value calculated_field(std::span<const std::uint32_t> records, std::uint32_t field,
                                         const compute::CompiledFormula& formula, std::uint32_t depth) const;
  // The passing records holding every pair of `key`, ascending.
  std::vector<std::uint32_t> matching(std::span<const FieldItem> key) const;
  const std::vector<std::vector<std::uint32_t>>& postings(std::uint32_t field) const;

  mutable std::vector<std::shared_ptr<const std::vector<std::uint32_t>>> field_items_;
  mutable std::unordered_map<AggKey, engine_formula::Value, AggKeyHash> agg_cache_;
  // Per field, built on first use: per item, its passing records ascending.
  mutable std::vector<std::optional<std::vector<std::vector<std::uint32_t>>>> postings_;
  mutable Memo* memo_ = nullptr;
  struct Visible {
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> at;  // per item, its position in items or kNoItem
  };
  const Visible& visible(std::uint32_t field) const;
  // The position of `item` among the visible items of `field`, or none.
  std::optional<std::size_t> visible_position(std::uint32_t field, std::uint32_t item) const;
  mutable std::unordered_map<std::uint32_t, Visible> visible_;
  // Per (keys without the base field, summarised cache field, func, base
  // field): the base field's visible items' aggregates, their prefix sums
  // (an error stops the sum there) and their numbers sorted, for running
  // totals and ranks.
  struct Series {
    std::vector<engine_formula::Value> values;     // per visible item
    std::vector<engine_formula::Value> running;    // per visible item
    std::vector<double> sorted;                    // the numbers, ascending
  };
  const Series& series(std::span<const FieldItem> keys, std::uint32_t data, AggFunc func,
                       std::uint32_t base_field) const;
  // The aggregates of cache field `field` over the passing records holding
  // `keys` with the base field's pair set to each visible item in turn, in
  // one pass over the records holding the other pairs (no calculated items).
  std::vector<engine_formula::Value> series_aggregates(std::span<const FieldItem> keys, std::uint32_t field,
                                                       AggFunc func, std::uint32_t base_field) const;
  mutable std::unordered_map<AggKey, Series, AggKeyHash> series_;
  // Per summarised field, every record's number and kind, read once
  // through `item`.
  const NumberColumn& number_column(std::uint32_t field) const;
  mutable std::unordered_map<std::uint32_t, std::shared_ptr<const NumberColumn>> numbers_;
  // Shared work over the cache, or null; postings come from it only while
  // every record passes.
  CtxShare* share_ = nullptr;
  bool all_pass() const noexcept { return share_ && passing.size() == cache.records->size(); }

  // The body's lines (prepare_body). Column lines with equal keys form one
  // group; per number of keys, each passing record's group (kNoItem for
  // none), made on first use; the column lines' record counts ascending and
  // their prefix sums, to tell what finding intersections one by one costs.
  struct Body {
    std::span<const Line> rows;
    std::span<const Line> cols;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> group_of;  // per column line: (key count, group)
    std::vector<std::vector<const Line*>> groups;                    // per key count: a line per group
    std::vector<std::vector<std::uint32_t>> group_at;                // per key count: per record
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> prefix;
    // The row line whose records are dealt out, per key count (empty when
    // not yet), or null when dealing does not pay for it.
    const Line* row = nullptr;
    bool deal = false;
    std::vector<std::vector<std::vector<std::uint32_t>>> dealt;
  };
  // The records `row` and `col` share from the row's dealt records, or null
  // where the lines were not prepared or dealing does not pay.
  const std::vector<std::uint32_t>* dealt_records(const Line& row, const Line& col) const;
  mutable Body body_;
};

}  // namespace model_sheet::pivot

// The computation context: record selection and field filters when it is
// built, then aggregates of fields over records and of value fields over
// item combinations, with calculated fields and items evaluated.
#include "model_sheet/pivot/compute/context.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "engine_formula/value/error_kind.h"
#include "model_sheet/pivot/filter.h"

namespace model_sheet::pivot {

namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

// Decides which records a pivot table shows, then works out values over them on request. Building
// a Ctx prepares item orders and compiled formulas, selects records by page and hidden items, and
// narrows them by field filters; what is cached later relies on `passing` staying as it is from
// then on. A request enters at agg_key_at, which resolves calculated items, finds the records
// through matching and passes them to field_value, which resolves calculated fields and ends in
// aggregate. Columns read from the records are shared through a per-thread memo and, where given,
// a CtxShare.
Value error(ErrorKind kind) { return Value::from_error(kind); }

std::optional<std::string_view> format_of(const CacheField& f) {
  if (f.number_format) return std::string_view(*f.number_format);
  return std::nullopt;
}

// A test of one field's items over every record: ok[item] says whether the
// record passes; an item past the list (or no item) fails.
struct ItemTest {
  const std::vector<std::uint32_t>* items = nullptr;  // null: the field does not exist
  std::vector<bool> ok;
  bool passes(std::uint32_t record) const {
    if (!items || record >= items->size()) return false;
    const std::uint32_t item = (*items)[record];
    return item < ok.size() && ok[item];
  }
};

// The columns computations over one cache read again and again (every
// expand, collapse, filter, undo and redo draws the table anew over the
// same records): each record's item in a field and a field's number column,
// kept for the last few record and item lists they were read from. An entry
// holds that storage, so it cannot change while it is kept (an edit copies
// it) and its address names it alone; entries whose storage nobody else
// holds any longer are dropped. One memo per thread, as documents may be
// computed on threads of their own.
struct ColumnMemo {
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    std::shared_ptr<const std::vector<Record>> records;
    std::shared_ptr<const std::vector<Item>> items;  // none for a number column
    std::uint32_t field = 0;
    // Tells the two kinds of column apart. The column is held without its type, so this flag has
    // to agree with the cast made by whoever finds the entry.
    bool numbers = false;
    std::shared_ptr<const void> column;
  };
  std::vector<Entry> entries;

  // Whether the memo's entries are all that hold this storage.
  template <class T>
  bool only_here(const std::shared_ptr<const T>& p, std::shared_ptr<const T> Entry::*member) const {
    // One storage can sit in several entries, say the item columns of two fields, so the use count
    // is compared with the number of entries holding it and not with 1.
    const auto held = std::ranges::count_if(entries, [&](const Entry& e) { return e.*member == p; });
    return p.use_count() <= held;
  }
  // The key holds the storage it asks about, so entries for the asking cache survive the clean-up.
  // The returned pointer leads into the vector and is good only until the next find or keep.
  const Entry* find(const Entry& key) {
    // Entries of storage no cache holds any longer go first, so the memo
    // never keeps a dropped cache's records alive past the next look-up.
    for (bool dropped = true; dropped;) {
      dropped = false;
      for (auto it = entries.begin(); it != entries.end(); ++it)
        if (only_here(it->records, &Entry::records) || (it->items && only_here(it->items, &Entry::items))) {
          // Erasing invalidates the iterators, so the scan starts again until a pass drops
          // nothing.
          entries.erase(it);
          dropped = true;
          break;
        }
    }
    for (const Entry& e : entries)
      if (e.numbers == key.numbers && e.field == key.field && e.records == key.records && e.items == key.items)
        return &e;
    return nullptr;
  }
  void keep(Entry e) {
    // When full, the entry kept longest goes, however recently it was found.
    if (entries.size() >= kEntries) entries.erase(entries.begin());
    entries.push_back(std::move(e));
  }
};

ColumnMemo& column_memo() {
  thread_local ColumnMemo memo;
  return memo;
}

// Whether a field's items per record depend on its own items and the
// records alone: a source field without a grouping.
bool reads_records_directly(const PivotCache& cache, std::uint32_t field) {
  return field < cache.fields.size() && !cache.fields[field].formula && !cache.fields[field].group;
}

std::shared_ptr<const std::vector<std::uint32_t>> memo_record_items(const PivotCache& cache, std::uint32_t field) {
  // The memo's key names only the records and the field's own items, which is not enough to
  // identify the items of a grouped or calculated field, so those are worked out each time.
  if (!reads_records_directly(cache, field))
    return std::make_shared<const std::vector<std::uint32_t>>(cache.record_items(field));
  ColumnMemo::Entry key{cache.records.storage(), cache.fields[field].shared_items.storage(), field, false, nullptr};
  ColumnMemo& memo = column_memo();
  if (const ColumnMemo::Entry* hit = memo.find(key))
    return std::static_pointer_cast<const std::vector<std::uint32_t>>(hit->column);
  auto column = std::make_shared<const std::vector<std::uint32_t>>(cache.record_items(field));
  key.column = column;
  memo.keep(std::move(key));
  return column;
}

}  // namespace

CtxShare::CtxShare(const PivotCache& c) : cache(c) {
  field_items_.resize(c.fields.size());
  postings_.resize(c.fields.size());
}

// The slot holds a share of the column, so the returned reference stays good even after the memo
// has dropped its entry. A field out of range gives an empty column.
const std::vector<std::uint32_t>& CtxShare::field_items(std::uint32_t field) {
  static const std::vector<std::uint32_t> none;
  if (field >= field_items_.size()) return none;
  std::shared_ptr<const std::vector<std::uint32_t>>& slot = field_items_[field];
  if (!slot) slot = memo_record_items(cache, field);
  return *slot;
}

Ctx::Ctx(const PivotTable& t, const PivotCache& c) : Ctx(t, c, nullptr) {}

// A share is used only when it was made for this very cache object; otherwise it is ignored, as
// its columns might belong to other records.
Ctx::Ctx(const PivotTable& t, const PivotCache& c, CtxShare* share)
    : table(t), cache(c), share_(share && &share->cache == &c ? share : nullptr) {
  const auto field_count = static_cast<std::uint32_t>(cache.fields.size());
  if (!share_) field_items_.resize(field_count);
  postings_.resize(field_count);

  for (const auto* axis : {&table.rows, &table.cols})
    for (const AxisField& a : *axis) add_order(a.field);
  // A value shown relative to a base field needs that field's item order too, even when the field
  // is on neither axis.
  for (const DataField& d : table.values) {
    const std::optional<std::uint32_t> base = d.show_as.base_field();
    if (base && *base < field_count && !orders.contains(*base)) add_order(*base);
  }

  std::vector<std::string> names;
  names.reserve(field_count);
  for (const CacheField& f : cache.fields) names.push_back(f.name);
  // A formula that does not compile is still entered, as an empty optional, so the field is known
  // to be calculated and yields #NAME? instead of being read from the records.
  for (std::uint32_t f = 0; f < field_count; ++f)
    if (const auto& formula = cache.fields[f].formula) calc_fields.emplace(f, compute::compile_against(*formula, names));

  // The labels of a field's items are worked out once, however many
  // calculated items it has.
  std::unordered_map<std::uint32_t, std::vector<std::string>> labels;
  for (const CalculatedItem& ci : cache.calculated_items) {
    // Of two entries for the same item the first counts, and entries of fields that do not exist
    // are passed over.
    if (ci.field >= field_count || calc_items.contains({ci.field, ci.item})) continue;
    auto [it, fresh] = labels.try_emplace(ci.field);
    if (fresh) {
      const CacheField& f = cache.fields[ci.field];
      for (const Item& item : *f.shared_items) it->second.push_back(item.label(format_of(f)));
    }
    calc_items.emplace(FieldItem{ci.field, ci.item}, compute::compile_against(ci.formula, it->second));
  }

  // The order matters: value filters aggregate over the records selected here, and they may need
  // the calculated fields compiled above.
  select_records();
  apply_field_filters();
}

const std::vector<std::uint32_t>& Ctx::field_items(std::uint32_t field) const {
  static const std::vector<std::uint32_t> none;
  if (share_) return share_->field_items(field);
  if (field >= field_items_.size()) return none;
  std::shared_ptr<const std::vector<std::uint32_t>>& slot = field_items_[field];
  if (!slot) slot = memo_record_items(cache, field);
  return *slot;
}

// A record shorter than the field list reads as blank in the fields it lacks, as does a record out
// of range.
const Item& Ctx::item(std::uint32_t record, std::uint32_t field) const noexcept {
  static const Item blank;
  const std::vector<Record>& records = *cache.records;
  if (record >= records.size()) return blank;
  const Record& row = records[record];
  return field < row.size() ? row[field] : blank;
}

void Ctx::add_order(std::uint32_t field) {
  ItemOrder o;
  o.order = table.item_order(cache, field);
  const std::size_t n = field < cache.fields.size() ? cache.fields[field].shared_items->size() : 0;
  // The inverse gives each item's place in the order, or kNoItem if it has none: for 3 items in
  // the order 2, 0 it is 1, none, 0.
  o.inverse.assign(n, kNoItem);
  for (std::size_t p = 0; p < o.order.size(); ++p)
    if (o.order[p] < n) o.inverse[o.order[p]] = static_cast<std::uint32_t>(p);
  orders.insert_or_assign(field, std::move(o));
}

void Ctx::select_records() {
  std::vector<ItemTest> tests;
  // The reference returned is good only until the next test is added, so each test is filled in
  // before another is asked for. A field that does not exist keeps a null column, and its test
  // then fails every record.
  auto test_of = [&](std::uint32_t field) -> ItemTest& {
    ItemTest& t = tests.emplace_back();
    if (field < cache.fields.size()) {
      t.items = &field_items(field);
      t.ok.assign(cache.fields[field].shared_items->size(), false);
    }
    return t;
  };
  for (const auto* pages : {&table.filters, &table.field_filters})
    for (const PageField& p : *pages) {
      const auto* selected = std::get_if<PageSelection::Items>(&p.selected);
      if (!selected) continue;
      // The list starts all false and the selected items are switched on, so an empty selection
      // lets no record through.
      ItemTest& t = test_of(p.field);
      for (std::uint32_t item : selected->items)
        if (item < t.ok.size()) t.ok[item] = true;
    }
  for (const auto* axis : {&table.rows, &table.cols})
    for (const AxisField& a : *axis) {
      if (a.hidden_items.empty()) continue;
      ItemTest& t = test_of(a.field);
      // Hidden items work the other way round: everything passes except what is listed.
      t.ok.flip();
      for (std::uint32_t item : a.hidden_items)
        if (item < t.ok.size()) t.ok[item] = false;
    }

  const auto count = static_cast<std::uint32_t>(cache.records->size());
  passing.reserve(count);
  // A record must pass every test. `passing` comes out in ascending record order, which the later
  // steps preserve.
  for (std::uint32_t r = 0; r < count; ++r) {
    bool ok = true;
    for (const ItemTest& t : tests)
      if (!t.passes(r)) {
        ok = false;
        break;
      }
    if (ok) passing.push_back(r);
  }
}

void Ctx::apply_field_filters() {
  // Filters run one after another, rows before columns and outer fields before inner ones, each on
  // the records the earlier ones left. A top filter on an inner field therefore ranks totals from
  // which the outer filters have already taken records away.
  for (const auto* axis : {&table.rows, &table.cols})
    for (std::size_t i = 0; i < axis->size(); ++i) {
      const AxisField& a = (*axis)[i];
      if (!a.filter) continue;
      if (std::holds_alternative<PivotFilter::Label>(*a.filter) || std::holds_alternative<PivotFilter::Date>(*a.filter))
        filter_labels(a.field, *a.filter);
      else
        filter_values(*axis, i, *a.filter);
    }
}

void Ctx::filter_labels(std::uint32_t field, const PivotFilter& filter) {
  if (field >= cache.fields.size()) {
    passing.clear();
    return;
  }
  const CacheField& f = cache.fields[field];
  const std::vector<Item>& items = *f.shared_items;
  // The filter is tried once for each item, not once for each record; the records then only look
  // up the answer.
  std::vector<bool> ok(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) ok[i] = filter.label_ok(items[i], items[i].label(format_of(f)));
  const std::vector<std::uint32_t>& of = field_items(field);
  std::erase_if(passing, [&](std::uint32_t r) { return r >= of.size() || of[r] >= ok.size() || !ok[of[r]]; });
}

void Ctx::filter_values(std::span<const AxisField> axis, std::size_t at, const PivotFilter& filter) {
  const std::optional<std::uint32_t> data = filter.data_field();
  if (!data || *data >= table.values.size()) {
    // Without its value field no item has an aggregate, so none passes.
    passing.clear();
    return;
  }
  const DataField& d = table.values[*data];
  // Records without an item get kNoItem and so form a group of their own instead of being lost.
  auto item_of = [&](std::uint32_t field, std::uint32_t r) {
    const std::vector<std::uint32_t>& items = field_items(field);
    return r < items.size() ? items[r] : kNoItem;
  };

  // Groups of (path, item), numbered in order of first record; a path is
  // numbered by interning (parent path, item) level by level.
  std::unordered_map<std::uint64_t, std::uint32_t> path_ids;
  std::unordered_map<std::uint64_t, std::uint32_t> group_ids;
  std::vector<std::vector<std::uint32_t>> group_records;
  std::vector<FieldItem> group_of;  // (path, item) of each group
  std::vector<std::uint32_t> record_group(passing.size());
  for (std::size_t k = 0; k < passing.size(); ++k) {
    const std::uint32_t r = passing[k];
    std::uint32_t path = 0;
    for (std::size_t p = 0; p < at; ++p) {
      // The parent path goes in the upper 32 bits and the item in the lower. Path 0 is the root
      // and new paths count from 1: for a filter on the second field, a first record with outer
      // item 2 gets path 1, and its item 5 under that path becomes group 0.
      const std::uint64_t key = (std::uint64_t{path} << 32) | item_of(axis[p].field, r);
      path = path_ids.try_emplace(key, static_cast<std::uint32_t>(path_ids.size() + 1)).first->second;
    }
    const std::uint32_t item = item_of(axis[at].field, r);
    auto [g, fresh] =
        group_ids.try_emplace((std::uint64_t{path} << 32) | item, static_cast<std::uint32_t>(group_records.size()));
    if (fresh) {
      group_records.emplace_back();
      group_of.emplace_back(path, item);
    }
    group_records[g->second].push_back(r);
    // Kept in step with `passing`, index by index, so that the final pass finds each record's
    // group without looking it up again.
    record_group[k] = g->second;
  }

  std::vector<bool> keep(group_records.size(), false);
  std::vector<std::optional<double>> aggregate(group_records.size());
  for (std::size_t g = 0; g < group_records.size(); ++g) {
    const Value v = field_value(group_records[g], d.field, d.func, 0);
    // An empty or error aggregate stays without a number: a value filter rejects such a group, and
    // a top filter gets it as a candidate with no value.
    if (const double* n = v.if_number()) aggregate[g] = *n;
  }
  if (std::holds_alternative<PivotFilter::Value>(filter)) {
    for (std::size_t g = 0; g < group_records.size(); ++g)
      keep[g] = aggregate[g] && filter.value_ok(Value::number(*aggregate[g]));
  } else {
    const auto& top = std::get<PivotFilter::Top>(filter);
    // The groups of each path, ranked among themselves by item position.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> by_path;
    // Ranking is done within each path, so a top 3 on an inner field keeps up to 3 items under
    // each outer item, not 3 overall.
    for (std::uint32_t g = 0; g < group_records.size(); ++g) by_path[group_of[g].first].push_back(g);
    std::vector<TopCandidate> candidates;
    std::unordered_map<std::uint32_t, std::uint32_t> group_of_item;
    for (auto& [path, groups] : by_path) {
      // Groups are numbered by first record; sorting by item position makes the candidates
      // independent of the order of the records.
      std::stable_sort(groups.begin(), groups.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return group_of[a].second < group_of[b].second; });
      candidates.clear();
      group_of_item.clear();
      for (std::uint32_t g : groups) {
        candidates.emplace_back(group_of[g].second, aggregate[g]);
        group_of_item.emplace(group_of[g].second, g);
      }
      for (std::uint32_t item : top_keep(candidates, top.bottom, top.by, top.count))
        if (auto it = group_of_item.find(item); it != group_of_item.end()) keep[it->second] = true;
    }
  }
  std::size_t out = 0;
  // Compacts in place: `out` never runs ahead of k, so nothing is overwritten before it is read,
  // and record order is kept.
  for (std::size_t k = 0; k < passing.size(); ++k)
    if (keep[record_group[k]]) passing[out++] = passing[k];
  passing.resize(out);
}

Value Ctx::field_value(std::span<const std::uint32_t> records, std::uint32_t field, AggFunc func,
                       std::uint32_t depth) const {
  const auto calc = calc_fields.find(field);
  const bool is_calc = calc != calc_fields.end();
  if (is_calc) {
    // The checks go from the emptiest case on: no records give an empty value, a formula that did
    // not compile gives #NAME?, and too deep a nesting gives #REF!. The last is what ends fields
    // that refer to themselves or to each other.
    if (records.empty()) return Value();
    if (!calc->second) return error(ErrorKind::Name);
    if (depth >= kMaxCalcDepth) return error(ErrorKind::Ref);
  }

  // One evaluation of a calculated field asks for the same operands over
  // the same records again and again (fields that name each other would
  // cost k^16 evaluations): each field at each depth is worked out once.
  // Other fields do not depend on the depth.
  const bool in_memo = memo_ && memo_->records.data() == records.data() && memo_->records.size() == records.size();
  // Field in the upper half, depth from bit 8 up, function in the low byte: field 3 at depth 2 is
  // (3 << 32) | (2 << 8) | func. Other fields use depth 0, so they share one entry across depths.
  const std::uint64_t memo_key =
      (std::uint64_t{field} << 32) | (std::uint64_t{is_calc ? depth : 0} << 8) | static_cast<std::uint8_t>(func);
  if (in_memo) {
    if (auto it = memo_->values.find(memo_key); it != memo_->values.end()) return it->second;
  }
  if (!is_calc) {
    Value v = aggregate(records, field, func);
    if (in_memo) memo_->values.emplace(memo_key, v);
    return v;
  }
  if (in_memo) {
    Value v = calculated_field(records, field, *calc->second, depth);
    memo_->values.emplace(memo_key, v);
    return v;
  }
  // The outermost calculated field opens the memo on the stack and the nested calls fill it
  // through `memo_`. The earlier pointer has to be put back before this function returns, as the
  // memo ends with it.
  Memo memo{records, {}};
  Memo* outer = memo_;
  memo_ = &memo;
  Value v = calculated_field(records, field, *calc->second, depth);
  memo_ = outer;
  return v;
}

// Operands are summed first and the formula is applied to the sums, whatever function the value
// field asks for. Sales of 10 and 30 over units of 2 and 3 give 40 / 5 = 8, not 5 + 10 = 15. Each
// level of nesting adds 1 to the depth.
Value Ctx::calculated_field(std::span<const std::uint32_t> records, std::uint32_t, const compute::CompiledFormula& f,
                            std::uint32_t depth) const {
  return calc::eval(f.formula, [&](std::uint32_t i) {
    const std::optional<std::uint32_t> at = i < f.positions.size() ? f.positions[i] : std::nullopt;
    if (!at) return error(ErrorKind::Name);
    return field_value(records, *at, AggFunc::Sum, depth + 1);
  });
}

const NumberColumn& Ctx::number_column(std::uint32_t field) const {
  // With a share, the columns go to its store, so other contexts built on it find them there. The
  // store holds its own share of the column, which keeps the returned reference good after the
  // memo lets go.
  auto& store = share_ ? share_->numbers_ : numbers_;
  if (const auto found = store.find(field); found != store.end()) return *found->second;
  // A field's numbers depend on the records alone.
  ColumnMemo::Entry key{cache.records.storage(), nullptr, field, true, nullptr};
  ColumnMemo& memo = column_memo();
  if (const ColumnMemo::Entry* hit = memo.find(key)) {
    auto column = std::static_pointer_cast<const NumberColumn>(hit->column);
    return *store.emplace(field, std::move(column)).first->second;
  }
  NumberColumn col;
  const std::size_t count = cache.records->size();
  col.values.resize(count);
  // The kinds are 0 for blank, 1 for a number, 2 for another item such as text, and 3 for an
  // error; a value is written only for kind 1.
  col.kinds.resize(count);
  for (std::uint32_t r = 0; r < count; ++r) {
    const Item& it = item(r, field);
    if (it.is_blank()) continue;
    if (const double* x = it.if_number()) {
      col.values[r] = *x;
      col.kinds[r] = 1;
    } else {
      col.kinds[r] = std::holds_alternative<Item::Error>(it) ? 3 : 2;
    }
  }
  auto column = std::make_shared<const NumberColumn>(std::move(col));
  key.column = column;
  memo.keep(std::move(key));
  return *store.emplace(field, std::move(column)).first->second;
}

// `n` counts the items that are not blank and `c` the numbers among them. For 4, "x" and a blank,
// Count gives 2, CountNums gives 1 and Average gives 4. With nothing but blanks the result is
// empty, not 0.
Value Ctx::aggregate(std::span<const std::uint32_t> records, std::uint32_t field, AggFunc func) const {
  // The common functions over the flat column; an error met there (whose
  // text the result needs) and the other functions take the items.
  if (func == AggFunc::Sum || func == AggFunc::Count || func == AggFunc::CountNums || func == AggFunc::Average ||
      func == AggFunc::Max || func == AggFunc::Min || func == AggFunc::Product) {
    const NumberColumn& col = number_column(field);
    std::size_t n = 0, c = 0;
    bool has_error = false;
    double sum = 0, product = 1, max = 0, min = 0;
    for (const std::uint32_t r : records) {
      const std::uint8_t k = r < col.kinds.size() ? col.kinds[r] : 0;
      if (k == 0) continue;
      ++n;
      if (k == 1) {
        const double x = col.values[r];
        // The first number sets both ends; otherwise the initial 0 would win as the minimum of 5
        // and 7.
        if (c == 0) {
          max = x;
          min = x;
        } else {
          max = std::max(max, x);
          min = std::min(min, x);
        }
        ++c;
        sum += x;
        product *= x;
      } else if (k == 3) {
        has_error = true;
      }
    }
    if (n == 0) return Value();
    // The counts return before errors are considered, so an error item is counted and does not
    // spoil the result.
    if (func == AggFunc::Count) return Value::number(static_cast<double>(n));
    if (func == AggFunc::CountNums) return Value::number(static_cast<double>(c));
    if (!has_error) {
      double result = 0;
      switch (func) {
        case AggFunc::Sum: result = sum; break;
        case AggFunc::Average:
          if (c == 0) return error(ErrorKind::Div0);
          result = sum / static_cast<double>(c);
          break;
        case AggFunc::Max: result = c == 0 ? 0 : max; break;
        case AggFunc::Min: result = c == 0 ? 0 : min; break;
        // Product: without any number it is 0, not the 1 the running product starts from.
        default: result = c == 0 ? 0 : product; break;
      }
      if (!std::isfinite(result)) return error(ErrorKind::Num);
      return Value::number(result);
    }
  }
  std::size_t n = 0;
  std::size_t c = 0;
  const std::string* first_error = nullptr;
  double sum = 0;
  double product = 1;
  double max = 0;
  double min = 0;
  const bool spread = func == AggFunc::StdDev || func == AggFunc::StdDevP || func == AggFunc::Var ||
                      func == AggFunc::VarP;
  // The numbers themselves are kept only for the spread functions, which need a second pass once
  // the mean is known.
  std::vector<double> numbers;
  std::unordered_set<ItemKey> distinct;
  for (std::uint32_t r : records) {
    const Item& it = item(r, field);
    if (it.is_blank()) continue;
    ++n;
    if (const double* x = it.if_number()) {
      if (c == 0) {
        max = *x;
        min = *x;
      } else {
        max = std::max(max, *x);
        min = std::min(min, *x);
      }
      ++c;
      sum += *x;
      product *= *x;
      if (spread) numbers.push_back(*x);
    } else if (const auto* e = std::get_if<Item::Error>(&it)) {
      if (!first_error) first_error = &e->value;
    }
    // Runs for each item that is not blank, so texts and errors count as distinct values alongside
    // numbers.
    if (func == AggFunc::DistinctCount) distinct.insert(ItemKey::of(it));
  }
  if (n == 0) return Value();
  switch (func) {
    case AggFunc::Count: return Value::number(static_cast<double>(n));
    case AggFunc::CountNums: return Value::number(static_cast<double>(c));
    case AggFunc::DistinctCount: return Value::number(static_cast<double>(distinct.size()));
    default: break;
  }
  // The first error in record order decides the result; a text that is no known error becomes
  // #N/A.
  if (first_error) return error(engine_formula::error_kind_of(*first_error).value_or(ErrorKind::NA));

  // Sum of squared deviations, in two passes: the mean first.
  auto deviations = [&] {
    const double mean = sum / static_cast<double>(c);
    double s = 0;
    for (double x : numbers) s += (x - mean) * (x - mean);
    return s;
  };
  double result = 0;
  switch (func) {
    case AggFunc::Sum: result = sum; break;
    case AggFunc::Average:
      if (c == 0) return error(ErrorKind::Div0);
      result = sum / static_cast<double>(c);
      break;
    case AggFunc::Max: result = c == 0 ? 0 : max; break;
    case AggFunc::Min: result = c == 0 ? 0 : min; break;
    case AggFunc::Product: result = c == 0 ? 0 : product; break;
    case AggFunc::StdDev:
      if (c < 2) return error(ErrorKind::Div0);
      result = std::sqrt(deviations() / static_cast<double>(c - 1));
      break;
    case AggFunc::StdDevP:
      if (c == 0) return error(ErrorKind::Div0);
      result = std::sqrt(deviations() / static_cast<double>(c));
      break;
    case AggFunc::Var:
      if (c < 2) return error(ErrorKind::Div0);
      result = deviations() / static_cast<double>(c - 1);
      break;
    case AggFunc::VarP:
      if (c == 0) return error(ErrorKind::Div0);
      result = deviations() / static_cast<double>(c);
      break;
    case AggFunc::Count:
    case AggFunc::CountNums:
    case AggFunc::DistinctCount: break;
  }
  // An overflow to infinity, or a NaN, becomes #NUM! and does not leave as a number.
  if (!std::isfinite(result)) return error(ErrorKind::Num);
  return Value::number(result);
}

std::size_t Ctx::AggKeyHash::operator()(const AggKey& k) const noexcept {
  std::uint64_t h = (std::uint64_t{k.data} << 8) ^ static_cast<std::uint8_t>(k.func);
  // The result depends on the order of the pairs, which is why agg_key_at sorts the key before
  // looking it up.
  for (const FieldItem& p : k.key) {
    h ^= (std::uint64_t{p.first} << 32 | p.second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return static_cast<std::size_t>(h);
}

// Lists, for each item of the field, the passing records that hold it, in passing order: records
// 0, 1, 2 with items 1, 0, 1 give [1] and [0, 2]. The lists are built once and kept, so they may
// only be asked for after the filters have run. The field must exist, which matching checks first.
const std::vector<std::vector<std::uint32_t>>& Ctx::postings(std::uint32_t field) const {
  // With every record passing, the lists are those of the whole cache.
  std::optional<std::vector<std::vector<std::uint32_t>>>& slot =
      all_pass() ? share_->postings_[field] : postings_[field];
  if (!slot) {
    const std::vector<std::uint32_t>& items = field_items(field);
    std::vector<std::uint32_t> counts;
    for (std::uint32_t r : passing) {
      const std::uint32_t item = r < items.size() ? items[r] : kNoItem;
      // kNoItem marks a record without an item; it must be skipped before it is used as an index
      // to size the lists.
      if (item == kNoItem) continue;
      if (item >= counts.size()) counts.resize(std::size_t{item} + 1, 0);
      ++counts[item];
    }
    slot.emplace(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) (*slot)[i].reserve(counts[i]);
    for (std::uint32_t r : passing) {
      const std::uint32_t item = r < items.size() ? items[r] : kNoItem;
      if (item != kNoItem) (*slot)[item].push_back(r);
    }
  }
  return *slot;
}

std::vector<std::uint32_t> Ctx::matching(std::span<const FieldItem> key) const {
  if (key.empty()) return passing;
  // The shortest posting list of the key's pairs, kept where the record
  // holds every other pair too: the same records, in passing order, as a
  // scan of every passing record would give, at the cost of the shortest.
  const std::vector<std::uint32_t>* shortest = nullptr;
  std::size_t from = 0;
  for (std::size_t k = 0; k < key.size(); ++k) {
    const FieldItem& p = key[k];
    if (p.first >= cache.fields.size()) return {};
    const auto& by_item = postings(p.first);
    // An item that no passing record holds settles the whole combination, so the other pairs need
    // no look.
    if (p.second >= by_item.size() || by_item[p.second].empty()) return {};
    if (!shortest || by_item[p.second].size() < shortest->size()) {
      shortest = &by_item[p.second];
      from = k;
    }
  }
  std::vector<std::pair<const std::vector<std::uint32_t>*, std::uint32_t>> others;
  others.reserve(key.size() - 1);
  for (std::size_t k = 0; k < key.size(); ++k)
    if (k != from) others.emplace_back(&field_items(key[k].first), key[k].second);
  if (others.empty()) return *shortest;
  std::vector<std::uint32_t> out;
  out.reserve(shortest->size());
  // With lists of 2 and 500 records only the 2 are tested, each against the column of the other
  // field.
  for (std::uint32_t r : *shortest) {
    bool all = true;
    for (const auto& [items, item] : others) {
      if (r >= items->size() || (*items)[r] != item) {
        all = false;
        break;
      }
    }
    if (all) out.push_back(r);
  }
  return out;
}

// The key is sorted in a copy for the cache, so a combination is found again however its pairs are
// ordered; the work below goes by the order given.
Value Ctx::agg_key_at(std::span<const FieldItem> key, std::uint32_t data, AggFunc func, std::uint32_t depth) const {
  AggKey k{std::vector<FieldItem>(key.begin(), key.end()), data, func};
  std::sort(k.key.begin(), k.key.end());
  if (auto it = agg_cache_.find(k); it != agg_cache_.end()) return it->second;

  std::optional<Value> v;
  for (const FieldItem& pair : key) {
    // Only the first calculated item in the key is worked out here. Others stay in the key and are
    // met in the recursive calls, one per level.
    const auto calc = calc_items.find(pair);
    if (calc == calc_items.end()) continue;
    // Ends calculated items that refer to themselves or to each other.
    if (depth >= kMaxCalcDepth) {
      v = error(ErrorKind::Ref);
    } else if (!calc->second) {
      v = error(ErrorKind::Name);
    } else {
      const compute::CompiledFormula& f = *calc->second;
      v = calc::eval(f.formula, [&](std::uint32_t i) {
        const std::optional<std::uint32_t> at = i < f.positions.size() ? f.positions[i] : std::nullopt;
        if (!at) return error(ErrorKind::Name);
        // An operand is the same combination with this field's item replaced. If item 4 of field 0
        // adds items 0 and 1, the key (0,4) (2,1) asks for (0,0) (2,1) and (0,1) (2,1).
        std::vector<FieldItem> other(key.begin(), key.end());
        for (FieldItem& q : other)
          if (q.first == pair.first) q.second = *at;
        return agg_key_at(other, data, func, depth + 1);
      });
    }
    break;
  }
  if (!v) {
    if (data < table.values.size()) {
      const std::vector<std::uint32_t> records = matching(key);
      // The depth is passed on, so calculated fields beneath calculated items count towards the
      // same limit.
      v = field_value(records, table.values[data].field, func, depth);
    } else {
      v = Value();
    }
  }
  // A calculated item may have filled this entry while it was worked out;
  // the first value stays.
  agg_cache_.try_emplace(std::move(k), *v);
  return *v;
}

}  // namespace model_sheet::pivot

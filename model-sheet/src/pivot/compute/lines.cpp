// The lines of a pivot axis: the item tree walked level by level as the plan
// lists its entries, with parent headers, subtotals, blank separators and
// grand totals, in display order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "engine_formula/value/error_kind.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/pivot/compute/context.h"

namespace model_sheet::pivot {

namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

// The view points into the field's own string, so it is good only while `f` lives and its format
// is unchanged.
std::optional<std::string_view> format_of(const CacheField& f) {
  if (f.number_format) return std::string_view(*f.number_format);
  return std::nullopt;
}

// A cache item as a label value: blank shows "(blank)", an error text that
// names no error shows #N/A.
Value label_value(const Item& item) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, item::Blank>) {
          return Value::from_text("(blank)");
        } else if constexpr (std::is_same_v<T, item::Number>) {
          return Value::number(v.value);
        } else if constexpr (std::is_same_v<T, item::Text>) {
          return Value::from_text(v.value);
        } else if constexpr (std::is_same_v<T, item::Bool>) {
          return Value::from_bool(v.value);
        } else {
          // The last branch takes the remaining alternative, an error held as text. Its name is
          // looked up as an error kind, with the #N/A fallback when the lookup finds none.
          return Value::from_error(engine_formula::error_kind_of(v.value).value_or(ErrorKind::NA));
        }
      },
      static_cast<const Item::variant&>(item));
}

// Maps a double to an integer whose unsigned order matches numeric order. Raw bits of negatives
// grow with magnitude, so they are all flipped: -2.0 lands below -1.0. Other values get the top
// bit set and so land above every negative. NaN gets a fixed place too and -0.0 sorts just before
// 0.0, which keeps the sort comparison consistent where a plain `<` on NaN would not.
std::uint64_t float_order(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & (std::uint64_t{1} << 63)) ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

// Builds the axis lines from `passing`, then appends grand totals. More than `limit` lines in the
// result means the walk may have stopped early, so the list must not be taken as complete. The
// totals themselves are not checked against the limit.
std::vector<Line> Ctx::lines(const Plan& plan, bool grand_total, std::size_t limit) const {
  std::vector<Line> out;
  // An axis without entries still yields one unlabelled line over all passing records, so the
  // other axis has something to cross with.
  if (plan.entries.empty()) {
    Line line;
    line.records = passing;
    out.push_back(std::move(line));
    return out;
  }
  build(plan, out, limit);
  if (out.size() > limit) return out;

  const bool any_field =
      std::ranges::any_of(plan.entries, [](const Entry& e) { return std::holds_alternative<Entry::Field>(e); });
  // An axis holding just a Values entry gets no grand total: its lines already cover every passing
  // record.
  if (!grand_total || !any_field) return out;
  const bool has_values =
      std::ranges::any_of(plan.entries, [](const Entry& e) { return std::holds_alternative<Entry::Values>(e); });
  auto total = [&](std::optional<std::uint32_t> d, std::string text) {
    Line line;
    line.records = passing;
    Label label;
    label.value = Value::from_text(std::move(text));
    // `front()` has an element to return because this point is reached only with at least one
    // entry, and slots run parallel to entries.
    label.slot = plan.rows ? 0 : plan.slots.front();
    label.role = CellRole::GrandTotal;
    line.labels.push_back(std::move(label));
    line.path = {d.value_or(0)};
    line.data = d;
    line.kind = LineKind::GrandTotal;
    line.item_type = 15;
    out.push_back(std::move(line));
  };
  if (has_values) {
    // With Values on this axis each value field needs its own total line, so three value fields
    // give three lines with data 0, 1 and 2. Otherwise a single line carries no data index.
    for (std::uint32_t d = 0; d < table.values.size(); ++d)
      total(d, fmt::format("Total {}", table.values[d].caption(cache)));
  } else {
    total(std::nullopt, table.options.grand_total_caption);
  }
  return out;
}

// One level of the item tree being walked: its entry, its children and,
// while the lines below a child are being built, what closing that child
// needs. The walk keeps these on a list of its own, not on the call stack, so
// a plan with thousands of fields costs memory, never stack.
struct Ctx::Level {
  std::size_t level = 0;
  // Value field picked by a Values entry higher up, or empty when there is none above.
  std::optional<std::uint32_t> data;
  bool is_values = false;
  const AxisField* axis = nullptr;
  std::uint32_t field = 0;
  const CacheField* cache_field = nullptr;
  std::vector<LevelChild> children;
  std::size_t next = 0;  // the child to take next
  // The child whose lines below are being built (children[next - 1]).
  bool open = false;
  Label label;
  // Value field for the lines of the current child: `data`, or the child's own index when this
  // level is the Values entry.
  std::optional<std::uint32_t> line_data;
  // Index in the output of the first line below the open child; a header made for the child sits
  // just before it.
  std::size_t first = 0;
  // Set when the child's header already serves as its subtotal, so closing adds no further
  // subtotal line.
  bool on_top = false;
};

// Fills `lv` with the children of one entry, splitting `records` among them. Returns false when
// the entry's field is out of range or has no order. True with no children is also possible, and
// the walk then simply drops the level.
bool Ctx::level_children(const Plan& plan, std::span<const std::uint32_t> records, Level& lv) const {
  const Entry& entry = plan.entries[lv.level];
  lv.is_values = std::holds_alternative<Entry::Values>(entry);
  std::vector<LevelChild>& children = lv.children;

  if (lv.is_values) {
    // Value fields do not divide the records: every child gets a full copy.
    for (std::uint32_t d = 0; d < table.values.size(); ++d)
      children.push_back({d, std::vector<std::uint32_t>(records.begin(), records.end())});
    return true;
  }
  const std::uint32_t index = std::get<Entry::Field>(entry).index;
  if (index >= plan.fields.size()) return false;
  const AxisField* axis = lv.axis = &plan.fields[index];
  const std::uint32_t field = lv.field = axis->field;
  const CacheField* cache_field = lv.cache_field = field < cache.fields.size() ? &cache.fields[field] : nullptr;
  const auto order = orders.find(field);
  if (order == orders.end()) return false;
  const std::vector<std::uint32_t>& items = field_items(field);
  // Group by item in record order; an item outside the order is dropped.
  std::vector<std::vector<std::uint32_t>> groups(order->second.inverse.size());
  for (const std::uint32_t r : records) {
    const std::uint32_t it = r < items.size() ? items[r] : kNoItem;
    if (it < groups.size()) groups[it].push_back(r);
  }
  // Walking the order rather than the groups gives the children their display order. Hidden items
  // are skipped here, and their records go with them, so they are absent from the levels below.
  for (const std::uint32_t it : order->second.order) {
    if (axis->hidden_items.contains(it)) continue;
    if (it < groups.size() && !groups[it].empty()) {
      children.push_back({it, std::move(groups[it])});
      continue;
    }
    // An item without records stays if the axis shows all items and has no filter.
    bool keep = axis->show_all_items && !axis->filter;
    // A calculated item may have no records of its own and still belong on the axis, so it is kept
    // even without `show_all_items`. With a filter it must pass the label test.
    if (!keep && calc_items.contains({field, it})) {
      keep = !axis->filter;
      if (!keep && cache_field && it < cache_field->shared_items->size()) {
        const Item& shared = (*cache_field->shared_items)[it];
        // `axis->filter` is set here, since `keep` would be true otherwise.
        keep = axis->filter->label_ok(shared, shared.label(format_of(*cache_field)));
      }
    }
    if (keep) children.push_back({it, {}});
  }
  // Any other sort setting, or a data index past the value fields, leaves the children in item
  // order.
  if (const auto* by = std::get_if<SortOrder::ByValue>(&axis->sort); by && by->data < table.values.size()) {
    const DataField& df = table.values[by->data];
    std::vector<std::optional<double>> sort_value(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].records.empty()) continue;
      // The sort key is aggregated over this child's records under the current parent, so the same
      // item can rank differently under two parents. A result that is not a number leaves the key
      // empty.
      const Value v = field_value(children[i].records, df.field, df.func);
      if (const double* n = v.if_number()) sort_value[i] = *n;
    }
    // Sorts positions, not children, so record lists are moved once at the end. Keys 5, none, 9 in
    // descending order give positions 2, 0, 1.
    std::vector<std::size_t> at(children.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    const bool descending = by->descending;
    std::ranges::stable_sort(at, [&](std::size_t a, std::size_t b) {
      const auto& x = sort_value[a];
      const auto& y = sort_value[b];
      // Children without a key go last in both directions; ties keep item order because the sort
      // is stable.
      if (x.has_value() != y.has_value()) return x.has_value();
      if (!x) return false;
      return descending ? float_order(*x) > float_order(*y) : float_order(*x) < float_order(*y);
    });
    std::vector<LevelChild> sorted;
    sorted.reserve(children.size());
    for (const std::size_t i : at) sorted.push_back(std::move(children[i]));
    children = std::move(sorted);
  }
  return true;
}

// Walks the tree depth first and appends lines to `out`. Each turn of the loop does one thing:
// closes the open child, drops a finished level, or takes the next child. `keys` and `path` grow
// when a child is taken and shrink when it is done, so they describe the current position.
void Ctx::build(const Plan& plan, std::vector<Line>& out, std::size_t limit) const {
  // Every line takes the walk's current keys and path: shared, so a line
  // costs its own values, not its depth.
  RunStack<FieldItem> keys;
  RunStack<std::uint32_t> path;
  std::vector<Level> stack;
  // A level whose entry names no field of the plan or an unordered field
  // makes no lines; its parent goes on as if it had no children.
  auto descend = [&](std::size_t level, std::optional<std::uint32_t> data, std::span<const std::uint32_t> records) {
    if (level >= plan.entries.size()) return;
    Level lv;
    lv.level = level;
    lv.data = data;
    if (level_children(plan, records, lv)) stack.push_back(std::move(lv));
  };
  descend(0, std::nullopt, passing);
  const CellRole role = plan.rows ? CellRole::RowLabel : CellRole::ColLabel;

  while (!stack.empty()) {
    // Stopping here leaves the open levels unclosed, so tabular labels and subtotals of the last
    // parents may be missing from `out`.
    if (out.size() > limit) return;
    Level& lv = stack.back();
    const std::size_t level = lv.level;
    const bool is_values = lv.is_values;
    const AxisField* axis = lv.axis;
    const PivotLayout layout = plan.layouts[level];
    auto make = [&](LineKind kind, std::vector<std::uint32_t> recs) {
      Line line;
      line.keys = keys.view();
      line.records = std::move(recs);
      line.path = path.view();
      line.data = lv.line_data;
      line.kind = kind;
      return line;
    };

    if (lv.open) {
      // The lines below the child are made: its tabular label, repeated
      // labels, subtotals and blank row, then its keys are dropped.
      lv.open = false;
      // `next` was advanced when the child was taken, hence the minus one.
      LevelChild& child = lv.children[lv.next - 1];
      const Label& label = lv.label;
      const std::size_t first = lv.first;
      const bool field_below = plan.field_below[level];
      const bool values_below = plan.values_below[level];
      const Subtotals none = Subtotals::None_{};
      const Subtotals& s = is_values ? none : axis->subtotals;
      const bool automatic = std::holds_alternative<Subtotals::Automatic>(s);
      const bool possible = !std::holds_alternative<Subtotals::None_>(s) && field_below;
      if (layout == PivotLayout::Tabular) {
        // Tabular layout makes no header line; the label joins the first line below. Inner levels
        // close first, so inserting at the front gives outer to inner: a leaf labelled C becomes
        // B, C and then A, B, C. With nothing below, a header line is made to hold the label.
        if (out.size() > first) {
          out[first].labels.insert(out[first].labels.begin(), label);
        } else {
          Line line = make(LineKind::Header, child.records);
          line.labels.push_back(label);
          out.push_back(std::move(line));
        }
      }
      // Runs before this child's own subtotals and blank row are appended, so they are outside the
      // range. The slot test skips lines that already show a label in that column, such as the
      // first tabular line.
      if (plan.rows && layout != PivotLayout::Compact && table.options.repeat_labels) {
        for (std::size_t i = first; i < out.size(); ++i) {
          Line& line = out[i];
          if (line.kind == LineKind::Subtotal) continue;
          if (std::ranges::any_of(line.labels, [&](const Label& l) { return l.slot == label.slot; })) continue;
          line.labels.insert(line.labels.begin(), label);
        }
      }
      // One line per function and per value field, functions outermost: two custom functions over
      // three value fields below give six lines. An empty function stands for the automatic
      // subtotal.
      if (possible && !lv.on_top) {
        std::vector<std::optional<AggFunc>> funcs;
        if (automatic) {
          funcs.push_back(std::nullopt);
        } else {
          for (const AggFunc f : std::get<Subtotals::Custom>(s).functions) funcs.push_back(f);
        }
        std::vector<std::optional<std::uint32_t>> splits;
        if (values_below) {
          for (std::uint32_t d = 0; d < table.values.size(); ++d) splits.push_back(d);
        } else {
          // With no Values entry below there is one split, carrying whatever value field was
          // chosen above, if any.
          splits.push_back(lv.data);
        }
        const std::string parent = numfmt::display_value(label.value, label.number_format);
        for (const auto& func : funcs) {
          for (const auto& split : splits) {
            if (out.size() > limit) return;
            Line line = make(LineKind::Subtotal, child.records);
            line.data = split;
            line.func = func;
            // The enumerator's number goes straight into `item_type`, which `axis_items` passes
            // on, so renumbering AggFunc changes the axis output.
            line.item_type = func ? static_cast<std::uint8_t>(*func) : 13;
            std::string text;
            if (!func) {
              text = values_below ? fmt::format("{} {}", parent, table.values[*split].caption(cache))
                                  : fmt::format("{} Total", parent);
            } else if (!values_below) {
              text = fmt::format("{} {}", parent, agg_func_caption(*func));
            } else {
              const std::uint32_t f = table.values[*split].field;
              text = fmt::format("{} {} of {}", parent, agg_func_caption(*func),
                                 f < cache.fields.size() ? cache.fields[f].name : std::string());
            }
            // Copying the item's label keeps its slot, indent, field and item, so the subtotal
            // lines up with its parent.
            Label sub = label;
            sub.value = Value::from_text(std::move(text));
            sub.collapsed.reset();
            sub.role = CellRole::Subtotal;
            line.labels.push_back(std::move(sub));
            out.push_back(std::move(line));
          }
        }
      }
      // `is_values` is tested before `axis` is read, as a Values level has no axis. The blank line
      // carries the item's keys and path but no records.
      if (plan.rows && !is_values && axis->insert_blank_row) {
        Line line;
        line.keys = keys.view();
        line.path = path.view();
        line.kind = LineKind::Blank;
        line.item_type = 16;
        out.push_back(std::move(line));
      }
      // Popped after the subtotals and blank row, which still need this child's keys and path. A
      // Values child pushed a path entry but no key, so the key pop is conditional.
      path.pop();
      if (!is_values) keys.pop();
      continue;
    }

    // Dropping the level exposes its parent, whose child is still open, and the next turn closes
    // that child.
    if (lv.next == lv.children.size()) {
      stack.pop_back();
      continue;
    }
    LevelChild& child = lv.children[lv.next++];
    const bool last = level + 1 == plan.entries.size();
    const bool field_below = plan.field_below[level];
    Label label;
    lv.line_data = lv.data;
    bool collapsed = false;
    if (is_values) {
      path.push(child.item);
      label.value = Value::from_text(table.values[child.item].caption(cache));
      label.item = child.item;
      lv.line_data = child.item;
    } else {
      keys.push({lv.field, child.item});
      const auto& order = orders.at(lv.field);
      // The key holds the raw item index, while the path holds what `inverse` gives for it.
      // `orders.at` finds the field because `level_children` refused any field without an order.
      path.push(child.item < order.inverse.size() ? order.inverse[child.item] : kNoItem);
      if (lv.cache_field && child.item < lv.cache_field->shared_items->size()) {
        const Item& shared = (*lv.cache_field->shared_items)[child.item];
        label.value = label_value(shared);
        if (shared.if_number() && lv.cache_field->number_format) label.number_format = lv.cache_field->number_format;
      } else {
        label.value = Value::from_text("(blank)");
      }
      label.field = lv.field;
      label.item = child.item;
      collapsed = axis->collapsed_items.contains(child.item);
      // Left unset on the innermost field, where there is no field below to collapse.
      if (field_below) label.collapsed = collapsed;
    }
    label.slot = plan.slots[level];
    label.role = role;
    // Clamped to fit eight bits: level 300 is stored as 255.
    label.level = static_cast<std::uint8_t>(std::min<std::size_t>(level, 255));
    label.indent = plan.indents[level];

    // A collapsed item ends the branch as one leaf over all its records, with no subtotal or blank
    // row. The records can be moved out because nothing reads this child again.
    if (last || (!is_values && collapsed)) {
      Line line = make(LineKind::Leaf, std::move(child.records));
      line.labels.push_back(std::move(label));
      out.push_back(std::move(line));
      path.pop();
      if (!is_values) keys.pop();
      continue;
    }
    const Subtotals none = Subtotals::None_{};
    const Subtotals& s = is_values ? none : axis->subtotals;
    const bool automatic = std::holds_alternative<Subtotals::Automatic>(s);
    const bool possible = !std::holds_alternative<Subtotals::None_>(s) && field_below;
    // The header can double as the subtotal only when one automatic line is enough. Tabular layout
    // has no header line, and custom functions or values below may need several lines, so those go
    // to the bottom.
    lv.on_top = layout != PivotLayout::Tabular && automatic && possible && !(axis && axis->subtotal_bottom) &&
                !plan.values_below[level];
    if (layout != PivotLayout::Tabular) {
      Line line = make(lv.on_top ? LineKind::HeaderTotal : LineKind::Header, child.records);
      line.labels.push_back(label);
      out.push_back(std::move(line));
    }
    lv.label = std::move(label);
    // Taken after the header is appended, so repeated labels do not touch the header.
    lv.first = out.size();
    lv.open = true;
    // The child's records stay in place while the levels below read them:
    // the list of levels may move, the records' storage does not.
    const std::span<const std::uint32_t> records = child.records;
    const std::optional<std::uint32_t> line_data = lv.line_data;
    // Must stay the last step of the turn: `descend` may push onto `stack` and move the levels,
    // after which `lv` and `child` no longer refer to anything valid.
    descend(level + 1, line_data, records);
  }
}

// Finds the items that occur in passing records, in display order, along with each one's position.
// The result is kept per field in `visible_` although the method is const, so `passing` and the
// orders should be settled before the first call. A field without an order gets an empty result,
// also kept.
const Ctx::Visible& Ctx::visible(std::uint32_t field) const {
  if (const auto found = visible_.find(field); found != visible_.end()) return found->second;
  Visible v;
  if (const auto order = orders.find(field); order != orders.end()) {
    const std::vector<std::uint32_t>& items = field_items(field);
    const std::size_t count = field < cache.fields.size() ? cache.fields[field].shared_items->size() : 0;
    std::vector<bool> seen(count);
    for (const std::uint32_t r : passing)
      if (r < items.size() && items[r] < count) seen[items[r]] = true;
    v.at.assign(count, kNoItem);
    // An item listed twice keeps its first position. With order 2, 0, 1 and item 0 unseen, `items`
    // is 2, 1 and `at` is none, 1, 0.
    for (const std::uint32_t it : order->second.order)
      if (it < count && seen[it] && v.at[it] == kNoItem) {
        v.at[it] = static_cast<std::uint32_t>(v.items.size());
        v.items.push_back(it);
      }
  }
  return visible_.emplace(field, std::move(v)).first->second;
}

const std::vector<std::uint32_t>& Ctx::visible_items(std::uint32_t field) const { return visible(field).items; }

// Empty both for an item outside the field's shared items and for one that no passing record
// holds.
std::optional<std::size_t> Ctx::visible_position(std::uint32_t field, std::uint32_t item) const {
  const Visible& v = visible(field);
  if (item >= v.at.size() || v.at[item] == kNoItem) return std::nullopt;
  return v.at[item];
}

namespace compute {

// One entry per line in the same order. A line without a value field reports data 0, the same as
// the first value field.
std::vector<AxisLine> axis_items(std::span<const Line> lines) {
  std::vector<AxisLine> result;
  result.reserve(lines.size());
  for (const Line& line : lines) result.push_back({line.path, line.data.value_or(0), line.item_type});
  return result;
}

// One number per entry, in order: the cache field index, `kValuesField` for a Values entry, or -1
// when the entry points past `fields`.
std::vector<std::int32_t> axis_fields(std::span<const Entry> entries, std::span<const AxisField> fields) {
  std::vector<std::int32_t> result;
  result.reserve(entries.size());
  for (const Entry& e : entries) {
    if (const auto* f = std::get_if<Entry::Field>(&e)) {
      result.push_back(f->index < fields.size() ? static_cast<std::int32_t>(fields[f->index].field) : -1);
    } else {
      result.push_back(kValuesField);
    }
  }
  return result;
}

}  // namespace compute

}  // namespace model_sheet::pivot

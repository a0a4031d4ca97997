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
          return Value::from_error(engine_formula::error_kind_of(v.value).value_or(ErrorKind::NA));
        }
      },
      static_cast<const Item::variant&>(item));
}

std::uint64_t float_order(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & (std::uint64_t{1} << 63)) ? ~bits : bits | (std::uint64_t{1} << 63);
}

struct Child {
  std::uint32_t item = 0;  // the item, or the data field at the values level
  std::vector<std::uint32_t> records;
};

}  // namespace

std::vector<Line> Ctx::lines(const Plan& plan, bool grand_total, std::size_t limit) const {
  std::vector<Line> out;
  if (plan.entries.empty()) {
    Line line;
    line.records = passing;
    out.push_back(std::move(line));
    return out;
  }
  std::vector<FieldItem> keys;
  std::vector<std::uint32_t> path;
  build(plan, 0, keys, std::nullopt, path, passing, out, limit);
  if (out.size() > limit) return out;

  const bool any_field =
      std::ranges::any_of(plan.entries, [](const Entry& e) { return std::holds_alternative<Entry::Field>(e); });
  if (!grand_total || !any_field) return out;
  const bool has_values =
      std::ranges::any_of(plan.entries, [](const Entry& e) { return std::holds_alternative<Entry::Values>(e); });
  auto total = [&](std::optional<std::uint32_t> d, std::string text) {
    Line line;
    line.records = passing;
    Label label;
    label.value = Value::from_text(std::move(text));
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
    for (std::uint32_t d = 0; d < table.values.size(); ++d)
      total(d, fmt::format("Total {}", table.values[d].caption(cache)));
  } else {
    total(std::nullopt, "Grand Total");
  }
  return out;
}

void Ctx::build(const Plan& plan, std::size_t level, std::vector<FieldItem>& keys, std::optional<std::uint32_t> data,
                std::vector<std::uint32_t>& path, std::span<const std::uint32_t> records, std::vector<Line>& out,
                std::size_t limit) const {
  if (level >= plan.entries.size() || out.size() > limit) return;
  const Entry& entry = plan.entries[level];
  const bool is_values = std::holds_alternative<Entry::Values>(entry);
  const AxisField* axis = nullptr;
  std::uint32_t field = 0;
  const CacheField* cache_field = nullptr;
  std::vector<Child> children;

  if (is_values) {
    for (std::uint32_t d = 0; d < table.values.size(); ++d)
      children.push_back({d, std::vector<std::uint32_t>(records.begin(), records.end())});
  } else {
    const std::uint32_t index = std::get<Entry::Field>(entry).index;
    if (index >= plan.fields.size()) return;
    axis = &plan.fields[index];
    field = axis->field;
    if (field < cache.fields.size()) cache_field = &cache.fields[field];
    const auto order = orders.find(field);
    if (order == orders.end()) return;
    const std::vector<std::uint32_t>& items = field_items(field);
    // Group by item in record order; an item outside the order is dropped.
    std::vector<std::vector<std::uint32_t>> groups(order->second.inverse.size());
    for (const std::uint32_t r : records) {
      const std::uint32_t it = r < items.size() ? items[r] : kNoItem;
      if (it < groups.size()) groups[it].push_back(r);
    }
    for (const std::uint32_t it : order->second.order) {
      if (axis->hidden_items.contains(it)) continue;
      if (it < groups.size() && !groups[it].empty()) {
        children.push_back({it, std::move(groups[it])});
        continue;
      }
      bool keep = axis->show_all_items && !axis->filter;
      if (!keep && calc_items.contains({field, it})) {
        keep = !axis->filter;
        if (!keep && cache_field && it < cache_field->shared_items->size()) {
          const Item& shared = (*cache_field->shared_items)[it];
          keep = axis->filter->label_ok(shared, shared.label(format_of(*cache_field)));
        }
      }
      if (keep) children.push_back({it, {}});
    }
    if (const auto* by = std::get_if<SortOrder::ByValue>(&axis->sort); by && by->data < table.values.size()) {
      const DataField& df = table.values[by->data];
      std::vector<std::optional<double>> sort_value(children.size());
      for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].records.empty()) continue;
        const Value v = field_value(children[i].records, df.field, df.func);
        if (const double* n = v.if_number()) sort_value[i] = *n;
      }
      std::vector<std::size_t> at(children.size());
      for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
      const bool descending = by->descending;
      std::ranges::stable_sort(at, [&](std::size_t a, std::size_t b) {
        const auto& x = sort_value[a];
        const auto& y = sort_value[b];
        if (x.has_value() != y.has_value()) return x.has_value();
        if (!x) return false;
        return descending ? float_order(*x) > float_order(*y) : float_order(*x) < float_order(*y);
      });
      std::vector<Child> sorted;
      sorted.reserve(children.size());
      for (const std::size_t i : at) sorted.push_back(std::move(children[i]));
      children = std::move(sorted);
    }
  }

  const bool last = level + 1 == plan.entries.size();
  const std::uint32_t slot = plan.slots[level];
  const std::uint8_t indent = plan.indents[level];
  const PivotLayout layout = plan.layouts[level];
  const bool field_below = plan.field_below[level];
  const bool values_below = plan.values_below[level];
  const CellRole role = plan.rows ? CellRole::RowLabel : CellRole::ColLabel;

  for (Child& child : children) {
    if (out.size() > limit) return;
    Label label;
    std::optional<std::uint32_t> line_data = data;
    bool collapsed = false;
    if (is_values) {
      path.push_back(child.item);
      label.value = Value::from_text(table.values[child.item].caption(cache));
      label.item = child.item;
      line_data = child.item;
    } else {
      keys.emplace_back(field, child.item);
      const auto& order = orders.at(field);
      path.push_back(child.item < order.inverse.size() ? order.inverse[child.item] : kNoItem);
      if (cache_field && child.item < cache_field->shared_items->size()) {
        const Item& shared = (*cache_field->shared_items)[child.item];
        label.value = label_value(shared);
        if (shared.if_number() && cache_field->number_format) label.number_format = cache_field->number_format;
      } else {
        label.value = Value::from_text("(blank)");
      }
      label.field = field;
      label.item = child.item;
      collapsed = axis->collapsed_items.contains(child.item);
      if (field_below) label.collapsed = collapsed;
    }
    label.slot = slot;
    label.role = role;
    label.level = static_cast<std::uint8_t>(std::min<std::size_t>(level, 255));
    label.indent = indent;

    auto make = [&](LineKind kind, std::vector<std::uint32_t> recs) {
      Line line;
      line.keys = keys;
      line.records = std::move(recs);
      line.path = path;
      line.data = line_data;
      line.kind = kind;
      return line;
    };

    bool ended_leaf = false;
    if (last || (!is_values && collapsed)) {
      Line line = make(LineKind::Leaf, std::move(child.records));
      line.labels.push_back(label);
      out.push_back(std::move(line));
      ended_leaf = true;
    } else {
      const Subtotals none = Subtotals::None_{};
      const Subtotals& s = is_values ? none : axis->subtotals;
      const bool automatic = std::holds_alternative<Subtotals::Automatic>(s);
      const bool possible = !std::holds_alternative<Subtotals::None_>(s) && field_below;
      const bool on_top = layout != PivotLayout::Tabular && automatic && possible &&
                          !(axis && axis->subtotal_bottom) && !values_below;
      if (layout != PivotLayout::Tabular) {
        Line line = make(on_top ? LineKind::HeaderTotal : LineKind::Header, child.records);
        line.labels.push_back(label);
        out.push_back(std::move(line));
      }
      const std::size_t first = out.size();
      build(plan, level + 1, keys, line_data, path, child.records, out, limit);
      if (out.size() > limit) return;
      if (layout == PivotLayout::Tabular) {
        if (out.size() > first) {
          out[first].labels.insert(out[first].labels.begin(), label);
        } else {
          Line line = make(LineKind::Header, child.records);
          line.labels.push_back(label);
          out.push_back(std::move(line));
        }
      }
      if (plan.rows && layout != PivotLayout::Compact && table.options.repeat_labels) {
        for (std::size_t i = first; i < out.size(); ++i) {
          Line& line = out[i];
          if (line.kind == LineKind::Subtotal) continue;
          if (std::ranges::any_of(line.labels, [&](const Label& l) { return l.slot == label.slot; })) continue;
          line.labels.insert(line.labels.begin(), label);
        }
      }
      if (possible && !on_top) {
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
          splits.push_back(data);
        }
        const std::string parent = numfmt::display_value(label.value, label.number_format);
        for (const auto& func : funcs) {
          for (const auto& split : splits) {
            if (out.size() > limit) return;
            Line line = make(LineKind::Subtotal, child.records);
            line.data = split;
            line.func = func;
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
            Label sub = label;
            sub.value = Value::from_text(std::move(text));
            sub.collapsed.reset();
            sub.role = CellRole::Subtotal;
            line.labels.push_back(std::move(sub));
            out.push_back(std::move(line));
          }
        }
      }
    }
    if (plan.rows && !is_values && axis->insert_blank_row && !ended_leaf) {
      Line line;
      line.keys = keys;
      line.path = path;
      line.kind = LineKind::Blank;
      line.item_type = 16;
      out.push_back(std::move(line));
    }
    path.pop_back();
    if (!is_values) keys.pop_back();
  }
}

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
    for (const std::uint32_t it : order->second.order)
      if (it < count && seen[it] && v.at[it] == kNoItem) {
        v.at[it] = static_cast<std::uint32_t>(v.items.size());
        v.items.push_back(it);
      }
  }
  return visible_.emplace(field, std::move(v)).first->second;
}

const std::vector<std::uint32_t>& Ctx::visible_items(std::uint32_t field) const { return visible(field).items; }

std::optional<std::size_t> Ctx::visible_position(std::uint32_t field, std::uint32_t item) const {
  const Visible& v = visible(field);
  if (item >= v.at.size() || v.at[item] == kNoItem) return std::nullopt;
  return v.at[item];
}

namespace compute {

std::vector<AxisLine> axis_items(std::span<const Line> lines) {
  std::vector<AxisLine> result;
  result.reserve(lines.size());
  for (const Line& line : lines) result.push_back({line.path, line.data.value_or(0), line.item_type});
  return result;
}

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

// The axis plan of a pivot computation.
#include "model_sheet/pivot/compute/plan.h"

#include <algorithm>

namespace model_sheet::pivot {

Plan plan(const PivotTable& table, bool rows, bool caption_row) {
  Plan p;
  p.rows = rows;
  p.fields = rows ? std::span<const AxisField>(table.rows) : std::span<const AxisField>(table.cols);
  const auto n = static_cast<std::uint32_t>(p.fields.size());
  for (std::uint32_t i = 0; i < n; ++i) p.entries.push_back(Entry::Field{i});

  const ValuesAxis here = rows ? ValuesAxis::Rows : ValuesAxis::Columns;
  if (table.values.size() >= 2 && table.options.values_in == here) {
    const auto& at = table.options.values_position;
    // An unset position, or one beyond the number of fields, puts the values entry last.
    const std::uint32_t pos = at && *at <= n ? *at : n;
    p.entries.insert(p.entries.begin() + pos, Entry::Values{});
  }

  const std::size_t m = p.entries.size();
  p.slots.resize(m);
  p.indents.resize(m);
  p.layouts.resize(m);
  p.field_below.resize(m);
  p.values_below.resize(m);

  auto layout_of = [&](const Entry& e) -> std::optional<PivotLayout> {
    if (const auto* f = std::get_if<Entry::Field>(&e)) return p.fields[f->index].layout;
    return std::nullopt;
  };
  std::vector<std::uint64_t> indent(m, 0);
  for (std::size_t i = 0; i < m; ++i) {
    // Column entries each take a header row, one below the other, shifted down by one when a
    // caption row stands above them.
    if (!rows) {
      p.layouts[i] = PivotLayout::Tabular;
      p.slots[i] = static_cast<std::uint32_t>(i) + (caption_row ? 1 : 0);
      continue;
    }
    const auto own = layout_of(p.entries[i]);
    // The values entry has no layout of its own: it takes that of the entry before it, or compact
    // when it comes first.
    p.layouts[i] = own ? *own : i == 0 ? PivotLayout::Compact : p.layouts[i - 1];
    if (i == 0) continue;
    // The layout of the entry before decides the place. Compact, compact, tabular, compact gives
    // slots 0, 0, 0, 1 and indents 0, 1, 2, 0.
    if (p.layouts[i - 1] == PivotLayout::Compact) {
      p.slots[i] = p.slots[i - 1];
      indent[i] = indent[i - 1] + 1;
    } else {
      p.slots[i] = p.slots[i - 1] + 1;
    }
  }
  const std::uint64_t step = table.options.compact_rows_indent;
  for (std::size_t i = 0; i < m; ++i) {
    // The indent is stored in one byte, so it is capped at 255 rather than wrapping.
    p.indents[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(indent[i] * step, 255));
  }

  bool field_after = false, values_after = false;
  // Walking from the end lets each entry record what follows it before it counts itself.
  for (std::size_t i = m; i-- > 0;) {
    p.field_below[i] = field_after;
    p.values_below[i] = values_after;
    if (std::holds_alternative<Entry::Field>(p.entries[i])) field_after = true;
    else values_after = true;
  }
  return p;
}

}  // namespace model_sheet::pivot

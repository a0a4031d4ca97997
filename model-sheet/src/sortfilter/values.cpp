// The filter menus' queries: the distinct shown values of a filter column
// with their counts and dates, in sort order, and the distinct fills, font
// colours and icons along one line of a range.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine_formula/eval/clock.h"
#include "engine_formula/value/text.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

struct Entry {
  FilterValue value;
  SortValue order;
};

// No colour (absent or automatic) keys apart from every RGB.
constexpr std::uint64_t kNoColor = std::uint64_t{1} << 32;

std::uint64_t color_key(const std::optional<core_model::Color>& c) {
  const auto rgb = sortfilter::resolved_rgb(c);
  return rgb ? *rgb : kNoColor;
}

}  // namespace

std::expected<std::vector<FilterValue>, Error> Workbook::filter_values(SheetId sheet, std::uint32_t col) const {
  const std::optional<AutoFilter>& filter = auto_filter(sheet);
  if (!filter) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  return filter_values_of(sheet, *filter, col);
}

std::expected<std::vector<FilterValue>, Error> Workbook::table_filter_values(SheetId sheet, std::uint32_t table,
                                                                             std::uint32_t col) const {
  const std::optional<TableHit> hit = this->table(table);
  if (!hit || hit->sheet != sheet) return std::unexpected(Error::with_id(Error::Kind::UnknownTable, table));
  if (!hit->table->auto_filter) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  const AutoFilter copy = *hit->table->auto_filter;
  return filter_values_of(sheet, copy, col);
}

std::expected<std::vector<FilterValue>, Error> Workbook::filter_values_of(SheetId sheet, const AutoFilter& filter,
                                                                          std::uint32_t col) const {
  if (!filter.contains_col(col)) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  const MatcherList list = matchers(sheet, filter, engine_formula::eval::default_now());
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> by_key;
  const std::optional<UsedRange> used = used_range(sheet);
  if (used && filter.r0 < engine_formula::LAST_ROW && filter.r0 + 1 <= std::min(filter.r1, used->last_row)) {
    const std::uint32_t last = std::min(filter.r1, used->last_row);
    for (std::uint32_t row = filter.r0 + 1;; ++row) {
      if (row_passes(sheet, list, row, col)) {
        const CellCoord cell{sheet, row, col};
        const engine_formula::Value v = value(cell);
        std::string shown = v.is_empty() ? std::string() : display_text(cell);
        std::string key = engine_formula::value::to_lower_full(shown);
        const auto [it, fresh] = by_key.try_emplace(std::move(key), entries.size());
        if (!fresh) {
          ++entries[it->second].value.count;
        } else {
          Entry e;
          if (const auto d = cell_date(cell, v))
            e.value.date = std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(d->year),
                                                        static_cast<std::uint32_t>(d->month),
                                                        static_cast<std::uint32_t>(d->day)};
          e.order = shown.empty() ? SortValue(SortValue::Blank{}) : SortValue::of(v, SortKind::Auto);
          e.value.display = std::move(shown);
          e.value.count = 1;
          entries.push_back(std::move(e));
        }
      }
      if (row == last) break;
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const auto o = sortfilter::compare_for_sort(a.order, b.order, true, false);
    if (o != 0) return o < 0;
    return sortfilter::compare_text(a.value.display, b.value.display, false) < 0;
  });
  std::vector<FilterValue> out;
  out.reserve(entries.size());
  for (Entry& e : entries) out.push_back(std::move(e.value));
  return out;
}

LineColors Workbook::line_colors(const RangeRef& range, std::uint32_t line, bool columns) const {
  LineColors out;
  const std::optional<UsedRange> used = used_range(range.sheet);
  const std::uint32_t last_used = used ? (columns ? used->last_col : used->last_row) : 0;
  const std::uint32_t first = columns ? range.c0 : range.r0;
  const std::uint32_t last = std::min(columns ? range.c1 : range.r1, last_used);
  if (first > last) return out;
  // Conditional formats over the one line read, inside the range.
  sortfilter::CfMap cf;
  const bool inside = columns ? (range.r0 <= line && line <= range.r1) : (range.c0 <= line && line <= range.c1);
  if (inside) {
    const CellRect cells = columns ? CellRect{line, first, line, last} : CellRect{first, line, last, line};
    cf = cf_map(range.sheet, std::span<const CellRect>(&cells, 1));
  }
  std::unordered_set<std::uint64_t> fills, fonts, icons;
  for (std::uint32_t x = first;; ++x) {
    const CellCoord cell = columns ? CellCoord{range.sheet, line, x} : CellCoord{range.sheet, x, line};
    const CellLook look = cell_look(cell, sortfilter::cf_at(cf, cell.row, cell.col));
    if (fills.insert(color_key(look.fill)).second) out.fills.push_back(look.fill);
    if (fonts.insert(color_key(look.font)).second) out.fonts.push_back(look.font);
    if (look.icon && icons.insert((std::uint64_t{static_cast<std::uint8_t>(look.icon->set)} << 8) | look.icon->icon).second)
      out.icons.emplace_back(look.icon->set, look.icon->icon);
    if (x == last) break;
  }
  return out;
}

}  // namespace model_sheet

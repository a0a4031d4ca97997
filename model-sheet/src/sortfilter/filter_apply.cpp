// Setting, growing and applying filters: the matchers of a filter over its
// data rows, the row test, and the row writes of one operation gathered and
// checked before one engine batch writes them.
#include <algorithm>
#include <cmath>

#include "engine_formula/eval/clock.h"
#include "model_sheet/sortfilter/matcher.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_ROW;

bool is_dimension(double v) noexcept { return std::isfinite(v) && v >= 0; }

}  // namespace

sortfilter::RowSpan Workbook::data_rows(SheetId sheet, const AutoFilter& filter) const {
  std::uint32_t last = 0;
  if (const auto used = used_range(sheet)) last = used->last_row;
  // A row a filter hid stays within reach after its contents went.
  const auto& rows = sheet_data(sheet).rows;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (it->first <= last) break;
    if (it->second.filtered) {
      last = it->first;
      break;
    }
  }
  if (filter.r0 >= LAST_ROW) return std::nullopt;
  const std::uint32_t first = filter.r0 + 1, end = std::min(filter.r1, last);
  if (first > end) return std::nullopt;
  return std::pair{first, end};
}

MatcherList Workbook::matchers(SheetId sheet, const AutoFilter& filter, double now) const {
  MatcherList out;
  out.reserve(filter.columns.size());
  const sortfilter::RowSpan span = data_rows(sheet, filter);
  for (const FilterColumn& fc : filter.columns) {
    std::vector<double> numbers;
    const bool wants_numbers = std::holds_alternative<sortfilter::Filter::Top10>(fc.filter) ||
                               std::holds_alternative<sortfilter::Filter::Dynamic>(fc.filter);
    if (span && wants_numbers) {
      CellWalk walk = cells_in(RangeRef(sheet, span->first, fc.col, span->second, fc.col));
      while (const auto item = walk.next()) {
        if (item->content->is_empty()) continue;
        const engine_formula::Value v = value(item->coord);
        if (const double* n = v.if_number()) numbers.push_back(*n);
      }
    }
    Matcher m = Matcher::make(fc.filter, numbers, now);
    // Conditional formats over the cells the test reads: the column's data
    // rows.
    if (span) {
      const CellRect cells{span->first, fc.col, span->second, fc.col};
      if (auto* c = std::get_if<Matcher::Color>(&m)) c->cf = cf_map(sheet, std::span<const CellRect>(&cells, 1));
      if (auto* i = std::get_if<Matcher::Icon>(&m)) i->cf = cf_map(sheet, std::span<const CellRect>(&cells, 1));
    }
    out.emplace_back(fc.col, std::move(m));
  }
  return out;
}

bool Workbook::row_passes(SheetId sheet, const MatcherList& list, std::uint32_t row,
                          std::optional<std::uint32_t> skip) const {
  for (const auto& [col, m] : list) {
    if (skip && *skip == col) continue;
    const CellCoord cell{sheet, row, col};
    const engine_formula::Value v = value(cell);
    const std::string text = m.reads_text() && !v.is_empty() ? display_text(cell) : std::string();
    if (!m.matches(*this, cell, v, text)) return false;
  }
  return true;
}

std::expected<void, Error> Workbook::set_filter_column(SheetId sheet, std::uint32_t col,
                                                       std::optional<sortfilter::Filter> filter) {
  const std::optional<AutoFilter>& current = auto_filter(sheet);
  if (!current) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  if (!current->contains_col(col)) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  AutoFilter copy = *current;
  std::erase_if(copy.columns, [&](const FilterColumn& c) { return c.col == col; });
  if (filter) copy.columns.push_back(FilterColumn{col, std::move(*filter)});
  return set_auto_filter(sheet, std::move(copy));
}

std::expected<bool, Error> Workbook::grow_auto_filter(SheetId sheet, std::uint32_t row, std::uint32_t col) {
  const std::optional<AutoFilter>& filter = auto_filter(sheet);
  if (!filter || filter->r1 >= LAST_ROW || row != filter->r1 + 1 || !filter->contains_col(col)) return false;
  if (value(CellCoord{sheet, row, col}).is_empty()) return false;
  AutoFilter grown = *filter;
  grown.r1 = row;
  if (auto done = set_auto_filter(sheet, std::move(grown)); !done) return std::unexpected(std::move(done.error()));
  return true;
}

std::expected<FilterChange, Error> Workbook::apply_auto_filter(SheetId sheet) {
  const std::optional<AutoFilter>& filter = auto_filter(sheet);
  if (!filter) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  const AutoFilter copy = *filter;
  return apply_filter(sheet, copy);
}

// A table of another sheet is no table of this one.
std::expected<FilterChange, Error> Workbook::apply_table_filter(SheetId sheet, std::uint32_t table) {
  const std::optional<TableHit> hit = this->table(table);
  if (!hit || hit->sheet != sheet) return std::unexpected(Error::with_id(Error::Kind::UnknownTable, table));
  if (!hit->table->auto_filter) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  const AutoFilter copy = *hit->table->auto_filter;
  return apply_filter(sheet, copy);
}

std::expected<void, Error> Workbook::set_table_filter_column(SheetId sheet, std::uint32_t table, std::uint32_t col,
                                                             std::optional<sortfilter::Filter> filter) {
  const std::optional<TableHit> hit = this->table(table);
  if (!hit || hit->sheet != sheet) return std::unexpected(Error::with_id(Error::Kind::UnknownTable, table));
  std::vector<tables::Table> list = tables(sheet).to_vector();
  tables::Table& t = list[static_cast<std::size_t>(hit->table - tables(sheet).get().data())];
  if (!t.auto_filter) return std::unexpected(Error::of(Error::Kind::NoAutoFilter));
  AutoFilter& f = *t.auto_filter;
  if (!f.contains_col(col)) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  std::erase_if(f.columns, [&](const FilterColumn& c) { return c.col == col; });
  if (filter) f.columns.push_back(FilterColumn{col, std::move(*filter)});
  std::stable_sort(f.columns.begin(), f.columns.end(),
                   [](const FilterColumn& a, const FilterColumn& b) { return a.col < b.col; });
  if (auto stored = set_tables(sheet, std::move(list)); !stored) return std::unexpected(std::move(stored.error()));
  return {};
}

std::expected<FilterChange, Error> Workbook::apply_filter(SheetId sheet, const AutoFilter& filter) {
  // The matchers own what they test against, and the filter is copied, so
  // the row writes below cannot pull anything from under them.
  const AutoFilter copy = filter;
  const MatcherList list = matchers(sheet, copy, engine_formula::eval::default_now());
  std::vector<std::pair<std::uint32_t, RowInfo>> changes;
  if (const sortfilter::RowSpan span = data_rows(sheet, copy)) {
    // The rows ascend: one cursor over the sheet's entries, no search a row.
    const auto& entries = sheet_data(sheet).rows;
    auto at = entries.lower_bound(span->first);
    const RowInfo none{};
    for (std::uint32_t row = span->first;; ++row) {
      while (at != entries.end() && at->first < row) ++at;
      const RowInfo before = at != entries.end() && at->first == row ? at->second : none;
      RowInfo after = before;
      if (row_passes(sheet, list, row, std::nullopt)) {
        after.hidden = before.hidden && !before.filtered;
        after.filtered = false;
      } else {
        after.hidden = true;
        after.filtered = !(before.hidden && !before.filtered);
      }
      if (after.hidden != before.hidden || after.filtered != before.filtered) changes.emplace_back(row, after);
      if (row == span->second) break;
    }
  }
  return set_rows_batch(sheet, changes);
}

std::expected<FilterChange, Error> Workbook::show_filtered_rows(SheetId sheet, std::uint32_t first,
                                                                std::uint32_t last) {
  std::vector<std::pair<std::uint32_t, RowInfo>> changes;
  if (first <= last) {
    const auto& rows = sheet_data(sheet).rows;
    for (auto it = rows.lower_bound(first); it != rows.end() && it->first <= last; ++it) {
      if (!it->second.filtered) continue;
      RowInfo shown = it->second;
      shown.hidden = false;
      shown.filtered = false;
      changes.emplace_back(it->first, shown);
    }
  }
  return set_rows_batch(sheet, changes);
}

// What set_row_info does for each entry of a checked, ascending list, in
// one pass over the sheet's rows and one engine call per run of adjacent
// rows sharing a hidden state: a filter hides or shows most rows of a long
// table, and one map search and one engine call a row dominated the batch.
std::optional<Error> Workbook::write_row_runs(SheetId sheet,
                                              std::span<const std::pair<std::uint32_t, RowInfo>> changes) {
  auto data = sheet_data_mut(sheet);
  if (!data) return std::move(data.error());
  std::vector<std::pair<std::uint32_t, RowInfo>> fixed;
  std::span<const std::pair<std::uint32_t, RowInfo>> stored = changes;
  // A row shown is never stored as filtered (as set_row_info keeps it).
  if (std::ranges::any_of(changes, [](const auto& e) { return e.second.filtered && !e.second.hidden; })) {
    fixed.assign(changes.begin(), changes.end());
    for (auto& [row, info] : fixed) info.filtered = info.filtered && info.hidden;
    stored = fixed;
  }
  (*data)->set_rows(stored);
  using engine_formula::RowHidden;
  const auto state_of = [](const RowInfo& info) -> std::optional<RowHidden> {
    if (!info.hidden) return std::nullopt;
    return info.filtered ? RowHidden::Filtered : RowHidden::Manual;
  };
  for (std::size_t i = 0; i < stored.size();) {
    const std::optional<RowHidden> state = state_of(stored[i].second);
    std::size_t j = i + 1;
    while (j < stored.size() && stored[j].first == stored[j - 1].first + 1 && state_of(stored[j].second) == state) ++j;
    auto r = engine.set_rows_hidden(sheet, stored[i].first, stored[j - 1].first, state);
    if (!r) return Error(std::move(r.error()));
    i = j;
  }
  return std::nullopt;
}

std::expected<FilterChange, Error> Workbook::set_rows_batch(
    SheetId sheet, std::span<const std::pair<std::uint32_t, RowInfo>> changes) {
  // Every entry is checked before the first write (the checks of
  // set_row_info, in its order), so a refused batch changes nothing.
  for (const auto& [row, info] : changes) {
    if (row > LAST_ROW) return std::unexpected(Error::out_of_range());
    if (info.height && !is_dimension(*info.height)) return std::unexpected(Error::invalid_dimension(*info.height));
    if (info.style && *info.style >= styles.len()) return std::unexpected(Error::unknown_style(*info.style));
  }
  FilterChange out;
  if (changes.empty()) return out;
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  out.rows.reserve(changes.size());
  begin_batch();
  std::optional<Error> failed;
  const bool ascending = std::ranges::adjacent_find(changes, std::ranges::greater_equal{},
                                                    [](const auto& e) { return e.first; }) == changes.end();
  if (ascending) {
    failed = write_row_runs(sheet, changes);
    if (!failed) for (const auto& entry : changes) out.rows.push_back(entry.first);
  } else {
    for (const auto& [row, info] : changes) {
      auto r = set_row_info(sheet, row, info);
      if (!r) {
        failed = std::move(r.error());
        break;
      }
      out.rows.push_back(row);
    }
  }
  out.recalc = end_batch();
  if (failed) return std::unexpected(std::move(*failed));
  return out;
}

std::expected<void, Error> Workbook::settle_filtered_rows(SheetId sheet) {
  std::vector<std::pair<std::uint32_t, RowInfo>> changes;
  const auto& rows = sheet_data(sheet).rows;
  // Each hidden row of the filter's data rows whose filtered mark is not
  // `filtered` takes it when the filter's verdict on the row says so.
  const auto settle = [&](const AutoFilter& filter, bool filtered) {
    const MatcherList list = matchers(sheet, filter, engine_formula::eval::default_now());
    const sortfilter::RowSpan span = data_rows(sheet, filter);
    if (!span) return;
    for (auto it = rows.lower_bound(span->first); it != rows.end() && it->first <= span->second; ++it) {
      if (!it->second.hidden || it->second.filtered == filtered) continue;
      if (row_passes(sheet, list, it->first, std::nullopt) == filtered) continue;
      RowInfo settled = it->second;
      settled.filtered = filtered;
      changes.emplace_back(it->first, settled);
    }
  };
  // The sheet's rows under its filter were read as filtered: those it shows
  // were hidden by the user.
  if (const std::optional<AutoFilter>& filter = auto_filter(sheet); filter && !filter->columns.empty()) {
    const AutoFilter copy = *filter;
    settle(copy, false);
  }
  for (const tables::Table& t : tables(sheet).get()) {
    if (!t.auto_filter || t.auto_filter->columns.empty()) continue;
    const AutoFilter copy = *t.auto_filter;
    settle(copy, true);
  }
  std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto done = set_rows_batch(sheet, changes);
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

}  // namespace model_sheet

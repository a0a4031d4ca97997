// Pivot chart data from a computed output, and the workbook's sync that
// writes it into every chart bound to a pivot table, keeping each series'
// formatting at its position.
#include "model_sheet/pivot/pchart.h"

#include <algorithm>
#include <string>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/names/names.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {
namespace pivot::pchart {

namespace {

using core_model::chart::ChartValue;
using core_model::chart::ChartValues;
using core_model::chart::DataRef;
using core_model::chart::TextSource;

constexpr std::uint8_t kItemLine = 12;

std::string display(const PivotCell& cell) {
  const std::optional<std::string_view> code =
      cell.number_format ? std::optional<std::string_view>(*cell.number_format) : std::nullopt;
  return numfmt::format_cell(cell.value, code).text;
}

bool consecutive(std::span<const std::uint32_t> rows) {
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i] != rows[i - 1] + 1) return false;
  return true;
}

bool extends(const AxisLine& parent, const AxisLine& next) {
  if (next.item_type != kItemLine || next.path.size() <= parent.path.size()) return false;
  return std::equal(parent.path.begin(), parent.path.end(), next.path.begin());
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += " - ";
    out += parts[i];
  }
  return out;
}

// The labels of every row down to each leaf row, carried from one leaf to
// the next, so a parent label on a row of its own still heads its children.
ChartValues literal_categories(const PivotOutput& out, std::span<const std::uint32_t> leaf_rows) {
  const std::uint64_t bc = out.body_rect.c0;
  const std::uint64_t last_col = bc + out.label_cols;
  std::vector<std::string> path;
  std::vector<ChartValue> texts;
  texts.reserve(leaf_rows.size());
  std::uint64_t scan = std::uint64_t{out.body_rect.r0} + out.header_rows;
  for (const std::uint32_t r : leaf_rows) {
    for (; scan <= r; ++scan)
      for (std::uint64_t c = bc; c < last_col; ++c) {
        const auto cell = out.cell(static_cast<std::uint32_t>(scan), static_cast<std::uint32_t>(c));
        if (!cell || cell->role != CellRole::RowLabel) continue;
        if (cell->level <= path.size()) path.resize(cell->level);
        path.push_back(display(*cell));
      }
    texts.push_back(ChartValue::text(join(path)));
  }
  return ChartValues(std::move(texts));
}

// Categories in levels, for row labels more than one level deep: the leaf
// labels, and per level around them (nearest first) the label of each group
// where it starts, as a file's multi-level cache holds them. A group starts
// where the labels down to its level change; a leaf whose path ends above
// the innermost level (a collapsed item) stands for itself at the levels
// below its own. Where each level has a label column of its own and the
// leaf rows are consecutive, the reference covers those columns of the leaf
// rows, whose cells hold the same levels; otherwise (parents on rows of
// their own, as in the compact and outline forms) no range of cells holds
// them, and the reference names none ("#REF!"), so every reader, ours too,
// takes the levels it holds.
std::optional<DataRef> levelled_categories(const PivotOutput& out, std::span<const std::uint32_t> leaf_rows,
                                           const std::string& prefix) {
  const std::uint64_t bc = out.body_rect.c0;
  const std::uint64_t last_col = bc + out.label_cols;
  const std::uint64_t first = std::uint64_t{out.body_rect.r0} + out.header_rows;
  const auto label_at = [&](std::uint64_t r, std::uint64_t c) {
    return out.cell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
  };
  std::size_t depth = 0;
  for (std::uint64_t r = first; r <= leaf_rows.back(); ++r)
    for (std::uint64_t c = bc; c < last_col; ++c)
      if (const auto cell = label_at(r, c); cell && cell->role == CellRole::RowLabel)
        depth = std::max<std::size_t>(depth, std::size_t{cell->level} + 1);
  if (depth < 2) return std::nullopt;

  const std::size_t n = leaf_rows.size();
  std::vector<std::string> path;
  std::size_t stable = 0;  // how much of the path is unchanged since the last leaf
  std::vector<ChartValue> labels;
  labels.reserve(n);
  std::vector<std::vector<ChartValues::Point>> groups(depth - 1);  // outermost first
  std::uint64_t scan = first;
  for (std::size_t k = 0; k < n; ++k) {
    for (; scan <= leaf_rows[k]; ++scan)
      for (std::uint64_t c = bc; c < last_col; ++c) {
        const auto cell = label_at(scan, c);
        if (!cell || cell->role != CellRole::RowLabel) continue;
        if (cell->level <= path.size()) path.resize(cell->level);
        stable = std::min(stable, path.size());
        path.push_back(display(*cell));
      }
    if (path.empty()) path.emplace_back();
    for (std::size_t j = 0; j + 1 < depth; ++j) {
      if (k > 0 && j < stable && j + 1 < path.size()) continue;
      const std::string& text = path[std::min(j, path.size() - 1)];
      if (!text.empty()) groups[j].push_back({k, ChartValue::text(text)});
    }
    labels.push_back(ChartValue::text(path.back()));
    stable = path.size();
  }
  std::vector<ChartValues> outer;
  outer.reserve(groups.size());
  for (std::size_t j = groups.size(); j-- > 0;) outer.push_back(ChartValues::from_points(n, std::move(groups[j])));
  const bool cells_hold_them = consecutive(leaf_rows) && out.label_cols == depth;
  std::string formula = cells_hold_them ? prefix + names::abs_area(leaf_rows.front(), static_cast<std::uint32_t>(bc),
                                                                   leaf_rows.back(), static_cast<std::uint32_t>(last_col - 1))
                                        : std::string("#REF!");
  DataRef ref = DataRef::ref(std::move(formula), ChartValues(std::move(labels)));
  ref.as_ref()->outer_levels = std::move(outer);
  return ref;
}

TextSource series_name(const PivotOutput& out, std::uint32_t col, const std::string& prefix,
                       std::string_view col_header_caption) {
  const std::uint32_t br = out.body_rect.r0;
  const std::uint64_t end = std::uint64_t{br} + out.header_rows;
  std::vector<std::uint32_t> label_rows;
  std::vector<std::string> texts;
  for (std::uint64_t h = br; h < end; ++h) {
    const auto cell = out.cell(static_cast<std::uint32_t>(h), col);
    if (!cell || cell->role != CellRole::ColLabel) continue;
    label_rows.push_back(static_cast<std::uint32_t>(h));
    texts.push_back(display(*cell));
  }
  if (label_rows.size() == 1)
    return TextSource::ref(prefix + names::abs_area(label_rows[0], col, label_rows[0], col));
  if (label_rows.size() > 1) return TextSource::literal(join(texts));
  for (std::uint64_t h = end; h-- > br;) {
    const auto cell = out.cell(static_cast<std::uint32_t>(h), col);
    if (!cell || cell->role != CellRole::Header) continue;
    std::string text = display(*cell);
    if (text.empty() || text == col_header_caption) break;
    return TextSource::literal(std::move(text));
  }
  return TextSource::literal("Total");
}

DataRef series_values(const PivotOutput& out, std::uint32_t col, std::span<const std::uint32_t> leaf_rows,
                      bool refs, const std::string& prefix) {
  if (leaf_rows.empty()) return DataRef::literal(ChartValues());
  if (refs) return DataRef::ref(prefix + names::abs_area(leaf_rows.front(), col, leaf_rows.back(), col));
  std::vector<ChartValue> values;
  values.reserve(leaf_rows.size());
  for (const std::uint32_t r : leaf_rows) {
    const auto cell = out.cell(r, col);
    const double* x = cell ? cell->value.if_number() : nullptr;
    values.push_back(x ? ChartValue::number(*x) : ChartValue::blank());
  }
  return DataRef::literal(ChartValues(std::move(values)));
}

}  // namespace

std::vector<std::uint32_t> leaves(std::span<const AxisLine> lines) {
  std::vector<std::uint32_t> out;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (lines[j].item_type != kItemLine) continue;
    if (j + 1 < lines.size() && extends(lines[j], lines[j + 1])) continue;
    out.push_back(static_cast<std::uint32_t>(j));
  }
  return out;
}

ChartData chart_data_of(const PivotOutput& out, std::string_view sheet, std::string_view col_header_caption) {
  ChartData data;
  const std::string prefix = names::sheet_prefix(sheet);
  const std::uint64_t first_row = std::uint64_t{out.body_rect.r0} + out.header_rows;
  const std::uint64_t first_col = std::uint64_t{out.body_rect.c0} + out.label_cols;

  // Leaf positions past the sheet cannot be cells of the output; they are
  // left out rather than wrapped.
  std::vector<std::uint32_t> rows;
  for (const std::uint32_t j : leaves(out.row_lines))
    if (first_row + j <= kLastSheetRow) rows.push_back(static_cast<std::uint32_t>(first_row + j));
  const bool refs = consecutive(rows);

  if (out.label_cols > 0 && !rows.empty()) {
    const std::uint32_t bc = out.body_rect.c0;
    if (refs && out.label_cols == 1 && out.row_fields.size() < 2)
      data.categories = DataRef::ref(prefix + names::abs_area(rows.front(), bc, rows.back(), bc));
    else if (auto levels = levelled_categories(out, rows, prefix))
      data.categories = std::move(*levels);
    else
      data.categories = DataRef::literal(literal_categories(out, rows));
  }

  for (const std::uint32_t j : leaves(out.col_lines)) {
    if (data.series.size() == kMaxChartSeries || first_col + j > kLastSheetCol) break;
    const auto col = static_cast<std::uint32_t>(first_col + j);
    data.series.emplace_back(series_name(out, col, prefix, col_header_caption),
                             series_values(out, col, rows, refs, prefix));
  }
  return data;
}

}  // namespace pivot::pchart

void Workbook::sync_pivot_charts() {
  for (const SheetId sheet : pivots::live_sheets(*this)) {
    const std::vector<ChartObject>& list = charts(sheet);
    for (std::size_t at = 0; at < list.size(); ++at) {
      if (!list[at].pivot) continue;
      const auto found = pivot(*list[at].pivot);
      if (!found) continue;
      const auto& outputs = sheet_data(found->first).pivot_outputs;
      const auto output = outputs.find(found->second->id);
      // A table kept as file XML has no lines to chart: its chart keeps the
      // data the file gave it.
      if (output == outputs.end() || output->second.blank_block) continue;
      const auto name = engine.sheet_name(found->first);
      if (!name) continue;
      pivot::pchart::ChartData data =
          pivot::pchart::chart_data_of(output->second, *name, found->second->options.col_header_caption);

      core_model::chart::Chart& chart = sheets_[sheet.id].charts[at].chart;
      chart.categories = std::move(data.categories);
      std::vector<core_model::chart::Series> series;
      series.reserve(data.series.size());
      for (std::size_t i = 0; i < data.series.size(); ++i) {
        // Formats belong to the position: series i keeps what the user gave
        // series i, whatever item it now shows.
        core_model::chart::Series s = i < chart.series.size() ? std::move(chart.series[i]) : core_model::chart::Series{};
        s.name = std::move(data.series[i].first);
        s.values = std::move(data.series[i].second);
        s.categories.reset();
        series.push_back(std::move(s));
      }
      chart.series = std::move(series);
    }
  }
}

}  // namespace model_sheet

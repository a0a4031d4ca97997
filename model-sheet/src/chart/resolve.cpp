// Chart data resolution: a reference formula to the values and display
// texts of its cells, and whole charts to the series, categories, names,
// titles and extras that the front end draws. References that do not
// resolve fall back on their caches.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/workbook/workbook.h"
#include "chart/cell_set.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
namespace cm = core_model::chart;
using chart::ResolvedRef;

// The visible lines of first..last: all of them, or those whose settings
// are not hidden, read from the line map once in one pass.
template <class Lines>
std::vector<std::uint32_t> lines(const Lines& infos, std::uint32_t first,
                                 std::uint32_t last, bool skip_hidden) {
  std::vector<std::uint32_t> out;
  out.reserve(std::uint64_t{last} - first + 1);
  auto it = skip_hidden ? infos.lower_bound(first) : infos.end();
  // The counter is 64 bits wide because a 32-bit one would wrap round and never end when last is
  // the largest 32-bit value.
  for (std::uint64_t i = first; i <= last; ++i) {
    const auto line = static_cast<std::uint32_t>(i);
    while (it != infos.end() && it->first < line) ++it;
    if (it != infos.end() && it->first == line && it->second.hidden) continue;
    out.push_back(line);
  }
  return out;
}

ResolvedRef literal_values(const cm::ChartValues& values) {
  ResolvedRef out;
  out.values.reserve(values.size());
  for (const cm::ChartValue& v : values) out.values.emplace_back(v, chart::value_text(v));
  return out;
}

// Empty texts are skipped before the separator is added, so a gap leaves no double space: "Q1",
// "", "Sales" gives "Q1 Sales".
std::string join_texts(const ResolvedRef& r) {
  std::string out;
  for (const auto& [value, text] : r.values) {
    if (text.empty()) continue;
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

bool drawn_as_scatter(const cm::Chart& c, const cm::Series& s) {
  const cm::ChartKind* kind = &c.kind;
  // In a combo chart the series' own kind decides. A combo series without one keeps the chart's
  // kind, which is Combo, and so does not count as a scatter.
  if (std::holds_alternative<cm::ChartKind::Combo>(c.kind.value) && s.kind) kind = &*s.kind;
  return std::holds_alternative<cm::ChartKind::Scatter>(kind->value);
}

std::optional<double> number_entry(const cm::ChartValue& v) {
  if (const double* d = v.as_number()) return *d;
  return std::nullopt;
}

}  // namespace

namespace chart {

// Booleans become text, so they count as text wherever a chart asks whether its entries are
// numbers. An array is reduced to a scalar and converted again, and whatever none of the tests
// accepts becomes a blank.
ChartValue chart_value(const ef::Value& v) {
  if (const double* d = v.if_number()) return ChartValue::number(*d);
  if (const std::string* t = v.if_text()) return ChartValue::text(*t);
  if (const bool* b = v.if_bool()) return ChartValue::text(*b ? "TRUE" : "FALSE");
  if (v.is_array()) return chart_value(v.into_scalar());
  return ChartValue::blank();
}

std::string value_text(const ChartValue& v) {
  if (const double* d = v.as_number()) return numfmt::format_cell(ef::Value::number(*d), std::nullopt).text;
  if (const std::string* t = v.as_text()) return *t;
  return {};
}

// Gives nothing when the target sheet is not found or has no name, or when the area exceeds
// max_cells. An area whose lines are all hidden still succeeds, with empty lists.
std::optional<RefCells> ref_cells(const Workbook& wb, const ef::Reference& ref, ef::SheetId host, bool skip_hidden,
                                  std::uint64_t max_cells) {
  const std::optional<ef::SheetId> target = target_sheet(wb.engine, ref, host);
  if (!target || !wb.engine.sheet_name(*target)) return std::nullopt;
  const ef::SheetId sheet = *target;
  const UsedRange used = wb.used_range(sheet).value_or(UsedRange{});

  auto [r0, c0, r1, c1] = covered_rect(ref);
  // The end is cut back to the used area so that a whole-column reference stays small: rows 0 to
  // 1048575 on a sheet last used at row 9 become 0 to 9. Taking the maximum with the start keeps
  // at least one line, so a reference starting at row 50 there yields row 50 alone and the
  // subtraction below cannot wrap.
  r1 = std::min(r1, std::max(used.last_row, r0));
  c1 = std::min(c1, std::max(used.last_col, c0));
  // The size is measured after the cut but before hidden lines are removed, so hiding rows does
  // not change whether a reference resolves.
  if ((std::uint64_t{r1} - r0 + 1) * (std::uint64_t{c1} - c0 + 1) > max_cells) return std::nullopt;
  return RefCells{sheet, lines(wb.rows(sheet), r0, r1, skip_hidden), lines(wb.cols(sheet), c0, c1, skip_hidden)};
}

}  // namespace chart

// Cells are read row by row, and columns tells the caller where each row ends in the flat list.
// Nothing is returned if the text does not parse, is not a plain reference, or is refused by
// ref_cells. A reference with only hidden cells resolves to an empty list instead, which keeps
// callers from falling back on the cache.
std::optional<ResolvedRef> Workbook::resolve_ref(std::string_view formula, SheetId host, bool skip_hidden) const {
  const std::optional<ef::Expr> expr = chart::parse_ref(formula);
  if (!expr) return std::nullopt;
  const ef::Reference* ref = expr->as<ef::Expr::Reference>();
  if (!ref) return std::nullopt;
  const std::optional<chart::RefCells> cells = chart::ref_cells(*this, *ref, host, skip_hidden, chart::kMaxResolvedCells);
  if (!cells) return std::nullopt;
  const auto& [sheet, rows, cols] = *cells;
  ResolvedRef out;
  out.columns = cols.size();
  out.values.reserve(rows.size() * cols.size());
  bool first = true;
  for (std::uint32_t row : rows) {
    for (std::uint32_t col : cols) {
      const CellCoord cell{sheet, row, col};
      const ef::Value v = value(cell);
      const CellStyle& s = style(cell);
      // The first cell visited supplies the format code even when it is empty or has none; later
      // cells are not searched for one.
      if (first) {
        out.format_code = s.number_format;
        first = false;
      }
      std::string text;
      if (!v.is_empty()) {
        std::optional<std::string_view> code;
        if (s.number_format) code = *s.number_format;
        text = numfmt::format_cell(v, code).text;
      }
      out.values.emplace_back(chart::chart_value(v), std::move(text));
    }
  }
  return out;
}

namespace {

// Categories in levels: the labels, and the text of each level around them
// per category, nearest first.
struct LevelledCategories {
  ResolvedRef labels;
  std::vector<std::vector<std::string>> outer;
};

// A reference's categories in levels: the levels it holds (a pivot chart's,
// whose outer labels stand on rows outside its cells, and a file's whose
// cells are gone), else those of its cells (none: no values).
LevelledCategories levelled_categories(const Workbook& wb, const cm::DataRef::Ref& ref, SheetId host,
                                       bool skip_hidden) {
  LevelledCategories out;
  std::optional<ResolvedRef> resolved;
  // A cache takes precedence here and the cells are not read at all, the reverse of data_values,
  // where the cache is only the fallback.
  if (!ref.cache) resolved = wb.resolve_ref(ref.formula, host, skip_hidden);
  if (resolved) {
    auto levels = cm::category_levels(resolved->values, resolved->columns);
    // Level 0 is left out of the loop because it becomes the labels below; the levels from 1 up
    // keep only their texts.
    for (std::size_t k = 1; k < levels.size(); ++k) {
      std::vector<std::string>& texts = out.outer.emplace_back();
      texts.reserve(levels[k].size());
      for (auto& [value, text] : levels[k]) texts.push_back(std::move(text));
    }
    if (!levels.empty()) out.labels.values = std::move(levels.front());
    out.labels.format_code = std::move(resolved->format_code);
    // The labels are a single column however many columns the reference spans, so the count of the
    // original area must not be carried over.
    out.labels.columns = out.labels.values.empty() ? 0 : 1;
    return out;
  }
  if (ref.cache) out.labels = literal_values(*ref.cache);
  for (const cm::ChartValues& level : ref.outer_levels.value_or(std::vector<cm::ChartValues>{})) {
    std::vector<std::string>& texts = out.outer.emplace_back();
    texts.reserve(level.size());
    for (const cm::ChartValue& v : level) texts.push_back(chart::value_text(v));
  }
  return out;
}

// The values of a data reference: a literal's own, a reference's cells (the
// labels alone of categories in levels), or when those cannot be resolved
// its cache (none: no values).
ResolvedRef data_values(const Workbook& wb, const cm::DataRef& d, SheetId host, bool skip_hidden) {
  // A data reference is either a literal or a reference, so as_ref is dereferenced without a test
  // once the literal is ruled out.
  if (const cm::DataRef::Literal* lit = d.as_literal()) return literal_values(lit->values);
  const cm::DataRef::Ref& ref = *d.as_ref();
  if (ref.is_multi_level()) return levelled_categories(wb, ref, host, skip_hidden).labels;
  if (auto resolved = wb.resolve_ref(ref.formula, host, skip_hidden)) return std::move(*resolved);
  if (ref.cache) return literal_values(*ref.cache);
  return {};
}

std::string source_text(const Workbook& wb, const cm::TextSource& t, SheetId host) {
  if (const auto* lit = std::get_if<cm::TextSource::Literal>(&t.value)) return lit->text;
  const auto& ref = std::get<cm::TextSource::Ref>(t.value);
  // Hidden cells are read too, so hiding the row that holds a name or title does not empty it,
  // even in a chart that plots visible cells only.
  if (auto resolved = wb.resolve_ref(ref.formula, host, false)) return join_texts(*resolved);
  return ref.cache.value_or(std::string());
}

}  // namespace

cm::ResolvedChart Workbook::resolve_chart(const cm::Chart& c, SheetId host) const {
  cm::ResolvedChart out;
  if (std::holds_alternative<cm::ChartKind::Unsupported>(c.kind.value)) return out;
  const bool visible = c.plot_visible_only;
  out.series.reserve(c.series.size());
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    const cm::Series& s = c.series[i];
    cm::ResolvedSeries r;
    ResolvedRef values = data_values(*this, s.values, host, visible);
    // The number of values fixes the length of the categories and x values below, which are padded
    // or cut to n.
    const std::size_t n = values.values.size();
    r.values.reserve(n);
    // Text among the values is plotted as 0 while a blank stays a gap: 5, "n/a", blank gives 5, 0,
    // none. Error bar amounts go through number_entry instead, where text is a gap as well.
    for (const auto& [v, text] : values.values) {
      if (const double* d = v.as_number()) r.values.push_back(*d);
      else if (v.as_text()) r.values.push_back(0.0);
      else r.values.push_back(std::nullopt);
    }
    r.format_code = std::move(values.format_code);

    // A series' own categories come before those of the chart.
    const cm::DataRef* cats = s.categories ? &*s.categories : c.categories ? &*c.categories : nullptr;
    if (cats) {
      ResolvedRef cv;
      // Levelled categories are fetched directly because data_values would return the labels alone
      // and lose the outer levels.
      if (const cm::DataRef::Ref* ref = cats->as_ref(); ref && ref->is_multi_level()) {
        LevelledCategories levelled = levelled_categories(*this, *ref, host, visible);
        r.category_levels = cm::category_groups(levelled.outer, n);
        cv = std::move(levelled.labels);
      } else {
        cv = data_values(*this, *cats, host, visible);
      }
      r.categories.reserve(n);
      // With 3 values and 2 labels the third category is empty; with 5 labels the last two are
      // dropped.
      for (std::size_t k = 0; k < n; ++k) r.categories.push_back(k < cv.values.size() ? cv.values[k].second : "");
      r.category_format_code = std::move(cv.format_code);
      const bool any_text =
          std::any_of(cv.values.begin(), cv.values.end(), [](const auto& p) { return p.first.as_text() != nullptr; });
      const bool any_number =
          std::any_of(cv.values.begin(), cv.values.end(), [](const auto& p) { return p.first.as_number() != nullptr; });
      // Categories serve as x values only if there is a number and no text in the whole list,
      // including entries past n. So 1, blank, 3 gives 1, none, 3, while 1, "b", 3 leaves x_values
      // unset.
      if (!cv.values.empty() && !any_text && any_number) {
        std::vector<std::optional<double>> x;
        x.reserve(n);
        for (std::size_t k = 0; k < n; ++k)
          x.push_back(k < cv.values.size() ? number_entry(cv.values[k].first) : std::nullopt);
        r.x_values = std::move(x);
      }
    } else {
      r.categories.reserve(n);
      for (std::size_t k = 0; k < n; ++k) r.categories.push_back(std::to_string(k + 1));
      // A scatter needs numeric positions, so it gets 1 to n as x values; other kinds have the
      // numbered categories only.
      if (drawn_as_scatter(c, s)) {
        std::vector<std::optional<double>> x;
        x.reserve(n);
        for (std::size_t k = 0; k < n; ++k) x.push_back(static_cast<double>(k + 1));
        r.x_values = std::move(x);
      }
    }
    // The numbered name stands in only for a missing name source. A source that yields empty text
    // leaves the name empty.
    r.name = s.name ? source_text(*this, *s.name, host) : fmt::format("Series{}", i + 1);
    out.series.push_back(std::move(r));
  }
  if (c.title) {
    // A title without text of its own takes the name of the sole series, so this must come after
    // the series are resolved. With several series, or none, the title stays unset.
    if (c.title->text) {
      out.title = source_text(*this, *c.title->text, host);
    } else if (out.series.size() == 1) {
      out.title = out.series.front().name;
    }
  }
  return out;
}

std::expected<cm::ResolvedChart, Error> Workbook::chart_data(SheetId sheet, std::uint32_t id) const {
  const ChartObject* o = chart(sheet, id);
  if (!o) return std::unexpected(Error::with_id(Error::Kind::UnknownChart, id));
  // The sheet that holds the chart is also the host against which its references are resolved.
  return resolve_chart(o->chart, sheet);
}

std::vector<chart::SeriesExtras> Workbook::chart_extras(const cm::Chart& c, SheetId host) const {
  const bool visible = c.plot_visible_only;
  // An absent reference gives no list at all, whereas a reference without values gives an empty
  // list; entries that are not numbers are kept as gaps so that positions still match.
  const auto amounts = [&](const std::optional<cm::DataRef>& d) -> std::optional<std::vector<std::optional<double>>> {
    if (!d) return std::nullopt;
    const ResolvedRef r = data_values(*this, *d, host, visible);
    std::vector<std::optional<double>> out;
    out.reserve(r.values.size());
    for (const auto& [v, text] : r.values) out.push_back(number_entry(v));
    return out;
  };
  std::vector<chart::SeriesExtras> out;
  out.reserve(c.series.size());
  bool any = false;
  for (const cm::Series& s : c.series) {
    chart::SeriesExtras e;
    for (const cm::ErrorBars& bars : s.error_bars) {
      chart::ResolvedErrorBars r;
      if (const auto* custom = std::get_if<cm::ErrorAmount::Custom>(&bars.amount.value)) {
        r.plus = amounts(custom->plus);
        r.minus = amounts(custom->minus);
      }
      // An entry is added even for amounts that are not custom, so the list runs parallel to the
      // series' own error_bars.
      e.error_bars.push_back(std::move(r));
    }
    if (s.data_labels && s.data_labels->range) {
      ResolvedRef r = data_values(*this, *s.data_labels->range, host, visible);
      std::vector<std::string> texts;
      texts.reserve(r.values.size());
      for (auto& [v, text] : r.values) texts.push_back(std::move(text));
      e.label_texts = std::move(texts);
    }
    any = any || !e.error_bars.empty() || e.label_texts;
    out.push_back(std::move(e));
  }
  // The result has one entry per series in chart order, or is empty when no series has extras, so
  // callers must check its size before indexing by series.
  if (!any) out.clear();
  return out;
}

}  // namespace model_sheet

// Compiling a column filter into a Matcher and testing cells against it; the
// criteria of custom filters.
#include "model_sheet/sortfilter/matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine_formula/functions/criteria.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::sortfilter {
namespace {

namespace ev = engine_formula::value;
namespace criteria = engine_formula::functions::criteria;
using engine_formula::Value;

std::unordered_set<std::string> lowered_set(const std::vector<std::string>& values) {
  std::unordered_set<std::string> out;
  out.reserve(values.size());
  for (const std::string& v : values) out.insert(ev::to_lower_full(v));
  return out;
}

bool listed(const std::unordered_set<std::string>& set, const Value& v, std::string_view text) {
  if (set.empty()) return false;
  return set.contains(v.is_empty() ? std::string() : ev::to_lower_full(text));
}

std::optional<double> top_threshold(const Filter::Top10& f, std::span<const double> numbers) {
  if (numbers.empty()) return std::nullopt;
  const double count = static_cast<double>(numbers.size());
  double n = f.percent ? std::max(1.0, std::floor(count * f.value / 100.0)) : std::floor(f.value);
  if (!std::isfinite(n) || n < 1) return std::nullopt;
  const std::size_t index = n >= count ? numbers.size() : static_cast<std::size_t>(n);
  std::vector<double> ranked(numbers.begin(), numbers.end());
  // A stable merge sort: a NaN compares neither way, which it tolerates.
  if (f.top) {
    std::stable_sort(ranked.begin(), ranked.end(), [](double a, double b) { return a > b; });
  } else {
    std::stable_sort(ranked.begin(), ranked.end(), [](double a, double b) { return a < b; });
  }
  return ranked[index - 1];
}

// Knuth-Morris-Pratt: linear in both texts whatever they hold.
bool contains_linear(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  std::vector<std::size_t> fail(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = fail[k - 1];
    if (needle[i] == needle[k]) ++k;
    fail[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != needle[k]) k = fail[k - 1];
    if (text[i] == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

bool holds_wildcard(std::string_view s) noexcept {
  return s.find_first_of("*?~") != std::string_view::npos;
}

}  // namespace

Matcher Matcher::make(const Filter& filter, std::span<const double> numbers, double now) {
  return std::visit(
      [&](const auto& f) -> Matcher {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, Filter::Values>) {
          return Values{lowered_set(f.values)};
        } else if constexpr (std::is_same_v<F, Filter::Custom>) {
          return Custom{f.criteria, f.and_};
        } else if constexpr (std::is_same_v<F, Filter::Top10>) {
          return Top{f.top, top_threshold(f, numbers)};
        } else if constexpr (std::is_same_v<F, Filter::Dynamic>) {
          switch (f.filter) {
            case DynamicFilter::AboveAverage:
            case DynamicFilter::BelowAverage: {
              double sum = 0;
              for (double x : numbers) sum += x;
              const double mean = numbers.empty() ? std::numeric_limits<double>::quiet_NaN()
                                                  : sum / static_cast<double>(numbers.size());
              return Average{f.filter == DynamicFilter::AboveAverage, mean};
            }
            case DynamicFilter::Today: return Day{std::floor(now)};
            case DynamicFilter::Yesterday: return Day{std::floor(now) - 1};
            case DynamicFilter::Tomorrow: return Day{std::floor(now) + 1};
          }
          return Day{std::floor(now)};
        } else if constexpr (std::is_same_v<F, Filter::DateGroups>) {
          return DateGroups{f.groups, lowered_set(f.values)};
        } else if constexpr (std::is_same_v<F, Filter::Color>) {
          return Color{f.font, f.color, {}};
        } else {
          return Icon{f.set, f.icon, {}};
        }
      },
      static_cast<const Filter::variant&>(filter));
}

bool Matcher::reads_text() const noexcept {
  return std::holds_alternative<Values>(*this) || std::holds_alternative<Custom>(*this) ||
         std::holds_alternative<DateGroups>(*this);
}

bool Matcher::matches(const Workbook& wb, const CellCoord& cell, const Value& v, std::string_view text) const {
  const double* n = v.if_number();
  return std::visit(
      [&](const auto& m) -> bool {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Values>) {
          return listed(m.lowered, v, text);
        } else if constexpr (std::is_same_v<M, Custom>) {
          if (m.criteria.empty()) return true;
          for (const Criterion& c : m.criteria) {
            const bool ok = criterion_matches(c, v, text);
            if (m.and_ && !ok) return false;
            if (!m.and_ && ok) return true;
          }
          return m.and_;
        } else if constexpr (std::is_same_v<M, Top>) {
          return n && m.threshold && (m.top ? *n >= *m.threshold : *n <= *m.threshold);
        } else if constexpr (std::is_same_v<M, Average>) {
          return n && (m.above ? *n > m.mean : *n < m.mean);
        } else if constexpr (std::is_same_v<M, Day>) {
          return n && std::floor(*n) == m.day;
        } else if constexpr (std::is_same_v<M, DateGroups>) {
          if (const auto d = wb.cell_date(cell, v)) {
            return std::any_of(m.groups.begin(), m.groups.end(), [&](const DateGroup& g) {
              return g.year == d->year && (!g.month || static_cast<std::int64_t>(*g.month) == d->month) &&
                     (!g.day || static_cast<std::int64_t>(*g.day) == d->day);
            });
          }
          return listed(m.lowered, v, text);
        } else if constexpr (std::is_same_v<M, Color>) {
          const CellLook look = wb.cell_look(cell, cf_at(m.cf, cell.row, cell.col));
          return same_color(m.font ? look.font : look.fill, m.color);
        } else {
          const CellLook look = wb.cell_look(cell, cf_at(m.cf, cell.row, cell.col));
          return look.icon && look.icon->set == m.set && look.icon->icon == m.icon;
        }
      },
      static_cast<const Matcher::variant&>(*this));
}

bool criterion_matches(const Criterion& c, const Value& v, std::string_view shown) {
  const std::string_view t = v.is_empty() ? std::string_view() : shown;
  switch (c.op) {
    case FilterOp::Contains:
    case FilterOp::NotContains:
    case FilterOp::BeginsWith:
    case FilterOp::EndsWith: {
      if (v.is_empty()) return c.op == FilterOp::NotContains;
      // The criterion matches itself only: the folded texts compared
      // directly, which is the escaped pattern's match without its cost.
      const std::string text = criteria::fold_text(t);
      const std::string needle = criteria::fold_text(c.value);
      if (c.op == FilterOp::BeginsWith) return text.starts_with(needle);
      if (c.op == FilterOp::EndsWith) return text.ends_with(needle);
      const bool found = contains_linear(text, needle);
      return c.op == FilterOp::Contains ? found : !found;
    }
    case FilterOp::Eq:
    case FilterOp::Ne:
    case FilterOp::Gt:
    case FilterOp::Ge:
    case FilterOp::Lt:
    case FilterOp::Le: break;
  }
  std::optional<std::partial_ordering> order;
  const std::optional<double> n = ev::parse_number_text(c.value);
  if (n) {
    if (const double* x = v.if_number()) order = *x <=> *n;
  } else if (v.is_text()) {
    const int cmp = ev::to_lower_full(t).compare(ev::to_lower_full(c.value));
    order = cmp < 0 ? std::partial_ordering::less : cmp > 0 ? std::partial_ordering::greater
                                                            : std::partial_ordering::equivalent;
  }
  if (order && *order == std::partial_ordering::unordered) order.reset();
  const auto eq_text = [&] {
    // Without wildcards the pattern is the text itself, folded.
    if (!holds_wildcard(c.value)) return criteria::fold_text(t) == criteria::fold_text(c.value);
    return criteria::wildcard_match(c.value, t);
  };
  switch (c.op) {
    case FilterOp::Eq: return n ? (order && *order == 0) : eq_text();
    case FilterOp::Ne: return n ? !(order && *order == 0) : !eq_text();
    case FilterOp::Gt: return order && *order > 0;
    case FilterOp::Ge: return order && *order >= 0;
    case FilterOp::Lt: return order && *order < 0;
    case FilterOp::Le: return order && *order <= 0;
    case FilterOp::Contains:
    case FilterOp::NotContains:
    case FilterOp::BeginsWith:
    case FilterOp::EndsWith: break;
  }
  return false;
}

}  // namespace model_sheet::sortfilter

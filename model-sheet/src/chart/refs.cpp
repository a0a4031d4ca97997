// Chart references under sheet edits: rows, columns and cells inserted or
// deleted, sheets renamed, duplicated and deleted; and the query for the
// sheets whose charts show any of a set of changed cells.
#include "model_sheet/chart/refs.h"

#include <algorithm>

#include "engine_formula/parser/transform.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
namespace cm = core_model::chart;

// A text that reads "#REF!" at its end, after trimming and one leading "=".
bool is_broken(std::string_view text) {
  std::string_view t = ef::value::trim_unicode(text);
  if (!t.empty() && t.front() == '=') t.remove_prefix(1);
  return t.ends_with("#REF!");
}

bool values_broken(const cm::Series& s) {
  const cm::DataRef::Ref* ref = s.values.as_ref();
  return ref && is_broken(ref->formula);
}

// The canonical print without any leading "=".
std::string printed(const ef::Expr& e) {
  std::string text = e.to_string();
  const std::size_t start = text.find_first_not_of('=');
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

namespace chart {

bool rename_refs(ef::Expr& e, std::string_view old_name, std::string_view new_name) {
  const std::string old_lower = ef::value::fold_name(old_name);
  bool changed = false;
  ef::ast::for_each_node(e, [&](ef::Expr& node) {
    ef::Reference* ref = node.as<ef::Expr::Reference>();
    if (!ref) return;
    if (ref->sheet && ef::value::fold_name(*ref->sheet) == old_lower) {
      ref->sheet = ef::OptionalName(new_name);
      changed = true;
    }
    if (ref->sheet_end && ef::value::fold_name(*ref->sheet_end) == old_lower) {
      ref->sheet_end = ef::OptionalName(new_name);
      changed = true;
    }
  });
  return changed;
}

std::optional<std::string> renamed(std::string_view formula, std::string_view old_name, std::string_view new_name) {
  std::optional<ef::Expr> e = parse_ref(formula);
  if (!e || !rename_refs(*e, old_name, new_name)) return std::nullopt;
  return printed(*e);
}

bool refers_to_sheet(const ef::Expr& e, std::string_view lower_name) {
  bool found = false;
  ef::ast::for_each_node(e, [&](const ef::Expr& node) {
    if (found) return;
    const ef::Reference* ref = node.as<ef::Expr::Reference>();
    if (!ref) return;
    found = (ref->sheet && ef::value::fold_name(*ref->sheet) == lower_name) ||
            (ref->sheet_end && ef::value::fold_name(*ref->sheet_end) == lower_name);
  });
  return found;
}

}  // namespace chart

void Workbook::shift_charts(SheetId sheet, const ef::CellShift& shift) {
  const auto tabs = sheets();
  const auto edited = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.first == sheet; });
  if (edited == tabs.end()) return;
  const std::string& edited_name = edited->second;
  for (const auto& [id, name] : tabs) {
    if (id.id >= sheets_.size()) continue;
    SheetData& data = sheets_[id.id];
    const bool move_anchors = id == sheet && !shift.band && !data.chart_sheet;
    for (ChartObject& o : data.charts) {
      if (move_anchors) o.anchor.shift(shift.op);
      std::vector<bool> broken_before;
      broken_before.reserve(o.chart.series.size());
      for (const cm::Series& s : o.chart.series) broken_before.push_back(values_broken(s));
      cm::for_each_formula(o.chart, [&](std::string& text) {
        const std::optional<ef::Expr> e = chart::parse_ref(text);
        if (!e) return;
        const ef::Expr moved = ef::transform::adjust_references_shift(*e, name, edited_name, shift);
        if (!(moved == *e)) text = printed(moved);
      });
      // A series goes when the edit cut off its values; one already broken,
      // or with literal values, stays whatever happened to its other texts.
      std::size_t at = 0;
      std::erase_if(o.chart.series, [&](const cm::Series& s) { return !broken_before[at++] && values_broken(s); });
    }
  }
}

void Workbook::rename_chart_refs(std::optional<SheetId> only, std::string_view old_name, std::string_view new_name) {
  for (const auto& [id, name] : sheets()) {
    if ((only && id != *only) || id.id >= sheets_.size()) continue;
    for (ChartObject& o : sheets_[id.id].charts) {
      cm::for_each_formula(o.chart, [&](std::string& text) {
        if (auto to = chart::renamed(text, old_name, new_name)) text = std::move(*to);
      });
    }
  }
}

void Workbook::break_chart_refs(SheetId deleted, std::string_view lower_name) {
  const auto refers = [&](const std::string& formula) {
    const std::optional<ef::Expr> e = chart::parse_ref(formula);
    return e && chart::refers_to_sheet(*e, lower_name);
  };
  for (const auto& [id, name] : sheets()) {
    if (id == deleted || id.id >= sheets_.size() || sheets_[id.id].charts.empty()) continue;
    std::vector<ChartObject> copy = sheets_[id.id].charts;
    bool changed = false;
    for (ChartObject& o : copy) {
      const bool visible = o.chart.plot_visible_only;
      cm::visit_refs(
          o.chart,
          [&](cm::DataRef& d) {
            if (!refers(d.as_ref()->formula)) return;
            std::optional<std::vector<cm::ChartValue>> current;
            if (auto r = resolve_ref(d.as_ref()->formula, id, visible)) {
              current.emplace();
              current->reserve(r->values.size());
              for (auto& [v, text] : r->values) current->push_back(std::move(v));
            }
            d.break_reference(std::move(current));
            changed = true;
          },
          [&](cm::TextSource& t) {
            const std::string& formula = std::get<cm::TextSource::Ref>(t.value).formula;
            if (!refers(formula)) return;
            std::optional<std::string> current;
            if (auto r = resolve_ref(formula, id, false)) {
              std::string joined;
              for (const auto& [v, text] : r->values) {
                if (text.empty()) continue;
                if (!joined.empty()) joined += ' ';
                joined += text;
              }
              current = std::move(joined);
            }
            t.break_reference(std::move(current));
            changed = true;
          });
    }
    if (changed) sheets_[id.id].charts = std::move(copy);
  }
}

namespace {

// The changed cells of one sheet, for "is any of them inside this
// rectangle": sorted by row, with a tree of column lists over that order
// (each node's columns sorted), so one question costs O(log² n) whatever the
// shape of the cells.
class CellSet {
 public:
  void add(std::uint32_t row, std::uint32_t col) { cells_.emplace_back(row, col); }

  void build() {
    std::sort(cells_.begin(), cells_.end());
    cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    if (cells_.empty()) return;
    top_ = cells_.front().first;
    bottom_ = cells_.back().first;
    left_ = right_ = cells_.front().second;
    std::vector<std::uint32_t> level;
    level.reserve(cells_.size());
    for (const auto& [r, c] : cells_) {
      level.push_back(c);
      left_ = std::min(left_, c);
      right_ = std::max(right_, c);
    }
    levels_.push_back(std::move(level));
    for (std::size_t width = 1; width < cells_.size(); width *= 2) {
      const std::vector<std::uint32_t>& below = levels_.back();
      std::vector<std::uint32_t> next(below.size());
      for (std::size_t lo = 0; lo < below.size(); lo += 2 * width) {
        const std::size_t mid = std::min(lo + width, below.size());
        const std::size_t hi = std::min(lo + 2 * width, below.size());
        std::merge(below.begin() + lo, below.begin() + mid, below.begin() + mid, below.begin() + hi,
                   next.begin() + lo);
      }
      levels_.push_back(std::move(next));
    }
  }

  bool any_in(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) const {
    if (cells_.empty() || r1 < top_ || r0 > bottom_ || c1 < left_ || c0 > right_) return false;
    const auto first = std::lower_bound(cells_.begin(), cells_.end(), std::pair{r0, std::uint32_t{0}});
    const auto last = std::upper_bound(cells_.begin(), cells_.end(), std::pair{r1, ef::LAST_COL + 1});
    std::size_t lo = static_cast<std::size_t>(first - cells_.begin());
    std::size_t hi = static_cast<std::size_t>(last - cells_.begin());
    for (std::size_t k = 0; lo < hi && k < levels_.size(); ++k, lo >>= 1, hi >>= 1) {
      if (lo & 1) {
        if (block_has(k, lo, c0, c1)) return true;
        ++lo;
      }
      if (hi & 1) {
        --hi;
        if (block_has(k, hi, c0, c1)) return true;
      }
    }
    return false;
  }

 private:
  bool block_has(std::size_t level, std::size_t block, std::uint32_t c0, std::uint32_t c1) const {
    const std::vector<std::uint32_t>& cols = levels_[level];
    const std::size_t begin = block << level;
    const std::size_t end = std::min(cols.size(), (block + 1) << level);
    if (begin >= end) return false;
    const auto it = std::lower_bound(cols.begin() + begin, cols.begin() + end, c0);
    return it != cols.begin() + end && *it <= c1;
  }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells_;
  std::vector<std::vector<std::uint32_t>> levels_;
  std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
};

}  // namespace

std::vector<SheetId> Workbook::sheets_with_charts_on(std::span<const CellCoord> cells) const {
  std::vector<SheetId> out;
  if (cells.empty()) return out;
  std::unordered_map<std::uint32_t, CellSet> changed;
  for (const CellCoord& c : cells) changed[c.sheet.id].add(c.row, c.col);
  for (auto& [sheet, set] : changed) set.build();

  for (const auto& [id, name] : sheets()) {
    bool shows = false;
    for (const ChartObject& o : charts(id)) {
      cm::for_each_formula(o.chart, [&](const std::string& text) {
        if (shows) return;
        const std::optional<ef::Expr> e = chart::parse_ref(text);
        const ef::Reference* ref = e ? e->as<ef::Expr::Reference>() : nullptr;
        if (!ref) return;
        SheetId target = id;
        if (ref->sheet) {
          const std::optional<SheetId> named = engine.sheet_id(*ref->sheet);
          if (!named) return;
          target = *named;
        }
        const auto set = changed.find(target.id);
        if (set == changed.end()) return;
        std::uint32_t r0 = 0, c0 = 0, r1 = ef::LAST_ROW, c1 = ef::LAST_COL;
        std::visit(
            [&]<class K>(const K& k) {
              if constexpr (std::is_same_v<K, ef::RangeKind::Cell>) {
                r0 = r1 = k.cell.row;
                c0 = c1 = k.cell.col;
              } else if constexpr (std::is_same_v<K, ef::RangeKind::Area>) {
                r0 = std::min(k.first.row, k.last.row), r1 = std::max(k.first.row, k.last.row);
                c0 = std::min(k.first.col, k.last.col), c1 = std::max(k.first.col, k.last.col);
              } else if constexpr (std::is_same_v<K, ef::RangeKind::Cols>) {
                c0 = std::min(k.first, k.last), c1 = std::max(k.first, k.last);
              } else {
                r0 = std::min(k.first, k.last), r1 = std::max(k.first, k.last);
              }
            },
            ref->kind.shape);
        shows = set->second.any_in(r0, c0, r1, c1);
      });
      if (shows) break;
    }
    if (shows) out.push_back(id);
  }
  return out;
}

}  // namespace model_sheet

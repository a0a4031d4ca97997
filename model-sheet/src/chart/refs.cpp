// Chart references under sheet edits: rows, columns and cells inserted or
// deleted, sheets renamed, duplicated and deleted; and the query for the
// sheets whose charts show any of a set of changed cells.
#include "model_sheet/chart/refs.h"

#include <algorithm>

#include "engine_formula/parser/transform.h"
#include "engine_formula/value/text.h"
#include "chart/cell_set.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
namespace cm = core_model::chart;

// A text that reads "#REF!" at its end, after trimming and one leading "=".
bool is_broken(std::string_view text) {
  // The end of the text is tested without parsing, so "=Sheet1!#REF!" and "#REF!" both count.
  std::string_view t = ef::value::trim_unicode(text);
  if (!t.empty() && t.front() == '=') t.remove_prefix(1);
  return t.ends_with("#REF!");
}

// Literal values have no Ref and so never count as broken.
bool values_broken(const cm::Series& s) {
  const cm::DataRef::Ref* ref = s.values.as_ref();
  return ref && is_broken(ref->formula);
}

// The canonical print without any leading "=".
std::string printed(const ef::Expr& e) {
  std::string text = e.to_string();
  // Every leading "=" goes, and a text of nothing else becomes empty.
  const std::size_t start = text.find_first_not_of('=');
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

namespace chart {

// Names are compared folded, so case does not matter. Both ends of a reference over several sheets
// are tested, each by itself, as either may carry the old name.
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

// Returns nullopt both for a text that does not parse and for one that never names the sheet, so
// callers leave such texts exactly as written.
std::optional<std::string> renamed(std::string_view formula, std::string_view old_name, std::string_view new_name) {
  std::optional<ef::Expr> e = parse_ref(formula);
  if (!e || !rename_refs(*e, old_name, new_name)) return std::nullopt;
  return printed(*e);
}

// `lower_name` must already be folded by the caller; unlike rename_refs, only the names in the
// formula are folded here.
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

// Every sheet is walked, not just the edited one, because charts elsewhere may refer to it.
// Anchors move only on the edited sheet.
void Workbook::shift_charts(SheetId sheet, const ef::CellShift& shift) {
  const auto tabs = sheets();
  const auto edited = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.first == sheet; });
  if (edited == tabs.end()) return;
  const std::string& edited_name = edited->second;
  for (const auto& [id, name] : tabs) {
    if (id.id >= sheets_.size()) continue;
    SheetData& data = sheets_[id.id];
    // A shift limited to a band leaves anchors alone, as do chart sheets; the references are still
    // adjusted.
    const bool move_anchors = id == sheet && !shift.band && !data.chart_sheet;
    for (ChartObject& o : data.charts) {
      if (move_anchors) o.anchor.shift(shift.op);
      std::vector<bool> broken_before;
      broken_before.reserve(o.chart.series.size());
      // Must be noted before the texts are rewritten, or a series broken earlier could not be told
      // from one this edit breaks.
      for (const cm::Series& s : o.chart.series) broken_before.push_back(values_broken(s));
      cm::for_each_formula(o.chart, [&](std::string& text) {
        const std::optional<ef::Expr> e = chart::parse_ref(text);
        if (!e) return;
        // Takes the names of both the chart's sheet and the edited sheet, because a reference
        // without a sheet belongs to the one holding the chart.
        const ef::Expr moved = ef::transform::adjust_references_shift(*e, name, edited_name, shift);
        // An unmoved reference keeps its stored spelling instead of being replaced by the
        // canonical print.
        if (!(moved == *e)) text = printed(moved);
      });
      // A series goes when the edit cut off its values; one already broken,
      // or with literal values, stays whatever happened to its other texts.
      std::size_t at = 0;
      // `at` steps through the flags in line with the series, so the predicate must run once per
      // series, in order. It is captured by reference so that copies of the predicate share one
      // count.
      std::erase_if(o.chart.series, [&](const cm::Series& s) { return !broken_before[at++] && values_broken(s); });
    }
  }
}

// With `only` set, just that sheet's charts are rewritten; otherwise those of all sheets are.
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

// Turns references to the deleted sheet into broken ones that carry their current values. Those
// come from resolve_ref, so the sheet's cells must still be readable when this runs.
void Workbook::break_chart_refs(SheetId deleted, std::string_view lower_name) {
  const auto refers = [&](const std::string& formula) {
    const std::optional<ef::Expr> e = chart::parse_ref(formula);
    return e && chart::refers_to_sheet(*e, lower_name);
  };
  for (const auto& [id, name] : sheets()) {
    if (id == deleted || id.id >= sheets_.size() || sheets_[id.id].charts.empty()) continue;
    // Edits go to a copy, so resolve_ref reads a workbook whose charts are not half changed; the
    // copy is stored only if something broke.
    std::vector<ChartObject> copy = sheets_[id.id].charts;
    bool changed = false;
    for (ChartObject& o : copy) {
      const bool visible = o.chart.plot_visible_only;
      cm::visit_refs(
          o.chart,
          [&](cm::DataRef& d) {
            if (!refers(d.as_ref()->formula)) return;
            // Stays empty when the reference does not resolve, which is distinct from resolving to
            // an empty list.
            std::optional<std::vector<cm::ChartValue>> current;
            if (auto r = resolve_ref(d.as_ref()->formula, id, visible)) {
              // Categories in levels keep each level's values.
              auto levels = d.as_ref()->is_multi_level() ? cm::category_levels(r->values, r->columns)
                                                          : std::vector<decltype(r->values)>{std::move(r->values)};
              const auto values_of = [](auto& cells) {
                std::vector<cm::ChartValue> out;
                out.reserve(cells.size());
                for (auto& [v, text] : cells) out.push_back(std::move(v));
                return out;
              };
              // The first level becomes the main values and the rest the outer levels: of three,
              // levels[1] and levels[2] go here and levels[0] into `current`. Old outer levels are
              // cleared first so they do not pile up.
              if (auto& outer = d.as_ref()->outer_levels) {
                outer->clear();
                for (std::size_t k = 1; k < levels.size(); ++k) {
                  cm::ChartValues level(values_of(levels[k]));
                  repair_non_finite(level);
                  outer->push_back(std::move(level));
                }
              }
              current = levels.empty() ? std::vector<cm::ChartValue>{} : values_of(levels.front());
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
                // Empty cells add no separator: "Q1", "" and "Sales" join to "Q1 Sales".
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


std::vector<SheetId> Workbook::sheets_with_charts_on(std::span<const CellCoord> cells) const {
  std::vector<SheetId> out;
  if (cells.empty()) return out;
  std::unordered_map<std::uint32_t, chart::CellSet> changed;
  for (const CellCoord& c : cells) changed[c.sheet.id].add(c.row, c.col);
  // The sets can answer only after build, which has to follow the last add.
  for (auto& [sheet, set] : changed) set.build();

  // Walking the sheets in order and stopping at the first hit lists each sheet at most once.
  for (const auto& [id, name] : sheets()) {
    bool shows = false;
    for (const ChartObject& o : charts(id)) {
      cm::for_each_formula(o.chart, [&](const std::string& text) {
        if (shows) return;
        const std::optional<ef::Expr> e = chart::parse_ref(text);
        // Only a text that is a single reference as a whole is tested; other expressions are
        // passed over.
        const ef::Reference* ref = e ? e->as<ef::Expr::Reference>() : nullptr;
        if (!ref) return;
        const std::optional<SheetId> target = chart::target_sheet(engine, *ref, id);
        if (!target) return;
        const auto set = changed.find(target->id);
        if (set == changed.end()) return;
        // The rectangle is inclusive: A1:C3 gives rows 0..2 and columns 0..2, so a changed B2 at
        // (1, 1) is a hit.
        const auto [r0, c0, r1, c1] = chart::covered_rect(*ref);
        shows = set->second.any_in(r0, c0, r1, c1);
      });
      if (shows) break;
    }
    if (shows) out.push_back(id);
  }
  return out;
}

}  // namespace model_sheet

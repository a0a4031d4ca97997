// The workbook's sparkline operations: storing a sheet's groups, resolving
// their references to numbers and dates, and keeping sparklines and their
// references right under row, column, cell and sheet edits.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "chart/cell_set.h"
#include "engine_formula/parser/transform.h"
#include "model_sheet/chart/refs.h"
#include "model_sheet/workbook/workbook.h"
#include "sparkline/quick_ref.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
using sparkline::Sparkline;
using sparkline::SparklineData;

// The canonical print without any leading "=".
std::string printed(const ef::Expr& e) {
  std::string text = e.to_string();
  const std::size_t start = text.find_first_not_of('=');
  // The test for npos matters: substr would throw for a text that is empty or holds only "=".
  return start == std::string::npos ? std::string() : text.substr(start);
}

// The row fills the high 32 bits and the column the low 32, so two different cells never share a
// key.
std::uint64_t cell_key(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

}  // namespace

// Replaces the sheet's whole list and returns the previous one. All checks run before the sheet's
// data is touched, so an error leaves the stored groups as they were.
std::expected<std::vector<SparklineGroup>, Error> Workbook::set_sparkline_groups(SheetId sheet,
                                                                                 std::vector<SparklineGroup> list) {
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  for (const SparklineGroup& g : list)
    if (auto ok = sparkline::check_group(g); !ok) return std::unexpected(std::move(ok.error()));

  // One sparkline per cell: the last in list order wins.
  std::unordered_set<std::uint64_t> seen;
  // Walks groups and items backwards, so the first insertion of a cell into `seen` is its last
  // place in list order. If groups 1 and 3 both hold a sparkline in B2, the one in group 1 is
  // dropped.
  for (auto g = list.rbegin(); g != list.rend(); ++g) {
    std::vector<Sparkline>& items = g->sparklines;
    std::vector<bool> keep(items.size(), true);
    bool dropped = false;
    // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping.
    for (std::size_t i = items.size(); i-- > 0;) {
      if (!seen.insert(cell_key(items[i].row, items[i].col)).second) {
        keep[i] = false;
        dropped = true;
      }
    }
    if (!dropped) continue;
    std::size_t at = 0;
    // `at` follows the items as they are visited from front to back. It is captured by reference,
    // so copies of the predicate made inside the algorithm share one count.
    std::erase_if(items, [&](const Sparkline&) { return !keep[at++]; });
  }
  // check_group has already refused groups that came in empty, so this removes only those that
  // lost every sparkline to a later one.
  std::erase_if(list, [](const SparklineGroup& g) { return g.sparklines.empty(); });

  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<SparklineGroup> was = std::move((*data)->sparklines);
  (*data)->sparklines = std::move(list);
  return was;
}

// An empty result means that the text could not be resolved at all, while an empty element is a
// cell without a usable number. Values come row by row, so A1:B2 gives A1, B1, A2, B2.
std::optional<std::vector<std::optional<double>>> Workbook::sparkline_values(std::string_view text, SheetId host,
                                                                            bool include_hidden) const {
  const std::optional<ef::Expr> expr = sparkline::parse_ref(text);
  if (!expr) return std::nullopt;
  const ef::Reference* ref = expr->as<ef::Expr::Reference>();
  if (!ref) return std::nullopt;
  // `host` is the sheet that holds the sparkline and is passed on for resolving the reference. The
  // hidden flag is inverted because the argument here asks for skipping.
  const std::optional<chart::RefCells> cells = chart::ref_cells(*this, *ref, host, !include_hidden, sparkline::kMaxCells);
  if (!cells) return std::nullopt;
  const auto& [sheet, rows, cols] = *cells;
  std::vector<std::optional<double>> out;
  out.reserve(rows.size() * cols.size());
  for (std::uint32_t row : rows) {
    for (std::uint32_t col : cols) {
      const ef::Value v = value(CellCoord{sheet, row, col});
      if (const double* d = v.if_number())
        out.emplace_back(*d);
      else if (const bool* b = v.if_bool())
        out.emplace_back(*b ? 1.0 : 0.0);
      else
        out.emplace_back(std::nullopt);
    }
  }
  return out;
}

// Returns one entry per sparkline in the group's order. The date range is read once, and every
// sparkline gets its own copy.
std::vector<SparklineData> Workbook::sparkline_data(SheetId sheet, const SparklineGroup& group) const {
  std::optional<std::vector<std::optional<double>>> dates;
  if (group.date_range) dates = sparkline_values(*group.date_range, sheet, group.display_hidden);
  std::vector<SparklineData> out;
  out.reserve(group.sparklines.size());
  for (const Sparkline& s : group.sparklines) {
    SparklineData d;
    // A text that cannot be resolved leaves the values empty but still yields an entry, so entry i
    // belongs to sparkline i.
    if (auto values = sparkline_values(s.data, sheet, group.display_hidden)) d.values = std::move(*values);
    if (dates) {
      d.dates = *dates;
      // Missing dates are filled with empty ones: 5 values against 3 dates get 2 empty dates.
      // Surplus dates are kept.
      if (d.dates->size() < d.values.size()) d.dates->resize(d.values.size());
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Moves the sparklines that sit on the edited sheet and rewrites references to it from every
// sheet's groups. Each text takes the cheapest way that applies: left alone, moved by
// quick_insert, or rewritten through the parser.
void Workbook::shift_sparklines(SheetId sheet, const ef::CellShift& shift) {
  const auto tabs = sheets();
  const auto edited = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.first == sheet; });
  if (edited == tabs.end()) return;
  const std::string& edited_name = edited->second;
  sparkline::QualifierSheets qualifiers(engine);
  for (const auto& [id, name] : tabs) {
    // A sheet id can lie beyond the end of sheets_, so the index is checked before use.
    if (id.id >= sheets_.size() || sheets_[id.id].sparklines.empty()) continue;
    std::vector<SparklineGroup>& groups = sheets_[id.id].sparklines;
    for (SparklineGroup& g : groups) {
      if (id == sheet) {
        // Only the edited sheet's own sparklines change place. One whose cell has no new position
        // is removed, and doing so first spares rewriting its text.
        std::erase_if(g.sparklines, [&](Sparkline& s) {
          const auto to = shift.map_cell(s.row, s.col);
          if (!to) return true;
          s.row = to->first;
          s.col = to->second;
          return false;
        });
      }
      for (std::string& text : g.formulas_mut()) {
        // A plain reference wholly before the edited lines stays as it is,
        // whichever sheet it names.
        if (const std::optional<sparkline::QuickRef> quick = sparkline::quick_ref(text)) {
          // rect[2] and rect[3] are the last row and column. A1:A5 ends at row 4, so an edit at
          // row 5 leaves it alone and one at row 4 does not.
          const std::uint32_t last = shift.op.is_row_kind() ? quick->rect[2] : quick->rect[3];
          if (last < shift.op.at) continue;
          // A plain reference to another sheet stays; one to the edited
          // sheet under an insertion of whole lines is moved in place.
          sparkline::QualifierSheets::Answer target{true, id, true};
          if (!quick->qualifier.empty()) target = qualifiers.lookup(quick->qualifier);
          // A known qualifier that names no existing sheet has an empty id, which also differs
          // from `sheet`, so its text stays as it is.
          if (target.known && target.sheet != sheet) continue;
          if (target.known) {
            if (auto moved = sparkline::quick_insert(text, *quick, target.canonical, shift)) {
              text = std::move(*moved);
              continue;
            }
          }
        }
        // Reached by texts that quick_ref declines, by qualifiers that are not known and by edits
        // that quick_insert refuses, such as deletions. A text that does not parse is left
        // unchanged.
        const std::optional<ef::Expr> e = sparkline::parse_ref(text);
        if (!e) continue;
        const ef::Expr moved = ef::transform::adjust_references_shift(*e, name, edited_name, shift);
        // Printing only after a real change keeps the spelling of untouched references, such as a
        // leading "=".
        if (!(moved == *e)) text = printed(moved);
      }
    }
    // Groups can only run empty on the edited sheet, where sparklines were removed above.
    std::erase_if(groups, [](const SparklineGroup& g) { return g.sparklines.empty(); });
  }
}

// With `only` set, just that sheet's texts are rewritten; without it, those of every sheet. Texts
// for which chart::renamed returns nothing keep their spelling.
void Workbook::rename_sparkline_refs(std::optional<SheetId> only, std::string_view old_name,
                                     std::string_view new_name) {
  for (const auto& [id, name] : sheets()) {
    if ((only && id != *only) || id.id >= sheets_.size()) continue;
    for (SparklineGroup& g : sheets_[id.id].sparklines)
      for (std::string& text : g.formulas_mut())
        if (auto to = chart::renamed(text, old_name, new_name)) text = std::move(*to);
  }
}

void Workbook::break_sparkline_refs(SheetId deleted, std::string_view lower_name) {
  for (const auto& [id, name] : sheets()) {
    // The deleted sheet's own groups are not rewritten.
    if (id == deleted || id.id >= sheets_.size()) continue;
    for (SparklineGroup& g : sheets_[id.id].sparklines) {
      for (std::string& text : g.formulas_mut()) {
        const std::optional<ef::Expr> e = sparkline::parse_ref(text);
        // The whole text is replaced, not just its sheet name. quick_ref declines the new text at
        // its "#", so later edits send it to the parser.
        if (e && chart::refers_to_sheet(*e, lower_name)) text = "#REF!";
      }
    }
  }
}

// Returns each sheet at most once, in the order of sheets(), if one of its data or date ranges
// covers a changed cell.
std::vector<SheetId> Workbook::sheets_with_sparklines_on(std::span<const CellCoord> cells) const {
  std::vector<SheetId> out;
  if (cells.empty()) return out;
  std::unordered_map<std::uint32_t, chart::CellSet> changed;
  // Changed cells are gathered per sheet, and each set is built once after its last add and before
  // the queries below.
  for (const CellCoord& c : cells) changed[c.sheet.id].add(c.row, c.col);
  for (auto& [sheet, set] : changed) set.build();

  sparkline::QualifierSheets qualifiers(engine);
  for (const auto& [id, name] : sheets()) {
    bool shows = false;
    const auto covers = [&](const std::string& text) {
      // for_each_formula is handed each text in turn, so once a match is found the remaining calls
      // return at once.
      if (shows) return;
      // Plain texts are read without the parser: its reading of their
      // qualifier is asked once per call.
      if (const std::optional<sparkline::QuickRef> quick = sparkline::quick_ref(text)) {
        std::optional<SheetId> target = id;
        bool known = true;
        if (!quick->qualifier.empty()) {
          const sparkline::QualifierSheets::Answer a = qualifiers.lookup(quick->qualifier);
          known = a.known;
          target = a.sheet;
        }
        // With a known qualifier the quick reading is final, also when it names no sheet or a
        // sheet without changes. Only an unknown one falls through to the parser.
        if (known) {
          if (!target) return;
          const auto set = changed.find(target->id);
          if (set == changed.end()) return;
          const auto [r0, c0, r1, c1] = quick->rect;
          shows = set->second.any_in(r0, c0, r1, c1);
          return;
        }
      }
      const std::optional<ef::Expr> e = sparkline::parse_ref(text);
      const ef::Reference* ref = e ? e->as<ef::Expr::Reference>() : nullptr;
      if (!ref) return;
      // Resolved relative to `id`, the sheet being examined, as an unqualified reference means
      // that sheet.
      const std::optional<SheetId> target = chart::target_sheet(engine, *ref, id);
      if (!target) return;
      const auto set = changed.find(target->id);
      if (set == changed.end()) return;
      const auto [r0, c0, r1, c1] = chart::covered_rect(*ref);
      shows = set->second.any_in(r0, c0, r1, c1);
    };
    for (const SparklineGroup& g : sparkline_groups(id)) {
      g.for_each_formula(covers);
      // One match is enough for the sheet, so its other groups are skipped.
      if (shows) break;
    }
    if (shows) out.push_back(id);
  }
  return out;
}

}  // namespace model_sheet

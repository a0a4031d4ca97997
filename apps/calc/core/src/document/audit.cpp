// The read-only auditing queries: the ranges a formula reads, the formulas
// that read a cell, and the error checks over one sheet's stored cells.
#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <tuple>

#include "calc_core/document/document.h"
#include "engine_formula/parser/r1c1.h"
#include "engine_formula/value/text.h"
#include "model_sheet/numfmt/numfmt.h"

namespace calc_core {
namespace {

using engine_formula::Expr;

bool has(std::span<const audit::ErrorRule> rules, audit::ErrorRule rule) {
  return std::ranges::find(rules, rule) != rules.end();
}

// The R1C1 forms of formula cells, each printed once. A formula of a shared
// engine program has the form of every formula of that program placed the
// same way from the program's anchor, so those are printed once per shape
// (a filled block: once per program, whatever its length); other formulas
// once per cell, kept only for the rows next to the current one, as the
// walk goes row by row and asks only those.
class R1C1Forms {
 public:
  explicit R1C1Forms(const Workbook& wb) : wb_(wb) {}

  // None for a cell without a formula. The text stays where it is until the
  // walk has moved two rows on.
  const std::string* at(const CellCoord& cell) {
    Row& row = row_of(cell.row);
    // Columns arrive mostly in increasing order: a sorted list that grows
    // at its end, searched by halving, with no node per cell.
    auto it = std::ranges::lower_bound(row, cell.col, {}, &Entry::col);
    if (it == row.end() || it->col != cell.col) it = row.insert(it, Entry{cell.col, form_of(cell)});
    return it->form;
  }
  // Two formulas of one shared program whose cells lie the same way from
  // the program's anchor have one R1C1 form.
  struct Shape {
    const void* program = nullptr;
    std::int64_t dr = 0;
    std::int64_t dc = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  std::optional<Shape> shape(const CellCoord& cell) const {
    const auto* f = wb_.content(cell).stored_formula();
    const auto* program = f ? f->shared_program() : nullptr;
    if (!program) return std::nullopt;
    return Shape{program, std::int64_t{f->anchor_row()} - cell.row, std::int64_t{f->anchor_col()} - cell.col};
  }
  void move_to(std::uint32_t row) {
    while (!rows_.empty() && rows_.front().first + 1 < row) rows_.erase(rows_.begin());
  }

 private:
  struct Entry {
    std::uint32_t col = 0;
    const std::string* form = nullptr;
  };
  using Row = std::vector<Entry>;
  struct ShapeHash {
    std::size_t operator()(const Shape& s) const noexcept {
      std::size_t h = std::hash<const void*>{}(s.program);
      h ^= std::hash<std::int64_t>{}(s.dr) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h ^= std::hash<std::int64_t>{}(s.dc) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h;
    }
  };
  // Shapes kept at most: past it, further shapes are printed per cell.
  static constexpr std::size_t kMaxShapes = 65536;

  // The printed form, in storage that never moves while the walk needs it:
  // a shape's in the shape table (nodes stay put), a cell's in its own box.
  const std::string* form_of(const CellCoord& cell) {
    const auto* f = wb_.content(cell).stored_formula();
    if (!f) return nullptr;
    const auto s = shape(cell);
    if (s) {
      if (auto it = shapes_.find(*s); it != shapes_.end()) return &it->second;
    }
    std::string form = f->tree()->to_r1c1(cell.row, cell.col);
    if (s && shapes_.size() < kMaxShapes) return &shapes_.emplace(*s, std::move(form)).first->second;
    own_.push_back({cell.row, std::make_unique<std::string>(std::move(form))});
    return own_.back().second.get();
  }

  Row& row_of(std::uint32_t r) {
    for (auto& [index, row] : rows_)
      if (index == r) return row;
    rows_.emplace_back(r, Row{});
    std::ranges::sort(rows_, {}, &std::pair<std::uint32_t, Row>::first);
    // Texts of cells in rows no longer asked go with them.
    const std::uint32_t oldest = rows_.front().first;
    while (!own_.empty() && own_.front().first < oldest) own_.pop_front();
    for (auto& [index, row] : rows_)
      if (index == r) return row;
    std::unreachable();
  }

  const Workbook& wb_;
  // At most the rows before, at and after the current one.
  std::vector<std::pair<std::uint32_t, Row>> rows_;
  std::unordered_map<Shape, std::string, ShapeHash> shapes_;
  // The per-cell texts, in the order printed (rows ascending, as asked).
  std::deque<std::pair<std::uint32_t, std::unique_ptr<std::string>>> own_;
};

// The pattern of the two neighbours when they agree with each other and not
// with the cell; none otherwise or when either holds no formula.
std::optional<std::string> broken_pattern(R1C1Forms& forms, const CellCoord& a, const CellCoord& b,
                                          const CellCoord& cell) {
  if (const auto own = forms.shape(cell)) {
    const auto sa = forms.shape(a);
    if (sa && *sa == *own && forms.shape(b) == sa) return std::nullopt;
  }
  const std::string* pa = forms.at(a);
  const std::string* pb = pa ? forms.at(b) : nullptr;
  if (!pb || (pa != pb && *pa != *pb)) return std::nullopt;
  const std::string* own = forms.at(cell);
  if (own && (own == pa || *own == *pa)) return std::nullopt;
  return *pa;
}

std::optional<audit::ErrorIssue> inconsistent(R1C1Forms& forms, const CellCoord& cell) {
  std::optional<std::string> pattern;
  if (cell.row > 0 && cell.row < engine_formula::LAST_ROW)
    pattern = broken_pattern(forms, {cell.sheet, cell.row - 1, cell.col}, {cell.sheet, cell.row + 1, cell.col}, cell);
  if (!pattern && cell.col > 0 && cell.col < engine_formula::LAST_COL)
    pattern = broken_pattern(forms, {cell.sheet, cell.row, cell.col - 1}, {cell.sheet, cell.row, cell.col + 1}, cell);
  if (!pattern) return std::nullopt;
  audit::ErrorIssue issue{cell.row, cell.col, audit::ErrorRule::InconsistentFormula, std::nullopt};
  if (auto fixed = engine_formula::r1c1::parse_r1c1("=" + *pattern, cell.row, cell.col))
    issue.suggestion = "=" + fixed->to_string();
  return issue;
}

// A single-cell reference of the formula to a cell without stored content;
// areas, lines, 3-D spans and unknown sheets are not looked at.
bool refers_to_empty(const Workbook& wb, const CellCoord& cell, const Expr& expr) {
  for (const engine_formula::Reference* ref : expr.references()) {
    if (ref->sheet_end) continue;
    const auto* c = std::get_if<engine_formula::RangeKind::Cell>(&ref->kind.shape);
    if (!c) continue;
    SheetId sheet = cell.sheet;
    if (ref->sheet) {
      auto id = wb.sheet_id(*ref->sheet);
      if (!id) continue;
      sheet = *id;
    }
    if (wb.content(CellCoord{sheet, c->cell.row, c->cell.col}).is_empty()) return true;
  }
  return false;
}

}  // namespace

std::expected<std::vector<SheetRect>, CalcError> CalcDocument::precedents(SheetId sheet, std::uint32_t row,
                                                                         std::uint32_t col) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  std::vector<SheetRect> out;
  for (const engine_formula::RangeRef& r : workbook.engine.precedents(CellCoord{sheet, row, col})) {
    // The cells another workbook cached are read, but are no sheet to show.
    if (workbook.engine.sheet_name(r.sheet)) out.push_back(SheetRect{r.sheet.id, r.r0, r.c0, r.r1, r.c1});
  }
  return out;
}

std::expected<std::vector<SheetRect>, CalcError> CalcDocument::dependents(SheetId sheet, std::uint32_t row,
                                                                         std::uint32_t col) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  std::vector<CellCoord> cells = workbook.engine.dependents(CellCoord{sheet, row, col});
  std::ranges::sort(cells);
  std::vector<SheetRect> out;
  out.reserve(cells.size());
  for (const CellCoord& c : cells) out.push_back(SheetRect{c.sheet.id, c.row, c.col, c.row, c.col});
  return out;
}

std::expected<std::vector<audit::ErrorIssue>, CalcError> CalcDocument::error_checks(
    SheetId sheet, std::span<const audit::ErrorRule> rules) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  using audit::ErrorRule;
  const bool number_text = has(rules, ErrorRule::NumberAsText);
  const bool error_value = has(rules, ErrorRule::ErrorValue);
  const bool pattern = has(rules, ErrorRule::InconsistentFormula);
  const bool unlocked = has(rules, ErrorRule::UnlockedFormula);
  const bool empty_refs = has(rules, ErrorRule::EmptyCellRefs);
  std::vector<audit::ErrorIssue> out;
  if (rules.empty()) return out;
  R1C1Forms forms(workbook);
  auto walk = workbook.cells_in(
      engine_formula::RangeRef(sheet, 0, 0, engine_formula::LAST_ROW, engine_formula::LAST_COL));
  while (auto item = walk.next()) {
    if (!item->content) continue;
    const CellCoord& cell = item->coord;
    forms.move_to(cell.row);
    if (const engine_formula::Value* v = item->content->if_value()) {
      const std::string* text = v->if_text();
      if (number_text && text && !engine_formula::value::trim_unicode(*text).empty() &&
          engine_formula::value::parse_number_text(*text))
        out.push_back({cell.row, cell.col, ErrorRule::NumberAsText, std::nullopt});
      continue;
    }
    // The box, not the formula: asking for the tree would make every shared
    // formula its own and hold its tree, and a query leaves the store as it is.
    const auto* formula = item->content->stored_formula();
    if (!formula) continue;
    if (error_value && workbook.value(cell).is_error()) {
      out.push_back({cell.row, cell.col, ErrorRule::ErrorValue, std::nullopt});
      continue;
    }
    if (pattern) {
      if (auto issue = inconsistent(forms, cell)) {
        out.push_back(std::move(*issue));
        continue;
      }
    }
    if (unlocked && workbook.style(cell).protection.locked == false) {
      out.push_back({cell.row, cell.col, ErrorRule::UnlockedFormula, std::nullopt});
      continue;
    }
    if (empty_refs && refers_to_empty(workbook, cell, *formula->tree()))
      out.push_back({cell.row, cell.col, ErrorRule::EmptyCellRefs, std::nullopt});
  }
  return out;
}

std::vector<audit::WatchItem> CalcDocument::watch_cells(std::span<const audit::WatchCell> cells) const {
  // One map of the names that cover exactly one cell, built once per
  // request: the first such name of a cell in list order wins.
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::string> single;
  for (NameInfo& info : name_infos()) {
    if (!info.range || info.range->r0 != info.range->r1 || info.range->c0 != info.range->c1) continue;
    single.try_emplace({info.range->sheet, info.range->r0, info.range->c0}, std::move(info.name));
  }
  std::vector<audit::WatchItem> out;
  out.reserve(cells.size());
  for (const audit::WatchCell& w : cells) {
    audit::WatchItem item{w.sheet, w.row, w.col, std::nullopt, std::nullopt, "#REF!", std::nullopt};
    if (auto name = workbook.engine.sheet_name(w.sheet)) {
      const CellCoord cell{w.sheet, w.row, w.col};
      item.sheet_name = std::string(*name);
      const auto& code = workbook.style(cell).number_format;
      item.value = model_sheet::numfmt::display_value(
          workbook.value(cell), code ? std::optional<std::string_view>(*code) : std::nullopt);
      if (auto it = single.find({w.sheet.id, w.row, w.col}); it != single.end()) item.name = it->second;
      item.formula = workbook.formula_text(cell);
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace calc_core

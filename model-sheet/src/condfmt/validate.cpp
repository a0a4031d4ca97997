// The checks of data validations: typed input against the governing rule,
// one value against one rule (its formulas seeing the candidate through the
// overlay), the cells that break their rules, and the entries and drop-down
// texts of list rules.
#include "model_sheet/condfmt/validate.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine_formula/engine/input.h"
#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "model_sheet/condfmt/evaluate.h"
#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace ef = engine_formula;
using ef::CellCoord;
using ef::CellRect;
using ef::Value;

// ---- the overlay ------------------------------------------------------------------------

namespace rules {

std::optional<ef::SheetId> Overlay::sheet_id(std::string_view name) const { return engine_.sheet_id(name); }

// A formula that refers to the tested cell reads the candidate here, before anything is stored;
// other cells come from the engine. The result is a reference, so it must not outlive the overlay
// or a change of the engine.
const Value& Overlay::value(const CellCoord& cell) const {
  return cell == cell_ ? candidate_ : engine_.value(cell);
}

// Widens the engine's extent to take in the candidate's cell, which may lie outside it. With a
// last row of 4 and a last column of 2, a candidate at row 9, column 1 gives 9 and 2. Without
// this, a range clipped to the used part could miss the candidate.
std::optional<ef::UsedRange> Overlay::used_range(ef::SheetId sheet) const {
  std::optional<ef::UsedRange> used = engine_.used_range(sheet);
  if (sheet != cell_.sheet) return used;
  if (!used) return ef::UsedRange{cell_.row, cell_.col};
  return ef::UsedRange{std::max(used->last_row, cell_.row), std::max(used->last_col, cell_.col)};
}

std::optional<ef::RowHidden> Overlay::row_hidden(ef::SheetId sheet, std::uint32_t row) const {
  return engine_.row_hidden(sheet, row);
}

// The candidate stands in for whatever the cell holds, so even a cell with a subtotal formula
// counts as a plain value while it is tested.
bool Overlay::is_subtotal_cell(const CellCoord& cell) const {
  return cell != cell_ && engine_.is_subtotal_cell(cell);
}

// Names, spills, 3-D spans, tables and pivot data are the engine's: a rule
// formula may use them as a cell formula does.
std::optional<ef::Extent> Overlay::spill_extent(const CellCoord& anchor) const {
  if (anchor == cell_) return std::nullopt;  // the candidate is a value
  return engine_.spill_extent(anchor);
}
std::optional<std::vector<std::string>> Overlay::sheet_span(std::optional<std::string_view> first,
                                                            std::string_view last) const {
  return engine_.sheet_span(first, last);
}
const ef::Expr* Overlay::defined_name(std::string_view name, ef::SheetId sheet) const {
  return engine_.defined_name(name, sheet);
}
std::optional<std::expected<ef::RangeRef, ef::ErrorKind>> Overlay::structured_ref(
    const ef::StructRef& ref, const CellCoord& formula_cell) const {
  return engine_.structured_ref(ref, formula_cell);
}
std::optional<Value> Overlay::pivot_data(const CellCoord& cell, std::string_view data_field,
                                         std::span<const ef::PivotPair> pairs) const {
  return engine_.pivot_data(cell, data_field, pairs);
}

std::optional<CellCoord> Overlay::next_stored(const ef::RangeRef& range, const CellCoord& from) const {
  std::optional<CellCoord> next = engine_.next_stored(range, from);
  // The candidate's cell holds a value here even where the engine has none.
  if (range.contains(cell_) && !(cell_ < from) && (!next || cell_ < *next)) return cell_;
  return next;
}

std::size_t Overlay::read_stored(const ef::RangeRef& range, CellCoord& from, std::span<ef::StoredValue> out) const {
  // Through next_stored and value, so the candidate is never skipped nor
  // read as the engine's value.
  return CellProvider::read_stored(range, from, out);
}

}  // namespace rules

// ---- helpers ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kDefaultMessage =
    "This value doesn't match the data validation restrictions defined for this cell.";

bool covers(const DataValidation& rule, const CellCoord& cell) {
  return std::any_of(rule.ranges.begin(), rule.ranges.end(), [&](const CellRect& r) {
    return r.r0 <= cell.row && cell.row <= r.r1 && r.c0 <= cell.col && cell.col <= r.c1;
  });
}

// The index of the first validation covering the cell.
std::optional<std::size_t> governing(std::span<const DataValidation> list, const CellCoord& cell) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (covers(list[i], cell)) return i;
  return std::nullopt;
}

// How far the cell lies from the rule's anchor, the place its formulas are written for. The sums
// are done in signed 64 bits because the offset can be negative: anchor (4, 1) and cell (6, 0)
// give (2, -1). A rule without an anchor gives no offset.
std::pair<std::int64_t, std::int64_t> offset_of(const DataValidation& rule, const CellCoord& cell) {
  const auto a = rules::anchor(rule.ranges);
  if (!a) return {0, 0};
  return {std::int64_t{cell.row} - a->first, std::int64_t{cell.col} - a->second};
}

// Counts the UTF-8 bytes that begin a character by skipping continuation bytes, whose top two bits
// are 10. For "é", stored as C3 A9, C3 is counted and A9 is not, giving 1.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The values of a list's entries arranged for the equality of the worksheet
// ordering: numbers in their order, texts upper-cased and sorted, the two
// booleans; errors never match, so they are left out.
struct ListIndex {
  std::vector<double> numbers;
  std::vector<std::string> texts;
  bool has_true = false, has_false = false;

  explicit ListIndex(const std::vector<Value>& items) {
    for (const Value& v : items) {
      if (const double* x = v.if_number()) {
        numbers.push_back(*x);
      } else if (const std::string* t = v.if_text()) {
        texts.push_back(ef::value::to_upper_full(*t));
      } else if (const bool* b = v.if_bool()) {
        (*b ? has_true : has_false) = true;
      }
    }
    // The searches in contains must use the same orderings as these two sorts, or binary_search
    // may miss entries that are present.
    std::sort(numbers.begin(), numbers.end(),
              [](double a, double b) { return ef::value::compare_numbers(a, b) < 0; });
    std::sort(texts.begin(), texts.end());
  }

  // Compares within one type: the number 1 does not match the text "1". Text ignores case, so
  // "yes" finds "Yes" through "YES". A blank or an error matches nothing.
  bool contains(const Value& candidate) const {
    if (const double* x = candidate.if_number()) {
      return std::binary_search(numbers.begin(), numbers.end(), *x,
                                [](double a, double b) { return ef::value::compare_numbers(a, b) < 0; });
    }
    if (const std::string* t = candidate.if_text()) {
      return std::binary_search(texts.begin(), texts.end(), ef::value::to_upper_full(*t));
    }
    if (const bool* b = candidate.if_bool()) return *b ? has_true : has_false;
    return false;
  }
};

// Whether a formula's parse moves with its cell.
bool has_relative_part(const ef::Expr& e) {
  // One step down shows relative rows and one step right relative columns; a formula that survives
  // both, such as $A$1:$A$9, reads the same cells from wherever the rule applies.
  return !(ef::transform::offset_relative(e, 1, 0) == e && ef::transform::offset_relative(e, 0, 1) == e);
}

}  // namespace

// ---- one value against one rule --------------------------------------------------------------

namespace {

// passes() with the list entries, when the caller has them already.
bool passes_with(const Workbook& wb, const DataValidation& rule, const CellCoord& cell, Value candidate,
                 const ListIndex* list) {
  // The offset serves the rule's formulas, which are parsed as written for the anchor and then
  // moved to this cell. A null list means the entries are gathered here for this one test.
  const auto [dr, dc] = offset_of(rule, cell);
  const rules::Overlay overlay(candidate, wb.engine, cell);
  const ef::EvalContext ctx{overlay, wb.engine.registry(), ef::eval::default_now, cell};
  // Gives nothing when the formula does not parse, and each caller below turns that into a
  // refusal. References are read through the overlay, so a custom formula can test the candidate
  // by naming its own cell.
  auto evaluate = [&](const std::string& text) -> std::optional<Value> {
    auto expr = rules::parse_formula(text);
    if (!expr) return std::nullopt;
    const ef::Expr moved = dr == 0 && dc == 0 ? std::move(*expr) : ef::transform::offset_relative(*expr, dr, dc);
    return ef::eval::evaluate(moved, ctx).scalar();
  };
  // A bound must come out as a number: a formula that does not parse, or a result that to_number
  // cannot convert, leaves the comparison without a bound and the value is refused.
  auto bound = [&](const std::string& text) -> std::optional<double> {
    const auto v = evaluate(text);
    if (!v) return std::nullopt;
    const auto n = ef::value::to_number(*v);
    if (!n) return std::nullopt;
    return *n;
  };
  return std::visit(
      [&]<class K>(const K& k) -> bool {
        if constexpr (std::is_same_v<K, validation_kind::Any>) {
          return true;
        } else if constexpr (std::is_same_v<K, validation_kind::List>) {
          // invalid_cells passes an index it built once for the whole rule; single checks come
          // without one and build it from the entries for this cell.
          if (list) return list->contains(candidate);
          const ListIndex index(Workbook::list_items(wb.list_entries(rule, cell)));
          return index.contains(candidate);
        } else if constexpr (std::is_same_v<K, validation_kind::Custom>) {
          const auto v = evaluate(k.formula);
          return v && rules::truthy(*v);
        } else {
          double x = 0;
          if constexpr (std::is_same_v<K, validation_kind::TextLength>) {
            const auto text = ef::value::to_text(candidate);
            if (!text) return false;
            // The length is in code points, not bytes, so a limit of 5 admits five accented
            // letters. It then goes through the same comparison as a number does.
            x = static_cast<double>(code_points(*text));
          } else {
            // The other comparison kinds take numbers alone: text that looks like a number is
            // refused here, not converted.
            const double* n = candidate.if_number();
            if (!n) return false;
            x = *n;
            if constexpr (std::is_same_v<K, validation_kind::Whole>) {
              // A whole number has nothing after the point: 3.5 leaves 0.5 and is refused, while
              // -2.0 leaves 0 and goes on to the bounds. Infinities and NaN are turned away first.
              if (!std::isfinite(x) || x - std::trunc(x) != 0.0) return false;
            }
          }
          const auto a = bound(k.f1);
          if (!a) return false;
          std::optional<double> b;
          if (k.f2) {
            b = bound(*k.f2);
            if (!b) return false;
          }
          // The second bound goes in by pointer, null when the rule has no f2, so the test can
          // tell a missing bound from a bound of 0.
          const Value vb = b ? Value::number(*b) : Value();
          return compare_op::test(k.op, Value::number(x), Value::number(*a), b ? &vb : nullptr);
        }
      },
      static_cast<const ValidationKind::variant&>(rule.kind));
}

}  // namespace

bool Workbook::passes(const DataValidation& rule, const CellCoord& cell, Value candidate) const {
  return passes_with(*this, rule, cell, std::move(candidate), nullptr);
}

// Answers in stages: an unknown sheet is an error, and a cell without a rule is accepted with no
// rule index. Otherwise the index is set, and a rule that shows no error or allows anything
// accepts the input before it is parsed.
std::expected<ValidationResult, Error> Workbook::validate_input(const CellCoord& cell, std::string_view input) const {
  if (!engine.sheet_name(cell.sheet)) return std::unexpected(Error::unknown_sheet(cell.sheet));
  const std::span<const DataValidation> list = validations(cell.sheet);
  const std::optional<std::size_t> index = governing(list, cell);
  ValidationResult ok;
  if (!index) return ok;
  ok.rule = static_cast<std::uint32_t>(*index);
  const DataValidation& rule = list[*index];
  if (!rule.show_error || std::holds_alternative<validation_kind::Any>(rule.kind)) return ok;

  auto content = ef::engine::parse_input(input);
  if (!content) return ok;  // storing it will report the parse error
  bool accepted = false;
  // Blank input is decided by allow_blank alone and does not reach passes. The same holds below
  // for input whose value turns out blank.
  if (content->is_empty()) {
    accepted = rule.allow_blank;
  } else {
    Value candidate;
    if (const Value* v = content->if_value()) {
      candidate = v->scalar();
    } else if (const auto* f = content->if_formula()) {
      // A typed formula is judged by its result, worked out at this cell against the engine as it
      // stands; the formula itself is not stored.
      const ef::EvalContext ctx{engine, engine.registry(), ef::eval::default_now, cell};
      candidate = ef::eval::evaluate(f->expr, ctx).scalar();
    }
    accepted = !candidate.is_empty() ? passes(rule, cell, std::move(candidate)) : rule.allow_blank;
  }
  if (accepted) return ok;
  // Built afresh so that the alert's style, title and message are set on refusals alone. The
  // default message fills in when the rule has none of its own.
  ValidationResult refused;
  refused.ok = false;
  refused.rule = ok.rule;
  refused.error_style = rule.error_style;
  refused.title = rule.error_title;
  refused.message = rule.error_message ? *rule.error_message : std::string(kDefaultMessage);
  return refused;
}

std::vector<CellCoord> Workbook::invalid_cells(SheetId sheet, std::size_t max) const {
  std::vector<CellCoord> out;
  const std::optional<ef::UsedRange> used = used_range(sheet);
  if (!used || max == 0) return out;
  // The first `max` failing cells by (row, column): the largest is dropped
  // whenever one more comes in, and a range stops once its cells come after
  // a full set's largest.
  std::set<std::uint64_t> first;
  // The row sits in the high 32 bits and the column in the low ones, so plain number order is row
  // first, then column: (1, 900) sorts before (2, 0).
  auto key = [](std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; };
  std::array<ef::StoredValue, 512> buffer;
  for (const DataValidation& rule : validations(sheet)) {
    if (std::holds_alternative<validation_kind::Any>(rule.kind)) continue;
    // A list whose entries do not move with the cell is gathered once.
    std::optional<ListIndex> fixed;
    if (const auto* l = std::get_if<validation_kind::List>(&rule.kind)) {
      // Stays false for literal lists and for a formula that does not parse. The latter gives an
      // empty index, so the rule refuses each value tested against it.
      bool moves = false;
      if (const auto* f = std::get_if<ListSource::Formula>(&l->source)) {
        const auto expr = rules::parse_formula(f->formula);
        moves = expr && has_relative_part(*expr);
      }
      if (!moves && !rule.ranges.empty()) {
        const auto a = rules::anchor(rule.ranges);
        // With no relative part the formula is the same at every cell, so the entries found at the
        // anchor serve the whole rule.
        fixed.emplace(list_items(list_entries(rule, CellCoord{sheet, a->first, a->second})));
      }
    }
    for (const CellRect& r : rule.ranges) {
      // Clipping to the used range keeps a rule over whole columns cheap: rows 0 to 5000 on a
      // sheet last used at row 99 are read as 0 to 99. A range wholly outside is skipped by the
      // next test.
      const std::uint32_t r1 = std::min(r.r1, used->last_row), c1 = std::min(r.c1, used->last_col);
      if (r.r0 > r1 || r.c0 > c1) continue;
      const ef::RangeRef range(sheet, r.r0, r.c0, r1, c1);
      CellCoord from{sheet, r.r0, r.c0};
      bool done = false;
      while (!done) {
        // Reads up to 512 stored cells at a time; from is passed by reference and carries the
        // position into the next call.
        const std::size_t n = engine.read_stored(range, from, buffer);
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint64_t k = key(buffer[i].row, buffer[i].col);
          if (first.size() >= max && k > *first.rbegin()) {
            done = true;
            break;
          }
          const Value v = buffer[i].value->scalar();
          // Blank values are not reported, whatever allow_blank says. A cell already in the set is
          // not tested again when ranges or rules overlap.
          if (v.is_empty() || first.contains(k)) continue;
          const CellCoord cell{sheet, buffer[i].row, buffer[i].col};
          if (passes_with(*this, rule, cell, v, fixed ? &*fixed : nullptr)) continue;
          first.insert(k);
          // With max 2 and keys 5 and 9 held, a failing 7 goes in and 9 drops out. A later 8 is
          // then past the largest and ends its range, though the ranges after it are still read.
          if (first.size() > max) first.erase(std::prev(first.end()));
        }
      }
    }
  }
  out.reserve(first.size());
  for (std::uint64_t k : first) out.push_back(CellCoord{sheet, static_cast<std::uint32_t>(k >> 32), static_cast<std::uint32_t>(k)});
  return out;
}

// ---- list entries ------------------------------------------------------------------------------

std::vector<ListEntry> Workbook::list_entries(const DataValidation& rule, const CellCoord& cell) const {
  std::vector<ListEntry> out;
  const auto* list = std::get_if<validation_kind::List>(&rule.kind);
  if (!list) return out;
  if (const auto* literal = std::get_if<ListSource::Literal>(&list->source)) {
    out.reserve(literal->values.size());
    for (const std::string& text : literal->values) {
      // Literal entries are read as typed input is, so "3" becomes the number 3 and matches a
      // typed 3. An entry that does not read as a plain value is kept as text.
      auto content = ef::engine::parse_input(text);
      const Value* v = content ? content->if_value() : nullptr;
      out.push_back(ListEntry{v ? v->scalar() : Value(Value::Text{text}), std::nullopt});
    }
    return out;
  }
  const auto& source = std::get<ListSource::Formula>(list->source);
  auto expr = rules::parse_formula(source.formula);
  if (!expr) return out;
  const auto [dr, dc] = offset_of(rule, cell);
  const ef::Expr moved = dr == 0 && dc == 0 ? std::move(*expr) : ef::transform::offset_relative(*expr, dr, dc);
  const ef::EvalContext ctx{engine, engine.registry(), ef::eval::default_now, cell};
  // Evaluated as an operand, not a scalar, so a range stays a range and its entries can carry the
  // cells they came from; list_values needs those for the displayed text.
  const ef::Operand result = ef::eval::eval_operand(moved, ctx);
  if (const ef::RangeRef* ref = result.if_range()) {
    const std::optional<ef::UsedRange> used = used_range(ref->sheet);
    if (!used) return out;
    const std::uint32_t r1 = std::min(ref->r1, used->last_row), c1 = std::min(ref->c1, used->last_col);
    if (ref->r0 > r1 || ref->c0 > c1) return out;
    const ef::RangeRef range(ref->sheet, ref->r0, ref->c0, r1, c1);
    CellCoord from{ref->sheet, ref->r0, ref->c0};
    std::array<ef::StoredValue, 512> buffer;
    while (std::size_t n = engine.read_stored(range, from, buffer)) {
      for (std::size_t i = 0; i < n; ++i) {
        // Blank cells inside the source range give no entry, so gaps do not show up in the
        // drop-down or match a value.
        if (buffer[i].value->is_empty()) continue;
        out.push_back(ListEntry{*buffer[i].value, CellCoord{ref->sheet, buffer[i].row, buffer[i].col}});
      }
    }
    return out;
  }
  // A result that is not a range is an array or a single value. Its entries have no cell, and
  // blanks are dropped here as well.
  const Value* v = result.if_value();
  if (!v || v->is_empty()) return out;
  if (const ef::Array* a = v->if_array()) {
    for (const Value& e : a->data())
      if (!e.is_empty()) out.push_back(ListEntry{e, std::nullopt});
    return out;
  }
  out.push_back(ListEntry{*v, std::nullopt});
  return out;
}

std::vector<Value> Workbook::list_items(std::vector<ListEntry> entries) {
  std::vector<Value> out;
  out.reserve(entries.size());
  for (ListEntry& e : entries) out.push_back(std::move(e.value));
  return out;
}

std::vector<std::string> Workbook::list_values(const CellCoord& cell) const {
  std::vector<std::string> out;
  const std::span<const DataValidation> list = validations(cell.sheet);
  const std::optional<std::size_t> index = governing(list, cell);
  if (!index) return out;
  for (const ListEntry& e : list_entries(list[*index], cell)) {
    // An entry from a cell shows as the sheet displays it, with the cell's own formatting.
    // Computed and literal entries have no cell, so they are written from the value, and one
    // without a text form becomes an empty string to keep its place.
    if (e.cell) {
      out.push_back(display_text(*e.cell));
    } else if (const double* x = e.value.if_number()) {
      out.push_back(ef::value::format_general(*x));
    } else if (const ef::ErrorKind* k = e.value.if_error()) {
      out.emplace_back(ef::error_text(*k));
    } else {
      auto t = ef::value::to_text(e.value);
      out.push_back(t ? std::move(*t) : std::string());
    }
  }
  return out;
}

}  // namespace model_sheet

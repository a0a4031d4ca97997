// Evaluate Formula: one cell's formula taken apart step by step, each step's
// part located in the text of the formula as it reads at that moment, its
// value shown and then written in its place for the steps after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/document/document.h"
#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/evaluator.h"

namespace calc_core {
namespace {

namespace ef = engine_formula;
using ef::Expr;

// A part whose value has more elements than this (a range of more cells, an
// array result) keeps its own text in the working formula, so that A:XFD is
// never built into it; its value text is still shown, capped.
constexpr std::uint64_t kInlineElements = 65'536;
// The working formula never grows past this by the values written into it,
// and the steps' texts together stop at kStepTexts: a formula of thousands of
// parts over long texts must not make a reply of gigabytes.
constexpr std::size_t kWorkingText = 1u << 20;
constexpr std::size_t kStepTexts = 32u << 20;

// The child `i` of a node as collect_steps numbers them.
Expr* child(Expr& e, std::uint32_t i) {
  if (auto* b = e.as<Expr::Binary>()) return i == 0 ? b->left.get() : i == 1 ? b->right.get() : nullptr;
  if (auto* u = e.as<Expr::Unary>()) return i == 0 ? u->operand.get() : nullptr;
  if (auto* c = e.as<Expr::Call>()) return i < c->args.size() ? &c->args[i] : nullptr;
  return nullptr;
}

Expr* follow(Expr& root, const std::vector<std::uint32_t>& path) {
  Expr* e = &root;
  for (std::uint32_t i : path) {
    e = child(*e, i);
    if (!e) return nullptr;
  }
  return e;
}

std::string formula_of(const Expr& e) { return "=" + e.to_string(); }

// UTF-16 code units of UTF-8 text: four-byte characters count two.
std::uint32_t utf16_units(std::string_view s) {
  std::uint64_t n = 0;
  for (unsigned char ch : s) {
    if ((ch & 0xC0) != 0x80) ++n;       // each character's first byte
    if ((ch & 0xF8) == 0xF0) ++n;       // and once more for four bytes
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

// Where the node at `target` lies in `text` (the print of `root`), as byte
// offsets. The node is printed in turn as two different one-character names:
// the two texts agree up to the node's place and differ there, whatever
// characters the rest of the formula holds, and the node's length is what
// the marker's replacement took off the text. None when the texts do not
// show the node (a part the printer leaves out).
std::optional<std::pair<std::size_t, std::size_t>> locate(Expr& root, Expr& target, std::string_view text) {
  Expr kept = std::move(target);
  target = Expr::name("\x01");
  const std::string first = formula_of(root);
  target = Expr::name("\x02");
  const std::string second = formula_of(root);
  target = std::move(kept);
  if (first.size() != second.size() || first.size() > text.size() + 1) return std::nullopt;
  const auto diff = std::ranges::mismatch(first, second);
  const auto start = static_cast<std::size_t>(diff.in1 - first.begin());
  if (start >= first.size()) return std::nullopt;
  const std::size_t length = text.size() - first.size() + 1;
  if (start + length > text.size()) return std::nullopt;
  return std::pair{start, start + length};
}

// The one-cell reference a step may step into: the cell on the formula's
// sheet or on a sheet named that exists, when it holds a formula.
std::optional<SheetRect> step_into(const Workbook& wb, const Expr& part, SheetId own) {
  const auto* ref = part.as<Expr::Reference>();
  if (!ref || ref->sheet_end) return std::nullopt;
  const auto* cell = std::get_if<ef::RangeKind::Cell>(&ref->kind.shape);
  if (!cell) return std::nullopt;
  SheetId sheet = own;
  if (ref->sheet) {
    auto id = wb.sheet_id(*ref->sheet);
    if (!id) return std::nullopt;
    sheet = *id;
  }
  if (!wb.formula_text(CellCoord{sheet, cell->cell.row, cell->cell.col})) return std::nullopt;
  return SheetRect{sheet.id, cell->cell.row, cell->cell.col, cell->cell.row, cell->cell.col};
}

// A step's value: a one-cell reference reads the cell, a larger one its
// range (none when it is past kInlineElements: `text` then holds the capped
// text of its first cells), a 1 x 1 array its element.
struct StepValue {
  std::optional<ef::Value> value;
  std::string text;
};

StepValue step_value(const Workbook& wb, const Expr& part, const ef::EvalContext& ctx) {
  const ef::Operand op = ef::eval::eval_array(part, ctx);
  ef::Value v;
  if (const ef::RangeRef* r = op.if_range()) {
    const std::uint64_t rows = std::uint64_t{r->r1} - r->r0 + 1;
    const std::uint64_t cols = std::uint64_t{r->c1} - r->c0 + 1;
    if (rows == 1 && cols == 1) {
      v = wb.value(CellCoord{r->sheet, r->r0, r->c0});
    } else if (rows * cols > kInlineElements) {
      const ef::RangeRef range = *r;
      return {std::nullopt, audit::grid_value_text(rows, cols, [&](std::uint64_t i, std::uint64_t j) {
                return wb.value(CellCoord{range.sheet, static_cast<std::uint32_t>(range.r0 + i),
                                          static_cast<std::uint32_t>(range.c0 + j)});
              })};
    } else {
      v = ef::eval::range_value(*r, ctx);
    }
  } else if (const ef::Value* value = op.if_value()) {
    v = *value;
  }
  if (const ef::Array* a = v.if_array(); a && a->rows() == 1 && a->cols() == 1) v = a->top_left();
  std::string text = audit::value_text(v);
  return {std::move(v), std::move(text)};
}

std::uint64_t elements_of(const ef::Value& v) {
  const ef::Array* a = v.if_array();
  return a ? std::uint64_t{a->rows()} * a->cols() : 1;
}

}  // namespace

std::expected<audit::Evaluation, CalcError> CalcDocument::evaluate_steps(SheetId sheet, std::uint32_t row,
                                                                        std::uint32_t col) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  const CellCoord cell{sheet, row, col};
  audit::Evaluation out;
  out.result = audit::value_text(workbook.value(cell));
  const auto* formula = workbook.content(cell).if_formula();
  if (!formula) return out;
  const Expr& stored = formula->expr;
  out.formula = formula_of(stored);

  std::vector<audit::Step> steps;
  std::vector<std::uint32_t> path;
  audit::collect_steps(stored, nullptr, path, steps);

  const ef::EvalContext ctx{workbook.engine, workbook.engine.registry(), ef::eval::default_now, cell};
  const std::size_t working_limit = std::max(out.formula.size(), kWorkingText);
  std::size_t texts = 0;
  Expr working = stored;
  std::string text = out.formula;
  for (const audit::Step& step : steps) {
    Expr* node = follow(working, step.path);
    if (!node) continue;
    const auto span = locate(working, *node, text);
    if (!span) continue;
    if (texts + text.size() > kStepTexts) break;
    texts += text.size();
    StepValue value = step_value(workbook, *step.expr, ctx);
    audit::EvalStep entry;
    entry.start = utf16_units(std::string_view(text).substr(0, span->first));
    entry.end = entry.start + utf16_units(std::string_view(text).substr(span->first, span->second - span->first));
    entry.value = std::move(value.text);
    entry.step_in = step_into(workbook, *step.expr, sheet);
    const std::size_t node_length = span->second - span->first;
    entry.text = text;
    out.steps.push_back(std::move(entry));

    if (!value.value || elements_of(*value.value) > kInlineElements) continue;
    Expr literal = audit::value_expr(*value.value);
    const std::string literal_text = literal.to_string();
    if (text.size() - node_length + literal_text.size() > working_limit) continue;
    *node = std::move(literal);
    text = formula_of(working);
  }
  return out;
}

}  // namespace calc_core

// What a click on a cell follows: its first hyperlink, else the target of a
// HYPERLINK formula in it.
#include "model_sheet/annotations/cell_link.h"

#include <charconv>

#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/evaluator.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace annotations {

namespace {

bool is_hyperlink_name(std::string_view name) {
  static constexpr std::string_view kName = "hyperlink";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> hyperlink_formula_target(const engine_formula::Engine& engine,
                                                    const engine_formula::CellCoord& cell) {
  if (!engine.sheet_name(cell.sheet)) return std::nullopt;
  const engine_formula::CellContent& content = engine.content(cell);
  const auto* stored = content.stored_formula();
  if (!stored) return std::nullopt;
  const auto tree = stored->tree();
  const auto* call = tree->as<engine_formula::Expr::Call>();
  if (!call || !is_hyperlink_name(call->name) || call->args.empty()) return std::nullopt;
  const engine_formula::EvalContext ctx{engine, engine.registry(), engine_formula::eval::default_now, cell};
  const engine_formula::Value v = engine_formula::eval::evaluate(call->args[0], ctx).into_scalar();
  if (const double* n = v.if_number()) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, *n, std::chars_format::fixed);
    if (r.ec != std::errc()) return std::nullopt;
    return std::string(buf, r.ptr);
  }
  if (const std::string* t = v.if_text(); t && !t->empty()) return *t;
  return std::nullopt;
}

}  // namespace annotations

std::optional<annotations::LinkTarget> Workbook::cell_link(const CellCoord& cell) const {
  if (const annotations::Hyperlink* h = hyperlink_at(cell)) return h->target;
  std::optional<std::string> text = annotations::hyperlink_formula_target(engine, cell);
  if (!text) return std::nullopt;
  // A leading "#" names a place in the workbook; only here, not in from_url.
  if (text->starts_with('#')) return annotations::LinkTarget::Location{text->substr(1)};
  return annotations::LinkTarget::from_url(*text);
}

}  // namespace model_sheet

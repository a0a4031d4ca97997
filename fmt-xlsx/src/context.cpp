// What a load keeps for the next save, brought along when the workbook's
// sheets are renamed.
#include "fmt_xlsx/context.h"

#include "fmt_xlsx/formula.h"

namespace fmt_xlsx {

void rename_sheet(XlsxContext& context, std::string_view from, std::string_view to) {
  for (KeptFormula& k : context.kept_formulas) k.text = xlfn::rename_sheet(k.text, from, to);
  for (KeptName& n : context.external_names) n.text = xlfn::rename_sheet(n.text, from, to);
  for (KeptResult& k : context.kept_results) k.formula = xlfn::rename_sheet(k.formula, from, to);
}

void remove_sheet(XlsxContext& context, engine_formula::SheetId removed, std::string_view name,
                  std::span<const std::string> order) {
  XlsxContext::BeforeRemoval before{removed, context.kept_results, context.kept_formulas, context.external_names};
  bool changed = false;
  const auto broken = [&](std::string& text) {
    std::string now = xlfn::break_sheet_refs(text, name, order);
    if (now == text) return;
    text = std::move(now);
    changed = true;
  };
  for (KeptFormula& k : context.kept_formulas) broken(k.text);
  for (KeptName& n : context.external_names) broken(n.text);
  for (KeptResult& k : context.kept_results) broken(k.formula);
  // Nothing to bring back when no text changed: the kept records of the
  // sheet itself stay under its id, which the sheet keeps when restored.
  if (changed) context.before_removals.push_back(std::move(before));
}

void restore_sheet(XlsxContext& context, engine_formula::SheetId restored) {
  if (context.before_removals.empty() || context.before_removals.back().sheet != restored) return;
  XlsxContext::BeforeRemoval& before = context.before_removals.back();
  context.kept_results = std::move(before.kept_results);
  context.kept_formulas = std::move(before.kept_formulas);
  context.external_names = std::move(before.external_names);
  context.before_removals.pop_back();
}

}  // namespace fmt_xlsx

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

}  // namespace fmt_xlsx

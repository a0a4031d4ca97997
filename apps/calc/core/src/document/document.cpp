// The document record: construction and the validating accessors that
// command handlers call before they touch a sheet or a rectangle.
#include "calc_core/document/document.h"

#include "formula_walk.h"

namespace calc_core {

CalcDocument::CalcDocument() = default;
CalcDocument::CalcDocument(CalcDocument&&) noexcept = default;
CalcDocument& CalcDocument::operator=(CalcDocument&&) noexcept = default;
CalcDocument::~CalcDocument() = default;

CalcDocument CalcDocument::from_workbook(Workbook workbook) {
  CalcDocument doc;
  doc.workbook = std::move(workbook);
  return doc;
}

std::expected<SheetId, CalcError> CalcDocument::sheet(SheetId sheet) const {
  if (!workbook.engine.sheet_name(sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
  return sheet;
}

std::expected<RangeRef, CalcError> CalcDocument::range(SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                                       std::uint32_t r1, std::uint32_t c1) const {
  if (auto known = this->sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  if (c1 > engine_formula::LAST_COL || r1 > engine_formula::LAST_ROW || r0 > r1 || c0 > c1)
    return std::unexpected(CalcError::invalid_range());
  const RangeRef range(sheet, r0, c0, r1, c1);
  if (range.cell_count() > kMaxRangeCells) return std::unexpected(CalcError::too_large());
  return range;
}

std::vector<FormulaCell> CalcDocument::formulas() const {
  std::vector<FormulaCell> out;
  detail::for_each_formula(workbook.engine, [&](const CellCoord& cell, const auto& formula, const auto&) {
    out.push_back(FormulaCell{cell, formula.text, workbook.cell_style_id(cell)});
  });
  return out;
}

calc_tools::CalcState CalcDocument::calc_state() const {
  const engine_formula::Engine& engine = workbook.engine;
  return calc_tools::CalcState{workbook.calc, engine.is_manual() && !engine.pending().empty()};
}

}  // namespace calc_core

// The read-only rule queries: each checks the sheet (and the cell) and asks
// the workbook.
#include "calc_core/document/rule_queries.h"

#include "calc_core/document/document.h"

namespace calc_core {
namespace {

// Cell queries pass through cell_of, which turns a sheet and position into a checked coordinate,
// while the sheet-wide queries test the sheet themselves. An unknown sheet is reported before a
// position out of range. Nothing here changes the document, and errors come back as CalcError
// values.
std::expected<engine_formula::CellCoord, CalcError> cell_of(const CalcDocument& doc, SheetId sheet,
                                                            std::uint32_t row, std::uint32_t col) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  // Both limits are inclusive: LAST_ROW itself passes and LAST_ROW + 1 gives invalid_range. The
  // coordinates are unsigned, so no lower bound is tested.
  if (row > engine_formula::LAST_ROW || col > engine_formula::LAST_COL)
    return std::unexpected(CalcError::invalid_range());
  return engine_formula::CellCoord{sheet, row, col};
}

}  // namespace

std::expected<model_sheet::ValidationResult, CalcError> validate_input(const CalcDocument& doc, SheetId sheet,
                                                                       std::uint32_t row, std::uint32_t col,
                                                                       std::string_view input) {
  auto cell = cell_of(doc, sheet, row, col);
  if (!cell) return std::unexpected(std::move(cell.error()));
  auto result = doc.workbook.validate_input(*cell, input);
  if (!result) return std::unexpected(CalcError(std::move(result.error())));
  return std::move(*result);
}

std::expected<std::vector<std::string>, CalcError> list_values(const CalcDocument& doc, SheetId sheet,
                                                               std::uint32_t row, std::uint32_t col) {
  auto cell = cell_of(doc, sheet, row, col);
  if (!cell) return std::unexpected(std::move(cell.error()));
  return doc.workbook.list_values(*cell);
}

std::expected<std::vector<Rect>, CalcError> invalid_cells(const CalcDocument& doc, SheetId sheet) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  std::vector<Rect> out;
  // The workbook is given kMaxInvalidCells as its limit. Each cell becomes a rectangle of its own,
  // neighbours not being joined: row 4, column 2 gives {4, 2, 4, 2}.
  for (const engine_formula::CellCoord& c : doc.workbook.invalid_cells(sheet, kMaxInvalidCells))
    out.push_back(Rect{c.row, c.col, c.row, c.col});
  return out;
}

std::expected<SheetRuleLists, CalcError> sheet_rules(const CalcDocument& doc, SheetId sheet) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  // These spans only view lists held elsewhere; the return copies their elements into vectors, so
  // the result does not depend on the spans staying valid.
  std::span<const model_sheet::CfRule> rules = doc.workbook.cf_rules(sheet);
  std::span<const model_sheet::DataValidation> validations = doc.workbook.validations(sheet);
  return SheetRuleLists{{rules.begin(), rules.end()}, {validations.begin(), validations.end()}};
}

}  // namespace calc_core

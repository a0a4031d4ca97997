// The read-only rule queries of the document: the check of typed input
// against a cell's validation, the drop-down texts of a list validation,
// the cells whose values break their validation, and a sheet's rule lists.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/command/rect.h"
#include "calc_core/document/errors.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"

namespace calc_core {

class CalcDocument;

// At most this many cells answer one invalid-cells query.
inline constexpr std::size_t kMaxInvalidCells = 255;

// A sheet's two rule lists, copied in stored order.
struct SheetRuleLists {
  std::vector<model_sheet::CfRule> rules;
  std::vector<model_sheet::DataValidation> validations;
};

// UnknownSheet; InvalidRange for a row past 1,048,575 or a column past
// 16,383. A cell without validation accepts every input.
[[nodiscard]] std::expected<model_sheet::ValidationResult, CalcError> validate_input(
    const CalcDocument& doc, engine_formula::SheetId sheet, std::uint32_t row, std::uint32_t col,
    std::string_view input);
// The drop-down texts of the cell's list validation (empty for any other
// cell). The same checks as validate_input.
[[nodiscard]] std::expected<std::vector<std::string>, CalcError> list_values(const CalcDocument& doc,
                                                                           engine_formula::SheetId sheet,
                                                                           std::uint32_t row, std::uint32_t col);
// The first kMaxInvalidCells cells, by row then column, whose values fail
// their validation, each as a one-cell rectangle. UnknownSheet.
[[nodiscard]] std::expected<std::vector<Rect>, CalcError> invalid_cells(const CalcDocument& doc,
                                                                       engine_formula::SheetId sheet);
// UnknownSheet.
[[nodiscard]] std::expected<SheetRuleLists, CalcError> sheet_rules(const CalcDocument& doc,
                                                                  engine_formula::SheetId sheet);

}  // namespace calc_core

// XlsxContext: what a load keeps for the next save of the same workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_model/run.h"
#include "core_model/theme.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace fmt_xlsx {

// The result a file stored for a formula with structured references. Tables
// are not read yet, so the program cannot compute such a formula; the save
// writes this result back while the cell holds the same formula text, rather
// than an error the file never had.
struct KeptResult {
  engine_formula::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string formula;  // the cell's formula text as loaded, "=" first
  engine_formula::Value value;
  friend bool operator==(const KeptResult&, const KeptResult&) = default;
};

// Each item is absent for a workbook that was never loaded from a file.
struct XlsxContext {
  // The theme part exactly as stored in the loaded package; absent when
  // that part has relationships of its own, which a save does not carry.
  std::optional<std::string> theme_bytes;
  // Read from the loaded theme part; absent when it has no colour scheme.
  // A save without theme bytes writes these colours into its theme.
  std::optional<core_model::ColorScheme> color_scheme;
  // The styles part's first font (or the reader's built-in one).
  std::optional<core_model::RunProperties> default_font;
  // Sorted by sheet, row and column.
  std::vector<KeptResult> kept_results;
  friend bool operator==(const XlsxContext&, const XlsxContext&) = default;
};

}  // namespace fmt_xlsx

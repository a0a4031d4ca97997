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

// One relationship of a kept part: to another part of the same kept set
// (by its position there) or, external, to its target text.
struct KeptRel {
  std::string id;
  std::string rel_type;
  std::optional<std::size_t> part;  // none: external
  std::string external_target;
  friend bool operator==(const KeptRel&, const KeptRel&) = default;
};

// A part kept exactly as it was read, with its relationships.
struct KeptPart {
  std::string name;  // the part name as loaded; a save may choose another
  std::string content_type;
  std::shared_ptr<const std::string> bytes;
  std::vector<KeptRel> rels;
  friend bool operator==(const KeptPart&, const KeptPart&) = default;
};

// A chart sheet whose chart the model does not hold: the chart sheet part
// first, then every part reached from it (drawing, charts, their styles,
// pictures), written back unchanged so that the saved chart sheet keeps its
// chart and its required drawing.
struct KeptChartSheet {
  engine_formula::SheetId sheet;
  std::vector<KeptPart> parts;
  friend bool operator==(const KeptChartSheet&, const KeptChartSheet&) = default;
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
  // The loaded chart sheets with a drawing, in document order.
  std::vector<KeptChartSheet> chart_sheets;
  friend bool operator==(const XlsxContext&, const XlsxContext&) = default;
};

}  // namespace fmt_xlsx

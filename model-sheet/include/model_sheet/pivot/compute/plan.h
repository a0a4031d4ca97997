// The axis plan of a pivot computation: which entries one axis has (its
// fields and perhaps the values pseudo-field), the label column or header
// row of each, its indent and layout, and what follows it.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "model_sheet/pivot/table.h"

namespace model_sheet::pivot {

namespace entry {
// The axis field at `index` of the axis's field list (not a cache field).
struct Field {
  std::uint32_t index = 0;
  friend bool operator==(const Field&, const Field&) = default;
};
// The values pseudo-field, standing for the data fields.
struct Values {
  friend bool operator==(const Values&, const Values&) = default;
};
}  // namespace entry

struct Entry : std::variant<entry::Field, entry::Values> {
  using variant::variant;
  using Field = entry::Field;
  using Values = entry::Values;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// One axis arranged; every list has one element per entry.
struct Plan {
  std::vector<Entry> entries;
  // Row axis: label column within the label area; column axis: header row.
  std::vector<std::uint32_t> slots;
  // Scaled by the compact indent option, held at 255; 0 on the column axis.
  std::vector<std::uint8_t> indents;
  std::vector<PivotLayout> layouts;
  std::vector<bool> field_below;
  std::vector<bool> values_below;
  // The table's axis fields, borrowed for one computation.
  std::span<const AxisField> fields;
  bool rows = true;
  friend bool operator==(const Plan& a, const Plan& b) {
    return a.entries == b.entries && a.slots == b.slots && a.indents == b.indents && a.layouts == b.layouts &&
           a.field_below == b.field_below && a.values_below == b.values_below &&
           a.fields.data() == b.fields.data() && a.fields.size() == b.fields.size() && a.rows == b.rows;
  }
};

// The plan of the row axis (rows) or the column axis of `table`;
// caption_row says whether a caption row stands above the column labels
// (the table has column fields, or the values pseudo-field stands alone on
// the columns outside the compact form).
Plan plan(const PivotTable& table, bool rows, bool caption_row);

}  // namespace model_sheet::pivot

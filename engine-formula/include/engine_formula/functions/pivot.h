// PivotData: the values of one pivot table as the pivot lookup sees them, and
// PivotItemName, one item as the lookup compares it. The pivot model fills
// them; the engine keeps them per sheet and answers lookups with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine_formula/eval/provider.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

struct PivotItemName {
  using Key = std::variant<double, std::string, bool>;
  std::string shown;
  std::optional<Key> key;

  // A text matches the shown text or a text key (full lower-case forms); a
  // number a number key of equal value, or, without a number key, the shown
  // text byte for byte with its own text; a boolean a boolean key.
  bool matches(const Value& value) const;
};

struct PivotCoordinate {
  std::string field;
  PivotItemName item;
};

struct PivotEntry {
  std::size_t data_field = 0;  // index into PivotData::data_fields
  std::vector<PivotCoordinate> coords;
  Value value;
};

struct PivotData {
  std::vector<std::string> data_fields;
  // Further names of each data field, by the same index (the pivot engine
  // gives the source field's name beside the caption); may be shorter.
  std::vector<std::vector<std::string>> data_field_names;
  std::vector<PivotCoordinate> page_fields;  // report filters with one selected item
  std::vector<PivotEntry> entries;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  bool area_contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return first_row <= row && row <= last_row && first_col <= col && col <= last_col;
  }

  // The value for a data field name (trimmed, case-insensitive; the caption
  // or any further name of the field) and (field, item) pairs: page-field
  // pairs must match their selection, the rest pick the first entry with
  // exactly that many matching coordinates (none left: the grand total).
  // None when nothing matches or the value is Empty.
  std::optional<Value> lookup(std::string_view data_field, std::span<const PivotPair> pairs) const;
};

}  // namespace engine_formula

// PivotData: the values of one pivot table as the pivot lookup sees them, and
// PivotItemName, one item as the lookup compares it. The pivot model fills
// them; the engine keeps them per sheet and answers lookups with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// One coordinate of an entry: a field's position in PivotData::fields and
// the item's position in that field's items.
using PivotKey = std::pair<std::uint32_t, std::uint32_t>;

// The coordinates of an entry, outermost first. Entries of one table share
// runs of them (a line's are a prefix of the line below it), so a key list
// is a view into a store it keeps alive: thousands of fields deep, the
// entries cost memory with their number, not with their number times their
// depth.
class PivotKeys {
 public:
  PivotKeys() = default;
  // A list of its own.
  PivotKeys(std::vector<PivotKey> own)  // NOLINT(google-explicit-constructor): reads as the list it holds
      : store_(std::make_shared<const std::vector<PivotKey>>(std::move(own))) {
    const auto* v = static_cast<const std::vector<PivotKey>*>(store_.get());
    keys_ = *v;
  }
  PivotKeys(std::initializer_list<PivotKey> list) : PivotKeys(std::vector<PivotKey>(list)) {}
  // A view of `keys`, which `store` keeps alive.
  PivotKeys(std::shared_ptr<const void> store, std::span<const PivotKey> keys)
      : store_(std::move(store)), keys_(keys) {}

  std::span<const PivotKey> keys() const noexcept { return keys_; }
  std::size_t size() const noexcept { return keys_.size(); }

 private:
  std::shared_ptr<const void> store_;
  std::span<const PivotKey> keys_;
};

// A field as the entries name it: its name and, by item position, how its
// items compare (empty for a field no entry names).
struct PivotField {
  std::string name;
  std::vector<PivotItemName> items;
};

struct PivotEntry {
  std::size_t data_field = 0;  // index into PivotData::data_fields
  PivotKeys keys;
  Value value;
};

struct PivotData {
  std::vector<std::string> data_fields;
  // Further names of each data field, by the same index (the pivot engine
  // gives the source field's name beside the caption); may be shorter.
  std::vector<std::vector<std::string>> data_field_names;
  std::vector<PivotCoordinate> page_fields;  // report filters with one selected item
  std::vector<PivotField> fields;              // what the entries' keys name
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

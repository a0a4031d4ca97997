// Matching pivot items and looking values up in pivot data.
#include "engine_formula/functions/pivot.h"

#include <algorithm>

#include "engine_formula/value/text.h"

namespace engine_formula {

// Answers a pivot lookup from stored entries, without recalculating the pivot. An item matches a
// value by its shown caption or by its typed key, text being compared after lower-casing. The
// lookup first finds the data field, then turns each field and item pair into either a check
// against a report filter or a list of accepted keys, and finally scans the entries for the first
// that fits. An empty result stands for an unknown field, a filter mismatch, no fitting entry or
// an entry without a value.
bool PivotItemName::matches(const Value& v) const {
  if (const std::string* t = v.if_text()) {
    const std::string folded = value::to_lower_full(*t);
    if (folded == value::to_lower_full(shown)) return true;
    if (key) {
      if (const auto* k = std::get_if<std::string>(&*key)) return folded == value::to_lower_full(*k);
    }
    return false;
  }
  if (const double* n = v.if_number()) {
    if (key) {
      // A numeric key decides alone; the caption is tried only when the key is missing or of
      // another type.
      if (const auto* k = std::get_if<double>(&*key)) return *k == *n;
    }
    auto text = value::to_text(v);
    return text && *text == shown;
  }
  if (const bool* b = v.if_bool()) {
    if (key) {
      if (const auto* k = std::get_if<bool>(&*key)) return *k == *b;
    }
    return false;
  }
  return false;
}

std::optional<Value> PivotData::lookup(std::string_view data_field,
                                       std::span<const PivotPair> pairs) const {
  const std::string wanted = value::to_lower_full(value::trim_unicode(data_field));
  std::size_t field = data_fields.size();
  auto names_field = [&](std::size_t i) {
    if (value::to_lower_full(data_fields[i]) == wanted) return true;
    // The list of alternative names may be shorter than the list of fields.
    if (i >= data_field_names.size()) return false;
    for (const std::string& name : data_field_names[i]) {
      if (value::to_lower_full(name) == wanted) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < data_fields.size(); ++i) {
    if (names_field(i)) {
      field = i;
      break;
    }
  }
  if (field == data_fields.size()) return std::nullopt;
  // Each pair outside the report filters becomes the keys it accepts, found
  // once over the fields' names rather than again for every entry.
  std::vector<std::vector<PivotKey>> accepted;
  for (const PivotPair& p : pairs) {
    const std::string name = value::to_lower_full(p.first);
    const PivotCoordinate* page = nullptr;
    for (const PivotCoordinate& c : page_fields) {
      if (value::to_lower_full(c.field) == name) {
        page = &c;
        break;
      }
    }
    if (page) {
      // A report filter only confirms its current item; it adds no key for the entries to match.
      if (!page->item.matches(p.second)) return std::nullopt;
      continue;
    }
    // Added before any match is known: if no item fits, the list stays empty and no entry can be
    // accepted.
    std::vector<PivotKey>& keys = accepted.emplace_back();
    for (std::uint32_t f = 0; f < fields.size(); ++f) {
      if (fields[f].items.empty() || value::to_lower_full(fields[f].name) != name) continue;
      // Keys are appended by rising field and then rising item, the sorted order that the binary
      // search below needs.
      for (std::uint32_t i = 0; i < fields[f].items.size(); ++i)
        if (fields[f].items[i].matches(p.second)) keys.emplace_back(f, i);
    }
  }
  for (const PivotEntry& e : entries) {
    // The number of keys must be equal, so a pair for a region alone finds the region's total, not
    // an entry for region and month.
    if (e.data_field != field || e.keys.size() != accepted.size()) continue;
    const std::span<const PivotKey> keys = e.keys.keys();
    const bool all = std::ranges::all_of(accepted, [&](const std::vector<PivotKey>& wanted) {
      return std::ranges::any_of(keys, [&](const PivotKey& k) { return std::ranges::binary_search(wanted, k); });
    });
    if (!all) continue;
    if (e.value.is_empty()) return std::nullopt;
    return e.value;
  }
  return std::nullopt;
}

}  // namespace engine_formula

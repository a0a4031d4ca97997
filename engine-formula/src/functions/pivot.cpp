// Matching pivot items and looking values up in pivot data.
#include "engine_formula/functions/pivot.h"

#include "engine_formula/value/text.h"

namespace engine_formula {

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
  std::vector<const PivotPair*> rest;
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
      if (!page->item.matches(p.second)) return std::nullopt;
    } else {
      rest.push_back(&p);
    }
  }
  for (const PivotEntry& e : entries) {
    if (e.data_field != field || e.coords.size() != rest.size()) continue;
    bool all = true;
    for (const PivotPair* p : rest) {
      const std::string name = value::to_lower_full(p->first);
      bool found = false;
      for (const PivotCoordinate& c : e.coords) {
        if (value::to_lower_full(c.field) == name && c.item.matches(p->second)) {
          found = true;
          break;
        }
      }
      if (!found) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    if (e.value.is_empty()) return std::nullopt;
    return e.value;
  }
  return std::nullopt;
}

}  // namespace engine_formula

// The one-member-object form of a tag, turned into the plain name before the
// generic adjacently tagged reader sees it.
#include "core_model/json_forms.h"

namespace core_model::json_forms::detail {

cj::Status normalise_unit_tags(const cj::Reader& r, const cj::Value& v, std::string_view tag,
                               cj::Value& copy, bool& changed) {
  changed = false;
  for (const cj::Member& m : v.as_object()) {
    if (m.key == tag && m.value.is_object()) {
      changed = true;
      break;
    }
  }
  if (!changed) return {};
  copy = v;
  for (cj::Member& m : copy.as_object()) {
    if (m.key != tag || !m.value.is_object()) continue;
    const cj::Value::Object& o = m.value.as_object();
    // Other shapes stay as they are and fail in the tag reader as a wrong type.
    if (o.size() != 1) continue;
    const cj::Value& unit = o[0].value;
    const bool is_unit =
        unit.is_null() || (r.is_buffered() && unit.is_object() && unit.as_object().empty());
    if (!is_unit) return std::unexpected(r.locate(cj::errors::invalid_type(unit, "unit"), unit));
    const std::size_t end = m.value.end_offset();
    cj::Value name{std::string(o[0].key)};
    name.set_end_offset(end);
    m.value = std::move(name);
  }
  return {};
}

}  // namespace core_model::json_forms::detail

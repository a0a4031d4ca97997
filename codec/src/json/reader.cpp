// Out-of-line parts of the reading context and the built-in codecs.
#include "codec/json/reader.h"

#include <cmath>
#include <limits>

#include "codec/json/record.h"
#include "codec/json/tagged.h"

namespace codec::json {

// Reads typed values out of JSON values and gives failures a place in the source text. locate sets
// a position only when reading from text, when none is set yet and when the error does not ask to
// stay unpositioned, so the first position given survives as an error passes outward. Some detail
// helpers locate their error at once; others, such as read_tag, return it bare for the caller to
// place. For tagged enums, read_tagged_parts picks the variant through read_tag and hands back
// borrowed views of the payload, which tagged_payload_value can copy into a Value of its own.
JsonError Reader::locate(JsonError error, const Value& at) const {
  if (source_ == Source::Text && !error.position && !error.keep_unpositioned)
    error.position = position_of(text_, at.end_offset());
  return error;
}

// Integers are accepted as well as floats, both going through double. 1e39 is refused, as float
// ends near 3.4e38, while infinities and NaN pass the range check. On failure out is left
// untouched.
Status Codec<float>::read(const Reader&, const Value& v, float& out) {
  if (!v.is_number()) return std::unexpected(errors::invalid_type(v, "f32"));
  double d = v.as_double();
  // Narrowing a double beyond float's range is undefined; refuse it instead.
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::unexpected(errors::invalid_value(v, "f32"));
  out = static_cast<float>(d);
  return {};
}

namespace detail {

JsonError out_of_memory() { return errors::custom("out of memory while reading or writing JSON"); }

JsonError internal_error(const std::exception& e) {
  return errors::custom(std::string("internal error while reading or writing JSON: ") + e.what());
}

std::string upper_first(std::string_view s) {
  std::string out(s);
  // Plain ASCII arithmetic keeps this independent of the locale; any other first character stays
  // as it is.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Status located(const Reader& r, Status s, const Value& at) {
  if (!s) return std::unexpected(r.locate(std::move(s.error()), at));
  return s;
}

// A result of names.size() means not found. Empty names are skipped, so an empty key never
// matches, and the first of several equal names wins.
std::size_t find_name(std::span<const std::string_view> names, std::string_view key) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key && !names[i].empty()) return i;
  return names.size();
}

Status fail_invalid_type(const Value& found, const std::string& expected) {
  return std::unexpected(errors::invalid_type(found, expected));
}

Status fail_invalid_type(std::string_view found, const std::string& expected) {
  return std::unexpected(errors::invalid_type(found, expected));
}

Status fail_duplicate(const Reader& r, std::string_view name, const Value& at) {
  return std::unexpected(r.locate(errors::duplicate_field(name), at));
}

Status fail_missing(std::string_view name) { return std::unexpected(errors::missing_field(name)); }

Status fail_unknown(const Reader& r, std::string_view key, std::span<const std::string_view> names, const Value& at) {
  return std::unexpected(r.locate(errors::unknown_field(key, names), at));
}

Status fail_too_short(std::size_t position, const std::string& expect, std::size_t count) {
  return std::unexpected(errors::invalid_length(position, errors::with_elements(expect, count)));
}

Status fail_too_long(std::size_t length, std::size_t count) {
  return std::unexpected(errors::invalid_length(length, errors::elements_in_sequence(count)));
}

// Without an object, elems must already exclude the tag, as read_tagged_parts leaves it. Otherwise
// the members are copied in order, minus the tag.
Value tagged_payload_value(const Value::Object* obj, std::string_view tag_name, std::span<const Value> elems) {
  if (!obj) return Value(Value::Array(elems.begin(), elems.end()));
  Value::Object rest;
  rest.reserve(obj->size());
  for (const Member& m : *obj)
    if (m.key != tag_name) rest.push_back(m);
  return Value(std::move(rest));
}

Status read_tag(const Reader& r, const Value& v, std::span<const std::string_view> tags, std::size_t& index) {
  if (v.is_string()) {
    for (std::size_t i = 0; i < tags.size(); ++i)
      if (tags[i] == v.as_string()) {
        index = i;
        return {};
      }
    return std::unexpected(errors::unknown_variant(v.as_string(), tags));
  }
  // Numeric tags count only for buffered input. With three tags, 0 to 2 select one and 3 is an
  // invalid value; a Signed number falls through to the type error.
  if (r.is_buffered() && v.kind() == ValueKind::Unsigned) {
    if (v.as_unsigned() < tags.size()) {
      index = static_cast<std::size_t>(v.as_unsigned());
      return {};
    }
    return std::unexpected(errors::invalid_value(v, "variant index 0 <= i < " + std::to_string(tags.size())));
  }
  return std::unexpected(errors::invalid_type(v, "variant identifier"));
}

Status read_tagged_parts(const Reader& r, const Value& v, std::string_view enum_name, std::string_view tag_name,
                         std::span<const std::string_view> tags, TaggedParts& out) {
  if (v.is_object()) {
    const Value* tag = nullptr;
    // The scan goes on after the tag is found so that a second one is caught. By then out.index
    // may already be set, so out is meaningful only on success.
    for (const Member& m : v.as_object()) {
      if (m.key != tag_name) continue;
      if (tag) return std::unexpected(r.locate(errors::duplicate_field(tag_name), m.value));
      tag = &m.value;
      if (Status s = read_tag(r, *tag, tags, out.index); !s) return std::unexpected(r.locate(std::move(s.error()), *tag));
    }
    if (!tag) return std::unexpected(errors::missing_field(tag_name));
    // Both views point into v, which must outlive out and stay unmodified; a null object marks the
    // array form.
    out.object = &v.as_object();
    out.elements = {};
    return {};
  }
  if (v.is_array()) {
    const auto& a = v.as_array();
    if (a.empty()) return std::unexpected(errors::missing_field(tag_name));
    if (Status s = read_tag(r, a[0], tags, out.index); !s) return std::unexpected(r.locate(std::move(s.error()), a[0]));
    out.object = nullptr;
    // Element 0 is the tag, so ["A", 1, 2] leaves 1 and 2, and ["A"] leaves an empty span.
    out.elements = std::span<const Value>(a).subspan(1);
    return {};
  }
  return std::unexpected(errors::invalid_type(v, "internally tagged enum " + std::string(enum_name)));
}

}  // namespace detail
}  // namespace codec::json

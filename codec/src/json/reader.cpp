// Out-of-line parts of the reading context and the built-in codecs.
#include "codec/json/reader.h"

#include <cmath>
#include <limits>

#include "codec/json/record.h"

namespace codec::json {

JsonError Reader::locate(JsonError error, const Value& at) const {
  if (source_ == Source::Text && !error.position && !error.keep_unpositioned)
    error.position = position_of(text_, at.end_offset());
  return error;
}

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
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace detail
}  // namespace codec::json

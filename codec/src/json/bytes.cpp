// Base64 member codecs.
#include "codec/json/bytes.h"

#include "codec/base64.h"

namespace codec::json::detail {

// Carries byte vectors through JSON strings as base64. A value that is no string, or text that
// fails to decode, becomes an error, and `out` is assigned only after decoding succeeds.
Status read_base64(const Value& v, bool strict, std::vector<std::uint8_t>& out) {
  if (!v.is_string()) return std::unexpected(errors::invalid_type(v, "a string"));
  auto bytes = strict ? base64::decode(v.as_string()) : base64::decode_lenient(v.as_string());
  if (!bytes) return std::unexpected(errors::custom(bytes.error().message()));
  out = std::move(*bytes);
  return {};
}

void write_base64(Writer& w, const std::vector<std::uint8_t>& bytes) { w.string(base64::encode(bytes)); }

}  // namespace codec::json::detail

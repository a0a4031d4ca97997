// The one-character members of the text option records.
#include "model_sheet/textio/options.h"

#include "codec/utf8.h"

namespace model_sheet::textio {

namespace json = codec::json;

// Accepts only a string of exactly one code point; `out` is assigned after every check, so a
// failed read leaves it as it was.
json::Status CharCodec::read(const json::Reader&, const json::Value& v, char32_t& out) {
  if (!v.is_string()) return std::unexpected(json::errors::invalid_type(v, "a character"));
  const std::string& s = v.as_string();
  std::size_t i = 0;
  if (s.empty()) return std::unexpected(json::errors::invalid_value(v, "a character"));
  const char32_t c = codec::utf8::next(s, i);
  // Decoding moves `i` past one character, so leftover bytes mean a longer string: "ab" stops at 1
  // of 2.
  if (i != s.size()) return std::unexpected(json::errors::invalid_value(v, "a character"));
  out = c;
  return {};
}

void CharCodec::write(json::Writer& w, char32_t c) {
  std::string s;
  codec::utf8::append(s, c);
  w.string(s);
}

// Null means no character; an empty string is still an error from `CharCodec::read`.
json::Status OptionalCharCodec::read(const json::Reader& r, const json::Value& v, std::optional<char32_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  char32_t c = 0;
  if (json::Status s = CharCodec::read(r, v, c); !s) return s;
  out = c;
  return {};
}

// Writes an absent character as null, which `read` turns back into an empty optional.
void OptionalCharCodec::write(json::Writer& w, const std::optional<char32_t>& c) {
  if (c)
    CharCodec::write(w, *c);
  else
    w.null();
}

}  // namespace model_sheet::textio

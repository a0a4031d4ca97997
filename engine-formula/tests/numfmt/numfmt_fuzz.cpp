// Fuzz target for number-format codes: the first 8 bytes are the number (raw
// IEEE bits, so NaN, infinities and subnormals occur), the rest is the code.
// The text shown must stay well-formed UTF-8 whenever the code is, a fill
// must point inside it, and General texts must keep to their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine_formula/numfmt/code.h"
#include "engine_formula/numfmt/format.h"

using namespace engine_formula;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The number of characters of well-formed UTF-8 text, or none.
std::optional<std::size_t> utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      len = 1, cp = b;
    } else if (b >= 0xC2 && b < 0xE0) {
      len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
      len = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b < 0xF5) {
      len = 4, cp = b & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += len;
  }
  return n;
}

void check_shown(const numfmt::Formatted& f, bool code_ok) {
  if (!code_ok) return;
  const auto chars = utf8_chars(f.text);
  check(chars.has_value());
  if (f.fill) {
    check(f.fill->position <= *chars);
    check(utf8_chars(f.fill->ch) == std::optional<std::size_t>(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double x = 0;
  if (size >= sizeof x) {
    std::memcpy(&x, data, sizeof x);
    data += sizeof x;
    size -= sizeof x;
  }
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const bool code_ok = utf8_chars(code).has_value();
  if (auto shown = numfmt::format_cell(code, x)) check_shown(*shown, code_ok);
  check_shown(numfmt::format_cell_text(code, code), code_ok);
  (void)numfmt::is_date_code(code);
  (void)numfmt::has_text_section(code);
  const std::size_t width = size % 12;
  if (auto fit = numfmt::general_fit(x, width)) check(fit->size() <= width);
  check(numfmt::general(x).size() <= 11);
  const numfmt::Format f = numfmt::parse(code);
  for (const numfmt::Section& s : f.sections) {
    for (const bool sign : {true, false}) {
      if (auto t = numfmt::format_section(s, sign, sign ? x : -x); t && code_ok) {
        check(utf8_chars(*t).has_value());
      }
    }
  }
  return 0;
}

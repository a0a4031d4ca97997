// UTF-16 XML parts into UTF-8.
#include "utf16.h"

#include <cstdint>

#include "codec/utf8.h"

namespace fmt_ooxml::package::detail {

namespace {

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The declaration's encoding value, when it has one, replaced by "UTF-8".
void declare_utf8(std::string& text) {
  if (!text.starts_with("<?xml")) return;
  const std::size_t end = text.find("?>");
  if (end == std::string::npos) return;
  const std::size_t at = text.find("encoding", 5);
  if (at == std::string::npos || at > end) return;
  std::size_t i = at + 8;
  while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i >= end || text[i] != '=') return;
  ++i;
  while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i >= end || (text[i] != '"' && text[i] != '\'')) return;
  const std::size_t close = text.find(text[i], i + 1);
  if (close == std::string::npos || close > end) return;
  if (ieq(std::string_view(text).substr(i + 1, close - i - 1), "UTF-8")) return;
  text.replace(i + 1, close - i - 1, "UTF-8");
}

}  // namespace

std::optional<std::string> utf16_xml_as_utf8(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  bool little = false;
  std::size_t start = 0;
  if (b0 == 0xFF && b1 == 0xFE) {
    little = true;
    start = 2;
  } else if (b0 == 0xFE && b1 == 0xFF) {
    start = 2;
  } else if (b0 == '<' && b1 == 0) {
    little = true;
  } else if (!(b0 == 0 && b1 == '<')) {
    return std::nullopt;
  }
  auto unit = [&](std::size_t i) -> std::uint16_t {
    const auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
    return static_cast<std::uint16_t>(hi << 8 | lo);
  };
  std::string out;
  out.reserve((bytes.size() - start) / 2 + 16);
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const std::uint16_t u = unit(i);
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      const std::uint16_t next = i + 3 < bytes.size() ? unit(i + 2) : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00);
        i += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    codec::utf8::append(out, cp);
  }
  declare_utf8(out);
  return out;
}

}  // namespace fmt_ooxml::package::detail

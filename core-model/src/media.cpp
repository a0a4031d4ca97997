// Media records and the strict base64 codec of their JSON form.
#include "core_model/media.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace core_model {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr std::array<std::int8_t, 256> kDecode = make_decode_table();

const std::vector<std::uint8_t>& empty_bytes() {
  static const std::vector<std::uint8_t> empty;
  return empty;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Base64Error::message() const {
  switch (kind) {
    case Kind::BadLength: return fmt::format("base64 length {} is not a multiple of 4", value);
    case Kind::BadCharacter: return fmt::format("invalid base64 character at offset {}", value);
    case Kind::BadPadding: return "invalid base64 padding";
  }
  std::unreachable();
}

Media::Media(std::string type, std::vector<std::uint8_t> bytes)
    : content_type(std::move(type)),
      data(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

std::span<const std::uint8_t> Media::bytes() const { return data ? *data : empty_bytes(); }

bool Media::operator==(const Media& other) const {
  auto a = bytes();
  auto b = other.bytes();
  return content_type == other.content_type && std::equal(a.begin(), a.end(), b.begin(), b.end());
}

namespace media {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected(Base64Error{Base64Error::Kind::BadLength, text.size()});
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::string_view group = text.substr(g * 4, 4);
    std::size_t pad = 0;
    while (pad < 4 && group[3 - pad] == '=') ++pad;
    if (pad > 2 || (pad > 0 && g + 1 != groups)) {
      return std::unexpected(Base64Error{Base64Error::Kind::BadPadding, 0});
    }
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint32_t sextet = 0;
      if (k < 4 - pad) {
        const std::int8_t d = kDecode[static_cast<unsigned char>(group[k])];
        if (d < 0) return std::unexpected(Base64Error{Base64Error::Kind::BadCharacter, g * 4 + k});
        sextet = static_cast<std::uint32_t>(d);
      }
      v = (v << 6) | sextet;
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

bool is_allowed_image_type(std::string_view content_type) noexcept {
  // Only raster and metafile types the drawing layers can show; SVG is left
  // out because it can carry script.
  static constexpr std::array<std::string_view, 11> kAllowed = {
      "image/png",  "image/jpeg", "image/gif",   "image/bmp",   "image/tiff", "image/webp",
      "image/x-emf", "image/x-wmf", "image/emf", "image/wmf",   "image/jpg",
  };
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  if (type.size() > 16) return false;
  char lower[16];
  for (std::size_t i = 0; i < type.size(); ++i) lower[i] = ascii_lower(type[i]);
  const std::string_view folded(lower, type.size());
  return std::find(kAllowed.begin(), kAllowed.end(), folded) != kAllowed.end();
}

}  // namespace media
}  // namespace core_model

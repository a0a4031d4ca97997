// Media records, their base64 data member and the picture type allow-list.
#include "core_model/media.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core_model/color.h"

namespace core_model {
namespace {

// Holds media bytes behind a shared pointer to constant data, checks picture types against a fixed
// list and carries the bytes through JSON as base64. Media::picture checks the type before it
// builds a record, while the constructor takes any type. A null pointer counts as no bytes
// throughout, and the static empty vector stands in for it when a span is needed.
const std::vector<std::uint8_t>& empty_bytes() {
  static const std::vector<std::uint8_t> empty;
  return empty;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string unsupported_type_message(std::string_view type) {
  return "unsupported picture content type " + color::debug_quote(type);
}

}  // namespace

Media::Media(std::string type, std::vector<std::uint8_t> bytes)
    : content_type(std::move(type)),
      data(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

std::span<const std::uint8_t> Media::bytes() const {
  // Both branches are lvalues of the same type, so nothing is copied and the span points at
  // lasting storage. An empty_bytes that returned by value would leave the span dangling.
  return data ? *data : empty_bytes();
}

bool Media::operator==(const Media& other) const {
  if (content_type != other.content_type) return false;
  // Copies share their bytes: the same storage needs no comparison.
  if (data == other.data) return true;
  // Comparing through bytes() makes a null pointer equal to an empty vector.
  auto a = bytes();
  auto b = other.bytes();
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::expected<Media, std::string> Media::picture(std::string type, std::vector<std::uint8_t> bytes) {
  if (!media::is_allowed_image_type(type)) return std::unexpected(unsupported_type_message(type));
  return Media(std::move(type), std::move(bytes));
}

namespace media {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return codec::base64::encode(bytes);
}

std::expected<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text) {
  return codec::base64::decode_lenient(text);
}

bool is_allowed_image_type(std::string_view content_type) noexcept {
  // Only raster and metafile types the drawing layers can show; SVG is left
  // out because it can carry script.
  static constexpr std::array<std::string_view, 11> kAllowed = {
      "image/png",  "image/jpeg",  "image/jpg",   "image/gif", "image/bmp", "image/tiff",
      "image/webp", "image/x-emf", "image/x-wmf", "image/emf", "image/wmf",
  };
  // Parameters and the blanks before them are ignored: "image/PNG ; q=1" is compared as
  // "image/png".
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  char lower[16];
  // The longest allowed name has 11 characters, so a type that does not fit the buffer cannot
  // match. A longer entry in the list may need a larger buffer.
  if (type.size() > sizeof lower) return false;
  for (std::size_t i = 0; i < type.size(); ++i) lower[i] = ascii_lower(type[i]);
  const std::string_view folded(lower, type.size());
  return std::find(kAllowed.begin(), kAllowed.end(), folded) != kAllowed.end();
}

codec::json::Status Base64Data::read(const codec::json::Reader&, const codec::json::Value& v,
                                     MediaBytes& out) {
  if (!v.is_string()) return std::unexpected(codec::json::errors::invalid_type(v, expecting()));
  auto bytes = base64_decode(v.as_string());
  if (!bytes) return std::unexpected(codec::json::errors::custom(bytes.error().message()));
  // Reached only after decoding succeeded, so an error leaves the earlier bytes in place.
  out = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  return {};
}

void Base64Data::write(codec::json::Writer& w, const MediaBytes& bytes) {
  // A null pointer is written as an empty string, just like an empty vector.
  w.string(bytes ? base64_encode(*bytes) : std::string());
}

}  // namespace media
}  // namespace core_model

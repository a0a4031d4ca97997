// Embedded media (picture bytes with their media type) and the base64 codec
// that carries them in JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core_model {

// Why a base64 text was refused.
struct Base64Error {
  enum class Kind : std::uint8_t { BadLength, BadCharacter, BadPadding };
  Kind kind = Kind::BadPadding;
  std::size_t value = 0;  // BadLength: input length; BadCharacter: byte offset

  bool operator==(const Base64Error&) const = default;

  // "base64 length 2 is not a multiple of 4", "invalid base64 character at
  // offset 4", "invalid base64 padding".
  std::string message() const;
};

// Raw bytes with their media type. The bytes are shared and immutable, so
// copies of a picture (undo entries, snapshots) do not copy them.
struct Media {
  std::string content_type;
  std::shared_ptr<const std::vector<std::uint8_t>> data;

  Media() = default;
  Media(std::string type, std::vector<std::uint8_t> bytes);

  std::span<const std::uint8_t> bytes() const;

  // Equal media types and equal bytes.
  bool operator==(const Media& other) const;
};

namespace media {

// Standard alphabet with '=' padding, no line breaks; empty input gives "".
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: the length must be a multiple of 4, padding only at the end
// of the last group, nothing outside the alphabet; non-zero pad bits are
// accepted. The first faulty group decides; no partial output.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text);

// True for the image types a picture may carry (PNG, JPEG, GIF, BMP, TIFF,
// WebP, EMF, WMF); parameters after ';' and letter case are ignored.
bool is_allowed_image_type(std::string_view content_type) noexcept;

}  // namespace media
}  // namespace core_model

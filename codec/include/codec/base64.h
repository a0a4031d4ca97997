// codec::base64: the standard alphabet (RFC 4648) with "=" padding. One
// encoder and two decoders: strict for file contents on the wire (canonical
// padding, no stray bits in the last symbol) and lenient for picture media
// (stray bits below the last byte ignored).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec::base64 {

enum class Base64ErrorKind : std::uint8_t {
  BadLength,     // the text's length is not a multiple of 4
  BadCharacter,  // a byte outside the alphabet (or "=" before the end of a group)
  BadPadding,    // more than two "=", or "=" in a group other than the last
  BadLastSymbol, // strict only: the last symbol carries non-zero bits beyond the data
};

struct Base64Error {
  Base64ErrorKind kind;
  // The text's length (BadLength) or the byte offset of the offending
  // character, counted from 0 (BadCharacter, BadLastSymbol); 0 for BadPadding.
  std::size_t value = 0;

  // "base64 length {} is not a multiple of 4", "invalid base64 character at
  // offset {}", "invalid base64 padding", "invalid last base64 symbol at
  // offset {} (non-zero bits beyond the data)".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const Base64Error&, const Base64Error&) = default;
};

// The base64 text of `bytes`: 4 * ceil(n / 3) characters, padded with "=".
[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string encode(std::string_view bytes);

// Strict decoding: padding required, nothing outside the alphabet skipped,
// a last symbol with non-zero bits below the last byte refused. The first
// fault in text order is reported; within a group padding is checked before
// the characters. No partial output.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Base64Error> decode(std::string_view text);

// Lenient decoding: as strict, except that bits of the last symbol below the
// last byte are dropped whatever their value ("QR==" reads as "A").
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Base64Error> decode_lenient(std::string_view text);

}  // namespace codec::base64

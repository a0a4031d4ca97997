// Base64 with the standard alphabet and "=" padding: one encoder, a strict
// and a lenient decoder that differ only in the stray bits of the last symbol.
#include "codec/base64.h"

#include <array>

#include <fmt/format.h>

namespace codec::base64 {
namespace {

// Turns bytes into padded base64 text and back. The string_view encode hands its bytes to the span
// one, and decode and decode_lenient share decode_impl, where `strict` alone decides whether
// leftover bits are refused. A decoding fault carries a kind and a number, from which
// Base64Error::message builds the text. The decoding table is computed from this alphabet at
// compile time, so both directions follow one list.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet. The mark for bytes outside it is -1, as 0 is the value of "A"; "=" keeps that
// mark too, so in "A=BC" it is refused as a bad character.
constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr auto kTable = make_table();

std::expected<std::vector<std::uint8_t>, Base64Error> decode_impl(std::string_view text, bool strict) {
  // Empty text passes and decodes to no bytes.
  if (text.size() % 4 != 0) return std::unexpected(Base64Error{Base64ErrorKind::BadLength, text.size()});
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    const char* q = text.data() + 4 * g;
    int pad = 0;
    while (pad < 4 && q[3 - pad] == '=') ++pad;
    // Padding may stand only in the last group and leaves at least two symbols there, since one
    // symbol's 6 bits make no byte.
    if (pad > 2 || (pad > 0 && g + 1 != groups)) return std::unexpected(Base64Error{Base64ErrorKind::BadPadding, 0});
    std::uint32_t bits = 0;
    for (int i = 0; i < 4 - pad; ++i) {
      std::int8_t v = kTable[static_cast<unsigned char>(q[i])];
      if (v < 0) return std::unexpected(Base64Error{Base64ErrorKind::BadCharacter, 4 * g + static_cast<std::size_t>(i)});
      bits |= static_cast<std::uint32_t>(v) << (18 - 6 * i);
    }
    if (strict && pad > 0) {
      // One "=" leaves 2 unused bits in the third symbol, two leave 4 in the second.
      std::uint32_t stray = pad == 1 ? (bits & 0xFFu) : (bits & 0xFFFFu);
      // "TWE=" gives bits 0x4D6100: bytes 4D 61 and a zero low byte. "TWF=" gives 0x4D6140, so
      // strict decoding refuses the "F" at offset 2, while lenient decoding returns the same two
      // bytes.
      if (stray != 0)
        return std::unexpected(Base64Error{Base64ErrorKind::BadLastSymbol, 4 * g + static_cast<std::size_t>(3 - pad)});
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

}  // namespace

std::string Base64Error::message() const {
  switch (kind) {
    case Base64ErrorKind::BadLength: return fmt::format("base64 length {} is not a multiple of 4", value);
    case Base64ErrorKind::BadCharacter: return fmt::format("invalid base64 character at offset {}", value);
    case Base64ErrorKind::BadPadding: return "invalid base64 padding";
    case Base64ErrorKind::BadLastSymbol:
      return fmt::format("invalid last base64 symbol at offset {} (non-zero bits beyond the data)", value);
  }
  return "invalid base64";
}

std::string encode(std::span<const std::uint8_t> bytes) {
  // Written through a pointer into the sized string: images of megabytes go
  // out this way, and appending a character at a time costs several times more.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  const std::uint8_t* in = bytes.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t b = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    o[0] = kAlphabet[(b >> 18) & 63];
    o[1] = kAlphabet[(b >> 12) & 63];
    o[2] = kAlphabet[(b >> 6) & 63];
    o[3] = kAlphabet[b & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, and the missing ones count as zero bits. The single byte 4D
    // becomes "TQ==", its padding already there from the string's initial fill.
    const std::uint32_t b = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    o[0] = kAlphabet[(b >> 18) & 63];
    o[1] = kAlphabet[(b >> 12) & 63];
    if (rest == 2) o[2] = kAlphabet[(b >> 6) & 63];
  }
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, Base64Error> decode(std::string_view text) { return decode_impl(text, true); }

std::expected<std::vector<std::uint8_t>, Base64Error> decode_lenient(std::string_view text) {
  return decode_impl(text, false);
}

}  // namespace codec::base64

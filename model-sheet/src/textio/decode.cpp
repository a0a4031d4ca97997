// Bytes of a text file into text: the four encodings, their byte-order
// marks, the detection order and the replacement of malformed input.
#include "model_sheet/textio/textio.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/utf8.h"

namespace model_sheet::textio {

namespace {

using codec::utf8::append;
constexpr char32_t kFffd = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F by the WHATWG index: the five bytes the code
// page leaves undefined map to the C1 controls of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The length of the well-formed sequence at s[i], 0 when it is not one.
std::size_t sequence_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

// Whether the bytes are well-formed UTF-8; ASCII is stepped over 16 bytes
// at a time, so a well-formed text is checked and then copied whole.
bool well_formed(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const int mask = _mm_movemask_epi8(chunk);
      if (mask == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      break;
    }
#endif
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
#if defined(__SSE2__)
      if ((i & 15) == 0) break;
#endif
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) continue;
    const std::size_t len = sequence_at(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// UTF-8 with one U+FFFD per maximal subpart of an ill-formed sequence: the
// longest prefix of a sequence that could still have become well-formed.
// True when nothing was replaced: the detection's test and the copy are one
// pass over the bytes.
bool decode_utf8(std::string_view s, std::string& out) {
  bool well_formed = true;
  out.reserve(out.size() + s.size());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs are copied eight bytes at a time.
    std::size_t run = i;
    while (run + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + run, 8);
      if (word & 0x8080808080808080ull) break;
      run += 8;
    }
    while (run < n && static_cast<unsigned char>(s[run]) < 0x80) ++run;
    out.append(s.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      append(out, kFffd);
      well_formed = false;
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (b < l || b > h) break;
    }
    if (k == len) {
      out.append(s.data() + i, len);
    } else {
      append(out, kFffd);
      well_formed = false;
    }
    i += k;
  }
  return well_formed;
}

void decode_1252(std::string_view s, std::string& out) {
  out.reserve(out.size() + s.size() + s.size() / 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t run = i;
    while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      if (i >= s.size()) break;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0xA0) {
      append(out, kCp1252High[b - 0x80]);
    } else {
      append(out, b);
    }
  }
}

void decode_utf16(std::string_view s, bool little, std::string& out) {
  out.reserve(out.size() + s.size());
  const std::size_t units = s.size() / 2;  // a last odd byte is ignored
  auto unit = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(s[2 * k]), b = static_cast<unsigned char>(s[2 * k + 1]);
    return little ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k + 1 < units) {
        const char32_t v = unit(k + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          append(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          ++k;
          continue;
        }
      }
      append(out, kFffd);  // the unit after it is decoded on its own
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append(out, kFffd);
    } else {
      append(out, u);
    }
  }
}

// UTF-16 without a mark: in a sample of whole units, most high (or low)
// bytes are zero, the other bytes almost never are, and no unit is NUL.
// Characters above U+00FF ("€") have a high byte that is not zero, and a
// few (U+0100) a zero low byte. Plain text in UTF-16 is well-formed UTF-8
// (NUL is valid), so this must come before the UTF-8 test.
std::optional<TextEncoding> unmarked_utf16(std::string_view s) {
  const std::size_t sample = std::min<std::size_t>(s.size(), 4096) & ~std::size_t{1};
  if (sample < 2) return std::nullopt;
  const std::size_t units = sample / 2;
  std::size_t even_zeros = 0, odd_zeros = 0;
  for (std::size_t i = 0; i < sample; i += 2) {
    const bool even_zero = s[i] == 0, odd_zero = s[i + 1] == 0;
    if (even_zero && odd_zero) return std::nullopt;
    even_zeros += even_zero;
    odd_zeros += odd_zero;
  }
  // "Most" of the one side and at most an eighth as many on the other.
  const auto wins = [&](std::size_t zeros, std::size_t others) { return 2 * zeros > units && 8 * others <= zeros; };
  if (wins(odd_zeros, even_zeros)) return TextEncoding::Utf16Le;
  if (wins(even_zeros, odd_zeros)) return TextEncoding::Utf16Be;
  return std::nullopt;
}

void decode_as(std::string_view bytes, TextEncoding encoding, std::string& out) {
  switch (encoding) {
    case TextEncoding::Utf8:
      if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
      if (well_formed(bytes))
        out.append(bytes);
      else
        (void)decode_utf8(bytes, out);
      return;
    case TextEncoding::Windows1252:
      decode_1252(bytes, out);
      return;
    case TextEncoding::Utf16Le:
      if (starts_with(bytes, "\xFF\xFE")) bytes.remove_prefix(2);
      decode_utf16(bytes, true, out);
      return;
    case TextEncoding::Utf16Be:
      if (starts_with(bytes, "\xFE\xFF")) bytes.remove_prefix(2);
      decode_utf16(bytes, false, out);
      return;
  }
}

}  // namespace

Decoded decode_text(std::string_view bytes, std::optional<TextEncoding> encoding) {
  Decoded out;
  if (!encoding) {
    if (starts_with(bytes, "\xEF\xBB\xBF"))
      encoding = TextEncoding::Utf8;
    else if (starts_with(bytes, "\xFF\xFE"))
      encoding = TextEncoding::Utf16Le;
    else if (starts_with(bytes, "\xFE\xFF"))
      encoding = TextEncoding::Utf16Be;
    else if (auto utf16 = unmarked_utf16(bytes))
      encoding = *utf16;
    else if (well_formed(bytes)) {
      out.text.assign(bytes);
      out.encoding = TextEncoding::Utf8;
      return out;
    } else {
      encoding = TextEncoding::Windows1252;
    }
  }
  decode_as(bytes, *encoding, out.text);
  out.encoding = *encoding;
  return out;
}

}  // namespace model_sheet::textio

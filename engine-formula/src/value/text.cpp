// Case mapping, trimming and case-insensitive equality of UTF-8 texts, through
// ICU's per-code-point full mappings with an ASCII fast path.
#include "engine_formula/value/text.h"
#include "engine_formula/value/quoted.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>

#include "engine_formula/value/utf8.h"

namespace engine_formula::value {
namespace {

constexpr char lower_ascii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upper_ascii(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Mapping { Lower, Upper };

// One code point through the full mapping with the root locale, into `out`
// (at most 8 code points; full mappings have at most 3). The mapping sees the
// character alone, so no context rule (final sigma, soft-dotted letters) can
// apply.
int map_code_point(char32_t c, Mapping m, char32_t* out) {
  UChar src[2];
  std::int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  const std::int32_t n = m == Mapping::Lower ? u_strToLower(dst, 16, src, src_len, "", &err)
                                             : u_strToUpper(dst, 16, src, src_len, "", &err);
  if (U_FAILURE(err) || n > 16) {
    out[0] = c;
    return 1;
  }
  int count = 0;
  for (std::int32_t i = 0; i < n && count < 8;) {
    UChar32 mc;
    U16_NEXT(dst, i, n, mc);
    out[count++] = static_cast<char32_t>(mc);
  }
  return count;
}

void append_mapped(std::string& out, char32_t c, Mapping m) {
  char32_t mapped[8];
  const int n = map_code_point(c, m, mapped);
  for (int k = 0; k < n; ++k) utf8::append(out, mapped[k]);
}

// The mapped code points of a text, one at a time, so two texts can be
// compared under a mapping without building either mapped text.
class MappedStream {
 public:
  MappedStream(std::string_view s, Mapping m) noexcept : s_(s), m_(m) {}

  // False at the end of the text.
  bool next(char32_t& out) {
    if (k_ < n_) {
      out = buf_[k_++];
      return true;
    }
    if (i_ >= s_.size()) return false;
    const char b = s_[i_];
    if (static_cast<unsigned char>(b) < 0x80) {
      ++i_;
      out = static_cast<unsigned char>(m_ == Mapping::Lower ? lower_ascii(b) : upper_ascii(b));
      return true;
    }
    n_ = map_code_point(utf8::next(s_, i_), m_, buf_);
    k_ = 0;
    out = buf_[k_++];
    return true;
  }

 private:
  std::string_view s_;
  Mapping m_;
  std::size_t i_ = 0;
  char32_t buf_[8] = {};
  int n_ = 0;
  int k_ = 0;
};

std::weak_ordering compare_mapped(std::string_view a, std::string_view b, Mapping m) {
  MappedStream sa(a, m);
  MappedStream sb(b, m);
  for (;;) {
    char32_t x = 0;
    char32_t y = 0;
    const bool has_x = sa.next(x);
    const bool has_y = sb.next(y);
    if (!has_x || !has_y) return has_x <=> has_y;
    if (x != y) return x < y ? std::weak_ordering::less : std::weak_ordering::greater;
  }
}

std::string map_text(std::string_view s, Mapping m) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char b = s[i];
    if (static_cast<unsigned char>(b) < 0x80) {
      out.push_back(m == Mapping::Lower ? lower_ascii(b) : upper_ascii(b));
      ++i;
      continue;
    }
    append_mapped(out, utf8::next(s, i), m);
  }
  return out;
}

}  // namespace

bool is_ascii(std::string_view s) noexcept {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool text_fits(std::string_view s) noexcept {
  return s.size() <= kMaxTextChars || utf8::count(s) <= kMaxTextChars;
}

bool joined_text_fits(std::string_view a, std::string_view b) noexcept {
  if (a.size() + b.size() <= kMaxTextChars) return true;
  const std::size_t first = utf8::count(a);
  return first <= kMaxTextChars && utf8::count(b) <= kMaxTextChars - first;
}

std::string to_lower_full(std::string_view s) { return map_text(s, Mapping::Lower); }
std::string to_upper_full(std::string_view s) { return map_text(s, Mapping::Upper); }

std::string to_lower_text(std::string_view s) {
  if (is_ascii(s)) return ascii_lower(s);
  // The whole text goes through ICU at once so that the context rule can see
  // the neighbours of each sigma.
  std::u16string src;
  src.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<UChar32>(utf8::next(s, i));
    if (U_IS_BMP(c)) {
      src.push_back(static_cast<char16_t>(c));
    } else {
      src.push_back(static_cast<char16_t>(U16_LEAD(c)));
      src.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  if (src.size() > 0x7FFFFFFF / 3 - 1) return to_lower_full(s);
  const auto len = static_cast<std::int32_t>(src.size());
  // Full mappings grow a character to at most three.
  std::u16string dst(src.size() * 3 + 1, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  const std::int32_t n = u_strToLower(reinterpret_cast<UChar*>(dst.data()),
                                      static_cast<std::int32_t>(dst.size()),
                                      reinterpret_cast<const UChar*>(src.data()), len, "", &err);
  if (U_FAILURE(err) || n > static_cast<std::int32_t>(dst.size())) return to_lower_full(s);
  std::string out;
  out.reserve(s.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(dst.data(), i, n, c);
    utf8::append(out, static_cast<char32_t>(c));
  }
  return out;
}
std::string fold_name(std::string_view s) { return map_text(s, Mapping::Lower); }

bool name_eq(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) return ascii_ieq(a, b);
  return compare_mapped(a, b, Mapping::Lower) == 0;
}

std::weak_ordering compare_upper(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = static_cast<unsigned char>(upper_ascii(a[i]));
      const auto y = static_cast<unsigned char>(upper_ascii(b[i]));
      if (x != y) return x < y ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return a.size() <=> b.size();
  }
  return compare_mapped(a, b, Mapping::Upper);
}

std::string_view trim_unicode(std::string_view s) noexcept {
  // An ASCII character is white space from tab to carriage return and the
  // space, as ICU has it; it is asked of ICU only beyond ASCII, since most
  // texts begin and end with neither.
  auto white = [&](std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    std::size_t i = at;
    return static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(utf8::next(s, i))));
  };
  std::size_t start = 0;
  while (start < s.size() && white(start)) {
    std::size_t i = start;
    (void)utf8::next(s, i);
    start = i;
  }
  std::size_t end = s.size();
  while (end > start) {
    const std::size_t i = utf8::prev_start(s, end);
    if (!white(i)) break;
    end = i;
  }
  return s.substr(start, end - start);
}

std::string_view trim_ascii(std::string_view s) noexcept {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  };
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool ascii_ieq(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

namespace {

// Control characters of both ranges and the invisible format characters
// (soft hyphen, zero-width and direction marks, separators, byte-order mark),
// which a message would otherwise hide.
bool unprintable_in_message(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

}  // namespace

// The text between double quotes, with a backslash before '"' and '\',
// \0 \t \n \r for those four and \u{hex} for other unprintable
// characters; bytes that are not UTF-8 are copied as they are.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 1;
    if (i + len > text.size()) {
      out.append(text.substr(i));
      break;
    }
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    bool valid = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      valid = valid && (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid || (b >= 0x80 && len == 1)) {
      out.push_back(text[i++]);
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (unprintable_in_message(c))
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          out.append(text.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

}  // namespace engine_formula::value

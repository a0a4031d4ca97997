// Case mapping, trimming and case-insensitive equality of UTF-8 texts, through
// ICU's per-code-point full mappings with an ASCII fast path.
#include "engine_formula/value/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>

#include "utf8.h"

namespace engine_formula::value {
namespace {

constexpr char lower_ascii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upper_ascii(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Mapping { Lower, Upper };

// One code point through the full mapping with the root locale. The mapping
// sees the character alone, so no context rule (final sigma, soft-dotted
// letters) can apply.
void append_mapped(std::string& out, UChar32 c, Mapping m) {
  UChar src[2];
  std::int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, c);
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t n = m == Mapping::Lower ? u_strToLower(dst, 16, src, src_len, "", &err)
                                       : u_strToUpper(dst, 16, src, src_len, "", &err);
  if (U_FAILURE(err) || n > 16) {
    utf8::append(out, static_cast<char32_t>(c));
    return;
  }
  for (std::int32_t i = 0; i < n;) {
    UChar32 mc;
    U16_NEXT(dst, i, n, mc);
    utf8::append(out, static_cast<char32_t>(mc));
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
    append_mapped(out, static_cast<UChar32>(utf8::next(s, i)), m);
  }
  return out;
}

}  // namespace

bool is_ascii(std::string_view s) noexcept {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string to_lower_full(std::string_view s) { return map_text(s, Mapping::Lower); }
std::string to_upper_full(std::string_view s) { return map_text(s, Mapping::Upper); }
std::string fold_name(std::string_view s) { return map_text(s, Mapping::Lower); }

bool name_eq(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) return ascii_ieq(a, b);
  return fold_name(a) == fold_name(b);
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
  // UTF-8 byte order is code point order, and the mapped texts are well formed.
  const std::string ua = to_upper_full(a);
  const std::string ub = to_upper_full(b);
  const int c = ua.compare(ub);
  return c < 0 ? std::weak_ordering::less
               : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

std::string_view trim_unicode(std::string_view s) noexcept {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t i = start;
    if (!u_isUWhiteSpace(static_cast<UChar32>(utf8::next(s, i)))) break;
    start = i;
  }
  std::size_t end = s.size();
  while (end > start) {
    const std::size_t i = utf8::prev_start(s, end);
    std::size_t j = i;
    if (!u_isUWhiteSpace(static_cast<UChar32>(utf8::next(s, j)))) break;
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

}  // namespace engine_formula::value

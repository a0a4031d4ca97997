// The strict JSON parser: one pass over the text into a Value tree, with the
// fixed syntax-error texts and positions (the column of the offending byte);
// deferred arrays checked in that pass without being built, then read
// element by element, each element parsed over the storage of the last.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/json/nested.h"
#include "codec/json/reader.h"
#include "codec/json/value.h"
#include "codec/utf8.h"

namespace codec::json {

namespace detail {
// In-place filling of values: a value parsed over an old one keeps the old
// one's storage where the kinds agree (a reused element's member list and
// strings), so reading a long list element by element allocates little.
struct ValueAccess {
  template <class T, class... A>
  static void set(Value& v, A&&... args) {
    v.data_.template emplace<T>(std::forward<A>(args)...);
  }
  // `v` as a T, kept as it was (contents included) when it already is one.
  template <class T>
  static T& reuse(Value& v) {
    if (T* p = std::get_if<T>(&v.data_)) return *p;
    return v.data_.template emplace<T>();
  }
};
}  // namespace detail

namespace {

using detail::ValueAccess;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Eight bytes of text as one word, the first byte lowest in value.
std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}
// Whether any byte of `w` is zero (exact as a yes/no answer).
constexpr bool has_zero_byte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }
constexpr bool has_byte(std::uint64_t w, char c) {
  return has_zero_byte(w ^ (kOnes * static_cast<unsigned char>(c)));
}
// The bytes of `w` that end a plain run of string bytes (a quote, a
// backslash, a control character or a byte of a multi-byte sequence), as
// their high bits. Bits above the lowest may be false, but the lowest is
// exact: a borrow out of a byte happens only below 0x20 or at a zero byte of
// a comparison, both stops themselves.
constexpr std::uint64_t string_stops(std::uint64_t w) {
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  return (w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs) | ((quote - kOnes) & ~quote & kHighs) |
         ((backslash - kOnes) & ~backslash & kHighs);
}

// The offset of the byte that the lowest bit of a non-zero stop mask marks.
std::size_t first_stop(std::uint64_t stops) { return static_cast<std::size_t>(std::countr_zero(stops)) / 8; }

// The byte a one-letter escape (\n, \", ...) stands for, or 0 for any
// other letter.
constexpr char one_letter_escape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Whether `s` holds exactly the `n` bytes at `bytes` (short texts compared
// in line, as a call to memcmp costs more than they do).
[[gnu::always_inline]] inline bool same_bytes(const std::string& s, const char* bytes, std::size_t n) {
  if (s.size() != n) return false;
  if (n > 16) return std::memcmp(s.data(), bytes, n) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] != bytes[i]) return false;
  return true;
}

// The bytes of a 64-byte block that matter to stepping over an array by
// its brackets, one bit a byte (the block's first byte lowest).
struct BlockMasks {
  std::uint64_t quote = 0;
  std::uint64_t backslash = 0;
  std::uint64_t open = 0;   // "[" or "{"
  std::uint64_t close = 0;  // "]" or "}"
  std::uint64_t comma = 0;
};

[[gnu::always_inline]] inline BlockMasks block_masks(const char* p) {
  BlockMasks m;
#if defined(__SSE2__)
  // "[" and "{" differ from each other only in the bit 0x20, as do "]"
  // and "}": one comparison finds both of a pair.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i comma = _mm_set1_epi8(',');
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i folded = _mm_or_si128(v, fold);
    const int shift = 16 * k;
    auto bits = [](__m128i eq) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))); };
    m.quote |= bits(_mm_cmpeq_epi8(v, quote)) << shift;
    m.backslash |= bits(_mm_cmpeq_epi8(v, backslash)) << shift;
    m.open |= bits(_mm_cmpeq_epi8(folded, open)) << shift;
    m.close |= bits(_mm_cmpeq_epi8(folded, close)) << shift;
    m.comma |= bits(_mm_cmpeq_epi8(v, comma)) << shift;
  }
#else
  for (int i = 0; i < 64; ++i) {
    const char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == '"') m.quote |= bit;
    else if (c == '\\') m.backslash |= bit;
    else if (c == '[' || c == '{') m.open |= bit;
    else if (c == ']' || c == '}') m.close |= bit;
    else if (c == ',') m.comma |= bit;
  }
#endif
  return m;
}

// Each bit set where an odd number of the bits at or below it are set in
// `x`: from the quotes of a block, the bytes inside strings (the opening
// quote in, the closing one out).
constexpr std::uint64_t prefix_xor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// A decoded string this long takes the long-string road.
constexpr std::size_t kLongString = 64 * 1024;

class Parser {
 public:
  // `build` false only checks the text: nothing is kept, so memory does not
  // grow with it.
  explicit Parser(std::string_view text, std::size_t pos = 0, bool build = true) noexcept
      : text_(text), pos_(pos), build_(build) {}

  // `deferred` names the direct members of a root object whose arrays are
  // kept as spans. With `index` the text is unchecked: the deferred arrays
  // are checked without being built and the long arrays among them listed in
  // `index`. With `lookup` the text was checked before: the deferred arrays
  // are stepped over, found in `lookup` when listed there.
  static Parser deferring(std::string_view text, std::size_t pos, std::span<const std::string_view> deferred,
                          ArrayIndex* index, const ArrayIndex* lookup) noexcept {
    Parser p(text, pos, true);
    p.deferred_ = deferred;
    p.record_ = index;
    p.lookup_ = lookup;
    p.checked_ = index == nullptr;
    return p;
  }
  // The same for a text not checked: the deferred arrays are stepped over
  // by their brackets alone and counted in `arrays`, to be checked as they
  // are read.
  static Parser unchecked(std::string_view text, std::size_t pos, std::span<const std::string_view> deferred,
                          UncheckedArrays* arrays) noexcept {
    Parser p(text, pos, true);
    p.deferred_ = deferred;
    p.checked_ = true;
    p.unchecked_ = arrays;
    return p;
  }
  // The same, also keeping deferred the arrays under `nested.keys` of the
  // object that stands under the root member `nested.parent`.
  static Parser deferring(std::string_view text, std::span<const std::string_view> deferred,
                          const NestedDeferral& nested, ArrayIndex* index) noexcept {
    Parser p = deferring(text, 0, deferred, index, nullptr);
    p.nested_ = nested;
    return p;
  }

  std::expected<Value, JsonError> run() {
    Value root;
    skip_ws();
    if (!parse_value(root, kMaxDepth)) return std::unexpected(std::move(error_));
    skip_ws();
    if (pos_ < text_.size()) {
      fail_at("trailing characters", pos_);
      return std::unexpected(std::move(error_));
    }
    return root;
  }

  // One value from the current position (an element of a deferred array),
  // parsed over what `out` held before.
  bool parse_one(Value& out) { return parse_value(out, kMaxDepth); }
  std::size_t pos() const noexcept { return pos_; }
  JsonError take_error() { return std::move(error_); }

 private:
  // A fault at byte `at` (the text's end for EOF faults).
  bool fail_at(const char* message, std::size_t at) {
    std::size_t col_end = at < text_.size() ? at + 1 : text_.size();
    error_ = JsonError{message, position_of(text_, col_end)};
    return false;
  }
  bool fail_eof(const char* message) { return fail_at(message, text_.size()); }

  void skip_ws() {
    // Most tokens follow one another without blanks.
    if (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') return;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // Parses the value at pos_ into `out` (left alone when only checking).
  bool parse_value(Value& out, std::size_t depth) {
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
    char c = text_[pos_];
    switch (c) {
      case '{':
        if (!parse_object(out, depth)) return false;
        break;
      case '[':
        if (!parse_array(out, depth)) return false;
        break;
      case '"': {
        std::string* s = nullptr;
        if (build_) {
          s = &ValueAccess::reuse<std::string>(out);
        }
        if (!parse_string(s)) return false;
        break;
      }
      case 't':
        if (!parse_ident("true")) return false;
        if (build_) ValueAccess::set<bool>(out, true);
        break;
      case 'f':
        if (!parse_ident("false")) return false;
        if (build_) ValueAccess::set<bool>(out, false);
        break;
      case 'n':
        if (!parse_ident("null")) return false;
        if (build_) ValueAccess::set<std::monostate>(out);
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (!parse_number(out)) return false;
          break;
        }
        return fail_at("expected value", pos_);
    }
    if (build_) out.set_end_offset(pos_);
    return true;
  }

  bool parse_ident(std::string_view word) {
    for (char w : word) {
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (text_[pos_] != w) return fail_at("expected ident", pos_);
      ++pos_;
    }
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // The scanners of tokens and members are forced inline into the
  // recursive parse: they run for every token of a large text, and their
  // calls cost more than their bodies.
  [[gnu::always_inline]] bool parse_number(Value& out) {
    const std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (!is_digit(text_[pos_])) return fail_at("invalid number", pos_);
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && is_digit(text_[pos_])) return fail_at("invalid number", pos_);
    } else {
      // Nineteen digits always fit 64 bits; only longer runs need the check.
      const std::size_t unchecked = std::min(text_.size(), pos_ + 19);
      while (pos_ < unchecked && is_digit(text_[pos_])) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[pos_++] - '0');
      while (pos_ < text_.size() && is_digit(text_[pos_])) {
        auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + d;
        ++pos_;
      }
    }
    const std::size_t int_digits = pos_ - start - (negative ? 1 : 0);
    bool is_float = false;
    bool has_exponent = false;
    // The digits of the number without its point, and how many follow the
    // point (exact while there are at most 15 digits in all).
    std::uint64_t digits = magnitude;
    std::size_t fraction_digits = 0;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (!is_digit(text_[pos_])) return fail_at("invalid number", pos_);
      while (pos_ < text_.size() && is_digit(text_[pos_])) {
        digits = digits * 10 + static_cast<std::uint64_t>(text_[pos_++] - '0');
        ++fraction_digits;
      }
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      is_float = true;
      has_exponent = true;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
      if (!is_digit(text_[pos_])) return fail_at("invalid number", pos_);
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    if (!build_) {
      // Only an exponent or a few hundred integer digits can leave the range
      // of a double; any other number needs no conversion to be checked.
      if (!has_exponent && int_digits < 300) return true;
      return parse_float(sink_, start, negative);
    }
    if (is_float && !has_exponent && int_digits + fraction_digits <= 15) {
      // At most 15 digits and a power of ten up to 10^15 are exact
      // doubles: their quotient is the correctly rounded value (as
      // fast_float finds it, without scanning the digits again).
      static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      const double d = static_cast<double>(digits) / kPow10[fraction_digits];
      ValueAccess::set<double>(out, negative ? -d : d);
      return true;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        ValueAccess::set<std::uint64_t>(out, magnitude);
        return true;
      }
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (magnitude <= kMinMagnitude) {
        // Written with a sign, so Signed, zero included ("-0" is integer 0).
        std::int64_t v = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                    : -static_cast<std::int64_t>(magnitude);
        ValueAccess::set<std::int64_t>(out, v);
        return true;
      }
    }
    return parse_float(out, start, negative);
  }

  // A number of at most 15 significant digits and a power of ten within
  // 10^22 either way is one correctly rounded product or quotient of two
  // doubles that hold their values exactly, so it needs no general
  // conversion (numbers such as 42.0, 1234.56 and 1.5e-7 take this road).
  static bool fast_float(const char* p, const char* last, bool negative, double& out) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (negative) ++p;
    std::uint64_t m = 0;
    int digits = 0;
    int scale = 0;
    auto take = [&](char c) {
      if (digits == 0 && c == '0') return;  // leading zeros count for nothing
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    };
    for (; p < last && is_digit(*p); ++p) {
      take(*p);
      if (digits > 15) return false;
    }
    if (p < last && *p == '.') {
      for (++p; p < last && is_digit(*p); ++p) {
        take(*p);
        --scale;
        if (digits > 15) return false;
      }
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
      ++p;
      bool neg = false;
      if (*p == '+' || *p == '-') neg = *p++ == '-';
      int e = 0;
      for (; p < last; ++p) {
        if (e > 1000) return false;
        e = e * 10 + (*p - '0');
      }
      scale += neg ? -e : e;
    }
    double d = static_cast<double>(m);
    if (m == 0) {
      d = 0;
    } else if (scale >= 0) {
      if (scale > 22) return false;
      d *= kPow10[scale];
    } else {
      if (scale < -22) return false;
      d /= kPow10[-scale];
    }
    out = negative ? -d : d;
    return true;
  }

  bool parse_float(Value& out, std::size_t start, bool negative) {
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double d = 0;
    if (fast_float(first, last, negative, d)) {
      ValueAccess::set<double>(out, d);
      return true;
    }
    auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
      if (decimal_magnitude(start) > 0) return fail_at("number out of range", pos_ - 1);
      d = negative ? -0.0 : 0.0;  // underflow reads as zero
    } else if (ec != std::errc() || ptr != last) {
      return fail_at("invalid number", start);
    }
    ValueAccess::set<double>(out, d);
    return true;
  }

  // The power of ten of the number's leading digit (positive for numbers of
  // at least 10), to tell overflow from underflow.
  long long decimal_magnitude(std::size_t start) const {
    std::size_t i = start;
    if (text_[i] == '-') ++i;
    long long int_digits = 0;
    long long leading_zeros = 0;
    bool seen_nonzero = false;
    while (i < pos_ && is_digit(text_[i])) {
      if (text_[i] != '0') seen_nonzero = true;
      if (seen_nonzero) ++int_digits;
      ++i;
    }
    if (i < pos_ && text_[i] == '.') {
      ++i;
      while (i < pos_ && is_digit(text_[i])) {
        if (!seen_nonzero) {
          if (text_[i] != '0') seen_nonzero = true;
          else ++leading_zeros;
        }
        ++i;
      }
    }
    long long exp = 0;
    if (i < pos_ && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      bool neg = false;
      if (text_[i] == '+' || text_[i] == '-') neg = text_[i++] == '-';
      while (i < pos_ && exp < 1'000'000'000) exp = exp * 10 + (text_[i++] - '0');
      if (neg) exp = -exp;
    }
    long long lead = int_digits > 0 ? int_digits - 1 : -(leading_zeros + 1);
    return lead + exp;
  }

  bool parse_hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a string");
      char c = text_[pos_];
      std::uint32_t d;
      if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
      else return fail_at("invalid escape", pos_);
      out = out * 16 + d;
      ++pos_;
    }
    return true;
  }

  // The escape after a backslash, appended to `s` unless only checking.
  bool parse_escape(std::string* s) {
    // pos_ is just past the backslash.
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing a string");
    char c = text_[pos_];
    if (const char plain = one_letter_escape(c)) {
      if (s) *s += plain;
      ++pos_;
      return true;
    }
    switch (c) {
      case 'u': {
        ++pos_;
        std::uint32_t n = 0;
        if (!parse_hex4(n)) return false;
        if (n >= 0xDC00 && n <= 0xDFFF) return fail_at("lone leading surrogate in hex escape", pos_ - 1);
        if (n >= 0xD800 && n <= 0xDBFF) {
          if (pos_ >= text_.size()) return fail_eof("EOF while parsing a string");
          if (text_[pos_] != '\\') return fail_at("unexpected end of hex escape", pos_);
          ++pos_;
          if (pos_ >= text_.size()) return fail_eof("EOF while parsing a string");
          if (text_[pos_] != 'u') return fail_at("unexpected end of hex escape", pos_);
          ++pos_;
          std::uint32_t n2 = 0;
          if (!parse_hex4(n2)) return false;
          if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_at("lone leading surrogate in hex escape", pos_ - 1);
          n = 0x10000 + ((n - 0xD800) << 10) + (n2 - 0xDC00);
        }
        if (s) codec::utf8::append(*s, static_cast<char32_t>(n));
        return true;
      }
      default: return fail_at("invalid escape", pos_);
    }
  }

  // Length of the well-formed UTF-8 sequence at pos_ (a lead byte >= 0x80),
  // or 0.
  std::size_t utf8_length() const {
    auto at = [&](std::size_t k) -> unsigned {
      return pos_ + k < text_.size() ? static_cast<unsigned char>(text_[pos_ + k]) : 0x100;
    };
    auto cont = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    unsigned b0 = at(0);
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at(1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      unsigned b1 = at(1);
      bool ok = (b0 == 0xE0) ? (b1 >= 0xA0 && b1 <= 0xBF) : (b0 == 0xED) ? (b1 >= 0x80 && b1 <= 0x9F) : cont(b1);
      return ok && cont(at(2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      unsigned b1 = at(1);
      bool ok = (b0 == 0xF0) ? (b1 >= 0x90 && b1 <= 0xBF) : (b0 == 0xF4) ? (b1 >= 0x80 && b1 <= 0x8F) : cont(b1);
      return ok && cont(at(2)) && cont(at(3)) ? 4 : 0;
    }
    return 0;
  }

  // Moves pos_ past the bytes that stand for themselves in a string (no
  // quote, backslash, control character or multi-byte sequence), eight at
  // a time where the text allows.
  [[gnu::always_inline]] void skip_plain_run() {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = pos_;
    while (at + 8 <= size) {
      const std::uint64_t stops = string_stops(load8(data + at));
      if (stops != 0) {
        pos_ = at + first_stop(stops);
        return;
      }
      at += 8;
    }
    while (at < size) {
      auto b = static_cast<unsigned char>(data[at]);
      if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
      ++at;
    }
    pos_ = at;
  }

  // The string at pos_ (its opening quote), decoded into `s` unless only
  // checking; each run of plain bytes is appended in one go.
  // What `s` held before is replaced. A string of one plain run parsed over
  // an equal one (the same key or tag in element after element of a long
  // list) is left as it stands, with no copy.
  [[gnu::always_inline]] bool parse_string(std::string* s) {
    ++pos_;  // opening quote
    bool first = true;
    for (;;) {
      std::size_t run = pos_;
      skip_plain_run();
      if (s) {
        const char* bytes = text_.data() + run;
        const std::size_t n = pos_ - run;
        if (!first) {
          s->append(bytes, n);
        } else if (!(pos_ < text_.size() && text_[pos_] == '"' && same_bytes(*s, bytes, n))) {
          s->assign(bytes, n);
        }
        if (s->size() >= kLongString) decode_long_run(*s);
      }
      first = false;
      if (pos_ >= text_.size()) return fail_eof("EOF while parsing a string");
      auto b = static_cast<unsigned char>(text_[pos_]);
      if (b == '"') {
        ++pos_;
        return true;
      }
      if (b == '\\') {
        ++pos_;
        if (!parse_escape(s)) return false;
        continue;
      }
      if (b < 0x20) return fail_at("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      std::size_t n = utf8_length();
      if (n == 0) {
        // A sequence cut short by the end of the text is an unterminated string.
        if (pos_ + 4 > text_.size() && truncated_utf8()) return fail_eof("EOF while parsing a string");
        return fail_at("invalid unicode code point", pos_);
      }
      if (s) s->append(text_.data() + pos_, n);
      pos_ += n;
    }
  }

  // A long string (a whole document carried as one member) is decoded
  // straight into its buffer: decoding never makes text longer, so the rest
  // of the text bounds what is left, and the buffer takes that room once
  // instead of doubling. Plain bytes, the one-letter escapes and well-formed
  // UTF-8 are copied here; pos_ stops at the closing quote or at anything
  // else (a \u escape, a fault, the text's end), which parse_string handles
  // as for any string before coming back.
  void decode_long_run(std::string& s) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = pos_;
    const std::size_t kept = s.size();
    s.resize_and_overwrite(kept + (size - at), [&](char* buf, std::size_t) noexcept {
      std::size_t out = kept;
      for (;;) {
        while (at + 8 <= size) {
          const std::uint64_t stops = string_stops(load8(data + at));
          if (stops != 0) {
            const std::size_t n = first_stop(stops);
            std::memcpy(buf + out, data + at, n);
            out += n;
            at += n;
            break;
          }
          std::memcpy(buf + out, data + at, 8);
          out += 8;
          at += 8;
        }
        if (at >= size) break;
        const auto b = static_cast<unsigned char>(data[at]);
        if (b == '"') break;
        if (b == '\\') {
          if (at + 1 >= size) break;
          const char plain = one_letter_escape(data[at + 1]);
          if (plain == 0) break;
          buf[out++] = plain;
          at += 2;
          continue;
        }
        if (b >= 0x80) {
          pos_ = at;
          const std::size_t n = utf8_length();
          if (n == 0) break;
          std::memcpy(buf + out, data + at, n);
          out += n;
          at += n;
          continue;
        }
        if (b >= 0x20) {  // the short tail of the text, byte by byte
          buf[out++] = static_cast<char>(b);
          ++at;
          continue;
        }
        break;  // a control character
      }
      return out;
    });
    pos_ = at;
    // The room left over is the rest of the text: give it back when it is
    // more than a little, as it is for a long string inside a long document.
    if (s.capacity() - s.size() > s.size() / 8 + 4096 && at < size && data[at] == '"') s.shrink_to_fit();
  }

  // Whether the bytes from pos_ to the end are a valid but incomplete
  // UTF-8 sequence.
  bool truncated_utf8() const {
    auto b0 = static_cast<unsigned char>(text_[pos_]);
    std::size_t need = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (need == 0 || pos_ + need <= text_.size()) return false;
    for (std::size_t k = pos_ + 1; k < text_.size(); ++k) {
      auto b = static_cast<unsigned char>(text_[k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    return true;
  }

  // Arrays and objects parsed over a value of the same kind reuse its
  // elements and members in place, then drop the ones left over.
  bool parse_array(Value& out, std::size_t depth) {
    if (depth <= 1) return fail_at("recursion limit exceeded", pos_ + 1);
    const std::size_t begin = pos_;
    // Arrays near the root take a place in the index when they start, so the
    // index stays in the order of their starts; a short one gives it back.
    const bool listed = !build_ && record_ && depth + ArrayIndex::kIndexedDepth > kMaxDepth;
    if (listed) record_->spans.push_back(DeferredSpan{static_cast<std::uint32_t>(begin), 0, 0});
    const std::size_t slot = listed ? record_->spans.size() - 1 : 0;
    ++pos_;
    Value::Array* items = build_ ? &ValueAccess::reuse<Value::Array>(out) : nullptr;
    std::size_t n = 0;
    skip_ws();
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing a list");
    if (text_[pos_] != ']') {
      for (;;) {
        Value* item = &sink_;
        if (items) item = n < items->size() ? &(*items)[n] : &items->emplace_back();
        ++n;
        if (!parse_value(*item, depth - 1)) return false;
        skip_ws();
        if (pos_ >= text_.size()) return fail_eof("EOF while parsing a list");
        char c = text_[pos_];
        if (c == ']') break;
        if (c != ',') return fail_at("expected `,` or `]`", pos_);
        ++pos_;
        skip_ws();
        if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
        if (text_[pos_] == ']') return fail_at("trailing comma", pos_);
      }
    }
    ++pos_;
    if (items && items->size() > n) items->erase(items->begin() + static_cast<std::ptrdiff_t>(n), items->end());
    last_count_ = static_cast<std::uint32_t>(n);
    if (listed) {
      // Arrays inside a short one are shorter still, so its place is the last.
      if (pos_ - begin < ArrayIndex::kIndexedBytes)
        record_->spans.pop_back();
      else
        record_->spans[slot] = DeferredSpan{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(pos_), last_count_};
    }
    return true;
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (depth <= 1) return fail_at("recursion limit exceeded", pos_ + 1);
    Value::Object* members = build_ ? &ValueAccess::reuse<Value::Object>(out) : nullptr;
    std::size_t n = 0;
    // The object under the nested parent member defers its own keys; the
    // root's keys come back once it is done.
    const bool nested_here = nested_open_;
    nested_open_ = false;
    const std::span<const std::string_view> outer_keys = deferred_;
    if (nested_here) deferred_ = nested_.keys;
    const bool defer_here = build_ && !deferred_.empty() && (depth == kMaxDepth || nested_here);
    bool more = false;
    if (!object_open(more)) return false;
    if (more && members && members->capacity() == 0) members->reserve(4);
    while (more) {
      Member* m = nullptr;
      if (members) m = n < members->size() ? &(*members)[n] : &members->emplace_back();
      ++n;
      if (!object_member(m ? &m->key : nullptr, m ? m->value : sink_, depth, defer_here)) return false;
      if (!object_next(more)) return false;
    }
    if (members && members->size() > n)
      members->erase(members->begin() + static_cast<std::ptrdiff_t>(n), members->end());
    deferred_ = outer_keys;
    return true;
  }

 public:
  // An object taken a member at a time (parse_object, and the element
  // streams that read records straight from the text). object_open steps
  // over the "{" at pos_, object_member reads one "key":value pair (the key
  // into `key` unless only checking, the value as a member of an object at
  // `depth`, kept deferred when `defer` and its key is deferred), and
  // object_next steps over the "," after it or over the closing "}"; `more`
  // tells whether a member follows.
  bool object_open(bool& more) {
    ++pos_;
    skip_ws();
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing an object");
    more = text_[pos_] != '}';
    if (!more) ++pos_;
    return true;
  }

  bool object_member(std::string* key, Value& value, std::size_t depth, bool defer) {
    if (text_[pos_] != '"') return fail_at("key must be a string", pos_);
    if (!parse_string(key)) return false;
    return object_value(key ? std::string_view(*key) : std::string_view(), value, depth, defer && key);
  }

  // The same with the key borrowed from the text when it holds no escape,
  // else decoded into `buffer`.
  bool object_member(std::string_view& key, std::string& buffer, Value& value, std::size_t depth, bool defer) {
    if (text_[pos_] != '"') return fail_at("key must be a string", pos_);
    const std::size_t start = pos_ + 1;
    pos_ = start;
    skip_plain_run();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      key = text_.substr(start, pos_ - start);
      ++pos_;
    } else {
      pos_ = start - 1;
      if (!parse_string(&buffer)) return false;
      key = buffer;
    }
    return object_value(key, value, depth, defer);
  }

  // The ":" and value after a member's key.
  [[gnu::always_inline]] bool object_value(std::string_view key, Value& value, std::size_t depth, bool defer) {
    skip_ws();
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing an object");
    if (text_[pos_] != ':') return fail_at("expected `:`", pos_);
    ++pos_;
    skip_ws();
    if (defer && pos_ < text_.size() && text_[pos_] == '[' && is_deferred(key)) {
      const std::size_t begin = pos_;
      std::uint32_t count = 0;
      if (unchecked_) {
        if (!step_over_array(count, depth - 1)) return false;
        unchecked_->step(DeferredSpan{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(pos_), count});
      } else if (checked_) {
        if (!skip_checked_array(count)) return false;
      } else {
        build_ = false;
        const bool ok = parse_array(sink_, depth - 1);
        build_ = true;
        if (!ok) return false;
        count = last_count_;
      }
      ValueAccess::set<DeferredSpan>(
          value, DeferredSpan{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(pos_), count});
      value.set_end_offset(pos_);
      return true;
    }
    if (!nested_.parent.empty() && build_ && depth == kMaxDepth && pos_ < text_.size() && text_[pos_] == '{' &&
        key == nested_.parent)
      nested_open_ = true;
    return parse_value(value, depth - 1);
  }

  [[gnu::always_inline]] bool object_next(bool& more) {
    skip_ws();
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing an object");
    char c = text_[pos_];
    if (c == '}') {
      ++pos_;
      more = false;
      return true;
    }
    if (c != ',') return fail_at("expected `,` or `}`", pos_);
    ++pos_;
    skip_ws();
    if (pos_ >= text_.size()) return fail_eof("EOF while parsing a value");
    if (text_[pos_] == '}') return fail_at("trailing comma", pos_);
    more = true;
    return true;
  }

 private:
  bool is_deferred(std::string_view key) const {
    for (std::string_view k : deferred_)
      if (k == key) return true;
    return false;
  }

  // Steps over an array of a text already checked, without building it,
  // counting its elements (the commas at its own level, plus one).
  bool skip_checked_array(std::uint32_t& count) {
    if (lookup_) {
      if (const DeferredSpan* listed = lookup_->find(pos_)) {
        pos_ = listed->end;
        count = listed->count;
        return true;
      }
    }
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t depth = 0;
    std::uint32_t commas = 0;
    bool empty = true;
    while (pos_ < size) {
      const char c = data[pos_++];
      if (c == '"') {
        empty = false;
        for (;;) {
          while (pos_ + 8 <= size) {
            const std::uint64_t w = load8(data + pos_);
            if (has_byte(w, '"') || has_byte(w, '\\')) break;
            pos_ += 8;
          }
          if (pos_ >= size) break;
          const char d = data[pos_++];
          if (d == '\\') ++pos_;
          else if (d == '"') break;
        }
      } else if (c == '[' || c == '{') {
        if (depth > 0) empty = false;
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) {
          count = empty ? 0 : commas + 1;
          return true;
        }
      } else if (c == ',') {
        if (depth == 1) ++commas;
      } else if (!is_blank(c)) {
        empty = false;
      }
    }
    return fail_eof("EOF while parsing a list");
  }

  // Steps over the array at pos_ (to be parsed as one at `depth`) by its
  // brackets, outside strings, without checking anything else, counting its
  // elements; 64 bytes at a time, the last few copied into a block of
  // blanks. Of a valid array it finds the same end and count as a parse.
  // Nesting that would exceed the depth limit fails, as a parse would.
  bool step_over_array(std::uint32_t& count, std::size_t depth) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    const std::size_t begin = pos_;
    std::size_t at = begin;
    std::size_t level = 0;      // brackets open, the array's own included
    std::size_t deepest = 0;
    std::uint32_t commas = 0;   // commas between the array's own elements
    std::uint64_t in_string = 0;      // all ones while a string runs on from the last block
    std::uint64_t escape_carry = 0;   // 1 when the last block ended in an escaping backslash
    char tail[64];
    while (at < size) {
      const char* block = data + at;
      if (size - at < 64) {
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, block, size - at);
        block = tail;
      }
      const BlockMasks m = block_masks(block);
      std::uint64_t escaped = 0;
      if ((m.backslash | escape_carry) != 0) {
        // A backslash escapes the byte after it unless escaped itself.
        std::uint64_t b = m.backslash;
        escaped = escape_carry;
        b &= ~escape_carry;
        escape_carry = 0;
        while (b != 0) {
          const int i = std::countr_zero(b);
          if (i == 63) {
            escape_carry = 1;
            break;
          }
          const std::uint64_t next = std::uint64_t{1} << (i + 1);
          escaped |= next;
          b &= ~((next >> 1) | next);
        }
      }
      const std::uint64_t strings = prefix_xor(m.quote & ~escaped) ^ in_string;
      in_string = static_cast<std::uint64_t>(static_cast<std::int64_t>(strings) >> 63);
      const std::uint64_t open = m.open & ~strings;
      const std::uint64_t close = m.close & ~strings;
      const std::uint64_t comma = m.comma & ~strings;
      const auto opens = static_cast<std::size_t>(std::popcount(open));
      const auto closes = static_cast<std::size_t>(std::popcount(close));
      if (level > closes + 1 && level + opens < depth) {
        // Neither the array's end nor its own level is reached in this block.
        level = level + opens - closes;
        deepest = std::max(deepest, level + closes);
      } else {
        for (std::uint64_t marks = open | close | comma; marks != 0; marks &= marks - 1) {
          const int i = std::countr_zero(marks);
          level = level + ((open >> i) & 1) - ((close >> i) & 1);
          commas += static_cast<std::uint32_t>(((comma >> i) & 1) & (level == 1));
          deepest = std::max(deepest, level);
          if (level == 0) {
            pos_ = at + static_cast<std::size_t>(i) + 1;
            if (deepest >= depth) return fail_at("recursion limit exceeded", pos_ - 1);
            std::size_t first = begin + 1;
            while (first < pos_ && is_blank(data[first])) ++first;
            count = first + 1 == pos_ ? 0 : commas + 1;
            return true;
          }
        }
      }
      if (deepest >= depth) return fail_at("recursion limit exceeded", at);
      at += 64;
    }
    pos_ = size;
    return fail_eof("EOF while parsing a list");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool build_ = true;
  bool checked_ = false;
  std::span<const std::string_view> deferred_;
  NestedDeferral nested_{};
  bool nested_open_ = false;
  ArrayIndex* record_ = nullptr;
  const ArrayIndex* lookup_ = nullptr;
  UncheckedArrays* unchecked_ = nullptr;
  std::uint32_t last_count_ = 0;
  JsonError error_;
  // What a check parses into: nothing is built while checking, so it is
  // never read, and one value serves every array and object checked instead
  // of a value made and destroyed for each.
  Value sink_;
};

// What every whole-text parse shares: the bound of its 32-bit offsets, and
// the library's exceptions (allocation above all) as the codec's errors.
template <class Run>
std::expected<Value, JsonError> guarded(std::string_view text, const Run& run) {
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(errors::custom("JSON text of 4 GiB or more"));
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

}  // namespace

std::expected<Value, JsonError> parse(std::string_view text) {
  return guarded(text, [&]() -> std::expected<Value, JsonError> {
    return Parser(text).run();
  });
}

const DeferredSpan* ArrayIndex::find(std::size_t begin) const noexcept {
  auto it = std::lower_bound(spans.begin(), spans.end(), begin,
                             [](const DeferredSpan& s, std::size_t b) { return s.begin < b; });
  return it != spans.end() && it->begin == begin ? &*it : nullptr;
}

std::expected<Value, JsonError> parse(std::string_view text, std::span<const std::string_view> deferred_keys,
                                      ArrayIndex* index) {
  if (deferred_keys.empty()) return parse(text);
  return guarded(text, [&]() -> std::expected<Value, JsonError> {
    ArrayIndex unkept;
    if (index) index->spans.clear();
    return Parser::deferring(text, 0, deferred_keys, index ? index : &unkept, nullptr).run();
  });
}

std::expected<Value, JsonError> parse(std::string_view text, std::span<const std::string_view> deferred_keys,
                                      const NestedDeferral& nested, ArrayIndex* index) {
  if (nested.parent.empty() || nested.keys.empty()) return parse(text, deferred_keys, index);
  return guarded(text, [&]() -> std::expected<Value, JsonError> {
    ArrayIndex unkept;
    if (index) index->spans.clear();
    return Parser::deferring(text, deferred_keys, nested, index ? index : &unkept).run();
  });
}

namespace {

// The parser of the elements of a deferred array, from `pos`.
Parser element_parser(std::string_view text, std::size_t pos, std::span<const std::string_view> keys,
                      const ArrayIndex* index, UncheckedArrays* unchecked) noexcept {
  if (unchecked) return Parser::unchecked(text, pos, keys, unchecked);
  return Parser::deferring(text, pos, keys, nullptr, index);
}

}  // namespace

std::expected<Value, JsonError> parse_unchecked(std::string_view text, std::span<const std::string_view> deferred_keys,
                                                UncheckedArrays* arrays) {
  if (deferred_keys.empty()) return parse(text);
  return guarded(text, [&]() -> std::expected<Value, JsonError> {
    return Parser::unchecked(text, 0, deferred_keys, arrays).run();
  });
}

ElementStream::ElementStream(std::string_view text, DeferredSpan span,
                             std::span<const std::string_view> deferred_keys, const ArrayIndex* index,
                             UncheckedArrays* unchecked) noexcept
    : text_(text),
      pos_(std::size_t{span.begin} + 1),
      end_(span.end),
      keys_(deferred_keys),
      index_(index),
      unchecked_(unchecked),
      begin_(span.begin) {
  const bool valid = span.begin < span.end && span.end <= text.size() && text[span.begin] == '[' &&
                     text[span.end - 1] == ']';
  if (!valid) pos_ = end_ = 0;
}

std::expected<bool, JsonError> ElementStream::next(Value& out) {
  std::expected<bool, JsonError> more = advance();
  if (!more || !*more) return more;
  if (auto parsed = parse_element(out); !parsed) return std::unexpected(std::move(parsed.error()));
  return true;
}

std::expected<bool, JsonError> ElementStream::advance() {
  auto blank = [&] {
    while (pos_ < end_ && is_blank(text_[pos_])) ++pos_;
  };
  blank();
  if (pos_ >= end_) return broken();
  if (text_[pos_] == ']') {
    if (unchecked_ && !finished_) {
      // Elements checked one by one up to the span's own closing bracket
      // make a checked array.
      if (pos_ + 1 != end_) return broken();
      unchecked_->finish(begin_, end_);
      finished_ = true;
    }
    return false;
  }
  if (!first_) {
    if (text_[pos_] != ',') return broken();
    ++pos_;
    blank();
    if (pos_ >= end_) return broken();
  }
  first_ = false;
  return true;
}

std::unexpected<JsonError> ElementStream::broken() {
  return std::unexpected(errors::custom("a deferred array does not match its source text"));
}

std::expected<void, JsonError> ElementStream::parse_element(Value& out) {
  try {
    Parser p = element_parser(text_.substr(0, end_), pos_, keys_, index_, unchecked_);
    if (!p.parse_one(out)) return std::unexpected(p.take_error());
    pos_ = p.pos();
    return {};
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

Status ElementStream::read_members(MemberSink take, void* context, std::string& buffer, Value& value) {
  if (!at_object()) return broken();
  try {
    Parser p = element_parser(text_.substr(0, end_), pos_, keys_, index_, unchecked_);
    bool more = false;
    if (!p.object_open(more)) return std::unexpected(p.take_error());
    while (more) {
      std::string_view key;
      if (!p.object_member(key, buffer, value, kMaxDepth, !keys_.empty())) return std::unexpected(p.take_error());
      if (Status s = take(context, key, value); !s) return s;
      if (!p.object_next(more)) return std::unexpected(p.take_error());
    }
    pos_ = p.pos();
    return {};
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

}  // namespace codec::json

// CHAR, CODE, UNICHAR and UNICODE: characters and their codes, the codes 128
// to 159 through the Windows-1252 code page so that CODE inverts CHAR.
#include <array>

#include "engine_formula/value/utf8.h"
#include "text.h"

namespace engine_formula::functions::text {

namespace {

Value err(ErrorKind k) { return Value::from_error(k); }

// The characters of the bytes 128 to 159; the five bytes the code page leaves
// unassigned keep their C1 control characters.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

Value one_char(char32_t c) {
  std::string out;
  value::utf8::append(out, c);
  return Value::from_text(std::move(out));
}

// The first character of the text argument, or the argument's error;
// "#VALUE!" for the empty text.
std::expected<char32_t, ErrorKind> first_char(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return std::unexpected(t.error());
  if (t->empty()) return std::unexpected(ErrorKind::Value);
  std::size_t i = 0;
  return value::utf8::next(*t, i);
}

}  // namespace

// CHAR(number)
Value char_(Args args, const CallContext& ctx) {
  auto n = truncated(ctx, args[0]);
  if (!n) return err(n.error());
  if (*n < 1 || *n > 255) return err(ErrorKind::Value);
  const auto code = static_cast<char32_t>(*n);
  return one_char(code >= 128 && code < 160 ? kCp1252High[code - 128] : code);
}

// CODE(text)
Value code(Args args, const CallContext& ctx) {
  auto c = first_char(args, ctx);
  if (!c) return err(c.error());
  if (*c < 0x80 || (*c >= 0xA0 && *c <= 0xFF)) return Value::number(static_cast<double>(*c));
  for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
    if (kCp1252High[k] == *c) return Value::number(static_cast<double>(128 + k));
  }
  return Value::number(63);  // "?": the code page has no byte for it
}

// UNICHAR(number)
Value unichar(Args args, const CallContext& ctx) {
  auto n = truncated(ctx, args[0]);
  if (!n) return err(n.error());
  if (*n < 1 || *n > 0x10FFFF || (*n >= 0xD800 && *n <= 0xDFFF)) return err(ErrorKind::Value);
  return one_char(static_cast<char32_t>(*n));
}

// UNICODE(text)
Value unicode(Args args, const CallContext& ctx) {
  auto c = first_char(args, ctx);
  if (!c) return err(c.error());
  return Value::number(static_cast<double>(*c));
}

}  // namespace engine_formula::functions::text

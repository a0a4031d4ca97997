// UPPER, LOWER, PROPER, TRIM, CLEAN and EXACT: case mapping through ICU,
// space and control-character clean-up, and exact comparison.
#include <unicode/uchar.h>

#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"
#include "text.h"

namespace engine_formula::functions::text {

namespace {

Value err(ErrorKind k) { return Value::from_error(k); }

// One character's full mapping, appended.
void append_mapped(std::string& out, std::string_view ch, bool upper) {
  out += upper ? value::to_upper_full(ch) : value::to_lower_full(ch);
}

}  // namespace

// UPPER(text)
Value upper(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  // Upper-casing has no context rule, so the per-character full mapping is
  // the mapping of the whole text.
  return Value::from_text(value::to_upper_full(*t));
}

// LOWER(text)
Value lower(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  return Value::from_text(value::to_lower_text(*t));
}

// PROPER(text): a letter after a letter is lowered, any other letter raised;
// digits and punctuation start a new word.
Value proper(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  const std::string_view s(*t);
  std::string out;
  out.reserve(s.size());
  bool after_letter = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t begin = i;
    const char32_t c = value::utf8::next(s, i);
    if (c < 0x80) {
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      char b = static_cast<char>(c);
      if (lower || upper) {
        if (after_letter && upper) b = static_cast<char>(b - 'A' + 'a');
        if (!after_letter && lower) b = static_cast<char>(b - 'a' + 'A');
      }
      out.push_back(b);
      after_letter = lower || upper;
      continue;
    }
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) {
      append_mapped(out, s.substr(begin, i - begin), !after_letter);
      after_letter = true;
    } else {
      out.append(s.substr(begin, i - begin));
      after_letter = false;
    }
  }
  return Value::from_text(std::move(out));
}

// TRIM(text): only U+0020 counts as a space.
Value trim(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  std::string out;
  out.reserve(t->size());
  bool gap = false;
  for (char c : *t) {
    if (c == ' ') {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  return Value::from_text(std::move(out));
}

// CLEAN(text): U+0000 to U+001F go; these bytes never occur inside a
// multi-byte character, so the bytes are filtered directly.
Value clean(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  std::erase_if(*t, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return Value::from_text(std::move(*t));
}

// EXACT(text1, text2)
Value exact(Args args, const CallContext& ctx) {
  auto a = ctx.text(args[0]);
  if (!a) return err(a.error());
  auto b = ctx.text(args[1]);
  if (!b) return err(b.error());
  return Value::from_bool(*a == *b);
}

}  // namespace engine_formula::functions::text

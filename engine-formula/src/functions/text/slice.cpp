// LEN, LEFT, RIGHT, MID and REPLACE: measuring and cutting texts by
// characters in one pass over the UTF-8 bytes.
#include "text.h"

namespace engine_formula::functions::text {

namespace {

Value err(ErrorKind k) { return Value::from_error(k); }

// The text and the character count of LEFT and RIGHT: the count defaults to
// 1 and may not be negative.
struct TextAndCount {
  std::string text;
  std::size_t count;
};

std::expected<TextAndCount, ErrorKind> text_and_count(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return std::unexpected(t.error());
  double n = 1;
  if (args.size() > 1) {
    auto given = truncated(ctx, args[1]);
    if (!given) return std::unexpected(given.error());
    n = *given;
  }
  if (n < 0) return std::unexpected(ErrorKind::Value);
  return TextAndCount{std::move(*t), to_count(n)};
}

}  // namespace

// LEN(text)
Value len(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  return Value::number(static_cast<double>(char_count(*t)));
}

// LEFT(text, [num_chars])
Value left(Args args, const CallContext& ctx) {
  auto a = text_and_count(args, ctx);
  if (!a) return err(a.error());
  a->text.resize(byte_offset(a->text, a->count));
  return Value::from_text(std::move(a->text));
}

// RIGHT(text, [num_chars])
Value right(Args args, const CallContext& ctx) {
  auto a = text_and_count(args, ctx);
  if (!a) return err(a.error());
  const std::size_t total = char_count(a->text);
  if (a->count >= total) return Value::from_text(std::move(a->text));
  return Value::from_text(a->text.substr(byte_offset(a->text, total - a->count)));
}

// MID(text, start_num, num_chars): start_num is checked before num_chars is
// read.
Value mid(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  auto start = truncated(ctx, args[1]);
  if (!start) return err(start.error());
  if (*start < 1) return err(ErrorKind::Value);
  auto n = truncated(ctx, args[2]);
  if (!n) return err(n.error());
  if (*n < 0) return err(ErrorKind::Value);
  const std::string_view s(*t);
  const std::size_t b = byte_offset(s, to_count(*start - 1));
  const std::size_t e = b + byte_offset(s.substr(b), to_count(*n));
  return Value::from_text(std::string(s.substr(b, e - b)));
}

// REPLACE(old_text, start_num, num_chars, new_text): all four are read
// before any bound is checked.
Value replace(Args args, const CallContext& ctx) {
  auto old_text = ctx.text(args[0]);
  if (!old_text) return err(old_text.error());
  auto start = truncated(ctx, args[1]);
  if (!start) return err(start.error());
  auto n = truncated(ctx, args[2]);
  if (!n) return err(n.error());
  auto new_text = ctx.text(args[3]);
  if (!new_text) return err(new_text.error());
  if (*start < 1 || *n < 0) return err(ErrorKind::Value);
  const std::string_view s(*old_text);
  const std::size_t a = byte_offset(s, to_count(*start - 1));
  const std::size_t b = a + byte_offset(s.substr(a), to_count(*n));
  std::string out;
  out.reserve(a + new_text->size() + (s.size() - b));
  out.append(s.substr(0, a)).append(*new_text).append(s.substr(b));
  return Value::from_text(std::move(out));
}

}  // namespace engine_formula::functions::text

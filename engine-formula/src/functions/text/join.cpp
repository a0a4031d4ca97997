// CONCAT, CONCATENATE, TEXTJOIN and REPT: texts built from many pieces, each
// bounded before it is allocated. Errors in the pieces win over the bound, so
// past the bound the pieces are still read, only no longer appended.
#include "engine_formula/functions/helpers.h"
#include "text.h"

namespace engine_formula::functions::text {

namespace {

Value err(ErrorKind k) { return Value::from_error(k); }

// A text growing under the bound; `over` once a piece did not fit.
class BoundedText {
 public:
  void append(std::string_view piece) { append(piece, char_count(piece)); }
  void append(std::string_view piece, std::size_t chars) {
    if (over_ || chars > kMaxTextChars - chars_) {
      over_ = true;
      return;
    }
    text_.append(piece);
    chars_ += chars;
  }
  bool over() const noexcept { return over_; }
  Value finish() && {
    return over_ ? err(ErrorKind::Value) : Value::from_text(std::move(text_));
  }

 private:
  std::string text_;
  std::size_t chars_ = 0;
  bool over_ = false;
};

}  // namespace

// CONCAT(text1, ...): every element of every range or array.
Value concat(Args args, const CallContext& ctx) {
  BoundedText out;
  for (const Expr& arg : args) {
    auto range = ctx.range(arg);
    if (!range) return err(range.error());
    RangeValues values = range->values();
    // Empty cells add nothing, so the gaps of a sparse range are skipped.
    while (const Value* v = values.next_stored()) {
      if (const ErrorKind* e = v->if_error()) return err(*e);
      if (out.over()) continue;
      auto t = value::to_text(*v);
      if (!t) return err(t.error());
      out.append(*t);
    }
  }
  return std::move(out).finish();
}

// CONCATENATE(text1, ...): one value each; ranges are lifted by the caller.
Value concatenate(Args args, const CallContext& ctx) {
  BoundedText out;
  for (const Expr& arg : args) {
    auto t = ctx.text(arg);
    if (!t) return err(t.error());
    out.append(*t);
  }
  return std::move(out).finish();
}

// TEXTJOIN(delimiter, ignore_empty, text1, ...): several delimiters are used
// in turn.
Value textjoin(Args args, const CallContext& ctx) {
  auto delimiter_values = helpers::flat_values(ctx, args[0]);
  if (!delimiter_values) return err(delimiter_values.error());
  struct Delimiter {
    std::string text;
    std::size_t chars = 0;
  };
  std::vector<Delimiter> delimiters;
  delimiters.reserve(delimiter_values->size());
  bool any_delimiter = false;
  for (const Value& v : *delimiter_values) {
    auto t = value::to_text(v);
    if (!t) return err(t.error());
    const std::size_t chars = char_count(*t);
    any_delimiter = any_delimiter || chars > 0;
    delimiters.push_back({std::move(*t), chars});
  }
  auto ignore_empty = ctx.bool_(args[1]);
  if (!ignore_empty) return err(ignore_empty.error());
  BoundedText out;
  std::size_t joined = 0;
  for (const Expr& arg : args.subspan(2)) {
    auto range = ctx.range(arg);
    if (!range) return err(range.error());
    RangeValues values = range->values();
    for (;;) {
      // An empty piece adds nothing when it is dropped or when no delimiter
      // has a character, and nothing is added past the bound: then only the
      // stored cells need reading.
      const bool sparse = *ignore_empty || !any_delimiter || out.over();
      const Value* v = sparse ? values.next_stored() : values.next();
      if (!v) break;
      if (const ErrorKind* e = v->if_error()) return err(*e);
      if (out.over()) continue;
      auto t = value::to_text(*v);
      if (!t) return err(t.error());
      if (*ignore_empty && t->empty()) continue;
      if (joined > 0 && !delimiters.empty()) {
        const Delimiter& d = delimiters[(joined - 1) % delimiters.size()];
        out.append(d.text, d.chars);
      }
      out.append(*t);
      ++joined;
    }
  }
  return std::move(out).finish();
}

// REPT(text, number_times)
Value rept(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  auto n = truncated(ctx, args[1]);
  if (!n) return err(n.error());
  if (*n < 0) return err(ErrorKind::Value);
  const std::size_t chars = char_count(*t);
  if (chars > 0 && *n > static_cast<double>(kMaxTextChars / chars)) return err(ErrorKind::Value);
  const std::size_t times = chars == 0 ? 0 : to_count(*n);
  std::string out;
  out.reserve(t->size() * times);
  for (std::size_t k = 0; k < times; ++k) out.append(*t);
  return Value::from_text(std::move(out));
}

}  // namespace engine_formula::functions::text

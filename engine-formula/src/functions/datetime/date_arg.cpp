// A date function's argument read as a date serial.
#include "engine_formula/functions/datetime/serial.h"

#include <string>

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::datetime::serial {

std::expected<double, ErrorKind> date_arg(const CallContext& ctx, const Expr& arg) {
  const Value v = ctx.scalar(arg);
  switch (v.kind()) {
    case ValueKind::Empty:
      return 0.0;
    case ValueKind::Number:
      return *v.if_number();
    case ValueKind::Text: {
      const std::string& text = *v.if_text();
      if (const auto n = value::parse_number_text(text)) return *n;
      if (const auto d = parse_date_text(text)) return *d;
      // Any other form typed input reads as a number (" $1,000 ", "12:30").
      if (const auto n = value::typed_number_text(text)) return *n;
      return std::unexpected(ErrorKind::Value);
    }
    case ValueKind::Error:
      return std::unexpected(*v.if_error());
    case ValueKind::Bool:
    case ValueKind::Array:
      return std::unexpected(ErrorKind::Value);
  }
  return std::unexpected(ErrorKind::Value);
}

}  // namespace engine_formula::functions::datetime::serial

// The JSON value tree's small operations and source positions.
#include "codec/json/value.h"

#include <algorithm>

namespace codec::json {

// Builds, queries and compares JSON values, and turns byte offsets into line and column. The
// converting constructors put their argument in data_, and the other operations branch on kind()
// before using a typed accessor.
Value::Value() noexcept = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value::Value(std::nullptr_t) noexcept {}
Value::Value(bool b) noexcept : data_(b) {}
Value::Value(std::uint64_t u) noexcept : data_(u) {}
Value::Value(std::int64_t i) noexcept : data_(i) {}
Value::Value(double d) noexcept : data_(d) {}
Value::Value(std::string s) noexcept : data_(std::move(s)) {}
Value::Value(std::string_view s) : data_(std::string(s)) {}
// Without this overload a string literal would convert to bool rather than to text. The pointer
// must not be null.
Value::Value(const char* s) : data_(std::string(s)) {}
Value::Value(Array a) noexcept : data_(std::move(a)) {}
Value::Value(Object o) noexcept : data_(std::move(o)) {}
Value::Value(DeferredSpan d) noexcept : data_(d) {}

bool Value::is_number() const noexcept {
  ValueKind k = kind();
  return k == ValueKind::Unsigned || k == ValueKind::Signed || k == ValueKind::Float;
}

bool Value::is_integer() const noexcept {
  ValueKind k = kind();
  return k == ValueKind::Unsigned || k == ValueKind::Signed;
}

// Integers beyond 2^53 may be rounded. Callers check is_number() first, since every other kind
// reaches as_float().
double Value::as_double() const {
  switch (kind()) {
    case ValueKind::Unsigned: return static_cast<double>(as_unsigned());
    case ValueKind::Signed: return static_cast<double>(as_signed());
    default: return as_float();
  }
}

// With duplicate keys the first member wins. The pointer refers into this value.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const Member& m : as_object())
    if (m.key == key) return &m.value;
  return nullptr;
}

bool operator==(const Value& a, const Value& b) {
  if (a.is_integer() && b.is_integer() && a.kind() != b.kind()) {
    const Value& s = a.kind() == ValueKind::Signed ? a : b;
    const Value& u = a.kind() == ValueKind::Signed ? b : a;
    // The sign is tested before the cast, or -1 would equal 2^64 - 1. Signed 5 and Unsigned 5 are
    // equal.
    return s.as_signed() >= 0 && static_cast<std::uint64_t>(s.as_signed()) == u.as_unsigned();
  }
  return a.data_ == b.data_;
}

Position position_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::string_view before = text.substr(0, offset);
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t nl = before.rfind('\n');
  std::size_t column = nl == std::string_view::npos ? offset : offset - nl - 1;
  return {line, column};
}

}  // namespace codec::json

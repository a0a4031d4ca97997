// Value and Array: what a cell or a formula holds, and the fixed conversions
// between numbers, texts and booleans, the worksheet ordering and the General
// text of a number (namespace engine_formula::value).
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine_formula/value/error_kind.h"

namespace engine_formula {

class Array;

// The largest number of elements an array built by a formula may have; the
// builders give "#NUM!" beyond it.
inline constexpr std::size_t kMaxArrayElements = 16'777'216;

enum class ValueKind : std::uint8_t { Empty, Number, Text, Bool, Error, Array };

// The value of a cell or a formula: Empty, Number (always finite), Text
// (UTF-8), Bool, Error or Array.
//
// Sixteen bytes: a kind and an 8-byte payload. Numbers, booleans and errors
// are held in place; a text is held in a shared immutable box and an array as
// the box of its shared immutable array, so copying either counts a reference
// (atomically: values are handed between threads). Value semantics hold
// because no code ever mutates a shared text or array (build a new one
// instead). A moved-from Value is Empty.
//
// Equality is structural: the same kind with equal payloads (numbers by
// float equality, so 0 == -0; texts byte for byte; arrays element by
// element). It is not the worksheet ordering: see value::compare.
class Value {
 public:
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct Error {
    ErrorKind kind = ErrorKind::Value;
    friend bool operator==(const Error&, const Error&) = default;
  };
  // Never null once inside a Value (a null pointer is replaced by an empty
  // array). Compared by the arrays' contents.
  struct Array {
    std::shared_ptr<const engine_formula::Array> array;
    friend bool operator==(const Array& a, const Array& b);
  };
  using Variant = std::variant<Empty, Number, Text, Bool, Error, Array>;

  Value() noexcept { p_.bits = 0; }
  Value(Empty) noexcept : Value() {}
  // A non-finite number becomes an Error of kind Num, as in Value::number.
  Value(Number n) noexcept;
  // Allocates the text's box: may throw std::bad_alloc, which an evaluation
  // turns into its formula's error value.
  Value(Text t);
  Value(Bool b) noexcept : tag_(kBool) {
    p_.bits = 0;
    p_.boolean = b.value;
  }
  Value(Error e) noexcept : tag_(kError) {
    p_.bits = 0;
    p_.error = e.kind;
  }
  Value(Array a);

  Value(const Value& o) noexcept : p_(o.p_), tag_(o.tag_) { retain(); }
  Value(Value&& o) noexcept : p_(o.p_), tag_(o.tag_) { o.tag_ = kEmpty; }
  Value& operator=(const Value& o) noexcept {
    // The other's reference is taken before this one's is let go: `o` may
    // live inside this value's array.
    const Payload p = o.p_;
    const std::uint8_t t = o.tag_;
    o.retain();
    release();
    p_ = p;
    tag_ = t;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    const Payload p = o.p_;
    const std::uint8_t t = o.tag_;
    o.tag_ = kEmpty;
    release();
    p_ = p;
    tag_ = t;
    return *this;
  }
  ~Value() { release(); }

  // A Number holding x when x is finite, else an Error of kind Num.
  static Value number(double x) noexcept { return Value(Number{x}); }
  static Value from_text(std::string s) { return Value(Text{std::move(s)}); }
  static Value from_bool(bool b) noexcept { return Value(Bool{b}); }
  static Value from_error(ErrorKind k) noexcept { return Value(Error{k}); }
  static Value from_array(engine_formula::Array a);
  static Value from_array(std::shared_ptr<const engine_formula::Array> a);

  ValueKind kind() const noexcept { return static_cast<ValueKind>(tag_); }
  // The value as a variant of its payloads (a copy: texts and arrays are
  // shared, not duplicated, where the payload allows; a text is copied).
  Variant variant() const;

  bool is_empty() const noexcept { return tag_ == kEmpty; }
  bool is_number() const noexcept { return tag_ == kNumber; }
  bool is_text() const noexcept { return tag_ == kText; }
  bool is_bool() const noexcept { return tag_ == kBool; }
  bool is_error() const noexcept { return tag_ == kError; }
  bool is_array() const noexcept { return tag_ == kArray; }

  // The payload when the value is of that kind, else null.
  const double* if_number() const noexcept { return tag_ == kNumber ? &p_.number : nullptr; }
  const std::string* if_text() const noexcept;
  const bool* if_bool() const noexcept { return tag_ == kBool ? &p_.boolean : nullptr; }
  const ErrorKind* if_error() const noexcept { return tag_ == kError ? &p_.error : nullptr; }
  const engine_formula::Array* if_array() const noexcept;
  // The shared array itself (to keep it alive or hand it on), else null.
  std::shared_ptr<const engine_formula::Array> shared_array() const noexcept;

  // An Array gives its element (0, 0), or an Error of kind Value when it has
  // no elements; any other value is returned unchanged.
  Value into_scalar() &&;
  Value into_scalar() const&;
  // The same reduction without copying: a reference into this value, its
  // array, or a shared constant #VALUE! for an empty array.
  const Value& scalar() const noexcept;

  // "Empty", "Number(1.5)", "Text(\"a\")", "Bool(true)", "Error(Div0)",
  // "Array(Array { rows: 1, cols: 2, data: [...] })".
  std::string debug() const;

  friend bool operator==(const Value& a, const Value& b) noexcept {
    if (a.tag_ != b.tag_) return false;
    switch (a.tag_) {
      case kEmpty:
        return true;
      case kNumber:
        return a.p_.number == b.p_.number;
      case kBool:
        return a.p_.boolean == b.p_.boolean;
      case kError:
        return a.p_.error == b.p_.error;
      default:
        return a.p_.bits == b.p_.bits || shared_equal(a, b);
    }
  }

 private:
  // CellContent keeps its own cases (a formula, a spilled cell) in a
  // Value's payload under kinds of its own, so that a stored cell is one
  // sixteen-byte word pair; a Value never sees those kinds. It also keeps
  // its cell's key in the seven bytes after the kind (held_): they belong
  // to whoever holds the value in place, so that assigning a new value to a
  // stored one leaves them as they are, and equality never looks at them.
  friend class CellContent;
  static constexpr std::uint8_t kEmpty = 0, kNumber = 1, kText = 2, kBool = 3, kError = 4,
                                kArray = 5, kFirstOuterKind = 6;

  template <class T>
  struct Box {
    std::atomic<std::size_t> refs;
    T held;
  };
  using TextBox = Box<std::string>;
  using ArrayBox = Box<std::shared_ptr<const engine_formula::Array>>;

  union Payload {
    double number;
    bool boolean;
    ErrorKind error;
    TextBox* text;
    ArrayBox* array;
    void* outer;
    std::uint64_t bits;
  };

  bool counted() const noexcept { return tag_ == kText || tag_ == kArray; }
  void retain() const noexcept {
    if (tag_ == kText)
      p_.text->refs.fetch_add(1, std::memory_order_relaxed);
    else if (tag_ == kArray)
      p_.array->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (counted()) release_counted();
  }
  void release_counted() noexcept;
  // Equal texts or arrays held in different boxes.
  static bool shared_equal(const Value& a, const Value& b) noexcept;

  // The shared #VALUE! that an empty array reduces to.
  static const Value& empty_array_scalar() noexcept;

  // The 56 bits of the held bytes, as the holder wrote them. No value
  // writes them itself, so that making and copying values costs what it
  // would without them: a holder writes them before it reads them.
  std::uint64_t held() const noexcept {
    std::uint64_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(this) + kTagOffset, sizeof word);
    return word >> 8;
  }
  void set_held(std::uint64_t bits) noexcept {
    static_assert(std::endian::native == std::endian::little, "held bytes are the word's low ones");
    std::memcpy(held_.data(), &bits, held_.size());
  }
  static constexpr std::size_t kTagOffset = sizeof(Payload);
  static constexpr std::uint64_t kHeldLimit = std::uint64_t{1} << 56;

  Payload p_;
  std::uint8_t tag_ = kEmpty;
  std::array<std::uint8_t, 7> held_;
};

// A rectangular array value, row-major: element (r, c) is data()[r * cols + c].
// No element is itself an array. 0 rows or 0 columns is possible.
class Array {
 public:
  // The 0 x 0 array.
  Array() = default;
  // Each array counts its elements into a process-wide tally while it
  // exists (live_elements), so that one evaluation can be held to a bound on
  // what it keeps alive at once.
  Array(const Array& other);
  Array(Array&& other) noexcept;
  Array& operator=(const Array& other);
  Array& operator=(Array&& other) noexcept;
  ~Array();

  // The elements of every array that exists now.
  static std::size_t live_elements() noexcept;

  // Nothing when rows * cols overflows or differs from data.size(); else the
  // array, each element reduced with Value::into_scalar.
  [[nodiscard]] static std::optional<Array> make(std::size_t rows, std::size_t cols,
                                                 std::vector<Value> data);
  // cols is the length of the first row (0 without rows); nothing when any
  // row has another length.
  [[nodiscard]] static std::optional<Array> from_rows(std::vector<std::vector<Value>> rows);
  // rows x cols copies of `fill` (reduced to a scalar). The caller keeps the
  // size within kMaxArrayElements; nothing when rows * cols overflows.
  [[nodiscard]] static std::optional<Array> filled(std::size_t rows, std::size_t cols,
                                                   const Value& fill);

  std::size_t rows() const noexcept { return rows_; }
  std::size_t cols() const noexcept { return cols_; }
  std::size_t size() const noexcept { return data_.size(); }
  bool empty() const noexcept { return data_.empty(); }
  const std::vector<Value>& data() const noexcept { return data_; }
  // Element (r, c); r < rows() and c < cols() are the caller's to check.
  const Value& at(std::size_t r, std::size_t c) const noexcept { return data_[r * cols_ + c]; }

  // The first element, or an Error of kind Value when empty.
  Value top_left() &&;
  Value top_left() const&;

  // "Array { rows: 1, cols: 2, data: [Number(1), Empty] }".
  std::string debug() const;

  friend bool operator==(const Array&, const Array&) = default;

 private:
  Array(std::size_t rows, std::size_t cols, std::vector<Value> data) noexcept;

  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::vector<Value> data_;
};

// Inline because every evaluation step reads values through them.
inline Value::Value(Number n) noexcept {
  if (std::isfinite(n.value)) {
    p_.number = n.value;
    tag_ = kNumber;
  } else {
    p_.bits = 0;
    p_.error = ErrorKind::Num;
    tag_ = kError;
  }
}
inline const std::string* Value::if_text() const noexcept {
  return tag_ == kText ? &p_.text->held : nullptr;
}
inline const engine_formula::Array* Value::if_array() const noexcept {
  return tag_ == kArray ? p_.array->held.get() : nullptr;
}
inline const Value& Value::scalar() const noexcept {
  const engine_formula::Array* a = if_array();
  if (!a) return *this;
  if (a->empty()) return empty_array_scalar();
  return a->data().front();
}

namespace value {

// x rounded to 15 significant digits (correctly rounded, exact ties to even),
// read back as the nearest double. Zeros, infinities and NaN are unchanged.
double round_15(double x) noexcept;

// The General text of a number, without a width limit: round_15, then
// positional notation for 1e-9 <= |r| < 1e15 ("1234.5", "0.000000001"),
// else exponent form ("1E+15", "-2.5E-10", "5E-324"); "0" for either zero.
// A non-finite x (never a Number) gives "#NUM!".
std::string format_general(double x);

// The number a text denotes: ASCII white space trimmed, optional sign, "$",
// thousands groups, fraction, exponent and a trailing "%". Nothing for any
// other text and for a value that overflows; an underflow gives 0.
std::optional<double> parse_number_text(std::string_view text) noexcept;

// The number a text denotes in any form typed input accepts (dates, times,
// dates with times, mixed fractions, grouped and currency numbers), ASCII
// white space trimmed: "2024-01-10" is its date serial, "24:00" is 1.
std::optional<double> typed_number_text(std::string_view text) noexcept;

// Conversions of one value (arrays by their top-left element, an empty array
// giving Value). Text to number through parse_number_text, then
// typed_number_text (a text that reads as a date or time converts, as when
// typed); text to bool accepts "true"/"false" in any ASCII case, nothing
// trimmed.
std::expected<double, ErrorKind> to_number(const Value& v) noexcept;
std::expected<std::string, ErrorKind> to_text(const Value& v);
std::expected<bool, ErrorKind> to_bool(const Value& v) noexcept;

// The worksheet ordering: errors first (left, then right), Empty as the empty
// value of the other side's type, numbers after round_15, texts by their full
// upper-case mapping compared code point by code point, FALSE < TRUE, and
// otherwise number < text < bool. The result is less, equivalent or greater.
std::expected<std::weak_ordering, ErrorKind> compare(const Value& left, const Value& right);

// The number ordering of compare alone (both finite).
std::weak_ordering compare_numbers(double a, double b) noexcept;

// List forms: each element converted in order; the first failure is the
// result.
std::expected<std::vector<double>, ErrorKind> to_numbers(std::span<const Value> values);
std::expected<std::vector<std::string>, ErrorKind> to_texts(std::span<const Value> values);
// Each float through Value::number.
std::vector<Value> from_numbers(std::span<const double> numbers);

}  // namespace value
}  // namespace engine_formula

// codec::json::Value: the order-preserving JSON value tree (duplicate members
// kept, integers told apart from floats, each value's end offset in its source
// text kept for messages), and the strict parser that builds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json/error.h"

namespace codec::json {

// The JSON kind of a value. A number is Unsigned when written without sign,
// fraction or exponent and fitting 64 bits, Signed when written with a minus
// sign and fitting 64 bits, and Float otherwise. Deferred is an array that
// the parser checked (or, in parse_unchecked, stepped over) but kept as its
// span of the source text, for a reader that takes it element by element
// (parse with deferred keys, below).
enum class ValueKind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object, Deferred };

struct Member;

namespace detail {
struct ValueAccess;
}  // namespace detail

// The byte span of an array in its source text, from its "[" to one past
// its "]", and how many elements it holds (0 when not counted).
struct DeferredSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t count = 0;
  friend bool operator==(const DeferredSpan&, const DeferredSpan&) = default;
};

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // Special members and constructors are defined where Member is complete,
  // so the header never instantiates the tree's destructor early.
  Value() noexcept;
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  explicit Value(std::nullptr_t) noexcept;
  explicit Value(bool b) noexcept;
  explicit Value(std::uint64_t u) noexcept;
  // Always Signed (the kind of a number written with a minus sign).
  explicit Value(std::int64_t i) noexcept;
  explicit Value(double d) noexcept;
  explicit Value(std::string s) noexcept;
  explicit Value(std::string_view s);
  explicit Value(const char* s);
  explicit Value(Array a) noexcept;
  explicit Value(Object o) noexcept;
  explicit Value(DeferredSpan d) noexcept;

  [[nodiscard]] ValueKind kind() const noexcept { return static_cast<ValueKind>(data_.index()); }
  [[nodiscard]] bool is_null() const noexcept { return kind() == ValueKind::Null; }
  [[nodiscard]] bool is_bool() const noexcept { return kind() == ValueKind::Bool; }
  [[nodiscard]] bool is_number() const noexcept;
  [[nodiscard]] bool is_integer() const noexcept;
  [[nodiscard]] bool is_string() const noexcept { return kind() == ValueKind::String; }
  [[nodiscard]] bool is_array() const noexcept { return kind() == ValueKind::Array; }
  [[nodiscard]] bool is_object() const noexcept { return kind() == ValueKind::Object; }
  [[nodiscard]] bool is_deferred() const noexcept { return kind() == ValueKind::Deferred; }

  // Accessors; each requires the matching kind.
  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  [[nodiscard]] std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  [[nodiscard]] std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  [[nodiscard]] double as_float() const { return std::get<double>(data_); }
  // Any number as a double (integers converted).
  [[nodiscard]] double as_double() const;
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] std::string& as_string() { return std::get<std::string>(data_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
  [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
  [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
  [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }
  [[nodiscard]] DeferredSpan as_deferred() const { return std::get<DeferredSpan>(data_); }

  // The first member named `key` of an object, or null when there is none or
  // this is not an object.
  [[nodiscard]] const Value* find(std::string_view key) const;

  // One past the offset of the value's last byte in the text it was parsed
  // from; 0 for values built in code.
  [[nodiscard]] std::size_t end_offset() const noexcept { return end_; }
  void set_end_offset(std::size_t end) noexcept { end_ = static_cast<std::uint32_t>(end); }

  // Equal content (integers compared by value across Signed and Unsigned);
  // source offsets are not compared.
  friend bool operator==(const Value& a, const Value& b);

 private:
  // The parser fills values in place, keeping the storage of the value it
  // overwrites.
  friend struct detail::ValueAccess;

  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object,
               DeferredSpan>
      data_;
  std::uint32_t end_ = 0;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// Nesting bound of arrays and objects: a text nested this deep fails with
// "recursion limit exceeded" (the outermost value counts as level 1, so
// kMaxDepth - 1 levels are accepted).
inline constexpr std::size_t kMaxDepth = 128;

// Parses one complete JSON text: one value, with only blank, tab, line feed
// and carriage return around it. Failures carry their position ("EOF while
// parsing a value at line 1 column 0", "trailing characters", "expected `:`",
// ...). Strings must be valid UTF-8. Texts of 4 GiB or more and exhausted
// memory are refused with a failure, never an exception.
[[nodiscard]] std::expected<Value, JsonError> parse(std::string_view text);

// The long arrays of a checked text, by the offset of their "[", so that an
// element stream can step over the deferred arrays inside its elements
// without scanning them again. Only arrays of kIndexedBytes or more near the
// root are listed, so it stays small whatever the text.
struct ArrayIndex {
  static constexpr std::size_t kIndexedBytes = 4096;
  static constexpr std::size_t kIndexedDepth = 8;
  std::vector<DeferredSpan> spans;  // ascending by begin

  // The span of the array starting at `begin`, or null when not listed.
  [[nodiscard]] const DeferredSpan* find(std::size_t begin) const noexcept;
};

// The same, keeping the arrays that are direct members of the root object
// under one of `deferred_keys` as Deferred spans. Those arrays are checked
// without being built, in the same pass that builds the rest, so a syntax
// fault anywhere is still reported, at the same place, before any reader
// sees a value, and memory follows the values kept, not the text. `index`,
// when given, receives the long arrays of the text.
[[nodiscard]] std::expected<Value, JsonError> parse(std::string_view text,
                                                    std::span<const std::string_view> deferred_keys,
                                                    ArrayIndex* index = nullptr);

// What a read of a text keeps of the deferred arrays its parse stepped over
// without checking them (parse_unchecked): each is checked element by element
// as an element stream reads it, and the text is a checked one only once
// every array stepped over was read to its closing bracket.
struct UncheckedArrays {
  std::size_t stepped = 0;
  std::size_t read = 0;
  // The spans' offsets summed as well: an array read twice would have to
  // match one never read in count and offsets to stand in for it.
  std::uint64_t stepped_offsets = 0;
  std::uint64_t read_offsets = 0;

  void step(const DeferredSpan& s) noexcept {
    ++stepped;
    stepped_offsets += std::uint64_t{s.begin} + s.end;
  }
  void finish(std::size_t begin, std::size_t end) noexcept {
    ++read;
    read_offsets += std::uint64_t{begin} + end;
  }
  [[nodiscard]] bool all_read() const noexcept { return stepped == read && stepped_offsets == read_offsets; }
};

// As parse with deferred keys, except that the deferred arrays (here and,
// when their elements are parsed by streams given `arrays`, inside them) are
// only stepped over by their brackets and counted in `arrays`, not checked:
// the text is known valid only when a reader has read every one of them
// through an element stream given `arrays` (UncheckedArrays::all_read).
// A failure here or in such a read may be a fault a checking parse would
// report elsewhere, so a caller reads the text again by parse and keeps that
// outcome. Nesting that could reach the depth limit inside a deferred array
// fails here.
[[nodiscard]] std::expected<Value, JsonError> parse_unchecked(std::string_view text,
                                                              std::span<const std::string_view> deferred_keys,
                                                              UncheckedArrays* arrays);

// The elements of a Deferred array, parsed one at a time from the text it
// came from (each element's own direct members under `deferred_keys`
// deferred in turn). Offsets stay those of the whole text, so failures found
// in an element carry the same positions as in a tree parsed whole. `index`,
// when given, is the index of `text` filled by its parse.
class ElementStream {
 public:
  // With `unchecked`, the span is one that parse_unchecked stepped over:
  // each element is checked as it is parsed, the arrays deferred inside it
  // are stepped over and counted in turn, and reaching the closing bracket
  // counts the span as read.
  ElementStream(std::string_view text, DeferredSpan span, std::span<const std::string_view> deferred_keys,
                const ArrayIndex* index = nullptr, UncheckedArrays* unchecked = nullptr) noexcept;
  // Parses the next element into `out`: true, or false after the last one.
  // Fails only for a span that is not a checked array of `text`.
  [[nodiscard]] std::expected<bool, JsonError> next(Value& out);

  // The same in steps, for a reader that takes an object element member by
  // member instead of as one tree: advance moves to the next element (false
  // after the last one); then parse_element parses it whole or, when it is
  // an object, read_members parses its members one at a time, each value
  // over the one before and each key borrowed from the text or, when it
  // holds escapes, decoded into `buffer`, and hands each to
  // `take(context, key, value)`, stopping at the first failure; after the
  // last one position() is one past the element. Offsets and failures are
  // those of next.
  using MemberSink = Status (*)(void* context, std::string_view key, const Value& value);
  [[nodiscard]] std::expected<bool, JsonError> advance();
  [[nodiscard]] bool at_object() const noexcept { return pos_ < end_ && text_[pos_] == '{'; }
  [[nodiscard]] std::expected<void, JsonError> parse_element(Value& out);
  [[nodiscard]] Status read_members(MemberSink take, void* context, std::string& buffer, Value& value);
  [[nodiscard]] std::size_t position() const noexcept { return pos_; }

 private:
  static std::unexpected<JsonError> broken();

  std::string_view text_;
  std::size_t pos_;
  std::size_t end_;
  std::span<const std::string_view> keys_;
  const ArrayIndex* index_;
  UncheckedArrays* unchecked_;
  std::size_t begin_;
  bool first_ = true;
  bool finished_ = false;
};

// Line and column of byte `offset` of `text`, as failures report them.
[[nodiscard]] Position position_of(std::string_view text, std::size_t offset);

}  // namespace codec::json

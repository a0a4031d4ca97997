// codec::json::Reader and Codec<T>: the reading context (straight from text or
// from a buffered value) and the per-type codec every generic reader and
// writer goes through, with the codecs of the built-in types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "codec/json/error.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace codec::json {

// Where a value being read comes from. Text: the value is part of the JSON
// text being read (failures get the position of the fault). Buffered: the
// value was taken in whole before its type was known (the members of a
// tagged record, a payload standing before its tag); failures carry no
// position, and two extra shapes are accepted (an integer tag naming a kind
// by its index, and {} in place of null in a one-member enumeration object).
enum class Source : std::uint8_t { Text, Buffered };

class Reader {
 public:
  // A buffered reader with no source text.
  Reader() = default;
  // A reader of values parsed from `text`; `text` must outlive the reader,
  // and so must `index`, the long arrays of `text` when its parse listed
  // them.
  static Reader from_text(std::string_view text, const ArrayIndex* index = nullptr) {
    return Reader(Source::Text, text, index);
  }
  // A reader of a text parsed by parse_unchecked, whose deferred arrays
  // are checked as they are read and counted in `arrays`.
  static Reader from_unchecked_text(std::string_view text, UncheckedArrays* arrays) {
    Reader r(Source::Text, text, nullptr);
    r.unchecked_ = arrays;
    return r;
  }
  static Reader buffered() { return Reader(); }

  [[nodiscard]] Source source() const noexcept { return source_; }
  [[nodiscard]] bool is_text() const noexcept { return source_ == Source::Text; }
  [[nodiscard]] bool is_buffered() const noexcept { return source_ == Source::Buffered; }
  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  [[nodiscard]] const ArrayIndex* index() const noexcept { return index_; }
  [[nodiscard]] UncheckedArrays* unchecked() const noexcept { return unchecked_; }
  // The reader for a value that was taken in whole before being read.
  [[nodiscard]] Reader as_buffered() const noexcept {
    Reader r(Source::Buffered, text_, index_);
    r.unchecked_ = unchecked_;
    return r;
  }

  // Gives a failure without a position the position just after `at`, when
  // reading from text.
  [[nodiscard]] JsonError locate(JsonError error, const Value& at) const;

 private:
  Reader(Source source, std::string_view text, const ArrayIndex* index)
      : source_(source), text_(text), index_(index) {}

  Source source_ = Source::Buffered;
  std::string_view text_;
  const ArrayIndex* index_ = nullptr;
  UncheckedArrays* unchecked_ = nullptr;
};

// The codec of one type:
//   static Status read(const Reader&, const Value&, T& out);
//   static void write(Writer&, const T&);
//   static std::string expecting();   // "u32", "a sequence", "struct CellRect"
// The primary template serves every type that declares its JSON form (a
// static member `json`, or a function `json_description(codec::json::type_t<T>)`
// found by argument-dependent lookup); the specialisations below serve the
// built-in types. Specialise it for a type that fits no description.
template <class T, class Enable = void>
struct Codec;

template <class T>
struct type_t {};

// Reads `v` into `out` through T's codec; a failure without a position gets
// the position of `v` when reading from text.
template <class T>
[[nodiscard]] Status read_into(const Reader& reader, const Value& v, T& out) {
  Status s = Codec<T>::read(reader, v, out);
  if (!s) return std::unexpected(reader.locate(std::move(s.error()), v));
  return s;
}

// Writes `v` through T's codec.
template <class T>
void write_value(Writer& w, const T& v) {
  Codec<T>::write(w, v);
}

template <class T>
[[nodiscard]] std::string expecting() {
  return Codec<T>::expecting();
}

namespace detail {

// Equality of short texts (member names, tags), compared in line: the
// library's comparison calls memcmp, which costs more than a few bytes do.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

[[nodiscard]] JsonError out_of_memory();
// A library exception met while reading or writing (a valueless variant, a
// length beyond a container's limit), turned into a failure.
[[nodiscard]] JsonError internal_error(const std::exception& e);

template <class T>
concept integer_type = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                       !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                       !std::is_same_v<T, wchar_t>;

template <class T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

// Reads a JSON integer into any integer width, with the range check.
template <class T>
Status read_integer(const Value& v, T& out) {
  constexpr std::string_view name = integer_name<T>();
  switch (v.kind()) {
    case ValueKind::Unsigned: {
      std::uint64_t u = v.as_unsigned();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::unexpected(errors::invalid_value(v, name));
      out = static_cast<T>(u);
      return {};
    }
    case ValueKind::Signed: {
      std::int64_t i = v.as_signed();
      if constexpr (std::is_unsigned_v<T>) {
        if (i < 0) return std::unexpected(errors::invalid_value(v, name));
        if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return std::unexpected(errors::invalid_value(v, name));
      } else {
        if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return std::unexpected(errors::invalid_value(v, name));
      }
      out = static_cast<T>(i);
      return {};
    }
    default: return std::unexpected(errors::invalid_type(v, name));
  }
}

// Reads the elements of a tuple-like array of exactly sizeof...(E) elements.
template <class Tuple, std::size_t... I>
Status read_tuple(const Reader& r, const Value& v, Tuple& out, std::string_view expect, std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I);
  if (!v.is_array()) return std::unexpected(errors::invalid_type(v, expect));
  const auto& a = v.as_array();
  if (a.size() < n) return std::unexpected(errors::invalid_length(a.size(), expect));
  if (a.size() > n) return std::unexpected(errors::invalid_length(a.size(), errors::elements_in_sequence(n)));
  Status s;
  (void)((s = read_into(r, a[I], std::get<I>(out)), s.has_value()) && ...);
  return s;
}

}  // namespace detail

template <>
struct Codec<bool> {
  static Status read(const Reader&, const Value& v, bool& out) {
    if (!v.is_bool()) return std::unexpected(errors::invalid_type(v, "a boolean"));
    out = v.as_bool();
    return {};
  }
  static void write(Writer& w, bool b) { w.boolean(b); }
  static std::string expecting() { return "a boolean"; }
};

template <detail::integer_type T>
struct Codec<T> {
  static Status read(const Reader&, const Value& v, T& out) { return detail::read_integer(v, out); }
  static void write(Writer& w, T i) {
    if constexpr (std::is_signed_v<T>)
      w.integer(static_cast<std::int64_t>(i));
    else
      w.unsigned_integer(static_cast<std::uint64_t>(i));
  }
  static std::string expecting() { return std::string(detail::integer_name<T>()); }
};

// Any JSON number; the finiteness of what is stored is the record's check.
template <>
struct Codec<double> {
  static Status read(const Reader&, const Value& v, double& out) {
    if (!v.is_number()) return std::unexpected(errors::invalid_type(v, "f64"));
    out = v.as_double();
    return {};
  }
  static void write(Writer& w, double d) { w.number(d); }
  static std::string expecting() { return "f64"; }
};

template <>
struct Codec<float> {
  static Status read(const Reader&, const Value& v, float& out);
  static void write(Writer& w, float f) { w.number_f32(f); }
  static std::string expecting() { return "f32"; }
};

template <>
struct Codec<std::string> {
  static Status read(const Reader&, const Value& v, std::string& out) {
    if (!v.is_string()) return std::unexpected(errors::invalid_type(v, "a string"));
    out = v.as_string();
    return {};
  }
  static void write(Writer& w, const std::string& s) { w.string(s); }
  static std::string expecting() { return "a string"; }
};

// A generic JSON value: anything is accepted and kept as it is.
template <>
struct Codec<Value> {
  static Status read(const Reader&, const Value& v, Value& out) {
    out = v;
    return {};
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
  static std::string expecting() { return "any valid JSON value"; }
};

// null is "not given"; anything else is read as T, with T's messages.
template <class T>
struct Codec<std::optional<T>> {
  static Status read(const Reader& r, const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T inner{};
    if (Status s = Codec<T>::read(r, v, inner); !s) return s;
    out = std::move(inner);
    return {};
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
  static std::string expecting() { return Codec<T>::expecting(); }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static Status read(const Reader& r, const Value& v, std::vector<T, A>& out) {
    if (!v.is_array()) return std::unexpected(errors::invalid_type(v, "a sequence"));
    const auto& a = v.as_array();
    out.clear();
    out.reserve(a.size());
    for (const Value& e : a) {
      if constexpr (std::is_same_v<T, bool>) {  // no element to refer to
        bool item = false;
        if (Status s = read_into(r, e, item); !s) return s;
        out.push_back(item);
      } else {
        // Read in its place; an element that fails is taken off again.
        if (Status s = read_into(r, e, out.emplace_back()); !s) {
          out.pop_back();
          return s;
        }
      }
    }
    return {};
  }
  static void write(Writer& w, const std::vector<T, A>& v) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static std::string expecting() { return "a sequence"; }
};

// A set read from an array in any order, repeats counting once; written
// as an array in the set's order (ascending for the default order).
template <class T, class C, class A>
struct Codec<std::set<T, C, A>> {
  static Status read(const Reader& r, const Value& v, std::set<T, C, A>& out) {
    if (!v.is_array()) return std::unexpected(errors::invalid_type(v, "a sequence"));
    out.clear();
    for (const Value& e : v.as_array()) {
      T item{};
      if (Status s = read_into(r, e, item); !s) return s;
      out.insert(out.end(), std::move(item));
    }
    return {};
  }
  static void write(Writer& w, const std::set<T, C, A>& v) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static std::string expecting() { return "a sequence"; }
};

// An object with string keys; a key given twice keeps its last value.
template <class T, class C, class A>
struct Codec<std::map<std::string, T, C, A>> {
  static Status read(const Reader& r, const Value& v, std::map<std::string, T, C, A>& out) {
    if (!v.is_object()) return std::unexpected(errors::invalid_type(v, "a map"));
    out.clear();
    for (const Member& m : v.as_object()) {
      T item{};
      if (Status s = read_into(r, m.value, item); !s) return s;
      out.insert_or_assign(m.key, std::move(item));
    }
    return {};
  }
  static void write(Writer& w, const std::map<std::string, T, C, A>& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  static std::string expecting() { return "a map"; }
};

template <class... E>
struct Codec<std::tuple<E...>> {
  static Status read(const Reader& r, const Value& v, std::tuple<E...>& out) {
    return detail::read_tuple(r, v, out, expecting(), std::index_sequence_for<E...>{});
  }
  static void write(Writer& w, const std::tuple<E...>& v) {
    w.begin_array();
    std::apply([&](const E&... e) { (Codec<E>::write(w, e), ...); }, v);
    w.end_array();
  }
  static std::string expecting() { return "a tuple of size " + std::to_string(sizeof...(E)); }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Status read(const Reader& r, const Value& v, std::pair<A, B>& out) {
    return detail::read_tuple(r, v, out, expecting(), std::index_sequence<0, 1>{});
  }
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
  static std::string expecting() { return "a tuple of size 2"; }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static Status read(const Reader& r, const Value& v, std::array<T, N>& out) {
    return detail::read_tuple(r, v, out, expecting(), std::make_index_sequence<N>{});
  }
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static std::string expecting() { return "an array of length " + std::to_string(N); }
};

// Payloads held behind a pointer read and write as the value they point to;
// an empty pointer writes null.
template <class T>
struct Codec<std::unique_ptr<T>> {
  static Status read(const Reader& r, const Value& v, std::unique_ptr<T>& out) {
    auto p = std::make_unique<T>();
    if (Status s = Codec<T>::read(r, v, *p); !s) return s;
    out = std::move(p);
    return {};
  }
  static void write(Writer& w, const std::unique_ptr<T>& v) {
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
  static std::string expecting() { return Codec<T>::expecting(); }
};

template <class T>
struct Codec<std::shared_ptr<T>> {
  using Plain = std::remove_const_t<T>;
  static Status read(const Reader& r, const Value& v, std::shared_ptr<T>& out) {
    auto p = std::make_shared<Plain>();
    if (Status s = Codec<Plain>::read(r, v, *p); !s) return s;
    out = std::move(p);
    return {};
  }
  static void write(Writer& w, const std::shared_ptr<T>& v) {
    if (v)
      Codec<Plain>::write(w, *v);
    else
      w.null();
  }
  static std::string expecting() { return Codec<Plain>::expecting(); }
};

}  // namespace codec::json

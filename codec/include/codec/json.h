// codec::json: the program's one JSON reader and writer. Parse text into an
// order-preserving tree, read declared records from text or from a buffered
// value, and write records straight into a buffer. See codec/README.md.
#pragma once

#include <exception>
#include <expected>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codec/json/bytes.h"
#include "codec/json/error.h"
#include "codec/json/reader.h"
#include "codec/json/record.h"
#include "codec/json/text.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace codec::json {

namespace detail {
// A whole text read by `read_root(reader, tree, out)`. A text with streamed
// arrays is first read in one pass: its parse steps over those arrays and
// each element is checked as it is read, instead of a check of the whole
// text coming first. A text that fails so, or that holds an array no reader
// went through, is read again the checked way, whose outcome (the first
// syntax fault of the text, else the reader's failure) stands; nothing of the
// first attempt is kept.
template <class T, class ReadRoot>
std::expected<T, JsonError> read_text(std::string_view text, std::span<const std::string_view> keys,
                                      const ReadRoot& read_root) {
  if (!keys.empty()) {
    UncheckedArrays arrays;
    auto tree = parse_unchecked(text, keys, &arrays);
    if (tree) {
      T out{};
      Reader reader = Reader::from_unchecked_text(text, &arrays);
      if (Status s = read_root(reader, *tree, out); s && arrays.all_read()) return out;
    }
  }
  ArrayIndex index;
  auto tree = parse(text, keys, &index);
  if (!tree) return std::unexpected(std::move(tree.error()));
  T out{};
  Reader reader = Reader::from_text(text, &index);
  if (Status s = read_root(reader, *tree, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}
}  // namespace detail

// Reads one T from a whole JSON text. Syntax faults and faults in T's
// members carry their position ("missing field `c1` at line 1 column 30").
// T's streamed members are read element by element from the text.
template <class T>
[[nodiscard]] std::expected<T, JsonError> read(std::string_view text) {
  try {
    return detail::read_text<T>(text, detail::deferred_keys<T>(),
                                [](const Reader& reader, const Value& tree, T& out) { return read_into(reader, tree, out); });
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

// Reads one T from a buffered value (a value taken in whole by an enclosing
// reader): failures carry no position.
template <class T, class C = Codec<T>>
[[nodiscard]] std::expected<T, JsonError> read_value(const Value& v, const Reader& reader = Reader::buffered()) {
  try {
    T out{};
    Status s = C::read(reader, v, out);
    if (!s) return std::unexpected(reader.locate(std::move(s.error()), v));
    return out;
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

// read_value through the codec `C` instead of T's own: for a family whose
// reading is compiled once elsewhere (an Apart codec), so that this unit
// does not instantiate it again.
template <class C>
[[nodiscard]] std::expected<typename C::value_type, JsonError> read_value_with(const Value& v,
                                                                              const Reader& reader = Reader::buffered()) {
  return read_value<typename C::value_type, C>(v, reader);
}

// Reads a whole JSON text by `description` (a record, enumeration, tagged
// enumeration or custom description) instead of the type's own: for a reader
// that a type has in one place only, such as a request framing.
template <class D>
[[nodiscard]] std::expected<typename D::value_type, JsonError> read_with(const D& description, std::string_view text) {
  using T = typename D::value_type;
  try {
    const auto keys = detail::streamed_names_of(description);
    return detail::read_text<T>(text, std::span<const std::string_view>(keys),
                                [&](const Reader& reader, const Value& tree, T& out) -> Status {
                                  if (Status s = description.read(reader, tree, out); !s)
                                    return std::unexpected(reader.locate(std::move(s.error()), tree));
                                  return {};
                                });
  } catch (const std::bad_alloc&) {
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(detail::internal_error(e));
  }
}

// Appends the compact JSON text of `v` to `out`. On failure (a custom codec
// that refused its value, exhausted memory) `out` is restored to what it was.
template <class T>
[[nodiscard]] Status write_to(std::string& out, const T& v) {
  const std::size_t before = out.size();
  try {
    Writer w(out);
    write_value(w, v);
    if (w.failed()) {
      out.resize(before);
      return std::unexpected(*w.error());
    }
    return {};
  } catch (const std::bad_alloc&) {
    out.resize(before);
    return std::unexpected(detail::out_of_memory());
  } catch (const std::exception& e) {
    out.resize(before);
    return std::unexpected(detail::internal_error(e));
  }
}

// The compact JSON text of `v`.
template <class T>
[[nodiscard]] std::expected<std::string, JsonError> write(const T& v) {
  std::string out;
  out.reserve(128);
  if (Status s = write_to(out, v); !s) return std::unexpected(std::move(s.error()));
  return out;
}

}  // namespace codec::json

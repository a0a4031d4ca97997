// Unit enumerations in JSON: a camelCase name, or a one-member object naming
// the value.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/description.h"

namespace codec::json {

// ---------------------------------------------------------------------------
// Unit enumerations: camelCase names, in the order of the enumerators
// (the enumeration's values must be 0, 1, 2, ... in that order).

template <class E, std::size_t N>
struct Enumeration {
  using value_type = E;
  std::string_view name;
  std::array<std::string_view, N> names;
  bool string_only = false;

  [[nodiscard]] std::string expecting() const { return "enum " + std::string(name); }

  // Only the string form is read: any other value fails with "invalid type:
  // ..., expected a string".
  constexpr Enumeration strings_only() const {
    Enumeration e = *this;
    e.string_only = true;
    return e;
  }

  // A string naming a value, or a one-member object whose key names the value
  // and whose value is null ({} too, from a buffered value).
  Status read(const Reader& r, const Value& v, E& out) const {
    if (v.is_string()) return lookup(v.as_string(), out);
    if (string_only) return std::unexpected(errors::invalid_type(v, "a string"));
    if (v.is_object()) {
      const auto& o = v.as_object();
      if (o.size() != 1) return std::unexpected(errors::invalid_value("map", "map with a single key"));
      if (Status s = lookup(o[0].key, out); !s) return s;
      const Value& unit = o[0].value;
      if (unit.is_null()) return {};
      if (r.is_buffered() && unit.is_object() && unit.as_object().empty()) return {};
      return std::unexpected(r.locate(errors::invalid_type(unit, "unit"), unit));
    }
    return std::unexpected(errors::invalid_type(v, "string or map"));
  }

  void write(Writer& w, E e) const {
    auto i = static_cast<std::size_t>(e);
    if (i >= N) {
      w.fail(errors::custom("enumeration value " + std::to_string(i) + " of " + std::string(name) + " has no name"));
      return;
    }
    w.string(names[i]);
  }

  // The value named `text`, if any.
  [[nodiscard]] std::optional<E> find(std::string_view text) const {
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
  }
  [[nodiscard]] std::string_view name_of(E e) const {
    auto i = static_cast<std::size_t>(e);
    return i < N ? names[i] : std::string_view{};
  }

 private:
  Status lookup(std::string_view text, E& out) const {
    if (auto e = find(text)) {
      out = *e;
      return {};
    }
    return std::unexpected(errors::unknown_variant(text, names));
  }
};

template <class E, class... S>
constexpr Enumeration<E, sizeof...(S)> enumeration(std::string_view name, S... names) {
  return {name, {std::string_view(names)...}};
}

}  // namespace codec::json

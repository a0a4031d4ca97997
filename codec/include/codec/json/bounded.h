// A number member with the bounds the program and its files can hold, for
// the members of requests and commands: read as the member's own type, then
// refused past them with "invalid value: {found}, expected {type} from {lo}
// to {hi}" (or "at most {hi}"), so that the refusal says which bounds. Given
// to a member with with<Bounded<M, Within<lo, hi>>>(); an absent optional
// (null) passes. A bound the member's own check already refuses with a
// text of its own (a negative size) is left to that check.
#pragma once

#include <optional>
#include <string>

#include <fmt/format.h>

#include "codec/json/error.h"
#include "codec/json/reader.h"

namespace codec::json {

template <auto Lo, auto Hi>
struct Within {
  template <class N>
  static bool holds(const N& n) {
    return Lo <= n && n <= Hi;
  }
  static std::string text() { return fmt::format("from {} to {}", Lo, Hi); }
};

template <auto Hi>
struct AtMost {
  template <class N>
  static bool holds(const N& n) {
    return n <= Hi;
  }
  static std::string text() { return fmt::format("at most {}", Hi); }
};

template <class M, class Range>
struct Bounded {
  static Status read(const Reader& r, const Value& v, M& out) {
    if (Status s = Codec<M>::read(r, v, out); !s) return s;
    if (!holds(out)) return std::unexpected(errors::invalid_value(v, expecting()));
    return {};
  }
  static void write(Writer& w, const M& m) { Codec<M>::write(w, m); }
  static std::string expecting() { return Codec<M>::expecting() + " " + Range::text(); }

 private:
  template <class N>
  static bool holds(const N& n) {
    return Range::holds(n);
  }
  template <class N>
  static bool holds(const std::optional<N>& n) {
    return !n || Range::holds(*n);
  }
};

}  // namespace codec::json

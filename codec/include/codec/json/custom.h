// Custom descriptions: a type's own read and write functions, for a form
// that no other description gives.
#pragma once

#include <string>
#include <string_view>

#include "codec/json/description.h"

namespace codec::json {

// ---------------------------------------------------------------------------
// Custom codecs for a type that fits no other description:
//   read(const Reader&, const Value&, T&) -> Status
//   write(Writer&, const T&)
// given as function pointers or capture-free lambdas; `expect` is the text
// of messages that name the type.

template <class T, class R, class W>
struct Custom {
  using value_type = T;
  std::string_view expect;
  R read_fn;
  W write_fn;

  [[nodiscard]] std::string expecting() const { return std::string(expect); }
  Status read(const Reader& r, const Value& v, T& out) const { return read_fn(r, v, out); }
  void write(Writer& w, const T& v) const { write_fn(w, v); }
};

template <class T, class R, class W>
constexpr Custom<T, R, W> custom(std::string_view expect, R read_fn, W write_fn) {
  return {expect, read_fn, write_fn};
}

}  // namespace codec::json

// Two description shapes the model records share on top of codec::json: a
// wrapper read as its one member, and a record whose one variant member is
// read as an adjacently tagged kind.
#pragma once

#include <string>
#include <string_view>

#include "codec/json/record.h"

namespace core_model::json_forms {

namespace cj = codec::json;

// A record that stands on the wire as its single member (a size as a bare
// number, a solid fill as its colour).
template <class T, class M>
struct Newtype {
  M T::*ptr;

  [[nodiscard]] std::string expecting() const { return cj::expecting<M>(); }
  cj::Status read(const cj::Reader& r, const cj::Value& v, T& out) const {
    return cj::read_into(r, v, out.*ptr);
  }
  void write(cj::Writer& w, const T& v) const { cj::write_value(w, v.*ptr); }
};

template <class T, class M>
constexpr Newtype<T, M> newtype(M T::*ptr) {
  return {ptr};
}

// The variant member `ptr` of T in the adjacently tagged form `inner` (whose
// object form also takes the tag as {"rgb":null}, the array form only the
// plain tag or, buffered, the kind's index).
template <class T, class V, class... A>
struct KindTagged {
  V T::*ptr;
  cj::Adjacent<V, A...> inner;

  [[nodiscard]] std::string expecting() const { return inner.expecting(); }

  cj::Status read(const cj::Reader& r, const cj::Value& v, T& out) const {
    return inner.read(r, v, out.*ptr);
  }
  void write(cj::Writer& w, const T& v) const { inner.write(w, v.*ptr); }
};

template <class T, class V, class... A>
constexpr KindTagged<T, V, A...> kind_tagged(V T::*ptr, cj::Adjacent<V, A...> inner) {
  return {ptr, inner};
}

}  // namespace core_model::json_forms

// Description shapes the model records share on top of codec::json: a
// wrapper read as its one member, and a record whose one variant member is
// read as an adjacently tagged kind or in any other form of the variant.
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

// The variant member `ptr` of T in any form `inner` describes for the variant
// itself (an internally tagged or untagged enumeration): a record that holds
// its kinds as nested structs in one `value` member reads and writes as that
// member, and messages name what `inner` names.
template <class T, class V, class D>
struct VariantMember {
  V T::*ptr;
  D inner;

  [[nodiscard]] std::string expecting() const { return inner.expecting(); }

  cj::Status read(const cj::Reader& r, const cj::Value& v, T& out) const {
    return inner.read(r, v, out.*ptr);
  }
  void write(cj::Writer& w, const T& v) const { inner.write(w, v.*ptr); }
};

template <class T, class V, class D>
constexpr VariantMember<T, V, D> variant_member(V T::*ptr, D inner) {
  return {ptr, inner};
}

}  // namespace core_model::json_forms

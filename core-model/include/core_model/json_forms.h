// Two description shapes the model records share on top of codec::json: a
// wrapper read as its one member, and a kind-tagged variant member whose tag
// may also be given as a one-member object ({"kind":{"rgb":null},...}).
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

namespace detail {

// The copy of `v` with every tag member given as a one-member object naming
// the kind ({"rgb":null}, or {"rgb":{}} from a buffered value) replaced by the
// plain name; `changed` tells whether there was one. A one-member object whose
// value is something else is a wrong type.
cj::Status normalise_unit_tags(const cj::Reader& r, const cj::Value& v, std::string_view tag,
                               cj::Value& copy, bool& changed);

}  // namespace detail

// The variant member `ptr` of T in the adjacently tagged form `inner`; the tag
// of the object form may also be the one-member object form of a unit
// enumeration value, while the array form takes only the plain tag (or, from
// a buffered value, the kind's index).
template <class T, class V, class... A>
struct KindTagged {
  V T::*ptr;
  cj::Adjacent<V, A...> inner;

  [[nodiscard]] std::string expecting() const { return inner.expecting(); }

  cj::Status read(const cj::Reader& r, const cj::Value& v, T& out) const {
    if (v.is_object()) {
      cj::Value copy;
      bool changed = false;
      if (cj::Status s = detail::normalise_unit_tags(r, v, inner.tag_name, copy, changed); !s)
        return s;
      if (changed) return inner.read(r, copy, out.*ptr);
    } else if (v.is_array() && !v.as_array().empty() && v.as_array()[0].is_object()) {
      const cj::Value& tag = v.as_array()[0];
      return std::unexpected(r.locate(cj::errors::invalid_type(tag, "variant identifier"), tag));
    }
    return inner.read(r, v, out.*ptr);
  }
  void write(cj::Writer& w, const T& v) const { inner.write(w, v.*ptr); }
};

template <class T, class V, class... A>
constexpr KindTagged<T, V, A...> kind_tagged(V T::*ptr, cj::Adjacent<V, A...> inner) {
  return {ptr, inner};
}

}  // namespace core_model::json_forms

// The definitions behind Field::apart: included by the one unit that compiles
// a large family's reading and writing, which then instantiates them
// explicitly for each member codec it holds,
//   template struct codec::json::Apart<codec::json::Streamed<std::vector<Table>>>;
// or, for a family that is only ever written (a reply),
//   template void codec::json::Apart<codec::json::Codec<Envelope>>::write(Writer&, const Envelope&);
// Every other unit sees only the declarations in record.h.
#pragma once

#include <string>

#include "codec/json/record.h"

namespace codec::json {

template <class C>
Status Apart<C>::read(const Reader& r, const Value& v, value_type& out) {
  return C::read(r, v, out);
}

template <class C>
void Apart<C>::write(Writer& w, const value_type& v) {
  C::write(w, v);
}

template <class C>
std::string Apart<C>::expecting() {
  return C::expecting();
}

}  // namespace codec::json

// The JSON form of CellRect: {"r0":..,"c0":..,"r1":..,"c1":..}, also read from
// an array of four integers in that order. Kept apart from coord.h so that
// code using coordinates need not include the JSON reader.
#pragma once

#include "codec/json/record.h"
#include "engine_formula/value/coord.h"

namespace engine_formula {

// Found by argument-dependent lookup by codec::json::read / write. All four
// members are required unsigned 32-bit integers; unknown members are skipped;
// the corners are kept as given (records that need them ordered check that
// themselves).
constexpr auto json_description(codec::json::type_t<CellRect>) {
  using codec::json::required;
  return codec::json::members("CellRect", required("r0", &CellRect::r0), required("c0", &CellRect::c0),
                              required("r1", &CellRect::r1), required("c1", &CellRect::c1));
}

}  // namespace engine_formula

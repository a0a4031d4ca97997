// The JSON text of the whole patch, written here once for every document
// test unit. Only the record's own header is included, not the document and
// the commands that doc_support.h brings, so this unit stays small; the
// declarations are in doc_support.h.
#include <string>

#include "calc_core/document/patch.h"
#include "codec/json.h"

namespace calc_core::testing {

std::string json(const CalcPatch& v) {
  auto out = codec::json::write(v);
  return out ? *out : "write error: " + out.error().message;
}

}  // namespace calc_core::testing

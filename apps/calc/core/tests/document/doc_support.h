// Test support for the document tests: a record's JSON text, a coordinate
// from three numbers, and an input typed into a document's workbook.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core::testing {

template <class T>
std::string json(const T& v) {
  auto out = codec::json::write(v);
  return out ? *out : "write error: " + out.error().message;
}

inline engine_formula::CellCoord at(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
  return engine_formula::CellCoord{SheetId{sheet}, row, col};
}

inline void input(CalcDocument& doc, engine_formula::CellCoord c, std::string_view text) {
  auto r = doc.workbook.set_input(c, text);
  ASSERT_TRUE(r) << text << ": " << r.error().to_string();
}

}  // namespace calc_core::testing

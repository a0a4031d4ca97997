// Test support for the document tests: a record's JSON text, a coordinate
// from three numbers, an input typed into a document's workbook, a number
// format put on a cell and a sheet added. The
// texts of the whole records (patch, region, workbook and sheet views) are
// written in support.cpp and support_views.cpp, compiled once, not in each
// test unit. A test that builds commands includes doc_support.h, which adds
// every command's payload; one that only drives the document includes this.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core::testing {

std::string json(const CalcPatch& v);
std::string json(const RegionSnapshot& v);
std::string json(const WorkbookInfo& v);
std::string json(const SheetInfo& v);
std::string json(const CellView& v);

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

inline void style_code(CalcDocument& doc, engine_formula::CellCoord c, const char* code) {
  model_sheet::CellStyle s;
  s.number_format = code;
  ASSERT_TRUE(doc.workbook.set_style(c, doc.workbook.intern_style(s)));
}

inline SheetId add_sheet(CalcDocument& doc, std::string_view name) {
  auto added = doc.workbook.add_sheet(name);
  EXPECT_TRUE(added);
  return added ? added->sheet : SheetId{};
}

}  // namespace calc_core::testing

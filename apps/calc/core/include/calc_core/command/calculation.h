// The calculation commands beside calculateNow (compound.h): calculation
// options, calculating one sheet, applying names to formulas, converting
// texts to numbers and pasting the list of names (kinds 52 and 54 to 57).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc_core/command/rect.h"
#include "calc_core/tools/calc_options.h"
#include "codec/json/record.h"

namespace calc_core {

// The workbook takes all three settings.
struct SetCalcOptions {
  calc_tools::CalcOptions options;
  friend bool operator==(const SetCalcOptions&, const SetCalcOptions&) = default;
  static constexpr auto json =
      codec::json::members("SetCalcOptions", codec::json::required("options", &SetCalcOptions::options));
};

// Calculates the waiting cells of one sheet.
struct CalculateSheet {
  std::uint32_t sheet = 0;
  friend bool operator==(const CalculateSheet&, const CalculateSheet&) = default;
  static constexpr auto json =
      codec::json::members("CalculateSheet", codec::json::required("sheet", &CalculateSheet::sheet));
};

// Replaces references to the rectangles of `names` by the names in the
// formulas of the selection (of the whole sheet for a single cell); with
// `ignore_relative` relative and mixed references are replaced as well.
struct ApplyNames {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  std::vector<std::string> names;
  bool ignore_relative = false;
  friend bool operator==(const ApplyNames&, const ApplyNames&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = ApplyNames;
    return members("ApplyNames", required("sheet", &A::sheet), required("r0", &A::r0), required("c0", &A::c0),
                   required("r1", &A::r1), required("c1", &A::c1), required("names", &A::names),
                   required("ignoreRelative", &A::ignore_relative));
  }();
};

// Sets every constant text of the rectangles that reads as a number to that
// number.
struct ConvertToNumber {
  std::uint32_t sheet = 0;
  std::vector<Rect> cells;
  friend bool operator==(const ConvertToNumber&, const ConvertToNumber&) = default;
  static constexpr auto json =
      codec::json::members("ConvertToNumber", codec::json::required("sheet", &ConvertToNumber::sheet),
                           codec::json::required("cells", &ConvertToNumber::cells).streamed());
};

// Writes the names visible from the sheet and their definitions from (row,
// col) down.
struct PasteNameList {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const PasteNameList&, const PasteNameList&) = default;
  static constexpr auto json = codec::json::members(
      "PasteNameList", codec::json::required("sheet", &PasteNameList::sheet),
      codec::json::required("row", &PasteNameList::row), codec::json::required("col", &PasteNameList::col));
};

}  // namespace calc_core

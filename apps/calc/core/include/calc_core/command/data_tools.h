// The data-tool commands (kinds 103, 104 and 111 to 114): Remove Duplicates,
// Text to Columns, Consolidate, Flash Fill, Subtotal and Remove All
// Subtotals. Readers check JSON types only; ranges and sheets are checked
// when the command is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "calc_core/command/rect.h"
#include "codec/json/record.h"
#include "model_sheet/consolidate/consolidate.h"
#include "model_sheet/textio/options.h"

namespace calc_core {

// The summary function of subtotal formulas; subtotal_number gives the
// SUBTOTAL function number each one writes.
enum class SubtotalFunction : std::uint8_t {
  Sum,
  Count,
  Average,
  Max,
  Min,
  Product,
  CountNums,
  StdDev,
  StdDevP,
  Var,
  VarP,
};

constexpr auto json_description(codec::json::type_t<SubtotalFunction>) {
  return codec::json::enumeration<SubtotalFunction>("SubtotalFunction", "sum", "count", "average", "max", "min",
                                                    "product", "countNums", "stdDev", "stdDevP", "var", "varP");
}

// 9, 3, 1, 4, 5, 6, 2, 7, 8, 10, 11: count counts non-empty cells (3),
// countNums numbers (2).
constexpr std::uint32_t subtotal_number(SubtotalFunction f) noexcept {
  constexpr std::uint32_t numbers[] = {9, 3, 1, 4, 5, 6, 2, 7, 8, 10, 11};
  return numbers[static_cast<std::size_t>(f)];
}

// Removes the rows of the range whose key columns repeat an earlier row's;
// a one-cell range stands for its table or current region.
struct RemoveDuplicates {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  std::vector<std::uint32_t> columns;  // sheet columns; empty: every column of the range
  bool has_header = false;
  friend bool operator==(const RemoveDuplicates&, const RemoveDuplicates&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = RemoveDuplicates;
    return members("RemoveDuplicates", required("sheet", &R::sheet), required("r0", &R::r0), required("c0", &R::c0),
                   required("r1", &R::r1), required("c1", &R::c1), required("columns", &R::columns),
                   required("hasHeader", &R::has_header));
  }();
};

// Splits the texts of column c0, rows r0..r1, into fields written from
// `dest` (none: from (r0, c0)) as [row, col].
struct TextToColumns {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  model_sheet::textio::TextImportOptions options;
  std::optional<std::tuple<std::uint32_t, std::uint32_t>> dest;
  friend bool operator==(const TextToColumns&, const TextToColumns&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using T = TextToColumns;
    return members("TextToColumns", required("sheet", &T::sheet), required("r0", &T::r0), required("c0", &T::c0),
                   required("r1", &T::r1), required("options", &T::options),
                   optional_trailing("dest", &T::dest).skip_if_empty());
  }();
};

// Consolidates the sources into the block whose top-left cell is (row, col).
struct Consolidate {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  model_sheet::consolidate::ConsolidateFunction function = model_sheet::consolidate::ConsolidateFunction::Sum;
  std::vector<SheetRect> sources;
  bool top_row = false;
  bool left_col = false;
  bool links = false;
  friend bool operator==(const Consolidate&, const Consolidate&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = Consolidate;
    return members("Consolidate", required("sheet", &C::sheet), required("row", &C::row), required("col", &C::col),
                   required("function", &C::function), required("sources", &C::sources),
                   required("topRow", &C::top_row), required("leftCol", &C::left_col), required("links", &C::links));
  }();
};

// One result of Flash Fill: the typed input for its row.
struct FlashCell {
  std::uint32_t row = 0;
  std::string input;
  friend bool operator==(const FlashCell&, const FlashCell&) = default;
  static constexpr auto json = codec::json::members("FlashCell", codec::json::required("row", &FlashCell::row),
                                                    codec::json::required("input", &FlashCell::input));
};

// Writes each cell's input at its row of column `col`, keeping the styles.
struct FlashFill {
  std::uint32_t sheet = 0;
  std::uint32_t col = 0;
  std::vector<FlashCell> cells;
  friend bool operator==(const FlashFill&, const FlashFill&) = default;
  static constexpr auto json = codec::json::members(
      "FlashFill", codec::json::required("sheet", &FlashFill::sheet), codec::json::required("col", &FlashFill::col),
      codec::json::required("cells", &FlashFill::cells).streamed());
};

// Groups the data rows below header row r0 by column groupBy and inserts a
// subtotal row per group and a grand-total row, outlined.
struct Subtotal {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  std::uint32_t group_by = 0;
  SubtotalFunction function = SubtotalFunction::Sum;
  std::vector<std::uint32_t> columns;
  bool replace = false;
  bool summary_below = true;
  friend bool operator==(const Subtotal&, const Subtotal&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = Subtotal;
    return members("Subtotal", required("sheet", &S::sheet), required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1), required("groupBy", &S::group_by),
                   required("function", &S::function), required("columns", &S::columns),
                   required("replace", &S::replace), required("summaryBelow", &S::summary_below));
  }();
};

// Deletes the rows of the range that hold a SUBTOTAL formula and clears the
// sheet's row outline.
struct RemoveSubtotals {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const RemoveSubtotals&, const RemoveSubtotals&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = RemoveSubtotals;
    return members("RemoveSubtotals", required("sheet", &R::sheet), required("r0", &R::r0), required("c0", &R::c0),
                   required("r1", &R::r1), required("c1", &R::c1));
  }();
};

}  // namespace calc_core

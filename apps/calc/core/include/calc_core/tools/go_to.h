// Go To Special: the kind of cells to select (GoToKind), the value types that
// count for constants and formulas (GoToTypes), and the reduction of a set
// of cells to a short list of rectangles covering exactly those cells.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "calc_core/command/rect.h"
#include "codec/json/record.h"

namespace calc_core::go_to {

enum class GoToKind : std::uint8_t {
  Notes = 0,
  Constants,
  Formulas,
  Blanks,
  CurrentRegion,
  LastCell,
  VisibleCellsOnly,
  RowDifferences,
  ColumnDifferences,
  Precedents,
  Dependents,
  ConditionalFormats,
  DataValidation,
};

constexpr auto json_description(codec::json::type_t<GoToKind>) {
  return codec::json::enumeration<GoToKind>("GoToKind", "notes", "constants", "formulas", "blanks",
                                            "currentRegion", "lastCell", "visibleCellsOnly", "rowDifferences",
                                            "columnDifferences", "precedents", "dependents",
                                            "conditionalFormats", "dataValidation")
      .strings_only();
}

// Which value types count for "constants" and "formulas"; all four members
// are required, others are ignored.
struct GoToTypes {
  bool numbers = true;
  bool text = true;
  bool logicals = true;
  bool errors = true;

  friend bool operator==(const GoToTypes&, const GoToTypes&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using T = GoToTypes;
    return members("GoToTypes", required("numbers", &T::numbers), required("text", &T::text),
                   required("logicals", &T::logicals), required("errors", &T::errors));
  }();
};

// One cell of a sheet, ordered by row, then column.
struct Cell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr auto operator<=>(const Cell&, const Cell&) = default;
};

// Rectangles whose union is exactly `cells` (sorted by row, then column,
// without repeats) and of which no two overlap, sorted by (r0, c0). A
// rectangle grows downwards only while the next row has a run of exactly its
// columns. With `limit`, the work stops as soon as more than `limit`
// rectangles are made: the list then holds limit + 1 of them and does not
// cover the set (callers refuse such a selection). Time linear in the cells.
[[nodiscard]] std::vector<Rect> cells_to_rects(std::span<const Cell> cells,
                                               std::optional<std::size_t> limit = std::nullopt);

namespace detail {
// The same reduction as it reads step by step, searching every candidate for
// every run (quadratic in the runs of a row): the reference the fast path is
// tested and measured against.
[[nodiscard]] std::vector<Rect> cells_to_rects_literal(std::span<const Cell> cells);
}  // namespace detail

}  // namespace calc_core::go_to

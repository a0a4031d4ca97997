// The computed form of a pivot table: the lines of its two axes, the value
// of a row line and a column line, and the output grid of cells the sheet
// shows, with the rectangles the table covers and the value cells that
// GETPIVOTDATA reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine_formula/value/value.h"
#include "model_sheet/pivot/compute/cell_role.h"
#include "model_sheet/pivot/compute/plan.h"
#include "model_sheet/pivot/compute/shared_run.h"
#include "model_sheet/pivot/table.h"

namespace model_sheet::pivot {

// Limits of one computed table: the cells of its body, and the last sheet
// row and column (0-based) it may reach.
inline constexpr std::uint64_t kMaxPivotCells = 2'000'000;
inline constexpr std::uint64_t kLastSheetRow = 1'048'575;
inline constexpr std::uint64_t kLastSheetCol = 16'383;
// The axis-field entry standing for the values pseudo-field.
inline constexpr std::int32_t kValuesField = -2;
// An explicit subtotal function that is absent.
inline constexpr std::uint8_t kNoFunc = 255;

enum class LineKind : std::uint8_t { Leaf, HeaderTotal, Header, Subtotal, GrandTotal, Blank };

// One label cell of a line.
struct Label {
  std::optional<std::string> number_format;
  engine_formula::Value value;
  std::optional<std::uint32_t> field;
  std::optional<std::uint32_t> item;  // or the data field of a caption
  std::uint32_t slot = 0;
  std::optional<bool> collapsed;
  CellRole role = CellRole::RowLabel;
  std::uint8_t level = 0;
  std::uint8_t indent = 0;
  friend bool operator==(const Label&, const Label&) = default;
};

// One line of an axis: an item combination, a parent's header, a subtotal,
// a grand total or a blank separator.
struct Line {
  // Keys and path are shared with the lines above: a line's are a prefix of
  // the walk's current ones.
  SharedRun<std::pair<std::uint32_t, std::uint32_t>> keys;  // (field, item), outermost first
  std::vector<std::uint32_t> records;                       // ascending
  std::vector<Label> labels;
  SharedRun<std::uint32_t> path;  // display positions, data field at the values level
  std::optional<std::uint32_t> data;
  LineKind kind = LineKind::Leaf;
  std::optional<AggFunc> func;  // an explicit subtotal's function
  // 0-11 an explicit subtotal's function, 12 item, 13 automatic subtotal,
  // 15 grand total, 16 blank.
  std::uint8_t item_type = 12;
};

// A line as the output keeps it.
struct AxisLine {
  SharedRun<std::uint32_t> path;  // shared with the computed line
  std::uint32_t data = 0;
  std::uint8_t item_type = 12;
  friend bool operator==(const AxisLine&, const AxisLine&) = default;
};

// One value of the body: what it shows, its data field and role, and the
// lines' explicit function (kNoFunc without one).
struct ValueResult {
  engine_formula::Value value;
  std::uint32_t data = 0;
  CellRole role = CellRole::Value;
  std::uint8_t func = kNoFunc;
};

// The value of a base item: a value, no base to compare with, or the cell
// being the base item itself.
struct BaseValue {
  enum class Kind : std::uint8_t { Value, NoBase, Same };
  Kind kind = Kind::NoBase;
  engine_formula::Value value;
};

struct PivotCell {
  std::optional<std::string> number_format;
  engine_formula::Value value;
  std::optional<std::uint32_t> field;
  std::optional<std::uint32_t> item;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::optional<bool> collapsed;
  CellRole role = CellRole::Blank;
  std::uint8_t level = 0;
  std::uint8_t indent = 0;
  friend bool operator==(const PivotCell&, const PivotCell&) = default;
};

// A value cell as GETPIVOTDATA sees it.
struct DataEntry {
  SharedRun<std::pair<std::uint32_t, std::uint32_t>> keys;  // the row line's own where no column line adds any
  std::uint32_t data = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const DataEntry&, const DataEntry&) = default;
};

struct PivotOutput {
  std::vector<PivotCell> cells;  // by row, then column, after finish
  std::vector<std::int32_t> row_fields;
  std::vector<std::int32_t> col_fields;
  std::vector<AxisLine> row_lines;
  std::vector<AxisLine> col_lines;
  std::vector<DataEntry> data_entries;
  std::unordered_map<std::uint64_t, std::uint32_t> index;  // (row << 32 | col) to position in cells
  PivotRect table_rect;
  PivotRect body_rect;
  std::uint32_t header_rows = 0;
  std::uint32_t label_cols = 0;
  bool caption_row = false;
  // A read-only table's blank cells, held as their rectangle (a stored
  // location may cover the whole sheet); none when the location is empty.
  std::optional<PivotRect> blank_block;

  static PivotOutput defaults() { return PivotOutput{}; }
  // Sorts the cells by position and rebuilds the index.
  PivotOutput finish() &&;
  // The cell at that sheet position; none outside the table's cells.
  std::optional<PivotCell> cell(std::uint32_t row, std::uint32_t col) const;
  friend bool operator==(const PivotOutput&, const PivotOutput&) = default;
};

// The cells of one computation, keyed by position: the first cell put at
// a position stays.
struct Grid {
  std::vector<PivotCell> cells;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  void put(PivotCell cell);
};

namespace compute {
std::vector<AxisLine> axis_items(std::span<const Line> lines);
// Per plan entry, the cache field of its axis field, kValuesField for the
// values pseudo-field.
std::vector<std::int32_t> axis_fields(std::span<const Entry> entries, std::span<const AxisField> fields);
}  // namespace compute

}  // namespace model_sheet::pivot

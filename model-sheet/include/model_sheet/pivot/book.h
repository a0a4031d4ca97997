// The workbook side of pivot tables: the journal of cells that pivot
// operations overwrite, a computed table ready to be written, the details
// of a value cell, the captured pivot tables of a sheet, and the bounding
// rectangle of cells that a pivot table may not overwrite.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine_formula/engine/cell_content.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/style/style_table.h"

namespace model_sheet::pivot {

// One cell as it was before the first pivot change to it: its content and
// its own style id (0 for none).
struct JournalEntry {
  engine_formula::CellCoord cell;
  engine_formula::CellContent content;
  StyleId style = 0;
};

// The cells pivot operations changed while the journal was open, each
// once, in the order they were first touched.
struct PivotJournal {
  std::vector<JournalEntry> entries;
  std::unordered_set<engine_formula::CellCoord> seen;
};

// One computed pivot table ready to be written into its sheet.
struct Render {
  PivotOutput output;
  engine_formula::SheetId sheet;
  std::uint32_t pivot = 0;
};

// The source records behind a value cell: the source fields' names and one
// row of values per record.
struct PivotDetails {
  std::vector<std::string> headers;
  std::vector<std::vector<engine_formula::Value>> rows;
  friend bool operator==(const PivotDetails&, const PivotDetails&) = default;
};

// A sheet's pivot tables as captured before a command.
struct SheetPivots {
  engine_formula::SheetId sheet;
  std::vector<PivotTable> pivots;
  friend bool operator==(const SheetPivots&, const SheetPivots&) = default;
};

// The smallest rectangle holding every (row, column); all zeros for none.
PivotRect bounding(std::span<const std::pair<std::uint32_t, std::uint32_t>> cells) noexcept;

// A location moved so that its first cell is (row, col): the last row and
// column move by the same difference, worked out in signed 64 bits and
// held to the sheet (an inverted location thus never wraps round).
PivotRect moved_location(const PivotRect& old, std::uint32_t row, std::uint32_t col) noexcept;

// The field names already given while reading one source, lower-cased
// (full Unicode), and per lower-cased base name the next number to try, so
// that many equal headers cost one look-up each rather than one per number
// already used.
struct TakenNames {
  std::unordered_set<std::string> lower;
  std::unordered_map<std::string, std::uint64_t> next;
};

// The text itself when no name given so far equals it ignoring case (full
// Unicode lower-casing), else the first of text2, text3, ... that none
// does; the chosen name joins `taken`.
std::string unique_name(std::string_view text, TakenNames& taken);

// A cache rebuilt from freshly read source fields and records: the new
// cache, for each old field its new index (none when it did not survive),
// and for each old field the new index of each of its old items.
struct RebuiltCache {
  PivotCache cache;
  PositionMap field_map;
  std::vector<PositionMap> item_maps;
};

// Merges the fresh fields and records into a copy of `old`: a fresh field
// takes over the items and own grouping of the first old source field of
// the same name (ASCII case ignored), so item positions stay; calculated
// fields and groupings of surviving bases follow, renumbered; calculated
// items of surviving fields stay. The result has the id and source given,
// the old refresh-on-load, is not stale, holds no kept XML, and is
// normalised and regrouped. Cannot fail.
RebuiltCache rebuild_cache(const PivotCache& old, std::uint32_t id, PivotSource source,
                           std::vector<CacheField> fields, std::vector<Record> records);

// The cache item as a cell value: empty for a blank, the error it names
// ("#N/A" for a text that names no error).
engine_formula::Value item_value(const Item& item);

}  // namespace model_sheet::pivot

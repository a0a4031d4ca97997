// CellProvider: the one read-only door through which the evaluator and the
// worksheet functions read a workbook (the engine, a rule overlay, a pivot's
// name table), and the clipping of whole rows and columns to the used range.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

class Expr;
struct StructRef;

// Why a row is hidden; a visible row has none.
enum class RowHidden : std::uint8_t { Manual, Filtered };

// The last used row and column of a sheet, 0-based.
struct UsedRange {
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  friend bool operator==(const UsedRange&, const UsedRange&) = default;
};

// The size of a dynamic array anchored at a cell.
struct Extent {
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// One (field name, item) pair given to the pivot lookup.
using PivotPair = std::pair<std::string, Value>;

// A cell handed out by a bulk read, with its value (valid for the
// evaluation, as CellProvider::value's).
struct StoredValue {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  const Value* value = nullptr;
};

// Borrowed for one evaluation; no operation changes the provider. The first
// three operations are required, the others answer "nothing here" by default.
class CellProvider {
 public:
  virtual ~CellProvider() = default;

  // The sheet of that name; none makes a reference "#REF!".
  virtual std::optional<SheetId> sheet_id(std::string_view name) const = 0;
  // The cell's current value (Empty for an empty cell). The reference stays
  // valid for the rest of the evaluation, so cells are read without copies.
  virtual const Value& value(const CellCoord& cell) const = 0;
  // The sheet's last used row and column; none when nothing is used.
  virtual std::optional<UsedRange> used_range(SheetId sheet) const = 0;

  virtual std::optional<RowHidden> row_hidden(SheetId sheet, std::uint32_t row) const;
  // True when the cell's formula calls a function that reads row visibility.
  virtual bool is_subtotal_cell(const CellCoord& cell) const;
  // The (rows, cols) of the dynamic array anchored at the cell.
  virtual std::optional<Extent> spill_extent(const CellCoord& anchor) const;
  // The sheet names from `first` to `last` in tab order.
  virtual std::optional<std::vector<std::string>> sheet_span(std::optional<std::string_view> first,
                                                             std::string_view last) const;
  // The definition of the name visible from `sheet`, borrowed for the
  // evaluation; null when there is none.
  virtual const Expr* defined_name(std::string_view name, SheetId sheet) const;
  // None when no table answers; else the range or the table's error.
  virtual std::optional<std::expected<RangeRef, ErrorKind>> structured_ref(
      const StructRef& ref, const CellCoord& formula_cell) const;
  virtual std::optional<Value> pivot_data(const CellCoord& cell, std::string_view data_field,
                                          std::span<const PivotPair> pairs) const;

  // Sparse reading: the first cell at or after `from` (row-major, inside
  // `range`) that may hold a non-empty value, or none when every later cell
  // of the range is empty. `from` lies inside `range`. The default claims
  // every cell may; a provider with sparse storage skips its gaps so that
  // aggregates over big ranges cost only the stored cells.
  virtual std::optional<CellCoord> next_stored(const RangeRef& range, const CellCoord& from) const;

  // Bulk reading: the cells of `range` at or after `from` in row-major
  // order into `out`, as many as fit, with their values; cells that hold
  // nothing may be left out (any handed out may still be Empty). `from`
  // (inside `range`) moves past the last cell looked at. Gives the count, 0
  // only when the range is finished. The default reads through next_stored
  // and value; a provider with its own storage reads it in place, a few
  // nanoseconds a cell.
  virtual std::size_t read_stored(const RangeRef& range, CellCoord& from,
                                  std::span<StoredValue> out) const;

  // A stamp of the values in one column of a sheet: the same stamp at two
  // moments promises that no value of that column changed in between, so an
  // index built over the column (the lookups' exact-match cache) may be used
  // again. Stamps are unique across providers and never repeat. The default,
  // none, promises nothing: nothing is cached.
  virtual std::optional<std::uint64_t> column_stamp(SheetId sheet, std::uint32_t col) const;
  // The same promise for the values in one row of a sheet (the index of
  // lookups across a row). The default, none, caches nothing.
  virtual std::optional<std::uint64_t> row_stamp(SheetId sheet, std::uint32_t row) const;
};

// A whole-column range cut to the sheet's last used row, a whole-row range to
// its last used column; other ranges unchanged (the provider is not asked).
// None when the sheet has no used range or the cut leaves nothing.
std::optional<RangeRef> clipped(const RangeRef& range, const CellProvider& provider);

}  // namespace engine_formula

// What the validation checks share: an entry of a list rule, and the cell
// provider through which a rule formula sees the workbook with a candidate
// value in the cell under test.
#pragma once

#include <optional>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace model_sheet {

// One entry of a list rule: its value (never empty) and, for an entry read
// from a worksheet cell, that cell (it decides how the entry shows).
struct ListEntry {
  engine_formula::Value value;
  std::optional<engine_formula::CellCoord> cell;
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

namespace rules {

// The engine as it would be with `candidate` in `cell`: that cell reads the
// candidate (its sheet's used range widened to hold it, never a subtotal
// cell), every other cell and question goes to the engine. Sparse and bulk
// reads hand out the candidate cell wherever the engine would skip it.
// Lookup caches are not offered: the engine's column stamps do not see the
// candidate. Lives for one test; the engine must outlive it.
class Overlay final : public engine_formula::CellProvider {
 public:
  Overlay(engine_formula::Value candidate, const engine_formula::Engine& engine,
          const engine_formula::CellCoord& cell)
      : candidate_(std::move(candidate)), engine_(engine), cell_(cell) {}

  std::optional<engine_formula::SheetId> sheet_id(std::string_view name) const override;
  const engine_formula::Value& value(const engine_formula::CellCoord& cell) const override;
  std::optional<engine_formula::UsedRange> used_range(engine_formula::SheetId sheet) const override;
  std::optional<engine_formula::RowHidden> row_hidden(engine_formula::SheetId sheet,
                                                      std::uint32_t row) const override;
  bool is_subtotal_cell(const engine_formula::CellCoord& cell) const override;
  std::optional<engine_formula::Extent> spill_extent(const engine_formula::CellCoord& anchor) const override;
  std::optional<std::vector<std::string>> sheet_span(std::optional<std::string_view> first,
                                                     std::string_view last) const override;
  const engine_formula::Expr* defined_name(std::string_view name, engine_formula::SheetId sheet) const override;
  std::optional<std::expected<engine_formula::RangeRef, engine_formula::ErrorKind>> structured_ref(
      const engine_formula::StructRef& ref, const engine_formula::CellCoord& formula_cell) const override;
  std::optional<engine_formula::Value> pivot_data(const engine_formula::CellCoord& cell,
                                                  std::string_view data_field,
                                                  std::span<const engine_formula::PivotPair> pairs) const override;
  std::optional<engine_formula::CellCoord> next_stored(const engine_formula::RangeRef& range,
                                                       const engine_formula::CellCoord& from) const override;
  std::size_t read_stored(const engine_formula::RangeRef& range, engine_formula::CellCoord& from,
                          std::span<engine_formula::StoredValue> out) const override;

 private:
  engine_formula::Value candidate_;
  const engine_formula::Engine& engine_;
  engine_formula::CellCoord cell_;
};

}  // namespace rules
}  // namespace model_sheet

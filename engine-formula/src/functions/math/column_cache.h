// Snapshots of sheet columns for the conditional aggregates: the stored
// values of one column copied once and reused, per thread, while the
// provider's stamp for that column stays the same, with a row index and an
// index of the column's texts by their folded form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine_formula/eval/provider.h"

namespace engine_formula::functions::math {

class ColumnSnapshot {
 public:
  ColumnSnapshot(std::vector<std::uint32_t> rows, std::vector<Value> values);

  // Stored rows ascending, and their values.
  const std::vector<std::uint32_t>& rows() const noexcept { return rows_; }
  const std::vector<Value>& values() const noexcept { return values_; }
  // The value in that row; Empty when none is stored.
  const Value& at(std::uint32_t row) const noexcept;
  // The first position whose row is at or after `row`.
  std::size_t lower(std::uint32_t row) const noexcept;
  // Positions, ascending, of the texts whose fold_text form is `folded`;
  // the index is built on first use.
  const std::vector<std::uint32_t>& text_positions(const std::string& folded) const;

 private:
  std::vector<std::uint32_t> rows_;
  std::vector<Value> values_;
  std::vector<std::uint32_t> dense_;  // row -> position + 1; empty when too sparse
  mutable bool texts_built_ = false;
  mutable std::unordered_map<std::string, std::vector<std::uint32_t>> texts_;
};

// The snapshot of the column, or null when the provider gives no stamp for
// it (nothing can be reused safely).
std::shared_ptr<const ColumnSnapshot> column_snapshot(const CellProvider& provider, SheetId sheet,
                                                      std::uint32_t col);

// Forgets every snapshot of this thread.
void clear_column_snapshots() noexcept;

}  // namespace engine_formula::functions::math

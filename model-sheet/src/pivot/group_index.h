// RangeIndexer: the group item of a value under one number or date
// grouping, with what does not depend on the value (level count, first
// year, the last blank item) worked out once for all records.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "model_sheet/pivot/group.h"

namespace model_sheet::pivot::group {

class RangeIndexer {
 public:
  RangeIndexer(const GroupKind& kind, std::span<const Item> items) noexcept;
  // As range_index.
  std::uint32_t index(const Item& value) const noexcept;

 private:
  const GroupKind& kind_;
  std::span<const Item> items_;
  std::uint32_t levels_ = 0;
  std::int64_t start_year_ = 0;
  std::uint32_t last_blank_ = kNoItem;
};

// What one pass over a column of the records gives: its bounds (as
// number_bounds) and whether some record has no value there.
struct ColumnScan {
  std::expected<std::pair<double, double>, Error> bounds;
  bool blank = false;
};
ColumnScan scan_column(const PivotCache& cache, std::uint32_t column);

// items_for with the blank item's presence known.
std::vector<Item> group_items(const GroupKind& kind, bool blank);

}  // namespace model_sheet::pivot::group

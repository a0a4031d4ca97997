// Drawing anchors: the validity test and the move under row and column
// edits, in 64-bit sums so that no count overflows.
#include "model_sheet/chart/anchor.h"

#include <algorithm>

namespace model_sheet::chart {
namespace {

namespace ef = engine_formula;

bool length(std::int64_t v) { return v >= 0 && v <= kMaxEmu; }

bool on_grid(const CellOffset& c) {
  return c.col <= ef::LAST_COL && c.row <= ef::LAST_ROW && length(c.col_offset) && length(c.row_offset);
}

// One coordinate and its offset along the edited axis.
void move(std::uint32_t& c, std::int64_t& offset, const ef::StructuralOp& op) {
  // Working in 64 bits keeps c + n and at + n from wrapping before they are clamped or compared.
  const std::uint64_t last = op.axis_last();
  const std::uint64_t at = op.at;
  const std::uint64_t n = op.count;
  if (c < at) return;
  if (op.is_insert()) {
    c = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{c} + n, last));
  } else if (std::uint64_t{c} >= at + n) {
    c = static_cast<std::uint32_t>(std::uint64_t{c} - n);
  } else {
    // The corner's own line was deleted, so it lands on the line that closes the gap. Deleting
    // 5..7 takes 8 to 5 with its offset, but 6 to 5 with offset 0, since the old offset measured
    // into a line now gone.
    c = static_cast<std::uint32_t>(std::min<std::uint64_t>(at, last));
    offset = 0;
  }
}

void move(CellOffset& corner, const ef::StructuralOp& op) {
  if (op.is_row_kind()) {
    move(corner.row, corner.row_offset, op);
  } else {
    move(corner.col, corner.col_offset, op);
  }
}

}  // namespace

std::expected<void, Error> ChartAnchor::check() const {
  const bool ok = std::visit(
      []<class K>(const K& a) {
        if constexpr (std::is_same_v<K, TwoCell>) {
          // Only the cells of the corners are compared; offsets within one cell may be in any
          // order.
          return on_grid(a.from) && on_grid(a.to) && a.from.col <= a.to.col && a.from.row <= a.to.row;
        } else if constexpr (std::is_same_v<K, OneCell>) {
          return on_grid(a.from) && length(a.width) && length(a.height);
        } else {
          // The position may be negative, unlike the sizes.
          return length(a.width) && length(a.height) && a.x >= -kMaxEmu && a.x <= kMaxEmu && a.y >= -kMaxEmu &&
                 a.y <= kMaxEmu;
        }
      },
      value);
  if (ok) return {};
  return std::unexpected(Error::with_detail(Error::Kind::InvalidChart, "invalid anchor"));
}

void ChartAnchor::shift(const ef::StructuralOp& op) noexcept {
  if (op.count == 0 || (!op.is_row_kind() && !op.is_col_kind())) return;
  // Both corners move by the same rule, which keeps from at or before to by cell. An anchor of the
  // remaining kind is tied to no cell and stays put.
  if (auto* two = std::get_if<TwoCell>(&value)) {
    move(two->from, op);
    move(two->to, op);
  } else if (auto* one = std::get_if<OneCell>(&value)) {
    move(one->from, op);
  }
}

}  // namespace model_sheet::chart

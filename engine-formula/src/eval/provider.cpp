// The default answers of CellProvider and the clipping of whole columns and
// rows to the used range.
#include "engine_formula/eval/provider.h"

namespace engine_formula {

std::optional<RowHidden> CellProvider::row_hidden(SheetId, std::uint32_t) const {
  return std::nullopt;
}
bool CellProvider::is_subtotal_cell(const CellCoord&) const { return false; }
std::optional<Extent> CellProvider::spill_extent(const CellCoord&) const { return std::nullopt; }
std::optional<std::vector<std::string>> CellProvider::sheet_span(std::optional<std::string_view>,
                                                                 std::string_view) const {
  return std::nullopt;
}
const Expr* CellProvider::defined_name(std::string_view, SheetId) const { return nullptr; }
std::optional<std::expected<RangeRef, ErrorKind>> CellProvider::structured_ref(
    const StructRef&, const CellCoord&) const {
  return std::nullopt;
}
std::optional<Value> CellProvider::pivot_data(const CellCoord&, std::string_view,
                                              std::span<const PivotPair>) const {
  return std::nullopt;
}
std::optional<CellCoord> CellProvider::next_stored(const RangeRef&, const CellCoord& from) const {
  return from;
}
std::size_t CellProvider::read_stored(const RangeRef& range, CellCoord& from,
                                      std::span<StoredValue> out) const {
  std::size_t n = 0;
  while (n < out.size() && range.contains(from)) {
    const std::optional<CellCoord> at = next_stored(range, from);
    if (!at || !range.contains(*at) || *at < from) {
      from = CellCoord{range.sheet, range.r1 + 1, range.c0};  // past the end
      break;
    }
    out[n++] = StoredValue{at->row, at->col, &value(*at)};
    if (at->col < range.c1) {
      from = CellCoord{range.sheet, at->row, at->col + 1};
    } else {
      from = CellCoord{range.sheet, at->row + 1, range.c0};
    }
  }
  return n;
}

std::optional<std::uint64_t> CellProvider::column_stamp(SheetId, std::uint32_t) const {
  return std::nullopt;
}
std::optional<std::uint64_t> CellProvider::row_stamp(SheetId, std::uint32_t) const {
  return std::nullopt;
}

std::optional<RangeRef> clipped(const RangeRef& range, const CellProvider& provider) {
  const bool whole_col = range.is_whole_column();
  const bool whole_row = range.is_whole_row();
  if (!whole_col && !whole_row) return range;
  const auto used = provider.used_range(range.sheet);
  if (!used) return std::nullopt;
  RangeRef out = range;
  if (whole_col) out.r1 = std::min(used->last_row, LAST_ROW);
  if (whole_row) out.c1 = std::min(used->last_col, LAST_COL);
  if (out.r1 < out.r0 || out.c1 < out.c0) return std::nullopt;
  return out;
}

}  // namespace engine_formula

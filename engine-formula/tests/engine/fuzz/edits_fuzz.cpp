// Edit sequences against one engine: typed input into a small grid (plus the
// far corner), row hiding, batches, manual mode and full recalculation. After
// every step the storage invariants must hold and reports must be sorted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine_formula/engine/engine.h"

namespace {

using namespace engine_formula;

void require(bool ok) {
  if (!ok) std::abort();
}

void check(const Engine& e, const Recalc& r) {
  require(std::is_sorted(r.changed.begin(), r.changed.end()));
  require(std::adjacent_find(r.changed.begin(), r.changed.end()) == r.changed.end());
  const SheetId s{0};
  std::optional<UsedRange> used;
  for (const auto& [cell, content] : e.cells(s)) {
    require(!content->is_empty());
    if (!used) used = UsedRange{cell.row, cell.col};
    used->last_row = std::max(used->last_row, cell.row);
    used->last_col = std::max(used->last_col, cell.col);
    if (const auto* sp = content->if_spilled()) {
      const std::optional<RangeRef> area = e.spill_range(sp->anchor);
      require(area && area->contains(cell) && cell != sp->anchor);
      require(e.content(sp->anchor).is_formula());
    }
    if (const Value* v = content->if_value()) {
      require(!v->is_array() && !v->is_empty());
    }
  }
  require(e.used_range(s) == used);
}

// Cells: the first byte picks one of 8 x 8 near cells, or the far corner.
CellCoord pick(std::uint8_t b) {
  if (b == 0xFF) return CellCoord{SheetId{0}, LAST_ROW, LAST_COL};
  return CellCoord{SheetId{0}, static_cast<std::uint32_t>((b >> 3) & 7), static_cast<std::uint32_t>(b & 7)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine e;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  int steps = 0;
  while (!rest.empty() && steps++ < 64) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.size() < 2) continue;
    const auto op = static_cast<std::uint8_t>(line[0]);
    const CellCoord cell = pick(static_cast<std::uint8_t>(line[1]));
    const std::string_view text = line.substr(2);
    Recalc r;
    switch (op) {
      case 'h': {
        auto res = e.set_row_hidden(cell.sheet, cell.row,
                                    text.empty() ? std::nullopt
                                                 : std::optional<RowHidden>(RowHidden::Filtered));
        if (res) r = *res;
        break;
      }
      case 'b': e.begin_batch(); break;
      case 'e': r = e.end_batch(); break;
      case 'm': r = e.set_manual(!e.is_manual()); break;
      case 'n': r = e.calculate_now(); break;
      case 'a': r = e.recalc_all(); break;
      default: {
        auto res = e.set_input(cell, text);
        if (res) r = *res;
        break;
      }
    }
    check(e, r);
  }
  check(e, e.end_batch());
  return 0;
}

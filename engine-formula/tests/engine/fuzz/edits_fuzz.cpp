// Edit sequences against one engine: typed input into a small grid (plus the
// far corner), row hiding, batches, manual mode and full recalculation. After
// every step the storage invariants must hold and reports must be sorted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine_formula/engine/engine.h"
#include "steps.h"

namespace {

using namespace engine_formula;
using fuzz::require;

void check(const Engine& e, const Recalc& r) {
  fuzz::check_report(r);
  const SheetId s{0};
  std::optional<UsedRange> used;
  for (const auto& [cell, content] : e.cells(s)) {
    require(!content->is_empty());
    fuzz::extend(used, cell);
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
  fuzz::for_each_step(data, size, [&](const fuzz::Step& step) {
    const CellCoord cell = pick(step.cell);
    const std::string_view text = step.text;
    Recalc r;
    switch (step.op) {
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
  });
  check(e, e.end_batch());
  return 0;
}

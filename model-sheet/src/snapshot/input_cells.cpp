// The walk over a sheet's own contents and own styles that the snapshot is
// built from: the contents sorted once, merged with the style runs.
#include "snapshot/input_cells.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine_formula/value/coord.h"

namespace model_sheet::snapshot {

namespace engine = engine_formula::engine;

void for_each_input_cell(const Workbook& wb, SheetId sheet,
                         const std::function<void(const CellItem&)>& fn) {
  struct Own {
    std::uint64_t key;
    const CellContent* content;
  };
  std::vector<Own> own;
  if (const engine_formula::Sheet* s = wb.engine.sheet(sheet)) {
    // Own entries are constants and formulas only: the cells a spill covers
    // are answered by its block and never listed here.
    own.reserve(s->content_count());
    for (const auto& [key, entry] : s->contents())
      if (!entry.content.is_empty()) own.push_back(Own{key, &entry.content});
    std::sort(own.begin(), own.end(), [](const Own& a, const Own& b) { return a.key < b.key; });
  }
  std::size_t at = 0;
  auto emit_own_before = [&](std::uint64_t key) {
    for (; at < own.size() && own[at].key < key; ++at) {
      const std::uint64_t k = own[at].key;
      fn(CellItem{CellCoord{sheet, engine::key_row(k), engine::key_col(k)}, own[at].content, 0});
    }
  };
  const CellRect all{0, 0, engine_formula::LAST_ROW, engine_formula::LAST_COL};
  wb.sheet_data(sheet).cell_styles.for_each_run(
      all, [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
        for (std::uint32_t c = c0;; ++c) {
          const std::uint64_t key = engine::cell_key(r, c);
          emit_own_before(key);
          const CellContent* content = &engine::EMPTY;
          if (at < own.size() && own[at].key == key) content = own[at++].content;
          fn(CellItem{CellCoord{sheet, r, c}, content, id});
          if (c == c1) break;
        }
        return true;
      });
  emit_own_before(UINT64_MAX);
}

}  // namespace model_sheet::snapshot

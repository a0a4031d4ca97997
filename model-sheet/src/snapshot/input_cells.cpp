// The walk over a sheet's own contents and own styles that the snapshot is
// built from: the contents put in key order once, merged with the style runs.
#include "snapshot/input_cells.h"

#include <array>
#include <cstdint>
#include <vector>

#include "engine_formula/value/coord.h"

namespace model_sheet::snapshot {

namespace engine = engine_formula::engine;

namespace {

struct Own {
  std::uint64_t key;
  const CellContent* content;
};

// Puts the entries in ascending key order (row, then column), keys being
// distinct: a least-significant-digit radix sort by bytes of the key, a byte
// that is the same in every key (the high bytes of rows and columns, in
// practice) costing no pass. Linear, where a comparison sort of a large
// sheet costs more than the rest of its walk.
void sort_by_key(std::vector<Own>& own) {
  constexpr int kBytes = 8;
  std::vector<std::array<std::size_t, 256>> counts(kBytes);
  for (const Own& o : own)
    for (int b = 0; b < kBytes; ++b) ++counts[b][(o.key >> (8 * b)) & 0xFF];
  std::vector<Own> spare(own.size());
  for (int b = 0; b < kBytes; ++b) {
    std::array<std::size_t, 256>& count = counts[b];
    if (count[(own.front().key >> (8 * b)) & 0xFF] == own.size()) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t n = c;
      c = at;
      at += n;
    }
    for (const Own& o : own) spare[count[(o.key >> (8 * b)) & 0xFF]++] = o;
    own.swap(spare);
  }
}

}  // namespace

void for_each_input_cell(const Workbook& wb, SheetId sheet,
                         const std::function<void(const CellItem&)>& fn) {
  std::vector<Own> own;
  if (const engine_formula::Sheet* s = wb.engine.sheet(sheet)) {
    // Own entries are constants and formulas only: the cells a spill covers
    // are answered by its block and never listed here. Cells stored in
    // reading order (a load, a fill) come in order and need no sort. Only
    // the keys are read here: the contents are read once, when handed out.
    own.reserve(s->content_count());
    bool ordered = true;
    for (const auto& [key, entry] : s->contents()) {
      if (!own.empty() && own.back().key > key) ordered = false;
      own.push_back(Own{key, &entry.content});
    }
    if (!ordered) sort_by_key(own);
  }
  std::size_t at = 0;
  // The next entry in key order. Entries stored out of order lie scattered
  // in memory: the contents a few entries ahead are asked for early, so
  // that their reads overlap instead of waiting one after another.
  constexpr std::size_t kAhead = 16;
  auto take = [&]() -> const Own& {
    if (at + kAhead < own.size()) {
      const auto* ahead = reinterpret_cast<const char*>(own[at + kAhead].content);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(CellContent) - 1);
    }
    return own[at++];
  };
  auto emit_own_before = [&](std::uint64_t key) {
    while (at < own.size() && own[at].key < key) {
      const Own& o = take();
      if (o.content->is_empty()) continue;
      fn(CellItem{CellCoord{sheet, engine::key_row(o.key), engine::key_col(o.key)}, o.content, 0});
    }
  };
  const CellRect all{0, 0, engine_formula::LAST_ROW, engine_formula::LAST_COL};
  wb.sheet_data(sheet).cell_styles.for_each_run(
      all, [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
        for (std::uint32_t c = c0;; ++c) {
          const std::uint64_t key = engine::cell_key(r, c);
          emit_own_before(key);
          const CellContent* content = &engine::EMPTY;
          if (at < own.size() && own[at].key == key) {
            const Own& o = take();
            if (!o.content->is_empty()) content = o.content;
          }
          fn(CellItem{CellCoord{sheet, r, c}, content, id});
          if (c == c1) break;
        }
        return true;
      });
  emit_own_before(UINT64_MAX);
}

}  // namespace model_sheet::snapshot

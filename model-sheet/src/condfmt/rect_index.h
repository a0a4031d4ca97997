// RectIndex: rectangles with ids, answering which of them share a cell with
// a query rectangle without looking at the others. Each rectangle is kept
// in one tile of the coarsest-enough level of a pyramid of grids (tiles of
// 8 x 4 cells doubling per level), in the tile of its first cell; since it
// is never larger than one tile of its level, a query looks at the tiles
// its rectangle meets and one tile up and left of them, on every level.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine_formula/value/coord.h"

namespace model_sheet::rules {

class RectIndex {
 public:
  void insert(std::uint32_t id, const engine_formula::CellRect& r) {
    const Where w = where(r);
    levels_[w.level][w.tile].push_back(Entry{id, r});
    ++size_;
  }

  void erase(std::uint32_t id, const engine_formula::CellRect& r) {
    const Where w = where(r);
    auto& level = levels_[w.level];
    const auto tile = level.find(w.tile);
    if (tile == level.end()) return;
    auto& entries = tile->second;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].id != id || !(entries[i].rect == r)) continue;
      entries[i] = entries.back();
      entries.pop_back();
      --size_;
      if (entries.empty()) level.erase(tile);
      return;
    }
  }

  bool empty() const noexcept { return size_ == 0; }

  // fn(id) for every stored rectangle sharing a cell with q, in no
  // particular order; an id stored with several such rectangles comes once
  // per rectangle.
  template <class Fn>
  void visit(const engine_formula::CellRect& q, Fn&& fn) const {
    for (std::uint32_t l = 0; l < kLevels; ++l) {
      const auto& level = levels_[l];
      if (level.empty()) continue;
      const std::uint64_t th = tile_rows(l), tw = tile_cols(l);
      const std::uint64_t tr0 = q.r0 / th == 0 ? 0 : q.r0 / th - 1, tr1 = q.r1 / th;
      const std::uint64_t tc0 = q.c0 / tw == 0 ? 0 : q.c0 / tw - 1, tc1 = q.c1 / tw;
      auto scan = [&](const std::vector<Entry>& entries) {
        for (const Entry& e : entries)
          if (e.rect.intersects(q)) fn(e.id);
      };
      const std::uint64_t tiles = (tr1 - tr0 + 1) * (tc1 - tc0 + 1);
      if (tiles > level.size()) {
        for (const auto& [key, entries] : level) {
          const std::uint64_t tr = key >> 32, tc = key & 0xFFFFFFFFu;
          if (tr >= tr0 && tr <= tr1 && tc >= tc0 && tc <= tc1) scan(entries);
        }
      } else {
        for (std::uint64_t tr = tr0; tr <= tr1; ++tr)
          for (std::uint64_t tc = tc0; tc <= tc1; ++tc)
            if (const auto it = level.find((tr << 32) | tc); it != level.end()) scan(it->second);
      }
    }
  }

 private:
  struct Entry {
    std::uint32_t id;
    engine_formula::CellRect rect;
  };
  struct Where {
    std::uint32_t level;
    std::uint64_t tile;
  };
  static constexpr std::uint32_t kLevels = 30;

  static std::uint64_t tile_rows(std::uint32_t l) { return std::uint64_t{8} << l; }
  static std::uint64_t tile_cols(std::uint32_t l) { return std::uint64_t{4} << l; }

  static Where where(const engine_formula::CellRect& r) {
    const std::uint64_t h = std::uint64_t{r.r1} - r.r0 + 1, w = std::uint64_t{r.c1} - r.c0 + 1;
    std::uint32_t l = 0;
    while (l + 1 < kLevels && (tile_rows(l) < h || tile_cols(l) < w)) ++l;
    const std::uint64_t tr = r.r0 / tile_rows(l), tc = r.c0 / tile_cols(l);
    return {l, (tr << 32) | tc};
  }

  std::array<std::unordered_map<std::uint64_t, std::vector<Entry>>, kLevels> levels_;
  std::size_t size_ = 0;
};

}  // namespace model_sheet::rules

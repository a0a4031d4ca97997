// LineStamps: the last stamp of each column (or each row) of every sheet, in
// blocks of 1,024 lines made on first touch. A touched line costs eight bytes
// in a block and no allocation of its own, so an edit that changes the values
// of a hundred thousand rows writes a hundred thousand words in place rather
// than making as many map nodes. A slot of 0 is a line not touched since the
// last clear: it has the base stamp (stamps given out are never 0).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula::engine {

class LineStamps {
 public:
  // The line's stamp, 0 when it has none of its own.
  std::uint64_t get(SheetId sheet, std::uint32_t line) const noexcept {
    if (sheet.id >= sheets_.size()) return 0;
    const Blocks& blocks = sheets_[sheet.id];
    const std::size_t b = line / kBlock;
    if (b >= blocks.size() || !blocks[b]) return 0;
    return blocks[b][line % kBlock];
  }
  // The line's slot, made (0) when missing.
  std::uint64_t& at(SheetId sheet, std::uint32_t line) {
    if (sheet.id >= sheets_.size()) sheets_.resize(std::size_t{sheet.id} + 1);
    Blocks& blocks = sheets_[sheet.id];
    const std::size_t b = line / kBlock;
    if (b >= blocks.size()) blocks.resize(b + 1);
    if (!blocks[b]) blocks[b] = std::make_unique<std::uint64_t[]>(kBlock);
    return blocks[b][line % kBlock];
  }
  // Every line back to the base stamp; the blocks are freed.
  void clear() noexcept { sheets_.clear(); }

 private:
  static constexpr std::uint32_t kBlock = 1024;
  using Blocks = std::vector<std::unique_ptr<std::uint64_t[]>>;
  std::vector<Blocks> sheets_;
};

}  // namespace engine_formula::engine

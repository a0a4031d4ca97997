// The per-thread ring of recent single-cell writes, and its public reading
// for one line.
#include "engine/line_log.h"

#include <array>

#include "engine_formula/engine/column_writes.h"

namespace engine_formula::engine::line_log {

namespace {

// Writes kept: an edit session's latest few hundred cells; an index older
// than that is built again.
constexpr std::size_t kKept = 512;

// One write is a link in two chains, its column's and its row's: each had its own stamp before,
// and both have `after` from then on.
struct Write {
  const CellProvider* provider = nullptr;
  CellCoord cell;
  std::uint64_t col_before = 0;
  std::uint64_t row_before = 0;
  std::uint64_t after = 0;
};

struct Ring {
  std::array<Write, kKept> writes{};
  std::size_t next = 0;   // where the next write goes
  std::size_t count = 0;  // writes held, up to kKept
};

thread_local Ring t_ring;

// Follows the line's stamp from `since` through the writes, oldest first.
template <class OnLine, class Before, class Position>
std::optional<std::vector<std::uint32_t>> follow(std::uint64_t since, std::uint64_t now, OnLine on_line,
                                                 Before before, Position position) {
  // An empty list says that nothing was written; none says that the writes are not known.
  if (since == now) return std::vector<std::uint32_t>{};
  const Ring& ring = t_ring;
  std::vector<std::uint32_t> out;
  std::uint64_t at = since;
  // The oldest write held. With 10 writes and next at 10 it is slot 0; with a full ring and next
  // at 10 it is slot 10, the one overwritten next. Adding kKept first keeps the unsigned
  // difference from wrapping.
  const std::size_t first = (ring.next + kKept - ring.count) % kKept;
  for (std::size_t i = 0; i < ring.count; ++i) {
    const Write& w = ring.writes[(first + i) % kKept];
    // Writes of other lines, and those from before `since`, do not start at the current stamp and
    // are passed over.
    if (!on_line(w) || before(w) != at) continue;
    out.push_back(position(w));
    // From 5 to 9 with writes 5 to 7 and 7 to 9, both positions are returned. A cell written twice
    // is listed twice.
    at = w.after;
    if (at == now) return out;
  }
  // The chain did not reach `now`: a link was overwritten in the ring, noted on another thread or
  // never noted.
  return std::nullopt;
}

}  // namespace

void note(const CellProvider* provider, const CellCoord& cell, std::uint64_t col_before,
          std::uint64_t row_before, std::uint64_t after) {
  Ring& ring = t_ring;
  ring.writes[ring.next] = Write{provider, cell, col_before, row_before, after};
  ring.next = (ring.next + 1) % kKept;
  if (ring.count < kKept) ++ring.count;
}

// The provider is compared by address only and is never read through.
std::optional<std::vector<std::uint32_t>> column_writes(const CellProvider* provider, SheetId sheet,
                                                        std::uint32_t col, std::uint64_t since,
                                                        std::uint64_t now) {
  return follow(
      since, now,
      [&](const Write& w) { return w.provider == provider && w.cell.sheet == sheet && w.cell.col == col; },
      [](const Write& w) { return w.col_before; }, [](const Write& w) { return w.cell.row; });
}

std::optional<std::vector<std::uint32_t>> row_writes(const CellProvider* provider, SheetId sheet,
                                                     std::uint32_t row, std::uint64_t since,
                                                     std::uint64_t now) {
  return follow(
      since, now,
      [&](const Write& w) { return w.provider == provider && w.cell.sheet == sheet && w.cell.row == row; },
      [](const Write& w) { return w.row_before; }, [](const Write& w) { return w.cell.col; });
}

// The old entries stay in the array, but with a count of zero none of them is read.
void clear() noexcept {
  t_ring.next = 0;
  t_ring.count = 0;
}

}  // namespace engine_formula::engine::line_log

namespace engine_formula::engine {

std::optional<std::vector<std::uint32_t>> rows_written(const CellProvider& provider, SheetId sheet,
                                                       std::uint32_t col, std::uint64_t since,
                                                       std::uint64_t now) {
  return line_log::column_writes(&provider, sheet, col, since, now);
}

std::optional<std::vector<std::uint32_t>> columns_written(const CellProvider& provider, SheetId sheet,
                                                          std::uint32_t row, std::uint64_t since,
                                                          std::uint64_t now) {
  return line_log::row_writes(&provider, sheet, row, since, now);
}

}  // namespace engine_formula::engine

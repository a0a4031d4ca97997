// Coordinates: sheet ids, single cells, rectangles on one sheet and sheet-less
// rectangles. Plain data, copied freely, with the total order the engine lists
// cells in.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine_formula {

// Grid limits: rows and columns are 0-based u32, so the last row is
// MAX_ROWS - 1 and the last column MAX_COLS - 1.
inline constexpr std::uint32_t MAX_ROWS = 1'048'576;
inline constexpr std::uint32_t MAX_COLS = 16'384;
inline constexpr std::uint32_t LAST_ROW = MAX_ROWS - 1;
inline constexpr std::uint32_t LAST_COL = MAX_COLS - 1;

// Names one sheet for its whole life; renaming or moving a sheet keeps it.
struct SheetId {
  std::uint32_t id = 0;

  friend constexpr auto operator<=>(const SheetId&, const SheetId&) = default;
  // "SheetId(3)".
  std::string debug() const;
};

// One cell. Ordered by sheet, then row, then column (the order of every
// sorted cell list in the program).
struct CellCoord {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;

  friend constexpr auto operator<=>(const CellCoord&, const CellCoord&) = default;
  // "CellCoord { sheet: SheetId(0), row: 5, col: 1 }".
  std::string debug() const;
};

// A rectangle of cells on one sheet, both corners inclusive. The constructor
// and `make` put the corners in order (r0 <= r1, c0 <= c1); the fields stay
// public for code that rewrites references and keeps the order itself.
struct RangeRef {
  SheetId sheet;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;

  constexpr RangeRef() = default;
  // The corners (r0, c0) and (r1, c1) may come in any order.
  constexpr RangeRef(SheetId s, std::uint32_t ra, std::uint32_t ca, std::uint32_t rb,
                     std::uint32_t cb) noexcept
      : sheet(s),
        r0(ra < rb ? ra : rb),
        c0(ca < cb ? ca : cb),
        r1(ra < rb ? rb : ra),
        c1(ca < cb ? cb : ca) {}
  static constexpr RangeRef make(SheetId s, std::uint32_t ra, std::uint32_t ca, std::uint32_t rb,
                                 std::uint32_t cb) noexcept {
    return RangeRef(s, ra, ca, rb, cb);
  }
  // The one-cell range of `cell`.
  static constexpr RangeRef of_cell(const CellCoord& cell) noexcept {
    return RangeRef(cell.sheet, cell.row, cell.col, cell.row, cell.col);
  }

  // True when the cell is on this sheet and inside the rectangle.
  constexpr bool contains(const CellCoord& cell) const noexcept {
    return cell.sheet == sheet && r0 <= cell.row && cell.row <= r1 && c0 <= cell.col &&
           cell.col <= c1;
  }
  // Rows 0 to LAST_ROW: a whole-column range such as A:C.
  constexpr bool is_whole_column() const noexcept { return r0 == 0 && r1 == LAST_ROW; }
  // Columns 0 to LAST_COL: a whole-row range such as 1:3.
  constexpr bool is_whole_row() const noexcept { return c0 == 0 && c1 == LAST_COL; }
  // Counts of an ordered range (0 when the corners are out of order).
  constexpr std::uint64_t row_count() const noexcept {
    return r1 >= r0 ? std::uint64_t{r1} - r0 + 1 : 0;
  }
  constexpr std::uint64_t col_count() const noexcept {
    return c1 >= c0 ? std::uint64_t{c1} - c0 + 1 : 0;
  }
  constexpr std::uint64_t cell_count() const noexcept { return row_count() * col_count(); }
  constexpr CellCoord top_left() const noexcept { return CellCoord{sheet, r0, c0}; }

  friend constexpr auto operator<=>(const RangeRef&, const RangeRef&) = default;
  // "RangeRef { sheet: SheetId(0), r0: 1, c0: 2, r1: 3, c1: 4 }".
  std::string debug() const;
};

// A rectangle without a sheet: first row, first column, last row, last
// column, 0-based and inclusive. Kept exactly as given (never reordered);
// operations on it expect r0 <= r1 and c0 <= c1.
struct CellRect {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;

  constexpr bool contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return r0 <= row && row <= r1 && c0 <= col && col <= c1;
  }
  // True when the two rectangles share at least one cell.
  constexpr bool intersects(const CellRect& o) const noexcept {
    return (r0 > o.r0 ? r0 : o.r0) <= (r1 < o.r1 ? r1 : o.r1) &&
           (c0 > o.c0 ? c0 : o.c0) <= (c1 < o.c1 ? c1 : o.c1);
  }
  // True when r0 <= r1, c0 <= c1 and the last corner lies inside the grid.
  constexpr bool is_valid() const noexcept {
    return r0 <= r1 && c0 <= c1 && r1 <= LAST_ROW && c1 <= LAST_COL;
  }

  friend constexpr auto operator<=>(const CellRect&, const CellRect&) = default;
  // "CellRect { r0: 0, c0: 0, r1: 2, c1: 3 }".
  std::string debug() const;
};

namespace coord {

// Mixes 64 bits into a well-spread word (splitmix64's finaliser); hashes are
// used for lookups only, never for anything that is listed or saved.
constexpr std::size_t mix(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}
constexpr std::size_t hash_value(const SheetId& s) noexcept { return mix(s.id); }
constexpr std::size_t hash_value(const CellCoord& c) noexcept {
  return mix((std::uint64_t{c.sheet.id} << 40) ^ (std::uint64_t{c.row} << 14) ^ c.col);
}
constexpr std::size_t hash_value(const RangeRef& r) noexcept {
  return mix(mix((std::uint64_t{r.sheet.id} << 32) ^ r.r0) ^
             ((std::uint64_t{r.c0} << 48) ^ (std::uint64_t{r.r1} << 16) ^ r.c1));
}
constexpr std::size_t hash_value(const CellRect& r) noexcept {
  return mix(mix(r.r0) ^ ((std::uint64_t{r.c0} << 48) ^ (std::uint64_t{r.r1} << 16) ^ r.c1));
}

}  // namespace coord
}  // namespace engine_formula

template <>
struct std::hash<engine_formula::SheetId> {
  std::size_t operator()(const engine_formula::SheetId& s) const noexcept {
    return engine_formula::coord::hash_value(s);
  }
};
template <>
struct std::hash<engine_formula::CellCoord> {
  std::size_t operator()(const engine_formula::CellCoord& c) const noexcept {
    return engine_formula::coord::hash_value(c);
  }
};
template <>
struct std::hash<engine_formula::RangeRef> {
  std::size_t operator()(const engine_formula::RangeRef& r) const noexcept {
    return engine_formula::coord::hash_value(r);
  }
};
template <>
struct std::hash<engine_formula::CellRect> {
  std::size_t operator()(const engine_formula::CellRect& r) const noexcept {
    return engine_formula::coord::hash_value(r);
  }
};

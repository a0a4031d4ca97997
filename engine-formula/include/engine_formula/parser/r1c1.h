// R1C1 notation: reading R1C1 formula text relative to a base cell (it is
// rewritten token by token into A1 text and parsed as A1), and the R1C1 text
// of references that the printer's R1C1 style writes (ast::range_to_r1c1 and
// ast::r1c1_part, declared in ast/expr.h, are defined beside these).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/parse_error.h"

namespace engine_formula::r1c1 {

// What follows an R or a C: digits (an absolute 1-based index, 1 to
// 1,048,576, stored 0-based), "[n]" (a signed 64-bit offset, white space
// inside trimmed) or nothing (offset 0). Anything else in brackets, "[]", an
// overflowing offset or an index out of range is Invalid.
struct Part {
  enum class Kind { Absolute, Relative, Invalid };
  Kind kind = Kind::Relative;
  std::int64_t value = 0;  // 0-based index, or offset
  std::size_t end = 0;     // byte offset just past the part
};

// The part at `pos` (just after the letter).
Part part(std::string_view text, std::size_t pos);

// One R1C1 reference token: a cell (R part then C part), a whole row (R part
// alone) or a whole column (C part alone); letters in either case.
struct Token {
  enum class Kind { Cell, Row, Col };
  Kind kind = Kind::Cell;
  Part row;  // Cell and Row
  Part col;  // Cell and Col
  std::size_t end = 0;
};

// The token starting at `pos`, or none when the parts are invalid or the
// token runs on into a name or a call (ROUND(, RATE, R1C1x, R1C1().
std::optional<Token> token_at(std::string_view text, std::size_t pos);

// The A1 text of an R1C1 formula relative to the base cell. String literals,
// quoted sheet names, bracketed runs and names pass unchanged. Fails with
// "reference leaves the sheet" (a relative part outside the grid) or
// "reference out of range" (an absolute column past 16,384), at the token.
[[nodiscard]] std::expected<std::string, ParseError> r1c1_to_a1(std::string_view text,
                                                                std::uint32_t base_row,
                                                                std::uint32_t base_col);

// r1c1_to_a1, then parser::parse of the result (whose error positions count
// in the A1 text).
[[nodiscard]] std::expected<Expr, ParseError> parse_r1c1(std::string_view text,
                                                         std::uint32_t base_row,
                                                         std::uint32_t base_col);

}  // namespace engine_formula::r1c1

// The reference helpers of the lookup family: reading an argument that must
// be a reference, OFFSET's target, INDIRECT's text resolution with its R1C1
// converter, and ADDRESS's quoting of sheet names.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/functions/function.h"
#include "engine_formula/value/coord.h"

namespace engine_formula::functions::lookup {

namespace util {
// The argument in reference mode: a reference, else the error value's kind,
// else "#VALUE!".
std::expected<RangeRef, ErrorKind> reference_arg(const Expr& arg, const CallContext& ctx);
}  // namespace util

namespace offset {
// OFFSET(reference, rows, cols, [height], [width]) as a rectangle; "#REF!"
// off the sheet or for a height or width below 1.
std::expected<RangeRef, ErrorKind> target(Args args, const CallContext& ctx);
}  // namespace offset

namespace indirect {
// The rectangle INDIRECT's text names: "#REF!" for anything but a reference
// to one known sheet, "#VALUE!" for a span of sheets.
std::expected<RangeRef, ErrorKind> resolve_text(Args args, const CallContext& ctx);
// One R1C1 cell ("R2C3", "RC[-1]", "R[1]C") relative to the 0-based formula
// row and column, as A1 text ("C2"); none when malformed or off the grid.
std::optional<std::string> r1c1_cell(std::string_view text, std::uint32_t row, std::uint32_t col);
// A whole R1C1 reference (optional sheet prefix, one or two cells) as A1 text.
std::optional<std::string> r1c1_to_a1(std::string_view text, std::uint32_t row, std::uint32_t col);
}  // namespace indirect

namespace address {
// The name bare when it starts with no ASCII digit and holds only letters,
// digits, "." and "_" (a workbook prefix "[Book1]" of such characters
// before it too); else between single quotes, inner quotes doubled.
std::string quote_sheet(std::string_view name);
}  // namespace address

}  // namespace engine_formula::functions::lookup

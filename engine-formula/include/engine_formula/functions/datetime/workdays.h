// Working days: the weekend pattern and holiday list of NETWORKDAYS and
// WORKDAY, the count of working days between two dates and the step over a
// number of working days.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine_formula/value/error_kind.h"

namespace engine_formula {
class CallContext;
class Expr;
}  // namespace engine_formula

namespace engine_formula::functions::datetime::calendar {

// A flag per weekday number (0 Sunday ... 6 Saturday): set for a weekend day.
using Weekend = std::array<bool, 7>;
inline constexpr Weekend kSaturdaySunday{true, false, false, false, false, false, true};

// A weekend code 1..7 or 11..17 (truncated); "#NUM!" for any other.
[[nodiscard]] std::expected<Weekend, ErrorKind> weekend_of_code(double code) noexcept;
// A mask of seven "0"/"1" from Monday to Sunday; none when the text is not
// one, "#VALUE!" inside when every day is set.
[[nodiscard]] std::optional<std::expected<Weekend, ErrorKind>> weekend_of_mask(
    std::string_view text) noexcept;
// The weekend argument of the .INTL functions: a mask text, or a code given as
// a number, a boolean or a text that reads as a number.
[[nodiscard]] std::expected<Weekend, ErrorKind> weekend_arg(const CallContext& ctx,
                                                            const Expr& arg);
// The whole days of the holiday argument, sorted and without duplicates:
// numbers and texts that read as numbers or dates; other texts, booleans and
// empty cells are ignored; an error element is the result.
[[nodiscard]] std::expected<std::vector<double>, ErrorKind> holidays_arg(const CallContext& ctx,
                                                                         const Expr& arg);

// The working days from start to end, both included, negative when end is
// before start. Days are whole serials; holidays sorted and unique.
[[nodiscard]] double network_days(std::int64_t start, std::int64_t end, const Weekend& weekend,
                                  std::span<const double> holidays) noexcept;
// The day `days` working days after (negative: before) start, start itself
// not counted; 0 days gives start. "#NUM!" when the walk leaves the calendar.
[[nodiscard]] std::expected<double, ErrorKind> work_day(std::int64_t start, std::int64_t days,
                                                        const Weekend& weekend,
                                                        std::span<const double> holidays) noexcept;

}  // namespace engine_formula::functions::datetime::calendar

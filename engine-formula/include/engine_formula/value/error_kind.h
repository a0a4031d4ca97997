// ErrorKind: the nine worksheet errors (#NULL! … #CALC!) that travel inside
// values. Every layer of the program needs it, so it stands on its own.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace engine_formula {

// A worksheet error, stored in one byte. The order is fixed: it is the index
// used wherever errors are numbered (ERROR.TYPE, file formats).
enum class ErrorKind : std::uint8_t {
  Null = 0,
  Div0 = 1,
  Value = 2,
  Ref = 3,
  Name = 4,
  Num = 5,
  NA = 6,
  Spill = 7,
  Calc = 8,
};

inline constexpr int kErrorKindCount = 9;

// The display text: "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
// "#NUM!", "#N/A", "#SPILL!", "#CALC!".
std::string_view error_text(ErrorKind kind) noexcept;

// The variant name ("Div0", "NA", …), for debug output.
std::string_view error_debug_name(ErrorKind kind) noexcept;

// The kind whose text equals `text` with ASCII letters compared without regard
// to case; nothing is trimmed. None for any other text, without building a
// message: typed input and criteria ask this of every text they see.
[[nodiscard]] std::optional<ErrorKind> error_kind_of(std::string_view text) noexcept;

// The same, failing with "unknown error literal `…`".
[[nodiscard]] std::expected<ErrorKind, std::string> error_from_str(std::string_view text);

}  // namespace engine_formula

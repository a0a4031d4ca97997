// ParseError: a syntax error in formula text, with its message and the byte
// offset where it was found. Shared by the lexer, the parser and the
// structured-reference reader.
#pragma once

#include <cstddef>
#include <string>

namespace engine_formula {

// `position` is a byte offset (not a character count) into the text the
// reporting stage was given; the parser shifts it so that it counts from the
// start of the full formula text, a leading "=" included.
struct ParseError {
  std::string message;
  std::size_t position = 0;

  // "{message} at position {position}".
  std::string to_string() const;

  bool operator==(const ParseError&) const = default;
};

}  // namespace engine_formula

// EngineError: the failures of engine operations, each with its fixed English
// text. Worksheet errors are never EngineErrors; they are values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "engine_formula/ast/parse_error.h"
#include "engine_formula/value/coord.h"

namespace engine_formula {

struct EngineError {
  struct Parse {
    ParseError error;
    friend bool operator==(const Parse&, const Parse&) = default;
  };
  struct SheetExists {
    std::string name;
    friend bool operator==(const SheetExists&, const SheetExists&) = default;
  };
  struct UnknownSheet {
    SheetId sheet;
    friend bool operator==(const UnknownSheet&, const UnknownSheet&) = default;
  };
  struct OutOfRange {
    friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
  };
  struct LastSheet {
    friend bool operator==(const LastSheet&, const LastSheet&) = default;
  };
  struct BadPosition {
    std::uint64_t position = 0;
    friend bool operator==(const BadPosition&, const BadPosition&) = default;
  };
  struct InvalidName {
    std::string name;
    friend bool operator==(const InvalidName&, const InvalidName&) = default;
  };
  struct NameExists {
    std::string name;
    friend bool operator==(const NameExists&, const NameExists&) = default;
  };
  struct UnknownName {
    std::string name;
    friend bool operator==(const UnknownName&, const UnknownName&) = default;
  };
  using Variant = std::variant<Parse, SheetExists, UnknownSheet, OutOfRange, LastSheet,
                               BadPosition, InvalidName, NameExists, UnknownName>;

  Variant v;

  // The display text: "invalid formula: …", "a sheet named `x` already
  // exists", "unknown sheet SheetId(3)", "cell coordinate out of range",
  // "a workbook needs at least one sheet", "sheet position 4 out of range",
  // "`x` is not a valid name", "a name `x` already exists in this scope",
  // "unknown name `x`".
  std::string fmt() const;

  friend bool operator==(const EngineError&, const EngineError&) = default;
};

}  // namespace engine_formula

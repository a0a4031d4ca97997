// The answer of a handler whose area is not built yet: one clear refusal
// naming the command, and nothing changed.
#pragma once

#include <string>

#include "document/handlers.h"

namespace calc_core::handlers {

// "command `x` is not available yet" for the payload type T.
template <class T>
Result refuse() {
  return std::unexpected(CalcError::not_available(std::string(command_name(command_kind_v<T>))));
}

// The same for a whole command.
inline Result refuse(const CalcCommand& command) {
  return std::unexpected(CalcError::not_available(std::string(command.name())));
}

}  // namespace calc_core::handlers

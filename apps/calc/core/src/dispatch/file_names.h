// The names a saved file is given when the request names none.
#pragma once

#include <string>
#include <string_view>

namespace calc_core::dispatch {

// The part of a name before its last ".", the whole name without one.
[[nodiscard]] std::string name_stem(std::string_view name);
[[nodiscard]] constexpr std::string_view untitled_name() noexcept {
  return "Untitled";
}

}  // namespace calc_core::dispatch

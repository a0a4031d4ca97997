// The opaque runs of formula text: quoted texts and names, bracketed parts.
#include "engine_formula/parser/scan.h"

namespace engine_formula::scan {

std::optional<std::size_t> opaque_run_end(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return std::nullopt;
  const char open = text[pos];
  if (open == '"' || open == '\'') {
    std::size_t j = pos + 1;
    while (j < text.size()) {
      if (text[j] != open) {
        ++j;
        continue;
      }
      if (j + 1 < text.size() && text[j + 1] == open) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    return text.size();
  }
  if (open == '[') {
    std::size_t depth = 0;
    for (std::size_t j = pos; j < text.size(); ++j) {
      if (text[j] == '\'') {
        ++j;  // the escaped character, whatever it is
      } else if (text[j] == '[') {
        ++depth;
      } else if (text[j] == ']' && --depth == 0) {
        return j + 1;
      }
    }
    return text.size();
  }
  return std::nullopt;
}

}  // namespace engine_formula::scan

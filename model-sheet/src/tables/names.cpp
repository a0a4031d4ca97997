// The name helpers of tables: the quoted form of names in messages, header
// cell inputs, and unique names kept in a set of folded names.
#include <fmt/format.h>

#include <string>

#include "engine_formula/engine/input.h"
#include "engine_formula/value/quoted.h"
#include "engine_formula/value/text.h"
#include "model_sheet/tables/table.h"

namespace model_sheet::tables {

std::string quoted(std::string_view text) { return engine_formula::value::quoted(text); }

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidTable, std::move(detail)); }

// The name is returned bare only if parsing it as cell input gives back the identical text.
// Otherwise an apostrophe goes in front to force text: a name read as a number, such as 2024,
// becomes '2024.
std::string header_input(std::string_view name) {
  auto content = engine_formula::engine::parse_input(name);
  if (content) {
    if (const engine_formula::Value* v = content->if_value()) {
      if (const std::string* text = v->if_text(); text && *text == name) return std::string(name);
    }
  }
  return fmt::format("'{}", name);
}

void UniqueNames::add(std::string_view name) { folded_.insert(engine_formula::value::ascii_lower(name)); }

bool UniqueNames::taken(std::string_view name) const {
  return folded_.contains(engine_formula::value::ascii_lower(name));
}

// Does not reserve its result; take() does. With "column" and "column2" held, "Column" gives
// "Column3": tests use the folded form, the result keeps the caller's spelling.
std::string UniqueNames::unique(std::string_view wanted) {
  std::string base = engine_formula::value::ascii_lower(wanted);
  if (!folded_.contains(base)) return std::string(wanted);
  // The number reached is remembered per folded base, so later calls resume there instead of
  // probing from 2 again.
  std::uint64_t& n = next_number_.try_emplace(base, 2).first->second;
  for (;; ++n) {
    std::string candidate = fmt::format("{}{}", base, n);
    if (!folded_.contains(candidate)) return fmt::format("{}{}", wanted, n);
  }
}

std::string UniqueNames::take(std::string_view wanted) {
  std::string name = unique(wanted);
  add(name);
  return name;
}

}  // namespace model_sheet::tables

// The expression walks that keep chart (and sparkline) references right when
// a sheet is renamed or deleted: renaming a sheet inside references, and the
// test whether an expression refers to a sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/ast/expr.h"

namespace model_sheet::chart {

// Replaces the sheet qualifier of every reference naming `old_name` (names
// compared by their full lower-case mapping, character by character) by
// `new_name` as given, both ends of a sheet span included; other nodes
// (defined names, table references, literals) are left alone. True when one
// was replaced.
bool rename_refs(engine_formula::Expr& e, std::string_view old_name, std::string_view new_name);

// The formula's new text after the rename (canonical print, no leading
// "="); none when it does not parse or names no sheet `old_name`.
std::optional<std::string> renamed(std::string_view formula, std::string_view old_name,
                                   std::string_view new_name);

// Whether a reference of the expression names the sheet whose lower-case
// name is `lower_name` (either end of a span); an unqualified reference
// never does.
bool refers_to_sheet(const engine_formula::Expr& e, std::string_view lower_name);

}  // namespace model_sheet::chart

// Defined names as the engine keeps them (NameScope, NameEntry with its stable
// NameId), and the tree utilities that names, sheets, structural edits and
// tables share: the top-down node replacer, the name-mention and table-use
// tests, and the sheet-name rewrites of removals and renames.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/parse_error.h"
#include "engine_formula/value/coord.h"

namespace engine_formula {

// Where a name is visible: the whole workbook or one sheet.
struct NameScope {
  struct Workbook {
    friend bool operator==(const Workbook&, const Workbook&) = default;
  };
  struct Sheet {
    SheetId sheet;
    friend bool operator==(const Sheet&, const Sheet&) = default;
  };
  std::variant<Workbook, Sheet> v;

  static NameScope workbook() { return NameScope{Workbook{}}; }
  static NameScope sheet_scope(SheetId id) { return NameScope{Sheet{id}}; }
  // The sheet of a sheet scope; none for the workbook.
  std::optional<SheetId> sheet() const noexcept {
    if (const auto* s = std::get_if<Sheet>(&v)) return s->sheet;
    return std::nullopt;
  }
  friend bool operator==(const NameScope&, const NameScope&) = default;
};

// An identity the engine hands out once per entry and never reuses. It stays
// with the entry through updates, rewrites and the deletion of other entries,
// so a caller that keeps its own attributes per name (comment, hidden flag)
// pairs them by id and never by position alone.
struct NameId {
  std::uint64_t id = 0;
  friend constexpr auto operator<=>(const NameId&, const NameId&) = default;
};

struct NameEntry {
  std::string name;  // as given
  std::string text;  // canonical formula text, no leading "="
  Expr expr;
  NameScope scope;
  NameId id;  // zero until the engine stores the entry
};

// One definition of a whole-list replacement.
struct NameDefinition {
  std::string name;
  NameScope scope;
  std::string formula;
};

namespace engine {

// Lower-cased (full mapping) names: the sets the mention tests work on.
using NameSet = std::unordered_set<std::string>;

// The canonical text of a name's formula: the arguments of a top-level
// _XLUNION joined with ",", else the expression's canonical text.
std::string name_formula_text(const Expr& e);

// A name's formula text ("=" optional, white space trimmed) to its tree; a
// text that does not parse but splits at top-level commas into parsing
// pieces becomes a call of _XLUNION. The error is that of the whole text.
[[nodiscard]] std::expected<Expr, ParseError> parse_name_formula(std::string_view text);

// A callback for map_expr: a replacement for the node, or none.
using NodeMap = std::function<std::optional<Expr>(const Expr&)>;

// Top-down replacement: a replaced node's children are not visited; every
// other node is rebuilt from its mapped children.
Expr map_expr(const Expr& e, const NodeMap& f);

// Whether a plain name, the name part of a sheet-qualified name or a call's
// function name is, lower-cased, in the set. Structured references never
// count.
bool mentions(const Expr& e, const NameSet& names);

// The given names (lower-cased) and every entry's name whose formula
// mentions one of them, directly or through a chain of entries, to a fixed
// point; scope plays no part. Linear in the entries' sizes: one walk per
// entry, then a search over who mentions whom.
NameSet closure_of_names(std::span<const NameEntry> entries, std::span<const std::string> names);
// Who mentions whom: a mentioned name (lower-cased) to the lower-cased names
// of the entries whose formulas mention it, in entry order.
using MentionMap = std::unordered_map<std::string, std::vector<std::string>>;
void add_mentions(MentionMap& map, const NameEntry& entry);
// The closure over a map already built from the entries.
NameSet closure_of_names(const MentionMap& mentioned_by, std::span<const std::string> names);

// Whether the tree holds any structured reference, or a plain name that is,
// lower-cased, in the set of table names.
bool uses_tables(const Expr& e, const NameSet& tables);

// Whether the tree holds a reference with a last sheet.
bool has_3d(const Expr& e);

// The tree after the sheet `removed` is gone, with the live sheets' names in
// tab order from before the removal; none when nothing changed.
std::optional<Expr> drop_sheet_refs(const Expr& e, std::string_view removed,
                                    std::span<const std::string> order_names);

// The tree with every sheet named `old_name` renamed `new_name` (spelled as
// given); a span whose two ends then name one sheet becomes a reference to
// that sheet alone. None when nothing changed.
std::optional<Expr> rename_refs(const Expr& e, std::string_view old_name,
                                std::string_view new_name);

}  // namespace engine
}  // namespace engine_formula

template <>
struct std::hash<engine_formula::NameScope> {
  std::size_t operator()(const engine_formula::NameScope& s) const noexcept {
    const auto id = s.sheet();
    return id ? std::hash<engine_formula::SheetId>{}(*id) + 1 : 0;
  }
};

// A quick reading of the plain reference texts that almost every sparkline
// holds ("Sheet1!A1:E1", "'My data'!$B$2:$B$9", "A1"), so that questions
// asked of every sparkline of a sheet (which of them show a changed cell,
// which a row edit can touch) need not run the formula parser per text.
// Anything else is left to sparkline::parse_ref.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine_formula/engine/engine.h"
#include "engine_formula/parser/structural.h"

namespace model_sheet::sparkline {

// A text of the shape [=][qualifier!]cell[:cell] in ASCII (white space only
// around it), the cells upper-case A1 with optional "$" and no leading
// zeros: its qualifier as written (empty without one) and the rectangle
// {r0, c0, r1, c1} it covers, corners in order.
struct QuickRef {
  std::string_view qualifier;
  std::array<std::uint32_t, 4> rect{};
};
std::optional<QuickRef> quick_ref(std::string_view text) noexcept;

// The sheets that qualifiers name, each qualifier read by the parser once:
// the sheet id, or none for a qualifier that is not a plain sheet name or
// names no sheet. `known` is false when the parser does not read the
// qualifier as one sheet's (the caller then reads the whole text itself).
class QualifierSheets {
 public:
  explicit QualifierSheets(const engine_formula::Engine& engine) : engine_(engine) {}
  struct Answer {
    bool known = false;
    std::optional<engine_formula::SheetId> sheet;
    bool canonical = false;  // the parser prints the qualifier as written
  };
  Answer lookup(std::string_view qualifier);

 private:
  const engine_formula::Engine& engine_;
  std::unordered_map<std::string, Answer> seen_;
};

// The text of a plain reference to the edited sheet after whole rows or
// columns are inserted (no band), exactly as the parser's rewrite would
// print it: its endpoints at or after the insertion move, $ signs kept.
// None where that is not sure to hold (a text not written as the parser
// prints it, corners out of order, an endpoint pushed off the grid, any
// other edit); the caller then rewrites through the parser.
std::optional<std::string> quick_insert(std::string_view text, const QuickRef& ref, bool canonical_qualifier,
                                        const engine_formula::CellShift& shift);

}  // namespace model_sheet::sparkline

// Reference rewriting of formula trees: structural edits, copying a formula to
// another cell, the wrapping copy of defined names, and cut-and-paste moves.
// A reference that cannot be kept becomes the "#REF!" error node. The
// per-reference forms are public so that other holders of references (sheet
// objects, names) can apply the same rules to one reference at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/ast/expr.h"
#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"

namespace engine_formula {

// A cut-and-paste move of a block of cells, as seen from one formula.
struct ReferenceMove {
  std::string formula_sheet;  // the sheet holding the formula being rewritten
  std::string from_sheet;     // the sheet the block is cut from
  std::string to_sheet;       // the sheet the block is pasted on
  CellRect from;              // the cut block on from_sheet
  std::int64_t drow = 0;      // offset from the old position to the new one
  std::int64_t dcol = 0;
  bool formula_moves = false;  // the formula lies inside the block and moves with it
};

namespace transform {

// Maps one reference; none turns it into "#REF!".
using ReferenceMap = std::function<std::optional<Reference>(const Reference&)>;

// A copy of `e` in which every Reference node went through `map`; a reference
// mapped to none becomes the error "#REF!" (its sheet prefix goes with it).
// Every other node is copied as it is.
Expr map_references(const Expr& e, const ReferenceMap& map);

// The reference after a row, column or cell edit on `edited_sheet`, seen from
// a formula on `formula_sheet` (an empty text for workbook-scoped names, so
// only references qualified with the edited sheet move). 3-D references,
// references to other sheets and shapes the edit cannot touch come back
// unchanged; none when the target is deleted or pushed off the sheet.
std::optional<Reference> shift_reference(const Reference& ref, std::string_view formula_sheet,
                                         std::string_view edited_sheet, const CellShift& shift);

// map_references with shift_reference.
Expr adjust_references_shift(const Expr& e, std::string_view formula_sheet,
                             std::string_view edited_sheet, const CellShift& shift);

// The same two after many row (or column) blocks were inserted or deleted at
// once: the reference as the single edits applied one by one would leave it.
std::optional<Reference> shift_reference(const Reference& ref, std::string_view formula_sheet,
                                         std::string_view edited_sheet, const LineEdits& lines);
Expr adjust_references_shift(const Expr& e, std::string_view formula_sheet,
                             std::string_view edited_sheet, const LineEdits& lines);

// The reference copied drow rows down and dcol columns right: relative parts
// move, absolute parts stay; none when a moved part leaves the grid (the
// arithmetic is checked, so any offset is safe).
std::optional<Reference> offset_reference(const Reference& ref, std::int64_t drow,
                                          std::int64_t dcol);

// map_references with offset_reference: a formula copied or filled by
// (drow, dcol).
Expr offset_relative(const Expr& e, std::int64_t drow, std::int64_t dcol);

// Like offset_relative, but relative parts wrap around the grid (modulo
// MAX_ROWS and MAX_COLS) and nothing becomes "#REF!": a defined name used
// away from the cell it was written for. Offsets of 0, or a tree whose
// references are all absolute, give the tree unchanged.
Expr offset_relative_wrapping(const Expr& e, std::uint32_t rows, std::uint32_t cols);

// The reference after a cut-and-paste move. A cell or area wholly inside the
// cut block moves with it (absolute parts too) and names the paste sheet when
// that differs; a formula that moves to another sheet keeps pointing at its
// old sheet for everything else. A 3-D span whose first sheet is the cut
// sheet moves too and always keeps a first sheet. None when a moved part
// leaves the grid.
std::optional<Reference> move_reference(const Reference& ref, const ReferenceMove& move);

// map_references with move_reference.
Expr adjust_references_for_move(const Expr& e, const ReferenceMove& move);

// A node rewrite: given one node of a formula and the formula's cell, a
// replacement node, or none to leave the node as it is.
using NodeRewrite = std::function<std::optional<Expr>(const Expr&, const CellCoord&)>;

// Passes every node of `e` (parents first) to `rewrite`; a replacement is
// taken as it is and its children are not visited. None when no node was
// replaced, so callers learn cheaply that a formula is unchanged.
std::optional<Expr> rewrite_nodes(const Expr& e, const CellCoord& cell, const NodeRewrite& rewrite);

}  // namespace transform
}  // namespace engine_formula

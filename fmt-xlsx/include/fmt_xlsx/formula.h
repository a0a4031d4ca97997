// The file's formula dialect against the program's formula language: the
// future-function prefixes on text (xlfn), and on trees (dynarray) the
// dynamic-array operators as SINGLE/ANCHORARRAY calls, "_xlpm." names of
// LET and LAMBDA, implicit intersection made explicit for legacy formulas,
// defined-name text and the fixed metadata part. Every tree walk uses an
// explicit work list: a formula of 100,000 terms is a tree that deep.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"

namespace fmt_xlsx {

using engine_formula::Expr;

namespace xlfn {

// "_xlfn." before the newer functions called in the text, "_xlfn._xlws."
// before SORT and FILTER; quoted runs and bracketed parts untouched,
// prefixed names left alone.
std::string add_xlfn_prefixes(std::string_view text);
// Every "_xlfn.", "_xlws." and "_xlpm." at the start of a word removed
// (ASCII case ignored), repeatedly, when one of them is "_xlpm." or what is
// left names a function the program knows; any other word keeps its
// prefixes as read. Quoted runs and bracketed parts untouched.
std::string strip_xlfn_prefixes(std::string_view text);
// Whether the program evaluates a function of that name (ASCII case
// ignored), counting SINGLE and ANCHORARRAY, the file's forms of "@" and "#".
bool is_known_function(std::string_view name);
// Whether the tree calls a function the program does not know: the engine
// gives "#NAME?" for it, where the file stored what the function gave.
bool calls_unknown_function(const engine_formula::Expr& tree);
// Whether a formula as files store it refers into another workbook: a
// reference starts with "[n]" ("[1]Prices!A1", "'[2]My prices'!A1"), which
// string literals and the columns of structured references never do.
bool refers_to_other_workbook(std::string_view file_text);
// The formula with each sheet of another workbook quoted ("[1]Prices!A1"
// as "'[1]Prices'!A1", a name of it "[1]!Total" as "'[1]'!Total"), the
// form the program's own parser reads as a sheet of that name: the formula
// is then kept by the engine like any other and moves, copies and shifts
// with its cell. None when a reference into another workbook spans sheets
// ("[1]A:B!A1").
std::optional<std::string> quote_other_workbook_sheets(std::string_view file_text);
// The reverse for the file: "'[1]Prices'!A1" as "[1]Prices!A1" where the
// sheet's name needs no quotes, "'[1]'!Total" as "[1]!Total".
std::string unquote_other_workbook_sheets(std::string_view file_text);
// A formula as files store it with the sheet `from` named `to` wherever a
// reference of this workbook names it (alone or as an end of a 3-D span;
// names compared as sheet names are), quoted as the new name needs; the
// sheets of other workbooks ("[1]Sheet1!A1") and everything else unchanged.
std::string rename_sheet(std::string_view file_text, std::string_view from, std::string_view to);
// The same formula with each reference to the sheet `removed` (a cell,
// range or name on it) made "#REF!"; a 3-D span it ends shrinks to the
// sheets of the tab order `order` (names, the removed one still among them)
// left between its ends, and is "#REF!" when none is left or an end is not
// in the order.
std::string break_sheet_refs(std::string_view file_text, std::string_view removed,
                             std::span<const std::string> order);

}  // namespace xlfn

namespace dynarray {

// Copies the tree and applies `rule` to every call, unary and binary node,
// children before parents (array literals are copied unchanged).
template <class Rule>
Expr rebuild(const Expr& tree, Rule&& rule);

bool uses_lambda_names(const Expr& tree);
bool contains_dynamic_ops(const Expr& tree);
bool contains_structured_refs(const Expr& tree);

// The tree to print into a file, or none when the formula's own text serves.
std::optional<Expr> to_file_ast(const Expr& tree);
// SINGLE(x) and ANCHORARRAY(x) back to "@x" and "x#".
Expr from_file_ast(const Expr& tree);
// The same in place: whether anything was rewritten.
bool from_file_in_place(Expr& tree);
// The formula with implicit intersection made explicit where a single value
// is expected: multi-cell references and ranges, array literals and calls
// of array functions in lifted positions get an "@".
Expr legacy_intersection(const Expr& tree);
// The same in place: whether any "@" was added.
bool legacy_intersection_in_place(Expr& tree);
// The formula as a file without dynamic arrays holds it: without each "@"
// that stands where the legacy formula intersects anyway (its own result,
// lifted arguments and operands), so that legacy_intersection gives the
// tree back; none when no "@" can go. An "@" elsewhere (SUM(@A1:A9)) stays.
std::optional<Expr> without_implied_intersection(const Expr& tree);

namespace xlpm_prefixes {
// "_xlpm." before the names LET and LAMBDA declare and their uses; `scope`
// is the list of names already in scope, and is as long afterwards as before.
Expr walk(const Expr& tree, std::vector<std::string>& scope);
}  // namespace xlpm_prefixes

// The text to store for a defined name (before add_xlfn_prefixes).
std::string name_file_text(std::string_view text);
// The bytes of "/xl/metadata.xml".
std::string metadata_xml();
// The same part for what a save used: the dynamic-array block ("cm"="1")
// and the rich error value of "#CALC!" cells ("vm"="1"), either or both.
std::string metadata_xml(bool dynamic_arrays, bool calc_errors);
// With the rich values of kept pictures in cells: one value block per entry
// of `kept_values` (the rich value it names; "vm" k is entry k - 1), then
// the "#CALC!" error's, naming the rich value `calc_value`.
std::string metadata_xml(bool dynamic_arrays, bool calc_errors, std::span<const std::uint32_t> kept_values,
                         std::uint32_t calc_value);

inline constexpr std::string_view kMetadataPart = "/xl/metadata.xml";

namespace detail {
// The call, unary and binary nodes of a tree in pre-order (parents first).
std::vector<Expr*> operator_nodes(Expr& root);
}  // namespace detail

template <class Rule>
Expr rebuild(const Expr& tree, Rule&& rule) {
  Expr out = tree;
  std::vector<Expr*> nodes = detail::operator_nodes(out);
  // Reverse pre-order visits every node after all of its descendants, so a
  // rule sees children already rebuilt.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) rule(**it);
  return out;
}

}  // namespace dynarray

}  // namespace fmt_xlsx

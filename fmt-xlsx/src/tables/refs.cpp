// Structured references between the file form and the display form, for
// whole trees and for formula texts, and the per-sheet index that finds the
// table holding a cell.
#include <algorithm>

#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/tables.h"

namespace fmt_xlsx::tables {

namespace ef = engine_formula;
using model_sheet::tables::Table;

namespace {

// Every node of the tree, pre-order, through a work list; `visit` may change
// a node's leaf content but not its children.
template <class Node, class Visit>
void each_node(Node& root, Visit&& visit) {
  // A work list in place of recursion keeps a deeply nested formula from using up the call stack.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* e = stack.back();
    stack.pop_back();
    // A true result from visit ends the whole walk, not just this branch.
    if (visit(*e)) return;
    if (auto* u = e->template as<Expr::Unary>()) {
      stack.push_back(u->operand.get());
    } else if (auto* b = e->template as<Expr::Binary>()) {
      // The stack hands back the last pointer pushed, so children go on from right to left: for
      // a+b, b is pushed first and a is visited first. The reverse loops below do the same for
      // arguments and array cells.
      stack.push_back(b->right.get());
      stack.push_back(b->left.get());
    } else if (auto* c = e->template as<Expr::Call>()) {
      for (auto it = c->args.rbegin(); it != c->args.rend(); ++it) stack.push_back(&*it);
    } else if (auto* a = e->template as<Expr::Array>()) {
      for (auto row = a->rows.rbegin(); row != a->rows.rend(); ++row)
        for (auto it = row->rbegin(); it != row->rend(); ++it) stack.push_back(&*it);
    }
  }
}

}  // namespace

bool has_structured(const Expr& tree) {
  bool found = false;
  // The assignment's value doubles as the stop signal, so the walk ends at the first structured
  // reference.
  each_node(tree, [&](const Expr& e) { return found = e.is<Expr::StructuredRef>(); });
  return found;
}

Expr map_structured(const Expr& tree, RefContext context, const RefMap& map) {
  Expr out = tree;
  each_node(out, [&](Expr& e) {
    // The reference is replaced in place inside its node. Returning false afterwards keeps the
    // walk going to the remaining references.
    if (auto* s = e.as<Expr::StructuredRef>()) *s = map(context, *s);
    return false;
  });
  return out;
}

StructRef to_file_refs(RefContext context, const StructRef& ref) { return ref.file_form(context); }

// Takes the display form, then leaves out the table name where the formula sits in that same
// table. The comparison ignores ASCII case, so with context Sales a reference to SALES loses its
// name too. Without a context the name stays.
StructRef to_display_refs(RefContext context, const StructRef& ref) {
  StructRef out = ref.display_form();
  if (context && out.table && ef::value::ascii_ieq(*out.table, *context)) out.table.reset();
  return out;
}

// Drops leading equals signs and puts exactly one back for the parser, so "A1", "=A1" and "==A1"
// parse alike. Text that does not parse comes back exactly as given, without function prefixes, so
// the caller cannot tell it from a converted formula.
std::string formula_to_file(std::string_view formula, RefContext context) {
  std::string_view body = formula;
  while (body.starts_with('=')) body.remove_prefix(1);
  auto parsed = ef::parser::parse("=" + std::string(body));
  if (!parsed) return std::string(formula);
  const Expr mapped = map_structured(*parsed, context, &to_file_refs);
  return xlfn::add_xlfn_prefixes(mapped.to_string());
}

// Function prefixes come off before parsing, the reverse of the order in formula_to_file. Here a
// formula that does not parse gives nullopt, and the caller decides what to do with it.
std::optional<std::string> formula_from_file(std::string_view formula, RefContext context) {
  const std::string stripped = xlfn::strip_xlfn_prefixes(ef::value::trim_unicode(formula));
  auto parsed = ef::parser::parse("=" + stripped);
  if (!parsed) return std::nullopt;
  return map_structured(*parsed, context, &to_display_refs).to_string();
}

// Holds pointers into the list, not copies, so the tables must outlive the index and stay where
// they are. max_r1_[i] is the largest r1 among sorted_[0] to sorted_[i], which lets at() stop
// early.
TableIndex::TableIndex(std::span<const Table> list) {
  sorted_.reserve(list.size());
  for (const Table& t : list) sorted_.push_back(&t);
  std::ranges::stable_sort(sorted_, {}, [](const Table* t) { return t->r0; });
  max_r1_.reserve(sorted_.size());
  std::uint32_t largest = 0;
  for (const Table* t : sorted_) max_r1_.push_back(largest = std::max(largest, t->r1));
}

const Table* TableIndex::at(std::uint32_t row, std::uint32_t col) const {
  if (sorted_.empty()) return nullptr;
  // Cells of one table come in a run: the last hit first.
  if (last_ < sorted_.size() && sorted_[last_]->contains(row, col)) return sorted_[last_];
  // Tables from here on have r0 above the row and cannot hold the cell, so the search runs
  // backwards from this point.
  auto it = std::ranges::upper_bound(sorted_, row, {}, [](const Table* t) { return t->r0; });
  for (std::size_t i = static_cast<std::size_t>(it - sorted_.begin()); i-- > 0;) {
    // No table at i or before it reaches the row. With r0..r1 of 0..9, 2..3 and 12..14, max_r1_ is
    // 9, 9, 14: row 8 starts at the second table and must go on to the first, while row 11 stops
    // at once.
    if (max_r1_[i] < row) break;
    if (sorted_[i]->contains(row, col)) {
      last_ = i;
      return sorted_[i];
    }
  }
  return nullptr;
}

}  // namespace fmt_xlsx::tables

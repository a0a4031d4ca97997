// The expansion a formula goes through before the dependency graph sees it:
// defined names, structured references and bare table names become the plain
// references they stand for at the formula's cell, and 3-D spans become one
// reference per covered sheet. The stored formula is never changed.
#include <functional>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/value/text.h"

namespace engine_formula {

namespace {

// Rewrites a copy of a formula so that the graph can list the cells it reads.
// expand_for_registration works in two passes: the first replaces names and table references,
// following definitions within definitions, and the second splits 3-D spans, including those a
// definition brought in. What cannot be resolved becomes an error value in the tree, and sheets
// that were not found are added to waiting, from which register_ records missing-sheet precedents.
// The depth limit here also ends names that refer to themselves.
constexpr std::uint32_t kMaxNameDepth = 32;
// Definition nodes one registration may copy in; a chain of names that
// doubles at every level would otherwise build a tree of 2^32 nodes.
constexpr std::size_t kNodeBudget = 100'000;

std::size_t node_count(const Expr& e) {
  std::size_t n = 0;
  ast::for_each_node(e, [&](const Expr&) { ++n; });
  return n;
}

// Both corners are marked absolute, since the area has already been worked out for the formula's
// cell.
Expr absolute_area(std::string sheet, const RangeRef& r) {
  Reference out;
  out.sheet = std::move(sheet);
  out.kind = RangeKind::Area{CellRef{r.c0, r.r0, true, true}, CellRef{r.c1, r.r1, true, true}};
  return Expr::ref(std::move(out));
}

}  // namespace

// A name scoped to the given sheet wins wherever it stands in the list; a workbook name is only
// the fallback, and names of other sheets are passed over.
const NameEntry* Engine::lookup_name(std::string_view name, SheetId sheet) const {
  const NameEntry* workbook = nullptr;
  const NameIndex& index = name_index();
  const auto found = index.at.find(value::fold_name(name));
  if (found == index.at.end()) return nullptr;
  for (const std::uint32_t i : found->second) {
    const NameEntry& e = names_[i];
    const auto scope = e.scope.sheet();
    if (scope && *scope == sheet) return &e;
    if (!scope && !workbook) workbook = &e;
  }
  return workbook;
}

Expr Engine::expand_for_registration(const CellCoord& cell, const Expr& formula,
                                     std::vector<std::string>& waiting) const {
  // One budget serves the whole registration, not each name. A definition of 60,000 nodes leaves
  // 40,000, so its second use gives a Name error.
  std::size_t budget = kNodeBudget;

  auto table_expr = [&](const TableDef& t, const StructRef& ref) -> Expr {
    const Sheet* s = sheet(t.sheet);
    if (!s || s->removed) return Expr::error(ErrorKind::Ref);
    auto r = t.resolve(ref, cell);
    if (!r) return Expr::error(r.error());
    return absolute_area(s->name, *r);
  };

  std::function<Expr(const Expr&, std::uint32_t)> expand;
  auto expand_entry = [&](const NameEntry* entry, std::uint32_t depth) -> Expr {
    if (!entry || depth >= kMaxNameDepth) return Expr::error(ErrorKind::Name);
    const std::size_t size = node_count(entry->expr);
    if (size > budget) {
      // Emptying the budget makes the definitions that follow fail too, instead of letting smaller
      // ones continue a tree that is already given up.
      budget = 0;
      return Expr::error(ErrorKind::Name);
    }
    budget -= size;
    const std::optional<Expr> moved = eval::name_definition_at(entry->expr, cell);
    return expand(moved ? *moved : entry->expr, depth + 1);
  };

  expand = [&](const Expr& e, std::uint32_t depth) -> Expr {
    if (!engine::uses_names(e)) return e;
    return engine::map_expr(e, [&](const Expr& node) -> std::optional<Expr> {
      if (const auto* n = node.as<Expr::Name>()) {
        // Tables are searched before defined names, so a table hides a name with the same
        // spelling.
        if (const TableDef* t = structured::find_table(tables_, n->name)) {
          StructRef whole;
          whole.table = t->name;
          // With no items and no column set, resolve takes the data rows across all columns,
          // without header or totals.
          return table_expr(*t, whole);
        }
        return expand_entry(lookup_name(n->name, cell.sheet), depth);
      }
      if (const auto* s = node.as<Expr::SheetName>()) {
        const std::optional<SheetId> id = sheet_id(s->sheet);
        if (!id) {
          waiting.push_back(s->sheet);
          return Expr::error(ErrorKind::Name);
        }
        // The name is looked up from the named sheet, not the formula's, so that sheet's own names
        // come first.
        return expand_entry(lookup_name(s->name, *id), depth);
      }
      if (const auto* ref = node.as<Expr::StructuredRef>()) {
        if (ref->table) {
          const TableDef* t = structured::find_table(tables_, *ref->table);
          if (!t) return Expr::error(ErrorKind::Ref);
          return table_expr(*t, *ref);
        }
        // A reference without a table name belongs to the table around the formula's cell, the
        // first in the list that contains it.
        for (const TableDef& t : tables_) {
          if (t.sheet == cell.sheet && cell.row >= t.top && cell.row <= t.bottom &&
              cell.col >= t.left && cell.col <= t.right) {
            return table_expr(t, *ref);
          }
        }
        return Expr::error(ErrorKind::Ref);
      }
      return std::nullopt;
    });
  };

  // Names go first because a definition may itself contain a 3-D span, which the pass below must
  // see.
  Expr out = expand(formula, 0);
  if (!engine::has_3d(out)) return out;
  return engine::map_expr(out, [&](const Expr& node) -> std::optional<Expr> {
    const auto* r = node.as<Reference>();
    if (!r || !r->sheet_end) return std::nullopt;
    if (auto span = engine::span_names(sheets_, sheet_order_, *r->sheet, *r->sheet_end)) {
      std::vector<Expr> args;
      args.reserve(span->size());
      for (std::string& name : *span) {
        Reference one;
        one.sheet = std::move(name);
        one.kind = r->kind;
        args.push_back(Expr::ref(std::move(one)));
      }
      // A span over three sheets becomes one call with three arguments, each the same range on its
      // own sheet.
      return Expr::call("_XLUNION", std::move(args));
    }
    // The span waits for whichever end is missing; its first sheet alone
    // stays a dependency meanwhile.
    if (!sheet_id(*r->sheet_end)) waiting.push_back(*r->sheet_end);
    // A missing first sheet is not added to waiting here, since the reference kept below still
    // carries its name.
    Reference first = *r;
    first.sheet_end.reset();
    return Expr::ref(std::move(first));
  });
}

}  // namespace engine_formula

// Table definitions in the engine: taking the caller's table list and
// re-registering exactly the formulas it can affect, table lookup, turning a
// table's structured references into plain references, and table renames
// inside formulas.
#include <algorithm>

#include "engine_formula/engine/engine.h"
#include "engine_formula/parser/structured_rewrite.h"
#include "engine_formula/value/text.h"

namespace engine_formula {

Recalc Engine::set_tables(std::vector<TableDef> tables) {
  if (tables == tables_) return Recalc{};
  engine::NameSet set;
  for (const TableDef& t : tables_) set.insert(value::fold_name(t.name));
  for (const TableDef& t : tables) set.insert(value::fold_name(t.name));
  tables_ = std::move(tables);

  std::vector<std::string> via_names;
  for (const NameEntry& n : names_) {
    if (engine::uses_tables(n.expr, set)) via_names.push_back(n.name);
  }
  std::vector<CellCoord> cells = name_users(via_names);
  // The registered formulas only (every stored formula is registered): a
  // table that grows by a row at each cell typed under it would otherwise
  // walk every constant of the book at each, the square of the rows typed.
  for (const CellCoord& cell : graph_.formula_cells()) {
    const Sheet* s = sheet(cell.sheet);
    const CellContent* content = s ? s->find_content(cell.row, cell.col) : nullptr;
    // A formula that does not hold its tree names no table.
    const auto* f = content ? content->stored_formula() : nullptr;
    const Expr* tree = f ? f->held_tree() : nullptr;
    if (tree && engine::uses_tables(*tree, set)) cells.push_back(cell);
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return reregister(std::move(cells));
}

const TableDef* Engine::table(std::string_view name) const {
  return structured::find_table(tables_, name);
}

Recalc Engine::table_refs_to_a1(std::string_view name) {
  const TableDef* found = table(name);
  if (!found) return Recalc{};
  const TableDef t = *found;
  const Sheet* home = sheet(t.sheet);
  const std::string home_name = home ? home->name : std::string();

  const transform::NodeRewrite rewrite = [&](const Expr& node,
                                             const CellCoord& at) -> std::optional<Expr> {
    StructRef ref;
    if (const auto* s = node.as<Expr::StructuredRef>()) {
      if (s->table) {
        if (!structured::same(*s->table, t.name)) return std::nullopt;
      } else if (!(at.sheet == t.sheet && at.row >= t.top && at.row <= t.bottom &&
                   at.col >= t.left && at.col <= t.right)) {
        return std::nullopt;
      }
      ref = *s;
    } else if (const auto* n = node.as<Expr::Name>()) {
      if (!structured::same(n->name, t.name)) return std::nullopt;
      ref.table = t.name;
    } else {
      return std::nullopt;
    }
    const auto r = t.resolve(ref, at);
    if (!r) return Expr::error(r.error());
    const bool relative_rows = ref.is_this_row();
    Reference out;
    if (at.sheet != t.sheet) out.sheet = home_name;
    if (r->r0 == r->r1 && r->c0 == r->c1) {
      out.kind = RangeKind::Cell{CellRef{r->c0, r->r0, true, !relative_rows}};
    } else {
      out.kind = RangeKind::Area{CellRef{r->c0, r->r0, true, !relative_rows},
                                 CellRef{r->c1, r->r1, true, !relative_rows}};
    }
    return Expr::ref(std::move(out));
  };
  return rewrite_formulas(false, SheetId{0}, rewrite);
}

Recalc Engine::rename_table_refs_in(bool one_sheet, SheetId id, std::string_view old_name,
                                    std::string_view new_name) {
  return rewrite_formulas(one_sheet, id,
                          structured::rename_table_rewrite(std::string(old_name),
                                                           std::string(new_name)));
}

}  // namespace engine_formula

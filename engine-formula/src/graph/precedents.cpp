// From a formula tree to its precedent list: references resolved to sheets,
// shaped into cells and ranges, each listed once.
#include <algorithm>

#include "engine_formula/ast/expr.h"
#include "engine_formula/graph/dependency_graph.h"

namespace engine_formula {

namespace graph {

std::vector<Precedent> precedents_of(const Expr& formula, const SheetResolver& sheets,
                                     SheetId own_sheet) {
  std::vector<Precedent> list;
  auto append = [&](Precedent p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(std::move(p));
  };
  for (const Reference* ref : formula.references()) {
    SheetId sheet = own_sheet;
    if (ref->sheet) {
      const auto id = sheets.sheet_id(*ref->sheet);
      if (!id) {
        append({Precedent::MissingSheet{*ref->sheet}});
        continue;
      }
      sheet = *id;
    }
    const auto& shape = ref->kind.shape;
    if (const auto* c = std::get_if<RangeKind::Cell>(&shape)) {
      append({Precedent::Cell{CellCoord{sheet, c->cell.row, c->cell.col}}});
    } else if (const auto* a = std::get_if<RangeKind::Area>(&shape)) {
      append({Precedent::Range{RangeRef(sheet, a->first.row, a->first.col, a->last.row, a->last.col)}});
    } else if (const auto* k = std::get_if<RangeKind::Cols>(&shape)) {
      append({Precedent::Range{RangeRef(sheet, 0, k->first, LAST_ROW, k->last)}});
    } else if (const auto* r = std::get_if<RangeKind::Rows>(&shape)) {
      append({Precedent::Range{RangeRef(sheet, r->first, 0, r->last, LAST_COL)}});
    }
  }
  return list;
}

}  // namespace graph

void DependencyGraph::set_formula(const CellCoord& cell, const Expr& formula,
                                  const SheetResolver& sheets, SheetId own_sheet) {
  set_precedents(cell, graph::precedents_of(formula, sheets, own_sheet));
}

}  // namespace engine_formula

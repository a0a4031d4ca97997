// From a formula tree to its precedent list: references resolved to sheets,
// shaped into cells and ranges, each listed once.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine_formula/ast/expr.h"
#include "engine_formula/graph/dependency_graph.h"

namespace engine_formula {

namespace graph {

namespace {

// The rows and columns a written reference spans, and its top-left cell.
struct Extent {
  std::uint32_t row = 0, col = 0;
  std::uint64_t rows = 1, cols = 1;
};

std::optional<Extent> extent_of(const Expr& e) {
  const Reference* ref = e.as<Reference>();
  if (!ref || ref->sheet_end) return std::nullopt;
  const auto& shape = ref->kind.shape;
  if (const auto* c = std::get_if<RangeKind::Cell>(&shape)) return Extent{c->cell.row, c->cell.col, 1, 1};
  if (const auto* a = std::get_if<RangeKind::Area>(&shape)) {
    return Extent{a->first.row, a->first.col, std::uint64_t{a->last.row} - a->first.row + 1,
                  std::uint64_t{a->last.col} - a->first.col + 1};
  }
  if (const auto* k = std::get_if<RangeKind::Cols>(&shape)) {
    return Extent{0, k->first, std::uint64_t{LAST_ROW} + 1, std::uint64_t{k->last} - k->first + 1};
  }
  if (const auto* r = std::get_if<RangeKind::Rows>(&shape)) {
    return Extent{r->first, 0, std::uint64_t{r->last} - r->first + 1, std::uint64_t{LAST_COL} + 1};
  }
  return std::nullopt;
}

// SUMIF and AVERAGEIF read their sum range from its top-left cell over the
// criteria range's size, whatever size the sum range is written with
// (SUMIF(B1:B28,"x",A1:A2) reads A1:A28): the cells read are the precedent.
// Each such call gives the resized sum range (on the sum range's sheet).
bool is_sum_if(const Expr::Call* call) {
  return call && call->args.size() == 3 && (call->name == "SUMIF" || call->name == "AVERAGEIF");
}

void resized_sum_ranges(const Expr& formula, std::vector<Reference>& out) {
  ast::for_each_node(formula, [&](const Expr& e) {
    const Expr::Call* call = e.as<Expr::Call>();
    if (!is_sum_if(call)) return;
    const auto criteria = extent_of(call->args[0]);
    const auto sums = extent_of(call->args[2]);
    if (!criteria || !sums || (criteria->rows == sums->rows && criteria->cols == sums->cols)) return;
    const std::uint64_t last_row = std::min<std::uint64_t>(sums->row + criteria->rows - 1, LAST_ROW);
    const std::uint64_t last_col = std::min<std::uint64_t>(sums->col + criteria->cols - 1, LAST_COL);
    Reference resized = *call->args[2].as<Reference>();
    resized.kind = RangeKind(RangeKind::Area{CellRef{sums->col, sums->row},
                                             CellRef{static_cast<std::uint32_t>(last_col),
                                                     static_cast<std::uint32_t>(last_row)}});
    out.push_back(std::move(resized));
  });
}

}  // namespace

std::vector<Precedent> precedents_of(const Expr& formula, const SheetResolver& sheets,
                                     SheetId own_sheet) {
  std::vector<Precedent> list;
  precedents_of(formula, sheets, own_sheet, list);
  return list;
}

void precedents_of(const Expr& formula, const SheetResolver& sheets, SheetId own_sheet,
                   std::vector<Precedent>& list) {
  list.clear();
  auto append = [&](Precedent p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(std::move(p));
  };
  auto add = [&](const Reference* ref) {
    SheetId sheet = own_sheet;
    if (ref->sheet) {
      const auto id = sheets.sheet_id(*ref->sheet);
      if (!id) {
        append({Precedent::MissingSheet{*ref->sheet}});
        return;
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
  };
  // The written references in tree order, then the resized sum ranges.
  bool sum_if = false;
  ast::for_each_node(formula, [&](const Expr& e) {
    if (const auto* ref = e.as<Reference>()) {
      add(ref);
    } else if (!sum_if) {
      sum_if = is_sum_if(e.as<Expr::Call>());
    }
  });
  // Only a formula calling SUMIF or AVERAGEIF can hold a sum range to resize.
  if (sum_if) {
    std::vector<Reference> resized;
    resized_sum_ranges(formula, resized);
    for (const Reference& r : resized) add(&r);
  }
}

}  // namespace graph

void DependencyGraph::set_formula(const CellCoord& cell, const Expr& formula,
                                  const SheetResolver& sheets, SheetId own_sheet) {
  graph::precedents_of(formula, sheets, own_sheet, scratch_);
  set_packed(cell, scratch_);
}

}  // namespace engine_formula

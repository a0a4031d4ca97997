// Structured references that follow table edits: one rewrite passed over the
// engine's formulas and names, and over the formula texts the workbook keeps
// itself (rules, validations, calculated columns, custom totals).
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine_formula/engine/names.h"
#include "engine_formula/parser/structured_rewrite.h"
#include "model_sheet/condfmt/rules.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace ef = engine_formula;
using tables::Table;

namespace {

// The text reprinted (without "=") only when the rewrite changed its tree; a
// text that does not parse stays as it is.
void rewrite_text(std::string& text, const CellCoord& at, const ef::transform::NodeRewrite& rewrite) {
  auto parsed = rules::parse_formula(text);
  if (!parsed) return;
  const ef::Expr rebuilt = ef::engine::map_expr(*parsed, [&](const ef::Expr& node) { return rewrite(node, at); });
  if (rebuilt == *parsed) return;
  text = rebuilt.to_string();
}

// A rule's position: the smallest first row and, apart, the smallest first
// column of its ranges; none without ranges.
std::optional<CellCoord> rule_position(SheetId sheet, const std::vector<CellRect>& ranges) {
  if (ranges.empty()) return std::nullopt;
  std::uint32_t row = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t col = row;
  for (const CellRect& r : ranges) {
    row = std::min(row, r.r0);
    col = std::min(col, r.c0);
  }
  return CellCoord{sheet, row, col};
}

template <class Rule>
void rewrite_rule(Rule& rule, const CellCoord& at, const ef::transform::NodeRewrite& rewrite) {
  rule.visit_formulas([&](std::string& text) {
    rewrite_text(text, at, rewrite);
    return true;
  });
}

}  // namespace

Recalc Workbook::rewrite_table_refs(const ef::transform::NodeRewrite& rewrite) {
  Recalc out = engine.rewrite_formulas_with(rewrite);
  const std::vector<SheetId> order(engine.sheet_order().begin(), engine.sheet_order().end());
  for (SheetId sheet : order) {
    if (!engine.sheet_name(sheet) || sheet.id >= sheets_.size()) continue;
    SheetData& data = sheets_[sheet.id];
    for (CfRule& rule : data.cf_rules)
      if (auto at = rule_position(sheet, rule.ranges)) rewrite_rule(rule.kind, *at, rewrite);
    for (DataValidation& v : data.validations)
      if (auto at = rule_position(sheet, v.ranges)) rewrite_rule(v.kind, *at, rewrite);
    if (data.tables.empty()) continue;
    std::vector<Table> list = data.tables.to_vector();
    for (Table& t : list) {
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        tables::TableColumn& c = t.columns[i];
        const auto col = static_cast<std::uint32_t>(t.c0 + i);
        if (c.calculated_formula)
          rewrite_text(*c.calculated_formula, CellCoord{sheet, t.r0 + (t.header_row ? 1u : 0u), col}, rewrite);
        if (c.totals)
          if (auto* custom = std::get_if<tables::totals_cell::Custom>(&*c.totals))
            rewrite_text(custom->formula, CellCoord{sheet, t.r1, col}, rewrite);
      }
    }
    // An unchanged list keeps its shared buffer.
    if (list != data.tables.get()) data.tables = tables::TableList(std::move(list));
  }
  return out;
}

Recalc Workbook::rename_table_refs(std::string_view old_name, std::string_view new_name) {
  return rewrite_table_refs(ef::structured::rename_table_rewrite(std::string(old_name), std::string(new_name)));
}

Recalc Workbook::rename_table_column_refs(std::string_view table, std::string_view old_name,
                                          std::string_view new_name) {
  const ef::TableDef* def = engine.table(table);
  if (!def) return {};
  ef::TableDef copy = *def;
  return rewrite_table_refs(
      ef::structured::rename_column_rewrite(std::move(copy), std::string(old_name), std::string(new_name)));
}

Recalc Workbook::delete_table_column_refs(std::string_view table, std::span<const std::string> deleted) {
  if (deleted.empty()) return {};
  const ef::TableDef* def = engine.table(table);
  if (!def) return {};
  ef::TableDef copy = *def;
  return rewrite_table_refs(ef::structured::delete_columns_rewrite(
      std::move(copy), std::vector<std::string>(deleted.begin(), deleted.end())));
}

// One pass for all the tables: a structured reference names one table (by
// name, or by the formula's place inside it, and tables do not overlap), so
// handing each node to that table's rewrite alone gives what a pass per
// table would, without a pass over every formula per table.
Recalc Workbook::delete_tables_column_refs(std::span<const TableColumnsRemoved> removed) {
  struct Deleting {
    ef::TableDef def;
    ef::transform::NodeRewrite rewrite;
  };
  std::vector<Deleting> deleting;
  for (const TableColumnsRemoved& r : removed) {
    if (r.columns.empty()) continue;
    const ef::TableDef* def = engine.table(r.table);
    if (!def) continue;
    deleting.push_back(Deleting{*def, ef::structured::delete_columns_rewrite(*def, r.columns)});
  }
  if (deleting.empty()) return {};
  if (deleting.size() == 1) return rewrite_table_refs(deleting[0].rewrite);
  std::unordered_map<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < deleting.size(); ++i)
    by_name.try_emplace(ef::value::fold_name(deleting[i].def.name), i);
  return rewrite_table_refs([&](const ef::Expr& node, const CellCoord& at) -> std::optional<ef::Expr> {
    const auto* ref = node.as<ef::Expr::StructuredRef>();
    if (!ref) return std::nullopt;
    if (ref->table) {
      const auto it = by_name.find(ef::value::fold_name(*ref->table));
      return it == by_name.end() ? std::nullopt : deleting[it->second].rewrite(node, at);
    }
    for (const Deleting& d : deleting)
      if (d.def.is_referenced_by(*ref, at)) return d.rewrite(node, at);
    return std::nullopt;
  });
}

}  // namespace model_sheet

// Table commands (column renames and table styles included), with their
// restore. The family receives the whole command: the restore of a sheet's
// table list and the column rename are applied here; the kinds whose own
// steps are not built yet refuse and change nothing.
#include "calc_core/command/tables.h"
#include "document/before_states.h"
#include "document/follow_up.h"
#include "document/handlers/pending.h"
#include "document/handlers/table_ops.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace {

using table_ops::Table;

Result restore_tables(CalcDocument& doc, const RestoreTables& cmd) {
  const SheetId sheet{cmd.sheet};
  // A list kept for a sheet deleted since has nothing left to restore: an
  // undo of a sheet copy deletes the copy before its tables' restore runs.
  if (!doc.workbook.engine.sheet_name(sheet)) {
    if (cmd.tables.empty()) return table_ops::empty_result();
    return std::unexpected(CalcError::unknown_sheet(sheet));
  }
  model_sheet::tables::TableList was = doc.workbook.tables(sheet);
  auto recalc = doc.workbook.set_tables(sheet, cmd.tables.to_vector());
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  Applied out;
  out.patch = doc.content_patch(std::span<const CellCoord>{}, *recalc);
  out.patch.sheets = doc.sheet_infos();
  out.inverse = inverse::restore_tables(sheet, std::move(was));
  return out;
}

Result rename_table_column(CalcDocument& doc, const RenameTableColumn& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, table] = *found;
  if (cmd.index >= table.columns.size()) return std::unexpected(CalcError::invalid_range());
  std::string old_name = table.columns[cmd.index].name;
  const std::string table_name = table.name;
  table.columns[cmd.index].name = cmd.name;
  // Checked before any formula is rewritten: a name the table refuses
  // (empty, or another column's) leaves every formula as it was.
  if (auto ok = table.check(); !ok) return std::unexpected(CalcError(std::move(ok.error())));

  std::vector<before::SheetRules> rules = before::rules_state(doc);
  const Recalc recalc = doc.workbook.rename_table_column_refs(table_name, old_name, cmd.name);
  std::vector<SheetId> rule_sheets;
  // Renaming back rewrites the rules again, so their restores are not kept.
  (void)before::rules_changed(doc, std::move(rules), rule_sheets);

  // The rewrite reached this table's own calculated and totals formulas.
  if (std::optional<model_sheet::TableHit> now = doc.workbook.table(cmd.id)) {
    const std::size_t n = std::min(now->table->columns.size(), table.columns.size());
    for (std::size_t k = 0; k < n; ++k) {
      table.columns[k].calculated_formula = now->table->columns[k].calculated_formula;
      table.columns[k].totals = now->table->columns[k].totals;
    }
  }
  auto stored = table_ops::set_table(doc, sheet, std::move(table));
  if (!stored) {
    (void)doc.workbook.rename_table_column_refs(table_name, cmd.name, old_name);
    return std::unexpected(std::move(stored.error()));
  }
  Applied out = std::move(*stored);
  std::vector<CalcCommand> back;
  back.push_back(inverse::rename_table_column(cmd.id, cmd.index, std::move(old_name)));
  inverse::prepend(out.inverse, std::move(back));
  out.patch.merge(doc.content_patch(std::span<const CellCoord>{}, recalc));
  for (SheetId s : rule_sheets) follow_up::add_sheet(out.patch.cf_sheets, s);
  return out;
}

}  // namespace

Result table_cmd(CalcDocument& doc, const CalcCommand& command) {
  switch (command.kind()) {
    case CommandKind::RestoreTables: return restore_tables(doc, command.get<RestoreTables>());
    case CommandKind::RenameTableColumn: return rename_table_column(doc, command.get<RenameTableColumn>());
    default: return refuse(command);
  }
}

}  // namespace calc_core::handlers

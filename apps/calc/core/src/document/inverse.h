// The one place where the document builds its inverse commands from the
// states it recorded, and joins the inverses of a command's steps.
#pragma once

#include <optional>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/command/pivots.h"
#include "calc_core/command/restore.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {
struct Applied;
}

namespace calc_core::inverse {

// restoreCells {sheet, cells}: the entries in recording order.
CalcCommand restore_cells(engine_formula::SheetId sheet, std::vector<RestoredCell> cells);
// The restores that put a whole list of sheet objects (or a workbook-wide
// list) back. The names, annotations, tables, rules and validations restores
// carry their lists; the other kinds carry no members until their areas
// give them, so until then the command names its kind only and its handler
// refuses it.
CalcCommand restore_cf_rules(engine_formula::SheetId sheet, std::vector<model_sheet::CfRule> rules);
CalcCommand restore_validations(engine_formula::SheetId sheet, std::vector<model_sheet::DataValidation> list);
CalcCommand restore_charts(engine_formula::SheetId sheet, std::vector<model_sheet::ChartObject> charts);
CalcCommand set_sparkline_groups(engine_formula::SheetId sheet, std::vector<model_sheet::SparklineGroup> groups);
CalcCommand restore_tables(engine_formula::SheetId sheet, model_sheet::tables::TableList tables);
CalcCommand restore_names(std::vector<model_sheet::DefinedName> names);
// The annotations restore carries only the lists given.
CalcCommand restore_annotations(engine_formula::SheetId sheet,
                                std::optional<model_sheet::SharedList<model_sheet::annotations::Note>> notes,
                                std::optional<model_sheet::SharedList<model_sheet::Thread>> threads,
                                std::optional<model_sheet::SharedList<model_sheet::annotations::Hyperlink>> links);
CalcCommand restore_persons(std::vector<model_sheet::Person> persons);
// restorePivots {caches, sheets}: the pivot snapshot whole; the caches share
// their items and records with the lists they were taken from.
CalcCommand restore_pivots(std::vector<model_sheet::PivotCache> caches, std::vector<SheetPivots> sheets);
// restoreSlicers {caches, sheets} of a whole slicer state.
CalcCommand restore_slicers(model_sheet::slicer::SlicerState state);
// renameTableColumn {id, index, name}.
CalcCommand rename_table_column(std::uint32_t id, std::uint32_t index, std::string name);

// compound {commands}, applied in list order.
CalcCommand compound(std::vector<CalcCommand> commands);
// The commands of a compound, null for any other command.
const std::vector<CalcCommand>* compound_commands(const CalcCommand& command);

// The four ways of joining inverses to an inverse `into`:
// append: `into` becomes a compound of its own commands (a compound's taken
// flat, another command as itself, none when absent) followed by `list`;
// nothing changes for an empty list.
void append(std::optional<CalcCommand>& into, std::vector<CalcCommand> list);
// prepend: as append with `list` first.
void prepend(std::optional<CalcCommand>& into, std::vector<CalcCommand> list);
// after: [into] followed by `list`, `into` left out when absent (and, with
// `drop_empty_compound`, when it is a compound without commands); one
// command stands alone, more form a compound. `into` itself is not taken
// apart.
void after(std::optional<CalcCommand>& into, std::vector<CalcCommand> list, bool drop_empty_compound);
// chain: the nested step's patch is merged into the accumulated one and its
// inverse, when present, is prepended.
void chain(Applied& into, Applied nested);
// The same, whole or not at all, for a step the caller still holds: should
// it run out of memory, `nested` keeps its inverse, for the caller to undo
// the step with, and `into` its own.
void chain_kept(Applied& into, Applied& nested);

}  // namespace calc_core::inverse

// Inverse commands built from recorded states, and the joins of inverses.
#include "inverse.h"

#include "calc_core/command/compound.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/pending/sparklines.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/rules.h"
#include "calc_core/command/tables.h"
#include "calc_core/document/document.h"

namespace calc_core::inverse {

CalcCommand restore_cells(engine_formula::SheetId sheet, std::vector<RestoredCell> cells) {
  return CalcCommand{RestoreCells{sheet.id, std::move(cells)}};
}

CalcCommand restore_cf_rules(engine_formula::SheetId sheet, std::vector<model_sheet::CfRule> rules) {
  return CalcCommand{RestoreCfRules{sheet.id, std::move(rules)}};
}
CalcCommand restore_validations(engine_formula::SheetId sheet, std::vector<model_sheet::DataValidation> list) {
  return CalcCommand{RestoreValidations{sheet.id, std::move(list)}};
}
CalcCommand restore_charts(engine_formula::SheetId sheet, std::vector<model_sheet::ChartObject> charts) {
  return CalcCommand{RestoreCharts{sheet.id, std::move(charts)}};
}
CalcCommand set_sparkline_groups(engine_formula::SheetId sheet, std::vector<model_sheet::SparklineGroup> groups) {
  return CalcCommand{SetSparklineGroups{sheet.id, std::move(groups)}};
}
CalcCommand restore_tables(engine_formula::SheetId sheet, model_sheet::tables::TableList tables) {
  return CalcCommand{RestoreTables{sheet.id, std::move(tables)}};
}
// Unlike the sheet restores, this one converts its input: each recorded name goes through
// NameDef::from_model, in list order, so the model's form of a name never enters the command. An
// empty list still gives a command, one that carries no names.
CalcCommand restore_names(std::vector<model_sheet::DefinedName> names) {
  RestoreNames out;
  out.names.reserve(names.size());
  for (const model_sheet::DefinedName& n : names) out.names.push_back(calc_core::names::NameDef::from_model(n));
  return CalcCommand{std::move(out)};
}
// An absent list and an empty one stay distinct here: nullopt reaches the command as nullopt,
// while a present but empty list is carried as a list with no entries.
CalcCommand restore_annotations(engine_formula::SheetId sheet,
                                std::optional<model_sheet::SharedList<model_sheet::annotations::Note>> notes,
                                std::optional<model_sheet::SharedList<model_sheet::Thread>> threads,
                                std::optional<model_sheet::SharedList<model_sheet::annotations::Hyperlink>> links) {
  return CalcCommand{RestoreAnnotations{sheet.id, std::move(notes), std::move(threads), std::move(links)}};
}
CalcCommand restore_persons(std::vector<model_sheet::Person> persons) {
  return CalcCommand{RestorePersons{std::move(persons)}};
}
CalcCommand restore_pivots(std::vector<model_sheet::PivotCache> caches, std::vector<SheetPivots> sheets) {
  return CalcCommand{RestorePivots{std::move(caches), std::move(sheets)}};
}
// Takes the state apart: the caches move as one list, and each (sheet, list) pair becomes a
// SheetSlicers entry in the same order, with the sheet reduced to its raw id.
CalcCommand restore_slicers(model_sheet::slicer::SlicerState state) {
  RestoreSlicers out;
  out.caches = std::move(state.caches);
  out.sheets.reserve(state.sheets.size());
  for (auto& [sheet, list] : state.sheets) out.sheets.push_back(SheetSlicers{sheet.id, std::move(list)});
  return CalcCommand{std::move(out)};
}
CalcCommand rename_table_column(std::uint32_t id, std::uint32_t index, std::string name) {
  return CalcCommand{RenameTableColumn{id, index, std::move(name)}};
}

CalcCommand compound(std::vector<CalcCommand> commands) {
  return CalcCommand{Compound{std::move(commands)}};
}

// The pointer leads into the command itself, so it is good only while that command lives and keeps
// its value. A compound without commands gives a pointer to an empty vector, not null.
const std::vector<CalcCommand>* compound_commands(const CalcCommand& command) {
  const auto* c = command.get_if<Compound>();
  return c ? &c->commands : nullptr;
}

// Both allocate all they need before `into` is taken apart, so that a
// failure to allocate leaves it whole for the rollback that follows.
void append(std::optional<CalcCommand>& into, std::vector<CalcCommand> list) {
  // Leaves an absent inverse absent and a lone command unwrapped, where going on would turn either
  // into a compound.
  if (list.empty()) return;
  if (auto* c = into ? into->get_if<Compound>() : nullptr) {
    // The one allocation on this path; the pushes below stay within the reserved capacity. With
    // [A, B] held and [C] given, room for 3 is made and the result is [A, B, C].
    c->commands.reserve(c->commands.size() + list.size());
    for (CalcCommand& m : list) c->commands.push_back(std::move(m));
    return;
  }
  CalcCommand whole = compound({});
  std::vector<CalcCommand>& all = whole.get_if<Compound>()->commands;
  // The extra slot is for the command already held: a lone A with [B, C] reserves 3 and gives [A,
  // B, C], while an absent one reserves 2.
  all.reserve(list.size() + (into ? 1 : 0));
  if (into) all.push_back(std::move(*into));
  for (CalcCommand& m : list) all.push_back(std::move(m));
  into = std::move(whole);
}

void prepend(std::optional<CalcCommand>& into, std::vector<CalcCommand> list) {
  if (list.empty()) return;
  if (auto* c = into ? into->get_if<Compound>() : nullptr) {
    // Here `list` is the vector that grows, since its commands come first: [A, B] given before a
    // held [C, D] reserves 4, takes C and D at its end and then replaces the compound's own
    // vector.
    list.reserve(list.size() + c->commands.size());
    for (CalcCommand& m : c->commands) list.push_back(std::move(m));
    c->commands = std::move(list);
    return;
  }
  CalcCommand whole = compound({});
  list.reserve(list.size() + (into ? 1 : 0));
  // The held command goes last, behind the whole of `list`; by now both the new compound and the
  // room in `list` exist.
  if (into) list.push_back(std::move(*into));
  whole.get_if<Compound>()->commands = std::move(list);
  into = std::move(whole);
}

// Differs from append in nesting: a held compound [A, B] followed by [C] becomes [[A, B], C],
// where append would give [A, B, C].
void after(std::optional<CalcCommand>& into, std::vector<CalcCommand> list, bool drop_empty_compound) {
  const std::vector<CalcCommand>* inner = into ? compound_commands(*into) : nullptr;
  // False for an absent inverse, and for an empty compound when the caller asked to drop it.
  // Without that flag an empty compound counts as a command and keeps its place in front.
  const bool kept = into && !(drop_empty_compound && inner && inner->empty());
  if (list.empty()) {
    // With nothing to add, a kept inverse stays exactly as it is, without a wrapper; a dropped
    // empty compound becomes no inverse at all.
    if (!kept) into.reset();
    return;
  }
  if (!kept && list.size() == 1) {
    into = std::move(list.front());
    return;
  }
  // As append and prepend: allocated before `into` moves.
  CalcCommand whole = compound({});
  std::vector<CalcCommand>& all = whole.get_if<Compound>()->commands;
  all.reserve(list.size() + (kept ? 1 : 0));
  if (kept) all.push_back(std::move(*into));
  for (CalcCommand& c : list) all.push_back(std::move(c));
  into = std::move(whole);
}

void chain_kept(Applied& into, Applied& nested) {
  into.patch.merge(std::move(nested.patch));
  if (!nested.inverse) return;
  // Everything the join needs is allocated before either inverse moves.
  if (auto* c = into.inverse ? into.inverse->get_if<Compound>() : nullptr) {
    // Built as a separate vector so that the accumulated commands stay in place until the room for
    // all of them has been obtained.
    std::vector<CalcCommand> list;
    list.reserve(c->commands.size() + 1);
    list.push_back(std::move(*nested.inverse));
    for (CalcCommand& m : c->commands) list.push_back(std::move(m));
    c->commands = std::move(list);
  } else {
    CalcCommand whole = compound({});
    std::vector<CalcCommand> list;
    list.reserve(2);
    // A compound applies its commands in list order, so the later step has to be undone first.
    // With A undoing step 1 and B undoing step 2, the result is [B, A]. If nothing was held, B
    // still ends up in a compound, of one command.
    list.push_back(std::move(*nested.inverse));
    if (into.inverse) list.push_back(std::move(*into.inverse));
    whole.get_if<Compound>()->commands = std::move(list);
    into.inverse = std::move(whole);
  }
  // Moving out of an optional leaves it engaged, so without this reset the caller would still see
  // an inverse in `nested` and could take the step for one not yet joined.
  nested.inverse.reset();
}

void chain(Applied& into, Applied nested) { chain_kept(into, nested); }

}  // namespace calc_core::inverse

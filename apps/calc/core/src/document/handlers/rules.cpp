// Conditional-format rule and data-validation commands, with their restores.
// Each kind checks its sheet (and its rectangle), runs one workbook list
// operation, and answers the inverse with the patch {cfSheets: [sheet]};
// a refused operation leaves both lists as they were.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calc_core/command/rules.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace {

// Moves the model error out of a refused workbook result and wraps it as CalcError. r must hold an
// error, and its content is spent afterwards. A template, because the workbook calls here return
// results with different value types.
template <class T>
std::unexpected<CalcError> failed(std::expected<T, model_sheet::Error>& r) {
  return std::unexpected(CalcError(std::move(r.error())));
}

// Builds the success answer. The patch names only the sheet whose lists changed and carries no
// rules itself, so call this only once the workbook operation has gone through.
Result done(SheetId sheet, CalcCommand inverse) {
  Applied out;
  out.inverse = std::move(inverse);
  out.patch.cf_sheets.push_back(sheet);
  return out;
}

// Copies the rules out of the workbook. The span owns nothing, so a list meant to outlive the next
// change has to be a vector of its own.
std::vector<model_sheet::CfRule> rules_of(const CalcDocument& doc, SheetId sheet) {
  std::span<const model_sheet::CfRule> list = doc.workbook.cf_rules(sheet);
  return {list.begin(), list.end()};
}
std::vector<model_sheet::DataValidation> validations_of(const CalcDocument& doc, SheetId sheet) {
  std::span<const model_sheet::DataValidation> list = doc.workbook.validations(sheet);
  return {list.begin(), list.end()};
}

Result add_cf_rule(CalcDocument& doc, const AddCfRule& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto id = doc.workbook.add_cf_rule(*sheet, cmd.rule);
  if (!id) return failed(id);
  // The inverse uses the id the workbook returned, not one read from cmd.rule: if the call answers
  // 7, undo is RemoveCfRule with id 7.
  return done(*sheet, CalcCommand{RemoveCfRule{cmd.sheet, *id}});
}

Result update_cf_rule(CalcDocument& doc, const UpdateCfRule& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // The call hands back the rule as it stood before, so the same command kind carrying that old
  // rule is the undo.
  auto was = doc.workbook.update_cf_rule(*sheet, cmd.rule);
  if (!was) return failed(was);
  return done(*sheet, CalcCommand{UpdateCfRule{cmd.sheet, std::move(*was)}});
}

Result remove_cf_rule(CalcDocument& doc, const RemoveCfRule& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // The removed rule keeps its id and its former place, so adding it back
  // puts it where it was.
  auto was = doc.workbook.remove_cf_rule(*sheet, cmd.id);
  if (!was) return failed(was);
  return done(*sheet, CalcCommand{AddCfRule{cmd.sheet, std::move(*was)}});
}

Result reorder_cf_rule(CalcDocument& doc, const ReorderCfRule& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Returns the place the rule held before the move. A rule taken from priority 3 to 1 gives 3
  // here, and the inverse moves the same id back to 3.
  auto place = doc.workbook.move_cf_rule(*sheet, cmd.id, cmd.priority);
  if (!place) return failed(place);
  return done(*sheet, CalcCommand{ReorderCfRule{cmd.sheet, cmd.id, *place}});
}

Result clear_cf(CalcDocument& doc, const ClearCf& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Taken before either branch touches the list. Both branches share this whole-list inverse, so
  // undo does not depend on how a cut treated each single rule.
  std::vector<model_sheet::CfRule> was = rules_of(doc, *sheet);
  if (cmd.range) {
    const Rect& r = *cmd.range;
    // The rectangle is checked against the sheet first; a bad one returns here with the rules
    // untouched.
    auto range = doc.range(*sheet, r.r0, r.c0, r.r1, r.c1);
    if (!range) return std::unexpected(std::move(range.error()));
    auto cut = doc.workbook.clear_cf(*range);
    if (!cut) return failed(cut);
  } else {
    // Without a rectangle the whole list is replaced by an empty one.
    auto set = doc.workbook.set_cf_rules(*sheet, {});
    if (!set) return failed(set);
  }
  return done(*sheet, inverse::restore_cf_rules(*sheet, std::move(was)));
}

Result set_validation(CalcDocument& doc, const SetValidation& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Unlike the single-rule commands, undo here puts back the full list, so it must be copied
  // before the new validation goes in.
  std::vector<model_sheet::DataValidation> was = validations_of(doc, *sheet);
  auto set = doc.workbook.set_validation(*sheet, cmd.validation);
  if (!set) return failed(set);
  return done(*sheet, inverse::restore_validations(*sheet, std::move(was)));
}

Result remove_validation(CalcDocument& doc, const RemoveValidation& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const Rect& r = cmd.range;
  auto range = doc.range(*sheet, r.r0, r.c0, r.r1, r.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  // Copied after the rectangle check, so a refused range costs no copy, but before the cut that
  // changes the list.
  std::vector<model_sheet::DataValidation> was = validations_of(doc, *sheet);
  auto cut = doc.workbook.remove_validation(*range);
  if (!cut) return failed(cut);
  return done(*sheet, inverse::restore_validations(*sheet, std::move(was)));
}

// The inverse is again a restore, holding the list just replaced. If A gives way to B, the inverse
// holds A; running that one yields an inverse holding B, so undo and redo swap the two lists.
Result restore_cf_rules(CalcDocument& doc, const RestoreCfRules& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  std::vector<model_sheet::CfRule> was = rules_of(doc, *sheet);
  auto set = doc.workbook.set_cf_rules(*sheet, cmd.rules);
  if (!set) return failed(set);
  return done(*sheet, inverse::restore_cf_rules(*sheet, std::move(was)));
}

Result restore_validations(CalcDocument& doc, const RestoreValidations& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  std::vector<model_sheet::DataValidation> was = validations_of(doc, *sheet);
  // cmd is const, so its list is not moved from and the command can be run again.
  auto set = doc.workbook.set_validations(*sheet, cmd.validations);
  if (!set) return failed(set);
  return done(*sheet, inverse::restore_validations(*sheet, std::move(was)));
}

}  // namespace

// Sole entry point outside the unnamed namespace. Each case must ask get for the type that matches
// its kind, since the handlers take the concrete command.
Result rules_cmd(CalcDocument& doc, const CalcCommand& command) {
  switch (command.kind()) {
    case CommandKind::AddCfRule: return add_cf_rule(doc, command.get<AddCfRule>());
    case CommandKind::UpdateCfRule: return update_cf_rule(doc, command.get<UpdateCfRule>());
    case CommandKind::RemoveCfRule: return remove_cf_rule(doc, command.get<RemoveCfRule>());
    case CommandKind::ReorderCfRule: return reorder_cf_rule(doc, command.get<ReorderCfRule>());
    case CommandKind::ClearCf: return clear_cf(doc, command.get<ClearCf>());
    case CommandKind::SetValidation: return set_validation(doc, command.get<SetValidation>());
    case CommandKind::RemoveValidation: return remove_validation(doc, command.get<RemoveValidation>());
    case CommandKind::RestoreCfRules: return restore_cf_rules(doc, command.get<RestoreCfRules>());
    case CommandKind::RestoreValidations: return restore_validations(doc, command.get<RestoreValidations>());
    // The router sends no other kind here; one that came anyway changes nothing.
    default: return refuse(command);
  }
}

}  // namespace calc_core::handlers

// The rule commands through the document: a table of command texts on a
// small fixture → the sheet's rule and validation lists afterwards (ids and
// priorities, validation ranges) with the patch, or the error's code and
// text with nothing changed; undo and redo cycles of every kind; the rules
// comparison adding restores only for the lists that changed; rules carried
// by pastes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "before_states.h"
#include "calc_core/dispatch/error.h"
#include "calc_core/document/rule_queries.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::command;
using testing::json;

// Sheet 0 holds rules with ids 2 (A1:A10) and 7 (B1:B10) and a whole-number
// validation over C1:C10; sheet 1 has neither.
CalcDocument fixture() {
  // The ids 2 and 7 are given, not assigned, and leave a gap between them. A rule added without an
  // id gets 8, one past the highest, so the tests can tell that from filling the gap or counting
  // the rules.
  CalcDocument doc;
  EXPECT_TRUE(doc.workbook.add_sheet("Two"));
  // Each command is applied to the document the one before it left, so the two rules arrive in
  // priority order and already stand at 1 and 2.
  for (const char* text : {
           R"({"type":"addCfRule","sheet":0,"rule":{"id":2,"ranges":[[0,0,9,0]],"priority":1,"kind":{"type":"containsErrors"}}})",
           R"({"type":"addCfRule","sheet":0,"rule":{"id":7,"ranges":[[0,1,9,1]],"priority":2,"kind":{"type":"duplicateValues"}}})",
           R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[0,2,9,2]],"kind":{"type":"whole","op":"greaterThan","f1":"0"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}})",
       }) {
    auto done = doc.apply(command(text));
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and would
    // not compile in a function that returns a document.
    EXPECT_TRUE(done) << text << ": " << (done ? "" : done.error().to_string());
  }
  return doc;
}

// "id@priority:ranges ..." of each rule, then "| ranges ..." of each validation.
std::string lists(const CalcDocument& doc, std::uint32_t sheet = 0) {
  // A rule ends with a space and a validation begins with one, so the fixture reads "2@1:[0,0,9,0]
  // 7@2:[0,1,9,1] | [0,2,9,2]", a sheet without rules starts with "|", and one without validations
  // ends with it.
  std::string out;
  // The ranges of one entry are joined without a space. That tells one split entry from two:
  // "[0,2,3,2][5,2,9,2] [4,2,4,3]" is a validation with row 4 cut out of it, followed by a second
  // validation.
  auto rects = [&](const std::vector<engine_formula::CellRect>& rs) {
    for (const auto& r : rs) out += fmt::format("[{},{},{},{}]", r.r0, r.c0, r.r1, r.c1);
  };
  // The rules are written in the order the workbook hands them out, not sorted here, so an
  // expected string pins the list order as well as the priority numbers.
  for (const model_sheet::CfRule& r : doc.workbook.cf_rules(SheetId{sheet})) {
    out += fmt::format("{}@{}:", r.id, r.priority);
    rects(r.ranges);
    out += ' ';
  }
  out += '|';
  for (const model_sheet::DataValidation& v : doc.workbook.validations(SheetId{sheet})) {
    out += ' ';
    rects(v.ranges);
  }
  return out;
}

// Both lists of every sheet in full, for the cycles.
std::string rule_state(const CalcDocument& doc) {
  // The lists are written as JSON because lists() leaves out the kind, the flags and the messages;
  // a change in one of those shows only here. One line per sheet in sheet order keeps a rule on
  // the wrong sheet visible too.
  std::string out;
  for (SheetId s : doc.workbook.engine.sheet_order()) {
    std::span<const model_sheet::CfRule> r = doc.workbook.cf_rules(s);
    std::span<const model_sheet::DataValidation> v = doc.workbook.validations(s);
    out += json(std::vector<model_sheet::CfRule>(r.begin(), r.end())) +
           json(std::vector<model_sheet::DataValidation>(v.begin(), v.end())) + "\n";
  }
  return out;
}

// The form of the expectation picks the check. Besides the two forms named below there is a third:
// text starting with "sheet " marks a command aimed at sheet 1, whose expected list stands in the
// test itself.
struct Case {
  const char* text;
  const char* expect;  // lists() after, or "code: message"
};

// Wanted priorities are brought into range: 0 becomes 1, 99 becomes 3 with three rules, and 40
// becomes 2 with two. Clearing [0,0,4,1] cuts rows 0 to 4 out of both rules and leaves rows 5 to
// 9. The size limit is tested at its edge: 1048576 rows by 4 columns and 2048 by 2048 are both
// exactly 4194304 cells and pass, while a fifth column or one more row is refused. A restored rule
// with id 0 beside id 4 is given 5.
const Case kCases[] = {
    {R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,3,0,3]],"priority":0,"kind":{"type":"containsBlanks"}}})",
     "8@1:[0,3,0,3] 2@2:[0,0,9,0] 7@3:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,3,0,3]],"priority":99,"kind":{"type":"containsBlanks"}}})",
     "2@1:[0,0,9,0] 7@2:[0,1,9,1] 8@3:[0,3,0,3] | [0,2,9,2]"},
    {R"({"type":"addCfRule","sheet":0,"rule":{"id":5,"ranges":[[0,3,0,3]],"priority":2,"kind":{"type":"containsBlanks"}}})",
     "2@1:[0,0,9,0] 5@2:[0,3,0,3] 7@3:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"addCfRule","sheet":1,"rule":{"ranges":[[0,3,0,3]],"kind":{"type":"containsBlanks"}}})", "sheet 1"},
    {R"({"type":"addCfRule","sheet":0,"rule":{"id":7,"ranges":[[0,3,0,3]],"kind":{"type":"containsBlanks"}}})",
     "invalid_rule: invalid rule: duplicate rule id 7"},
    {R"({"type":"addCfRule","sheet":9,"rule":{"ranges":[[0,3,0,3]],"kind":{"type":"containsBlanks"}}})",
     "unknown_sheet: unknown sheet 9"},
    {R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[],"kind":{"type":"containsBlanks"}}})",
     "invalid_rule: invalid rule: a rule needs at least one range"},
    {R"({"type":"updateCfRule","sheet":0,"rule":{"id":2,"ranges":[[4,4,5,5]],"priority":0,"kind":{"type":"containsBlanks"}}})",
     "2@1:[4,4,5,5] 7@2:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"updateCfRule","sheet":0,"rule":{"id":2,"ranges":[[4,4,5,5]],"priority":5,"kind":{"type":"containsBlanks"}}})",
     "7@1:[0,1,9,1] 2@2:[4,4,5,5] | [0,2,9,2]"},
    {R"({"type":"updateCfRule","sheet":0,"rule":{"id":3,"ranges":[[4,4,5,5]],"kind":{"type":"containsBlanks"}}})",
     "unknown_rule: unknown rule 3"},
    {R"({"type":"removeCfRule","sheet":0,"id":2})", "7@1:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"removeCfRule","sheet":0,"id":0})", "unknown_rule: unknown rule 0"},
    {R"({"type":"reorderCfRule","sheet":0,"id":7,"priority":0})", "7@1:[0,1,9,1] 2@2:[0,0,9,0] | [0,2,9,2]"},
    {R"({"type":"reorderCfRule","sheet":0,"id":2,"priority":40})", "7@1:[0,1,9,1] 2@2:[0,0,9,0] | [0,2,9,2]"},
    {R"({"type":"reorderCfRule","sheet":0,"id":8,"priority":1})", "unknown_rule: unknown rule 8"},
    {R"({"type":"clearCf","sheet":0})", "| [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":null})", "| [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":[0,0,9,0]})", "7@1:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":[0,0,4,1]})", "2@1:[5,0,9,0] 7@2:[5,1,9,1] | [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":[500,500,600,600]})",
     "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":[5,0,4,0]})", "invalid_range: invalid range"},
    {R"({"type":"clearCf","sheet":0,"range":[0,0,0,16384]})", "invalid_range: invalid range"},
    {R"({"type":"clearCf","sheet":0,"range":[0,0,1048575,3]})", "| [0,2,9,2]"},
    {R"({"type":"clearCf","sheet":0,"range":[0,0,1048575,4]})",
     "range_too_large: range has more than 4194304 cells"},
    {R"({"type":"clearCf","sheet":4})", "unknown_sheet: unknown sheet 4"},
    {R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[4,2,4,3]],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}})",
     "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [0,2,3,2][5,2,9,2] [4,2,4,3]"},
    {R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[0,2,9,2]],"kind":{"type":"whole","op":"between","f1":"1"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}})",
     "invalid_rule: invalid rule: wrong number of formulas"},
    {R"({"type":"removeValidation","sheet":0,"range":[0,0,4,5]})",
     "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [5,2,9,2]"},
    {R"({"type":"removeValidation","sheet":0,"range":[0,0,2047,2047]})", "2@1:[0,0,9,0] 7@2:[0,1,9,1] |"},
    {R"({"type":"removeValidation","sheet":0,"range":[0,0,2048,2047]})",
     "range_too_large: range has more than 4194304 cells"},
    {R"({"type":"removeValidation","sheet":0,"range":[300,300,300,300]})",
     "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [0,2,9,2]"},
    {R"({"type":"restoreCfRules","sheet":0,"rules":[{"id":4,"ranges":[[1,1,1,1]],"priority":2,"kind":{"type":"containsBlanks"}},{"id":0,"ranges":[[2,2,2,2]],"priority":1,"kind":{"type":"containsBlanks"}}]})",
     "5@1:[2,2,2,2] 4@2:[1,1,1,1] | [0,2,9,2]"},
    {R"({"type":"restoreCfRules","sheet":0,"rules":[{"id":4,"ranges":[[1,1,1,1]],"kind":{"type":"containsBlanks"}},{"id":4,"ranges":[[2,2,2,2]],"kind":{"type":"containsBlanks"}}]})",
     "invalid_rule: invalid rule: duplicate rule id 4"},
    {R"({"type":"restoreValidations","sheet":0,"validations":[]})", "2@1:[0,0,9,0] 7@2:[0,1,9,1] |"},
};

// Every case starts from its own fixture, so a case can be added, moved or removed without
// touching the expectations of the others.
TEST(RuleCommands, EachKindByTable) {
  for (const Case& c : kCases) {
    CalcDocument doc = fixture();
    const std::string before = rule_state(doc);
    const CalcCommand cmd = command(c.text);
    auto done = doc.apply(cmd);
    const std::string expect = c.expect;
    // Sheet 1 has no rules, so its first one gets id 1 and priority 1 although sheet 0 already
    // holds 2 and 7: ids are counted per sheet. The case leaves early because the patch check
    // further down expects sheet 0.
    if (expect.starts_with("sheet ")) {
      ASSERT_TRUE(done) << c.text << ": " << done.error().to_string();
      EXPECT_EQ(lists(doc, 1), "1@1:[0,3,0,3] |") << c.text;
      continue;
    }
    // The outcome decides the branch, not the expected text. A wrongly refused command compares
    // its error with a list, a wrongly accepted one compares its list with an error, and both fail
    // with a readable difference.
    if (!done) {
      EXPECT_EQ(std::string(dispatch::error_code(done.error())) + ": " + done.error().to_string(), expect) << c.text;
      // Compared in full over both sheets, so a command that changed something before it was
      // refused is caught even where lists() would read the same.
      EXPECT_EQ(rule_state(doc), before) << c.text << ": a refused command changed the lists";
      continue;
    }
    EXPECT_EQ(lists(doc), expect) << c.text;
    // The patch names the sheet and nothing else; the inverse is recorded.
    CalcPatch only;
    // Validation commands report their sheet through this same field. Comparing the JSON of whole
    // patches makes an additional entry, such as a changed cell, fail the case.
    only.cf_sheets = {SheetId{0}};
    EXPECT_EQ(json(done->patch), json(only)) << c.text;
    // This also holds for commands that match nothing, such as clearing [500,500,600,600]: they
    // succeed, name the sheet and still give an inverse.
    EXPECT_TRUE(done->inverse) << c.text;
  }
}

TEST(RuleCommands, UndoAndRedoCycles) {
  // Some payloads carry details that lists() does not show, such as stopIfTrue and an input
  // message. In the raw string the \n stays two characters, and the JSON reader turns it into a
  // line break, so the message has to survive with one inside. The two restores with empty lists
  // wipe what the fixture holds, which undo has to bring back.
  const char* kCommands[] = {
      R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,3,0,3]],"priority":1,"kind":{"type":"containsBlanks"}}})",
      R"({"type":"updateCfRule","sheet":0,"rule":{"id":7,"ranges":[[4,4,5,5]],"priority":1,"stopIfTrue":true,"kind":{"type":"containsBlanks"}}})",
      R"({"type":"removeCfRule","sheet":0,"id":2})",
      R"({"type":"reorderCfRule","sheet":0,"id":7,"priority":1})",
      R"({"type":"clearCf","sheet":0})",
      R"({"type":"clearCf","sheet":0,"range":[0,0,4,1]})",
      R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[4,2,4,3]],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true,"inputMessage":"a\nb"}})",
      R"({"type":"removeValidation","sheet":0,"range":[0,0,4,5]})",
      R"({"type":"restoreCfRules","sheet":0,"rules":[]})",
      R"({"type":"restoreValidations","sheet":0,"validations":[]})",
  };
  for (const char* text : kCommands) {
    CalcDocument doc = fixture();
    // rule_state is passed instead of lists(), so that a flag or message lost on the way is part
    // of the comparison.
    testing::expect_cycles(doc, command(text), text, rule_state);
  }
}

// The command names no id, so the inverse can only be built after the rule is stored and its id is
// known.
TEST(RuleCommands, AddIsUndoneByTheAssignedId) {
  CalcDocument doc = fixture();
  auto done = doc.apply(command(
      R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,3,0,3]],"priority":2,"kind":{"type":"containsBlanks"}}})"));
  ASSERT_TRUE(done);
  EXPECT_EQ(command_text(*done->inverse), R"({"type":"removeCfRule","sheet":0,"id":8})");
  // The second argument marks the command as a replay, as undo does. The new rule had pushed rule
  // 7 from priority 2 to 3; removing it has to close that gap again.
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(lists(doc), "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [0,2,9,2]");
}

TEST(RuleCommands, ClearWithoutRangeIsUndoneWithIdsAndPriorities) {
  CalcDocument doc = fixture();
  // Moving rule 7 to the front makes the order by priority differ from the order by id. Without
  // this step, an undo that put the rules back sorted by id would pass unnoticed.
  ASSERT_TRUE(doc.apply(command(R"({"type":"reorderCfRule","sheet":0,"id":7,"priority":1})")));
  auto done = doc.apply(command(R"({"type":"clearCf","sheet":0})"));
  ASSERT_TRUE(done && done->inverse);
  EXPECT_EQ(lists(doc), "| [0,2,9,2]");
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(lists(doc), "7@1:[0,1,9,1] 2@2:[0,0,9,0] | [0,2,9,2]");
}

TEST(RuleCommands, RemovedRuleComesBackAtItsPlace) {
  CalcDocument doc = fixture();
  // Priority 9 lies past the end and becomes 3, which puts rule 7 in the middle of 2, 7, 8.
  ASSERT_TRUE(doc.apply(command(
      R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,3,0,3]],"priority":9,"kind":{"type":"containsBlanks"}}})")));
  auto done = doc.apply(command(R"({"type":"removeCfRule","sheet":0,"id":7})"));
  ASSERT_TRUE(done && done->inverse);
  EXPECT_EQ(lists(doc), "2@1:[0,0,9,0] 8@2:[0,3,0,3] | [0,2,9,2]");
  // Removing rule 7 moved rule 8 up to priority 2. The undo has to insert 7 at 2 and push 8 back
  // to 3; appending it would give "8@2 7@3", and treating it as a new rule would lose its id.
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(lists(doc), "2@1:[0,0,9,0] 7@2:[0,1,9,1] 8@3:[0,3,0,3] | [0,2,9,2]");
}

// The comparison adds a restore only for a list that changed, sheet by
// sheet, rules before validations; an unchanged or deleted sheet adds none.
TEST(RuleCommands, RulesChangedAddsRestoresOnlyForChangedLists) {
  CalcDocument doc = fixture();
  // The third sheet is never edited. It is counted in the state but must not appear among the
  // changes.
  ASSERT_TRUE(doc.workbook.add_sheet("Three"));
  // The state must be taken before the edits below. They go straight to the workbook, not through
  // a command, so this comparison is the only thing that can notice them.
  std::vector<before::SheetRules> state = before::rules_state(doc);
  ASSERT_EQ(state.size(), 3u);
  // Taking the single cell C1 out of C1:C10 changes the validation list of sheet 0 and leaves its
  // rule list alone, which is why only one of the two restores is expected there.
  ASSERT_TRUE(doc.workbook.remove_validation(RangeRef(SheetId{0}, 0, 2, 0, 2)));
  model_sheet::CfRule r;
  r.ranges = {engine_formula::CellRect{0, 0, 0, 0}};
  r.kind = model_sheet::CfKind::ContainsBlanks{};
  ASSERT_TRUE(doc.workbook.add_cf_rule(SheetId{1}, r));
  ASSERT_TRUE(doc.workbook.set_validation(SheetId{1}, [] {
    model_sheet::DataValidation v;
    v.ranges = {engine_formula::CellRect{1, 1, 1, 1}};
    return v;
  }()));
  std::vector<SheetId> sheets;
  std::vector<before::RulesChange> changes = before::rules_changed(doc, state, sheets);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].sheet, SheetId{0});
  EXPECT_FALSE(changes[0].rules);
  ASSERT_TRUE(changes[0].validations);
  EXPECT_EQ(changes[0].validations->size(), 1u);
  EXPECT_EQ(changes[1].sheet, SheetId{1});
  // An absent list means unchanged, while a present but empty one means the list was empty before
  // and has to be emptied again. Sheet 1 now holds one rule and one validation, so the empty lists
  // also show that the earlier contents are returned.
  EXPECT_TRUE(changes[1].rules && changes[1].rules->empty());
  EXPECT_TRUE(changes[1].validations && changes[1].validations->empty());
  EXPECT_EQ(sheets, (std::vector<SheetId>{SheetId{0}, SheetId{1}}));

  // A sheet gone since is dropped.
  ASSERT_TRUE(doc.apply(command(R"({"type":"deleteSheet","sheet":1})")));
  sheets.clear();
  // The state still lists sheet 1, but a restore for it would name a sheet that no longer exists.
  // Sheet 0 still differs from the state and is reported again.
  changes = before::rules_changed(doc, state, sheets);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].sheet, SheetId{0});
}

// Pastes carry rules: a copy by the mode (valuesOnly carries none), a cut
// moves both kinds; undo puts every list back.
TEST(RuleCommands, PastesCarryRules) {
  struct PasteCase {
    const char* text;
    const char* expect;
  };
  // The source A1:C10 goes to row 20, so rows 0 to 9 become 20 to 29. A copy widens the existing
  // rule with a second range and adds no new id. formatsOnly takes the conditional rules but not
  // the validation, and a cut moves both even in valuesOnly mode. The cell list is empty, so only
  // rules travel.
  const PasteCase cases[] = {
      {R"({"type":"pasteRange","sheet":0,"r0":20,"c0":0,"src":[0,0,0,9,2],"cells":[],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1,"annotations":true})",
       "2@1:[0,0,9,0][20,0,29,0] 7@2:[0,1,9,1][20,1,29,1] | [0,2,9,2][20,2,29,2]"},
      {R"({"type":"pasteRange","sheet":0,"r0":20,"c0":0,"src":[0,0,0,9,2],"cells":[],"mode":"formatsOnly","cut":false,"repeatRows":1,"repeatCols":1,"annotations":true})",
       "2@1:[0,0,9,0][20,0,29,0] 7@2:[0,1,9,1][20,1,29,1] | [0,2,9,2]"},
      {R"({"type":"pasteRange","sheet":0,"r0":20,"c0":0,"src":[0,0,0,9,2],"cells":[],"mode":"valuesOnly","cut":false,"repeatRows":1,"repeatCols":1,"annotations":true})",
       "2@1:[0,0,9,0] 7@2:[0,1,9,1] | [0,2,9,2]"},
      {R"({"type":"pasteRange","sheet":0,"r0":20,"c0":0,"src":[0,0,0,9,2],"cells":[],"mode":"valuesOnly","cut":true,"repeatRows":1,"repeatCols":1})",
       "2@1:[20,0,29,0] 7@2:[20,1,29,1] | [20,2,29,2]"},
  };
  for (const PasteCase& c : cases) {
    CalcDocument doc = fixture();
    const std::string before = rule_state(doc);
    auto done = doc.apply(command(c.text));
    ASSERT_TRUE(done) << c.text << ": " << done.error().to_string();
    EXPECT_EQ(lists(doc), c.expect) << c.text;
    ASSERT_TRUE(done->inverse) << c.text;
    ASSERT_TRUE(doc.apply(*done->inverse, true)) << c.text;
    // The short form was enough for the paste itself; after the undo the full state is compared,
    // so the kinds and flags must match as well.
    EXPECT_EQ(rule_state(doc), before) << c.text;
  }
}

// 300 invalid cells in two columns: the first 255 by row, then column.
TEST(RuleQueries, InvalidCellsAnswersTheFirst255InRowOrder) {
  CalcDocument doc = fixture();
  // Column 3 is typed before column 2 in each row, so an answer given in typing order would fail.
  // The 150 rows of two cells make 300, which is more than the query returns.
  for (std::uint32_t r = 0; r < 150; ++r)
    for (std::uint32_t c : {3u, 2u}) testing::input(doc, testing::at(0, r, c), "-1");
  ASSERT_TRUE(doc.apply(command(
      R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[0,2,149,3]],"kind":{"type":"whole","op":"greaterThan","f1":"0"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}})")));
  auto cells = invalid_cells(doc, SheetId{0});
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->size(), 255u);
  for (std::size_t i = 0; i < cells->size(); ++i) {
    // Two cells per row turn the index into a position: 0 is row 0 column 2, 1 is row 0 column 3,
    // and the last one, 254, is row 127 column 2. The cut therefore falls inside row 127, whose
    // column 3 is left out.
    const std::uint32_t row = static_cast<std::uint32_t>(i / 2), col = 2 + static_cast<std::uint32_t>(i % 2);
    ASSERT_EQ((*cells)[i], (Rect{row, col, row, col})) << i;
  }
  // An unknown sheet is an error, not an empty answer.
  EXPECT_FALSE(invalid_cells(doc, SheetId{5}));
  // Columns count from 0, so 16384 is the first one past the sheet's last column, 16383.
  auto listed = list_values(doc, SheetId{0}, 0, 16384);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().to_string(), "invalid range");
}

}  // namespace
}  // namespace calc_core

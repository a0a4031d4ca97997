// Sequences of requests and what they leave in the host: the undo and redo
// stacks, the saved marker (the dirty flag) and the revision; a failed undo,
// edits that change nothing and the restore kinds refused in "apply".
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::envelope_of;
using testing::error_code_of;
using testing::fresh_host;
using testing::parsed;
using testing::set_input;

struct State {
  bool dirty = false;
  std::uint64_t revision = 0;
  std::optional<std::string> name;
  friend bool operator==(const State&, const State&) = default;
};

State state_of(CalcHost& host) {
  codec::json::Value v = parsed(dispatch(host, R"({"type":"documentState"})"));
  const codec::json::Value* ok = v.find("ok");
  EXPECT_TRUE(ok);
  if (!ok) return {};
  State s{ok->find("dirty")->as_bool(), ok->find("revision")->as_unsigned(), std::nullopt};
  if (ok->find("name")->is_string()) s.name = ok->find("name")->as_string();
  return s;
}

bool flag(const codec::json::Value& env, std::string_view name) { return env.find(name)->as_bool(); }

// The patch of an envelope is the empty one.
bool empty_patch(const codec::json::Value& env) {
  std::string text;
  codec::json::Writer w(text);
  w.value(*env.find("patch"));
  return text == testing::empty_patch_text();
}

std::string input_at(const CalcHost& host, std::uint32_t row, std::uint32_t col) {
  return host.document().cell_view(engine_formula::CellCoord{SheetId{0}, row, col}).input;
}

TEST(DispatchHostState, ApplyUndoRedoWithTheSavedPoint) {
  CalcHost host = fresh_host();
  codec::json::Value env = envelope_of(dispatch(host, set_input(0, 0, "1")));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 1u);
  EXPECT_TRUE(flag(env, "canUndo"));
  EXPECT_FALSE(flag(env, "canRedo"));
  EXPECT_TRUE(flag(env, "dirty"));

  // A redo right after an apply finds nothing: empty patch, same revision.
  env = envelope_of(dispatch(host, R"({"type":"redo"})"));
  EXPECT_TRUE(empty_patch(env));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 1u);

  EXPECT_EQ(dispatch(host, R"({"type":"markSaved"})"),
            R"({"ok":{"type":"documentState","dirty":false,"revision":1,"name":null}})");
  env = envelope_of(dispatch(host, R"({"type":"undo"})"));
  EXPECT_TRUE(flag(env, "dirty"));
  EXPECT_TRUE(flag(env, "canRedo"));
  EXPECT_FALSE(flag(env, "canUndo"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 2u);
  env = envelope_of(dispatch(host, R"({"type":"redo"})"));
  EXPECT_FALSE(flag(env, "dirty"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 3u);
  EXPECT_EQ(state_of(host), (State{false, 3, std::nullopt}));
}

TEST(DispatchHostState, MarkSavedNames) {
  CalcHost host = fresh_host();
  (void)dispatch(host, R"({"type":"markSaved","name":"Book.xlsx"})");
  (void)dispatch(host, R"({"type":"markSaved","name":null})");
  EXPECT_EQ(state_of(host).name, "Book.xlsx");
  (void)dispatch(host, R"({"type":"markSaved"})");
  EXPECT_EQ(state_of(host).name, "Book.xlsx");
  (void)dispatch(host, R"({"type":"markSaved","name":""})");
  EXPECT_EQ(state_of(host).name, "");
  EXPECT_EQ(host.revision(), 0u);
}

// 201 edits against the limit of 200: the oldest falls off with the saved
// point at depth 0, so undoing everything still leaves the document dirty.
TEST(DispatchHostState, LimitDropsTheOldestAndTheSavedPoint) {
  CalcHost host = fresh_host();
  for (int i = 0; i < 201; ++i) ASSERT_EQ(error_code_of(dispatch(host, set_input(0, 0, std::to_string(i)))), "");
  EXPECT_EQ(host.undo_depth(), kUndoLimit);
  EXPECT_EQ(host.saved(), std::nullopt);
  codec::json::Value env;
  for (int i = 0; i < 200; ++i) env = envelope_of(dispatch(host, R"({"type":"undo"})"));
  EXPECT_FALSE(flag(env, "canUndo"));
  EXPECT_TRUE(flag(env, "dirty"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 401u);
  // The first edit stays: its undo entry was dropped.
  EXPECT_EQ(input_at(host, 0, 0), "0");
  env = envelope_of(dispatch(host, R"({"type":"undo"})"));
  EXPECT_TRUE(empty_patch(env));
  EXPECT_EQ(env.find("revision")->as_unsigned(), 401u);
}

// Saved at depth 2, two undos, a new edit: the saved state lay in the
// discarded redo future, so no undo makes the document clean again.
TEST(DispatchHostState, NewEditBelowTheSavedPointClearsIt) {
  CalcHost host = fresh_host();
  (void)dispatch(host, set_input(0, 0, "a"));
  (void)dispatch(host, set_input(0, 0, "b"));
  (void)dispatch(host, R"({"type":"markSaved"})");
  (void)dispatch(host, R"({"type":"undo"})");
  (void)dispatch(host, R"({"type":"undo"})");
  codec::json::Value env = envelope_of(dispatch(host, set_input(0, 1, "c")));
  EXPECT_FALSE(flag(env, "canRedo"));
  EXPECT_TRUE(flag(env, "dirty"));
  (void)dispatch(host, R"({"type":"undo"})");
  EXPECT_TRUE(state_of(host).dirty);
  EXPECT_EQ(host.redo_depth(), 1u);
}

// A refused apply, a refused request and every query leave the host as it
// was; the previous edit still undoes.
TEST(DispatchHostState, FailuresAndQueriesChangeNothing) {
  CalcHost host = fresh_host();
  (void)dispatch(host, set_input(0, 0, "keep"));
  const State before = state_of(host);
  const std::string_view untouched[] = {
      R"({"type":"apply","command":{"type":"setInput","sheet":7,"row":0,"col":0,"input":"x"}})",
      R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":1048576,"col":0,"input":"x"}})",
      R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0}})",
      R"({"type":"apply","command":{"type":"deleteSheet","sheet":0}})",
      R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":3,"c1":3})",
      R"({"type":"info"})",
      R"({"type":"usedRange","sheet":0})",
      R"({"type":"findCells","query":"keep","matchCase":false,"wholeCell":false})",
      R"({"type":"formatPreview","value":1,"code":"0%"})",
      R"({"type":"sheetCharts","sheet":0})",
      R"({"type":"openXlsx","bytesBase64":"","name":"a.xlsx"})",
      "not json",
  };
  for (std::string_view text : untouched) {
    (void)dispatch(host, text);
    EXPECT_EQ(state_of(host), before) << text;
    EXPECT_EQ(host.undo_depth(), 1u) << text;
    EXPECT_EQ(host.redo_depth(), 0u) << text;
  }
  EXPECT_EQ(input_at(host, 0, 0), "keep");
  codec::json::Value env = envelope_of(dispatch(host, R"({"type":"undo"})"));
  EXPECT_FALSE(empty_patch(env));
  EXPECT_EQ(input_at(host, 0, 0), "");
}

// A compound of setInputs is one edit: one undo takes all of it back.
TEST(DispatchHostState, CompoundIsOneStep) {
  CalcHost host = fresh_host();
  const std::string compound =
      R"({"type":"apply","command":{"type":"compound","commands":[)"
      R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"2"},)"
      R"({"type":"setInput","sheet":0,"row":0,"col":1,"input":"=A1*3"}]}})";
  ASSERT_EQ(error_code_of(dispatch(host, compound)), "");
  EXPECT_EQ(host.undo_depth(), 1u);
  EXPECT_EQ(host.document().cell_view(engine_formula::CellCoord{SheetId{0}, 0, 1}).display, "6");
  (void)dispatch(host, R"({"type":"undo"})");
  EXPECT_EQ(input_at(host, 0, 0), "");
  EXPECT_EQ(input_at(host, 0, 1), "");
}

// An edit that names the revision of the edit it finishes ("follows") joins
// that edit's undo while it is still the newest: one undo reverts both, one
// redo makes both again. Naming an older revision makes an edit of its own.
TEST(DispatchHostState, AnEditThatFollowsTheNewestJoinsItsUndo) {
  const auto second = [](std::uint64_t follows, std::string_view text) {
    return R"({"type":"apply","follows":)" + std::to_string(follows) +
           R"(,"command":{"type":"setInput","sheet":0,"row":0,"col":1,"input":")" +
           std::string(text) + R"("}})";
  };
  CalcHost host = fresh_host();
  const auto rev =
      envelope_of(dispatch(host, set_input(0, 0, "first"))).find("revision")->as_unsigned();
  ASSERT_EQ(error_code_of(dispatch(host, second(rev, "second"))), "");
  EXPECT_EQ(host.undo_depth(), 1u);
  (void)dispatch(host, R"({"type":"undo"})");
  EXPECT_EQ(input_at(host, 0, 0), "");
  EXPECT_EQ(input_at(host, 0, 1), "");
  (void)dispatch(host, R"({"type":"redo"})");
  EXPECT_EQ(input_at(host, 0, 0), "first");
  EXPECT_EQ(input_at(host, 0, 1), "second");

  ASSERT_EQ(error_code_of(dispatch(host, set_input(1, 0, "later"))), "");
  ASSERT_EQ(error_code_of(dispatch(host, second(rev, "again"))), "");
  EXPECT_EQ(host.undo_depth(), 3u);
}

// An undo that fails ends the undo history: the document stays as it is,
// the reply names the failure and what was dropped, and the next undo finds
// nothing rather than running an older inverse over the newer state.
TEST(DispatchHostState, FailedUndoEndsTheUndoHistory) {
  CalcHost host = fresh_host();
  ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"apply","command":{"type":"addSheet","name":"Two"}})")), "");
  ASSERT_EQ(error_code_of(dispatch(host, set_input(0, 0, "1"))), "");
  // A slicer record that no state check accepts (a cache without a name)
  // makes the sheet's deletion impossible to undo.
  host.document().workbook.slicer_caches.emplace_back();
  (*host.document().workbook.sheet_data_mut(SheetId{1}))->slicers.emplace_back();
  ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"apply","command":{"type":"deleteSheet","sheet":1}})")), "");
  ASSERT_EQ(host.undo_depth(), 3u);
  const State before = state_of(host);

  EXPECT_EQ(dispatch(host, R"({"type":"undo"})"),
            R"({"err":{"code":"invalid_slicer","message":"invalid slicer: invalid cache name \"\"; )"
            R"x(the undo history ends here (3 steps dropped)"}})x");
  EXPECT_EQ(state_of(host), before);
  EXPECT_FALSE(host.can_undo());
  EXPECT_FALSE(host.document().workbook.engine.sheet_name(SheetId{1}));
  EXPECT_EQ(input_at(host, 0, 0), "1");
  codec::json::Value env = envelope_of(dispatch(host, R"({"type":"undo"})"));
  EXPECT_TRUE(empty_patch(env));
  EXPECT_FALSE(flag(env, "canUndo"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), before.revision);
  EXPECT_EQ(input_at(host, 0, 0), "1");
}

// Setting what a line or a cell already has, clearing empty cells and
// removing subtotals where there are none is no edit: no undo step, no
// revision, an empty patch and the redo stack kept. A line off the sheet
// still fails.
TEST(DispatchHostState, AnEditThatChangesNothingIsNoEdit) {
  CalcHost host = fresh_host();
  ASSERT_EQ(error_code_of(dispatch(host, set_input(0, 0, "1"))), "");
  (void)dispatch(host, set_input(0, 1, "2"));
  (void)dispatch(host, R"({"type":"undo"})");
  const State before = state_of(host);
  const std::string same_input = set_input(0, 0, "1"), no_input = set_input(7, 7, "");
  const std::string_view nothing[] = {
      same_input,
      no_input,
      R"({"type":"apply","command":{"type":"clearRange","sheet":0,"r0":5,"c0":5,"r1":9,"c1":9}})",
      R"({"type":"apply","command":{"type":"removeSubtotals","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3}})",
      R"({"type":"apply","command":["setColWidth",0,1,null]})",
      R"({"type":"apply","command":["setRowHeight",0,4,null]})",
      R"({"type":"apply","command":["setColHidden",0,2,false]})",
      R"({"type":"apply","command":["setRowHidden",0,3,false]})",
      R"({"type":"apply","command":{"type":"compound","commands":[]}})",
      R"({"type":"apply","command":{"type":"compound","commands":[["setColWidth",0,1,null],["setRowHidden",0,3,false]]}})",
  };
  for (std::string_view text : nothing) {
    codec::json::Value env = envelope_of(dispatch(host, text));
    EXPECT_TRUE(empty_patch(env)) << text;
    EXPECT_EQ(env.find("revision")->as_unsigned(), before.revision) << text;
    EXPECT_EQ(state_of(host), before) << text;
    EXPECT_EQ(host.undo_depth(), 1u) << text;
    EXPECT_EQ(host.redo_depth(), 1u) << text;
  }
  EXPECT_EQ(error_code_of(dispatch(host, R"({"type":"apply","command":["setColWidth",0,16384,null]})")),
            "invalid_coord");
  // A real change still is one, and setting it again is not.
  codec::json::Value env = envelope_of(dispatch(host, R"({"type":"apply","command":["setColWidth",0,1,30]})"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), before.revision + 1);
  EXPECT_EQ(host.undo_depth(), 2u);
  env = envelope_of(dispatch(host, R"({"type":"apply","command":["setColWidth",0,1,30]})"));
  EXPECT_EQ(env.find("revision")->as_unsigned(), before.revision + 1);
  EXPECT_EQ(host.undo_depth(), 2u);
}

// The restore kinds are made only by undo and redo: an "apply" holding one,
// at its top or anywhere inside a compound, is refused and changes nothing.
// Every kind named restore... is among them.
TEST(DispatchHostState, ApplyRefusesTheRestoreKinds) {
  const std::string_view built[] = {
      R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"=1/0",0]]})",
      R"({"type":"restoreStyles","sheet":0,"cells":[]})",
      R"({"type":"restoreCols","sheet":0,"cols":[]})",
      R"({"type":"restoreRows","sheet":0,"rows":[]})",
      R"({"type":"restoreMerges","sheet":0,"merges":[]})",
      R"({"type":"restoreFilterState","sheet":0})",
      R"({"type":"restoreNames","names":[]})",
      R"({"type":"restoreSheetProtection","sheet":0,"protection":null})",
      R"({"type":"restoreWorkbookProtection","protection":{"lockStructure":true}})",
      R"({"type":"restoreAnnotations","sheet":0,"notes":[],"threads":[],"hyperlinks":[]})",
      R"({"type":"restorePersons","persons":[{"name":"Ann"}]})",
      R"({"type":"restoreSheet","sheet":5,"name":"X","index":0,"format":{"defaultColWidth":9,"defaultRowHeight":15}})",
      R"({"type":"restoreTables","sheet":0,"tables":[]})",
      R"({"type":"renameTableColumn","id":1,"index":0,"name":"X"})",
      R"({"type":"shiftTableCells","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"insert":true,"rows":true})",
      R"({"type":"restoreCfRules","sheet":0,"rules":[]})",
      R"({"type":"restoreValidations","sheet":0,"validations":[]})",
      R"({"type":"restoreCharts","sheet":0,"charts":[]})",
      R"({"type":"restorePictures","sheet":0,"pictures":[]})",
      R"({"type":"restoreSlicers","caches":[],"sheets":[]})",
      R"({"type":"restorePivots","caches":[],"sheets":[{"sheet":0,"pivots":[]}]})",
  };
  for (std::string_view command : built) {
    const std::string kind(parsed(command).find("type")->as_string());
    const std::string message = R"({"err":{"code":"bad_request","message":"command `)" + kind +
                                R"(` only undoes a step and cannot be applied"}})";
    const std::string forms[] = {
        testing::apply_request(command),
        R"({"type":"apply","command":{"type":"compound","commands":[)"
        R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x"},)" + std::string(command) + "]}}",
        R"({"type":"apply","command":{"type":"compound","commands":[{"type":"compound","commands":[)" +
            std::string(command) + "]}]}}",
    };
    for (const std::string& text : forms) {
      CalcHost host = fresh_host();
      EXPECT_EQ(dispatch(host, text), message) << text;
      EXPECT_EQ(host.revision(), 0u) << text;
      EXPECT_FALSE(host.can_undo()) << text;
      EXPECT_EQ(input_at(host, 0, 0), "") << text;
    }
  }
  // A restore kind not built yet is refused as such while it reads; one that
  // is built must have its sample above.
  std::set<std::string> sampled;
  for (std::string_view command : built) sampled.insert(parsed(command).find("type")->as_string());
  for (std::size_t k = 0; k < kCommandKindCount; ++k) {
    const std::string_view name = kCommandNames[k];
    if (!name.starts_with("restore")) continue;
    CalcHost host = fresh_host();
    const std::string reply = dispatch(host, R"({"type":"apply","command":{"type":")" + std::string(name) + R"("}})");
    EXPECT_EQ(host.revision(), 0u) << name;
    if (error_code_of(reply) == "not_implemented") continue;
    EXPECT_TRUE(sampled.contains(std::string(name))) << name << " is built: give it a sample above";
  }
}

// Restores cannot lift protection from outside: on a sheet protected with a
// password, "apply" of a restore that removes the record or writes a locked
// cell is refused; the user's own undo still runs it.
TEST(DispatchHostState, RestoresDoNotBypassProtection) {
  CalcHost host = fresh_host();
  ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"apply","command":{"type":"protectSheet","sheet":0,"options":{},)"
                                         R"("password":"pw"}})")),
            "");
  const std::string bypasses[] = {
      R"({"type":"restoreSheetProtection","sheet":0,"protection":null})",
      R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"x",0]]})",
      R"({"type":"compound","commands":[{"type":"restoreSheetProtection","sheet":0,"protection":null}]})",
  };
  for (const std::string& command : bypasses) {
    EXPECT_EQ(error_code_of(dispatch(host, testing::apply_request(command))), "bad_request") << command;
    EXPECT_TRUE(host.document().workbook.active_protection(SheetId{0})) << command;
    EXPECT_EQ(input_at(host, 0, 0), "") << command;
  }
  EXPECT_EQ(error_code_of(dispatch(host, set_input(0, 0, "x"))), "sheet_protected");
  EXPECT_EQ(error_code_of(dispatch(host, R"({"type":"undo"})")), "");
  EXPECT_FALSE(host.document().workbook.sheet_protection(SheetId{0}));
}

}  // namespace
}  // namespace calc_core::dispatch

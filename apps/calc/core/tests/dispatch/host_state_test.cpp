// Sequences of requests and what they leave in the host: the undo and redo
// stacks, the saved marker (the dirty flag) and the revision.
#include <gtest/gtest.h>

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
  auto text = codec::json::write(*env.find("patch"));
  auto empty = codec::json::write(CalcPatch{});
  return text && empty && *text == *empty;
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

}  // namespace
}  // namespace calc_core::dispatch

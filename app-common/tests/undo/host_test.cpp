// The undo host over a toy document: stack, revision and saved-marker
// sequences (limit, trim, the saved point across undo and redo), failing
// steps, replacement, the envelope's JSON and the revision reader.
#include "app_common/undo/host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "codec/json.h"

namespace {

using app_common::Host;

// One counter; a command sets it and the inverse sets the old value back.
struct ToyPatch {
  std::vector<int> values;
  void merge(ToyPatch&& later) {
    for (int v : later.values) values.push_back(v);
  }
  static constexpr auto json = codec::json::members("ToyPatch", codec::json::required("values", &ToyPatch::values));
};

struct ToyCommand {
  int value = 0;
  bool fail = false;
  bool no_inverse = false;
  // For an inverse: the value it was captured against.
  std::optional<int> captured_at = std::nullopt;
};

struct ToyError {
  std::string text;
};

struct ToyApplied {
  std::optional<ToyCommand> inverse;
  ToyPatch patch;
};

struct ToyDoc {
  using Command = ToyCommand;
  using Patch = ToyPatch;
  using Error = ToyError;
  int value = 0;
  std::optional<int> refuse;  // a value this document will not take
  // Inverses run over a state other than the one they were captured
  // against: each one can leave a state the user never had.
  int stale = 0;
  std::expected<ToyApplied, ToyError> apply(const ToyCommand& c) {
    if (c.fail || refuse == c.value) return std::unexpected(ToyError{"refused"});
    if (c.captured_at && *c.captured_at != value) ++stale;
    ToyApplied a;
    if (!c.no_inverse) a.inverse = ToyCommand{value, false, false, c.value};
    value = c.value;
    a.patch.values.push_back(c.value);
    return a;
  }
};

struct State {
  app_common::Revision revision;
  bool can_undo, can_redo, dirty;
};

template <class E>
void expect_env(const E& env, State s, const char* what) {
  EXPECT_EQ(env.revision, s.revision) << what;
  EXPECT_EQ(env.can_undo, s.can_undo) << what;
  EXPECT_EQ(env.can_redo, s.can_redo) << what;
  EXPECT_EQ(env.dirty, s.dirty) << what;
}

TEST(Host, NewHostIsCleanAtRevisionZero) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  expect_env(h.current(), {0, false, false, false}, "new");
  EXPECT_EQ(h.saved(), std::optional<std::size_t>(0));
}

TEST(Host, ApplyUndoRedoSequence) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  auto a = h.apply(ToyCommand{5});
  ASSERT_TRUE(a);
  expect_env(*a, {1, true, false, true}, "apply");
  auto u = h.undo();
  ASSERT_TRUE(u && *u);
  expect_env(**u, {2, false, true, false}, "undo");
  EXPECT_EQ(h.document().value, 0);
  auto r = h.redo();
  ASSERT_TRUE(r && *r);
  expect_env(**r, {3, true, false, true}, "redo");
  EXPECT_EQ(h.document().value, 5);
  EXPECT_EQ((*r)->patch.values, std::vector<int>{5});
}

TEST(Host, EmptyStacksDoNothing) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  auto u = h.undo();
  ASSERT_TRUE(u);
  EXPECT_FALSE(*u);
  auto r = h.redo();
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(h.revision(), 0u);
  auto text = codec::json::write(h.current());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"revision":0,"patch":{"values":[]},"canUndo":false,"canRedo":false,"dirty":false})");
}

TEST(Host, SavedPointLostWhenTheRedoFutureIsDiscarded) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  h.mark_saved();
  EXPECT_FALSE(h.dirty());
  ASSERT_TRUE(h.undo());
  EXPECT_TRUE(h.dirty());
  auto b = h.apply(ToyCommand{2});
  ASSERT_TRUE(b);
  EXPECT_FALSE(h.saved());
  EXPECT_EQ(h.redo_depth(), 0u);
  auto u = h.undo();
  ASSERT_TRUE(u && *u);
  EXPECT_TRUE((*u)->dirty);
  h.mark_saved();
  EXPECT_FALSE(h.dirty());
}

TEST(Host, SavedPointCrossesUndoAndRedo) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}));
  h.mark_saved();  // depth 2
  const bool dirty_after[] = {true, true};
  for (bool d : dirty_after) {
    auto u = h.undo();
    ASSERT_TRUE(u && *u);
    EXPECT_EQ((*u)->dirty, d);
  }
  auto r1 = h.redo();
  ASSERT_TRUE(r1 && *r1);
  EXPECT_TRUE((*r1)->dirty);
  auto r2 = h.redo();
  ASSERT_TRUE(r2 && *r2);
  EXPECT_FALSE((*r2)->dirty);
}

TEST(Host, TrimDropsTheOldestAndMovesTheSavedPoint) {
  {
    Host<ToyDoc> h(ToyDoc{}, 200);
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(h.apply(ToyCommand{i}));
    EXPECT_EQ(h.saved(), std::optional<std::size_t>(0));
    ASSERT_TRUE(h.apply(ToyCommand{201}));
    EXPECT_EQ(h.undo_depth(), 200u);
    EXPECT_FALSE(h.saved());
    // The oldest entry (back to 0) is gone: the oldest kept restores 1.
    EXPECT_EQ(h.undo_stack().front().value, 1);
  }
  {
    Host<ToyDoc> h(ToyDoc{}, 200);
    for (int i = 1; i <= 150; ++i) ASSERT_TRUE(h.apply(ToyCommand{i}));
    h.mark_saved();
    for (int i = 151; i <= 201; ++i) ASSERT_TRUE(h.apply(ToyCommand{i}));
    EXPECT_EQ(h.saved(), std::optional<std::size_t>(149));
    for (int i = 0; i < 51; ++i) ASSERT_TRUE(h.undo());
    EXPECT_FALSE(h.dirty());
    EXPECT_EQ(h.document().value, 150);
  }
}

TEST(Host, RedoTrimsWhenTheLimitShrankBelowTheDepth) {
  Host<ToyDoc> h(ToyDoc{}, 2);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}));
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.apply(ToyCommand{3}));  // depth 2 again, redo emptied
  ASSERT_TRUE(h.apply(ToyCommand{4}));  // trimmed to 2
  EXPECT_EQ(h.undo_depth(), 2u);
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.redo());
  EXPECT_EQ(h.undo_depth(), 2u);
}

TEST(Host, StepWithoutInverseClearsTheRedoStackAndStaysDirty) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.undo());
  auto n = h.apply(ToyCommand{7, false, true});
  ASSERT_TRUE(n);
  // The redo entry was captured against the state before 7: replaying it
  // now would put back a state that never followed this one.
  expect_env(*n, {3, false, false, true}, "no inverse");
  EXPECT_FALSE(h.saved());
  EXPECT_EQ(h.redo_depth(), 0u);
  auto r = h.redo();
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(h.document().value, 7);
  EXPECT_TRUE(h.dirty());
}

TEST(Host, FailuresChangeNothing) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  auto f = h.apply(ToyCommand{1, true});
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().text, "refused");
  EXPECT_EQ(h.revision(), 0u);
  EXPECT_FALSE(h.can_undo());
}

// A failing undo entry ends the undo history: the document stays as it
// was, the entry and every older one are gone (so no older inverse ever
// runs over the newer edit), the redo stack and the revision stay, and the
// saved marker moves down with the dropped depth.
TEST(Host, FailingUndoEndsTheUndoHistory) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}));
  ASSERT_TRUE(h.apply(ToyCommand{3}));
  h.mark_saved();  // saved at depth 3, value 3
  h.document().refuse = 2;  // the newest inverse (back to 2) now fails
  const auto rev = h.revision();

  auto u = h.undo();
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error().text, "refused");
  EXPECT_EQ(h.revision(), rev);
  EXPECT_EQ(h.document().value, 3);
  EXPECT_EQ(h.undo_depth(), 0u);
  EXPECT_FALSE(h.can_undo());
  // The document is unchanged, so it is still the saved state, now at depth 0.
  EXPECT_EQ(h.saved(), std::optional<std::size_t>(0));
  EXPECT_FALSE(h.dirty());

  // The older entry (back to 1, captured against 2) is not run over 3.
  auto older = h.undo();
  ASSERT_TRUE(older);
  EXPECT_FALSE(*older);
  EXPECT_EQ(h.document().value, 3);
  EXPECT_EQ(h.document().stale, 0);
  EXPECT_EQ(h.revision(), rev);

  // Editing goes on as usual from there.
  h.document().refuse.reset();
  ASSERT_TRUE(h.apply(ToyCommand{4}));
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(h.document().value, 3);
  EXPECT_FALSE(h.dirty());
}

// The redo future follows the unchanged state, so it stays; the saved
// point in it moves down with the dropped undo depth.
TEST(Host, FailingUndoKeepsTheRedoFuture) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  for (int v : {1, 2, 3}) ASSERT_TRUE(h.apply(ToyCommand{v}));
  h.mark_saved();  // depth 3
  ASSERT_TRUE(h.undo());  // value 2, depth 2
  h.document().refuse = 1;
  ASSERT_FALSE(h.undo());
  EXPECT_EQ(h.document().value, 2);
  EXPECT_EQ(h.undo_depth(), 0u);
  EXPECT_EQ(h.redo_depth(), 1u);
  EXPECT_EQ(h.saved(), std::optional<std::size_t>(1));
  EXPECT_TRUE(h.dirty());
  auto r = h.redo();
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(h.document().value, 3);
  EXPECT_FALSE((*r)->dirty);
  EXPECT_EQ(h.document().stale, 0);
}

// A failing redo entry ends the redo history: it and every newer entry are
// dropped, with a saved state that only they reached.
TEST(Host, FailingRedoEndsTheRedoHistory) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}));
  h.mark_saved();  // depth 2
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.undo());
  h.document().refuse = 1;  // redoing back to 1 fails
  const auto rev = h.revision();
  auto r = h.redo();
  ASSERT_FALSE(r);
  EXPECT_EQ(h.revision(), rev);
  EXPECT_EQ(h.document().value, 0);
  EXPECT_EQ(h.redo_depth(), 0u);
  EXPECT_FALSE(h.saved());
  EXPECT_TRUE(h.dirty());
  h.document().refuse.reset();
  auto again = h.redo();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(h.document().value, 0);
  EXPECT_EQ(h.document().stale, 0);
}

// Every sequence of up to six steps (edit, undo, redo, save, failing undo,
// failing redo) on hosts with small limits: no inverse ever runs over a
// state other than its own, and the document is clean exactly when it
// holds the state of the last save (each edit sets a value of its own, so
// equal values mean equal states). This pins the saved marker's boundaries
// in trim, in apply and in both failure paths.
TEST(Host, EverySequenceKeepsInversesAndTheSavedPointExact) {
  constexpr int kOps = 6;
  constexpr int kLength = 6;
  for (std::size_t limit : {1u, 2u, 3u}) {
    int total = 1;
    for (int i = 0; i < kLength; ++i) total *= kOps;
    for (int code = 0; code < total; ++code) {
      Host<ToyDoc> h(ToyDoc{}, limit);
      int next = 1;
      int saved_value = 0;
      std::string trail;
      for (int i = 0, c = code; i < kLength; ++i, c /= kOps) {
        const int op = c % kOps;
        trail += "AURSFG"[op];
        switch (op) {
          case 0: ASSERT_TRUE(h.apply(ToyCommand{next++})); break;
          case 1: ASSERT_TRUE(h.undo()); break;
          case 2: ASSERT_TRUE(h.redo()); break;
          case 3:
            h.mark_saved();
            saved_value = h.document().value;
            break;
          case 4:
          case 5: {
            const auto& stack = op == 4 ? h.undo_stack() : h.redo_stack();
            if (stack.empty()) break;
            h.document().refuse = stack.back().value;
            const auto rev = h.revision();
            ASSERT_FALSE(op == 4 ? h.undo() : h.redo()) << trail;
            h.document().refuse.reset();
            EXPECT_EQ(h.revision(), rev) << trail;
            EXPECT_TRUE(op == 4 ? !h.can_undo() : !h.can_redo()) << trail;
            break;
          }
        }
        ASSERT_EQ(h.document().stale, 0) << "limit " << limit << ": " << trail;
        ASSERT_EQ(h.dirty(), h.document().value != saved_value) << "limit " << limit << ": " << trail;
        ASSERT_LE(h.undo_depth(), limit) << trail;
      }
    }
  }
}

// Trimming at the saved point's own depth keeps it (the oldest kept state
// is the saved one); one below loses it.
TEST(Host, TrimKeepsASavedPointAtTheDroppedDepth) {
  struct Case {
    int saved_after;  // edits before the save
    std::optional<std::size_t> saved;
  } cases[] = {{0, std::nullopt}, {1, 0}, {2, 1}, {3, 2}};
  for (const Case& c : cases) {
    Host<ToyDoc> h(ToyDoc{}, 2);
    for (int v = 1; v <= 3; ++v) {
      if (v - 1 == c.saved_after) h.mark_saved();
      ASSERT_TRUE(h.apply(ToyCommand{v}));
    }
    if (c.saved_after == 3) h.mark_saved();
    EXPECT_EQ(h.undo_depth(), 2u);
    EXPECT_EQ(h.saved(), c.saved) << c.saved_after;
  }
}

// A document that is told whether a step replays undo or redo.
struct ReplayDoc : ToyDoc {
  std::vector<bool> replays;
  using ToyDoc::apply;
  std::expected<ToyApplied, ToyError> apply(const ToyCommand& c, bool replay) {
    replays.push_back(replay);
    return ToyDoc::apply(c);
  }
};

TEST(Host, UndoAndRedoTellTheDocumentTheyReplay) {
  Host<ReplayDoc> h(ReplayDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.redo());
  EXPECT_EQ(h.document().replays, (std::vector<bool>{true, true}));
}

// A document whose negative values are only a view of it.
struct ViewDoc : ToyDoc {
  static bool view_only(const ToyApplied& a) { return !a.patch.values.empty() && a.patch.values.front() < 0; }
};

TEST(Host, ViewStepsKeepTheStacksAndTheSavedState) {
  // clean, saved after an edit, and with an undone step to redo
  struct Case {
    const char* what;
    bool save;
    bool undo;
    State after;
  };
  for (const Case& c : {Case{"clean", false, false, {2, true, false, true}}, Case{"saved", true, false, {2, true, false, false}},
                        Case{"with a redo", false, true, {3, false, true, false}}}) {
    Host<ViewDoc> h(ViewDoc{}, 200);
    ASSERT_TRUE(h.apply(ToyCommand{1}));
    if (c.save) h.mark_saved();
    if (c.undo) ASSERT_TRUE(h.undo());
    auto v = h.apply(ToyCommand{-5});
    ASSERT_TRUE(v) << c.what;
    expect_env(*v, c.after, c.what);
    EXPECT_EQ(v->patch.values, std::vector<int>{-5}) << c.what;
    EXPECT_EQ(h.document().value, -5) << c.what;
  }
}

// A document that joins two undo entries: the joined one sets the value
// the earlier step found, over the state the later one left.
struct JoinDoc : ToyDoc {
  static ToyCommand join_undo(ToyCommand& later, ToyCommand& earlier) {
    return ToyCommand{earlier.value, false, false, later.captured_at};
  }
};

TEST(Host, AStepThatFollowsTheNewestEditJoinsItsUndo) {
  // 1 is applied at revision 1, then whatever comes between, then 2 with
  // `follows` 1 or none: one undo entry for both, or one each.
  struct Case {
    const char* what;
    std::optional<app_common::Revision> follows;
    void (*between)(Host<JoinDoc>&);
    bool joined;
  };
  const Case cases[] = {
      {"right after it", 1, [](Host<JoinDoc>&) {}, true},
      {"without follows", std::nullopt, [](Host<JoinDoc>&) {}, false},
      {"after another edit", 1, [](Host<JoinDoc>& h) { ASSERT_TRUE(h.apply(ToyCommand{5})); },
       false},
      {"after an undo and a redo", 1,
       [](Host<JoinDoc>& h) {
         ASSERT_TRUE(h.undo());
         ASSERT_TRUE(h.redo());
       },
       false},
      {"after a save", 1, [](Host<JoinDoc>& h) { h.mark_saved(); }, false},
      {"after a step without an undo", 1,
       [](Host<JoinDoc>& h) {
         ASSERT_TRUE(h.apply(ToyCommand{7, false, true}));
       },
       false},
  };
  for (const Case& c : cases) {
    Host<JoinDoc> h(JoinDoc{}, 200);
    ASSERT_TRUE(h.apply(ToyCommand{1}));
    c.between(h);
    const std::size_t depth = h.undo_depth();
    const int before = h.document().value;
    auto a = h.apply(ToyCommand{2}, c.follows);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(h.undo_depth(), c.joined ? depth : depth + 1) << c.what;
    EXPECT_TRUE(a->dirty) << c.what;
    ASSERT_TRUE(h.undo()) << c.what;
    EXPECT_EQ(h.document().value, c.joined ? 0 : before) << c.what;
    ASSERT_TRUE(h.redo()) << c.what;
    EXPECT_EQ(h.document().value, 2) << c.what;
    EXPECT_EQ(h.document().stale, 0) << c.what;
  }
  // a third step that follows the joined one joins it too
  Host<JoinDoc> h(JoinDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}, 1));
  ASSERT_TRUE(h.apply(ToyCommand{3}, 2));
  EXPECT_EQ(h.undo_depth(), 1u);
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(h.document().value, 0);
}

TEST(Host, ReplaceClearsAndRaisesTheRevision) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  ASSERT_TRUE(h.apply(ToyCommand{1}));
  ASSERT_TRUE(h.apply(ToyCommand{2}));
  ASSERT_TRUE(h.undo());
  h.replace(ToyDoc{9, {}});
  expect_env(h.current(), {4, false, false, false}, "replace");
  EXPECT_EQ(h.document().value, 9);
  EXPECT_EQ(h.limit(), 200u);
  // A recovery copy starts dirty.
  h.replace(ToyDoc{3, {}});
  h.clear_saved();
  expect_env(h.current(), {5, false, false, true}, "recovery");
}

TEST(Host, EnvelopeJsonOfAFirstEdit) {
  Host<ToyDoc> h(ToyDoc{}, 200);
  auto a = h.apply(ToyCommand{4});
  ASSERT_TRUE(a);
  auto text = codec::json::write(*a);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"revision":1,"patch":{"values":[4]},"canUndo":true,"canRedo":false,"dirty":true})");
}

TEST(Revision, ReadsNonNegativeIntegersOnly) {
  struct Case {
    const char* json;
    const char* expect;  // the revision or the error message
  };
  const Case cases[] = {
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"2.5", "invalid type: floating point `2.5`, expected u64"},
      {"\"3\"", "invalid type: string \"3\", expected u64"},
      {"null", "invalid type: null, expected u64"},
  };
  for (const Case& c : cases) {
    auto v = codec::json::parse(c.json);
    ASSERT_TRUE(v) << c.json;
    auto r = app_common::read_revision(*v);
    std::string got = r ? std::to_string(*r) : r.error().message;
    EXPECT_EQ(got, c.expect) << c.json;
  }
  auto big = codec::json::write(app_common::Revision{18446744073709551615ull});
  ASSERT_TRUE(big);
  EXPECT_EQ(*big, "18446744073709551615");
}

}  // namespace

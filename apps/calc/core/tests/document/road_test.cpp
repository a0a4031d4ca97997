// The road of one command: routing of every kind, the pivot guard, compound
// all or nothing, the gate and its replay exception, the stages' joins seen
// through whole commands, cycle re-reporting, the calculation state, the
// one rollback (a failure injected at every step), the kept shape of
// inverses over repeated undo and redo, and the header synchronisation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_common/undo/host.h"
#include "describe.h"
#include "doc_support.h"
#include "document/handlers.h"
#include "document/inverse.h"
#include "document/road.h"
#include "handler_support.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;
using testing::describe;
using Host = app_common::Host<CalcDocument>;

std::string snapshot(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

model_sheet::SheetData& data(CalcDocument& doc, SheetId id) { return **doc.workbook.sheet_data_mut(id); }
// One more (default) table on the sheet, stored behind the registry's back,
// far from the cells the commands type into (typing beside a table grows it).
void append_table(model_sheet::SheetData& d) {
  std::vector<model_sheet::tables::Table> list = d.tables.to_vector();
  list.emplace_back();
  list.back().r0 = list.back().r1 = 100000;
  list.back().c0 = list.back().c1 = 100;
  d.tables = std::move(list);
}

// A command of the given kind with a default payload.
template <std::size_t... I>
CalcCommand default_of(std::size_t kind, std::index_sequence<I...>) {
  CalcCommand out;
  ((kind == I ? (void)(out = CalcCommand{std::in_place_index<I>}) : void()), ...);
  return out;
}
CalcCommand default_of(std::size_t kind) { return default_of(kind, std::make_index_sequence<kCommandKindCount>{}); }

CalcCommand compound(std::vector<CalcCommand> commands) { return CalcCommand{Compound{std::move(commands)}}; }
CalcCommand input(std::uint32_t row, std::uint32_t col, std::string text, std::uint32_t sheet = 0) {
  return CalcCommand{SetInput{sheet, row, col, std::move(text)}};
}

// The hook of a test: called at every point; `fail_at` (counted from 1)
// makes that call fail, `touch` may change the document first.
struct Hook {
  std::size_t calls = 0;
  std::size_t fail_at = 0;
  std::function<void(CalcDocument&, road::Point)> touch;
  road::FaultHook seam;
  Hook() {
    seam.at = [this](CalcDocument& doc, road::Point p, std::size_t) -> std::optional<CalcError> {
      ++calls;
      if (touch) touch(doc, p);
      if (calls == fail_at) return CalcError::goal_seek("injected");
      return std::nullopt;
    };
    road::fault_hook = &seam;
  }
  ~Hook() { road::fault_hook = nullptr; }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
};

// Every kind reaches a handler of its own: it succeeds, fails on what its
// payload names, or refuses with its own wire name; nothing refused changes
// the workbook.
TEST(Routing, EveryKindReachesItsOwnHandler) {
  for (std::size_t k = 0; k < kCommandKindCount; ++k) {
    CalcDocument doc;
    const std::string before = snapshot(doc);
    const CalcCommand command = default_of(k);
    ASSERT_EQ(command.index(), k);
    auto done = handlers::apply_cmd(doc, command);
    if (done) continue;
    if (done.error().kind() == CalcError::Kind::NotAvailable) {
      EXPECT_EQ(done.error().to_string(), "command `" + std::string(kCommandNames[k]) + "` is not available yet");
    }
    EXPECT_EQ(snapshot(doc), before) << kCommandNames[k];
  }
}

// With a pivot cache present the guard checks the sheet and the range a
// command writes; without one it looks at nothing.
TEST(Routing, PivotGuard) {
  PasteRange cut_from_unknown{0, 0, 0, SheetRect{9, 0, 0, 1, 1}, {}, PasteMode::FormatsOnly, true, 1, 1, false, std::nullopt};
  PasteRange target_unknown{7, 0, 0, SheetRect{0, 0, 0, 0, 0}, {}, PasteMode::FormatsOnly, false, 1, 1, false, std::nullopt};
  PasteRange huge{0, 4'294'967'000u, 0, SheetRect{0, 0, 0, 9, 0}, {}, PasteMode::All, false, 4'294'967'295u, 1, false,
                  std::nullopt};
  struct Case {
    const char* what;
    bool cache;
    CalcCommand command;
    std::string error;
  } cases[] = {
      {"unknown sheet, no cache: the handler reports", false, input(0, 0, "1", 7), "unknown sheet 7"},
      {"unknown sheet, cache: the guard reports", true, input(0, 0, "1", 7), "unknown sheet 7"},
      // The guard lets these pass; the paste handler itself refuses them.
      {"formatsOnly is not checked on its target", true, CalcCommand{target_unknown}, "unknown sheet 7"},
      {"a cut is checked on its source", true, CalcCommand{cut_from_unknown}, "unknown sheet 9"},
      {"a paste past the last row is checked clipped", true, CalcCommand{huge}, "invalid range"},
      {"fill checks its target sheet", true, CalcCommand{FillRange{5, Rect{}, Rect{}, FillMode::Auto}},
       "unknown sheet 5"},
      {"kinds outside the list are not checked", true, CalcCommand{InsertRows{0, 1048576, 1}}, ""},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    if (c.cache) doc.workbook.pivot_caches.emplace_back();
    auto done = handlers::apply_cmd(doc, c.command);
    ASSERT_FALSE(done) << c.what;
    if (c.error.empty())
      EXPECT_NE(done.error().kind(), CalcError::Kind::UnknownSheet) << c.what;
    else
      EXPECT_EQ(done.error().to_string(), c.error) << c.what;
  }
}

TEST(Routing, CompoundIsAllOrNothing) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "old");
  const std::string before = snapshot(doc);

  // [A, B] with B failing: A is undone and B's error comes back.
  auto failed = handlers::apply_cmd(doc, compound({input(0, 0, "new"), input(1, 1, "x", 9)}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "unknown sheet 9");
  EXPECT_EQ(snapshot(doc), before);

  // A member without inverse: the whole has none.
  auto no_inverse = handlers::apply_cmd(doc, compound({input(0, 0, "new"), CalcCommand{CalculateNow{}}}));
  ASSERT_TRUE(no_inverse);
  EXPECT_FALSE(no_inverse->inverse);

  // Members' inverses newest first; an empty compound undoes as an empty one.
  auto both = handlers::apply_cmd(doc, compound({input(2, 0, "a"), input(3, 0, "b")}));
  ASSERT_TRUE(both);
  EXPECT_EQ(describe(both->inverse), "compound[clearRange;clearRange;]");
  auto empty = handlers::apply_cmd(doc, compound({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(describe(empty->inverse), "compound[]");
  EXPECT_TRUE(empty->patch.is_empty());
}

// A compound's cell inputs are calculated once, after the last of them: the
// document, the patch and the undo are those of the same commands applied one
// by one, whatever the inputs read (the row before, the row after, a cycle,
// a table they make grow) and whatever member reads what they calculated.
TEST(Routing, CompoundOfInputsIsTheInputsOneByOne) {
  auto chain = [](std::uint32_t rows, int step) {
    std::vector<CalcCommand> out;
    for (std::uint32_t r = 0; r < rows; ++r)
      out.push_back(input(r, 0, r == (step < 0 ? 0u : rows - 1) ? "1" : "=A" + std::to_string(r + 1 + step) + "+1"));
    return out;
  };
  auto with = [](std::vector<CalcCommand> a, std::vector<CalcCommand> b) {
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    return a;
  };
  const CalcCommand sort = testing::command(
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":0,"keys":[{"col":0,"ascending":false}],)"
      R"("hasHeader":false,"caseSensitive":false})");
  struct Case {
    const char* what;
    std::vector<CalcCommand> members;
  } cases[] = {
      {"a running total", chain(30, -1)},
      {"each row reading the one after", chain(30, +1)},
      {"a cycle", {input(0, 0, "=B1+1"), input(0, 1, "=A1+1"), input(0, 2, "=A1")}},
      {"a sort reading what the inputs calculated", with(chain(6, -1), {sort, input(8, 0, "=SUM(A1:A6)")})},
      {"inputs after a sort", with({sort}, chain(6, +1))},
      {"rows typed under a table its total reads",
       {input(2, 3, "c"), input(2, 4, "3"), input(3, 3, "d"), input(3, 4, "=E3*2"), input(6, 6, "x")}},
      {"a cleared cell between inputs that read it",
       {input(0, 0, "5"), input(1, 0, "=A1*2"), CalcCommand{ClearRange{0, 0, 0, 0, 0}}, input(2, 0, "=A2+A1"),
        CalcCommand{ClearRange{0, 1, 0, 1, 0}}, input(3, 0, "=A3")}},
      {"a formula retyped over a constant and back",
       {input(0, 5, "=A1*10"), input(0, 0, "2"), input(0, 5, "7"), input(0, 5, "=A1*10")}},
  };
  auto fresh = [] {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 3), "Item");
    testing::input(doc, at(0, 0, 4), "Price");
    testing::input(doc, at(0, 1, 3), "a");
    testing::input(doc, at(0, 1, 4), "1");
    EXPECT_TRUE(doc.apply(testing::command(R"({"type":"createTable","sheet":0,"r0":0,"c0":3,"r1":1,"c1":4,"hasHeaders":true})")));
    testing::input(doc, at(0, 0, 9), "=SUM(Table1[Price])");
    return doc;
  };
  for (const Case& c : cases) {
    CalcDocument whole = fresh(), single = fresh();
    const std::string before = snapshot(whole);
    // What every cell of the area the cases write shows before them.
    std::map<std::pair<std::uint32_t, std::uint32_t>, CellView> shown_before;
    for (std::uint32_t row = 0; row < 45; ++row)
      for (std::uint32_t col = 0; col < 12; ++col) shown_before.emplace(std::pair{row, col}, whole.cell_view(at(0, row, col)));
    auto applied = whole.apply(compound(c.members));
    ASSERT_TRUE(applied) << c.what << ": " << applied.error().to_string();
    std::set<std::pair<std::uint32_t, std::uint32_t>> changed;
    bool cycle = false;
    for (const CalcCommand& m : c.members) {
      auto one = single.apply(m);
      ASSERT_TRUE(one) << c.what << ": " << one.error().to_string();
      for (const SheetCells& g : one->patch.cells)
        for (const CellView& v : g.cells) changed.emplace(v.row, v.col);
      cycle = one->patch.cycle && !one->patch.cycle->empty();
    }
    EXPECT_EQ(snapshot(whole), snapshot(single)) << c.what;
    for (const auto& [row, col] : changed)
      EXPECT_EQ(whole.cell_view(at(0, row, col)), single.cell_view(at(0, row, col))) << c.what << " (" << row << "," << col << ")";
    // Every cell a member changed is in the patch, each with what it shows now.
    auto expect_listed = [&](const CalcPatch& patch, const char* step) {
      std::set<std::pair<std::uint32_t, std::uint32_t>> listed;
      for (const SheetCells& g : patch.cells)
        for (const CellView& v : g.cells) {
          listed.emplace(v.row, v.col);
          EXPECT_EQ(v, whole.cell_view(at(0, v.row, v.col))) << c.what << step << " (" << v.row << "," << v.col << ")";
        }
      for (const auto& cell : changed)
        EXPECT_TRUE(listed.contains(cell)) << c.what << step << " (" << cell.first << "," << cell.second << ")";
    };
    expect_listed(applied->patch, "");
    EXPECT_EQ(applied->patch.cycle && !applied->patch.cycle->empty(), cycle) << c.what;
    // The undo (a compound of clears and inputs, newest first) likewise.
    ASSERT_TRUE(applied->inverse) << c.what;
    auto undone = whole.apply(*applied->inverse);
    ASSERT_TRUE(undone) << c.what;
    EXPECT_EQ(snapshot(whole), before) << c.what;
    for (const auto& [row, col] : changed)
      EXPECT_EQ(whole.cell_view(at(0, row, col)), shown_before.at({row, col})) << c.what << ", undone (" << row << "," << col << ")";
    expect_listed(undone->patch, ", undone");
  }
}

// The refresh rule of the gate, and undo and redo passing around the gate.
TEST(Road, RefreshGateAndReplays) {
  struct Case {
    const char* what;
    bool protect;
    bool pivot_flag;
    bool pivot_on_protected;
    bool refused;
  } cases[] = {
      {"protected sheet with the flag, holding a pivot table", true, true, true, true},
      {"flag clear", true, false, true, false},
      {"pivot table on an unprotected sheet", true, true, false, false},
      {"nothing protected", false, true, true, false},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    const SheetId second = doc.workbook.add_sheet("Two")->sheet;
    model_sheet::SheetProtection p;
    p.pivot_tables = c.pivot_flag;
    if (c.protect) {
      ASSERT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, p));
    }
    data(doc, c.pivot_on_protected ? SheetId{0} : second).pivots.emplace_back();
    // The table (id 0) has no cache: past the gate the handler refuses it,
    // and a replay, never stopped by the gate, always gets that refusal.
    const CalcCommand refresh{RefreshPivot{0u}};
    auto edit = doc.apply(refresh);
    ASSERT_FALSE(edit) << c.what;
    EXPECT_EQ(edit.error().kind(), CalcError::Kind::Model) << c.what;
    auto replay = doc.apply(refresh, true);
    ASSERT_FALSE(replay);
    EXPECT_EQ(replay.error().model()->kind(), model_sheet::Error::Kind::InvalidPivot) << c.what;
    if (c.refused)
      EXPECT_NE(edit.error().to_string(), replay.error().to_string()) << c.what;
    else
      EXPECT_EQ(edit.error().to_string(), replay.error().to_string()) << c.what;
  }
}

void define(CalcDocument& d, const char* name) {
  model_sheet::DefinedName n;
  n.name = name;
  n.refers_to = "Sheet1!$A$1";
  ASSERT_TRUE(d.workbook.define_name(n)) << name;
}

// The joins of the stages as whole commands show them, kept flat.
TEST(Road, StageJoinsInRoadOrder) {
  struct Case {
    const char* what;
    CalcCommand command;
    std::function<void(CalcDocument&)> side_effect;  // done beside the handler
    std::string inverse;
  } cases[] = {
      {"nothing beside the handler", input(0, 0, "1"), nullptr, "clearRange"},
      {"names after the handler's inverse", input(0, 0, "1"), [](CalcDocument& d) { define(d, "Rate"); },
       "compound[clearRange;restoreNames;]"},
      {"names alone when the handler gives none", CalcCommand{CalculateNow{}},
       [](CalcDocument& d) { define(d, "Rate"); }, "restoreNames"},
      {"persons alone after an empty compound", compound({}),
       [](CalcDocument& d) { d.workbook.persons.emplace_back(); }, "restorePersons"},
      {"tables, names, annotations, persons in road order", input(0, 0, "1"),
       [](CalcDocument& d) {
         append_table(data(d, SheetId{0}));
         define(d, "Rate");
         data(d, SheetId{0}).notes.edit().emplace_back();
         d.workbook.persons.emplace_back();
       },
       "compound[clearRange;restoreTables;restoreNames;restoreAnnotations;restorePersons;]"},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    Hook hook;
    hook.touch = [&](CalcDocument& d, road::Point p) {
      if (p == road::Point::Handler && c.side_effect) c.side_effect(d);
    };
    auto done = doc.apply(c.command);
    ASSERT_TRUE(done) << c.what << ": " << done.error().to_string();
    EXPECT_EQ(describe(done->inverse), c.inverse) << c.what;
  }
}

TEST(Road, TablesAndAnnotationsReachThePatch) {
  CalcDocument doc;
  Hook hook;
  hook.touch = [](CalcDocument& d, road::Point p) {
    if (p != road::Point::Handler) return;
    append_table(data(d, SheetId{0}));
    data(d, SheetId{0}).notes.edit().emplace_back();
    d.workbook.persons.emplace_back();
  };
  auto done = doc.apply(input(0, 0, "1"));
  ASSERT_TRUE(done);
  ASSERT_TRUE(done->patch.sheets);
  EXPECT_EQ(done->patch.sheets->size(), 1u);
  ASSERT_EQ(done->patch.annotations.size(), 1u);
  EXPECT_EQ(done->patch.annotations[0].notes.size(), 1u);
  ASSERT_TRUE(done->patch.persons);
  EXPECT_EQ(done->patch.persons->size(), 1u);
}

// A cycle once reported is reported after every later edit while the engine
// still finds it, and forgotten once it is gone.
TEST(Road, CycleIsReportedAgainWhileItLasts) {
  Host host(CalcDocument{}, 100);
  ASSERT_TRUE(host.apply(input(0, 1, "=A1")));
  auto closing = host.apply(input(0, 0, "=B1"));
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->patch.cycle, std::optional<std::string>("A1"));
  auto elsewhere = host.apply(input(5, 5, "7"));
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->patch.cycle, std::optional<std::string>("A1"));
  auto breaking = host.apply(input(0, 1, "1"));
  ASSERT_TRUE(breaking);
  EXPECT_FALSE(breaking->patch.cycle);
  auto later = host.apply(input(6, 6, "8"));
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->patch.cycle);
  // Undoing the break brings the cycle back, and it is named again.
  ASSERT_TRUE(host.undo());
  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone);
  EXPECT_EQ((*undone)->patch.cycle, std::optional<std::string>("A1"));
}

TEST(Road, CalculationStateOnlyWhenItChanged) {
  CalcDocument doc;
  (void)doc.workbook.set_calc_settings({model_sheet::CalcMode::Manual, true, false});
  ASSERT_TRUE(doc.apply(input(0, 1, "=A1*2")));
  ASSERT_TRUE(doc.apply(CalcCommand{CalculateNow{}}));
  ASSERT_FALSE(doc.calc_state().needs_calc);
  auto pending = doc.apply(input(0, 0, "4"));  // B1 now waits for calculation
  ASSERT_TRUE(pending);
  ASSERT_TRUE(pending->patch.calc);
  EXPECT_TRUE(pending->patch.calc->needs_calc);
  auto again = doc.apply(input(0, 0, "5"));
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->patch.calc) << "still waiting: nothing changed";
  auto calculated = doc.apply(CalcCommand{CalculateNow{}});
  ASSERT_TRUE(calculated);
  ASSERT_TRUE(calculated->patch.calc);
  EXPECT_FALSE(calculated->patch.calc->needs_calc);
  EXPECT_EQ(doc.cell_view(at(0, 0, 1)).display, "10");
}

// Everything a host shows, to compare before and after a failed step.
struct HostState {
  std::string workbook;
  std::vector<std::string> undo, redo;
  app_common::Revision revision;
  std::optional<std::size_t> saved;
  std::optional<std::vector<CellCoord>> last_cycle;
  friend bool operator==(const HostState&, const HostState&) = default;
};
HostState state_of(const Host& h) {
  HostState s{snapshot(h.document()), {}, {}, h.revision(), h.saved(), h.document().last_cycle};
  for (const CalcCommand& c : h.undo_stack()) s.undo.push_back(command_text(c));
  for (const CalcCommand& c : h.redo_stack()) s.redo.push_back(command_text(c));
  return s;
}

// A failure at any step of a compound or of any stage leaves the workbook,
// the stacks, the revision, the saved marker and the reported cycle as they
// were, also when the steps before it changed names, tables, annotations,
// comment authors and calculation settings beside their inverses.
TEST(Road, AFailureAnywhereChangesNothing) {
  auto make_host = [] {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), "1");
    testing::input(doc, at(0, 0, 1), "=A1+1");
    define(doc, "Base");
    Host host(std::move(doc), 100);
    EXPECT_TRUE(host.apply(input(0, 3, "=D1")));  // a cycle, reported and kept
    EXPECT_TRUE(host.apply(input(4, 4, "kept")));
    EXPECT_TRUE(host.undo());  // one redo entry
    host.mark_saved();
    return host;
  };
  const CalcCommand command = compound({input(0, 0, "5"), compound({input(1, 0, "=B1*2"), input(2, 2, "text")}),
                                        input(3, 0, "=Base+1")});
  std::size_t points = 0;
  {
    Host host = make_host();
    Hook count;
    ASSERT_TRUE(host.apply(command));
    points = count.calls;
  }
  ASSERT_GE(points, 16u);  // five member points, the handler and the stage points
  for (std::size_t n = 1; n <= points; ++n) {
    Host host = make_host();
    const HostState before = state_of(host);
    Hook hook;
    hook.fail_at = n;
    hook.touch = [&](CalcDocument& d, road::Point) {
      define(d, ("Touched" + std::to_string(hook.calls)).c_str());
      append_table(data(d, SheetId{0}));
      data(d, SheetId{0}).hyperlinks.edit().emplace_back();
      d.workbook.persons.emplace_back();
      (void)d.workbook.set_calc_settings({model_sheet::CalcMode::Manual, false, true});
    };
    auto done = host.apply(command);
    ASSERT_FALSE(done) << "failure at point " << n;
    EXPECT_EQ(done.error().to_string(), "goal seek: injected");
    EXPECT_TRUE(state_of(host) == before) << "failure at point " << n;
    EXPECT_EQ(host.document().workbook.names().size(), 1u) << "failure at point " << n;
  }
}

// Repeated undo and redo of one edit keep its stored commands the same
// size, for every family whose commands apply today and for nested shapes.
TEST(Road, UndoRedoCyclesDoNotGrowTheInverse) {
  const CalcCommand commands[] = {
      input(0, 0, "=1+2"),
      CalcCommand{RestoreCells{0, {{0, 0, "x", 0}, {5, 5, "=A1", 0}}}},
      compound({input(0, 0, "a"), compound({input(1, 1, "b"), compound({})}), input(0, 0, "c")}),
      CalcCommand{ClearRange{0, 0, 0, 3, 3}},
      CalcCommand{ApplyStyle{0, 0, 0, 1, 1, [] {
                    model_sheet::CellStyle italic;
                    italic.font.italic = true;
                    return italic;
                  }()}},
      CalcCommand{SetColWidth{0, 2, 20.0}},
      CalcCommand{SetRowHidden{0, 3, true}},
      CalcCommand{MergeCells{0, 0, 0, 1, 1}},
      CalcCommand{InsertRows{0, 1, 2}},
      CalcCommand{AddSheet{"Two", std::nullopt}},
      CalcCommand{SetAutoFilter{0, Rect{0, 0, 5, 2}}},
  };
  for (const CalcCommand& command : commands) {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), "seed");
    Host host(std::move(doc), 100);
    auto first = host.apply(command);
    if (!first && first.error().kind() == CalcError::Kind::NotAvailable) continue;
    ASSERT_TRUE(first) << command_text(command) << ": " << first.error().to_string();
    ASSERT_EQ(host.undo_depth(), 1u);
    const std::size_t undo_size = road::command_count(host.undo_stack().back());
    std::string stable_undo;
    std::optional<std::size_t> redo_size;
    for (int cycle = 0; cycle < 100; ++cycle) {
      ASSERT_TRUE(host.undo()) << command_text(command);
      ASSERT_EQ(host.redo_depth(), 1u);
      const std::size_t r = road::command_count(host.redo_stack().back());
      if (!redo_size) redo_size = r;
      ASSERT_EQ(r, *redo_size) << command_text(command) << " cycle " << cycle;
      ASSERT_TRUE(host.redo()) << command_text(command);
      ASSERT_EQ(road::command_count(host.undo_stack().back()), undo_size) << command_text(command);
      // The first redo may give an equivalent inverse of another form (a
      // clearRange comes back as a restoreCells); from then on it stays.
      if (cycle == 0) stable_undo = command_text(host.undo_stack().back());
    }
    EXPECT_EQ(command_text(host.undo_stack().back()), stable_undo);
  }
}

TEST(Road, KeptInversesAreFlat) {
  auto merges = [](std::uint32_t sheet, std::uint32_t r) {
    return CalcCommand{RestoreMerges{sheet, {Rect{r, 0, r, 1}}}};
  };
  auto cells = [](std::uint32_t row) { return CalcCommand{RestoreCells{0, {{row, 0, "", 0}}}}; };
  struct Case {
    const char* what;
    std::optional<CalcCommand> in;
    std::string out;
  } cases[] = {
      {"absent stays absent", std::nullopt, "none"},
      {"a plain command stays", cells(1), "restoreCells(0:[1,0,\"\",0])"},
      {"an empty compound at the top stays", compound({}), "compound[]"},
      {"nesting is taken flat and empty steps dropped",
       compound({compound({cells(1), compound({})}), compound({compound({cells(2)})})}),
       "compound[restoreCells(0:[1,0,\"\",0]);restoreCells(0:[2,0,\"\",0]);]"},
      {"one command left stands alone", compound({compound({cells(3)}), compound({})}),
       "restoreCells(0:[3,0,\"\",0])"},
      {"a repeated whole-list restore: the later one is kept",
       compound({merges(0, 1), cells(1), merges(0, 1), merges(1, 1)}),
       "compound[restoreCells(0:[1,0,\"\",0]);restoreMerges;restoreMerges;]"},
      {"cell restores are never merged away", compound({cells(1), cells(1)}),
       "compound[restoreCells(0:[1,0,\"\",0]);restoreCells(0:[1,0,\"\",0]);]"},
      {"a repeated whole-state restore: the later one is kept, alone",
       compound({CalcCommand{RestorePivots{}}, CalcCommand{RestorePivots{}}}), "restorePivots"},
  };
  for (Case& c : cases) {
    road::normalise(c.in);
    EXPECT_EQ(describe(c.in), c.out) << c.what;
  }
  // Of two equal restores the later one stays, after the cells.
  std::optional<CalcCommand> kept = compound({merges(0, 1), cells(1), merges(0, 1)});
  road::normalise(kept);
  const auto* list = inverse::compound_commands(*kept);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1], merges(0, 1));
}

// The table facts of a test: tables as listed, looked up by id as they are.
road::TableFacts facts_of(std::vector<road::HeaderTable> tables) {
  road::TableFacts f;
  f.tables = [tables] { return tables; };
  f.table = [tables](std::uint32_t id) -> std::optional<road::HeaderTable> {
    for (const auto& t : tables)
      if (t.id == id) return t;
    return std::nullopt;
  };
  f.header_input = [](const std::string& name) { return "'" + name; };
  f.rename = [](std::uint32_t, std::uint32_t, const std::string&) { return CalcCommand{RenameTableColumn{}}; };
  return f;
}

TEST(HeaderSync, UniqueColumnNames) {
  const road::HeaderTable t{1, SheetId{0}, 0, 0, true, {"Price", "Column2", "Qty"}};
  EXPECT_EQ(road::unique_column_name(t, "price", 1), "price2");
  EXPECT_EQ(road::unique_column_name(t, "Price", 0), "Price");
  EXPECT_EQ(road::unique_column_name(t, "Column2", 1), "Column2");
  EXPECT_EQ(road::unique_column_name(t, "QTY", 0), "QTY2");
  EXPECT_EQ(road::unique_column_name(t, "Total", 0), "Total");
}

// A header that lost its text is rewritten; when a later step fails, the
// steps already applied stay applied and their inverse is kept.
TEST(HeaderSync, KeepsWhatItAppliedBeforeAFailure) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "5");      // table 1, column "5": a number, not text
  testing::input(doc, at(0, 0, 1), "Items");  // matches, stays
  testing::input(doc, at(0, 4, 0), "Qty");    // table 2, column "Column1": a rename
  const std::vector<road::HeaderTable> tables = {
      {1, SheetId{0}, 0, 0, true, {"5", "Items"}},
      {2, SheetId{0}, 4, 0, true, {"Column1"}},
      {3, SheetId{0}, 8, 0, false, {"Hidden"}},
  };
  Applied synced = road::sync_headers(doc, facts_of(tables));
  EXPECT_EQ(describe(synced.inverse), "compound[setInput;]");
  ASSERT_EQ(synced.patch.cells.size(), 1u);
  EXPECT_EQ(synced.patch.cells[0].cells.size(), 1u);
  const engine_formula::Value* stored = doc.workbook.content(at(0, 0, 0)).if_value();
  ASSERT_TRUE(stored && stored->if_text());
  EXPECT_EQ(*stored->if_text(), "5");

  // Nothing to do: no inverse at all.
  Applied quiet = road::sync_headers(doc, facts_of({{1, SheetId{0}, 0, 0, true, {"5", "Items"}}}));
  EXPECT_FALSE(quiet.inverse);
  EXPECT_TRUE(quiet.patch.is_empty());

  // An empty header cell of the second column is named Column2 and written.
  testing::input(doc, at(0, 10, 0), "A");
  Applied named = road::sync_headers(doc, facts_of({{4, SheetId{0}, 10, 0, true, {"A", "Column2"}}}));
  EXPECT_EQ(describe(named.inverse), "compound[clearRange;]");
  EXPECT_EQ(doc.cell_view(at(0, 10, 1)).display, "Column2");
}

}  // namespace
}  // namespace calc_core

// Merging patches: a table of the rules' cases, and the indexed merge and the
// fold of many steps compared with the literal rules (a linear scan of the
// earlier lists for every item) on small random patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "calc_core/document/patch.h"
#include "codec/json.h"

namespace calc_core {
namespace {

// Patches are compared through their written JSON, so list order and repeated entries count as
// well as values. A failed write gives a fixed text that equals none of the expected strings in
// the table.
std::string json(const CalcPatch& p) {
  auto out = codec::json::write(p);
  return out ? *out : "write error";
}

// Sets position and display only; the rest keeps its CellView defaults, which is why the expected
// JSON shows an empty input, kind "empty" and style 0 for each cell.
CellView cell(std::uint32_t row, std::uint32_t col, std::string display = "") {
  CellView v;
  v.row = row;
  v.col = col;
  v.display = std::move(display);
  return v;
}

SheetCells group(std::uint32_t sheet, std::vector<CellView> cells) { return SheetCells{SheetId{sheet}, std::move(cells)}; }

// The literal rules: every lookup scans the earlier patch's current list.
void literal_merge(CalcPatch& e, CalcPatch&& l) {
  // Tests presence, not content: a later list that is set but empty still replaces the earlier
  // one, while an unset value leaves it alone.
  auto single = [](auto& into, auto& from) {
    if (from) into = std::move(from);
  };
  single(e.sheets, l.sheets);
  single(e.styles, l.styles);
  single(e.cycle, l.cycle);
  single(e.activate_sheet, l.activate_sheet);
  single(e.names, l.names);
  single(e.calc, l.calc);
  single(e.persons, l.persons);
  single(e.stale_pivots, l.stale_pivots);
  single(e.duplicates, l.duplicates);
  single(e.workbook_protection, l.workbook_protection);
  single(e.table_styles, l.table_styles);
  // Searches the list as it grows, so an id repeated in the later patch is added once. Repeats
  // already in the earlier list are not touched: [3,3] merged with nothing stays [3,3].
  auto ids = [](std::vector<SheetId>& into, const std::vector<SheetId>& from) {
    for (SheetId id : from)
      if (std::find(into.begin(), into.end(), id) == into.end()) into.push_back(id);
  };
  // The search also sees entries pushed a moment ago, so two later entries for one sheet end up as
  // one, at the place of the first and with the content of the last.
  auto per_sheet = [](auto& into, auto& from) {
    for (auto& entry : from) {
      auto it = std::find_if(into.begin(), into.end(), [&](const auto& x) { return x.sheet == entry.sheet; });
      if (it != into.end())
        *it = std::move(entry);
      else
        into.push_back(std::move(entry));
    }
  };
  ids(e.picture_sheets, l.picture_sheets);
  ids(e.pivot_sheets, l.pivot_sheets);
  per_sheet(e.annotations, l.annotations);
  per_sheet(e.merges, l.merges);
  ids(e.cf_sheets, l.cf_sheets);
  ids(e.chart_sheets, l.chart_sheets);
  ids(e.sparkline_sheets, l.sparkline_sheets);
  // This must run before the later views are merged below. Done afterwards, it would also drop the
  // later patch's own groups for the sheet, which have to survive. Merges and annotations are
  // per-sheet entries too, but a structural change leaves them in place.
  for (const StructuralChange& s : l.structural) {
    std::erase_if(e.cells, [&](const auto& g) { return g.sheet == s.sheet; });
    std::erase_if(e.cols, [&](const auto& g) { return g.sheet == s.sheet; });
    std::erase_if(e.rows, [&](const auto& g) { return g.sheet == s.sheet; });
  }
  for (auto& s : l.structural) e.structural.push_back(s);
  // Merges groups by sheet, then items by the key test in same. The member pointer items picks the
  // item list, so one lambda serves cells, columns and rows.
  auto views = [](auto& into, auto& from, auto items, auto same) {
    for (auto& g : from) {
      auto it = std::find_if(into.begin(), into.end(), [&](const auto& x) { return x.sheet == g.sheet; });
      // A sheet with no group yet takes the later group whole, including any item that occurs
      // twice in it. A second later group for that sheet then finds this one and merges into it
      // item by item.
      if (it == into.end()) {
        into.push_back(std::move(g));
        continue;
      }
      auto& list = (*it).*items;
      for (auto& v : g.*items) {
        // Finds the first match only. If an item is in the list twice, the first copy is
        // overwritten in place and the second stays as it was.
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& x) { return same(x, v); });
        if (at != list.end())
          *at = std::move(v);
        else
          list.push_back(std::move(v));
      }
    }
  };
  views(e.cells, l.cells, &SheetCells::cells,
        [](const CellView& a, const CellView& b) { return a.row == b.row && a.col == b.col; });
  views(e.cols, l.cols, &SheetCols::cols, [](const ColView& a, const ColView& b) { return a.col == b.col; });
  views(e.rows, l.rows, &SheetRows::rows, [](const RowView& a, const RowView& b) { return a.row == b.row; });
}

TEST(PatchMerge, RuleCases) {
  struct Case {
    const char* what;
    // Plain function pointers, to which the captureless lambdas below convert, so each case builds
    // its patches only when the loop reaches it.
    CalcPatch (*earlier)();
    CalcPatch (*later)();
    const char* expect;
  };
  const Case cases[] = {
      {"an empty later patch changes nothing",
       [] {
         CalcPatch p;
         p.cells.push_back(group(1, {cell(0, 0)}));
         p.cycle = "B7";
         // The repeated id shows that merging does not tidy the earlier list: the expected
         // cfSheets is still [3,3].
         p.cf_sheets = {SheetId{3}, SheetId{3}};
         return p;
       },
       [] { return CalcPatch{}; },
       R"({"sheets":null,"cells":[{"sheet":1,"cells":[{"row":0,"col":0,"input":"","display":"","kind":"empty",)"
       R"("style":0}]}],"cols":[],"rows":[],"styles":null,"cycle":"B7","structural":[],"cfSheets":[3,3]})"},
      {"into an empty patch: repeated ids once, per-sheet entries collapse to the last",
       [] { return CalcPatch{}; },
       [] {
         CalcPatch p;
         p.chart_sheets = {SheetId{2}, SheetId{2}, SheetId{1}};
         p.merges.push_back(SheetMerges{SheetId{0}, {model_sheet::MergeRect{0, 0, 1, 1}}});
         // An empty merge list is a real value here: it replaces the rectangle of the entry before
         // it, leaving one entry for sheet 0 with no merges.
         p.merges.push_back(SheetMerges{SheetId{0}, {}});
         return p;
       },
       R"({"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,"cycle":null,"structural":[],)"
       R"("merges":[{"sheet":0,"merges":[]}],"chartSheets":[2,1]})"},
      {"a later view replaces the earlier one in place, new ones are appended",
       [] {
         CalcPatch p;
         p.cells.push_back(group(1, {cell(0, 0, "a"), cell(0, 1, "b")}));
         return p;
       },
       [] {
         CalcPatch p;
         p.cells.push_back(group(1, {cell(0, 1, "new"), cell(0, 2, "c")}));
         return p;
       },
       R"({"sheets":null,"cells":[{"sheet":1,"cells":[)"
       R"({"row":0,"col":0,"input":"","display":"a","kind":"empty","style":0},)"
       R"({"row":0,"col":1,"input":"","display":"new","kind":"empty","style":0},)"
       R"({"row":0,"col":2,"input":"","display":"c","kind":"empty","style":0}]}],)"
       R"("cols":[],"rows":[],"styles":null,"cycle":null,"structural":[]})"},
      {"a structural edit drops the earlier views of its sheet, not the later ones",
       [] {
         CalcPatch p;
         p.cells.push_back(group(1, {cell(0, 0)}));
         p.cells.push_back(group(2, {cell(0, 0)}));
         p.rows.push_back(SheetRows{SheetId{1}, {RowView{}}});
         // Sheet 1's merges must outlive the structural edit that removes its cells and rows.
         p.merges.push_back(SheetMerges{SheetId{1}, {}});
         return p;
       },
       [] {
         CalcPatch p;
         p.structural.push_back(StructuralChange{SheetId{1}, StructuralKind::InsertRows, 2, 1});
         // Sheet 1's old group is gone by the time this one is merged, so it is appended after
         // sheet 2 instead of keeping the first place.
         p.cells.push_back(group(1, {cell(4, 0)}));
         return p;
       },
       R"({"sheets":null,"cells":[{"sheet":2,"cells":[{"row":0,"col":0,"input":"","display":"","kind":"empty",)"
       R"("style":0}]},{"sheet":1,"cells":[{"row":4,"col":0,"input":"","display":"","kind":"empty","style":0}]}],)"
       R"("cols":[],"rows":[],"styles":null,"cycle":null,)"
       R"("structural":[{"sheet":1,"kind":"insertRows","at":2,"count":1}],"merges":[{"sheet":1,"merges":[]}]})"},
      {"sheet-id sets: union in the earlier order",
       [] {
         CalcPatch p;
         p.cf_sheets = {SheetId{3}, SheetId{1}};
         return p;
       },
       [] {
         CalcPatch p;
         p.cf_sheets = {SheetId{1}, SheetId{2}, SheetId{2}};
         return p;
       },
       R"({"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,"cycle":null,"structural":[],)"
       R"("cfSheets":[3,1,2]})"},
      {"single values: an absent later value keeps the earlier one",
       [] {
         CalcPatch p;
         p.cycle = "A1";
         // Set but empty, so it is written as [] and not null, and must survive a later patch that
         // leaves sheets unset.
         p.sheets = std::vector<SheetInfo>{};
         p.activate_sheet = SheetId{2};
         return p;
       },
       [] {
         CalcPatch p;
         p.styles = std::vector<model_sheet::CellStyle>{};
         return p;
       },
       R"({"sheets":[],"cells":[],"cols":[],"rows":[],"styles":[],"cycle":"A1","structural":[],)"
       R"("activateSheet":2})"},
      {"single values: a present later value wins",
       [] {
         CalcPatch p;
         p.cycle = "A1";
         p.duplicates = DuplicatesResult{1, 2};
         return p;
       },
       [] {
         CalcPatch p;
         p.cycle = "Data!B7";
         // The result is replaced as a whole, not added up: 1 and 2 followed by 5 and 6 gives 5
         // and 6.
         p.duplicates = DuplicatesResult{5, 6};
         return p;
       },
       R"({"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,"cycle":"Data!B7","structural":[],)"
       R"("duplicates":{"removed":5,"remaining":6}})"},
  };
  for (const Case& c : cases) {
    CalcPatch e = c.earlier();
    e.merge(c.later());
    EXPECT_EQ(json(e), c.expect) << c.what;
  }
}

// Small random patches over few sheets and items, so that items, groups and
// ids collide often, including shapes the builders never make (two groups of
// one sheet, one item twice).
CalcPatch random_patch(std::mt19937& rng) {
  // Gives 0 to n - 1, both included, so n must be at least 1. Loops that start from pick(n) draw
  // their count once and run at most n - 1 times.
  auto pick = [&](int n) { return static_cast<std::uint32_t>(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  CalcPatch p;
  for (std::uint32_t g = pick(4); g > 0; --g) {
    SheetCells group{SheetId{pick(3)}, {}};
    for (std::uint32_t i = pick(5); i > 0; --i) group.cells.push_back(cell(pick(3), pick(2), std::to_string(pick(100))));
    if (pick(2)) {  // ordered without repeats, as the changed-cell rule gives them
      auto key = [](const CellView& v) { return std::pair{v.row, v.col}; };
      // Sorting must come before unique, which removes only neighbouring repeats. As the sort is
      // stable, the first drawn of several equal cells is the one kept.
      std::stable_sort(group.cells.begin(), group.cells.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
      group.cells.erase(std::unique(group.cells.begin(), group.cells.end(),
                                    [&](auto& a, auto& b) { return key(a) == key(b); }),
                        group.cells.end());
    }
    p.cells.push_back(std::move(group));
  }
  for (std::uint32_t g = pick(3); g > 0; --g) {
    SheetCols group{SheetId{pick(3)}, {}};
    for (std::uint32_t i = pick(4); i > 0; --i) {
      ColView v;
      v.col = pick(3);
      v.width = pick(50);
      group.cols.push_back(v);
    }
    p.cols.push_back(std::move(group));
  }
  for (std::uint32_t g = pick(3); g > 0; --g) {
    SheetRows group{SheetId{pick(3)}, {}};
    for (std::uint32_t i = pick(4); i > 0; --i) {
      RowView v;
      v.row = pick(3);
      v.height = pick(50);
      group.rows.push_back(v);
    }
    p.rows.push_back(std::move(group));
  }
  // About one patch in three carries a single structural change; more would leave few earlier
  // views for the item merge to work on.
  for (std::uint32_t i = pick(3) == 0 ? 1 : 0; i > 0; --i)
    p.structural.push_back(StructuralChange{SheetId{pick(3)}, StructuralKind::DeleteCols, pick(5), 1});
  for (std::uint32_t i = pick(3); i > 0; --i) p.merges.push_back(SheetMerges{SheetId{pick(3)}, {model_sheet::MergeRect{0, 0, pick(4), 1}}});
  for (std::uint32_t i = pick(3); i > 0; --i) p.annotations.push_back(SheetAnnotations{SheetId{pick(3)}, {}, std::vector<model_sheet::Thread>(pick(3)), {}});
  for (std::vector<SheetId>* ids : {&p.cf_sheets, &p.chart_sheets, &p.sparkline_sheets, &p.pivot_sheets, &p.picture_sheets})
    for (std::uint32_t i = pick(4); i > 0; --i) ids->push_back(SheetId{pick(4)});
  if (pick(2)) p.cycle = std::to_string(pick(10));
  if (pick(2)) p.activate_sheet = SheetId{pick(3)};
  // A drawn length of 0 gives a list that is present but empty, which must still replace an
  // earlier one.
  if (pick(2)) p.stale_pivots = std::vector<std::uint32_t>(pick(3), pick(9));
  if (pick(2)) p.duplicates = DuplicatesResult{pick(9), pick(9)};
  if (pick(3) == 0) p.workbook_protection = std::make_unique<model_sheet::WorkbookProtection>();
  return p;
}

TEST(PatchMerge, IndexedMergeMatchesTheLiteralRules) {
  // The fixed seed makes the engine repeat the same sequence on each run, so a reported round can
  // be reproduced.
  std::mt19937 rng(20261219);
  for (int round = 0; round < 3000; ++round) {
    // Replaying a copy of the engine builds the same two patches again, without copying a
    // CalcPatch. The draws from copy must keep the order of those from rng: first the earlier
    // patch, then the later.
    std::mt19937 copy = rng;
    CalcPatch fast = random_patch(rng);
    CalcPatch later = random_patch(rng);
    CalcPatch slow = random_patch(copy);
    CalcPatch later_slow = random_patch(copy);
    // Confirms that both sides start equal, so a difference after the merge comes from the merging
    // and not from the generator.
    ASSERT_EQ(json(fast), json(slow));
    fast.merge(std::move(later));
    literal_merge(slow, std::move(later_slow));
    ASSERT_EQ(json(fast), json(slow)) << "round " << round;
  }
}

// A fold keeps its item index between steps: after structural edits drop a
// sheet's groups, after groups appended whole with repeats, it must still
// give what merging each step in turn gives.
TEST(PatchMerge, FoldOfManyStepsMatchesTheLiteralRules) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::mt19937 copy = rng;
    // Gives 1 to 12 steps and takes exactly one output from the engine.
    const int steps = 1 + static_cast<int>(rng() % 12);
    // Skips the output used for the step count. Without this, copy would be one draw behind and
    // the two sides would merge different patches.
    copy.discard(1);
    PatchFold fold;
    // Starts empty, so even the first step goes through the merge rules: a first patch with ids
    // [2,2,1] must come out of the fold as [2,1].
    CalcPatch slow;
    for (int i = 0; i < steps; ++i) {
      fold.add(random_patch(rng));
      literal_merge(slow, random_patch(copy));
    }
    // Only the result after the last step is compared. Taking it consumes the fold, so each round
    // makes a new one.
    ASSERT_EQ(json(std::move(fold).take()), json(slow)) << "round " << round;
  }
}

}  // namespace
}  // namespace calc_core

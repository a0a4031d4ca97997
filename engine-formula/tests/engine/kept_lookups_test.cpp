// Exact lookups left out of the recalculation after an edit of one
// constant (their answer cannot move), checked against an engine that runs
// every reader again (Engine::set_general_paths): random tables of keys of
// every kind, read by exact and approximate VLOOKUP, HLOOKUP and MATCH with
// patterns, needles inside the table, whole columns, another sheet and
// lookups inside other formulas, edited at keys, at looked-up values, at the
// needles, by formulas, by row and column inserts and deletes, by renaming
// a sheet and in batches, must agree in every value and every changed list.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};
constexpr SheetId Data{1};
// The vertical table A1:D{kRows}, the horizontal one A{kTop}:L{kTop + 3},
// needles in F1:F{kNeedles}, lookups from column H on.
constexpr std::uint32_t kRows = 24;
constexpr std::uint32_t kTop = 27;
constexpr std::uint32_t kNeedles = 8;
constexpr std::uint32_t kLookups = 40;

// Few distinct keys, so that edits often make or break a match: numbers
// equal after rounding to 15 digits, texts that differ in case or hold
// wildcard characters, numeric text, booleans, errors, blanks and formulas.
const std::vector<std::string> kKeys = {
    "1",  "2",  "1.0000000000000001", "a",     "A",  "ab", "b*", "x?y", "'1",
    "TRUE", "FALSE", "#N/A",           "",      "",   "=1+1", "=\"a\"", "=F1"};
// Needles: the same kinds, and patterns.
const std::vector<std::string> kNeedleInputs = {"1", "2", "a", "A", "a*", "?", "~*", "x~?y",
                                                "TRUE", "'1", "", "=1/0", "ab", "b~*"};

std::string needle(std::mt19937& rng) { return "F" + std::to_string(1 + rng() % kNeedles); }

std::string lookup_formula(std::mt19937& rng) {
  const std::string vtable = "$A$1:$D$" + std::to_string(kRows);
  const std::string htable =
      "$A$" + std::to_string(kTop) + ":$L$" + std::to_string(kTop + 3);
  const std::string k = std::to_string(1 + rng() % 4);
  switch (rng() % 16) {
    case 0: return "=VLOOKUP(" + needle(rng) + "," + vtable + ",5,FALSE)";  // #REF!
    case 1: return "=VLOOKUP(" + needle(rng) + ",A:C,2,0)";
    case 2: return "=VLOOKUP(" + needle(rng) + "," + vtable + "," + k + ")";  // approximate
    case 3: return "=VLOOKUP(\"a\"," + vtable + "," + k + ",FALSE)";
    case 4: return "=VLOOKUP(A" + std::to_string(1 + rng() % kRows) + "," + vtable + ",2,FALSE)";
    case 5: return "=HLOOKUP(" + needle(rng) + "," + htable + "," + k + ",FALSE)";
    case 6: return "=MATCH(" + needle(rng) + ",$A$1:$A$" + std::to_string(kRows) + ",0)";
    case 7: return "=MATCH(" + needle(rng) + ",$A$" + std::to_string(kTop) + ":$L$" +
                   std::to_string(kTop) + ",0)";
    case 8: return "=MATCH(" + needle(rng) + ",$B$1:$B$" + std::to_string(kRows) + ",0)";
    case 9: return "=IFERROR(VLOOKUP(" + needle(rng) + "," + vtable + ",2,FALSE),\"none\")";
    case 10: return "=VLOOKUP(" + needle(rng) + ",Data!$A$1:$B$10,2,FALSE)";
    case 11: return "=H" + std::to_string(1 + rng() % kLookups) + "&\"|\"";
    case 12: return "=MATCH(" + needle(rng) + "," + vtable + ",0)";  // two-dimensional
    default: return "=VLOOKUP(" + needle(rng) + "," + vtable + "," + k + ",FALSE)";
  }
}

// A cell of either table, the needles or the other sheet's table, with what
// goes into it.
std::pair<CellCoord, std::string> random_edit(std::mt19937& rng) {
  const auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  switch (rng() % 10) {
    case 0:
    case 1:
      return {CellCoord{S0, static_cast<std::uint32_t>(rng() % kNeedles), 5}, pick(kNeedleInputs)};
    case 2:
      return {CellCoord{S0, kTop + static_cast<std::uint32_t>(rng() % 4),
                        static_cast<std::uint32_t>(rng() % 12)},
              pick(kKeys)};
    case 3:
      return {CellCoord{Data, static_cast<std::uint32_t>(rng() % 10),
                        static_cast<std::uint32_t>(rng() % 2)},
              pick(kKeys)};
    case 4:
      return {CellCoord{S0, static_cast<std::uint32_t>(rng() % kLookups), 7}, lookup_formula(rng)};
    default:
      // Mostly the vertical table: keys, looked-up values, the other columns.
      return {CellCoord{S0, static_cast<std::uint32_t>(rng() % (kRows + 2)),
                        static_cast<std::uint32_t>(rng() % 4)},
              pick(kKeys)};
  }
}

std::vector<Value> all_values(const Engine& e) {
  std::vector<Value> out;
  for (SheetId s : {S0, Data}) {
    for (std::uint32_t r = 0; r < kTop + 6; ++r) {
      for (std::uint32_t c = 0; c < 14; ++c) out.push_back(e.value(CellCoord{s, r, c}));
    }
  }
  for (std::uint32_t r = 0; r < kLookups + 4; ++r) {
    out.push_back(e.value(CellCoord{S0, r, 7}));
    out.push_back(e.value(CellCoord{S0, r, 8}));
  }
  return out;
}

TEST(KeptLookups, SkippedLookupsAgreeWithRunningEveryReader) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    Engine fast;
    Engine general;
    general.set_general_paths(true);
    std::vector<std::pair<CellCoord, std::string>> start;
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < 4; ++c) start.push_back({CellCoord{S0, r, c}, kKeys[rng() % kKeys.size()]});
    }
    for (std::uint32_t r = kTop; r < kTop + 4; ++r) {
      for (std::uint32_t c = 0; c < 12; ++c) start.push_back({CellCoord{S0, r, c}, kKeys[rng() % kKeys.size()]});
    }
    for (std::uint32_t r = 0; r < kNeedles; ++r) {
      start.push_back({CellCoord{S0, r, 5}, kNeedleInputs[rng() % kNeedleInputs.size()]});
    }
    for (std::uint32_t r = 0; r < 10; ++r) {
      start.push_back({CellCoord{Data, r, 0}, kKeys[rng() % kKeys.size()]});
      start.push_back({CellCoord{Data, r, 1}, "d" + std::to_string(r)});
    }
    for (std::uint32_t r = 0; r < kLookups; ++r) start.push_back({CellCoord{S0, r, 7}, lookup_formula(rng)});
    // Readers of the lookups' answers, so that a skipped lookup's dependents
    // show whether it should have run.
    for (std::uint32_t r = 0; r < kLookups; ++r) {
      start.push_back({CellCoord{S0, r, 8}, "=IFERROR(H" + std::to_string(r + 1) + "&\"!\",\"e\")"});
    }
    for (Engine* e : {&fast, &general}) {
      ASSERT_TRUE(e->add_sheet("Data"));
      e->begin_batch();
      for (const auto& [cell, text] : start) ASSERT_TRUE(e->set_input(cell, text)) << text;
      (void)e->end_batch();
    }
    ASSERT_EQ(all_values(fast), all_values(general)) << "seed " << seed << " load";

    for (int step = 0; step < 150; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const unsigned kind = static_cast<unsigned>(rng() % 30);
      if (kind == 0) {
        const auto at = static_cast<std::uint32_t>(rng() % kRows);
        const bool rows = rng() % 2 == 0;
        const bool insert = rng() % 2 == 0;
        auto edit = [&](Engine& e) {
          if (rows) return insert ? e.insert_rows(S0, at, 1) : e.delete_rows(S0, at, 1);
          return insert ? e.insert_cols(S0, at % 4, 1) : e.delete_cols(S0, at % 4, 1);
        };
        const auto a = edit(fast);
        const auto b = edit(general);
        ASSERT_EQ(a.has_value(), b.has_value()) << where;
        if (a) {
          ASSERT_EQ(*a, *b) << where << " structural";
        }
      } else if (kind == 1) {
        fast.begin_batch();
        general.begin_batch();
        for (int i = 0; i < 3; ++i) {
          const auto [cell, text] = random_edit(rng);
          ASSERT_TRUE(fast.set_input(cell, text)) << where << " " << text;
          ASSERT_TRUE(general.set_input(cell, text)) << where << " " << text;
        }
        ASSERT_EQ(fast.end_batch(), general.end_batch()) << where << " batch";
      } else if (kind == 2) {
        ASSERT_EQ(fast.recalc_all(), general.recalc_all()) << where << " recalc_all";
      } else if (kind == 3) {
        // The other sheet's name goes and comes back: lookups into it lose
        // and regain their table.
        const std::string name = fast.sheet_name(Data) == "Data" ? "Info" : "Data";
        const auto a = fast.rename_sheet(Data, name);
        const auto b = general.rename_sheet(Data, name);
        ASSERT_TRUE(a && b) << where;
        ASSERT_EQ(a->rewritten, b->rewritten) << where;
        ASSERT_EQ(a->recalc, b->recalc) << where << " rename";
      } else {
        const auto [cell, text] = random_edit(rng);
        const auto a = fast.set_input(cell, text);
        const auto b = general.set_input(cell, text);
        ASSERT_TRUE(a && b) << where << " " << text;
        ASSERT_EQ(*a, *b) << where << " " << text << " at " << cell.row << "," << cell.col;
      }
      ASSERT_EQ(all_values(fast), all_values(general)) << where;
    }
  }
}

}  // namespace
}  // namespace engine_formula

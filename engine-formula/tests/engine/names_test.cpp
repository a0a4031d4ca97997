// Defined names in the engine: entries and their text, the checks and their
// messages, scoped lookup, the dependencies that expansion gives, batches,
// and the stable ids that keep a caller's per-name attributes paired.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine_formula/value/text.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::err;
using test::num;
using test::put;

const NameScope kBook = NameScope::workbook();

Engine two_sheets() {
  Engine e;
  EXPECT_TRUE(e.add_sheet("Sheet2").has_value());
  return e;
}

void define(Engine& e, std::string_view name, std::string_view formula,
            NameScope scope = NameScope::workbook()) {
  auto r = e.insert_name(e.names().size(), name, scope, formula);
  ASSERT_TRUE(r.has_value()) << name << ": " << r.error().fmt();
}

TEST(NameEntryTest, TextIsCanonicalWithoutEqualsAndUnionsJoinWithComma) {
  Engine e;
  struct Case {
    const char* formula;
    const char* text;
    bool is_union;
  } cases[] = {
      {"=SUM(Sheet1!A1:A3)", "SUM(Sheet1!A1:A3)", false},
      {"SUM(Sheet1!A1:A3)", "SUM(Sheet1!A1:A3)", false},
      {"  =SUM(Sheet1!A1:A3)  ", "SUM(Sheet1!A1:A3)", false},
      {"=Sheet1!$A$1:$A$5, Sheet1!$C$1", "Sheet1!$A$1:$A$5,Sheet1!$C$1", true},
      {"'a,b'!A1,\"x,y\"", "'a,b'!A1,\"x,y\"", true},
  };
  for (const Case& c : cases) {
    auto entry = e.name_entry("N", kBook, c.formula);
    ASSERT_TRUE(entry.has_value()) << c.formula;
    EXPECT_EQ(entry->text, c.text) << c.formula;
    const auto* call = entry->expr.as<Expr::Call>();
    EXPECT_EQ(call && call->name == "_XLUNION", c.is_union) << c.formula;
  }
  // A comma inside an unclosed call does not split: the whole text's error.
  auto bad = e.insert_name(0, "N", kBook, "SUM(A1,B1");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().fmt().starts_with("invalid formula: ")) << bad.error().fmt();
}

TEST(NameOpsTest, ChecksFailBeforeAnythingChanges) {
  Engine e = two_sheets();
  define(e, "Tax", "0.2");
  struct Case {
    std::string_view name;
    NameScope scope;
    std::string_view formula;
    std::string message;
  } cases[] = {
      {"1abc", kBook, "1", "`1abc` is not a valid name"},
      {"A1", kBook, "1", "`A1` is not a valid name"},
      {"Rate", NameScope::sheet_scope(SheetId{7}), "1", "unknown sheet SheetId(7)"},
      {"tax", kBook, "1", "a name `tax` already exists in this scope"},
      {"Rate", kBook, "=1+", "invalid formula: "},
  };
  for (const Case& c : cases) {
    auto r = e.insert_name(0, c.name, c.scope, c.formula);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_TRUE(r.error().fmt().starts_with(c.message)) << r.error().fmt();
    EXPECT_EQ(e.names().size(), 1u);
  }
  // The same name in another scope is fine; changing only the case too.
  define(e, "tax", "0.3", NameScope::sheet_scope(SheetId{1}));
  EXPECT_TRUE(e.update_name("Tax", kBook, "TAX", kBook, "0.25").has_value());
  EXPECT_EQ(e.names()[0].name, "TAX");
  auto clash = e.update_name("TAX", kBook, "tax", NameScope::sheet_scope(SheetId{1}), "1");
  ASSERT_FALSE(clash.has_value());
  EXPECT_EQ(clash.error().fmt(), "a name `tax` already exists in this scope");
  auto missing = e.update_name("Nope", kBook, "X", kBook, "1");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().fmt(), "unknown name `Nope`");
  EXPECT_EQ(e.remove_name("Nope", kBook).error().fmt(), "unknown name `Nope`");

  // A failing replacement leaves the old names in force.
  const NameDefinition defs[] = {{"A", kBook, "1"}, {"B", kBook, "2"}, {"3x", kBook, "3"}};
  auto r = e.replace_names(defs);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().fmt(), "`3x` is not a valid name");
  EXPECT_EQ(e.names().size(), 2u);
}

TEST(NameOpsTest, SheetScopeWinsAndQualifiedNamesPickTheirSheet) {
  Engine e = two_sheets();
  put(e, "A1", "1");
  put(e, "A2", "2");
  define(e, "Tax", "=Sheet1!$A$1");
  define(e, "Tax", "=Sheet1!$A$2", NameScope::sheet_scope(SheetId{1}));
  put(e, "B1", "=Tax");                                  // Sheet1: workbook entry
  ASSERT_TRUE(e.set_input(at("B1", SheetId{1}), "=Tax").has_value());  // Sheet2's own
  put(e, "B2", "=Sheet2!Tax");
  EXPECT_EQ(e.value(at("B1")), num(1));
  EXPECT_EQ(e.value(at("B1", SheetId{1})), num(2));
  EXPECT_EQ(e.value(at("B2")), num(2));
  // Dependencies follow the same rule.
  auto r = e.set_input(at("A2"), "20");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(e.value(at("B1")), num(1));
  EXPECT_EQ(e.value(at("B1", SheetId{1})), num(20));
  EXPECT_EQ(e.value(at("B2")), num(20));
  EXPECT_EQ(r->changed, (std::vector<CellCoord>{at("B2"), at("B1", SheetId{1})}));
}

TEST(NameOpsTest, ChangesReachUsersThroughChainsAndLateDefinitions) {
  Engine e;
  put(e, "C1", "5");
  put(e, "D1", "=A*1");  // A not defined yet
  EXPECT_EQ(e.value(at("D1")), err(ErrorKind::Name));
  define(e, "B", "=Sheet1!$C$1");
  define(e, "A", "=B*2");
  EXPECT_EQ(e.value(at("D1")), num(10));
  // =A depends on C1 through two names.
  EXPECT_EQ(e.precedents(at("D1")), (std::vector<RangeRef>{RangeRef(SheetId{0}, 0, 2, 0, 2)}));
  auto r = e.update_name("B", kBook, "B", kBook, "=7");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(e.value(at("D1")), num(14));
  EXPECT_EQ(r->changed, (std::vector<CellCoord>{at("D1")}));
  ASSERT_TRUE(e.remove_name("A", kBook).has_value());
  EXPECT_EQ(e.value(at("D1")), err(ErrorKind::Name));
  EXPECT_TRUE(e.precedents(at("D1")).empty());
}

TEST(NameOpsTest, SelfReferenceAndDoublingChainsEndInNameError) {
  Engine e;
  define(e, "Loop", "=Loop+1");
  put(e, "A1", "=Loop");
  EXPECT_EQ(e.value(at("A1")), err(ErrorKind::Name));
  // Each name uses the next twice: 2^31 uses without a work budget.
  auto level = [](int i) { return "Level_" + std::to_string(i); };
  for (int i = 0; i < 31; ++i) define(e, level(i), "=" + level(i + 1) + "+" + level(i + 1));
  define(e, level(31), "=Sheet1!$B$1");
  put(e, "A2", "=Level_0");
  // The registration stays bounded and still depends on B1.
  EXPECT_EQ(e.precedents(at("A2")), (std::vector<RangeRef>{RangeRef(SheetId{0}, 0, 1, 0, 1)}));
}

TEST(NameOpsTest, BatchDefersUsers) {
  Engine e;
  put(e, "A1", "=Rate");
  e.begin_batch();
  auto r = e.insert_name(0, "Rate", kBook, "3");
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(e.end_batch().changed, (std::vector<CellCoord>{at("A1")}));
  EXPECT_EQ(e.value(at("A1")), num(3));
}

TEST(NameQueriesTest, RangeAndValue) {
  Engine e = two_sheets();
  put(e, "B2", "4");
  struct Case {
    const char* formula;
    std::optional<RangeRef> range;
  } cases[] = {
      {"=Sheet1!$B$2:$B$9", RangeRef(SheetId{0}, 1, 1, 8, 1)},
      {"=$B$2", RangeRef(SheetId{1}, 1, 1, 1, 1)},
      {"=A:C", RangeRef(SheetId{1}, 0, 0, LAST_ROW, 2)},
      {"=1+2", std::nullopt},
      {"=Sheet1!A1,Sheet1!B1", std::nullopt},
      {"=Gone!A1", std::nullopt},
  };
  for (const Case& c : cases) {
    auto entry = e.name_entry("N", kBook, c.formula);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(e.name_range(*entry, SheetId{1}), c.range) << c.formula;
  }
  auto entry = e.name_entry("N", kBook, "=Sheet1!B2*2");
  EXPECT_EQ(e.name_value(*entry, at("A1")), num(8));
  EXPECT_EQ(engine::span_names(e.sheets(), e.sheet_order(), "sheet2", "SHEET1"),
            (std::vector<std::string>{"Sheet1", "Sheet2"}));
}

// The closure of changed names against the literal rule: pass over the list
// adding every entry that mentions the set until a pass adds nothing.
TEST(NameUsersTest, ClosureMatchesTheRepeatedPassOnRandomLists) {
  std::mt19937 rng(11);
  const char* pool[] = {"Alpha", "beta", "GAMMA", "Delta", "eps", "Zeta", "Eta", "theta"};
  Engine e;
  for (int round = 0; round < 200; ++round) {
    std::vector<NameEntry> entries;
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) {
      std::string formula = "=1";
      for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
        const char* m = pool[rng() % 8];
        formula += (rng() % 3 == 0) ? std::string("+Sheet1!") + m : (rng() % 2 ? std::string("+") + m
                                                                            : std::string("+") + m + "(1)");
      }
      auto entry = e.name_entry(pool[rng() % 8], kBook, formula);
      ASSERT_TRUE(entry.has_value()) << formula;
      entries.push_back(std::move(*entry));
    }
    const std::vector<std::string> changed = {pool[rng() % 8]};
    engine::NameSet literal = {value::fold_name(changed[0])};
    for (bool grew = true; grew;) {
      grew = false;
      for (const NameEntry& entry : entries) {
        const std::string key = value::fold_name(entry.name);
        if (literal.contains(key) || !engine::mentions(entry.expr, literal)) continue;
        literal.insert(key);
        grew = true;
      }
    }
    EXPECT_EQ(engine::closure_of_names(entries, changed), literal) << "round " << round;
  }
}

// The caller keeps its own attributes per name; ids keep them on the right
// name across inserts at the front, deletions and a sheet removal that
// deletes entries in the middle of the list.
TEST(NameIdsTest, AttributesStayPairedWithTheirNames) {
  Engine e = two_sheets();
  std::map<NameId, std::string> comments;
  auto define_commented = [&](std::size_t pos, std::string_view name, NameScope scope) {
    ASSERT_TRUE(e.insert_name(pos, name, scope, "1").has_value());
    const NameEntry* n = e.find_name(name, scope);
    ASSERT_NE(n, nullptr);
    comments[n->id] = std::string("about ") + std::string(name);
  };
  define_commented(0, "A", kBook);
  define_commented(1, "Local", NameScope::sheet_scope(SheetId{1}));
  define_commented(2, "B", kBook);
  define_commented(0, "First", kBook);
  ASSERT_TRUE(e.update_name("A", kBook, "Alpha", kBook, "2").has_value());
  ASSERT_TRUE(e.remove_sheet(SheetId{1}).has_value());  // deletes Local
  std::vector<std::string> seen;
  for (const NameEntry& n : e.names()) {
    ASSERT_TRUE(comments.contains(n.id)) << n.name;
    seen.push_back(n.name + ": " + comments[n.id]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"First: about First", "Alpha: about A", "B: about B"}));
  const NameEntry* b = e.find_name("B", kBook);
  EXPECT_EQ(e.name_position(b->id), 2u);
  ASSERT_TRUE(e.remove_name("First", kBook).has_value());
  EXPECT_EQ(e.name_position(b->id), 1u);
  // Ids are never reused.
  ASSERT_TRUE(e.insert_name(0, "First", kBook, "1").has_value());
  EXPECT_FALSE(comments.contains(e.names()[0].id));
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// A name standing for a union or a 3-D reference spreads into its areas in the
// aggregates, as the definition written in place would.
TEST(NameEvalTest, UnionAndSpanNamesSpreadIntoAggregates) {
  Engine e;
  auto s2 = e.add_sheet("Sheet2");
  auto s3 = e.add_sheet("Sheet3");
  ASSERT_TRUE(s2.has_value() && s3.has_value());
  ASSERT_TRUE(e.set_input(at("A1"), "1").has_value());
  ASSERT_TRUE(e.set_input(at("A1", s2->sheet), "2").has_value());
  ASSERT_TRUE(e.set_input(at("A1", s3->sheet), "4").has_value());
  define(e, "Span", "=Sheet1:Sheet3!$A$1");
  define(e, "Pair", "=Sheet1!$A$1,Sheet2!$A$1");
  struct Case {
    const char* cell;
    const char* formula;
    double expected;
  } cases[] = {
      {"B1", "=SUM(Span)", 7},
      {"B2", "=SUM(Pair)", 3},
      {"B3", "=COUNT(Span,Sheet1!A1)", 4},
      {"B4", "=SUM(Sheet1:Sheet3!$A$1)", 7},
  };
  for (const Case& c : cases) {
    put(e, c.cell, c.formula);
    EXPECT_EQ(e.value(at(c.cell)), num(c.expected)) << c.formula;
  }
  // The spread follows the cells it names.
  ASSERT_TRUE(e.set_input(at("A1", s3->sheet), "10").has_value());
  EXPECT_EQ(e.value(at("B1")), num(13));
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// Random definitions, changes and removals (at the end, in the middle, by
// whole lists, and through a removed sheet) against a plain list searched
// from the front: the entry found for each spelling and scope, and the one a
// formula on each sheet means, must be the list's first match.
TEST(NameLookup, RandomEditsFindTheFirstMatchingEntryOfThePlainList) {
  const std::vector<std::string> spellings = {"alpha", "ALPHA", "Ärger", "äRGER", "beta", "x_1"};
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Engine e;
    ASSERT_TRUE(e.add_sheet("Two"));
    std::vector<SheetId> live = {SheetId{0}, SheetId{1}};
    auto scope = [&] {
      const std::size_t k = pick(live.size() + 1);
      return k == live.size() ? NameScope::workbook() : NameScope::sheet_scope(live[k]);
    };
    for (int step = 0; step < 60; ++step) {
      const std::string& name = spellings[pick(spellings.size())];
      const std::size_t op = pick(10);
      if (op < 5) {
        const std::size_t position = pick(3) == 0 ? pick(e.names().size() + 1) : SIZE_MAX;
        (void)e.insert_name(position, name, scope(), "=" + std::to_string(step));
      } else if (op < 7 && !e.names().empty()) {
        const NameEntry& old = e.names()[pick(e.names().size())];
        (void)e.update_name(std::string(old.name), old.scope,
                            spellings[pick(spellings.size())], scope(), "=1+" + std::to_string(step));
      } else if (op < 9 && !e.names().empty()) {
        const NameEntry& old = e.names()[pick(e.names().size())];
        ASSERT_TRUE(e.remove_name(std::string(old.name), old.scope));
      } else if (pick(2) == 0) {
        std::vector<NameDefinition> list;
        for (std::size_t k = pick(4); k > 0; --k) {
          list.push_back(NameDefinition{spellings[pick(spellings.size())], scope(), "=7"});
        }
        ASSERT_TRUE(e.replace_names(list));
      } else if (live.size() == 2) {
        ASSERT_TRUE(e.remove_sheet(SheetId{1}));
        live.pop_back();
      }
      const std::span<const NameEntry> list = e.names();
      for (const std::string& n : spellings) {
        for (const SheetId s : live) {
          const NameEntry* own = nullptr;
          const NameEntry* book = nullptr;
          for (const NameEntry& x : list) {
            if (!value::name_eq(x.name, n)) continue;
            if (x.scope == NameScope::sheet_scope(s) && !own) own = &x;
            if (x.scope == NameScope::workbook() && !book) book = &x;
          }
          EXPECT_EQ(e.find_name(n, NameScope::sheet_scope(s)), own) << seed << " " << step;
          EXPECT_EQ(e.find_name(n, NameScope::workbook()), book) << seed << " " << step;
          const NameEntry* meant = own ? own : book;
          EXPECT_EQ(e.defined_name(n, s), meant ? &meant->expr : nullptr) << seed << " " << step;
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine_formula
namespace engine_formula {
namespace {

// A name over a whole column whose one value lies in the last row, read
// beside a spill that fills every row of another column: the column's reads
// walk its own cell, not the million rows the spill fills.
TEST(NameEvalTest, AWholeColumnNameBesideATallSpillReadsWhatItHolds) {
  Engine e;
  define(e, "nm", "=Sheet1!$N:$N");
  put(e, "N1048576", "7");
  put(e, "B1", "=SEQUENCE(1048576)");
  const struct {
    const char* cell;
    const char* formula;
    double expected;
  } cases[] = {
      {"C1", "=MAX(nm)", 7},
      {"C2", "=MATCH(7,nm,0)", 1048576},
      {"C3", "=COUNT(N:N)", 1},
      {"C4", "=SUM(nm,M:M)", 7},
  };
  for (const auto& c : cases) {
    put(e, c.cell, c.formula);
    EXPECT_EQ(e.value(at(c.cell)), num(c.expected)) << c.formula;
  }
  put(e, "N5", "9");
  EXPECT_EQ(e.value(at("C1")), num(9));
  EXPECT_EQ(e.value(at("C3")), num(2));
}

}  // namespace
}  // namespace engine_formula

// The cell table behind each sheet against an ordered map under random
// inserts, erases and moves, the per-line counts against a literal scan, and
// the formulas with 3-D spans that sheet operations re-register (kept in an
// index) against an engine rebuilt from the final contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_formula/engine/cell_table.h"
#include "engine_formula/engine/sheet.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using engine::CellTable;

// One entry's payload: its own key and a counter, so that a moved entry can
// be told from a fresh one. Like a stored content it keeps the table's bits
// for the entry's key, which assigning another payload leaves alone.
struct Payload {
  std::uint64_t born = 0;
  int serial = 0;

  Payload() = default;
  Payload(std::uint64_t b, int s) : born(b), serial(s) {}
  Payload(const Payload&) = default;
  Payload& operator=(const Payload& o) {
    born = o.born;
    serial = o.serial;
    return *this;
  }
  std::uint64_t held_bits() const noexcept { return held; }
  void set_held_bits(std::uint64_t bits) noexcept { held = bits; }

 private:
  std::uint64_t held = 0;
};

void expect_same(const CellTable<Payload>& t, const std::map<std::uint64_t, Payload>& model,
                 const std::string& where) {
  ASSERT_EQ(t.size(), model.size()) << where;
  std::map<std::uint64_t, int> listed;
  for (const auto& [key, p] : t) listed.emplace(key, p.serial);
  ASSERT_EQ(listed.size(), model.size()) << where << ": a key listed twice";
  for (const auto& [key, p] : model) {
    const auto* item = t.find(key);
    ASSERT_NE(item, nullptr) << where << " key " << key;
    EXPECT_EQ(item->second.serial, p.serial) << where << " key " << key;
    EXPECT_EQ(listed[key], p.serial) << where;
  }
}

TEST(CellTable, RandomInsertsErasesAndMovesMatchAnOrderedMap) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    CellTable<Payload> t;
    std::map<std::uint64_t, Payload> model;
    int serial = 0;
    // A small grid so that keys collide, and rows far apart so that probe
    // runs wrap around the index.
    auto key = [&] {
      const std::uint32_t row = (rng() % 40) * (seed % 2 ? 1u : 26'000u), col = rng() % 9;
      return engine::cell_key(row, col);
    };
    for (int step = 0; step < 3000; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const unsigned op = rng() % 11;
      if (op == 10) {
        // A band of rows erased in one pass.
        const std::uint32_t from = engine::key_row(key()), to = engine::key_row(key());
        const auto in_band = [&](std::uint64_t k) {
          return engine::key_row(k) >= std::min(from, to) && engine::key_row(k) <= std::max(from, to);
        };
        const std::size_t gone = t.erase_where([&](const CellTable<Payload>::Item& item) { return in_band(item.key()); });
        ASSERT_EQ(gone, std::erase_if(model, [&](const auto& kv) { return in_band(kv.first); })) << where;
      } else if (op < 6) {
        const std::uint64_t k = key();
        auto [item, made] = t.try_emplace(k);
        ASSERT_EQ(made, !model.contains(k)) << where;
        if (made) item->second = Payload{k, ++serial};
        model.try_emplace(k, item->second);
        ASSERT_EQ(item->second.serial, model[k].serial) << where;
      } else if (op < 9) {
        const std::uint64_t k = key();
        ASSERT_EQ(t.erase(k), model.erase(k) == 1) << where;
      } else {
        // Every entry one row down (a row inserted at the top), in place.
        const Payload* before = model.empty() ? nullptr : &t.find(model.begin()->first)->second;
        std::vector<std::pair<std::size_t, std::uint64_t>> moves;
        t.for_each_place([&](std::size_t place, CellTable<Payload>::Item& item) {
          moves.emplace_back(place, engine::cell_key(engine::key_row(item.key()) + 1,
                                                     engine::key_col(item.key())));
        });
        if (rng() % 2) {
          for (const auto& [place, k] : moves) t.at(place)->set_key(k);
          t.rebuild_index();
        } else {
          std::vector<std::pair<std::size_t, std::uint64_t>> taken;
          for (const auto& [place, k] : moves) {
            const std::uint64_t old = t.at(place)->key();
            ASSERT_EQ(t.unindex(old), place) << where;
          }
          for (const auto& [place, k] : moves) t.reindex(place, k);
        }
        std::map<std::uint64_t, Payload> moved;
        for (const auto& [k, p] : model) {
          moved.emplace(engine::cell_key(engine::key_row(k) + 1, engine::key_col(k)), p);
        }
        model = std::move(moved);
        // Entries do not move in memory when they change keys.
        if (before) {
          EXPECT_EQ(&t.find(model.begin()->first)->second, before) << where;
        }
      }
      if (step % 97 == 0) expect_same(t, model, where);
    }
    expect_same(t, model, "seed " + std::to_string(seed) + " end");
  }
}

TEST(CellTable, EntriesStayPutWhileOthersComeAndGo) {
  CellTable<Payload> t;
  auto [first, made] = t.try_emplace(engine::cell_key(5, 5));
  ASSERT_TRUE(made);
  first->second.serial = 42;
  for (std::uint32_t r = 0; r < 20'000; ++r) (void)t.try_emplace(engine::cell_key(r + 10, 1));
  for (std::uint32_t r = 0; r < 20'000; r += 2) ASSERT_TRUE(t.erase(engine::cell_key(r + 10, 1)));
  EXPECT_EQ(t.find(engine::cell_key(5, 5)), first);
  EXPECT_EQ(first->second.serial, 42);
  EXPECT_EQ(t.size(), 10'001u);
  // A cell outside the grid (the last key of all) is simply not there.
  EXPECT_EQ(t.find(engine::cell_key(0xFFFF'FFFFu, 0xFFFF'FFFFu)), nullptr);
  EXPECT_FALSE(t.erase(engine::cell_key(0xFFFF'FFFFu, 0xFFFF'FFFFu)));
}

TEST(CellTable, AnEraLastsWhilePlacesFoundByKeyStayTheirKeysEntries) {
  // Each case starts from 64 cells of column 0 in a table with room for
  // more, records the era and the place of row 10, changes the table and
  // says whether the era may stay. Where it stays, the place must still be
  // row 10's entry; where it ends, the new era is one never given before.
  using Table = CellTable<Payload>;
  struct Case {
    const char* change;
    std::function<void(Table&)> apply;
    bool stays;
  };
  const std::vector<Case> cases = {
      {"finds", [](Table& t) { (void)t.find(engine::cell_key(3, 0)); }, true},
      {"a new cell", [](Table& t) { (void)t.try_emplace(engine::cell_key(500, 7)); }, true},
      {"an existing cell written", [](Table& t) { (void)t.try_emplace(engine::cell_key(10, 0)); }, true},
      {"another cell erased", [](Table& t) { (void)t.erase(engine::cell_key(11, 0)); }, false},
      {"a missing cell erased", [](Table& t) { (void)t.erase(engine::cell_key(900, 0)); }, true},
      {"cells erased in one pass",
       [](Table& t) { (void)t.erase_where([](const Table::Item& i) { return i.key() == engine::cell_key(20, 0); }); },
       false},
      {"a cell re-keyed",
       [](Table& t) { t.reindex(t.unindex(engine::cell_key(12, 0)), engine::cell_key(12, 9)); }, false},
      {"everything cleared", [](Table& t) { t.clear(); }, false},
      {"moved out", [](Table& t) { Table other(std::move(t)); }, false},
  };
  std::vector<std::uint64_t> given;
  for (const Case& c : cases) {
    Table t;
    t.reserve(1024);
    for (std::uint32_t r = 0; r < 64; ++r) t.try_emplace(engine::cell_key(r, 0)).first->second.serial = static_cast<int>(r);
    const std::uint64_t era = t.era();
    EXPECT_EQ(t.era(), era) << c.change << ": asked twice";
    const std::size_t place = t.find_place(engine::cell_key(10, 0));
    ASSERT_NE(place, Table::kNoPlace);
    EXPECT_EQ(t.at(place), t.find(engine::cell_key(10, 0)));
    EXPECT_EQ(std::count(given.begin(), given.end(), era), 0) << c.change << ": an era given before";
    given.push_back(era);
    c.apply(t);
    EXPECT_EQ(t.era() == era, c.stays) << c.change;
    if (t.era() == era) {
      EXPECT_EQ(t.at(place)->second.serial, 10) << c.change;
      EXPECT_EQ(t.at(place)->key(), engine::cell_key(10, 0)) << c.change;
    } else {
      EXPECT_EQ(std::count(given.begin(), given.end(), t.era()), 0) << c.change << ": an era given before";
      given.push_back(t.era());
    }
  }
  EXPECT_EQ(CellTable<Payload>().find_place(engine::cell_key(0, 0)), CellTable<Payload>::kNoPlace);
}

TEST(CellTable, ReadingOutsideTheGridFindsNothing) {
  Engine e;
  test::put(e, "A1", "1");
  EXPECT_TRUE(e.value(CellCoord{SheetId{0}, 0xFFFF'FFFFu, 0xFFFF'FFFFu}).is_empty());
  EXPECT_TRUE(e.content(CellCoord{SheetId{0}, 0xFFFF'FFFFu, 0xFFFF'FFFFu}).is_empty());
}

TEST(CellTable, ListsInTheOrderCellsWereStoredAndEmptiesWhole) {
  CellTable<Payload> t;
  const std::vector<std::uint64_t> keys = {engine::cell_key(9, 0), engine::cell_key(0, 3),
                                           engine::cell_key(4, 4), engine::cell_key(1, 1)};
  for (std::uint64_t k : keys) (void)t.try_emplace(k);
  std::vector<std::uint64_t> listed;
  for (const auto& [k, p] : t) listed.push_back(k);
  EXPECT_EQ(listed, keys);
  // A freed place is reused by the next new cell.
  ASSERT_TRUE(t.erase(keys[1]));
  (void)t.try_emplace(engine::cell_key(7, 7));
  listed.clear();
  for (const auto& [k, p] : t) listed.push_back(k);
  EXPECT_EQ(listed, (std::vector<std::uint64_t>{keys[0], engine::cell_key(7, 7), keys[2], keys[3]}));
  // Several freed places are reused last-freed first.
  ASSERT_TRUE(t.erase(keys[2]));
  ASSERT_TRUE(t.erase(keys[3]));
  const std::uint64_t a = engine::cell_key(20, 2), b = engine::cell_key(21, 2);
  (void)t.try_emplace(a);
  (void)t.try_emplace(b);
  listed.clear();
  for (const auto& [k, p] : t) listed.push_back(k);
  EXPECT_EQ(listed, (std::vector<std::uint64_t>{keys[0], engine::cell_key(7, 7), b, a}));
  for (std::uint64_t k : {keys[0], engine::cell_key(7, 7), a, b}) ASSERT_TRUE(t.erase(k));
  EXPECT_TRUE(t.empty());
  EXPECT_TRUE(t.begin() == t.end());
  EXPECT_EQ(t.find(keys[0]), nullptr);
}

// Erasing in one pass frees the same places in the same order as erasing
// the entries one by one in storage order, so that later cells land alike;
// erasing every entry empties the table whole.
TEST(CellTable, ErasingInOnePassFreesAsErasingOneByOne) {
  CellTable<Payload> one, pass;
  std::vector<std::uint64_t> keys;
  for (std::uint32_t r = 0; r < 3000; ++r) keys.push_back(engine::cell_key(r * 7 % 3000, r % 3));
  for (std::uint64_t k : keys) {
    (void)one.try_emplace(k);
    (void)pass.try_emplace(k);
  }
  const auto dropped = [](std::uint64_t k) { return engine::key_row(k) % 3 == 0 || engine::key_col(k) == 2; };
  std::size_t erased = 0;
  for (std::uint64_t k : keys)
    if (dropped(k)) erased += one.erase(k) ? 1 : 0;
  EXPECT_EQ(pass.erase_where([&](const CellTable<Payload>::Item& item) { return dropped(item.key()); }), erased);
  for (std::uint32_t r = 0; r < 500; ++r) {
    (void)one.try_emplace(engine::cell_key(5000 + r, 1));
    (void)pass.try_emplace(engine::cell_key(5000 + r, 1));
  }
  std::vector<std::uint64_t> a, b;
  for (const auto& [k, p] : one) a.push_back(k);
  for (const auto& [k, p] : pass) b.push_back(k);
  EXPECT_EQ(a, b);
  for (std::uint64_t k : a) EXPECT_NE(pass.find(k), nullptr) << k;
  EXPECT_EQ(pass.find(keys[0]), nullptr);
  EXPECT_EQ(pass.erase_where([](const CellTable<Payload>::Item&) { return false; }), 0u);
  EXPECT_EQ(pass.erase_where([](const CellTable<Payload>::Item&) { return true; }), a.size());
  EXPECT_TRUE(pass.empty());
  EXPECT_TRUE(pass.begin() == pass.end());
  (void)pass.try_emplace(keys[1]);
  EXPECT_EQ(pass.size(), 1u);
}

TEST(CellTable, ReservingKeepsEntriesOrderAndPlaces) {
  // Reservations below, at and far above the size, before and between
  // inserts: nothing found, listed or pointed to changes.
  for (const std::size_t room : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{5000},
                                 std::size_t{1} << 40}) {
    CellTable<Payload> t;
    t.reserve(room);
    std::vector<std::uint64_t> keys;
    std::vector<const CellTable<Payload>::Item*> places;
    for (std::uint32_t i = 0; i < 300; ++i) {
      const std::uint64_t k = engine::cell_key(i * 7 % 101, i % 5);
      auto [item, made] = t.try_emplace(k);
      if (!made) continue;
      item->second.serial = static_cast<int>(i);
      keys.push_back(k);
      places.push_back(item);
      if (i == 150) t.reserve(room / 2 + 400);
    }
    std::vector<std::uint64_t> listed;
    for (const auto& [k, p] : t) listed.push_back(k);
    EXPECT_EQ(listed, keys) << room;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(t.find(keys[i]), places[i]) << room;
    EXPECT_EQ(t.find(engine::cell_key(500, 0)), nullptr) << room;
  }
}

TEST(CellTable, KeysAtTheEdgesAreHeldAndKeysNoItemHoldsAreRefused) {
  // Each entry holds its own key in 56 bits; every row and every column
  // below 2^24 must come back as stored, whatever it shares with another.
  const std::vector<std::uint64_t> held = {
      engine::cell_key(0, 0),          engine::cell_key(1'048'575, 16'383),
      engine::cell_key(1'048'575, 0),  engine::cell_key(0, 16'383),
      engine::cell_key(0xFFFF'FFFFu, 0), engine::cell_key(0xFFFF'FFFEu, 0xFF'FFFFu),
      engine::cell_key(1u << 31, 1),   engine::cell_key(5, 0xFF'FFFFu)};
  // Columns from 2^24 on: each would read as a held key's if only its low
  // bits were kept.
  const std::vector<std::uint64_t> refused = {
      engine::cell_key(0, 1u << 24), engine::cell_key(5, (1u << 24) + 0xFF'FFFFu),
      engine::cell_key(1'048'575, (1u << 24) | 16'383), engine::cell_key(0xFFFF'FFFFu, 0xFFFF'FFFFu)};
  CellTable<Payload> t;
  for (std::size_t i = 0; i < held.size(); ++i) {
    auto [item, made] = t.try_emplace(held[i]);
    ASSERT_TRUE(made) << i;
    item->second.serial = static_cast<int>(i);
    EXPECT_EQ(item->key(), held[i]) << i;
  }
  for (const std::uint64_t k : refused) {
    EXPECT_EQ(t.find(k), nullptr) << k;
    EXPECT_EQ(t.unindex(k), CellTable<Payload>::kNoPlace) << k;
    EXPECT_FALSE(t.erase(k)) << k;
    EXPECT_THROW((void)t.try_emplace(k), std::out_of_range) << k;
  }
  ASSERT_EQ(t.size(), held.size());
  std::vector<std::uint64_t> listed;
  for (const auto& [k, p] : t) {
    listed.push_back(k);
    EXPECT_EQ(p.serial, static_cast<int>(listed.size() - 1));
  }
  EXPECT_EQ(listed, held);
  for (std::size_t i = 0; i < held.size(); ++i) {
    const auto* item = t.find(held[i]);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->second.serial, static_cast<int>(i));
  }
}

TEST(CellTable, GrowingWhileEntriesAreTakenOutLeavesThemOutUntilIndexedAgain) {
  // Entries taken out of the index for re-keying stay out when new cells
  // make the index grow in between, and come back under their new keys.
  CellTable<Payload> t;
  std::vector<std::size_t> taken;
  for (std::uint32_t r = 0; r < 100; ++r) {
    auto [item, made] = t.try_emplace(engine::cell_key(r, 0));
    item->second.serial = static_cast<int>(r);
  }
  for (std::uint32_t r = 0; r < 100; r += 2) taken.push_back(t.unindex(engine::cell_key(r, 0)));
  for (std::uint32_t r = 0; r < 2000; ++r) (void)t.try_emplace(engine::cell_key(r, 1));
  EXPECT_EQ(t.size(), 2050u);
  for (std::uint32_t r = 0; r < 100; ++r) {
    const auto* item = t.find(engine::cell_key(r, 0));
    EXPECT_EQ(item != nullptr, r % 2 == 1) << r;
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    ASSERT_NE(taken[i], CellTable<Payload>::kNoPlace);
    t.reindex(taken[i], engine::cell_key(static_cast<std::uint32_t>(i), 5));
  }
  EXPECT_EQ(t.size(), 2100u);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const auto* item = t.find(engine::cell_key(static_cast<std::uint32_t>(i), 5));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->second.serial, static_cast<int>(2 * i));
  }
  for (std::uint32_t r = 0; r < 2000; ++r) ASSERT_NE(t.find(engine::cell_key(r, 1)), nullptr) << r;
}

TEST(SheetStorage, AReplacedFormulaKeepsItsValueUntilItRunsAgain) {
  struct Case {
    const char* first;
    const char* second;
    bool reported_changed;  // the cell among the second edit's changes
  };
  // A formula's computed value is held with the formula itself: replacing
  // the formula must carry it over, so an equal result is no change.
  // A formula that replaces a constant has no value yet.
  const std::vector<Case> cases = {
      {"=1+1", "=4-2", false},
      {"=1+1", "=3", true},
      {"2", "=1+1", true},
      {"=\"a\"", "=\"a\"&\"\"", false},
  };
  for (const Case& c : cases) {
    Engine e;
    test::put(e, "A1", c.first);
    const Recalc r = test::put(e, "A1", c.second);
    EXPECT_EQ(test::contains(r.changed, test::at("A1")), c.reported_changed) << c.first << " -> " << c.second;
  }
  // Inside a batch the replaced formula shows its old value until the batch
  // ends; a constant shows itself at once.
  Engine e;
  test::put(e, "A1", "=1+1");
  test::put(e, "A2", "=5");
  e.begin_batch();
  test::put(e, "A1", "=10");
  test::put(e, "A2", "7");
  EXPECT_EQ(e.value(test::at("A1")), test::num(2));
  EXPECT_EQ(e.value(test::at("A2")), test::num(7));
  (void)e.end_batch();
  EXPECT_EQ(e.value(test::at("A1")), test::num(10));
}

// ---- formulas with 3-D spans -------------------------------------------------

// Values by sheet name and cell, over the live sheets.
std::map<std::pair<std::string, CellCoord>, Value> values_by_name(const Engine& e) {
  std::map<std::pair<std::string, CellCoord>, Value> out;
  for (const SheetId id : e.sheet_order()) {
    for (const auto& [c, content] : e.cells(id)) {
      const CellCoord plain{SheetId{0}, c.row, c.col};
      out.emplace(std::pair{std::string(*e.sheet_name(id)), plain}, e.value(c));
    }
  }
  return out;
}

// The same sheets in the same order, the same names and the same inputs,
// entered in one go: every formula registered once against the final sheets.
Engine rebuilt(const Engine& e) {
  Engine out;
  const auto order = e.sheet_order();
  EXPECT_TRUE(out.rename_sheet(SheetId{0}, *e.sheet_name(order[0])));
  std::vector<SheetId> ids{SheetId{0}};
  for (std::size_t i = 1; i < order.size(); ++i) {
    auto added = out.add_sheet(*e.sheet_name(order[i]));
    EXPECT_TRUE(added);
    ids.push_back(added ? added->sheet : SheetId{0});
  }
  for (const NameEntry& n : e.names()) {
    EXPECT_TRUE(out.insert_name(e.names().size(), n.name, NameScope::workbook(), "=" + n.text));
  }
  out.begin_batch();
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (const auto& [c, content] : e.cells(order[i])) {
      if (content->is_spilled()) continue;
      EXPECT_TRUE(out.set_content(CellCoord{ids[i], c.row, c.col}, content->clone()));
    }
  }
  (void)out.end_batch();
  return out;
}

struct SpanCase {
  const char* name;
  std::function<void(Engine&)> run;
};

SheetId add(Engine& e, const char* name) {
  auto r = e.add_sheet(name);
  EXPECT_TRUE(r) << name;
  return r ? r->sheet : SheetId{0};
}

void put_on(Engine& e, SheetId s, const char* a1, const char* text) {
  EXPECT_TRUE(e.set_input(test::at(a1, s), text)) << a1 << " <- " << text;
}

TEST(SpanningFormulas, SheetOperationsGiveTheValuesOfARebuiltEngine) {
  const std::vector<SpanCase> cases = {
      {"sheet added inside a span after the formula",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         put_on(e, b, "C1", "=SUM(Sheet1:B!A1)");
         (void)e.move_sheet(b, 0);
         const SheetId c = add(e, "C");
         put_on(e, c, "A1", "4");
         (void)e.move_sheet(c, 1);
       }},
      {"span written before its end sheet exists",
       [](Engine& e) {
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, SheetId{0}, "B1", "=SUM(Sheet1:Last!A1)");
         const SheetId mid = add(e, "Mid");
         put_on(e, mid, "A1", "10");
         const SheetId last = add(e, "Last");
         put_on(e, last, "A1", "100");
       }},
      {"span through a name",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         EXPECT_TRUE(e.insert_name(0, "Both", NameScope::workbook(), "=Sheet1:B!A1"));
         put_on(e, SheetId{0}, "B2", "=SUM(Both)");
         const SheetId c = add(e, "C");
         put_on(e, c, "A1", "5");
         (void)e.move_sheet(c, 1);
       }},
      {"rename collapses a span into one sheet",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         put_on(e, b, "B1", "=SUM(Sheet1:B!A1)");
         ASSERT_TRUE(e.rename_sheet(b, "Sheet1x"));
         ASSERT_TRUE(e.rename_sheet(b, "B"));
         const SheetId c = add(e, "C");
         put_on(e, c, "A1", "3");
       }},
      {"end sheet removed and another added",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         const SheetId c = add(e, "C");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         put_on(e, c, "A1", "3");
         put_on(e, SheetId{0}, "C3", "=SUM(Sheet1:C!A1)");
         ASSERT_TRUE(e.remove_sheet(c));
         const SheetId d = add(e, "D");
         put_on(e, d, "A1", "7");
         (void)e.move_sheet(d, 1);
       }},
      {"spanning formula moved by a row edit, then cleared and written again",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         put_on(e, SheetId{0}, "D5", "=SUM(Sheet1:B!A1)");
         put_on(e, SheetId{0}, "D6", "=SUM(Sheet1:B!A1)*2");
         ASSERT_TRUE(e.insert_rows(SheetId{0}, 2, 3));
         ASSERT_TRUE(e.delete_rows(SheetId{0}, 8, 1));
         ASSERT_TRUE(e.clear(test::at("D9")));
         const SheetId c = add(e, "C");
         put_on(e, c, "A1", "11");
         (void)e.move_sheet(c, 1);
         put_on(e, SheetId{0}, "D9", "=SUM(Sheet1:C!A1)");
         (void)e.move_sheet(c, 2);
       }},
      {"spanning formulas of a removed sheet and a duplicated one",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         const SheetId c = add(e, "C");
         put_on(e, SheetId{0}, "A1", "1");
         put_on(e, b, "A1", "2");
         put_on(e, c, "A1", "4");
         put_on(e, b, "E1", "=SUM(Sheet1:C!A1)");
         ASSERT_TRUE(e.duplicate_sheet(b, "B2"));
         ASSERT_TRUE(e.remove_sheet(b));
         const SheetId d = add(e, "D");
         put_on(e, d, "A1", "8");
         (void)e.move_sheet(d, 1);
       }},
      {"loaded in one batch, sheets added after",
       [](Engine& e) {
         const SheetId b = add(e, "B");
         e.begin_batch();
         for (int r = 1; r <= 30; ++r) {
           const std::string row = std::to_string(r);
           EXPECT_TRUE(e.set_input(test::at("A" + row, b), row));
           EXPECT_TRUE(e.set_input(test::at("C" + row), "=SUM(Sheet1:B!A" + row + ")+1"));
         }
         (void)e.end_batch();
         const SheetId c = add(e, "C");
         put_on(e, c, "B3", "9");
         (void)e.move_sheet(c, 1);
       }},
  };
  for (const SpanCase& k : cases) {
    SCOPED_TRACE(k.name);
    Engine e;
    k.run(e);
    EXPECT_EQ(values_by_name(e), values_by_name(rebuilt(e)));
  }
}

constexpr SheetId S0{0};

// The per-line counts against an ordered map of counts, under random adds
// and removes of lines clustered at both ends of the grid and a few in
// between: the next line at or after any line (by a literal scan of the
// map), the largest line and each count.
TEST(LineCounts, RandomAddsAndRemovesMatchALiteralScan) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    engine::LineCounts<std::uint16_t> counts;
    std::map<std::uint32_t, int> model;
    auto line = [&]() -> std::uint32_t {
      switch (rng() % 4) {
        case 0: return rng() % 70;
        case 1: return LAST_ROW - rng() % 70;
        case 2: return 1000 + rng() % 100;  // across a block boundary
        default: return rng() % (LAST_ROW + 1);
      }
    };
    for (int step = 0; step < 2000; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const std::uint32_t l = line();
      if (rng() % 5 < 3) {
        counts.add(l);
        ++model[l];
      } else if (auto it = model.find(l); it != model.end()) {
        counts.remove(l);
        if (--it->second == 0) model.erase(it);
      } else if (!model.empty() && rng() % 2) {
        // Remove an existing line, often the largest, so the largest moves down.
        auto victim = rng() % 3 == 0 ? std::prev(model.end()) : model.lower_bound(line());
        if (victim == model.end()) victim = model.begin();
        counts.remove(victim->first);
        if (--victim->second == 0) model.erase(victim);
      } else {
        counts.remove(l);  // not held: nothing changes
      }
      ASSERT_EQ(counts.largest(), model.empty() ? std::nullopt : std::optional(model.rbegin()->first)) << where;
      for (int q = 0; q < 8; ++q) {
        const std::uint32_t from = q == 0 ? 0 : line();
        std::optional<std::uint32_t> literal;
        for (const auto& [k, n] : model) {
          if (k >= from) {
            literal = k;
            break;
          }
        }
        ASSERT_EQ(counts.next_at_or_after(from), literal) << where << " from " << from;
        const auto it = model.find(from);
        ASSERT_EQ(counts.count(from), it == model.end() ? 0u : static_cast<std::uint32_t>(it->second)) << where;
      }
    }
    counts.clear();
    EXPECT_EQ(counts.largest(), std::nullopt);
    EXPECT_EQ(counts.next_at_or_after(0), std::nullopt);
  }
}

// The next stored cell of wide and narrow ranges against a literal scan of
// the stored cells, on sheets whose cells and spills lie far apart (across
// count blocks, near the last row and column), from cells inside and outside
// the rows and columns that hold anything.
TEST(SheetStorage, NextStoredOfFarApartCellsMatchesALiteralScan) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    Engine e;
    auto line = [&](std::uint32_t last) -> std::uint32_t {
      switch (rng() % 3) {
        case 0: return rng() % 40;
        case 1: return last - rng() % 40;
        default: return rng() % (last + 1);
      }
    };
    for (int i = 0; i < 60; ++i) {
      const CellCoord at{S0, line(LAST_ROW), line(LAST_COL)};
      if (rng() % 6 == 0 && at.row + 3 < LAST_ROW && at.col + 5 < LAST_COL)
        (void)e.set_input(at, "=SEQUENCE(3,5)");
      else
        (void)e.set_input(at, std::to_string(i));
    }
    std::vector<CellCoord> stored;
    for (const auto& [cell, content] : e.cells(S0)) stored.push_back(cell);
    std::sort(stored.begin(), stored.end());
    const Sheet& sheet = *e.sheet(S0);
    for (int q = 0; q < 400; ++q) {
      std::uint32_t r0 = line(LAST_ROW), r1 = line(LAST_ROW), c0 = line(LAST_COL), c1 = line(LAST_COL);
      if (r0 > r1) std::swap(r0, r1);
      if (c0 > c1) std::swap(c0, c1);
      if (q % 2 == 0) {
        // A narrow range, one to four columns: over many rows of these
        // sparse sheets the walk names only stored cells there too.
        c1 = std::min<std::uint32_t>(c0 + static_cast<std::uint32_t>(rng() % 4), LAST_COL);
      } else if (c1 - c0 < 8) {
        if (c0 >= 8) c0 -= 8; else c1 += 8;
      }
      const RangeRef range(S0, r0, c0, r1, c1);
      const CellCoord from{S0, r0 + (r1 > r0 ? static_cast<std::uint32_t>(rng() % 2) : 0), c0 + static_cast<std::uint32_t>(rng() % (c1 - c0 + 1 < 3 ? c1 - c0 + 1 : 3))};
      std::optional<std::pair<std::uint32_t, std::uint32_t>> literal;
      for (const CellCoord& c : stored) {
        if (range.contains(c) && !(c < from)) {
          literal = std::pair{c.row, c.col};
          break;
        }
      }
      const auto next = sheet.next_stored(range, from);
      const std::string where = "seed " + std::to_string(seed) + " query " + std::to_string(q);
      if (c1 - c0 >= 4 || range.row_count() >= 1024) {
        ASSERT_EQ(next, literal) << where;
      } else if (literal) {
        // A short narrow range may hand back a row as it is, never past a
        // stored cell.
        ASSERT_TRUE(next && *next <= *literal) << where;
      }
    }
  }
}

// A row holds at most MAX_COLS own cells and a row's count of them is kept
// in sixteen bits: a full row counts every cell, and emptying it from either
// end moves the used range one column at a time.
TEST(SheetStorage, AFullRowIsCountedToItsLastCell) {
  Engine e;
  const std::uint32_t row = 1025;
  e.begin_batch();
  for (std::uint32_t c = 0; c < MAX_COLS; ++c) {
    ASSERT_TRUE(e.set_content(CellCoord{S0, row, c}, CellContent::constant(Value::number(c))));
  }
  (void)e.end_batch();
  const Sheet& s = *e.sheet(S0);
  ASSERT_EQ(s.used(), (UsedRange{row, LAST_COL}));
  const RangeRef whole_row(S0, row, 0, row, LAST_COL);
  EXPECT_EQ(e.next_stored(whole_row, CellCoord{S0, row, 0}), (CellCoord{S0, row, 0}));
  for (std::uint32_t c = LAST_COL; c > LAST_COL - 3; --c) {
    ASSERT_TRUE(e.clear(CellCoord{S0, row, c}));
    EXPECT_EQ(s.used(), (UsedRange{row, c - 1}));
  }
  for (std::uint32_t c = 0; c < LAST_COL - 3; ++c) ASSERT_TRUE(e.clear(CellCoord{S0, row, c}));
  EXPECT_EQ(s.used(), (UsedRange{row, LAST_COL - 3}));
  ASSERT_TRUE(e.clear(CellCoord{S0, row, LAST_COL - 3}));
  EXPECT_EQ(s.used(), std::nullopt);
}

// A load's hint makes room and changes nothing else: the same cells,
// values and changed list as without it, whatever the hint says (none, too
// few, too many, past the grid, an unknown sheet).
TEST(SheetStorage, ReservingForALoadChangesNoResult) {
  struct Hint {
    std::uint32_t sheet;
    std::size_t cells;
    std::size_t formulas;
  };
  const std::vector<Hint> hints = {{0, 0, 0},       {0, 10, 5},   {0, 3000, 2999},
                                   {0, 1u << 20, 0}, {0, ~std::size_t{0}, ~std::size_t{0}},
                                   {7, 3000, 3000}};
  auto load = [](Engine& e, const Hint* hint) {
    e.begin_batch();
    if (hint) e.reserve_load(SheetId{hint->sheet}, hint->cells, hint->formulas);
    (void)e.set_input(CellCoord{S0, 0, 0}, "2");
    for (std::uint32_t r = 1; r < 3000; ++r) {
      (void)e.set_input(CellCoord{S0, r, r % 3}, "=A1*" + std::to_string(r));
    }
    return e.end_batch();
  };
  Engine plain;
  const Recalc want = load(plain, nullptr);
  for (const Hint& h : hints) {
    Engine e;
    EXPECT_EQ(load(e, &h), want) << h.cells;
    ASSERT_EQ(e.sheet(S0)->content_count(), plain.sheet(S0)->content_count());
    for (const auto& [cell, content] : plain.cells(S0)) {
      ASSERT_EQ(e.value(cell), plain.value(cell)) << h.cells;
    }
  }
}

}  // namespace
}  // namespace engine_formula

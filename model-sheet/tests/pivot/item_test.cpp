// Items of pivot cache fields: their order, keys, labels and the makers
// that keep non-finite numbers and empty texts out.
#include "model_sheet/pivot/item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace model_sheet::pivot {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

Item num(double v) { return Item::number(v); }
Item txt(const char* s) { return Item::text(s); }

TEST(PivotItem, SortCmpOrdersKindsThenValues) {
  std::vector<Item> items = {num(3),    txt("b"),           txt("B"), txt("a"), Item::boolean(true),
                             Item::error("#N/A"), Item(),   num(1),   Item::boolean(false),
                             Item::error("#DIV/0!"), Item::error("#NAME?"), num(-0.0), num(0.0),
                             txt("Apple"), txt("apple"), txt("appl")};
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.sort_cmp(b) < 0; });
  const std::vector<Item> want = {num(-0.0), num(0.0), num(1),   num(3),   txt("a"),    txt("appl"),
                                  txt("Apple"), txt("apple"), txt("B"), txt("b"), Item::boolean(false),
                                  Item::boolean(true), Item::error("#DIV/0!"), Item::error("#N/A"),
                                  Item::error("#NAME?"), Item()};
  ASSERT_EQ(items.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(items[i], want[i]) << i;
    if (const double* n = want[i].if_number()) {
      EXPECT_EQ(std::signbit(*n), std::signbit(*items[i].if_number())) << i;
    }
  }
}

TEST(PivotItem, SortCmpCases) {
  struct Case {
    Item a, b;
    int want;
  } cases[] = {
      {num(-0.0), num(0.0), -1},
      {num(0.0), num(0.0), 0},
      {txt("Zeta"), txt("alpha"), 1},  // letter case does not decide first
      {txt("Ärger"), txt("ärger"), -1},  // non-ASCII folded, ties broken by the texts
      {txt("ärger"), txt("zz"), 1},      // UTF-8 bytes of ä come after z
      {Item(), Item(), 0},
      {Item::error("#N/A"), num(1), 1},
  };
  for (const Case& c : cases) {
    const auto r = c.a.sort_cmp(c.b);
    EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.want) << c.a.label(std::nullopt) << " vs " << c.b.label(std::nullopt);
    const auto back = c.b.sort_cmp(c.a);
    EXPECT_EQ(back < 0 ? -1 : back > 0 ? 1 : 0, -c.want);
  }
}

TEST(PivotItem, KeysMatchAcrossCaseAndSignedZero) {
  struct Case {
    Item a, b;
    bool same;
  } cases[] = {
      {txt("East"), txt("EAST"), true},
      {txt("ÉTÉ"), txt("été"), true},
      {txt("East"), txt("West"), false},
      {num(0.0), num(-0.0), true},
      {num(1), num(1.0000000000000002), false},
      {num(1), txt("1"), false},
      {Item::boolean(true), Item::boolean(true), true},
      {Item::boolean(true), num(1), false},
      {Item::error("#N/A"), Item::error("#n/a"), false},  // error texts exactly
      {Item(), Item(), true},
      {Item(), txt("(blank)"), false},
  };
  const ItemKeyHash hash;
  const ItemKeyEq eq;
  for (const Case& c : cases) {
    const ItemKey ka = ItemKey::of(c.a), kb = ItemKey::of(c.b);
    EXPECT_EQ(ka == kb, c.same) << c.a.label(std::nullopt) << " / " << c.b.label(std::nullopt);
    // The lookup by item agrees with the key, in hash and in equality.
    EXPECT_EQ(eq(ka, c.b), c.same);
    EXPECT_EQ(hash(c.b), hash(kb));
    if (c.same) {
      EXPECT_EQ(hash(ka), hash(kb));
    }
  }
  ItemKeyMap<int> m;
  m.emplace(ItemKey::of(txt("North")), 7);
  ASSERT_NE(m.find(txt("NORTH")), m.end());
  EXPECT_EQ(m.find(txt("NORTH"))->second, 7);
  EXPECT_EQ(m.find(txt("South")), m.end());
}

// Texts are hashed and compared a word at a time: for every length up to
// 40 bytes, a change of any one byte (also of the letter case of an ASCII
// letter, or of a byte outside ASCII) tells texts apart or keeps them one
// key exactly as the lower-case forms say, and the hash follows.
TEST(PivotItem, TextKeysOfEveryLengthAndBytePosition) {
  std::mt19937 rng(96);
  for (std::size_t len = 1; len <= 40; ++len) {
    std::string base;
    for (std::size_t i = 0; i < len; ++i) base += static_cast<char>('a' + rng() % 26);
    const Item a = txt(base.c_str());
    EXPECT_TRUE(same_key(a, Item::text(std::string(base))));
    EXPECT_EQ(item_hash(a), item_hash(Item::text(std::string(base))));
    for (std::size_t at = 0; at < len; ++at) {
      std::string other = base;
      other[at] = static_cast<char>(other[at] == 'z' ? 'y' : other[at] + 1);
      EXPECT_FALSE(same_key(a, Item::text(other))) << len << " " << at;
      EXPECT_NE(item_hash(a), item_hash(Item::text(other))) << len << " " << at;
      std::string upper = base;
      upper[at] = static_cast<char>(upper[at] - 32);
      EXPECT_TRUE(same_key(a, Item::text(upper))) << len << " " << at;
      EXPECT_EQ(item_hash(a), item_hash(Item::text(upper))) << len << " " << at;
      const std::string longer = base + "x";
      EXPECT_FALSE(same_key(a, Item::text(longer)));
      std::string accented = base;
      accented.replace(at, 1, "\xc3\xa9");  // é
      const Item e = Item::text(accented);
      std::string accented_upper = base;
      accented_upper.replace(at, 1, "\xc3\x89");  // É
      EXPECT_TRUE(same_key(e, Item::text(accented_upper))) << len << " " << at;
      EXPECT_EQ(item_hash(e), item_hash(Item::text(accented_upper))) << len << " " << at;
      EXPECT_FALSE(same_key(e, a));
      EXPECT_EQ(item_hash(e), ItemKeyHash{}(ItemKey::of(e)));
    }
  }
}

TEST(PivotItem, MakersKeepNonFiniteAndEmptyOut) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Item::number(std::nan("")), Item::error("#NUM!"));
  EXPECT_EQ(Item::number(inf), Item::error("#NUM!"));
  EXPECT_EQ(Item::number(-inf), Item::error("#NUM!"));
  EXPECT_TRUE(Item::text("").is_blank());
  // An item equals its own copy, so an unchanged cache never looks edited.
  const Item n = Item::number(std::nan(""));
  EXPECT_EQ(n, Item(n));

  EXPECT_TRUE(Item::from_value(Value()).is_blank());
  EXPECT_TRUE(Item::from_value(Value::from_text("")).is_blank());
  EXPECT_EQ(Item::from_value(Value::number(2.5)), num(2.5));
  EXPECT_EQ(Item::from_value(Value::from_text("x")), txt("x"));
  EXPECT_EQ(Item::from_value(Value::from_bool(false)), Item::boolean(false));
  EXPECT_EQ(Item::from_value(Value::from_error(ErrorKind::Div0)), Item::error("#DIV/0!"));
}

TEST(PivotItem, Labels) {
  struct Case {
    Item item;
    std::optional<std::string_view> code;
    const char* want;
  } cases[] = {
      {Item(), std::nullopt, "(blank)"},
      {txt("0.5"), "0%", "0.5"},  // texts are not formatted
      {num(0.5), std::nullopt, "0.5"},
      {num(0.5), "0%", "50%"},
      {num(45292), "yyyy-mm-dd", "2024-01-01"},
      {num(1234567), "#,##0", "1,234,567"},
      {Item::boolean(true), std::nullopt, "TRUE"},
      {Item::error("#div/0!"), std::nullopt, "#DIV/0!"},
      {Item::error("#bogus"), std::nullopt, "#N/A"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item.label(c.code), c.want) << c.want;
}

}  // namespace
}  // namespace model_sheet::pivot

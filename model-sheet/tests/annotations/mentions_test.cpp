// Comment GUIDs, persons' GUIDs and the search for @mentions, with a
// literal reading of the mention search as a cross-check of the trie.
#include <random>

#include <gtest/gtest.h>

#include "model_sheet/annotations/person.h"

namespace model_sheet::annotations {
namespace {

TEST(Guid, Vectors) {
  struct Case {
    const char* seed;
    const char* guid;
  } cases[] = {
      {"abc", "{E71FA219-0541-474B-8B7E-BB2D468F71E6}"},
      {"", "{CBF29CE4-8422-4325-8C62-272E07BB0142}"},
  };
  for (const Case& c : cases) EXPECT_EQ(guid(c.seed), c.guid) << c.seed;
  const std::string g = guid("person:Ann");
  // 32 hex digits, four hyphens and two braces. Index 15 opens the third group, where a GUID holds
  // its version, and index 20 opens the fourth, which holds the variant.
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(g[15], '4');
  EXPECT_EQ(g[20], '8');
}

TEST(Guid, PersonGuid) {
  Person ann = Person::make("Ann", "");
  // Without an id the GUID is derived from the name; an id that is set is returned as it stands,
  // whatever its form.
  EXPECT_EQ(ann.guid(), guid("person:Ann"));
  EXPECT_EQ(ann.initials, "");
  EXPECT_EQ(ann.id, "");
  ann.id = "not a guid";
  EXPECT_EQ(ann.guid(), "not a guid");
}

struct Found {
  std::uint32_t start, length;
  std::string name;
};

// Resolves each mention to a name through the person's GUID, so the table can state names. The
// name stays empty if no person matches, which then fails the comparison.
std::vector<Found> mentions_of(std::string_view text, const std::vector<Person>& persons) {
  std::vector<Found> out;
  for (const Mention& m : find_mentions(text, persons, {})) {
    std::string name;
    for (const Person& p : persons)
      if (p.guid() == m.person_id) {
        name = p.name;
        break;
      }
    out.push_back({m.start, m.length, name});
  }
  return out;
}

TEST(Mentions, Table) {
  const std::vector<Person> ann_anna{Person::make("Ann", ""), Person::make("Anna", "")};
  const std::vector<Person> ann_bob{Person::make("Ann", ""), Person::make("Bob", "")};
  const std::vector<Person> ann{Person::make("Ann", "")};
  // Start and length count UTF-16 units, and the length includes the "@": an emoji takes two
  // units, so after it and a space the mention starts at 3. In "@Annabel" both names are followed
  // by a letter, so neither matches. The character after a name is judged by a single unit, which
  // is why a letter outside the BMP does not prevent a match.
  struct Case {
    const char* desc;
    std::string text;
    std::vector<Person> persons;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> expect;
  } cases[] = {
      {"no @", "Ann and Anna", ann_anna, {}},
      {"no persons", "@Ann", {}, {}},
      {"only empty names", "@Ann", {Person::make("", "")}, {}},
      {"longest wins", "@Anna", ann_anna, {{0, 5, "Anna"}}},
      {"runs on into a word", "@Annabel", ann_anna, {}},
      {"comma ends it", "@Ann, hi", ann_anna, {{0, 4, "Ann"}}},
      {"back to back", "@Ann@Bob", ann_bob, {{0, 4, "Ann"}, {4, 4, "Bob"}}},
      {"inside a word", "x@Ann.", ann, {{1, 4, "Ann"}}},
      {"underscore", "@Ann_", ann, {{0, 4, "Ann"}}},
      {"hyphen", "@Ann-", ann, {{0, 4, "Ann"}}},
      {"digit", "@Ann1", ann, {}},
      {"accented letter", "@Ann\xC3\xA9", ann, {}},
      {"superscript two is a number", "@Ann\xC2\xB2", ann, {}},
      {"case counts", "@ann", ann, {}},
      {"emoji first", "\xF0\x9F\x98\x80 @Ann", ann, {{3, 4, "Ann"}}},
      {"emoji in the name", "@A\xF0\x9F\x98\x80", {Person::make("A\xF0\x9F\x98\x80", "")}, {{0, 4, "A\xF0\x9F\x98\x80"}}},
      {"followed by a non-BMP letter", "@Ann\xF0\x90\x90\x80", ann, {{0, 4, "Ann"}}},
      {"@ inside a matched name", "@A@B", {Person::make("A@B", ""), Person::make("B", "")}, {{0, 4, "A@B"}}},
  };
  for (const Case& c : cases) {
    const auto got = mentions_of(c.text, c.persons);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(got.size(), c.expect.size()) << c.desc;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, std::get<0>(c.expect[i])) << c.desc;
      EXPECT_EQ(got[i].length, std::get<1>(c.expect[i])) << c.desc;
      EXPECT_EQ(got[i].name, std::get<2>(c.expect[i])) << c.desc;
    }
  }
}

TEST(Mentions, IdsAndSameNames) {
  Person first = Person::make("Ann", "");
  first.id = "p1";
  Person second = Person::make("Ann", "");
  second.id = "p2";
  const std::vector<Person> persons{first, second};
  // Both persons match equally well, and the one listed first is taken.
  auto m = find_mentions("@Ann", persons, {});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].person_id, "p1");
  // The id is derived from the person's id, the start and the mentioned text, so the same mention
  // gets the same id on each search.
  EXPECT_EQ(m[0].id, guid("mention:p1:0:@Ann"));

  const std::vector<Person> ann{Person::make("Ann", "")};
  auto before = find_mentions("@Ann", ann, {});
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].id, guid("mention:" + guid("person:Ann") + ":0:@Ann"));
  // Text edited behind the mention: same start, same id.
  auto behind = find_mentions("@Ann, see", ann, before);
  ASSERT_EQ(behind.size(), 1u);
  EXPECT_EQ(behind[0].id, before[0].id);
  // Text inserted before it: a new start and a new id.
  auto ahead = find_mentions("Hi @Ann", ann, before);
  ASSERT_EQ(ahead.size(), 1u);
  EXPECT_EQ(ahead[0].start, 3u);
  EXPECT_NE(ahead[0].id, before[0].id);
}

// The search read literally: candidates tried in order at every "@".
std::vector<Mention> literal_mentions(const std::u16string& units, std::vector<std::pair<std::u16string, std::string>> cands) {
  // Longest names first; the stable sort leaves equal lengths in the order of the persons, so the
  // first of two with the same name wins.
  std::stable_sort(cands.begin(), cands.end(), [](auto& a, auto& b) { return a.first.size() > b.first.size(); });
  std::vector<Mention> out;
  std::size_t pos = 0;
  // ASCII is enough here, since the random texts contain nothing else.
  auto word = [](char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'); };
  while (pos < units.size()) {
    bool hit = false;
    if (units[pos] == u'@') {
      for (auto& [name, guid_text] : cands) {
        // pos + 1 is at most units.size(), a start that compare accepts, and a remainder shorter
        // than the name compares unequal.
        if (name.empty() || units.compare(pos + 1, name.size(), name) != 0 || pos + 1 + name.size() > units.size())
          continue;
        const std::size_t after = pos + 1 + name.size();
        // Rejecting a long name still leaves the shorter ones to try. With the names "a@" and "a",
        // the text "@a@b" refuses "a@" because of the "b" but accepts "a", which is followed by
        // "@".
        if (after < units.size() && word(units[after])) continue;
        out.push_back({guid_text, "", static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(1 + name.size())});
        // The search goes on behind the whole mention, so an "@" inside the matched name starts no
        // second one.
        pos = after;
        hit = true;
        break;
      }
    }
    if (!hit) ++pos;
  }
  return out;
}

TEST(Mentions, TrieEqualsLiteralSearch) {
  std::mt19937 rng(77);
  // So few characters make matches, shared prefixes and names containing "@" frequent. The array
  // also holds a terminating zero, which the index rng() % 5 never reaches.
  const char alphabet[] = "ab@ .";
  for (int round = 0; round < 2000; ++round) {
    std::vector<Person> persons;
    std::vector<std::pair<std::u16string, std::string>> cands;
    const int n = static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) {
      std::string name;
      // Names have zero to three characters, so empty and repeated names occur as well.
      for (int k = static_cast<int>(rng() % 4); k > 0; --k) name += "ab@"[rng() % 3];
      Person p = Person::make(name, "");
      // Distinct ids show which of several persons with the same name was chosen.
      p.id = "p" + std::to_string(i);
      persons.push_back(p);
      // Widening byte by byte is correct only because names and texts are ASCII.
      cands.emplace_back(std::u16string(name.begin(), name.end()), p.id);
    }
    std::string text;
    for (int k = static_cast<int>(rng() % 12); k > 0; --k) text += alphabet[rng() % 5];
    const auto fast = find_mentions(text, persons, {});
    const auto slow = literal_mentions(std::u16string(text.begin(), text.end()), cands);
    ASSERT_EQ(fast.size(), slow.size()) << text;
    // The mention's own id is not compared, as the literal search leaves it empty.
    for (std::size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].start, slow[i].start) << text;
      EXPECT_EQ(fast[i].length, slow[i].length) << text;
      EXPECT_EQ(fast[i].person_id, slow[i].person_id) << text;
    }
  }
}

}  // namespace
}  // namespace model_sheet::annotations

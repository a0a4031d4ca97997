// Recovery entries: the id rule, the file form, reading back, and the
// listing over a directory holding odd files.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "app_common/session/session.h"
#include "codec/json.h"
#include "../support/temp_dir.h"

namespace app_common::session {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

RecoveryEntry entry(std::string id, double saved_at, std::optional<std::string> name = "Book",
                    std::string json = "{}") {
  return RecoveryEntry{std::move(id), std::move(name), saved_at, 7, std::move(json)};
}

std::vector<std::string> ids(const std::vector<RecoveryInfo>& list) {
  std::vector<std::string> out;
  for (const RecoveryInfo& i : list) out.push_back(i.id);
  return out;
}

TEST(RecoveryName, DocumentIdRule) {
  const std::pair<std::string, bool> cases[] = {
      {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"", false},     {"a-b_C9", true},
      {"a.b", false},               {"a/b", false},                {"a b", false},  {"caf\xc3\xa9", false},
      {"..", false},                {std::string("a\0", 2), false}, {"a\nb", false}, {"-", true},
  };
  TempDir dir;
  Session session(std::make_unique<DirStorage>(dir.path()));
  for (const auto& [id, valid] : cases) {
    auto name = recovery_name(id);
    ASSERT_EQ(name.has_value(), valid) << quote_text(id);
    if (valid) {
      EXPECT_EQ(*name, "recovery-" + id + ".json");
      EXPECT_TRUE(is_storage_name(*name));
      continue;
    }
    const std::string text = "invalid document id " + quote_text(id);
    EXPECT_EQ(name.error().text(), text);
    auto put = session.recovery_put(entry(id, 1));
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().text(), text);
    auto got = session.recovery_get(id);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, SessionErrorKind::InvalidId);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(recovery_name("a.b").error().text(), R"(invalid document id "a.b")");
}

TEST(RecoveryEntries, PutWritesCompactAndReplaces) {
  TempDir dir;
  Session session(std::make_unique<DirStorage>(dir.path()));
  ASSERT_TRUE(session.recovery_put(entry("doc-1", 1, std::nullopt, R"({"sheets":["a\"b"]})")));
  EXPECT_EQ(read_file(dir / "recovery-doc-1.json"),
            R"({"id":"doc-1","name":null,"savedAt":1.0,"revision":7,"json":"{\"sheets\":[\"a\\\"b\"]}"})");
  ASSERT_TRUE(session.recovery_put(entry("doc-1", 2, "Later")));
  auto got = session.recovery_get("doc-1");
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, entry("doc-1", 2, "Later"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  auto missing = session.recovery_get("nothing");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  ASSERT_TRUE(session.storage().remove(*recovery_name("doc-1")));
  EXPECT_TRUE(session.storage().remove(*recovery_name("doc-1")));
}

TEST(RecoveryEntries, UnreadableEntryIsCorruptForGet) {
  TempDir dir;
  write_file(dir / "recovery-x.json", R"({"id":"x","savedAt":1,"json":"{}"})");
  Session session(std::make_unique<DirStorage>(dir.path()));
  auto got = session.recovery_get("x");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, SessionErrorKind::Corrupt);
  EXPECT_EQ(got.error().text(), "corrupt recovery-x.json: missing field `revision` at line 1 column 34");
  EXPECT_TRUE(std::filesystem::exists(dir / "recovery-x.json"));
  auto list = session.recovery_list();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

TEST(RecoveryEntries, ListingPassesOverEverythingButEntries) {
  TempDir dir;
  Session session(std::make_unique<DirStorage>(dir.path()));
  ASSERT_TRUE(session.recovery_put(entry("one", 1)));
  ASSERT_TRUE(session.recovery_put(entry("three", 3)));
  ASSERT_TRUE(session.recovery_put(entry("two", 2, std::nullopt)));
  write_file(dir / "recent.json", "[]");
  write_file(dir / "recovery-.json", read_file(dir / "recovery-one.json"));
  write_file(dir / "recovery-a.b.json", read_file(dir / "recovery-one.json"));
  write_file(dir / "Recovery-up.json", read_file(dir / "recovery-one.json"));
  write_file(dir / "recovery-up.JSON", read_file(dir / "recovery-one.json"));
  write_file(dir / "recovery-one.json.bak", read_file(dir / "recovery-one.json"));
  write_file(dir / ".recovery-one.json.tmp", R"({"id":"one","sav)");
  write_file(dir / "recovery-broken.json", R"({"id":"broken","savedAt":9,"json":"{}"})");
  write_file(dir / "recovery-trunc.json", R"({"id":"trunc","savedAt":9,"revision":1,"json":"{)");
  write_file(dir / "recovery-latin.json", "{\"id\":\"latin\",\"name\":\"caf\xe9\",\"savedAt\":9,\"revision\":1,\"json\":\"\"}");
  std::filesystem::create_directory(dir / "recovery-folder.json");
  std::filesystem::create_symlink(dir / "recovery-one.json", dir / "recovery-link.json");
  // Listed under the id stored inside it.
  write_file(dir / "recovery-outer.json", R"({"id":"inner","savedAt":2.5,"revision":0,"json":""})");

  auto list = session.recovery_list();
  ASSERT_TRUE(list);
  EXPECT_EQ(ids(*list), (std::vector<std::string>{"three", "inner", "two", "one"}));
  EXPECT_EQ((*list)[2], (RecoveryInfo{"two", std::nullopt, 2, 7}));
  EXPECT_EQ((*list)[0], (RecoveryInfo{"three", "Book", 3, 7}));
  EXPECT_EQ(*codec::json::write(*list),
            R"([{"id":"three","name":"Book","savedAt":3.0,"revision":7},)"
            R"({"id":"inner","name":null,"savedAt":2.5,"revision":0},)"
            R"({"id":"two","name":null,"savedAt":2.0,"revision":7},)"
            R"({"id":"one","name":"Book","savedAt":1.0,"revision":7}])");
}

TEST(RecoveryEntries, ListingOrderIsNewestFirstAndStable) {
  TempDir dir;
  Session session(std::make_unique<DirStorage>(dir.path()));
  const std::pair<const char*, double> stored[] = {{"a", 3}, {"b", 1}, {"c", 2}, {"d", 2}, {"e", -0.0}, {"f", 0.0},
                                                   {"g", -5}};
  for (const auto& [id, at] : stored) ASSERT_TRUE(session.recovery_put(entry(id, at)));
  auto list = session.recovery_list();
  ASSERT_TRUE(list);
  EXPECT_EQ(ids(*list), (std::vector<std::string>{"a", "c", "d", "b", "f", "e", "g"}));

  auto none = Session(std::make_unique<DirStorage>(dir / "missing")).recovery_list();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// An entry whose head reads well but whose file is damaged further on (a
// cut, a stray control byte, a bad escape or UTF-8 byte, bytes after the
// object) is not listed, since it would not restore; sound tails are.
TEST(RecoveryEntries, DamagePastTheHeadIsNotListed) {
  const std::string head = R"({"id":"d","name":"Book","savedAt":1.0,"revision":7,"json":")" + std::string(40000, 'x');
  const std::pair<std::string, bool> cases[] = {
      {R"("})", true},
      {"\"} \n", true},
      {R"(\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00")" "}", true},
      {"caf\xc3\xa9\xf0\x9f\x98\x80\"}", true},
      {"", false},                   // cut inside the snapshot
      {"\"", false},                 // cut before the closing brace
      {"\x01\"}", false},            // a raw control character
      {R"(\x"})", false},            // an unknown escape
      {R"(\u12G4"})", false},        // a bad hex digit
      {R"(\uDC00"})", false},        // a lone trailing surrogate
      {R"(\uD800\u0041"})", false},  // a leading surrogate without its pair
      {R"(\uD800x"})", false},
      {"\xc3\"}", false},            // a cut UTF-8 sequence
      {"\xed\xa0\x80\"}", false},    // an encoded surrogate
      {"\xff\"}", false},
      {R"("}x)", false},             // bytes after the entry
      {R"("]})", false},
      {R"(",)", false},              // a member that never comes
  };
  for (const auto& [tail, listed] : cases) {
    TempDir dir;
    write_file(dir / "recovery-d.json", head + tail);
    Session session(std::make_unique<DirStorage>(dir.path()));
    auto whole = session.recovery_get("d");
    EXPECT_EQ(whole.has_value(), listed) << quote_text(tail);
    auto list = session.recovery_list();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), listed ? 1u : 0u) << quote_text(tail);
  }
}

// The listing reads heads; whatever the layout of a file, it must list what
// reading the whole entry would give.
TEST(RecoveryEntries, HeadListingAgreesWithWholeReads) {
  std::mt19937 rng(20261219);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* tricky[] = {"plain", R"(q"uote)", R"(back\slash)", R"(","json":")", R"(\",\"json\":\")",
                          "{\"json\":1}", "caf\xc3\xa9", "line\nbreak"};
  for (int round = 0; round < 40; ++round) {
    TempDir dir;
    Session session(std::make_unique<DirStorage>(dir.path()));
    std::vector<RecoveryInfo> expected;
    for (int k = 0; k < 6; ++k) {
      RecoveryEntry e = entry("e" + std::to_string(k), pick(4), std::string(tricky[pick(8)]));
      if (pick(5) == 0) e.name = std::string(20000, 'n');  // past the head
      const std::size_t size = pick(2) == 0 ? 10 : 40000;
      e.json = std::string(size, 'x') + tricky[pick(8)];
      const std::string id = e.id;
      std::string text;
      switch (pick(4)) {
        case 0:  // as recovery_put writes it
          text = *codec::json::write(e);
          break;
        case 1: {  // the snapshot first
          codec::json::Value v = *codec::json::parse(*codec::json::write(e));
          auto& members = v.as_object();
          std::rotate(members.begin(), members.end() - 1, members.end());
          text = *codec::json::write(v);
          break;
        }
        case 2: {  // an unknown member holding a "json" key ahead of the snapshot
          std::string w = *codec::json::write(e);
          w.insert(w.find(",\"json\":"), R"(,"extra":{"json":"nested","k":[1,"json"]})");
          text = w;
          break;
        }
        default: {  // spaced out, a required member missing now and then
          std::string w = *codec::json::write(e);
          if (pick(3) == 0) w.replace(w.find("\"revision\":7,"), 13, "");
          text = "{ " + w.substr(1);
          break;
        }
      }
      // Now and then damage at the very end, past any head.
      const char* damage[] = {"\x01", "\\q", "\xc3", "\\uDC00", "x", "\xff"};
      switch (pick(4)) {
        case 0: text.resize(text.size() - 1 - static_cast<std::size_t>(pick(3))); break;
        case 1: text.insert(text.size() - 2, damage[pick(6)]); break;
        default: break;
      }
      write_file(dir / ("recovery-" + id + ".json"), text);
      auto whole = session.recovery_get(id);
      ASSERT_TRUE(whole || whole.error().kind == SessionErrorKind::Corrupt ||
                  whole.error().kind == SessionErrorKind::Io);
      if (whole && *whole) expected.push_back({(*whole)->id, (*whole)->name, (*whole)->savedAt, (*whole)->revision});
    }
    std::ranges::stable_sort(expected, [](const RecoveryInfo& a, const RecoveryInfo& b) { return a.savedAt > b.savedAt; });
    auto list = session.recovery_list();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace app_common::session

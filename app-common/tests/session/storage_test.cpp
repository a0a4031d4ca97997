// DirStorage in real temporary directories: name checks, listing, atomic
// replacement, odd files in the directory, the folder's own permissions.
#include "app_common/session/storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../support/temp_dir.h"

namespace app_common::session {
namespace {

using testing::listing;
using testing::mode_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Write, read and remove all run for each name before the result is judged, against a store whose
// folder doesn't exist yet. A refused name that got as far as the write would leave that folder
// behind.
TEST(StorageName, RefusedNamesTouchNothing) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The name with a NUL byte is built with its length, 3. Built from the bare literal it would end
  // at the NUL and become "a", which is a valid name.
  const Case cases[] = {
      {"recent.json", true},       {"recovery-abc_1.json", true}, {"A-z.0_9", true},  {"x", true},
      {"a..b", true},              {"", false},                   {".hidden", false}, {".recent.json.tmp", false},
      {"a/b", false},              {"../x", false},               {"a b", false},     {"caf\xc3\xa9", false},
      {std::string("a\0b", 3), false}, {"a\\b", false},           {"a:b", false},     {"-", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    DirStorage store(dir.path() / "data");
    EXPECT_EQ(is_storage_name(c.name), c.valid) << quote_text(c.name);
    auto w = store.write(c.name, "x");
    auto r = store.read(c.name);
    auto d = store.remove(c.name);
    if (c.valid) {
      // These three only say that no call failed. The result of read is a second layer that tells
      // whether the file was there, and it isn't looked at here.
      EXPECT_TRUE(w && r && d) << quote_text(c.name);
      continue;
    }
    const std::string expected = "invalid storage name " + quote_text(c.name);
    // ASSERT leaves the test function on failure, so error() below is reached only on a result
    // that holds an error.
    ASSERT_FALSE(w) << quote_text(c.name);
    EXPECT_EQ(w.error().text(), expected);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), expected);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().kind, SessionErrorKind::InvalidName);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data")) << quote_text(c.name);
  }
}

TEST(QuoteText, EscapesWhatAMessageCannotShow) {
  // Raw strings give the expected text as a reader sees it, so \xff there is four characters. The
  // line with é and € needs an ordinary literal, since those bytes must come through unchanged,
  // while the zero-width and no-break spaces are spelled out.
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"zero\xe2\x80\x8bwidth", R"("zero\u{200b}width")"},
      {"nb\xc2\xa0sp", R"("nb\u{a0}sp")"},
      {"bad\xff", R"("bad\xff")"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(quote_text(in), out);
}

TEST(DirStorage, MissingDirectoryListsNothingAndWriteCreatesIt) {
  TempDir dir;
  // Two levels are missing, so the write has to create the parent as well as the folder itself.
  DirStorage store(dir.path() / "a" / "b");
  auto names = store.names();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
  auto missing = store.read("recent.json");
  // A missing file isn't an error: the outer result succeeds and the inner optional is empty.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  ASSERT_TRUE(store.write("recent.json", "[]"));
  // mode_of also keeps the set-id and sticky bits, so equality with 0700 rules those out too.
  EXPECT_EQ(mode_of(dir.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "a" / "b" / "recent.json"), 0600u);
  // listing shows dot files as well, so a temporary file left by the write would break this
  // comparison.
  EXPECT_EQ(listing(dir.path() / "a" / "b"), std::vector<std::string>{"recent.json"});
  auto text = store.read("recent.json");
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "[]");
}

TEST(DirStorage, WriteReplacesWholeAndRemovesLeftoverTemporary) {
  TempDir dir;
  DirStorage store(dir.path());
  // This is the temporary name that belongs to recent.json: a dot, the name, then ".tmp". A write
  // that was cut short could leave it, and the next write must get past it.
  write_file(dir / ".recent.json.tmp", "half written");
  ASSERT_TRUE(store.write("recent.json", "old"));
  ASSERT_TRUE(store.write("recent.json", "new"));
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"recent.json"});
  EXPECT_EQ(read_file(dir / "recent.json"), "new");
}

TEST(DirStorage, WriteNeverFollowsSymbolicLinks) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "victim", "keep");
  write_file(outside / "other", "keep too");
  DirStorage store(dir.path());
  // A planted temporary name and a target that both point elsewhere.
  std::filesystem::create_symlink(outside / "victim", dir / ".recent.json.tmp");
  std::filesystem::create_symlink(outside / "other", dir / "recent.json");
  ASSERT_TRUE(store.write("recent.json", "mine"));
  EXPECT_EQ(read_file(outside / "victim"), "keep");
  EXPECT_EQ(read_file(outside / "other"), "keep too");
  // is_symlink looks at the entry itself, so this shows that the link was replaced and not written
  // through. mode_of uses lstat for the same reason.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "recent.json"));
  EXPECT_EQ(read_file(dir / "recent.json"), "mine");
  EXPECT_EQ(mode_of(dir / "recent.json"), 0600u);
}

TEST(DirStorage, FailedWriteLeavesTheOldFile) {
  TempDir dir;
  DirStorage store(dir.path());
  ASSERT_TRUE(store.write("recent.json", "old"));
  // A folder in the temporary file's place cannot be cleared away.
  std::filesystem::create_directory(dir / ".recent.json.tmp");
  // The file inside makes the folder non-empty, so neither unlink nor rmdir can remove it.
  write_file(dir / ".recent.json.tmp" / "x", "");
  auto w = store.write("recent.json", "new");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().kind, SessionErrorKind::Io);
  EXPECT_TRUE(w.error().text().starts_with("storage error: ")) << w.error().text();
  // The failure must come before the target is touched, or the old content would be lost.
  EXPECT_EQ(read_file(dir / "recent.json"), "old");

  // A folder where the directory should be.
  write_file(dir / "plain", "");
  // "plain" is a regular file, so no path can lead through it. The system answers ENOTDIR, which
  // is 20 on Linux.
  DirStorage blocked(dir / "plain" / "sub");
  auto b = blocked.write("recent.json", "x");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text(), "storage error: Not a directory (os error 20)");
}

TEST(DirStorage, NamesShowOnlyRegularFilesWithValidNames) {
  TempDir dir;
  DirStorage store(dir.path());
  write_file(dir / "recent.json", "[]");
  write_file(dir / "connections.json", "{}");
  std::filesystem::create_directory(dir / "folder.json");
  // The link has a valid name and points to a regular file, so its absence from the result shows
  // that a link is judged as itself and not by its target.
  std::filesystem::create_symlink(dir / "recent.json", dir / "link.json");
  write_file(dir / ".recent.json.tmp", "[");
  write_file(dir / "with space.json", "");
  write_file(dir / "caf\xc3\xa9.json", "");
  write_file(dir / "bad\xff.json", "");
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  auto names = store.names();
  ASSERT_TRUE(names);
  // The order counts too: connections.json was made second but must come first. The extra
  // parentheses keep the macro from splitting its arguments at the comma in the braces.
  EXPECT_EQ(*names, (std::vector<std::string>{"connections.json", "recent.json"}));
}

TEST(DirStorage, ReadRefusesWhatIsNotAUtf8RegularFile) {
  TempDir dir;
  DirStorage store(dir.path());
  write_file(dir / "latin1.json", "caf\xe9");
  std::filesystem::create_directory(dir / "folder.json");
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"latin1.json", "storage error: stream did not contain valid UTF-8"},
      {"folder.json", "storage error: Is a directory (os error 21)"},
      // A named pipe would block a plain open until a writer comes.
      {"pipe.json", "storage error: not a regular file"},
  };
  for (const auto& [name, text] : cases) {
    auto r = store.read(name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().text(), text);
  }
  write_file(dir / "utf8.json", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"");
  auto ok = store.read("utf8.json");
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ(**ok, "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"");
  // Each string breaks UTF-8 in its own way: an overlong form, a surrogate (U+D800), a value above
  // U+10FFFF (U+110000), and a sequence cut off after two of its three bytes.
  for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "abc\xe2\x82"}) {
    write_file(dir / "bad.json", bad);
    EXPECT_FALSE(store.read("bad.json")) << quote_text(bad);
  }
}

TEST(DirStorage, RemoveOfMissingFileSucceedsTwice) {
  TempDir dir;
  DirStorage store(dir.path());
  ASSERT_TRUE(store.write("recent.json", "[]"));
  EXPECT_TRUE(store.remove("recent.json"));
  EXPECT_TRUE(store.remove("recent.json"));
  EXPECT_TRUE(DirStorage(dir / "none").remove("recent.json"));
  // This also shows that removing from the missing folder "none" didn't create it.
  EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(DirStorage, HeadReadsAtMostTheLimit) {
  TempDir dir;
  DirStorage store(dir.path());
  ASSERT_TRUE(store.write("f", "abcdef"));
  // With a limit of 6 the six-byte file is whole, with 3 it is not. A full buffer alone therefore
  // can't decide the flag; the reader must know whether more bytes follow.
  const std::tuple<std::size_t, std::string, bool> cases[] = {
      {0, "", false}, {3, "abc", false}, {6, "abcdef", true}, {100, "abcdef", true}};
  for (const auto& [limit, bytes, whole] : cases) {
    auto head = store.read_head("f", limit);
    ASSERT_TRUE(head && *head);
    EXPECT_EQ((*head)->bytes, bytes);
    EXPECT_EQ((*head)->whole, whole) << limit;
  }
  auto none = store.read_head("missing", 10);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// A data folder that already exists open to others (made earlier, or by
// another program) is closed to them by the first write; another user's
// folder is refused and nothing is written into it.
TEST(DirStorage, WriteClosesTheFolderToOthers) {
  for (unsigned mode : {0755u, 0777u, 0750u, 0700u}) {
    TempDir dir;
    // mkdtemp makes the folder 0700, so it has to be opened up first. chmod sets the exact bits,
    // whatever the umask.
    ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0);
    DirStorage store(dir.path());
    ASSERT_TRUE(store.write("recent.json", "[]")) << std::oct << mode;
    EXPECT_EQ(mode_of(dir.path()), 0700u) << std::oct << mode;
    EXPECT_EQ(read_file(dir / "recent.json"), "[]");
  }
  // The skip comes after the loop, so the cases above run for every user.
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
  TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), 12345, 12345), 0);
  // Root can write here whatever the mode says, so the refusal has to come from comparing owners
  // and not from a denied access.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  DirStorage store(dir.path());
  auto w = store.write("recent.json", "[]");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text(), "storage error: " + dir.path().string() + " is not a folder of this user");
  // An unchanged mode shows that the folder was refused before its permissions were tightened.
  EXPECT_EQ(mode_of(dir.path()), 0755u);
  EXPECT_TRUE(listing(dir.path()).empty());
}

// Pieces cover the whole file in order; a false answer stops the reading.
TEST(DirStorage, PiecesHandOverTheWholeFile) {
  TempDir dir;
  DirStorage store(dir.path());
  std::string big(3 * (1 << 20) + 5, 'a');
  // Marks every 4099 bytes cycle through the letters b to h: offset 0 gets 'b', 4099 gets 'f',
  // 8198 gets 'c'. In a fill of equal bytes, swapped pieces would go unnoticed.
  for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('b' + i % 7);
  ASSERT_TRUE(store.write("big", big));
  ASSERT_TRUE(store.write("empty", ""));
  std::string seen;
  int pieces = 0;
  auto all = store.read_pieces("big", [&](std::string_view p) {
    seen += p;
    ++pieces;
    return true;
  });
  ASSERT_TRUE(all && *all);
  EXPECT_EQ(seen, big);
  EXPECT_GT(pieces, 1);
  int first = 0;
  // The comma operator counts the call and then returns false. Stopping early is not an error, so
  // the outer result still succeeds.
  ASSERT_TRUE(store.read_pieces("big", [&](std::string_view) { return ++first, false; }));
  EXPECT_EQ(first, 1);
  int none = 0;
  auto empty = store.read_pieces("empty", [&](std::string_view) { return ++none, true; });
  // An empty file counts as found although the callback never runs. Only the inner value tells it
  // from a missing file, as the last check shows.
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ(none, 0);
  auto missing = store.read_pieces("missing", [](std::string_view) { return true; });
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

}  // namespace
}  // namespace app_common::session

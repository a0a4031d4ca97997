// The launch rules as tables (file URLs, openable names, path equality), the
// argument list over real files, and the queue.
#include "app_common/launch/queue.h"

#include <gtest/gtest.h>

#include "../support/temp_dir.h"

namespace app_common::launch {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(FileUrlPath, Table) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"file:///home/u/a%20b.xlsx", "/home/u/a b.xlsx"},
      {"FILE:///x/y.csv", "/x/y.csv"},
      {"file://localhost/x/y.csv", "/x/y.csv"},
      {"file:///C:/Users/a.xlsx", "C:/Users/a.xlsx"},
      {"file:///c%3A/a.xlsx", "c:/a.xlsx"},
      {"file:///%E2%82%AC.txt", "/\xe2\x82\xac.txt"},
      {"file:///a%2fb", "/a/b"},
      {"file:///1:/x", "/1:/x"},
      {"file://host/x", std::nullopt},
      {"File:///x", std::nullopt},
      {"file:/x", std::nullopt},
      {"file://", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file://localhostx/y", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%ff", std::nullopt},
      {"file:///a%c3", std::nullopt},
      {"file:///a%00b.xlsx", std::nullopt},
      {std::string("file:///a\0b.xlsx", 16), std::nullopt},
      {"/plain/path", std::nullopt},
      {"https://host/x", std::nullopt},
  };
  for (const auto& [url, path] : cases) {
    const std::optional<Path> got = file_url_path(url);
    EXPECT_EQ(got.has_value(), path.has_value()) << url;
    if (got && path) {
      EXPECT_EQ(got->native(), *path) << url;
    }
  }
}

TEST(Openable, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"/a/b.xlsx", true},  {"b.XLSX", true},    {"b.Csv", true},     {"b.tsv", true},        {"dir/b.txt", true},
      {"b.xlsx/", true},    {"b.pdf", false},    {"b", false},        {".xlsx", false},       {"/a/.csv", false},
      {"b.xlsx.bak", false}, {"b.", false},      {"a.b/", false},     {"/", false},           {"..", false},
      {"a/..", false},      {"x.xlsx/.", true},  {"b.xls", false},    {"b.xlsxx", false},     {"b.\xff", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(openable(path, kOpenableExtensions), expected) << path;
  EXPECT_FALSE(openable("b.xlsx", {}));
  const std::string_view empty[] = {""};
  EXPECT_TRUE(openable("b.", empty));
}

TEST(SamePath, Table) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/a/b", "/a/b", true},    {"/a//b", "/a/b", true},  {"/a/b/", "/a/b", true},   {"/a/./b", "/a/b", true},
      {"a/.", "a", true},        {"./a", "a", false},      {"/a/../b", "/b", false},  {"/A/b", "/a/b", false},
      {"a", "/a", false},        {"//a", "/a", true},      {"./a", "././a", true},   {"", "", true},
      {"/", "//", true},         {"a/b", "a/b/c", false},
  };
  for (const auto& [a, b, equal] : cases) {
    EXPECT_EQ(same_path(a, b), equal) << a << " vs " << b;
    EXPECT_EQ(path_key(a) == path_key(b), equal) << a << " vs " << b;
  }
}

TEST(PathsFromArgs, OnlyExistingFilesInArgumentOrder) {
  TempDir dir;
  write_file(dir / "a.xlsx", "");
  write_file(dir / "b c.csv", "");
  write_file(dir / "file:", "");
  std::filesystem::create_directory(dir / "folder.xlsx");
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub" / "d.txt", "");
  std::filesystem::create_symlink(dir / "a.xlsx", dir / "link.xlsx");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.xlsx");
  const std::vector<std::string> args = {
      (dir / "a.xlsx").string(),  // the program itself, skipped even when it names a file
      "",
      "-",
      "--smoke",
      "-x",
      "a.xlsx",
      "file://" + (dir / "b%20c.csv").string(),
      "file://host" + (dir / "a.xlsx").string(),  // refused as a URL, no such relative file
      "file:",                                    // refused as a URL, but a relative file
      "folder.xlsx",
      "sub/d.txt",
      (dir / "sub" / "d.txt").string(),
      "link.xlsx",
      "dangling.xlsx",
      "nothing.xlsx",
      "a.xlsx",
  };
  const std::vector<Path> got = paths_from_args(args, dir.path());
  const std::vector<Path> expected = {dir / "a.xlsx", dir / "b c.csv",      dir / "file:",    dir / "sub/d.txt",
                                      dir / "sub" / "d.txt", dir / "link.xlsx", dir / "a.xlsx"};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(paths_from_args(std::vector<std::string>{}, dir.path()).empty());
}

TEST(LaunchQueue, PushKeepsOneOfEachPath) {
  LaunchQueue queue;
  EXPECT_TRUE(queue.is_empty());
  EXPECT_TRUE(queue.push({"/a/x.xlsx", "/a//x.xlsx", "/a/y.csv"}));
  EXPECT_FALSE(queue.push({"/a/x.xlsx/", "/a/./y.csv"}));
  EXPECT_TRUE(queue.push({"/a/b/../x.xlsx"}));
  EXPECT_FALSE(queue.push({}));
  {
    auto locked = queue.queue();
    EXPECT_EQ(std::vector<Path>(locked.paths.begin(), locked.paths.end()),
              (std::vector<Path>{"/a/x.xlsx", "/a/y.csv", "/a/b/../x.xlsx"}));
  }
  EXPECT_FALSE(queue.is_empty());
}

TEST(LaunchQueue, TakeSortsOutWhatCanBeOpened) {
  for (const bool open : {true, false}) {
    LaunchQueue queue;
    ASSERT_TRUE(queue.push({"/d/one.csv", "/d/doc.pdf", "/d/book.xlsx", "/d/notes"}));
    EXPECT_TRUE(queue.has_openable(kOpenableExtensions));
    EXPECT_EQ(queue.first_openable(kOpenableExtensions), Path("/d/one.csv"));
    const Taken taken = queue.take(kOpenableExtensions, open);
    const Taken expected = open ? Taken{Path("/d/one.csv"), {"/d/book.xlsx"}, {"/d/doc.pdf", "/d/notes"}}
                                : Taken{std::nullopt, {}, {"/d/doc.pdf", "/d/notes"}};
    EXPECT_EQ(taken, expected) << open;
    EXPECT_TRUE(queue.is_empty());
    EXPECT_FALSE(queue.has_openable(kOpenableExtensions));
    EXPECT_EQ(queue.take(kOpenableExtensions, open), Taken{});
  }
  LaunchQueue unsupported;
  ASSERT_TRUE(unsupported.push({"/d/doc.pdf"}));
  EXPECT_FALSE(unsupported.has_openable(kOpenableExtensions));
  EXPECT_EQ(unsupported.first_openable(kOpenableExtensions), std::nullopt);
}

}  // namespace
}  // namespace app_common::launch

// Replacing a user's file whole: what it keeps of the old file, where it
// writes through a link, and that a failed write leaves the old file and no
// stray temporary file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app_common/session/replace.h"
#include "../support/temp_dir.h"

namespace app_common::session {
namespace {

using testing::listing;
using testing::mode_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ReplaceFile, KeepsTheModeAndWritesThroughALink) {
  TempDir dir;
  struct Case {
    unsigned mode;
  } cases[] = {{0600}, {0640}, {0755}, {0444}};
  for (const Case& c : cases) {
    write_file(dir / "book.xlsx", "old contents, longer than the new");
    ::chmod((dir / "book.xlsx").c_str(), c.mode);
    ASSERT_TRUE(replace_file(dir / "book.xlsx", "new"));
    EXPECT_EQ(read_file(dir / "book.xlsx"), "new");
    EXPECT_EQ(mode_of(dir / "book.xlsx"), c.mode) << std::oct << c.mode;
    ::chmod((dir / "book.xlsx").c_str(), 0600);
  }
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"book.xlsx"});

  // The link stays a link; the file it names gets the bytes.
  TempDir other;
  write_file(other / "real.xlsx", "old");
  std::filesystem::create_symlink(other / "real.xlsx", dir / "link.xlsx");
  ASSERT_TRUE(replace_file(dir / "link.xlsx", "through"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xlsx"));
  EXPECT_EQ(read_file(other / "real.xlsx"), "through");
  EXPECT_EQ(listing(other.path()), std::vector<std::string>{"real.xlsx"});
}

TEST(ReplaceFile, NewFileTakesTheUmaskAndAFolderIsRefused) {
  TempDir dir;
  const mode_t old_mask = ::umask(027);
  auto made = replace_file(dir / "fresh.xlsx", "x");
  ::umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(dir / "fresh.xlsx"), 0640u);

  std::filesystem::create_directory(dir / "folder.xlsx");
  auto refused = replace_file(dir / "folder.xlsx", "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), EISDIR);
  auto missing = replace_file(dir / "gone" / "a.xlsx", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ENOENT);
}

// A file-size limit stands in for a full disk: the write stops part-way.
TEST(ReplaceFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string old_bytes(1000, 'o');
  write_file(dir / "book.xlsx", old_bytes);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto r = replace_file(dir / "book.xlsx", std::string(100000, 'n'));
    ::_exit(!r && r.error() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir / "book.xlsx"), old_bytes);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"book.xlsx"});
}

}  // namespace
}  // namespace app_common::session

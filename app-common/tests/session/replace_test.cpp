// Replacing a user's file whole: what it keeps of the old file, where it
// writes through a link, that a failed write leaves the old file and no
// stray temporary file, and that leftovers of killed saves go.
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST(ReplaceFile, NewFileTakesTheUmaskAndWhatIsNoFileIsRefused) {
  TempDir dir;
  const mode_t old_mask = ::umask(027);
  auto made = replace_file(dir / "fresh.xlsx", "x");
  ::umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(dir / "fresh.xlsx"), 0640u);

  // A folder, a named pipe (also behind a link) stay what they are; no
  // temporary file is left beside them.
  std::filesystem::create_directory(dir / "folder.xlsx");
  ASSERT_EQ(::mkfifo((dir / "pipe.xlsx").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "pipe.xlsx", dir / "to-pipe.xlsx");
  struct Case {
    std::string name;
    int error;
  } cases[] = {{"folder.xlsx", EISDIR}, {"pipe.xlsx", EINVAL}, {"to-pipe.xlsx", EINVAL}, {"gone/a.xlsx", ENOENT}};
  for (const Case& c : cases) {
    auto refused = replace_file(dir / c.name, "x");
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), c.error) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.xlsx"));
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"folder.xlsx", "fresh.xlsx", "pipe.xlsx", "to-pipe.xlsx"}));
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

// A save killed between creating its temporary file and renaming it leaves
// that file behind; the next save into the folder removes such leftovers,
// however fresh: our own name form, regular files of this user that no
// writer holds locked. Anything else stays, a save still being written (its
// writer holds the lock) among them.
TEST(ReplaceFile, NextSaveRemovesTemporariesNoWriterHolds) {
  TempDir dir;
  write_file(dir / "book.xlsx", "old");
  struct Case {
    std::string name;
    bool held;  // locked by a live writer
    bool removed;
  } cases[] = {
      {".molvane-0123456789abcdef.tmp", false, true},  // just written, its writer gone
      {".molvane-fedcba9876543210.tmp", false, true},
      {".molvane-00000000000000ff.tmp", true, false},  // a save in progress
      {".molvane-0123456789ABCDEF.tmp", false, false},  // not our name form
      {".molvane-0123456789abcde.tmp", false, false},
      {".molvane-0123456789abcdef0.tmp", false, false},
      {".molvane-0123456789abcdef.tmp.bak", false, false},
      {".book.xlsx.tmp", false, false},
      {"molvane-0123456789abcdef.tmp", false, false},
  };
  std::vector<int> writers;
  for (const Case& c : cases) {
    write_file(dir / c.name, "left over");
    if (!c.held) continue;
    const int fd = ::open((dir / c.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    writers.push_back(fd);
  }
  // A writer killed while it held its lock: the lock goes with it.
  const std::string killed = ".molvane-dddddddddddddddd.tmp";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open((dir / killed).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  // A folder, a link and (run as root) another user's file of our name form.
  std::filesystem::create_directory(dir / ".molvane-aaaaaaaaaaaaaaaa.tmp");
  std::filesystem::create_symlink(dir / "book.xlsx", dir / ".molvane-bbbbbbbbbbbbbbbb.tmp");
  std::vector<std::string> kept = {".molvane-aaaaaaaaaaaaaaaa.tmp", ".molvane-bbbbbbbbbbbbbbbb.tmp", "book.xlsx"};
  if (::geteuid() == 0) {
    write_file(dir / ".molvane-cccccccccccccccc.tmp", "someone else's");
    ASSERT_EQ(::chown((dir / ".molvane-cccccccccccccccc.tmp").c_str(), 12345, 12345), 0);
    kept.push_back(".molvane-cccccccccccccccc.tmp");
  }
  for (const Case& c : cases)
    if (!c.removed) kept.push_back(c.name);
  std::ranges::sort(kept);

  ASSERT_TRUE(replace_file(dir / "book.xlsx", "new"));
  EXPECT_EQ(read_file(dir / "book.xlsx"), "new");
  EXPECT_EQ(listing(dir.path()), kept);
  EXPECT_EQ(read_file(dir / "book.xlsx"), "new");  // the link's target, not removed through it
  for (const int fd : writers) ::close(fd);
}

}  // namespace
}  // namespace app_common::session

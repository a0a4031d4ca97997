// Replacing a file whole through a flushed temporary file and a rename.
#include "app_common/session/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>

namespace app_common::session {

int Fd::close_now() noexcept {
  const int fd = std::exchange(fd_, -1);
  return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

void Fd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 30));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

namespace {

// Whether `name` in the open folder is the file open as `fd` (not a link).
bool names_file(int directory, const std::string& name, int fd) {
  struct stat by_name {}, by_fd {};
  return ::fstatat(directory, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &by_fd) == 0 &&
         by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

}  // namespace

std::expected<void, int> replace_in(int directory, const std::string& temporary, const std::string& name,
                                    std::string_view bytes, mode_t create_mode,
                                    const std::optional<KeptAttributes>& kept) {
  Fd file(::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   kept ? 0600 : create_mode));
  if (!file.valid()) return std::unexpected(errno);
  // The lock, held until the file is closed, tells the next save that a
  // writer is alive (see remove_dead_temporaries). Between the create and
  // the lock another save may have taken the file for a dead writer's and
  // removed it: then the name no longer leads to this file, and the caller
  // tries a fresh name as for a name that was taken.
  while (::flock(file.get(), LOCK_EX) != 0)
    if (errno != EINTR) return std::unexpected(errno);
  if (!names_file(directory, temporary, file.get())) return std::unexpected(EEXIST);
  auto fail = [&](int error_number) -> std::expected<void, int> {
    ::unlinkat(directory, temporary.c_str(), 0);
    return std::unexpected(error_number);
  };
  if (kept) {
    // Group and owner first: changing the owner may clear set-id bits that
    // the mode then puts back where allowed. Another user's file keeps ours.
    if (kept->owner && ::fchown(file.get(), kept->owner->first, kept->owner->second) != 0)
      (void)::fchown(file.get(), static_cast<uid_t>(-1), kept->owner->second);
    if (::fchmod(file.get(), kept->mode) != 0) return fail(errno);
  }
  if (auto written = write_all(file.get(), bytes); !written) return fail(written.error());
  if (::fsync(file.get()) != 0) return fail(errno);
  if (const int e = file.close_now(); e != 0) return fail(e);
  if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) return fail(errno);
  // The rename itself reaches the disk only with its folder.
  if (::fsync(directory) != 0) return std::unexpected(errno);
  return {};
}

namespace {

// ".molvane-" and 16 hex digits: short whatever the target's name, hidden,
// and different on every call of the process.
std::string fresh_temporary_name() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid());
  }();
  std::uint64_t x = seed + 0x9e3779b97f4a7c15ULL * ++counter;
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 29;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = ".molvane-";
  for (int i = 15; i >= 0; --i) out += kHex[(x >> (i * 4)) & 0xf];
  out += ".tmp";
  return out;
}

constexpr std::string_view kTemporaryPrefix = ".molvane-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;

// Whether `name` has the form of fresh_temporary_name's names.
bool is_our_temporary(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
  return std::ranges::all_of(digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of earlier saves into the open folder whose
// writer is gone (a crash, a kill): our own name form, regular files (never
// a link) of this user, that no process holds locked. A save in progress
// holds its file's lock from the create to the rename, so however long it
// takes, its file stays; one killed mid-write drops the lock with its life.
// Best effort: a failure leaves files and never stops the save.
void remove_dead_temporaries(int directory) {
  const int listing = ::dup(directory);
  if (listing < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
  if (!dir) {
    ::close(listing);
    return;
  }
  ::rewinddir(dir.get());
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_our_temporary(entry->d_name)) continue;
    const std::string name = entry->d_name;
    Fd file(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) continue;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live writer's
    // Held now, the file is still the one behind the name: remove it.
    if (names_file(directory, name, file.get())) (void)::unlinkat(directory, name.c_str(), 0);
  }
}

}  // namespace

std::expected<void, int> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    target = std::filesystem::weakly_canonical(path, ec);
    if (ec) return std::unexpected(ec.value());
  }
  if (!target.has_filename()) return std::unexpected(EISDIR);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string name = target.filename().string();
  Fd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return std::unexpected(errno);

  remove_dead_temporaries(directory.get());
  std::optional<KeptAttributes> kept;
  if (::fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
    // A named pipe, a device or a socket is not replaced by a file.
    if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
    kept = KeptAttributes{static_cast<mode_t>(st.st_mode & 07777), std::pair(st.st_uid, st.st_gid)};
  } else if (errno != ENOENT) {
    return std::unexpected(errno);
  }
  for (int attempt = 0;; ++attempt) {
    auto done = replace_in(directory.get(), fresh_temporary_name(), name, bytes, 0666, kept);
    if (done || done.error() != EEXIST || attempt == 100) return done;
  }
}

}  // namespace app_common::session

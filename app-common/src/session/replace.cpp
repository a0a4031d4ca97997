// Replacing a file whole through a flushed temporary file and a rename.
#include "app_common/session/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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

std::expected<void, int> replace_in(int directory, const std::string& temporary, const std::string& name,
                                    std::string_view bytes, mode_t create_mode,
                                    const std::optional<KeptAttributes>& kept) {
  Fd file(::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   kept ? 0600 : create_mode));
  if (!file.valid()) return std::unexpected(errno);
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
// A save in progress writes to its temporary file all along and renames it
// moments after the last write, so one untouched this long was left by a
// save that never finished (a crash, a kill).
constexpr std::chrono::minutes kStaleAge{10};

// Whether `name` has the form of fresh_temporary_name's names.
bool is_our_temporary(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
  return std::ranges::all_of(digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of earlier saves into the open folder that
// never got renamed: our own name form, regular files (never a link) of
// this user, untouched for kStaleAge. Best effort: a failure leaves files
// and never stops the save.
void remove_stale_temporaries(int directory) {
  const int listing = ::dup(directory);
  if (listing < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
  if (!dir) {
    ::close(listing);
    return;
  }
  ::rewinddir(dir.get());
  const auto now = std::chrono::system_clock::now();
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_our_temporary(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(directory, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
    if (now - modified < kStaleAge) continue;
    (void)::unlinkat(directory, entry->d_name, 0);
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

  remove_stale_temporaries(directory.get());
  std::optional<KeptAttributes> kept;
  if (::fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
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

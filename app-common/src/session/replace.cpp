// Replacing a file whole through a flushed temporary file and a rename.
#include "app_common/session/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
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

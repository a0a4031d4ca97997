// DirStorage: named files in one flat directory, each replaced whole through
// a temporary file that is created exclusively, flushed and renamed.
#include "app_common/session/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app_common/session/replace.h"
#include "codec/utf8.h"

namespace app_common::session {

namespace {

using Failure = std::unexpected<SessionError>;

Failure os_failure(int error_number = errno) { return Failure(SessionError::os(error_number)); }

std::expected<void, SessionError> check_name(std::string_view name) {
  if (!is_storage_name(name)) return Failure(SessionError::invalid_name(name));
  return {};
}

// Opens a stored file for reading; an invalid descriptor when it does not
// exist. Opening never blocks on a named pipe, and anything but a regular
// file is refused before a byte is read.
std::expected<Fd, SessionError> open_stored(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    if (errno == ENOENT) return Fd();
    return os_failure();
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_failure();
  if (S_ISDIR(st.st_mode)) return os_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return Failure(SessionError::io("not a regular file"));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return os_failure();
  return fd;
}

// Appends up to `limit` bytes from `fd` to `out`; answers whether the end of
// the file was reached.
std::expected<bool, SessionError> read_into(int fd, std::string& out, std::size_t limit) {
  std::size_t wanted = limit;
  while (wanted > 0) {
    const std::size_t step = std::min<std::size_t>(wanted, 1 << 20);
    const std::size_t at = out.size();
    out.resize(at + step);
    const ssize_t got = ::read(fd, out.data() + at, step);
    if (got < 0) {
      out.resize(at);
      if (errno == EINTR) continue;
      return os_failure();
    }
    out.resize(at + static_cast<std::size_t>(got));
    if (got == 0) return true;
    wanted -= static_cast<std::size_t>(got);
  }
  return false;
}

// The directory and its missing parents, each made with mode 0700.
std::expected<void, SessionError> make_directories(const std::filesystem::path& directory) {
  std::filesystem::path built;
  for (const std::filesystem::path& part : directory) {
    built /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return os_failure();
  }
  return {};
}

// The open store folder made private: a folder of this user that group or
// others may enter (one made before, or by another program) is closed to
// them; another user's folder is refused, since its owner could read or
// replace what is written there.
std::expected<void, SessionError> close_to_others(int directory, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(directory, &st) != 0) return os_failure();
  if (st.st_uid != ::geteuid())
    return Failure(SessionError::io(path.string() + " is not a folder of this user"));
  if ((st.st_mode & 077) != 0 && ::fchmod(directory, st.st_mode & 0700) != 0) return os_failure();
  return {};
}

}  // namespace

bool is_storage_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

std::string temporary_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 5);
  out += '.';
  out += name;
  out += ".tmp";
  return out;
}

std::expected<std::optional<Head>, SessionError> Storage::read_head(std::string_view name, std::size_t limit) const {
  auto text = read(name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<Head>();
  Head head;
  head.whole = (*text)->size() <= limit;
  head.bytes = std::move(**text);
  if (!head.whole) head.bytes.resize(limit);
  return head;
}

std::expected<bool, SessionError> Storage::read_pieces(std::string_view name,
                                                      const std::function<bool(std::string_view)>& take) const {
  auto text = read(name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return false;
  (void)take(**text);
  return true;
}

std::expected<std::optional<std::string>, SessionError> DirStorage::read(std::string_view name) const {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto fd = open_stored(directory_ / name);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (!fd->valid()) return std::optional<std::string>();
  std::string text;
  struct stat st {};
  if (::fstat(fd->get(), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  if (auto done = read_into(fd->get(), text, SIZE_MAX); !done) return std::unexpected(std::move(done.error()));
  if (!codec::utf8::is_valid(text)) return Failure(SessionError::io("stream did not contain valid UTF-8"));
  return text;
}

std::expected<std::optional<Head>, SessionError> DirStorage::read_head(std::string_view name,
                                                                      std::size_t limit) const {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto fd = open_stored(directory_ / name);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (!fd->valid()) return std::optional<Head>();
  Head head;
  auto end = read_into(fd->get(), head.bytes, limit);
  if (!end) return std::unexpected(std::move(end.error()));
  head.whole = *end;
  if (!head.whole) {
    // Exactly `limit` bytes: the file is whole when nothing follows them.
    std::string probe;
    auto after = read_into(fd->get(), probe, 1);
    if (!after) return std::unexpected(std::move(after.error()));
    head.whole = probe.empty();
  }
  return head;
}

std::expected<bool, SessionError> DirStorage::read_pieces(std::string_view name,
                                                         const std::function<bool(std::string_view)>& take) const {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto fd = open_stored(directory_ / name);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (!fd->valid()) return false;
  std::string piece;
  for (;;) {
    piece.clear();
    auto end = read_into(fd->get(), piece, std::size_t{1} << 20);
    if (!end) return std::unexpected(std::move(end.error()));
    if (!piece.empty() && !take(piece)) return true;
    if (*end) return true;
  }
}

std::expected<std::vector<std::string>, SessionError> DirStorage::names() const {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory_.c_str()), ::closedir);
  if (!dir) {
    if (errno == ENOENT) return std::vector<std::string>();
    return os_failure();
  }
  std::vector<std::string> out;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return os_failure();
      break;
    }
    const std::string_view name(entry->d_name);
    if (!is_storage_name(name)) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return os_failure();
      type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG) out.emplace_back(name);
  }
  // Listing order depends on the file system; sorted, callers that keep it
  // for ties answer the same whatever the directory did.
  std::ranges::sort(out);
  return out;
}

std::expected<void, SessionError> DirStorage::write(std::string_view name, std::string_view bytes) {
  if (auto ok = check_name(name); !ok) return ok;
  if (auto made = make_directories(directory_); !made) return made;
  Fd directory(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return os_failure();
  if (auto closed = close_to_others(directory.get(), directory_); !closed) return closed;
  const std::string temporary = temporary_name(name);
  // A temporary file left by a write that never finished (a crash, a full
  // disk) would block the exclusive create; it holds nothing worth keeping.
  if (::unlinkat(directory.get(), temporary.c_str(), 0) != 0 && errno != ENOENT) return os_failure();
  if (auto replaced = replace_in(directory.get(), temporary, std::string(name), bytes, 0600, std::nullopt); !replaced)
    return os_failure(replaced.error());
  return {};
}

std::expected<void, SessionError> DirStorage::remove(std::string_view name) {
  if (auto ok = check_name(name); !ok) return ok;
  if (::unlink((directory_ / name).c_str()) != 0 && errno != ENOENT) return os_failure();
  return {};
}

}  // namespace app_common::session

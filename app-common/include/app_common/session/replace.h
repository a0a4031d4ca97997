// app_common::session replace: writing a file so that a crash, a full disk
// or any other failure leaves either the old file or the new one, never a
// mixture: the bytes go to a new file in the same folder (created
// exclusively, never through a symbolic link), which is flushed to disk and
// renamed over the target, and then the folder is flushed so the rename
// itself is kept. A failure removes the new file; the target is untouched.
// The session store writes its files this way, and so does the shell when
// it saves a workbook in place.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app_common::session {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
  // Closes now; answers errno of a failed close (where a delayed write error
  // shows up), or 0.
  [[nodiscard]] int close_now() noexcept;

 private:
  void reset() noexcept;
  int fd_;
};

// Writes all of `bytes` to `fd`; answers errno on failure.
[[nodiscard]] std::expected<void, int> write_all(int fd, std::string_view bytes);

// The permission bits and owner a replacing file takes over from the file
// it replaces.
struct KeptAttributes {
  mode_t mode = 0600;
  std::optional<std::pair<uid_t, gid_t>> owner;
};

// Writes `bytes` into the new file `temporary` of the open folder
// `directory` (created exclusively without following links, with
// `create_mode` less the umask, or with exactly `kept`'s mode and, where the
// system allows, owner), flushes it, renames it over `name` and flushes the
// folder. Answers errno on failure; the temporary file is gone then.
[[nodiscard]] std::expected<void, int> replace_in(int directory, const std::string& temporary,
                                                  const std::string& name, std::string_view bytes,
                                                  mode_t create_mode, const std::optional<KeptAttributes>& kept);

// Replaces the file at `path` with `bytes` through a temporary file of a
// fresh name in its folder. An existing file keeps its permission bits (and
// owner where the system allows); a new one gets 0666 less the umask. When
// `path` is a symbolic link the file it points to is replaced and the link
// stays. A folder at `path` is refused (EISDIR), and so is a named pipe, a
// device or a socket (EINVAL). Answers errno on failure.
[[nodiscard]] std::expected<void, int> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace app_common::session

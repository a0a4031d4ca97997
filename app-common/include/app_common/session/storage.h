// app_common::session::Storage and DirStorage: a store of named texts in one
// flat per-user directory. Names are checked before any file is touched, and
// every write replaces its file whole (a crash leaves the old file or the new
// one, never a mixture).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_common/session/error.h"

namespace app_common::session {

// The first bytes of a stored file.
struct Head {
  std::string bytes;
  // The file holds nothing beyond `bytes`.
  bool whole = false;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The whole content of the named file as UTF-8 text; none when there is no
  // such file. Content that is not UTF-8 is an Io failure.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, SessionError> read(std::string_view name) const = 0;
  // The valid storage names of the regular files held, sorted; empty when
  // the directory does not exist.
  [[nodiscard]] virtual std::expected<std::vector<std::string>, SessionError> names() const = 0;
  // Replaces the named file's content with `bytes`, creating the directory
  // and the file as needed.
  [[nodiscard]] virtual std::expected<void, SessionError> write(std::string_view name, std::string_view bytes) = 0;
  // Deletes the named file; a missing file counts as removed.
  [[nodiscard]] virtual std::expected<void, SessionError> remove(std::string_view name) = 0;

  // At most `limit` bytes from the start of the named file (not checked as
  // UTF-8: a cut may split a character), or none when there is no such file.
  // The default reads the whole file.
  [[nodiscard]] virtual std::expected<std::optional<Head>, SessionError> read_head(std::string_view name,
                                                                                  std::size_t limit) const;
  // Hands the named file's bytes to `take` piece by piece, in order, until
  // the end or until `take` answers false (not checked as UTF-8: a piece may
  // end inside a character), so a whole file can be checked without being
  // held. False when there is no such file. The default hands over what
  // read gives, in one piece.
  [[nodiscard]] virtual std::expected<bool, SessionError> read_pieces(
      std::string_view name, const std::function<bool(std::string_view)>& take) const;
};

// Whether `name` may name a stored file: not empty, not beginning with ".",
// and only ASCII letters, digits, "-", "." and "_".
[[nodiscard]] bool is_storage_name(std::string_view name);

// The name a file is written under before it is renamed into place:
// ".{name}.tmp", which no storage name can equal.
[[nodiscard]] std::string temporary_name(std::string_view name);

// A Storage on one directory. Making one touches nothing on disk; the first
// write creates the directory and its missing parents with mode 0700, and
// every write closes an existing directory of this user to group and
// others (another user's directory is an Io failure, nothing written). Files
// are created with mode 0600 under the temporary name, exclusively and
// without following symbolic links, flushed to disk, renamed over the target
// and the directory flushed; a temporary file left by a crash is removed by
// the next write of its name.
class DirStorage final : public Storage {
 public:
  explicit DirStorage(std::filesystem::path directory) : directory_(std::move(directory)) {}

  [[nodiscard]] const std::filesystem::path& directory() const noexcept { return directory_; }

  [[nodiscard]] std::expected<std::optional<std::string>, SessionError> read(std::string_view name) const override;
  [[nodiscard]] std::expected<std::vector<std::string>, SessionError> names() const override;
  [[nodiscard]] std::expected<void, SessionError> write(std::string_view name, std::string_view bytes) override;
  [[nodiscard]] std::expected<void, SessionError> remove(std::string_view name) override;
  [[nodiscard]] std::expected<std::optional<Head>, SessionError> read_head(std::string_view name,
                                                                          std::size_t limit) const override;
  [[nodiscard]] std::expected<bool, SessionError> read_pieces(
      std::string_view name, const std::function<bool(std::string_view)>& take) const override;

 private:
  std::filesystem::path directory_;
};

}  // namespace app_common::session

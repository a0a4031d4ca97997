// app_common::launch paths: files handed to the program from outside its
// windows (the command line, a later launch, a drop), turned into paths, and
// the rules by which two paths are the same and a path is one to open.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app_common::launch {

using Path = std::filesystem::path;

// The extensions the program opens, in the order every caller passes them.
inline constexpr std::array<std::string_view, 4> kOpenableExtensions = {"xlsx", "csv", "txt", "tsv"};

// The paths named by `args` (whose first item is the program and is
// skipped), in argument order: arguments that are empty or begin with "-"
// are skipped, file URLs are decoded, relative paths are joined onto
// `working_directory`, and only paths of existing regular files (symbolic
// links followed) are kept, as joined, not resolved.
[[nodiscard]] std::vector<Path> paths_from_args(std::span<const std::string> args, const Path& working_directory);

// The local path of a "file://" or "FILE://" URL with an empty or
// "localhost" host; none for another host, a NUL (written out or as a
// percent escape), a bad escape, or bytes that are not UTF-8. "/C:/x" gives
// "C:/x".
[[nodiscard]] std::optional<Path> file_url_path(std::string_view text);

// Whether the last component's extension equals one of `extensions`,
// ignoring ASCII case. A name without a dot, or whose only dot leads it,
// has no extension; a trailing dot gives an empty one.
[[nodiscard]] bool openable(const Path& path, std::span<const std::string_view> extensions);

// Path equality: the same components, so repeated and trailing separators
// and "." components (other than a leading one) make no difference; ".." is
// kept and letter case matters.
[[nodiscard]] bool same_path(const Path& a, const Path& b);

// The components of `path` joined by "/", the form same_path compares.
[[nodiscard]] std::string path_key(const Path& path);

}  // namespace app_common::launch

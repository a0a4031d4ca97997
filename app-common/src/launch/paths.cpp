// Paths from arguments and file URLs, path equality and the openable test.
#include "app_common/launch/paths.h"

#include <sys/stat.h>

#include <optional>

#include "codec/utf8.h"

namespace app_common::launch {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The components of a path: a root ("/") when absolute, then every
// non-empty part, "." parts dropped except a leading one of a relative path.
template <class Visit>
void for_each_component(std::string_view s, Visit&& visit) {
  std::size_t i = 0;
  const bool absolute = !s.empty() && s.front() == '/';
  if (absolute) visit(std::string_view("/"));
  bool first = true;
  while (i < s.size()) {
    while (i < s.size() && s[i] == '/') ++i;
    if (i >= s.size()) break;
    const std::size_t end = std::min(s.find('/', i), s.size());
    const std::string_view part = s.substr(i, end - i);
    if (part != "." || (first && !absolute)) visit(part);
    first = false;
    i = end;
  }
}

// The last component when it names a file (not a root, ".", or "..").
std::optional<std::string_view> file_name(std::string_view s) {
  std::optional<std::string_view> last;
  for_each_component(s, [&](std::string_view part) { last = part; });
  if (!last || *last == "/" || *last == "." || *last == "..") return std::nullopt;
  return last;
}

bool names_regular_file(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string path_key(const Path& path) {
  std::string key;
  for_each_component(path.native(), [&](std::string_view part) {
    if (!key.empty() && key != "/") key += '/';
    key += part;
  });
  return key;
}

bool same_path(const Path& a, const Path& b) {
  std::vector<std::string_view> left;
  std::vector<std::string_view> right;
  for_each_component(a.native(), [&](std::string_view part) { left.push_back(part); });
  for_each_component(b.native(), [&](std::string_view part) { right.push_back(part); });
  return left == right;
}

std::optional<Path> file_url_path(std::string_view text) {
  if (!text.starts_with("file://") && !text.starts_with("FILE://")) return std::nullopt;
  std::string_view rest = text.substr(7);
  if (rest.empty()) return std::nullopt;
  if (rest.starts_with("localhost")) {
    rest.remove_prefix(9);
    if (rest.empty()) return std::nullopt;
  }
  if (rest.front() != '/') return std::nullopt;
  std::string decoded;
  decoded.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      // A NUL, written out or escaped, would cut the path short in every
      // system call that takes it.
      if (rest[i] == '\0') return std::nullopt;
      decoded += rest[i];
      continue;
    }
    const int high = i + 1 < rest.size() ? hex_digit(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? hex_digit(rest[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    decoded += byte;
    i += 2;
  }
  if (!codec::utf8::is_valid(decoded)) return std::nullopt;
  if (decoded.size() >= 3 && decoded[0] == '/' && is_ascii_letter(decoded[1]) && decoded[2] == ':')
    decoded.erase(0, 1);
  return Path(std::move(decoded));
}

bool openable(const Path& path, std::span<const std::string_view> extensions) {
  const std::optional<std::string_view> name = file_name(path.native());
  if (!name) return false;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name->substr(dot + 1);
  if (!codec::utf8::is_valid(extension)) return false;
  for (std::string_view wanted : extensions) {
    if (wanted.size() != extension.size()) continue;
    bool equal = true;
    for (std::size_t i = 0; i < wanted.size() && equal; ++i) equal = fold(wanted[i]) == fold(extension[i]);
    if (equal) return true;
  }
  return false;
}

std::vector<Path> paths_from_args(std::span<const std::string> args, const Path& working_directory) {
  std::vector<Path> out;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg.front() == '-') continue;
    Path path = file_url_path(arg).value_or(Path(arg));
    if (path.is_relative()) path = working_directory / path;
    if (names_regular_file(path)) out.push_back(std::move(path));
  }
  return out;
}

}  // namespace app_common::launch

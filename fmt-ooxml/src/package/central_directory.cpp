// Walking a ZIP central directory: the end record (with its Zip64 form),
// then one fixed-size header per entry. Every offset is checked against the
// archive's size before it is read.
#include "central_directory.h"

#include <cstring>

namespace fmt_ooxml::package::detail {

namespace {

constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kEntrySig = 0x02014b50;

std::uint64_t le(std::string_view s, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

struct Directory {
  std::uint64_t count = 0;
  std::uint64_t offset = 0;
};

// The directory an end record at `at` describes, with its Zip64 form.
std::expected<Directory, std::string> directory_at(std::string_view a, std::size_t at) {
  Directory d{le(a, at + 10, 2), le(a, at + 16, 4)};
  if (d.count != 0xFFFF && d.offset != 0xFFFFFFFF && le(a, at + 12, 4) != 0xFFFFFFFF) return d;
  if (at < 20 || le(a, at - 20, 4) != kZip64LocatorSig) return std::unexpected("zip64 end record not found");
  const std::uint64_t end64 = le(a, at - 20 + 8, 8);
  if (end64 > a.size() || a.size() - end64 < 56 || le(a, static_cast<std::size_t>(end64), 4) != kZip64EndSig) {
    return std::unexpected("zip64 end record not found");
  }
  const auto e = static_cast<std::size_t>(end64);
  return Directory{le(a, e + 32, 8), le(a, e + 48, 8)};
}

// Whether an entry's extra fields hold a zip64 field (id 1).
bool has_zip64_field(std::string_view extra) {
  for (std::size_t at = 0; extra.size() - at >= 4;) {
    const std::uint64_t id = le(extra, at, 2), size = le(extra, at + 2, 2);
    if (id == 1) return true;
    at += 4 + static_cast<std::size_t>(size);
    if (at > extra.size()) break;
  }
  return false;
}

std::expected<std::vector<std::string_view>, std::string> walk(std::string_view a, const Directory& d) {
  // Each entry takes at least 46 bytes of the archive: the count is bounded
  // by the bytes before anything is reserved.
  if (d.count > a.size() / 46) return std::unexpected("central directory larger than the archive");
  std::vector<std::string_view> names;
  names.reserve(static_cast<std::size_t>(d.count));
  std::uint64_t at = d.offset;
  for (std::uint64_t i = 0; i < d.count; ++i) {
    if (at > a.size() || a.size() - at < 46 || le(a, static_cast<std::size_t>(at), 4) != kEntrySig) {
      return std::unexpected("central directory entry outside the archive");
    }
    const auto p = static_cast<std::size_t>(at);
    const std::uint64_t name_len = le(a, p + 28, 2);
    const std::uint64_t extra_len = le(a, p + 30, 2);
    const std::uint64_t comment_len = le(a, p + 32, 2);
    if (a.size() - p - 46 < name_len + extra_len + comment_len) {
      return std::unexpected("central directory entry outside the archive");
    }
    const std::string_view name = a.substr(p + 46, static_cast<std::size_t>(name_len));
    // A size or offset of 0xFFFFFFFF stands for one in the entry's zip64
    // field, which must then be there.
    if (le(a, p + 20, 4) == 0xFFFFFFFF || le(a, p + 24, 4) == 0xFFFFFFFF || le(a, p + 42, 4) == 0xFFFFFFFF) {
      if (!has_zip64_field(a.substr(p + 46 + static_cast<std::size_t>(name_len), static_cast<std::size_t>(extra_len))))
        return std::unexpected(std::string("entry ") + std::string(name) +
                               " declares a size of 4294967295 bytes without the zip64 field that would hold it");
    }
    names.push_back(name);
    at += 46 + name_len + extra_len + comment_len;
  }
  return names;
}

}  // namespace

std::expected<std::vector<std::string_view>, std::string> entry_names(std::string_view a) {
  if (a.size() < 22) return std::unexpected("not a zip archive");
  // The end record is in the last 22 bytes plus a comment of at most 65535.
  const std::size_t lowest = a.size() > 22 + 65535 ? a.size() - 22 - 65535 : 0;
  std::string last_error = "not a zip archive";
  // A few candidates only: a crafted tail full of signatures must not make
  // the search quadratic.
  int candidates = 0;
  for (std::size_t at = a.size() - 22 + 1; at-- > lowest && candidates < 16;) {
    if (le(a, at, 4) != kEndSig) continue;
    ++candidates;
    auto d = directory_at(a, at);
    if (!d) {
      last_error = d.error();
      continue;
    }
    auto names = walk(a, *d);
    if (names) return names;
    last_error = names.error();
  }
  return std::unexpected(last_error);
}

}  // namespace fmt_ooxml::package::detail

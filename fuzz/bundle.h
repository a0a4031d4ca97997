// An unpacked package as one input a fuzzer can mutate part by part, and the
// archive it stands for. A bundle is a list of entries, each a line
// "@@ name" followed by the entry's bytes up to the next line that starts
// with "@@ " (the line end before it is not part of the entry). The archive
// stores every entry uncompressed with its CRC-32 worked out here, so the
// package reader's checksum, which no mutation of a deflated seed ever
// matches, lets every mutated part through to its reader.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molvane::fuzz {

struct BundleEntry {
  std::string_view name;
  std::string_view bytes;
};

// The entries of a bundle in order; text before the first "@@ " line is
// ignored, and a name is cut at 255 bytes.
inline std::vector<BundleEntry> split_bundle(std::string_view input) {
  std::vector<BundleEntry> out;
  std::size_t at = 0;
  if (!input.starts_with("@@ ")) {
    at = input.find("\n@@ ");
    if (at == std::string_view::npos) return out;
    ++at;
  }
  while (at < input.size()) {
    const std::size_t name_from = at + 3;
    const std::size_t line_end = std::min(input.find('\n', name_from), input.size());
    std::string_view name = input.substr(name_from, line_end - name_from);
    if (name.size() > 255) name = name.substr(0, 255);
    const std::size_t bytes_from = std::min(line_end + 1, input.size());
    std::size_t next = input.find("\n@@ ", line_end);
    if (next == std::string_view::npos) next = input.size();
    const std::string_view bytes = bytes_from < next ? input.substr(bytes_from, next - bytes_from) : std::string_view();
    out.push_back({name, bytes});
    at = next + 1;
  }
  return out;
}

inline std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// A ZIP archive of the entries, each stored (no compression), names marked
// as UTF-8, at most 65,535 entries (the rest are left out).
inline std::string stored_zip(const std::vector<BundleEntry>& entries) {
  std::string out;
  std::string central;
  auto put16 = [](std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  constexpr std::uint32_t kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  std::uint32_t count = 0;
  for (const BundleEntry& e : entries) {
    if (count == 0xFFFF) break;
    ++count;
    const std::uint32_t crc = crc32(e.bytes);
    const auto size = static_cast<std::uint32_t>(e.bytes.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    auto common = [&](std::string& s) {
      put16(s, 20);      // version needed
      put16(s, 0x0800);  // UTF-8 names
      put16(s, 0);       // stored
      put16(s, 0);       // time
      put16(s, kDate);
      put32(s, crc);
      put32(s, size);
      put32(s, size);
      put16(s, static_cast<std::uint32_t>(e.name.size()));
      put16(s, 0);  // extra
    };
    put32(out, 0x04034b50);
    common(out);
    out += e.name;
    out += e.bytes;
    put32(central, 0x02014b50);
    put16(central, 20);  // made by
    common(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += e.name;
  }
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

}  // namespace molvane::fuzz

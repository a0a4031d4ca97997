// Fuzz target of the launch paths: any bytes as a file URL and as paths. A
// URL that gives a path gives one without NUL, in UTF-8, that the same URL
// spelled with every byte escaped gives again; path equality is the equality
// of the compared form, holds for a path and itself, and is symmetric; the
// openable test ignores the extension's ASCII case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_common/launch/paths.h"
#include "codec/utf8.h"

namespace {

using namespace app_common::launch;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string escaped_url(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (c == '/') {
      url += '/';
      continue;
    }
    url += '%';
    url += kHex[c >> 4];
    url += kHex[c & 15];
  }
  return url;
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto path = file_url_path(text)) {
    const std::string& p = path->native();
    check(p.find('\0') == std::string::npos);
    check(codec::utf8::is_valid(p));
    // A drive path ("C:/x") came from "/C:/x"; any other path is absolute.
    const bool drive = p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
    check(drive || (!p.empty() && p.front() == '/'));
    const auto again = file_url_path(escaped_url(drive ? "/" + p : p));
    check(again && again->native() == p);
  }
  // Two paths from one input, split at its first newline.
  const std::size_t cut = text.find('\n');
  const Path a(std::string(text.substr(0, cut)));
  const Path b(std::string(cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1)));
  check(same_path(a, a) && same_path(b, b));
  check(same_path(a, b) == same_path(b, a));
  check(same_path(a, b) == (path_key(a) == path_key(b)));
  check(openable(a, kOpenableExtensions) == openable(Path(upper_ascii(a.native())), kOpenableExtensions));
  return 0;
}

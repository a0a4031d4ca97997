// A bounded per-thread map from code text to its parsed form. When it is full
// it is emptied: codes in a workbook are few, so a simple reset is enough.
#include "numfmt/cache.h"

#include <string>
#include <unordered_map>

namespace engine_formula::numfmt::detail {

namespace {

constexpr std::size_t kMaxEntries = 512;
// Longer codes are parsed each time rather than pinned in memory.
constexpr std::size_t kMaxCodeBytes = 1024;

struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

using Map = std::unordered_map<std::string, std::shared_ptr<const Format>, Hash, std::equal_to<>>;

}  // namespace

std::shared_ptr<const Format> cached_parse(std::string_view code) {
  if (code.size() > kMaxCodeBytes) return std::make_shared<const Format>(parse(code));
  thread_local Map map;
  if (auto it = map.find(code); it != map.end()) return it->second;
  if (map.size() >= kMaxEntries) map.clear();
  auto parsed = std::make_shared<const Format>(parse(code));
  map.emplace(std::string(code), parsed);
  return parsed;
}

}  // namespace engine_formula::numfmt::detail

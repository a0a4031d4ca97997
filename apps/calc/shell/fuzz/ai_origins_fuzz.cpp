// Fuzz target of the stored AI origins: any bytes as "ai-origins.json" in
// the per-user data directory. The store opens whatever the file holds; an
// origin it takes is one a save could have stored, and saving the list it
// took stores the same list again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc_shell/ai_origins.h"
#include "calc_shell/origin.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(folder() / calc_shell::kAiOriginsName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  calc_shell::AiOriginStore store(folder());
  const auto origins = store.origins();
  if (!origins) return 0;
  if (origins->size() > calc_shell::kMaxAiOrigins) __builtin_trap();
  std::vector<calc_shell::AiOriginEntry> entries;
  for (const std::string& o : *origins) {
    auto again = calc_shell::ai_connect_origin(o, false);
    if (!again || *again != o) __builtin_trap();
    entries.push_back({o, false});
  }
  auto saved = store.set(entries);
  if (!saved || saved->changed) __builtin_trap();
  return 0;
}

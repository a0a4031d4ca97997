// calc_shell::AiOriginStore: the servers the AI assistant's settings name,
// which the page's security policy lets the page connect to. The page hands
// the list over when its settings are saved ("ai_origins_set"); the list is
// kept in "ai-origins.json" in the per-user data directory, so windows opened
// or reloaded later, and the next start of the program, use it.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_common/session/storage.h"
#include "calc_shell/invoke.h"
#include "codec/json/record.h"

namespace calc_shell {

inline constexpr std::string_view kAiOriginsName = "ai-origins.json";
// The settings name two servers (one per provider); a few more leave room
// without letting the policy grow without bound.
inline constexpr std::size_t kMaxAiOrigins = 8;

// One server of the settings: its base URL (or origin) and whether a key
// travels with the requests to it.
struct AiOriginEntry {
  std::string url;
  bool keyed = false;

  static constexpr auto json = codec::json::members("AiOriginEntry", codec::json::required("url", &AiOriginEntry::url),
                                                    codec::json::required("keyed", &AiOriginEntry::keyed));
};

// The stored file: the normalised origins in the order given.
struct AiOriginsFile {
  std::vector<std::string> origins;

  static constexpr auto json =
      codec::json::members("AiOriginsFile", codec::json::required("origins", &AiOriginsFile::origins));
};

// What a save did: whether the stored list changed, and the origins that
// pages served before it did not allow (neither named before, nor the
// defaults while nothing was named, nor this machine's wildcard servers):
// those need a window opened or reloaded from now on.
struct AiOriginsSet {
  bool changed = false;
  std::vector<std::string> added;
};

class AiOriginStore {
 public:
  // Reads the stored list (a missing, unreadable or damaged file leaves the
  // policy's defaults) and hands it to the page policy of this process.
  explicit AiOriginStore(std::filesystem::path data_directory);

  // Normalises every entry (`ai_connect_origin`), drops repeats and stores
  // the list; then the policy of pages served from now on allows exactly
  // these origins (and this machine's servers). An invalid entry, too many
  // entries or a failed write is refused with its text and changes nothing.
  [[nodiscard]] std::expected<AiOriginsSet, std::string> set(std::span<const AiOriginEntry> entries);

  // The stored origins, or none while the settings have named none.
  [[nodiscard]] std::optional<std::vector<std::string>> origins() const;

 private:
  mutable std::mutex mutex_;
  app_common::session::DirStorage storage_;
  std::optional<std::vector<std::string>> origins_;
};

// The command "ai_origins_set" {origins: [{url, keyed}]}: answers
// {origins: [...], added: [...], changed} or the refusal's text.
[[nodiscard]] Reply ai_origins_set(Call& call);

}  // namespace calc_shell

// The AI origins of the saved settings: checked, stored beside the other
// per-user files, and handed to the page policy of this process.
#include "calc_shell/ai_origins.h"

#include <algorithm>
#include <utility>

#include "calc_shell/app.h"
#include "calc_shell/origin.h"
#include "calc_shell/runtime.h"
#include "codec/json.h"

namespace calc_shell {

namespace json = codec::json;

namespace {

// The stored list, each entry checked again: a hand-edited or damaged file
// never widens the policy beyond what a save could have stored.
std::optional<std::vector<std::string>> read_stored(const app_common::session::DirStorage& storage) {
  auto text = storage.read(kAiOriginsName);
  if (!text || !*text) return std::nullopt;
  auto file = json::read<AiOriginsFile>(**text);
  if (!file || file->origins.size() > kMaxAiOrigins) return std::nullopt;
  for (const std::string& o : file->origins) {
    auto again = ai_connect_origin(o, false);
    if (!again || *again != o) return std::nullopt;
  }
  return std::move(file->origins);
}

std::vector<std::string> default_origins() {
  std::vector<std::string> out;
  std::string_view rest = kAiDefaultOrigins;
  while (!rest.empty()) {
    const std::size_t blank = std::min(rest.find(' '), rest.size());
    out.emplace_back(rest.substr(0, blank));
    rest.remove_prefix(std::min(blank + 1, rest.size()));
  }
  return out;
}

// The policy's wildcard sources for this machine already allow these.
bool covered_by_loopback(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"})
    if (origin == host || (origin.starts_with(host) && origin[host.size()] == ':')) return true;
  return false;
}

}  // namespace

AiOriginStore::AiOriginStore(std::filesystem::path data_directory) : storage_(std::move(data_directory)) {
  origins_ = read_stored(storage_);
  if (origins_) publish_ai_connect_origins(origins_);
}

std::expected<AiOriginsSet, std::string> AiOriginStore::set(std::span<const AiOriginEntry> entries) {
  if (entries.size() > kMaxAiOrigins)
    return std::unexpected("at most " + std::to_string(kMaxAiOrigins) + " AI servers can be allowed");
  std::vector<std::string> origins;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto origin = ai_connect_origin(entries[i].url, entries[i].keyed);
    if (!origin) return std::unexpected("AI server " + std::to_string(i + 1) + ": " + origin.error());
    if (std::ranges::find(origins, *origin) == origins.end()) origins.push_back(std::move(*origin));
  }
  std::lock_guard lock(mutex_);
  AiOriginsSet result;
  const std::vector<std::string> before = origins_.value_or(default_origins());
  for (const std::string& o : origins)
    if (std::ranges::find(before, o) == before.end() && !covered_by_loopback(o)) result.added.push_back(o);
  if (origins_ == origins) return result;
  auto text = json::write(AiOriginsFile{origins});
  if (!text) return std::unexpected("the AI servers could not be written: " + text.error().message);
  if (auto written = storage_.write(kAiOriginsName, *text); !written)
    return std::unexpected("the AI servers could not be stored: " + written.error().text());
  origins_ = std::move(origins);
  publish_ai_connect_origins(origins_);
  result.changed = true;
  return result;
}

std::optional<std::vector<std::string>> AiOriginStore::origins() const {
  std::lock_guard lock(mutex_);
  return origins_;
}

Reply ai_origins_set(Call& call) {
  auto entries = Args(call.command, call.args).required<std::vector<AiOriginEntry>>("origins");
  if (!entries) return reject(std::move(entries.error()));
  auto store = call.app->get<AiOriginStore>();
  if (!store) return reject("the AI server list is not ready");
  auto done = blocking<std::expected<AiOriginsSet, std::string>>(
      call.app->runtime(), [store, entries = std::move(*entries)] { return store->set(entries); });
  if (!done) return reject(std::move(done.error()));
  if (!*done) return reject(std::move(done->error()));
  json::Value::Array list;
  for (std::string& o : store->origins().value_or(std::vector<std::string>{})) list.emplace_back(std::move(o));
  json::Value::Array added;
  for (std::string& o : (*done)->added) added.emplace_back(std::move(o));
  json::Value::Object answer;
  answer.push_back({"origins", json::Value(std::move(list))});
  answer.push_back({"added", json::Value(std::move(added))});
  answer.push_back({"changed", json::Value((*done)->changed)});
  return json::Value(std::move(answer));
}

}  // namespace calc_shell

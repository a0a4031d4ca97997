// Routing opened files to windows, and the labels of document windows.
#include "app_common/windows/windows.h"

#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "app_common/launch/paths.h"
#include "app_common/session/error.h"

namespace app_common::windows {

namespace {

std::optional<std::string> canonical_form(const Path& path) {
  std::error_code ec;
  Path canonical = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

// The files already answered or held, findable by path key and by
// canonical form: same_file against each of them without a scan.
class FileIndex {
 public:
  void add(const Path& path, std::size_t at) {
    by_key_.try_emplace(launch::path_key(path), at);
    if (auto c = canonical_form(path)) by_canonical_.try_emplace(std::move(*c), at);
  }
  // The smallest index of a file that `path` names too.
  [[nodiscard]] std::optional<std::size_t> find(const std::string& key,
                                                const std::optional<std::string>& canonical) const {
    std::optional<std::size_t> found;
    if (auto k = by_key_.find(key); k != by_key_.end()) found = k->second;
    if (canonical)
      if (auto c = by_canonical_.find(*canonical); c != by_canonical_.end() && (!found || c->second < *found))
        found = c->second;
    return found;
  }

 private:
  std::unordered_map<std::string, std::size_t> by_key_;
  std::unordered_map<std::string, std::size_t> by_canonical_;
};

}  // namespace

bool is_document_label(std::string_view label) {
  return label == "main" || (label.starts_with("doc-") && label.size() > 4);
}

std::string to_string(const Target& target) {
  if (const auto* w = std::get_if<Target::Window>(&target.kind)) return "Window(" + session::quote_text(w->label) + ")";
  if (const auto* f = std::get_if<Target::Focus>(&target.kind)) return "Focus(" + session::quote_text(f->label) + ")";
  return "New";
}

bool same_file(const Path& a, const Path& b) {
  if (launch::same_path(a, b)) return true;
  const auto ca = canonical_form(a);
  if (!ca) return false;
  const auto cb = canonical_form(b);
  return cb && *ca == *cb;
}

std::vector<std::pair<Path, Target>> route(std::vector<Path> paths, std::span<const WindowDoc> windows,
                                           std::optional<std::string_view> origin) {
  const WindowDoc* usable = nullptr;
  if (origin)
    for (const WindowDoc& w : windows)
      if (w.label == *origin) {
        if (w.reusable && !w.path) usable = &w;
        break;
      }
  FileIndex held;
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i].path) held.add(*windows[i].path, i);

  FileIndex answered;
  std::vector<std::pair<Path, Target>> out;
  for (Path& p : paths) {
    const std::string key = launch::path_key(p);
    const std::optional<std::string> canonical = canonical_form(p);
    if (answered.find(key, canonical)) continue;
    Target target{Target::New{}};
    if (auto w = held.find(key, canonical)) {
      target = Target{Target::Focus{windows[*w].label}};
    } else if (usable) {
      target = Target{Target::Window{usable->label}};
      usable = nullptr;
    }
    answered.add(p, out.size());
    out.emplace_back(std::move(p), std::move(target));
  }
  return out;
}

}  // namespace app_common::windows

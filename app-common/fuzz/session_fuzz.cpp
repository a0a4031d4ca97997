// Fuzz target of the session records: any bytes as "recent.json" and as a
// recovery entry file. The recovery listing reads a file's head and checks
// the rest; when the whole entry reads, the listing must show exactly its
// four members, and otherwise nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app_common/session/session.h"

namespace {

using namespace app_common::session;

void check(bool ok) {
  if (!ok) std::abort();
}

// Named texts in memory; the head is cut short so that even small inputs
// take the head path.
class MemoryStorage final : public Storage {
 public:
  std::map<std::string, std::string, std::less<>> files;

  std::expected<std::optional<std::string>, SessionError> read(std::string_view name) const override {
    auto f = files.find(name);
    if (f == files.end()) return std::optional<std::string>();
    return f->second;
  }
  std::expected<std::vector<std::string>, SessionError> names() const override {
    std::vector<std::string> out;
    for (const auto& [name, text] : files) out.push_back(name);
    return out;
  }
  std::expected<void, SessionError> write(std::string_view name, std::string_view bytes) override {
    files[std::string(name)] = std::string(bytes);
    return {};
  }
  std::expected<void, SessionError> remove(std::string_view name) override {
    if (auto f = files.find(name); f != files.end()) files.erase(f);
    return {};
  }
  std::expected<std::optional<Head>, SessionError> read_head(std::string_view name, std::size_t) const override {
    auto f = files.find(name);
    if (f == files.end()) return std::optional<Head>();
    const std::size_t cut = f->second.size() / 2 + 1;
    if (cut >= f->second.size()) return Head{f->second, true};
    return Head{f->second.substr(0, cut), false};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto storage = std::make_unique<MemoryStorage>();
  MemoryStorage& files = *storage;
  Session session(std::move(storage));

  files.files["recent.json"] = text;
  auto recent = session.recent();
  check(recent.has_value());
  auto added = session.add_recent(RecentEntry{"n", "/n", std::nullopt, 1});
  check(added && !added->empty() && added->size() <= kRecentLimit);

  files.files.clear();
  files.files["recovery-fuzz.json"] = text;
  auto whole = session.recovery_get("fuzz");
  auto list = session.recovery_list();
  check(list.has_value() && list->size() <= 1);
  if (whole && *whole) {
    const RecoveryEntry& e = **whole;
    check(list->size() == 1);
    const RecoveryInfo& info = list->front();
    check(info.id == e.id && info.name == e.name && info.revision == e.revision);
    check(info.savedAt == e.savedAt || (info.savedAt != info.savedAt && e.savedAt != e.savedAt));
  } else {
    // An entry that would not restore is never offered.
    check(list->empty());
  }
  return 0;
}

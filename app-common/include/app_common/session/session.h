// app_common::session::Session: the recent list ("recent.json") and the
// crash-recovery copies ("recovery-<id>.json") kept in a Storage. Every
// operation reads what it needs from the store and writes whole files back;
// nothing is cached between calls, and callers serialise the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_common/session/error.h"
#include "app_common/undo/revision.h"
#include "app_common/session/storage.h"
#include "codec/json/record.h"

namespace app_common::session {

// One file of the recent list.
struct RecentEntry {
  std::string name;
  std::optional<std::string> path;
  std::optional<std::string> blobId;
  double openedAt = 0;  // milliseconds since 1970-01-01 00:00 UTC

  // The path when there is one, else the name: two entries with equal keys
  // (byte for byte) are the same file.
  [[nodiscard]] std::string_view key() const noexcept { return path ? std::string_view(*path) : name; }

  static constexpr auto json = codec::json::members(
      "RecentEntry", codec::json::required("name", &RecentEntry::name),
      codec::json::optional("path", &RecentEntry::path), codec::json::optional("blobId", &RecentEntry::blobId),
      codec::json::required("openedAt", &RecentEntry::openedAt));
  friend bool operator==(const RecentEntry&, const RecentEntry&) = default;
};

inline constexpr std::string_view kRecentName = "recent.json";
inline constexpr std::size_t kRecentLimit = 10;

// Puts `entry` at the front of `list`, dropping the entries with its key and
// cutting the list to kRecentLimit entries; answers the entries that fell
// out (those with the key first, then those cut off). Dropped entries that
// share the new entry's blobId lose it, since the new entry now owns it.
[[nodiscard]] std::vector<RecentEntry> push_recent(std::vector<RecentEntry>& list, RecentEntry entry);

// One crash-recovery copy of a document.
struct RecoveryEntry {
  std::string id;
  std::optional<std::string> name;
  double savedAt = 0;  // milliseconds since 1970-01-01 00:00 UTC
  Revision revision = 0;
  std::string json;  // the workbook snapshot, never looked into here
  // The file the window's document was bound to when the copy was taken,
  // and that file's stamp then (file_stamp): filled in by the shell, never
  // taken from the page, so that a restored copy saves back to that file
  // while it is as it was.
  std::optional<std::string> path;
  std::optional<std::string> stamp;

  friend bool operator==(const RecoveryEntry&, const RecoveryEntry&) = default;
};

// The member `json` holds the snapshot, so the form is declared beside the
// record rather than as its `json` member.
constexpr auto json_description(codec::json::type_t<RecoveryEntry>) {
  using namespace codec::json;
  return members("RecoveryEntry", required("id", &RecoveryEntry::id), optional("name", &RecoveryEntry::name),
                 required("savedAt", &RecoveryEntry::savedAt), required("revision", &RecoveryEntry::revision),
                 required("json", &RecoveryEntry::json),
                 optional_trailing("path", &RecoveryEntry::path).skip_if_empty(),
                 optional_trailing("stamp", &RecoveryEntry::stamp).skip_if_empty());
}

// The listing form of a recovery entry: the entry without its snapshot.
struct RecoveryInfo {
  std::string id;
  std::optional<std::string> name;
  double savedAt = 0;
  Revision revision = 0;

  static constexpr auto json = codec::json::members(
      "RecoveryInfo", codec::json::required("id", &RecoveryInfo::id),
      codec::json::optional("name", &RecoveryInfo::name), codec::json::required("savedAt", &RecoveryInfo::savedAt),
      codec::json::required("revision", &RecoveryInfo::revision));
  friend bool operator==(const RecoveryInfo&, const RecoveryInfo&) = default;
};

// Whether `id` is a document id: 1 to 64 bytes, each an ASCII letter, digit,
// "-" or "_".
[[nodiscard]] bool is_document_id(std::string_view id);

// "recovery-{id}.json", or InvalidId for an id that breaks the rule.
[[nodiscard]] std::expected<std::string, SessionError> recovery_name(std::string_view id);

class Session {
 public:
  explicit Session(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}

  [[nodiscard]] Storage& storage() noexcept { return *storage_; }
  [[nodiscard]] const Storage& storage() const noexcept { return *storage_; }

  // The recent list; empty when "recent.json" is missing or unreadable as a
  // list (the file stays as it is until the next change replaces it).
  [[nodiscard]] std::expected<std::vector<RecentEntry>, SessionError> recent() const;
  [[nodiscard]] std::expected<void, SessionError> write_recent(const std::vector<RecentEntry>& list);
  // push_recent on the stored list, written back; answers the new list.
  [[nodiscard]] std::expected<std::vector<RecentEntry>, SessionError> add_recent(RecentEntry entry);
  // Drops every entry with the key and writes the list (even when nothing
  // was dropped); answers the new list.
  [[nodiscard]] std::expected<std::vector<RecentEntry>, SessionError> remove_recent(std::string_view key);
  // The first entry whose path equals `path` byte for byte.
  [[nodiscard]] std::expected<std::optional<RecentEntry>, SessionError> recent_path(std::string_view path) const;

  // Stores the entry under its id, replacing an older one.
  [[nodiscard]] std::expected<void, SessionError> recovery_put(const RecoveryEntry& entry);
  // The entry of `id`; none when there is none; Corrupt when its file does
  // not read as an entry.
  [[nodiscard]] std::expected<std::optional<RecoveryEntry>, SessionError> recovery_get(std::string_view id) const;
  // The stored entries without their snapshots, newest savedAt first (ties
  // in name order). Unreadable entries are left out. Only the head of each
  // file is read when it holds the listed members before the snapshot, as
  // recovery_put writes them, so listing never reads the workbooks.
  [[nodiscard]] std::expected<std::vector<RecoveryInfo>, SessionError> recovery_list() const;

 private:
  std::unique_ptr<Storage> storage_;
};

}  // namespace app_common::session

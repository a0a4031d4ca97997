// Recovery entries: one file per document id, read whole for a restore and
// by its head for the listing.
#include "app_common/session/session.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <ranges>

#include "codec/json.h"

namespace app_common::session {

namespace {

constexpr std::string_view kPrefix = "recovery-";
constexpr std::string_view kSuffix = ".json";

// Enough for the members written before the snapshot, whatever the name.
constexpr std::size_t kHeadBytes = 16 * 1024;

RecoveryInfo info_of(RecoveryEntry&& e) {
  return RecoveryInfo{std::move(e.id), std::move(e.name), e.savedAt, e.revision};
}

// The listed members read from the head of an entry file, and where the
// snapshot's string starts (the byte after its opening quote).
struct HeadInfo {
  RecoveryInfo info;
  std::size_t snapshot = 0;
};

// The entry's listed members from the head of its file, when the head holds
// them ahead of a string member "json" at the top level, as recovery_put
// writes them; none when the head has another shape. A quote inside a JSON
// string is always escaped, so `"json":` after "," or "{" is a key, and the
// head cut there and closed reads as an entry only when that key is the
// object's own.
std::optional<HeadInfo> info_from_head(std::string_view head) {
  constexpr std::string_view kKey = "\"json\":";
  for (std::size_t at = head.find(kKey); at != std::string_view::npos; at = head.find(kKey, at + 1)) {
    if (at == 0 || (head[at - 1] != ',' && head[at - 1] != '{')) continue;
    const std::size_t value = at + kKey.size();
    if (value >= head.size() || head[value] != '"') return std::nullopt;
    std::string closed(head.substr(0, at));
    closed += "\"json\":\"\"}";
    auto entry = codec::json::read<RecoveryEntry>(closed);
    if (!entry) return std::nullopt;
    return HeadInfo{info_of(std::move(*entry)), value + 1};
  }
  return std::nullopt;
}

// What the bytes after the snapshot's opening quote say about the whole
// entry: it reads back (the string is valid JSON and valid UTF-8 and the
// object closes right after it), it cannot (recovery_get would call it
// corrupt), or more members follow and only a whole read can tell.
enum class Framing : std::uint8_t { Whole, Broken, Other };

// The check of that rest, fed in pieces, held to the rules of the JSON
// reader and the store's UTF-8 check without keeping any of it: one pass,
// a few bytes of state.
class SnapshotFraming {
 public:
  // `start`: how many bytes of the file come before the first one fed.
  explicit SnapshotFraming(std::uint64_t start) : bytes_(start) {}
  // False once the outcome is known.
  bool feed(std::string_view piece) {
    for (const char ch : piece) {
      const auto b = static_cast<unsigned char>(ch);
      if (++bytes_ >= kMaxText) return end(Framing::Broken);
      if (!step(b)) return false;
    }
    return true;
  }
  // The outcome after the last piece.
  [[nodiscard]] Framing finish() const {
    if (outcome_) return *outcome_;
    return state_ == State::Closed ? Framing::Whole : Framing::Broken;
  }

 private:
  // The JSON reader refuses texts of 4 GiB or more.
  static constexpr std::uint64_t kMaxText = std::uint64_t{4} << 30;

  enum class State : std::uint8_t { Text, Escape, Hex, AfterHigh, AfterHighSlash, Utf8, AfterString, Closed };

  bool end(Framing f) {
    outcome_ = f;
    return false;
  }

  static int hex_digit(unsigned b) {
    if (b >= '0' && b <= '9') return static_cast<int>(b - '0');
    if (b >= 'a' && b <= 'f') return static_cast<int>(b - 'a' + 10);
    if (b >= 'A' && b <= 'F') return static_cast<int>(b - 'A' + 10);
    return -1;
  }

  static bool is_blank(unsigned b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

  bool step(unsigned b) {
    switch (state_) {
      case State::Text:
        if (b == '"') {
          state_ = State::AfterString;
        } else if (b == '\\') {
          state_ = State::Escape;
        } else if (b < 0x20) {
          return end(Framing::Broken);
        } else if (b >= 0x80) {
          return lead(b);
        }
        return true;
      case State::Escape:
        if (b == 'u') {
          state_ = State::Hex;
          digits_ = 0;
          code_ = 0;
          return true;
        }
        if (b == '"' || b == '\\' || b == '/' || b == 'b' || b == 'f' || b == 'n' || b == 'r' || b == 't') {
          state_ = State::Text;
          return true;
        }
        return end(Framing::Broken);
      case State::Hex: {
        const int d = hex_digit(b);
        if (d < 0) return end(Framing::Broken);
        code_ = code_ * 16 + static_cast<unsigned>(d);
        if (++digits_ < 4) return true;
        if (high_) {
          high_ = false;
          if (code_ < 0xDC00 || code_ > 0xDFFF) return end(Framing::Broken);
          state_ = State::Text;
        } else if (code_ >= 0xDC00 && code_ <= 0xDFFF) {
          return end(Framing::Broken);
        } else if (code_ >= 0xD800 && code_ <= 0xDBFF) {
          high_ = true;
          state_ = State::AfterHigh;
        } else {
          state_ = State::Text;
        }
        return true;
      }
      case State::AfterHigh:
        if (b != '\\') return end(Framing::Broken);
        state_ = State::AfterHighSlash;
        return true;
      case State::AfterHighSlash:
        if (b != 'u') return end(Framing::Broken);
        state_ = State::Hex;
        digits_ = 0;
        code_ = 0;
        return true;
      case State::Utf8:
        if (b < lo_ || b > hi_) return end(Framing::Broken);
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) state_ = State::Text;
        return true;
      case State::AfterString:
        if (is_blank(b)) return true;
        if (b == '}') {
          state_ = State::Closed;
          return true;
        }
        return end(b == ',' ? Framing::Other : Framing::Broken);
      case State::Closed:
        if (is_blank(b)) return true;
        return end(Framing::Broken);
    }
    return end(Framing::Broken);
  }

  // A lead byte of a multi-byte sequence and the range its next byte needs.
  bool lead(unsigned b) {
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      if (b == 0xE0) lo_ = 0xA0;
      if (b == 0xED) hi_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      if (b == 0xF0) lo_ = 0x90;
      if (b == 0xF4) hi_ = 0x8F;
    } else {
      return end(Framing::Broken);
    }
    state_ = State::Utf8;
    return true;
  }

  State state_ = State::Text;
  std::optional<Framing> outcome_;
  std::uint64_t bytes_;
  unsigned code_ = 0;
  unsigned lo_ = 0x80, hi_ = 0xBF;
  int digits_ = 0;
  int need_ = 0;
  bool high_ = false;
};

// The framing of an entry file from the snapshot's first byte on.
Framing snapshot_framing(const Storage& storage, const std::string& name, std::size_t snapshot) {
  SnapshotFraming framing(snapshot);
  std::uint64_t skip = snapshot;
  auto read = storage.read_pieces(name, [&](std::string_view piece) {
    if (skip >= piece.size()) {
      skip -= piece.size();
      return true;
    }
    piece.remove_prefix(static_cast<std::size_t>(skip));
    skip = 0;
    return framing.feed(piece);
  });
  if (!read || !*read) return Framing::Broken;
  return framing.finish();
}

// The key that orders doubles by IEEE 754 total order as unsigned integers.
std::uint64_t total_order_key(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

bool is_document_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::expected<std::string, SessionError> recovery_name(std::string_view id) {
  if (!is_document_id(id)) return std::unexpected(SessionError::invalid_id(id));
  std::string name;
  name.reserve(kPrefix.size() + id.size() + kSuffix.size());
  name += kPrefix;
  name += id;
  name += kSuffix;
  return name;
}

std::expected<void, SessionError> Session::recovery_put(const RecoveryEntry& entry) {
  auto name = recovery_name(entry.id);
  if (!name) return std::unexpected(std::move(name.error()));
  std::string text;
  text.reserve(entry.json.size() + 128);
  if (auto s = codec::json::write_to(text, entry); !s) return std::unexpected(SessionError::io(s.error().text()));
  return storage_->write(*name, text);
}

std::expected<std::optional<RecoveryEntry>, SessionError> Session::recovery_get(std::string_view id) const {
  auto name = recovery_name(id);
  if (!name) return std::unexpected(std::move(name.error()));
  auto text = storage_->read(*name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<RecoveryEntry>();
  auto entry = codec::json::read<RecoveryEntry>(**text);
  if (!entry) return std::unexpected(SessionError::corrupt(*name, entry.error().text()));
  return std::optional<RecoveryEntry>(std::move(*entry));
}

std::expected<std::vector<RecoveryInfo>, SessionError> Session::recovery_list() const {
  auto names = storage_->names();
  if (!names) return std::unexpected(std::move(names.error()));
  std::vector<RecoveryInfo> out;
  for (const std::string& name : *names) {
    if (name.size() < kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
      continue;
    const std::string_view id =
        std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!is_document_id(id)) continue;
    auto head = storage_->read_head(name, kHeadBytes);
    if (!head || !*head) continue;
    if ((*head)->whole) {
      auto entry = codec::json::read<RecoveryEntry>((*head)->bytes);
      if (entry) out.push_back(info_of(std::move(*entry)));
      continue;
    }
    if (auto info = info_from_head((*head)->bytes)) {
      // The head alone does not show damage further on: the rest of the
      // file is checked to read back, in pieces, as recovery_get reads it.
      const Framing framing = snapshot_framing(*storage_, name, info->snapshot);
      if (framing == Framing::Whole) out.push_back(std::move(info->info));
      if (framing != Framing::Other) continue;
    }
    // Another layout (members in another order, a very long name): the
    // whole entry is read.
    auto entry = recovery_get(id);
    if (entry && *entry) out.push_back(info_of(std::move(**entry)));
  }
  std::ranges::stable_sort(out, std::ranges::greater{},
                           [](const RecoveryInfo& i) { return total_order_key(i.savedAt); });
  return out;
}

}  // namespace app_common::session

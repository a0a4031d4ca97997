// The per-thread memo of range results, open while a recalculation runs.
#include "eval/range_memo.h"

#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine_formula/eval/provider.h"

namespace engine_formula::eval::range_memo {

namespace {

// Bounds: results kept at once (the memo empties when full), columns one key
// may cover (each is checked on every answer) and bytes of its texts.
constexpr std::size_t kMaxEntries = 8192;
constexpr std::uint64_t kMaxColumns = 64;
constexpr std::size_t kMaxTextBytes = 1024;

struct Entry {
  const CellProvider* provider = nullptr;
  Key key;
  std::vector<std::uint64_t> stamps;
  Value result;
};

struct Memo {
  int depth = 0;
  std::size_t count = 0;
  std::unordered_map<std::uint64_t, std::vector<Entry>> by_hash;
};

thread_local Memo t_memo;

std::uint64_t mix(std::uint64_t h, std::uint64_t x) noexcept {
  h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// Identical as given: numbers by their bits (0 and -0 differ), texts by
// their bytes. Arrays never make keys.
bool same_scalar(const Value& a, const Value& b) noexcept {
  if (a.kind() != b.kind()) return false;
  if (const double* x = a.if_number()) return std::bit_cast<std::uint64_t>(*x) ==
                                                std::bit_cast<std::uint64_t>(*b.if_number());
  if (const std::string* t = a.if_text()) return *t == *b.if_text();
  if (const bool* v = a.if_bool()) return *v == *b.if_bool();
  if (const ErrorKind* e = a.if_error()) return *e == *b.if_error();
  return a.is_empty();
}

bool same_key(const Key& a, const Key& b) noexcept {
  if (a.kind != b.kind || a.ranges != b.ranges || a.scalars.size() != b.scalars.size()) return false;
  for (std::size_t i = 0; i < a.scalars.size(); ++i) {
    if (!same_scalar(a.scalars[i], b.scalars[i])) return false;
  }
  return true;
}

// None when the key cannot be kept (an array, too much text).
std::optional<std::uint64_t> hash_of(const Key& key) {
  std::uint64_t h = static_cast<std::uint64_t>(key.kind);
  for (const RangeRef& r : key.ranges) {
    h = mix(h, (std::uint64_t{r.sheet.id} << 32) | r.r0);
    h = mix(h, (std::uint64_t{r.c0} << 32) | r.r1);
    h = mix(h, r.c1);
  }
  std::size_t text_bytes = 0;
  for (const Value& v : key.scalars) {
    h = mix(h, static_cast<std::uint64_t>(v.kind()));
    if (const double* x = v.if_number()) {
      h = mix(h, std::bit_cast<std::uint64_t>(*x));
    } else if (const std::string* t = v.if_text()) {
      text_bytes += t->size();
      if (text_bytes > kMaxTextBytes) return std::nullopt;
      h = mix(h, std::hash<std::string_view>{}(*t));
    } else if (const bool* b = v.if_bool()) {
      h = mix(h, *b ? 1 : 0);
    } else if (const ErrorKind* e = v.if_error()) {
      h = mix(h, static_cast<std::uint64_t>(*e));
    } else if (v.is_array()) {
      return std::nullopt;
    }
  }
  return h;
}

// The stamps of every column the key's ranges cover, in order; none when one
// is not stamped or there are too many.
std::optional<std::vector<std::uint64_t>> stamps_of(const CellProvider& provider, const Key& key) {
  std::uint64_t columns = 0;
  for (const RangeRef& r : key.ranges) columns += r.col_count();
  if (columns > kMaxColumns) return std::nullopt;
  std::vector<std::uint64_t> out;
  out.reserve(static_cast<std::size_t>(columns));
  for (const RangeRef& r : key.ranges) {
    for (std::uint64_t c = r.c0; c <= r.c1; ++c) {
      const std::optional<std::uint64_t> s = provider.column_stamp(r.sheet, static_cast<std::uint32_t>(c));
      if (!s) return std::nullopt;
      out.push_back(*s);
    }
  }
  return out;
}

// Whether every column of the key's ranges still has the kept stamp.
bool still_valid(const CellProvider& provider, const Key& key, const std::vector<std::uint64_t>& kept) {
  std::size_t i = 0;
  for (const RangeRef& r : key.ranges) {
    for (std::uint64_t c = r.c0; c <= r.c1; ++c, ++i) {
      const std::optional<std::uint64_t> s = provider.column_stamp(r.sheet, static_cast<std::uint32_t>(c));
      if (!s || i >= kept.size() || *s != kept[i]) return false;
    }
  }
  return i == kept.size();
}

}  // namespace

Scope::Scope() noexcept { ++t_memo.depth; }

Scope::~Scope() {
  if (--t_memo.depth == 0) clear();
}

bool open() noexcept { return t_memo.depth > 0; }

std::optional<Value> find(const CellProvider& provider, const Key& key) {
  Memo& m = t_memo;
  if (m.depth == 0 || m.count == 0) return std::nullopt;
  const std::optional<std::uint64_t> h = hash_of(key);
  if (!h) return std::nullopt;
  auto it = m.by_hash.find(*h);
  if (it == m.by_hash.end()) return std::nullopt;
  for (const Entry& e : it->second) {
    if (e.provider != &provider || !same_key(e.key, key)) continue;
    if (still_valid(provider, key, e.stamps)) return e.result;
    return std::nullopt;
  }
  return std::nullopt;
}

void keep(const CellProvider& provider, Key key, const Value& result) {
  Memo& m = t_memo;
  if (m.depth == 0 || result.is_array()) return;
  const std::optional<std::uint64_t> h = hash_of(key);
  if (!h) return;
  std::optional<std::vector<std::uint64_t>> stamps = stamps_of(provider, key);
  if (!stamps) return;
  if (m.count >= kMaxEntries) {
    m.by_hash.clear();
    m.count = 0;
  }
  std::vector<Entry>& bucket = m.by_hash[*h];
  for (Entry& e : bucket) {
    if (e.provider == &provider && same_key(e.key, key)) {
      // A stale result of the same question: replaced.
      e.stamps = std::move(*stamps);
      e.result = result;
      return;
    }
  }
  bucket.push_back(Entry{&provider, std::move(key), std::move(*stamps), result});
  ++m.count;
}

void clear() noexcept {
  t_memo.by_hash.clear();
  t_memo.count = 0;
}

}  // namespace engine_formula::eval::range_memo

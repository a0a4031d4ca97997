// The per-thread memo of range results, open while a recalculation runs.
#include "eval/range_memo.h"

#include <algorithm>
#include <bit>
#include <span>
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

// The entry the last find_range matched, while no result was kept or
// forgotten since (entries stay where they are until then).
struct LastRange {
  const Entry* entry = nullptr;
  std::uint64_t generation = 0;
};

struct Memo {
  int depth = 0;
  std::size_t count = 0;
  std::unordered_map<std::uint64_t, std::vector<Entry>> by_hash;
  // Moves on every keep and clear.
  std::uint64_t generation = 0;
  LastRange last;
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

bool same_key(const Key& a, Kind kind, std::span<const RangeRef> ranges,
              std::span<const Value> scalars) noexcept {
  if (a.kind != kind || !std::ranges::equal(a.ranges, ranges) || a.scalars.size() != scalars.size()) {
    return false;
  }
  for (std::size_t i = 0; i < scalars.size(); ++i) {
    if (!same_scalar(a.scalars[i], scalars[i])) return false;
  }
  return true;
}

bool same_key(const Key& a, const Key& b) noexcept { return same_key(a, b.kind, b.ranges, b.scalars); }

// None when the key cannot be kept (an array, too much text).
std::optional<std::uint64_t> hash_of(Kind kind, std::span<const RangeRef> ranges,
                                     std::span<const Value> scalars) {
  std::uint64_t h = static_cast<std::uint64_t>(kind);
  for (const RangeRef& r : ranges) {
    h = mix(h, (std::uint64_t{r.sheet.id} << 32) | r.r0);
    h = mix(h, (std::uint64_t{r.c0} << 32) | r.r1);
    h = mix(h, r.c1);
  }
  std::size_t text_bytes = 0;
  for (const Value& v : scalars) {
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

std::optional<std::uint64_t> hash_of(const Key& key) { return hash_of(key.kind, key.ranges, key.scalars); }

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

// Whether every column of the ranges still has the kept stamp.
bool still_valid(const CellProvider& provider, std::span<const RangeRef> ranges,
                 const std::vector<std::uint64_t>& kept) {
  std::size_t i = 0;
  for (const RangeRef& r : ranges) {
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

namespace {

// The entry kept for the key, valid or not.
const Entry* entry_of(const CellProvider& provider, Kind kind, std::span<const RangeRef> ranges,
                      std::span<const Value> scalars) {
  Memo& m = t_memo;
  if (m.depth == 0 || m.count == 0) return nullptr;
  const std::optional<std::uint64_t> h = hash_of(kind, ranges, scalars);
  if (!h) return nullptr;
  auto it = m.by_hash.find(*h);
  if (it == m.by_hash.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (e.provider == &provider && same_key(e.key, kind, ranges, scalars)) return &e;
  }
  return nullptr;
}

std::optional<Value> valid_result(const CellProvider& provider, const Entry* e,
                                  std::span<const RangeRef> ranges) {
  if (!e || !still_valid(provider, ranges, e->stamps)) return std::nullopt;
  return e->result;
}

}  // namespace

std::optional<Value> find(const CellProvider& provider, const Key& key) {
  return valid_result(provider, entry_of(provider, key.kind, key.ranges, key.scalars), key.ranges);
}

std::optional<Value> find_range(const CellProvider& provider, Kind kind, const RangeRef& range) {
  Memo& m = t_memo;
  if (m.depth == 0) return std::nullopt;
  const std::span<const RangeRef> ranges(&range, 1);
  const Entry* e = m.last.entry;
  if (!e || m.last.generation != m.generation || e->provider != &provider ||
      !same_key(e->key, kind, ranges, {})) {
    e = entry_of(provider, kind, ranges, {});
    m.last = LastRange{e, m.generation};
  }
  return valid_result(provider, e, ranges);
}

void keep(const CellProvider& provider, Key key, const Value& result) {
  Memo& m = t_memo;
  if (m.depth == 0 || result.is_array()) return;
  const std::optional<std::uint64_t> h = hash_of(key);
  if (!h) return;
  std::optional<std::vector<std::uint64_t>> stamps = stamps_of(provider, key);
  if (!stamps) return;
  ++m.generation;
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
  ++t_memo.generation;
  t_memo.by_hash.clear();
  t_memo.count = 0;
}

}  // namespace engine_formula::eval::range_memo

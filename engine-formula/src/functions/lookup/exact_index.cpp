// The exact-match index: a hash of each indexed column's or row's values to
// their first and last positions, and a copy of the line for bisections, each
// built on the second search of a line with the same stamp, so a column of
// lookups into one table costs one pass over it instead of one per lookup.
// When the line's stamp moved only by single-cell writes since, the index
// and the copy follow those cells instead of being built again.
#include "exact_index.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/line_log.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/value/text.h"

namespace engine_formula::functions::lookup::exact_index {

namespace {

// Bounds the memory of the index: a few lines, none beyond 4M cells.
constexpr std::size_t kMaxEntries = 8;
constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 22;
constexpr std::uint64_t kMaxSnapshot = std::uint64_t{1} << 20;
// Lines up to this long keep each position's key, which lets written cells
// leave the index; longer ones are built again after any change.
constexpr std::uint64_t kMaxFollowed = std::uint64_t{1} << 20;
// Keys reserved before a build: 3 MB at most.
constexpr std::uint64_t kReservedKeys = std::uint64_t{1} << 17;
// No key: an empty cell, an error, or a value no needle equals.
constexpr std::uint32_t kNoKey = UINT32_MAX;

// The searched line of a sheet: a column from `start` down (searched by
// rows) or a row from `start` rightwards (by columns).
struct Line {
  const CellProvider* provider = nullptr;
  SheetId sheet;
  util::Orientation orientation = util::Orientation::ByRows;
  std::uint32_t index = 0;  // the column, or the row
  std::uint32_t start = 0;  // the first row, or the first column
  std::uint64_t count = 0;
  friend bool operator==(const Line&, const Line&) = default;

  bool by_rows() const noexcept { return orientation == util::Orientation::ByRows; }
  RangeRef range() const {
    const auto end = static_cast<std::uint32_t>(start + count - 1);
    return by_rows() ? RangeRef(sheet, start, index, end, index)
                     : RangeRef(sheet, index, start, index, end);
  }
  std::optional<std::uint64_t> stamp() const {
    return by_rows() ? provider->column_stamp(sheet, index) : provider->row_stamp(sheet, index);
  }
  // The cells written in the line between the two stamps, as positions of
  // the line (writes outside it dropped); none when they are not known.
  std::optional<std::vector<std::uint64_t>> written(std::uint64_t since, std::uint64_t now) const {
    const auto lines = by_rows() ? engine::line_log::column_writes(provider, sheet, index, since, now)
                                 : engine::line_log::row_writes(provider, sheet, index, since, now);
    if (!lines) return std::nullopt;
    std::vector<std::uint64_t> out;
    for (const std::uint32_t at : *lines) {
      if (at >= start && at - start < count) out.push_back(at - start);
    }
    return out;
  }
  CellCoord cell(std::uint64_t pos) const {
    const auto at = static_cast<std::uint32_t>(start + pos);
    return by_rows() ? CellCoord{sheet, at, index} : CellCoord{sheet, index, at};
  }
};

struct Entry {
  Line line;
  std::uint64_t stamp = 0;
  std::uint64_t last_use = 0;
  bool built = false;
  // Each distinct key's number, and where its equal elements first and last
  // stand; numbers 0 and 1 are FALSE and TRUE.
  std::unordered_map<double, std::uint32_t> numbers;
  std::unordered_map<std::string, std::uint32_t> texts;
  std::vector<std::optional<Hit>> hits;
  // The key number at each position (kNoKey for none), kept for lines up to
  // kMaxFollowed long so that written cells can be followed.
  std::vector<std::uint32_t> key_at;
  // The column's values in order, for repeated bisections.
  std::vector<Value> snapshot;
  bool snapshot_built = false;

  void reset(std::uint64_t new_stamp) {
    stamp = new_stamp;
    built = false;
    snapshot_built = false;
    snapshot.clear();
    numbers.clear();
    texts.clear();
    hits.clear();
    key_at.clear();
  }
};

struct Cache {
  std::vector<std::unique_ptr<Entry>> entries;
  std::uint64_t clock = 0;
};

thread_local Cache t_cache;

// Equal under the worksheet comparison exactly when the keys are equal:
// numbers after rounding to 15 digits (zero of either sign as +0), texts by
// their full upper-case form.
double number_key(double x) { return value::round_15(x) + 0.0; }
std::string text_key(const std::string& s) {
  return value::is_ascii(s) ? value::ascii_upper(s) : value::to_upper_full(s);
}

// Calls f(position, value) for every stored cell of the entry's line.
template <class F>
void for_each_stored(const Entry& e, F f) {
  const Line& l = e.line;
  const RangeRef range = l.range();
  const CellProvider& p = *l.provider;
  CellCoord at{l.sheet, range.r0, range.c0};
  while (true) {
    const std::optional<CellCoord> next = p.next_stored(range, at);
    if (!next) break;
    if (l.by_rows()) {
      f(std::uint64_t{next->row} - l.start, p.value(*next));
      if (next->row >= range.r1) break;
      at = CellCoord{l.sheet, next->row + 1, l.index};
    } else {
      f(std::uint64_t{next->col} - l.start, p.value(*next));
      if (next->col >= range.c1) break;
      at = CellCoord{l.sheet, l.index, next->col + 1};
    }
  }
}

// The key number of the value, made when `make` and new; kNoKey when the
// value has none or it is not made.
std::uint32_t key_of(Entry& e, const Value& v, bool make) {
  auto number_for = [&](auto& map, auto&& key) -> std::uint32_t {
    if (!make) {
      auto it = map.find(key);
      return it == map.end() ? kNoKey : it->second;
    }
    auto [it, fresh] = map.try_emplace(std::forward<decltype(key)>(key), static_cast<std::uint32_t>(e.hits.size()));
    if (fresh) e.hits.emplace_back();
    return it->second;
  };
  if (const double* n = v.if_number()) return number_for(e.numbers, number_key(*n));
  if (const std::string* t = v.if_text()) return number_for(e.texts, text_key(*t));
  if (const bool* b = v.if_bool()) return *b ? 1 : 0;
  return kNoKey;
}

void add_at(Entry& e, std::uint32_t key, std::uint64_t pos) {
  std::optional<Hit>& slot = e.hits[key];
  if (!slot) {
    slot = Hit{pos, pos};
  } else {
    slot->first = std::min(slot->first, pos);
    slot->last = std::max(slot->last, pos);
  }
}

void build(Entry& e) {
  // Room for a key per position from the start (up to a bound on what may
  // go unused): growing the list between the map's node allocations would
  // scatter the nodes the searches visit.
  e.hits.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(e.line.count, kReservedKeys)) + 2);
  e.hits.assign(2, std::nullopt);
  const bool follow = e.line.count <= kMaxFollowed;
  if (follow) e.key_at.assign(static_cast<std::size_t>(e.line.count), kNoKey);
  for_each_stored(e, [&](std::uint64_t pos, const Value& v) {
    const std::uint32_t key = key_of(e, v, true);
    if (key == kNoKey) return;
    add_at(e, key, pos);
    if (follow) e.key_at[pos] = key;
  });
  e.built = true;
}

// The written position holds `v` now: its old key loses it (the nearest
// position with the same key becomes that key's first or last), its new one
// gains it.
void rewrite(Entry& e, std::uint64_t pos, const Value& v) {
  const std::uint32_t old_key = e.key_at[pos];
  const std::uint32_t new_key = key_of(e, v, true);
  if (old_key == new_key) return;
  if (old_key != kNoKey) {
    std::optional<Hit>& slot = e.hits[old_key];
    if (slot->first == pos && slot->last == pos) {
      slot.reset();
    } else if (slot->first == pos) {
      std::uint64_t i = pos + 1;
      while (e.key_at[i] != old_key) ++i;
      slot->first = i;
    } else if (slot->last == pos) {
      std::uint64_t i = pos - 1;
      while (e.key_at[i] != old_key) --i;
      slot->last = i;
    }
  }
  e.key_at[pos] = new_key;
  if (new_key != kNoKey) add_at(e, new_key, pos);
}

// Brings the entry from its stamp to `now` through the cells written since;
// false when they are not known (or the keys of the line are not kept) and
// the entry must be built again.
bool follow_writes(Entry& e, std::uint64_t now) {
  if (e.built && e.key_at.empty()) return false;
  // Keys of values written and written over are never taken back: past
  // this many, a build is due.
  if (e.hits.size() > 2 * e.line.count + 1024) return false;
  const std::optional<std::vector<std::uint64_t>> written = e.line.written(e.stamp, now);
  if (!written) return false;
  const CellProvider& p = *e.line.provider;
  for (const std::uint64_t pos : *written) {
    const Value& v = p.value(e.line.cell(pos));
    if (e.built) rewrite(e, pos, v);
    if (e.snapshot_built) e.snapshot[static_cast<std::size_t>(pos)] = v;
  }
  e.stamp = now;
  return true;
}

std::optional<Hit> answer(const Entry& e, const Value& needle) {
  std::uint32_t key = kNoKey;
  if (const double* n = needle.if_number()) {
    auto it = e.numbers.find(number_key(*n));
    if (it != e.numbers.end()) key = it->second;
  } else if (const std::string* t = needle.if_text()) {
    auto it = e.texts.find(text_key(*t));
    if (it != e.texts.end()) key = it->second;
  } else if (const bool* b = needle.if_bool()) {
    key = *b ? 1 : 0;
  }
  if (key == kNoKey) return std::nullopt;
  return e.hits[key];
}

// The entry of the table's searched line (its first column searched by
// rows, its first row by columns) when it was seen before with the same
// stamp; else the line is remembered (or its entry reset) and null comes
// back, so that a single search never pays for building anything.
Entry* entry_for(const util::Table& table, std::uint64_t count, util::Orientation orientation) {
  const RangeArg::Range* r = table.arg().if_range();
  if (!r || !r->provider || count == 0 || count > kMaxCount) return nullptr;
  const RangeRef& g = r->range;
  const bool by_rows = orientation == util::Orientation::ByRows;
  if (count > (by_rows ? g.row_count() : g.col_count())) return nullptr;
  const Line line{r->provider,           g.sheet, orientation, by_rows ? g.c0 : g.r0,
                  by_rows ? g.r0 : g.c0, count};
  const std::optional<std::uint64_t> stamp = line.stamp();
  if (!stamp) return nullptr;

  Cache& cache = t_cache;
  ++cache.clock;
  for (const auto& e : cache.entries) {
    if (e->line != line) continue;
    e->last_use = cache.clock;
    if (e->stamp != *stamp) {
      if ((e->built || e->snapshot_built) && follow_writes(*e, *stamp)) return e.get();
      e->reset(*stamp);
      return nullptr;
    }
    return e.get();
  }

  auto fresh = std::make_unique<Entry>();
  fresh->line = line;
  fresh->stamp = *stamp;
  fresh->last_use = cache.clock;
  if (cache.entries.size() < kMaxEntries) {
    cache.entries.push_back(std::move(fresh));
  } else {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
      if ((*it)->last_use < (*oldest)->last_use) oldest = it;
    }
    *oldest = std::move(fresh);
  }
  return nullptr;
}

}  // namespace

std::optional<std::optional<Hit>> lookup(const Value& needle, const util::Table& table,
                                         std::uint64_t count, util::Orientation orientation) {
  if (util::search_class(needle) == util::SearchClass::None) return std::nullopt;
  Entry* e = entry_for(table, count, orientation);
  if (!e) return std::nullopt;
  if (!e->built) build(*e);
  return answer(*e, needle);
}

std::span<const Value> snapshot(const util::Table& table, std::uint64_t count,
                                util::Orientation orientation) {
  if (count > kMaxSnapshot) return {};
  Entry* e = entry_for(table, count, orientation);
  if (!e) return {};
  if (!e->snapshot_built) {
    e->snapshot.assign(static_cast<std::size_t>(count), Value());
    for_each_stored(*e, [&](std::uint64_t pos, const Value& v) { e->snapshot[pos] = v; });
    e->snapshot_built = true;
  }
  return e->snapshot;
}

void clear() noexcept {
  t_cache.entries.clear();
}

}  // namespace engine_formula::functions::lookup::exact_index

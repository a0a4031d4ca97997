// The exact-match index: a hash of each indexed column's or row's values to
// their first and last positions, and a copy of the line for bisections, each
// built on the second search of a line with the same stamp, so a column of
// lookups into one table costs one pass over it instead of one per lookup.
#include "exact_index.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_formula/eval/provider.h"
#include "engine_formula/value/text.h"

namespace engine_formula::functions::lookup::exact_index {

namespace {

// Bounds the memory of the index: a few lines, none beyond 4M cells.
constexpr std::size_t kMaxEntries = 8;
constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 22;
constexpr std::uint64_t kMaxSnapshot = std::uint64_t{1} << 20;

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
};

struct Entry {
  Line line;
  std::uint64_t stamp = 0;
  std::uint64_t last_use = 0;
  bool built = false;
  std::unordered_map<double, Hit> numbers;
  std::unordered_map<std::string, Hit> texts;
  std::optional<Hit> bools[2];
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
    bools[0].reset();
    bools[1].reset();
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

void note(std::optional<Hit>& slot, std::uint64_t pos) {
  if (!slot) {
    slot = Hit{pos, pos};
  } else {
    slot->last = pos;
  }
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

void build(Entry& e) {
  for_each_stored(e, [&](std::uint64_t pos, const Value& v) {
    if (const double* n = v.if_number()) {
      auto [it, fresh] = e.numbers.try_emplace(number_key(*n), Hit{pos, pos});
      if (!fresh) it->second.last = pos;
    } else if (const std::string* t = v.if_text()) {
      auto [it, fresh] = e.texts.try_emplace(text_key(*t), Hit{pos, pos});
      if (!fresh) it->second.last = pos;
    } else if (const bool* b = v.if_bool()) {
      note(e.bools[*b ? 1 : 0], pos);
    }
  });
  e.built = true;
}

std::optional<Hit> answer(const Entry& e, const Value& needle) {
  if (const double* n = needle.if_number()) {
    auto it = e.numbers.find(number_key(*n));
    if (it == e.numbers.end()) return std::nullopt;
    return it->second;
  }
  if (const std::string* t = needle.if_text()) {
    auto it = e.texts.find(text_key(*t));
    if (it == e.texts.end()) return std::nullopt;
    return it->second;
  }
  if (const bool* b = needle.if_bool()) return e.bools[*b ? 1 : 0];
  return std::nullopt;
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

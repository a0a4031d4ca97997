// Search classes, wildcard patterns, the exact and bisecting searches over a
// table's row or column, and XMATCH's linear search.
#include "engine_formula/functions/lookup/search.h"

#include <compare>

#include "engine_formula/ast/lexer.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/value/text.h"
#include "exact_index.h"

namespace engine_formula::functions::lookup {

namespace util {

SearchClass search_class(const Value& v) noexcept {
  switch (v.kind()) {
    case ValueKind::Number:
      return SearchClass::Number;
    case ValueKind::Text:
      return SearchClass::Text;
    case ValueKind::Bool:
      return SearchClass::Bool;
    case ValueKind::Empty:
    case ValueKind::Error:
    case ValueKind::Array:
      break;
  }
  return SearchClass::None;
}

Orientation orientation_of(const Table& table) noexcept {
  return table.is_column() ? Orientation::ByRows : Orientation::ByColumns;
}

namespace {

std::vector<char32_t> code_points(std::string_view text) {
  const std::string upper = value::to_upper_full(text);
  std::vector<char32_t> out;
  out.reserve(upper.size());
  for (std::size_t i = 0; i < upper.size();) {
    const lexer::Decoded d = lexer::decode_utf8(upper, i);
    out.push_back(d.cp);
    i += d.len == 0 ? 1 : d.len;
  }
  return out;
}

// Both values of the same search class.
std::weak_ordering order(const Value& a, const Value& b) {
  if (const double* x = a.if_number()) return value::compare_numbers(*x, *b.if_number());
  if (const std::string* s = a.if_text()) return value::compare_upper(*s, *b.if_text());
  return *a.if_bool() <=> *b.if_bool();
}

const Value& element(const Table& t, std::uint64_t i, Orientation o) {
  return o == Orientation::ByRows ? t.at(i, 0) : t.at(0, i);
}

// The first position at or after j, before end, that may hold a stored cell;
// end when none. Arrays and providers without sparse storage give j itself.
std::uint64_t next_candidate(const Table& t, std::uint64_t j, std::uint64_t end, Orientation o) {
  if (j >= end) return end;
  const RangeArg::Range* r = t.arg().if_range();
  if (!r || !r->provider) return j;
  const RangeRef& g = r->range;
  RangeRef line;
  CellCoord from;
  if (o == Orientation::ByRows) {
    if (j >= g.row_count() || end > g.row_count()) return j;
    line = RangeRef(g.sheet, static_cast<std::uint32_t>(g.r0 + j), g.c0,
                    static_cast<std::uint32_t>(g.r0 + end - 1), g.c0);
    from = CellCoord{g.sheet, line.r0, g.c0};
  } else {
    if (j >= g.col_count() || end > g.col_count()) return j;
    line = RangeRef(g.sheet, g.r0, static_cast<std::uint32_t>(g.c0 + j), g.r0,
                    static_cast<std::uint32_t>(g.c0 + end - 1));
    from = CellCoord{g.sheet, g.r0, line.c0};
  }
  const std::optional<CellCoord> next = r->provider->next_stored(line, from);
  if (!next) return end;
  return o == Orientation::ByRows ? std::uint64_t{next->row} - g.r0
                                  : std::uint64_t{next->col} - g.c0;
}

// Ascending stops at greater elements, descending at smaller; elements of
// other classes are stepped over.
template <class Get, class Next>
std::optional<std::uint64_t> bisect(const Value& needle, SearchClass cls, FindMode mode,
                                    std::uint64_t count, Get get, Next next) {
  const std::weak_ordering stop =
      mode == FindMode::Ascending ? std::weak_ordering::greater : std::weak_ordering::less;
  std::uint64_t lo = 0, hi = count;
  std::optional<std::uint64_t> best;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    std::uint64_t j = next(mid, hi);
    while (j < hi && search_class(get(j)) != cls) j = next(j + 1, hi);
    if (j >= hi) {
      hi = mid;
      continue;
    }
    if (order(get(j), needle) == stop) {
      hi = mid;
    } else {
      best = j;
      lo = j + 1;
    }
  }
  return best;
}

template <bool kSkip>
std::optional<std::uint64_t> search(const Value& needle, std::uint64_t count, const Table& table,
                                    FindMode mode, Orientation o) {
  const SearchClass cls = search_class(needle);
  if (cls == SearchClass::None) return std::nullopt;
  // The position after j to look at: a gap of empty cells is jumped over
  // through the provider, a stored cell is never passed.
  auto next = [&](std::uint64_t j, std::uint64_t end) {
    if constexpr (kSkip) {
      if (j < end && element(table, j, o).is_empty()) return next_candidate(table, j, end, o);
    }
    return j;
  };
  if (mode == FindMode::Exact) {
    const std::string* text = needle.if_text();
    if (text && has_wildcards(*text)) {
      const Pattern pattern(*text);
      for (std::uint64_t j = next(0, count); j < count; j = next(j + 1, count)) {
        const std::string* t = element(table, j, o).if_text();
        if (t && pattern.is_match(*t)) return j;
      }
      return std::nullopt;
    }
    if constexpr (kSkip) {
      if (auto hit = exact_index::lookup(needle, table, count, o)) {
        if (!*hit) return std::nullopt;
        return (*hit)->first;
      }
    }
    for (std::uint64_t j = next(0, count); j < count; j = next(j + 1, count)) {
      const Value& e = element(table, j, o);
      if (search_class(e) == cls && order(e, needle) == std::weak_ordering::equivalent) return j;
    }
    return std::nullopt;
  }

  if constexpr (kSkip) {
    // A column or row bisected again and again is read from its copy.
    const std::span<const Value> copy = exact_index::snapshot(table, count, o);
    if (!copy.empty()) {
      return bisect(needle, cls, mode, count, [&](std::uint64_t j) -> const Value& { return copy[j]; },
                    [](std::uint64_t j, std::uint64_t) { return j; });
    }
  }
  return bisect(needle, cls, mode, count,
                [&](std::uint64_t j) -> const Value& { return element(table, j, o); }, next);
}

}  // namespace

Pattern::Pattern(std::string_view text) {
  const std::vector<char32_t> cps = code_points(text);
  tokens_.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == U'*') {
      tokens_.push_back(kAnyRun);
    } else if (c == U'?') {
      tokens_.push_back(kAnyOne);
    } else if (c == U'~' && i + 1 < cps.size()) {
      tokens_.push_back(cps[++i]);
    } else {
      tokens_.push_back(c);
    }
  }
}

bool Pattern::is_match(std::string_view text) const {
  const std::vector<char32_t> t = code_points(text);
  std::size_t ti = 0, pi = 0;
  std::optional<std::size_t> star_p, star_t;
  while (ti < t.size()) {
    if (pi < tokens_.size() && tokens_[pi] == kAnyRun) {
      star_p = pi++;
      star_t = ti;
    } else if (pi < tokens_.size() && (tokens_[pi] == kAnyOne || tokens_[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (star_p) {
      pi = *star_p + 1;
      ti = ++*star_t;
    } else {
      return false;
    }
  }
  while (pi < tokens_.size() && tokens_[pi] == kAnyRun) ++pi;
  return pi == tokens_.size();
}

bool has_wildcards(std::string_view text) noexcept {
  return text.find_first_of("*?~") != std::string_view::npos;
}

Value prepare_needle(const Value& v) {
  const Value& s = v.scalar();
  if (s.is_empty()) return Value::number(0);
  return s;
}

std::optional<std::uint64_t> find(const Value& needle, std::uint64_t count, const Table& table,
                                  FindMode mode, Orientation orientation) {
  return search<true>(needle, count, table, mode, orientation);
}

std::optional<std::uint64_t> find_literal(const Value& needle, std::uint64_t count,
                                          const Table& table, FindMode mode,
                                          Orientation orientation) {
  return search<false>(needle, count, table, mode, orientation);
}

}  // namespace util

namespace xmatch {

std::vector<Value> items(const util::Table& table) {
  std::vector<Value> out;
  if (table.is_column()) {
    out.reserve(table.rows());
    for (std::uint64_t i = 0; i < table.rows(); ++i) out.push_back(table.at(i, 0));
  } else {
    out.reserve(table.cols());
    for (std::uint64_t i = 0; i < table.cols(); ++i) out.push_back(table.at(0, i));
  }
  return out;
}

namespace {

// Visits the positions in search order over any element source.
template <class Get>
std::optional<std::uint64_t> locate_by(const Value& needle, std::uint64_t n, Get get,
                                       std::int32_t match_mode, std::int32_t search_mode) {
  const util::SearchClass cls = util::search_class(needle);
  if (cls == util::SearchClass::None) return std::nullopt;
  const bool reverse = search_mode < 0;
  auto pos = [&](std::uint64_t k) { return reverse ? n - 1 - k : k; };
  const std::string* text = needle.if_text();
  if (match_mode == 2 && text) {
    const util::Pattern pattern(*text);
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::string* t = get(pos(k)).if_text();
      if (t && pattern.is_match(*t)) return pos(k);
    }
    return std::nullopt;
  }
  std::optional<std::uint64_t> best;
  for (std::uint64_t k = 0; k < n; ++k) {
    const Value& e = get(pos(k));
    if (util::search_class(e) != cls) continue;
    const std::weak_ordering o = util::order(e, needle);
    if (o == std::weak_ordering::equivalent) return pos(k);
    if (match_mode == -1 && o == std::weak_ordering::less &&
        (!best || util::order(e, get(*best)) == std::weak_ordering::greater)) {
      best = pos(k);
    } else if (match_mode == 1 && o == std::weak_ordering::greater &&
               (!best || util::order(e, get(*best)) == std::weak_ordering::less)) {
      best = pos(k);
    }
  }
  if (match_mode == -1 || match_mode == 1) return best;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> locate(const Value& needle, std::span<const Value> items,
                                    std::int32_t match_mode, std::int32_t search_mode) {
  return locate_by(
      needle, items.size(), [&](std::uint64_t i) -> const Value& { return items[i]; },
      match_mode, search_mode);
}

std::optional<std::uint64_t> locate_in(const Value& needle, const util::Table& table,
                                       std::int32_t match_mode, std::int32_t search_mode) {
  const util::Orientation o = util::orientation_of(table);
  const std::uint64_t n = o == util::Orientation::ByRows ? table.rows() : table.cols();
  const bool pattern = match_mode == 2 && needle.is_text();
  if (!pattern) {
    if (auto hit = exact_index::lookup(needle, table, n, o)) {
      if (*hit) return search_mode < 0 ? (*hit)->last : (*hit)->first;
      if (match_mode == 0 || match_mode == 2) return std::nullopt;
      // Not there: the nearest element needs the full walk below.
    }
  }
  return locate_by(
      needle, n, [&](std::uint64_t i) -> const Value& { return util::element(table, i, o); },
      match_mode, search_mode);
}

}  // namespace xmatch

}  // namespace engine_formula::functions::lookup

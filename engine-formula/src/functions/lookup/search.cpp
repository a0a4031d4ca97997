// Search classes, wildcard patterns, the exact and bisecting searches over a
// table's row or column, and XMATCH's linear search.
#include "engine_formula/functions/lookup/search.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <compare>
#include <memory>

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

// An exact match of a needle without wildcards, of search class `cls`.
bool equal_in_class(const Value& e, const Value& needle, SearchClass cls) {
  return search_class(e) == cls && order(e, needle) == std::weak_ordering::equivalent;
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
      if (equal_in_class(element(table, j, o), needle, cls)) return j;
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

bool exact_hit(const Value& needle, const Value& element) {
  const SearchClass cls = search_class(needle);
  if (cls == SearchClass::None) return false;
  if (const std::string* text = needle.if_text(); text && has_wildcards(*text)) {
    const std::string* t = element.if_text();
    return t && Pattern(*text).is_match(*t);
  }
  return equal_in_class(element, needle, cls);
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

// A regular expression of match mode 3: found anywhere in a text, letter case
// significant. Each match is bounded in work so that a pattern that
// backtracks without end gives no match instead of stalling.
class Regex {
 public:
  explicit Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString p = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size())));
    pattern_.reset(icu::RegexPattern::compile(p, 0, status));
    if (U_FAILURE(status)) {
      pattern_.reset();
      return;
    }
    matcher_.reset(pattern_->matcher(status));
    if (U_FAILURE(status)) {
      matcher_.reset();
      return;
    }
    matcher_->setTimeLimit(kStepLimit, status);
  }
  bool valid() const noexcept { return matcher_ != nullptr; }
  bool found_in(std::string_view text) {
    if (!matcher_) return false;
    text_ = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    matcher_->reset(text_);
    UErrorCode status = U_ZERO_ERROR;
    const bool hit = matcher_->find(status);
    return U_SUCCESS(status) && hit;
  }

 private:
  static constexpr std::int32_t kStepLimit = 50;
  std::unique_ptr<icu::RegexPattern> pattern_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
  icu::UnicodeString text_;  // the matcher reads it until the next reset
};

// The order a binary search takes its line to be sorted in: numbers, then
// texts, then booleans; within a class the ordinary comparison.
std::weak_ordering sorted_order(const Value& a, const Value& b) {
  const util::SearchClass x = util::search_class(a), y = util::search_class(b);
  if (x != y) return static_cast<int>(x) <=> static_cast<int>(y);
  return util::order(a, b);
}

// Binary search of a line sorted ascending (or descending): the boundary
// where the needle would stand, then the equal element there or the
// neighbour the match mode asks for.
template <class Get>
std::optional<std::uint64_t> bisect_sorted(const Value& needle, std::uint64_t n, Get get,
                                           std::int32_t match_mode, bool descending) {
  auto comparable = [&](std::uint64_t j) {
    return util::search_class(get(j)) != util::SearchClass::None;
  };
  const std::weak_ordering ahead = descending ? std::weak_ordering::greater : std::weak_ordering::less;
  std::uint64_t lo = 0, hi = n;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    std::uint64_t j = mid;
    while (j < hi && !comparable(j)) ++j;
    if (j == hi || sorted_order(get(j), needle) != ahead) {
      hi = mid;
    } else {
      lo = j + 1;
    }
  }
  std::uint64_t at = lo;
  while (at < n && !comparable(at)) ++at;
  if (descending) {
    // A descending search answers the last of equal elements (the stored
    // workbooks show it): the element before the first one that stands
    // behind the needle.
    std::uint64_t lo2 = 0, hi2 = n;
    while (lo2 < hi2) {
      const std::uint64_t mid = lo2 + (hi2 - lo2) / 2;
      std::uint64_t j = mid;
      while (j < hi2 && !comparable(j)) ++j;
      if (j == hi2 || sorted_order(get(j), needle) == std::weak_ordering::less) {
        hi2 = mid;
      } else {
        lo2 = j + 1;
      }
    }
    for (std::uint64_t k = lo2; k > 0; --k) {
      if (!comparable(k - 1)) continue;
      if (sorted_order(get(k - 1), needle) == std::weak_ordering::equivalent) return k - 1;
      break;
    }
  } else if (at < n && sorted_order(get(at), needle) == std::weak_ordering::equivalent) {
    return at;
  }
  if (match_mode == 0) return std::nullopt;
  // Past the boundary stand the elements after the needle in the line's
  // order: greater when ascending, smaller when descending.
  const bool after = (match_mode == 1) != descending;
  if (after) {
    if (at < n) return at;
    return std::nullopt;
  }
  for (std::uint64_t k = lo; k > 0; --k) {
    if (comparable(k - 1)) return k - 1;
  }
  return std::nullopt;
}

// Visits the positions in search order over any element source.
template <class Get>
std::optional<std::uint64_t> locate_by(const Value& needle, std::uint64_t n, Get get,
                                       std::int32_t match_mode, std::int32_t search_mode) {
  const util::SearchClass cls = util::search_class(needle);
  if (cls == util::SearchClass::None) return std::nullopt;
  const bool reverse = search_mode < 0;
  const bool binary = search_mode == 2 || search_mode == -2;
  if (binary && (match_mode == 2 || match_mode == 3)) return std::nullopt;
  if (binary) return bisect_sorted(needle, n, get, match_mode, reverse);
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
  if (match_mode == 3) {
    // A needle that is no text matches nothing ("#N/A").
    if (!text) return std::nullopt;
    Regex regex(*text);
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::string* t = get(pos(k)).if_text();
      if (t && regex.found_in(*t)) return pos(k);
    }
    return std::nullopt;
  }
  // The next smaller or larger element is found across classes, in the
  // order numbers < texts < booleans (the stored workbooks take the text
  // "ala" as the next larger value after 10); equality stays within a class.
  std::optional<std::uint64_t> best;
  for (std::uint64_t k = 0; k < n; ++k) {
    const Value& e = get(pos(k));
    const util::SearchClass ec = util::search_class(e);
    if (ec == util::SearchClass::None) continue;
    if (ec != cls && match_mode != -1 && match_mode != 1) continue;
    const std::weak_ordering o = sorted_order(e, needle);
    if (o == std::weak_ordering::equivalent) return pos(k);
    if (match_mode == -1 && o == std::weak_ordering::less &&
        (!best || sorted_order(e, get(*best)) == std::weak_ordering::greater)) {
      best = pos(k);
    } else if (match_mode == 1 && o == std::weak_ordering::greater &&
               (!best || sorted_order(e, get(*best)) == std::weak_ordering::less)) {
      best = pos(k);
    }
  }
  if (match_mode == -1 || match_mode == 1) return best;
  return std::nullopt;
}

}  // namespace

std::optional<ErrorKind> mode_error(const Value& needle, std::int32_t match_mode,
                                    std::int32_t search_mode, bool two_dimensional) {
  if (match_mode < -1 || match_mode > 3 || search_mode < -2 || search_mode > 2 ||
      search_mode == 0 || two_dimensional) {
    return ErrorKind::Value;
  }
  const bool binary = search_mode == 2 || search_mode == -2;
  if (binary && (match_mode == 2 || match_mode == 3)) return ErrorKind::Value;
  if (match_mode == 3) {
    const std::string* text = needle.if_text();
    if (text && !Regex(*text).valid()) return ErrorKind::Value;
  }
  return std::nullopt;
}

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
  // A binary search answers from its bisection, a pattern from its walk.
  const bool pattern = (match_mode == 2 && needle.is_text()) || match_mode == 3;
  if (!pattern && search_mode != 2 && search_mode != -2) {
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

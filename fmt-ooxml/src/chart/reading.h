// What every chart-part reader shares: the reader notes (the names of what a
// read did not take over), the budget of dense cache entries one workbook
// load may make, and the value readers for "val" attributes and flag
// elements. Writers share the number text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

// The reader notes of one chart part: short texts, each kept once, listed in
// byte order. Element names on the ignore list are never kept.
class ReaderNotes {
 public:
  // Notes over a budget of their own (one chart part read alone).
  ReaderNotes() : budget_(&own_) {}
  // Notes drawing on the load's budget, which must outlive them.
  explicit ReaderNotes(CacheBudget& budget) : budget_(&budget) {}
  ReaderNotes(const ReaderNotes&) = delete;
  ReaderNotes& operator=(const ReaderNotes&) = delete;

  // An element the reader does not take over: its local name, unless the
  // ignore list holds it.
  void element(std::string_view local_name);
  // A fixed note ("errBars", "trendline", "multi-level categories", ...).
  void add(std::string_view text);

  const std::set<std::string, std::less<>>& texts() const noexcept { return texts_; }
  CacheBudget& budget() noexcept { return *budget_; }
  // Set when a cache of this part was cut by the load's budget.
  bool caches_truncated() const noexcept { return caches_truncated_; }
  void mark_truncated() noexcept { caches_truncated_ = true; }

  // The notes a chart read reports: "chart elements dropped: a, b" when any
  // text is kept, then "chart caches truncated" when a cache was cut.
  std::vector<std::string> report() const;

 private:
  CacheBudget own_;
  CacheBudget* budget_;
  std::set<std::string, std::less<>> texts_;
  bool caches_truncated_ = false;
};

// The names every chart reader passes over without a note, sorted.
bool is_ignored(std::string_view local_name) noexcept;

// A flag element: absent `absent`; present without "val" true; else "val" as
// an OOXML boolean, any other text true.
bool flag(const xml::El* e, bool absent = false);

// A decimal number with optional sign, fraction and exponent, white space
// trimmed; none when it does not read or is not finite.
std::optional<double> parse_number(std::string_view text);
std::optional<double> number_val(const xml::El* e);

// Decimal digits with one optional leading "+", nothing else; none when
// empty, another character or too large.
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
// The "val" of `e` read by parse_u32; none without e or "val".
std::optional<std::uint32_t> u32_val(const xml::El* e);

// The child's "val" text, none without the child or the attribute.
std::optional<std::string_view> child_val(const xml::El& parent, std::string_view local);

// A number as chart parts write it: integral values below 10^15 in
// magnitude as plain integers (-0 as "0"), others the shortest decimal that
// reads back to the same double, never with an exponent. Non-finite values
// are written "0" (no record holds one).
std::string number_text(double x);
// The same text written at `first`; returns its end. `first` must have room
// for kNumberTextMax characters.
inline constexpr std::size_t kNumberTextMax = 400;
char* number_text_to(char* first, double x);

// round(x) as an integer after clamping to [lo, hi] in double; NaN gives lo.
std::int64_t clamp_round(double x, double lo, double hi);
// Truncated toward zero after clamping to [lo, hi]; NaN gives lo.
std::int64_t clamp_trunc(double x, double lo, double hi);

}  // namespace fmt_ooxml::chart

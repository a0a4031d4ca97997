// Field filters of pivot tables: reading file filter types, the label and
// date tests, the value test, wildcard matching and the top/bottom cut.
#include "model_sheet/pivot/filter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>

#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"

namespace model_sheet::pivot {

namespace {

namespace text = engine_formula::value;

// One row of a lookup table: the spelling used in the file and the operator it stands for. The
// tables below differ only in Op, so one find_type reads them all.
template <class Op>
struct TypeName {
  std::string_view name;
  Op op;
};

// The length is written out, so a removed row must lower it too: a row without an initializer
// would hold an empty name and match an empty type.
constexpr std::array<TypeName<LabelOp>, 14> kLabelTypes = {{
    {"captionEqual", LabelOp::Equal},
    {"captionNotEqual", LabelOp::NotEqual},
    {"captionBeginsWith", LabelOp::BeginsWith},
    {"captionNotBeginsWith", LabelOp::NotBeginsWith},
    {"captionEndsWith", LabelOp::EndsWith},
    {"captionNotEndsWith", LabelOp::NotEndsWith},
    {"captionContains", LabelOp::Contains},
    {"captionNotContains", LabelOp::NotContains},
    {"captionGreaterThan", LabelOp::Greater},
    {"captionGreaterThanOrEqual", LabelOp::GreaterOrEqual},
    {"captionLessThan", LabelOp::Less},
    {"captionLessThanOrEqual", LabelOp::LessOrEqual},
    {"captionBetween", LabelOp::Between},
    {"captionNotBetween", LabelOp::NotBetween},
}};
constexpr std::array<TypeName<DateOp>, 6> kDateTypes = {{
    {"dateEqual", DateOp::Equal},
    {"dateNotEqual", DateOp::NotEqual},
    {"dateOlderThan", DateOp::Before},
    {"dateNewerThan", DateOp::After},
    {"dateBetween", DateOp::Between},
    {"dateNotBetween", DateOp::NotBetween},
}};
constexpr std::array<TypeName<ValueOp>, 8> kValueTypes = {{
    {"valueEqual", ValueOp::Equal},
    {"valueNotEqual", ValueOp::NotEqual},
    {"valueGreaterThan", ValueOp::Greater},
    {"valueGreaterThanOrEqual", ValueOp::GreaterOrEqual},
    {"valueLessThan", ValueOp::Less},
    {"valueLessThanOrEqual", ValueOp::LessOrEqual},
    {"valueBetween", ValueOp::Between},
    {"valueNotBetween", ValueOp::NotBetween},
}};
// These names pick only what is measured. Whether the top or the bottom is kept comes from a
// separate flag in from_xml.
constexpr std::array<TypeName<TopBy>, 3> kTopTypes = {{
    {"count", TopBy::Items},
    {"percent", TopBy::Percent},
    {"sum", TopBy::Sum},
}};

// Scans for an exact, case-sensitive match. An empty result is no error in itself: from_xml then
// tries its next table.
template <class Op, std::size_t N>
std::optional<Op> find_type(const std::array<TypeName<Op>, N>& table, std::string_view type) {
  for (const auto& t : table) {
    if (t.name == type) return t.op;
  }
  return std::nullopt;
}

// The operand as a decimal number, white space around it ignored.
std::optional<double> operand_number(std::string_view s) {
  s = text::trim_unicode(s);
  // std::from_chars takes a leading minus but no leading plus, so "+5" has to lose its sign to be
  // read as 5.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole operand. "12abc" reads 12 but stops at the "a", so it is no
  // number, and the same goes for one out of range such as "1e999". compare_bound then compares as
  // text.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// The item against one bound of an ordering test: numbers in the total
// order when both are numbers, else the lower-case label against the
// lower-case operand, byte by byte.
std::weak_ordering compare_bound(const Item& item, std::string_view lower_label, std::string_view bound) {
  // Numbers must not be compared as labels: 10 is above 9, yet "10" sorts below "9". The total
  // order also gives NaN a fixed place and puts -0 below +0. A number item with a bound such as
  // "abc" falls through to the text comparison.
  if (const double* n = item.if_number()) {
    if (const auto b = operand_number(bound)) return std::strong_order(*n, *b);
  }
  const int c = lower_label.compare(text::to_lower_full(bound));
  return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// Lowers both sides once, then applies the operator. Only Equal and NotEqual read * and ? as
// wildcards; the begins, ends and contains tests take them literally. Each negated operator is the
// exact opposite of its partner, so a label passes one of the two.
bool label_test(const PivotFilter::Label& f, const Item& item, std::string_view label) {
  const std::string l = text::to_lower_full(label);
  const std::string p = text::to_lower_full(f.value);
  switch (f.op) {
    case LabelOp::Equal: return wild(p, l);
    case LabelOp::NotEqual: return !wild(p, l);
    case LabelOp::BeginsWith: return l.starts_with(p);
    case LabelOp::NotBeginsWith: return !l.starts_with(p);
    case LabelOp::EndsWith: return l.ends_with(p);
    case LabelOp::NotEndsWith: return !l.ends_with(p);
    case LabelOp::Contains: return l.find(p) != std::string::npos;
    case LabelOp::NotContains: return l.find(p) == std::string::npos;
    case LabelOp::Greater: return compare_bound(item, l, f.value) > 0;
    case LabelOp::GreaterOrEqual: return compare_bound(item, l, f.value) >= 0;
    case LabelOp::Less: return compare_bound(item, l, f.value) < 0;
    case LabelOp::LessOrEqual: return compare_bound(item, l, f.value) <= 0;
    // The bounds are used as given, not put in order as value_ok does: for number items, 9 to 1
    // keeps nothing here and NotBetween keeps all. Each bound also chooses number or text
    // comparison for itself.
    case LabelOp::Between: return compare_bound(item, l, f.value) >= 0 && compare_bound(item, l, f.value2) <= 0;
    case LabelOp::NotBetween: return compare_bound(item, l, f.value) < 0 || compare_bound(item, l, f.value2) > 0;
  }
  return false;
}

// An item that is not a number fails whatever the operator, so NotEqual and NotBetween drop text
// and blanks too.
bool date_test(const PivotFilter::Date& f, const Item& item) {
  const double* n = item.if_number();
  if (!n) return false;
  // Flooring all three drops the time of day and makes each test one of whole days: 45000.75
  // equals 45000, and a range includes its entire last day.
  const double d = std::floor(*n), a = std::floor(f.value), b = std::floor(f.value2);
  switch (f.op) {
    case DateOp::Equal: return d == a;
    case DateOp::NotEqual: return d != a;
    case DateOp::Before: return d < a;
    case DateOp::After: return d > a;
    case DateOp::Between: return a <= d && d <= b;
    case DateOp::NotBetween: return d < a || d > b;
  }
  return false;
}

}  // namespace

// Stops at the first NaN or infinity. from_xml uses only success or failure and drops the message.
codec::json::Status check_filter_numbers(std::initializer_list<double> numbers) {
  for (double n : numbers)
    if (!std::isfinite(n)) return std::unexpected(codec::json::errors::custom("a filter number must be finite"));
  return {};
}

// Tries the label, date, value and top tables in turn. No name is in two tables, so the order does
// not affect the result. The type also decides which of the other arguments count; the rest are
// ignored.
std::optional<PivotFilter> PivotFilter::from_xml(std::string_view type, std::string_view text1,
                                                 std::string_view text2, double number1, double number2,
                                                 std::uint32_t data, bool bottom) {
  // A label filter takes only the two texts, so numbers that are not finite do not stop it.
  if (const auto op = find_type(kLabelTypes, type)) return Label{*op, std::string(text1), std::string(text2)};
  // A filter number that is not finite would be written in a form that
  // does not read back: such a filter is not built.
  if (const auto op = find_type(kDateTypes, type)) {
    if (!check_filter_numbers({number1, number2})) return std::nullopt;
    return Date{*op, number1, number2};
  }
  if (const auto op = find_type(kValueTypes, type)) {
    // Both numbers are checked even for operators with one bound, so a valueGreaterThan filter
    // needs a finite number2 as well.
    if (!check_filter_numbers({number1, number2})) return std::nullopt;
    return Value{*op, data, number1, number2};
  }
  if (const auto by = find_type(kTopTypes, type)) {
    // Only number1 is stored here, as the count, percentage or sum, so number2 is not checked.
    if (!check_filter_numbers({number1})) return std::nullopt;
    return Top{data, bottom, number1, *by};
  }
  return std::nullopt;
}

// Tests that need only the item itself. Value and top filters pass everything here, as they depend
// on aggregates: value_ok and top_keep decide those.
bool PivotFilter::label_ok(const Item& item, std::string_view label) const {
  if (const auto* l = std::get_if<Label>(this)) return label_test(*l, item, label);
  if (const auto* d = std::get_if<Date>(this)) return date_test(*d, item);
  return true;
}

// The counterpart of label_ok: filters of other kinds pass. Under a value filter an aggregate that
// is not a number fails, even for NotEqual and NotBetween.
bool PivotFilter::value_ok(const engine_formula::Value& aggregate) const noexcept {
  const auto* f = std::get_if<Value>(this);
  if (!f) return true;
  const double* n = aggregate.if_number();
  if (!n) return false;
  const double v = *n, a = f->value;
  // A NaN bound is left out when the bounds are put in order.
  double lo = f->value, hi = f->value2;
  // With bounds NaN and 5 both become 5; with 9 and 1 the swap below gives 1 to 9. If both are NaN
  // they stay so, and neither Between nor NotBetween accepts a value. The operators with one bound
  // use the unchanged first bound instead.
  if (std::isnan(lo)) lo = hi;
  if (std::isnan(hi)) hi = lo;
  if (hi < lo) std::swap(lo, hi);
  switch (f->op) {
    case ValueOp::Equal: return v == a;
    case ValueOp::NotEqual: return v != a;
    case ValueOp::Greater: return v > a;
    case ValueOp::GreaterOrEqual: return v >= a;
    case ValueOp::Less: return v < a;
    case ValueOp::LessOrEqual: return v <= a;
    case ValueOp::Between: return lo <= v && v <= hi;
    case ValueOp::NotBetween: return v < lo || v > hi;
  }
  return false;
}

// Only value and top filters refer to a data field. An empty result means the filter does not
// depend on one, which remap_data relies on.
std::optional<std::uint32_t> PivotFilter::data_field() const noexcept {
  if (const auto* v = std::get_if<Value>(this)) return v->data;
  if (const auto* t = std::get_if<Top>(this)) return t->data;
  return std::nullopt;
}

// Follows a change of the data fields, where data_map gives the new position for each old one.
// With the map 0, none, 1 a filter on field 2 moves to 1, and a filter on field 1 yields nothing,
// as its field is gone. Filters without a data field come back as they are.
std::optional<PivotFilter> PivotFilter::remap_data(std::span<const std::optional<std::uint32_t>> data_map) const {
  const auto d = data_field();
  if (!d) return *this;
  if (*d >= data_map.size() || !data_map[*d]) return std::nullopt;
  PivotFilter out = *this;
  if (auto* v = std::get_if<Value>(&out)) v->data = *data_map[*d];
  if (auto* t = std::get_if<Top>(&out)) t->data = *data_map[*d];
  return out;
}

// Matches the whole subject: * stands for any run, also an empty one, and ? for one character.
// Case counts, so label_test passes both sides in lower case. There is no escape character.
bool wild(std::string_view pattern, std::string_view subject) {
  namespace utf8 = text::utf8;
  std::u32string p, t;
  // Decoded to code points first, so that ? takes a whole character and not one byte of it.
  for (std::size_t i = 0; i < pattern.size();) p.push_back(utf8::next(pattern, i));
  for (std::size_t i = 0; i < subject.size();) t.push_back(utf8::next(subject, i));
  std::size_t pi = 0, ti = 0;
  std::size_t star = std::u32string::npos, star_t = 0;
  while (ti < t.size()) {
    // The star is tested before the literal match, so it stays a wildcard even where the subject
    // has a star. It takes nothing at first, and its place is noted for a retry.
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      star_t = ti;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (star != std::u32string::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "a*c" on "abcc" the star grows to "b", then to "bc", and the final c matches. Earlier
      // stars need no retry, since the last one can absorb whatever they would.
      pi = star + 1;
      ti = ++star_t;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

// Returns the kept items best first, not in the order of the candidates. Candidates without an
// aggregate are never kept.
std::vector<std::uint32_t> top_keep(std::span<const TopCandidate> candidates, bool bottom, TopBy by, double count) {
  std::vector<std::pair<std::uint32_t, double>> ranked;
  for (const auto& [item, aggregate] : candidates) {
    if (aggregate) ranked.emplace_back(item, *aggregate);
  }
  // The total order keeps the comparison valid for std::stable_sort even with NaN, and the stable
  // sort leaves equal aggregates in their incoming order.
  std::stable_sort(ranked.begin(), ranked.end(), [bottom](const auto& a, const auto& b) {
    return bottom ? std::strong_order(a.second, b.second) < 0 : std::strong_order(b.second, a.second) < 0;
  });
  std::vector<std::uint32_t> out;
  if (ranked.empty()) return out;
  std::size_t kept = 0;
  if (by == TopBy::Items) {
    // Held in double before it becomes a count: NaN and negatives keep none.
    const double want = std::ceil(count);
    // The size is compared before the cast because converting a double too large for the integer
    // type is undefined.
    const std::size_t n = !(want > 0) ? 0
                          : want >= static_cast<double>(ranked.size()) ? ranked.size()
                                                                       : static_cast<std::size_t>(want);
    if (n == 0) return out;
    // Ties with the last kept item stay too: 10, 8, 8, 5 with a count of 2 keeps three. A count of
    // 2.1 was rounded up to 3 before.
    kept = n;
    while (kept < ranked.size() && ranked[kept].second == ranked[n - 1].second) ++kept;
  } else {
    // Negative zero is the neutral start of a sum: adding only -0 leaves -0, where a start at +0
    // would give +0.
    double total = -0.0;
    for (const auto& r : ranked) total += r.second;
    const double threshold = by == TopBy::Percent ? count * total / 100 : count;
    // The best item is kept whatever the threshold; more follow until the running sum reaches it.
    // For 50, 30, 20 at 60 percent the threshold is 60, so 50 and 30 are kept.
    double running = ranked[0].second;
    kept = 1;
    while (kept < ranked.size() && !(running >= threshold)) running += ranked[kept++].second;
  }
  out.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) out.push_back(ranked[i].first);
  return out;
}

}  // namespace model_sheet::pivot

// Preparing conditional-format rules: the covered values of a rule, its
// thresholds and statistics, the duplicate counts, and the small tests the
// per-cell stage and the validation checks share (comparisons, date periods,
// value keys).
#include "model_sheet/condfmt/evaluate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "engine_formula/engine/column_writes.h"
#include "engine_formula/engine/sheet.h"

#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/date_serial.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace ef = engine_formula;
using ef::CellCoord;
using ef::CellRect;
using ef::Value;

namespace {

// The total order of doubles: -0 before +0 (no NaN reaches a cell).
bool total_less(double a, double b) noexcept {
  if (a < b) return true;
  if (b < a) return false;
  return std::signbit(a) && !std::signbit(b);
}

// A day number from a serial: its floor, cut to the signed 64-bit range;
// 0 for not-a-number.
std::int64_t day_of(double x) noexcept {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  if (f <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  if (f >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

// A number in decimal floating-point notation, white space around it
// ignored (inf and nan included; the caller refuses them).
std::optional<double> plain_number(std::string_view text) {
  text = ef::value::trim_unicode(text);
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  if (body.front() == '+') body.remove_prefix(1);
  double out = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), out);
  if (ec != std::errc() || end != body.data() + body.size()) {
    // from_chars refuses a value past the range; those are infinite here.
    if (ec == std::errc::result_out_of_range && end == body.data() + body.size()) {
      return body.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return std::nullopt;
  }
  return out;
}

}  // namespace

// ---- the shared tests -----------------------------------------------------------

namespace compare_op {
bool test(CompareOp op, const Value& v, const Value& a, const Value* b) {
  const auto va = ef::value::compare(v, a);
  if (!va) return false;
  const auto c = *va;
  switch (op) {
    case CompareOp::Equal:
      return c == 0;
    case CompareOp::NotEqual:
      return c != 0;
    case CompareOp::GreaterThan:
      return c > 0;
    case CompareOp::LessThan:
      return c < 0;
    case CompareOp::GreaterThanOrEqual:
      return !(c < 0);
    case CompareOp::LessThanOrEqual:
      return !(c > 0);
    case CompareOp::Between:
    case CompareOp::NotBetween: {
      if (!b) return false;
      const auto vb = ef::value::compare(v, *b);
      const auto ab = ef::value::compare(a, *b);
      if (!vb || !ab) return false;
      const bool in = *ab > 0 ? (*vb >= 0 && c <= 0) : (c >= 0 && *vb <= 0);
      return op == CompareOp::Between ? in : !in;
    }
  }
  return false;
}
}  // namespace compare_op

namespace time_period {
namespace {
std::optional<__int128> month_of(std::int64_t day) {
  const auto ymd = ef::value::serial::serial_to_ymd(static_cast<double>(day));
  if (!ymd) return std::nullopt;
  return static_cast<__int128>(ymd->year) * 12 + ymd->month;
}
}  // namespace

bool contains(TimePeriod period, std::int64_t day, std::int64_t today) {
  // Wide arithmetic: days at the ends of the 64-bit range must not wrap.
  const __int128 d = day, t = today;
  // The Sunday on or before today: day 1 is a Sunday; the remainder is
  // taken between 0 and 6 whatever the sign.
  __int128 r = (t - 1) % 7;
  if (r < 0) r += 7;
  const __int128 ws = t - r;
  switch (period) {
    case TimePeriod::Yesterday:
      return d == t - 1;
    case TimePeriod::Today:
      return d == t;
    case TimePeriod::Tomorrow:
      return d == t + 1;
    case TimePeriod::Last7Days:
      return t - 6 <= d && d <= t;
    case TimePeriod::LastWeek:
      return ws - 7 <= d && d < ws;
    case TimePeriod::ThisWeek:
      return ws <= d && d < ws + 7;
    case TimePeriod::NextWeek:
      return ws + 7 <= d && d < ws + 14;
    case TimePeriod::LastMonth:
    case TimePeriod::ThisMonth:
    case TimePeriod::NextMonth: {
      const auto md = month_of(day), mt = month_of(today);
      if (!md || !mt) return false;
      const int shift = period == TimePeriod::LastMonth ? -1 : period == TimePeriod::NextMonth ? 1 : 0;
      return *md == *mt + shift;
    }
  }
  return false;
}
}  // namespace time_period

std::size_t ValueKeyHash::operator()(const ValueKey& k) const noexcept {
  std::size_t h = std::hash<std::uint64_t>{}(k.bits) * 31 + static_cast<std::size_t>(k.kind);
  if (!k.text.empty()) h ^= std::hash<std::string>{}(k.text) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::optional<ValueKey> value_key(const Value& value) {
  const Value& v = value.scalar();
  ValueKey k;
  if (const double* x = v.if_number()) {
    k.kind = ValueKey::Kind::Number;
    k.bits = std::bit_cast<std::uint64_t>(*x == 0.0 ? 0.0 : *x);
    return k;
  }
  if (const std::string* t = v.if_text()) {
    k.kind = ValueKey::Kind::Text;
    k.text = ef::value::is_ascii(*t) ? ef::value::ascii_upper(*t) : ef::value::to_upper_full(*t);
    return k;
  }
  if (const bool* b = v.if_bool()) {
    k.kind = ValueKey::Kind::Bool;
    k.bits = *b ? 1 : 0;
    return k;
  }
  if (const ef::ErrorKind* e = v.if_error()) {
    k.kind = ValueKey::Kind::Error;
    k.text = std::string(ef::error_text(*e));
    return k;
  }
  return std::nullopt;
}

std::optional<double> number_of(const Value& v) {
  if (const double* x = v.if_number()) return *x;
  return std::nullopt;
}

// ---- numbers in order ---------------------------------------------------------------

void NumberList::ends() {
  if (lo_) return;
  const auto [lo, hi] = std::minmax_element(v_.begin(), v_.end(), total_less);
  lo_ = *lo;
  hi_ = *hi;
}

double NumberList::lowest() {
  if (sorted_) return v_.front();
  ends();
  return *lo_;
}

double NumberList::highest() {
  if (sorted_) return v_.back();
  ends();
  return *hi_;
}

double NumberList::at(std::size_t i) {
  if (sorted_) return v_[i];
  for (const Known& k : known_) {
    if (k.below <= i && i - k.below < k.equal) return k.x;
  }
  // Right above or right below a known number: the nearest on that side,
  // found by one pass.
  for (Known& k : known_) {
    if (i == k.below + k.equal) {
      if (!k.next) {
        std::optional<double> best;
        for (double x : v_) {
          if (total_less(k.x, x) && (!best || total_less(x, *best))) best = x;
        }
        k.next = best;
      }
      if (k.next) return *k.next;
    } else if (i + 1 == k.below) {
      if (!k.prev) {
        std::optional<double> best;
        for (double x : v_) {
          if (total_less(x, k.x) && (!best || total_less(*best, x))) best = x;
        }
        k.prev = best;
      }
      if (k.prev) return *k.prev;
    }
  }
  const double x = rank(i);
  learn(x);
  return x;
}

void NumberList::learn(double x) {
  // A rule asks a few positions (a scale's percentiles, a top 10's cutoff).
  constexpr std::size_t kKnownKept = 8;
  Known k{x, 0, 0, std::nullopt, std::nullopt};
  for (double y : v_) {
    if (total_less(y, x)) {
      ++k.below;
    } else if (!total_less(x, y)) {
      ++k.equal;
    }
  }
  if (known_.size() == kKnownKept) known_.erase(known_.begin());
  known_.push_back(k);
}

double NumberList::rank(std::size_t i) {
  // A rank near either end (a top 10) by one pass with a small heap, which
  // leaves the order as it is; others by selection.
  constexpr std::size_t kNearEnd = 256;
  const std::size_t n = v_.size();
  if (i < kNearEnd || n - i <= kNearEnd) {
    const bool low = i < kNearEnd;
    const std::size_t k = low ? i + 1 : n - i;
    // low: the k smallest in a max-heap; else the k largest in a min-heap.
    auto before = [low](double a, double b) { return low ? total_less(a, b) : total_less(b, a); };
    std::vector<double> heap;
    heap.reserve(k);
    for (double x : v_) {
      if (heap.size() < k) {
        heap.push_back(x);
        std::push_heap(heap.begin(), heap.end(), before);
      } else if (before(x, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), before);
        heap.back() = x;
        std::push_heap(heap.begin(), heap.end(), before);
      }
    }
    return heap.front();
  }
  std::nth_element(v_.begin(), v_.begin() + static_cast<std::ptrdiff_t>(i), v_.end(), total_less);
  return v_[i];
}

double NumberList::next_after(std::size_t i) {
  // at(i) made its number known, so position i + 1 is that number again or
  // the one right above it.
  return at(i + 1);
}

std::span<const double> NumberList::sorted() {
  if (!sorted_) {
    std::sort(v_.begin(), v_.end(), total_less);
    sorted_ = true;
    known_.clear();
  }
  return v_;
}

std::pair<double, double> NumberList::mean_and_deviation() {
  if (!moments_) {
    const std::span<const double> v = sorted();
    double sum = -0.0;
    for (double x : v) sum += x;
    const double n = static_cast<double>(v.size());
    const double mean = sum / n;
    double var = -0.0;
    for (double x : v) var += (x - mean) * (x - mean);
    moments_ = std::pair{mean, std::sqrt(var / n)};
  }
  return *moments_;
}

bool NumberList::replace(std::optional<double> before, std::optional<double> after) {
  auto same = [](double a, double b) { return !total_less(a, b) && !total_less(b, a); };
  if (before && after && same(*before, *after)) return true;
  if (sorted_) {
    // One entry moves: the order stays whole without sorting again.
    if (before) {
      const auto it = std::lower_bound(v_.begin(), v_.end(), *before, total_less);
      if (it == v_.end() || !same(*it, *before)) return false;
      v_.erase(it);
    }
    if (after) v_.insert(std::upper_bound(v_.begin(), v_.end(), *after, total_less), *after);
  } else {
    if (before) {
      const auto it = std::find_if(v_.begin(), v_.end(), [&](double x) { return same(x, *before); });
      if (it == v_.end()) return false;
      if (after) {
        *it = *after;
      } else {
        *it = v_.back();
        v_.pop_back();
      }
    } else if (after) {
      v_.push_back(*after);
    }
    // The ends: a new number past one moves it; taking an end out leaves it
    // to the next pass.
    if (v_.empty() || (before && lo_ && (same(*before, *lo_) || same(*before, *hi_)))) {
      lo_.reset();
      hi_.reset();
    }
    if (after && lo_) {
      if (total_less(*after, *lo_)) lo_ = after;
      if (total_less(*hi_, *after)) hi_ = after;
    }
    for (Known& k : known_) {
      if (before) {
        if (total_less(*before, k.x)) {
          --k.below;
          if (k.prev && same(*before, *k.prev)) k.prev.reset();
        } else if (total_less(k.x, *before)) {
          if (k.next && same(*before, *k.next)) k.next.reset();
        } else {
          --k.equal;
        }
      }
      if (after) {
        if (total_less(*after, k.x)) {
          ++k.below;
          if (k.prev && total_less(*k.prev, *after)) k.prev = after;
        } else if (total_less(k.x, *after)) {
          if (k.next && total_less(*after, *k.next)) k.next = after;
        } else {
          ++k.equal;
        }
      }
    }
  }
  moments_.reset();
  return true;
}

// ---- covered values -------------------------------------------------------------------

namespace {

// The non-empty cells of the rectangles, cut at the used range, in bulk
// reads: fn(rectangle's index, stored cell); the callback is inlined, for a
// million cells a rule may cover.
template <class Fn>
void visit_cells(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges, Fn&& fn) {
  const std::optional<ef::UsedRange> used = workbook.used_range(sheet);
  if (!used) return;
  std::array<ef::StoredValue, 1024> buffer;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const CellRect& r = ranges[k];
    const std::uint32_t r1 = std::min(r.r1, used->last_row), c1 = std::min(r.c1, used->last_col);
    if (r.r0 > r1 || r.c0 > c1) continue;
    const ef::RangeRef range(sheet, r.r0, r.c0, r1, c1);
    CellCoord from{sheet, r.r0, r.c0};
    while (std::size_t n = workbook.engine.read_stored(range, from, buffer)) {
      for (std::size_t i = 0; i < n; ++i) {
        if (!buffer[i].value->is_empty()) fn(k, buffer[i]);
      }
    }
  }
}

// The non-empty values of the rectangles' cells, the same way.
template <class Fn>
void visit_values(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges, Fn&& fn) {
  visit_cells(workbook, sheet, ranges, [&](std::size_t, const ef::StoredValue& s) { fn(*s.value); });
}

// About how many cells the rectangles cover inside the used range.
std::size_t covered_estimate(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges) {
  const std::optional<ef::UsedRange> used = workbook.used_range(sheet);
  if (!used) return 0;
  std::uint64_t n = 0;
  for (const CellRect& r : ranges) {
    const std::uint32_t r1 = std::min(r.r1, used->last_row), c1 = std::min(r.c1, used->last_col);
    if (r.r0 <= r1 && r.c0 <= c1) n += (std::uint64_t{r1} - r.r0 + 1) * (std::uint64_t{c1} - r.c0 + 1);
  }
  const ef::Sheet* cells = workbook.engine.sheet(sheet);
  return static_cast<std::size_t>(std::min<std::uint64_t>(n, cells ? cells->stored_count() : 0));
}

// A small open-addressing table from numbers' bits to counts: the numbers
// of the wanted cells, looked up once per covered number.
class NumberCounts {
 public:
  void reserve(std::size_t n) {
    std::size_t size = 16;
    shift_ = 60;
    while (size < n * 4) {
      size *= 2;
      --shift_;
    }
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }
  void add_key(std::uint64_t bits) {
    Slot& s = find(bits);
    s.used = true;
    s.bits = bits;
  }
  void count(std::uint64_t bits) {
    Slot& s = find(bits);
    if (s.used && s.n < UINT32_MAX) ++s.n;
  }
  std::optional<std::uint32_t> get(std::uint64_t bits) {
    Slot& s = find(bits);
    if (!s.used) return std::nullopt;
    return s.n;
  }
  bool empty() const noexcept { return slots_.empty(); }

 private:
  struct Slot {
    std::uint64_t bits = 0;
    std::uint32_t n = 0;
    bool used = false;
  };
  Slot& find(std::uint64_t bits) {
    // The top bits of the product: whole numbers' patterns end in long runs
    // of zeros, which the low bits keep.
    const std::uint64_t h = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL;
    std::size_t i = static_cast<std::size_t>(h >> shift_) & mask_;
    while (slots_[i].used && slots_[i].bits != bits) i = (i + 1) & mask_;
    return slots_[i];
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 60;
};

std::uint64_t number_bits(double x) { return std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x); }

// How often each value occurs among a rule's cells: numbers by their bits in
// ascending order, other values by their keys.
struct ValueCounts {
  std::vector<std::uint64_t> number_bits;  // distinct, ascending
  std::vector<std::uint32_t> number_counts;
  std::unordered_map<ValueKey, std::uint32_t, ValueKeyHash> others;

  std::uint32_t count(const ValueKey& key) const {
    if (key.kind == ValueKey::Kind::Number) {
      const auto it = std::lower_bound(number_bits.begin(), number_bits.end(), key.bits);
      if (it == number_bits.end() || *it != key.bits) return 0;
      return number_counts[static_cast<std::size_t>(it - number_bits.begin())];
    }
    const auto it = others.find(key);
    return it == others.end() ? 0 : it->second;
  }
  // One more or one fewer of a number; false where a count that reached
  // its ceiling (or one not there) cannot say.
  bool add_number(std::uint64_t bits, bool more) {
    const auto it = std::lower_bound(number_bits.begin(), number_bits.end(), bits);
    const auto i = static_cast<std::size_t>(it - number_bits.begin());
    const bool held = it != number_bits.end() && *it == bits;
    if (more) {
      if (!held) {
        number_bits.insert(it, bits);
        number_counts.insert(number_counts.begin() + static_cast<std::ptrdiff_t>(i), 1);
        return true;
      }
      if (number_counts[i] == UINT32_MAX) return false;
      ++number_counts[i];
      return true;
    }
    if (!held || number_counts[i] == UINT32_MAX) return false;
    if (--number_counts[i] == 0) {
      number_bits.erase(it);
      number_counts.erase(number_counts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }
  bool add_other(const ValueKey& key, bool more) {
    if (more) {
      std::uint32_t& n = others[key];
      if (n == UINT32_MAX) return false;
      ++n;
      return true;
    }
    const auto it = others.find(key);
    if (it == others.end() || it->second == UINT32_MAX) return false;
    if (--it->second == 0) others.erase(it);
    return true;
  }
};

// Where the covered cells stood when they were gathered, so that the few
// written since can be taken out of what was gathered and put in again with
// their new values: each non-empty cell in the order visited (rectangle,
// row, column) with its number, or for another value the key it was
// counted under once values were counted.
struct CellRecord {
  std::vector<std::uint64_t> at;  // ascending
  std::vector<double> number;     // NaN for a value that is not a number (no NaN reaches a cell)
  std::unordered_map<std::uint64_t, ValueKey> keys;
  bool keyed = false;
  bool whole = true;  // every cell had a place that fits the packing

  static std::uint64_t place(std::size_t rect, std::uint32_t row, std::uint32_t col) noexcept {
    return (std::uint64_t{rect} << 34) | (std::uint64_t{row} << 14) | col;
  }
  void add(std::size_t rect, const ef::StoredValue& s, const double* n) {
    if (s.row >= (1u << 20) || s.col >= (1u << 14) || rect >= (std::size_t{1} << 30)) whole = false;
    at.push_back(place(rect, s.row, s.col));
    number.push_back(n ? *n : std::numeric_limits<double>::quiet_NaN());
    if (keyed && !n) {
      if (auto key = value_key(*s.value)) keys.emplace(at.back(), std::move(*key));
    }
  }
};

// The counts of the values of the rectangles' cells; `record`, when given,
// made anew beside them with the counted keys.
ValueCounts count_values(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges,
                         std::optional<CellRecord>* record = nullptr) {
  ValueCounts out;
  std::vector<std::uint64_t> bits;
  const std::size_t estimate = covered_estimate(workbook, sheet, ranges);
  bits.reserve(estimate);
  if (record) {
    record->emplace();
    (*record)->keyed = true;
    (*record)->at.reserve(estimate);
    (*record)->number.reserve(estimate);
  }
  visit_cells(workbook, sheet, ranges, [&](std::size_t rect, const ef::StoredValue& s) {
    const Value& x = *s.value;
    const double* n = x.if_number();
    if (record) (*record)->add(rect, s, n);
    if (n) {
      bits.push_back(number_bits(*n));
      return;
    }
    auto key = value_key(x);
    if (!key) return;
    std::uint32_t& c = out.others[std::move(*key)];
    if (c < UINT32_MAX) ++c;
  });
  std::sort(bits.begin(), bits.end());
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t j = i;
    while (j < bits.size() && bits[j] == bits[i]) ++j;
    out.number_bits.push_back(bits[i]);
    out.number_counts.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(j - i, UINT32_MAX)));
    i = j;
  }
  return out;
}

// What rules gather from the cells of one list of rectangles, each part when
// first asked: their numbers (with the ranks and statistics asked of them)
// and the counts of their values; a kept one also records the cells they
// came from.
struct Gathered {
  bool kept = false;  // whether later requests may find it
  std::optional<NumberList> numbers;
  std::optional<ValueCounts> counts;
  std::optional<CellRecord> record;
};

NumberList& numbers_of(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges, Gathered& g) {
  if (!g.numbers) {
    std::vector<double> v;
    const std::size_t estimate = covered_estimate(workbook, sheet, ranges);
    v.reserve(estimate);
    CellRecord* record = nullptr;
    if (g.kept && !g.record) {
      record = &g.record.emplace();
      record->at.reserve(estimate);
      record->number.reserve(estimate);
    }
    visit_cells(workbook, sheet, ranges, [&](std::size_t rect, const ef::StoredValue& s) {
      const double* n = s.value->if_number();
      if (n) v.push_back(*n);
      if (record) record->add(rect, s, n);
    });
    g.numbers.emplace(std::move(v));
  }
  return *g.numbers;
}

ValueCounts& counts_of(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges, Gathered& g) {
  if (!g.counts) {
    // The record made again with the keys counted, unless it has them.
    const bool record = g.kept && !(g.record && g.record->keyed);
    g.counts = count_values(workbook, sheet, ranges, record ? &g.record : nullptr);
  }
  return *g.counts;
}

// A gathering kept between requests: it serves while the sheet's used range
// and the stamp of every line the rectangles cover there are unchanged, or
// once brought up to the cells written since. Stamps are unique in the
// process and move with every stored or computed value of their line, so
// equal stamps mean equal cells. A few are kept, the last used first.
struct KeptCells {
  ef::SheetId sheet;
  std::vector<CellRect> ranges;
  ef::UsedRange used;
  std::vector<std::uint64_t> stamps;
  std::shared_ptr<Gathered> gathered;
};
constexpr std::size_t kKeptSets = 8;
thread_local std::vector<KeptCells> t_kept;

// One line a rectangle covers: a column or a row.
struct Line {
  bool column = true;
  std::uint32_t index = 0;
};

// The lines the rectangles cover inside the used range: a rectangle's
// columns when it is at most as wide as tall, else its rows. None when they
// are too many to check on every request.
std::optional<std::vector<Line>> covered_lines(std::span<const CellRect> ranges, const ef::UsedRange& used) {
  constexpr std::uint64_t kMaxLines = 4096;
  std::vector<Line> out;
  for (const CellRect& r : ranges) {
    const std::uint32_t r1 = std::min(r.r1, used.last_row), c1 = std::min(r.c1, used.last_col);
    if (r.r0 > r1 || r.c0 > c1) continue;
    const std::uint64_t rows = std::uint64_t{r1} - r.r0 + 1, cols = std::uint64_t{c1} - r.c0 + 1;
    const bool by_cols = cols <= rows;
    const std::uint64_t lines = by_cols ? cols : rows;
    if (out.size() + lines > kMaxLines) return std::nullopt;
    for (std::uint64_t i = 0; i < lines; ++i) {
      out.push_back(Line{by_cols, static_cast<std::uint32_t>((by_cols ? r.c0 : r.r0) + i)});
    }
  }
  return out;
}

// The stamps of the lines; none when a line has no stamp (the engine is
// inside a batch).
std::optional<std::vector<std::uint64_t>> line_stamps(const Workbook& workbook, ef::SheetId sheet,
                                                      std::span<const Line> lines) {
  std::vector<std::uint64_t> out;
  out.reserve(lines.size());
  for (const Line& line : lines) {
    const std::optional<std::uint64_t> stamp =
        line.column ? workbook.engine.column_stamp(sheet, line.index) : workbook.engine.row_stamp(sheet, line.index);
    if (!stamp) return std::nullopt;
    out.push_back(*stamp);
  }
  return out;
}

// Brings a kept gathering to the present values of the few cells written
// in its lines since their stamps were `was`: each cell's old number and
// key taken out, the new ones put in. False when the writes are not all
// known or too many to follow one by one; the gathering is then half
// changed and must be made again.
bool follow(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges, const ef::UsedRange& used,
            std::span<const Line> lines, std::span<const std::uint64_t> was, std::span<const std::uint64_t> now,
            Gathered& g) {
  // Past this many, each taken out by a pass of its own costs about what
  // gathering again does.
  constexpr std::size_t kMostCells = 32;
  if (!g.record) return !g.numbers && !g.counts;
  CellRecord& record = *g.record;
  if (!record.whole || (g.counts && !record.keyed)) return false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (was[i] == now[i]) continue;
    const Line& line = lines[i];
    const auto written = line.column ? ef::engine::rows_written(workbook.engine, sheet, line.index, was[i], now[i])
                                     : ef::engine::columns_written(workbook.engine, sheet, line.index, was[i], now[i]);
    if (!written) return false;
    for (const std::uint32_t x : *written) {
      cells.emplace_back(line.column ? x : line.index, line.column ? line.index : x);
    }
    if (cells.size() > kMostCells * 4) return false;
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  if (cells.size() > kMostCells) return false;
  for (const auto& [row, col] : cells) {
    std::array<ef::StoredValue, 1> one;
    const ef::RangeRef at(sheet, row, col, row, col);
    CellCoord from{sheet, row, col};
    const Value* now_value = workbook.engine.read_stored(at, from, one) ? one[0].value : nullptr;
    if (now_value && now_value->is_empty()) now_value = nullptr;
    const double* now_number = now_value ? now_value->if_number() : nullptr;
    std::optional<ValueKey> now_key;
    if (now_value && !now_number && record.keyed) now_key = value_key(*now_value);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      const CellRect& r = ranges[k];
      if (row < r.r0 || row > std::min(r.r1, used.last_row) || col < r.c0 || col > std::min(r.c1, used.last_col)) {
        continue;
      }
      const std::uint64_t place = CellRecord::place(k, row, col);
      const auto it = std::lower_bound(record.at.begin(), record.at.end(), place);
      const auto i = static_cast<std::size_t>(it - record.at.begin());
      const bool held = it != record.at.end() && *it == place;
      std::optional<double> was_number;
      std::optional<ValueKey> was_key;
      if (held && !std::isnan(record.number[i])) was_number = record.number[i];
      if (held && std::isnan(record.number[i]) && record.keyed) {
        if (const auto key = record.keys.find(place); key != record.keys.end()) was_key = key->second;
      }
      if (g.numbers) {
        const std::optional<double> n = now_number ? std::optional<double>(*now_number) : std::nullopt;
        if (!g.numbers->replace(was_number, n)) return false;
      }
      if (g.counts) {
        ValueCounts& c = *g.counts;
        if (was_number && !c.add_number(number_bits(*was_number), false)) return false;
        if (was_key && !c.add_other(*was_key, false)) return false;
        if (now_number && !c.add_number(number_bits(*now_number), true)) return false;
        if (now_key && !c.add_other(*now_key, true)) return false;
      }
      record.keys.erase(place);
      if (now_key) record.keys.emplace(place, *now_key);
      const double stored = now_number ? *now_number : std::numeric_limits<double>::quiet_NaN();
      if (held && now_value) {
        record.number[i] = stored;
      } else if (held) {
        record.at.erase(it);
        record.number.erase(record.number.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (now_value) {
        record.at.insert(it, place);
        record.number.insert(record.number.begin() + static_cast<std::ptrdiff_t>(i), stored);
      }
    }
  }
  return true;
}

// The kept gathering for the rectangles, brought up to date when it can
// be, or a new one (kept when it can be checked later).
std::shared_ptr<Gathered> gathered_for(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges) {
  const std::optional<ef::UsedRange> used = workbook.used_range(sheet);
  if (!used) return std::make_shared<Gathered>();
  const std::optional<std::vector<Line>> lines = covered_lines(ranges, *used);
  std::optional<std::vector<std::uint64_t>> stamps;
  if (lines) stamps = line_stamps(workbook, sheet, *lines);
  if (!stamps) return std::make_shared<Gathered>();
  for (std::size_t i = 0; i < t_kept.size();) {
    KeptCells& k = t_kept[i];
    if (k.sheet != sheet || k.used != *used || k.stamps.size() != stamps->size() ||
        !std::ranges::equal(k.ranges, ranges)) {
      ++i;
      continue;
    }
    if (k.stamps != *stamps) {
      if (!follow(workbook, sheet, ranges, *used, *lines, k.stamps, *stamps, *k.gathered)) {
        t_kept.erase(t_kept.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      k.stamps = *stamps;
    }
    std::rotate(t_kept.begin(), t_kept.begin() + static_cast<std::ptrdiff_t>(i),
                t_kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return t_kept.front().gathered;
  }
  auto gathered = std::make_shared<Gathered>();
  gathered->kept = true;
  if (t_kept.size() >= kKeptSets) t_kept.pop_back();
  t_kept.insert(t_kept.begin(), KeptCells{sheet, std::vector<CellRect>(ranges.begin(), ranges.end()), *used,
                                          std::move(*stamps), gathered});
  return gathered;
}

}  // namespace

void forget_kept_rule_cells() noexcept { t_kept.clear(); }

void Evaluator::for_each_value(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges,
                               const std::function<void(const Value&)>& fn) {
  visit_values(workbook, sheet, ranges, fn);
}

std::vector<Value> Evaluator::values(const Workbook& workbook, ef::SheetId sheet, std::span<const CellRect> ranges) {
  std::vector<Value> out;
  for_each_value(workbook, sheet, ranges, [&](const Value& v) { out.push_back(v); });
  return out;
}

// ---- thresholds -------------------------------------------------------------------------

Value Evaluator::eval_at(const ef::Expr& formula, std::int64_t dr, std::int64_t dc, const CellCoord& cell) const {
  const ef::EvalContext ctx{workbook_.engine, workbook_.engine.registry(), ef::eval::default_now, cell};
  if (dr == 0 && dc == 0) return ef::eval::evaluate(formula, ctx);
  return ef::eval::evaluate(ef::transform::offset_relative(formula, dr, dc), ctx);
}

std::optional<double> Evaluator::threshold(const CfValue& value, NumberList& numbers, const CellCoord& anchor) const {
  if (numbers.empty()) return std::nullopt;
  // The number of a threshold's text: a plain number, else a formula's
  // result evaluated at the anchor.
  auto number = [&](const std::string& text) -> std::optional<double> {
    if (auto n = plain_number(text)) return n;
    auto expr = rules::parse_formula(text);
    if (!expr) return std::nullopt;
    const auto n = ef::value::to_number(eval_at(*expr, 0, 0, anchor));
    if (!n) return std::nullopt;
    return *n;
  };
  // Not-a-number and infinite thresholds have no value: they would give no
  // rank and no colour or position.
  auto finite = [](std::optional<double> x) -> std::optional<double> {
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
  };
  return std::visit(
      [&]<class K>(const K& k) -> std::optional<double> {
        if constexpr (std::is_same_v<K, CfValue::Min>) {
          return numbers.lowest();
        } else if constexpr (std::is_same_v<K, CfValue::Max>) {
          return numbers.highest();
        } else if constexpr (std::is_same_v<K, CfValue::AutoMin>) {
          return std::min(numbers.lowest(), 0.0);
        } else if constexpr (std::is_same_v<K, CfValue::AutoMax>) {
          return std::max(numbers.highest(), 0.0);
        } else if constexpr (std::is_same_v<K, CfValue::Percent>) {
          const auto p = finite(number(k.text));
          if (!p) return std::nullopt;
          const double lo = numbers.lowest(), hi = numbers.highest();
          return finite(lo + (hi - lo) * (*p / 100.0));
        } else if constexpr (std::is_same_v<K, CfValue::Percentile>) {
          const auto p = finite(number(k.text));
          if (!p) return std::nullopt;
          const double f = std::clamp(*p / 100.0, 0.0, 1.0);
          const std::size_t n = numbers.size();
          const double l = static_cast<double>(n - 1) * f;
          const auto i = static_cast<std::size_t>(std::floor(l));  // 0 <= l <= n - 1
          const std::size_t j = std::min(i + 1, n - 1);
          const double vi = numbers.at(i), vj = j == i ? vi : numbers.next_after(i);
          return finite(vi + (vj - vi) * (l - static_cast<double>(i)));
        } else {
          return finite(number(k.text));
        }
      },
      value.value);
}

// ---- preparing ------------------------------------------------------------------------------

bool Prepared::limited_to_used() const noexcept {
  if (std::holds_alternative<Comparison>(form) || std::holds_alternative<Expression>(form)) return false;
  if (const auto* b = std::get_if<Blanks>(&form)) return !b->contains;
  if (const auto* t = std::get_if<TextTest>(&form)) return !(t->test == 1 || t->text.empty());
  return true;
}

Prepared Evaluator::prepare(const CfRule& rule, std::span<const CellRect> wanted) const {
  Prepared out;
  const auto anchor = rules::anchor(rule.ranges);
  if (!anchor) return out;
  const CellCoord at{sheet_, anchor->first, anchor->second};

  std::shared_ptr<Gathered> gathered;  // found when first needed
  auto kept = [&]() -> Gathered& {
    if (!gathered) gathered = gathered_for(workbook_, sheet_, rule.ranges);
    return *gathered;
  };
  auto numbers = [&]() -> NumberList& { return numbers_of(workbook_, sheet_, rule.ranges, kept()); };
  auto lower = [](const std::string& t) {
    return ef::value::is_ascii(t) ? ef::value::ascii_lower(t) : ef::value::to_lower_full(t);
  };

  std::visit(
      [&]<class K>(const K& k) {
        using CK = CfKind;
        if constexpr (std::is_same_v<K, CK::CellIs>) {
          Prepared::Comparison c;
          c.op = k.op;
          for (const std::string& f : k.formulas) {
            auto e = rules::parse_formula(f);
            if (!e) return;
            c.operands.push_back(std::move(*e));
          }
          out.form = std::move(c);
        } else if constexpr (std::is_same_v<K, CK::Expression>) {
          auto e = rules::parse_formula(k.formula);
          if (!e) return;
          out.form = Prepared::Expression{std::move(*e)};
        } else if constexpr (std::is_same_v<K, CK::ContainsText>) {
          out.form = Prepared::TextTest{lower(k.text), 0};
        } else if constexpr (std::is_same_v<K, CK::NotContainsText>) {
          out.form = Prepared::TextTest{lower(k.text), 1};
        } else if constexpr (std::is_same_v<K, CK::BeginsWith>) {
          out.form = Prepared::TextTest{lower(k.text), 2};
        } else if constexpr (std::is_same_v<K, CK::EndsWith>) {
          out.form = Prepared::TextTest{lower(k.text), 3};
        } else if constexpr (std::is_same_v<K, CK::ContainsBlanks>) {
          out.form = Prepared::Blanks{true};
        } else if constexpr (std::is_same_v<K, CK::NotContainsBlanks>) {
          out.form = Prepared::Blanks{false};
        } else if constexpr (std::is_same_v<K, CK::ContainsErrors>) {
          out.form = Prepared::Errors{true};
        } else if constexpr (std::is_same_v<K, CK::NotContainsErrors>) {
          out.form = Prepared::Errors{false};
        } else if constexpr (std::is_same_v<K, CK::TimePeriod>) {
          out.form = Prepared::Period{day_of(ef::eval::default_now()), k.period};
        } else if constexpr (std::is_same_v<K, CK::DuplicateValues> || std::is_same_v<K, CK::UniqueValues>) {
          Prepared::Counts c;
          c.duplicates = std::is_same_v<K, CK::DuplicateValues>;
          const bool only_wanted = !wanted.empty();
          if (only_wanted && kept().kept) {
            // Every value of the rule's cells counted once, kept for later
            // requests; the wanted cells' keys looked up in it.
            const ValueCounts& counts = counts_of(workbook_, sheet_, rule.ranges, kept());
            visit_values(workbook_, sheet_, wanted, [&](const Value& x) {
              auto key = value_key(x);
              if (!key) return;
              auto [it, added] = c.counts.try_emplace(std::move(*key), 0);
              if (added) it->second = counts.count(it->first);
            });
          } else if (only_wanted) {
            // The keys the wanted cells hold, counted from 0 below; their
            // numbers also in a flat table, the common case of a long scan.
            std::vector<std::uint64_t> numbers_wanted;
            visit_values(workbook_, sheet_, wanted, [&](const Value& x) {
              if (const double* n = x.scalar().if_number()) numbers_wanted.push_back(number_bits(*n));
              if (auto key = value_key(x)) c.counts.emplace(std::move(*key), 0);
            });
            if (c.counts.empty()) {
              out.form = std::move(c);
              return;
            }
            NumberCounts flat;
            flat.reserve(numbers_wanted.size());
            for (std::uint64_t b : numbers_wanted) flat.add_key(b);
            const bool other_kinds = c.counts.size() > numbers_wanted.size() ||
                                     std::any_of(c.counts.begin(), c.counts.end(), [](const auto& e) {
                                       return e.first.kind != ValueKey::Kind::Number;
                                     });
            visit_values(workbook_, sheet_, rule.ranges, [&](const Value& x) {
              if (const double* n = x.if_number()) {
                if (!numbers_wanted.empty()) flat.count(number_bits(*n));
                return;
              }
              if (!other_kinds) return;
              auto key = value_key(x);
              if (!key) return;
              auto it = c.counts.find(*key);
              if (it != c.counts.end() && it->second < UINT32_MAX) ++it->second;
            });
            for (auto& [key, n] : c.counts) {
              if (key.kind == ValueKey::Kind::Number) n = flat.get(key.bits).value_or(0);
            }
          } else {
            visit_values(workbook_, sheet_, rule.ranges, [&](const Value& x) {
              auto key = value_key(x);
              if (!key) return;
              std::uint32_t& n = c.counts[std::move(*key)];
              if (n < UINT32_MAX) ++n;
            });
          }
          out.form = std::move(c);
        } else if constexpr (std::is_same_v<K, CK::Top10>) {
          NumberList& v = numbers();
          const std::size_t n = v.size();
          if (n == 0) return;
          std::size_t rank = k.rank;
          if (k.percent) {
            const double f = std::floor(static_cast<double>(k.rank) * static_cast<double>(n) / 100.0);
            rank = f < 1.0 ? 1 : f >= static_cast<double>(n) ? n : static_cast<std::size_t>(f);
          }
          rank = std::clamp<std::size_t>(rank, 1, n);
          const double cutoff = k.bottom ? v.at(rank - 1) : v.at(n - rank);
          out.form = Prepared::Top{cutoff, !k.bottom};
        } else if constexpr (std::is_same_v<K, CK::AboveAverage>) {
          NumberList& list = numbers();
          if (list.empty()) return;
          const auto [mean, sigma] = list.mean_and_deviation();
          double limit = mean;
          if (k.std_dev) {
            const double d = static_cast<double>(*k.std_dev);
            limit = k.above ? mean + d * sigma : mean - d * sigma;
          }
          out.form = Prepared::Average{limit, k.above, k.equal};
        } else if constexpr (std::is_same_v<K, CK::DataBar>) {
          NumberList& v = numbers();
          const auto lo = threshold(k.min, v, at);
          const auto hi = lo ? threshold(k.max, v, at) : std::nullopt;
          if (!lo || !hi) return;
          BarSpec s;
          s.border = k.border;
          s.negative_color = k.negative_color;
          s.negative_border = k.negative_border;
          s.axis_color = k.axis_color;
          s.color = k.color;
          s.lower = *lo;
          s.upper = *hi;
          s.shortest = k.min_length / 100.0;
          s.longest = k.max_length / 100.0;
          s.axis = k.axis;
          s.direction = k.direction;
          s.show_value = k.show_value;
          s.gradient = k.gradient;
          out.form = Prepared::Bar{std::move(s)};
        } else if constexpr (std::is_same_v<K, CK::ColorScale>) {
          if (k.points.empty()) return;
          NumberList& v = numbers();
          Prepared::Scale s;
          for (const ColorPoint& p : k.points) {
            const auto t = threshold(p.value, v, at);
            if (!t) return;
            s.points.emplace_back(*t, p.color);
          }
          out.form = std::move(s);
        } else if constexpr (std::is_same_v<K, CK::IconSet>) {
          if (k.thresholds.empty()) return;  // no icon to choose
          NumberList& v = numbers();
          Prepared::Icons s;
          for (const CfValue& t : k.thresholds) {
            const auto x = threshold(t, v, at);
            if (!x) return;
            s.thresholds.push_back(*x);
          }
          s.greater = k.greater;
          s.reverse = k.reverse;
          s.show_value = k.show_value;
          s.set = k.set;
          out.form = std::move(s);
        }
      },
      static_cast<const CfKind::variant&>(rule.kind));
  return out;
}

}  // namespace model_sheet

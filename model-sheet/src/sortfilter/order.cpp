// The ordering of cell values in sorts and sorted lists: a cell's key under
// one sort level, the comparison of texts and of keys, and the stable order
// of a range's lines.
#include "model_sheet/sortfilter/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <unicode/uchar.h>

#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"

namespace model_sheet::sortfilter {
namespace {

namespace ev = engine_formula::value;
using engine_formula::Value;

char lower_ascii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Byte order of UTF-8 is code point order.
std::weak_ordering compare_bytes(std::string_view a, std::string_view b) noexcept {
  const int c = a.compare(b);
  return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// The lower-cased texts compared, ASCII byte by byte until a character that
// is not ASCII; from there (a character boundary, the parts before it equal)
// through the full mapping. A lower-case mapping is never empty, so a text
// whose ASCII start is a proper prefix of the other's comes first whatever
// follows.
std::weak_ordering compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80)
      return compare_bytes(ev::to_lower_full(a.substr(i)), ev::to_lower_full(b.substr(i)));
    const auto lx = static_cast<unsigned char>(lower_ascii(static_cast<char>(x)));
    const auto ly = static_cast<unsigned char>(lower_ascii(static_cast<char>(y)));
    if (lx != ly) return lx < ly ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  return a.size() <=> b.size();
}

// The first position where one text has a lower-case character and the
// other an upper-case one decides, lower case first.
std::weak_ordering compare_case(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<UChar32>(ev::utf8::next(a, i));
    const auto y = static_cast<UChar32>(ev::utf8::next(b, j));
    const bool xl = u_islower(x), xu = u_isupper(x), yl = u_islower(y), yu = u_isupper(y);
    if (xl && yu) return std::weak_ordering::less;
    if (xu && yl) return std::weak_ordering::greater;
  }
  return std::weak_ordering::equivalent;
}

std::weak_ordering reversed(std::weak_ordering o) noexcept { return 0 <=> o; }

template <class T>
std::weak_ordering by_value(const T& a, const T& b) noexcept {
  return a < b ? std::weak_ordering::less : b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

}  // namespace

SortValue SortValue::of(const Value& value, SortKind kind) {
  const Value& v = value.scalar();
  if (v.is_empty()) return Blank{};
  if (const double* n = v.if_number()) {
    if (kind == SortKind::Text) return Text{ev::format_general(*n)};
    return Number{*n};
  }
  if (const std::string* s = v.if_text()) {
    if (kind == SortKind::Numbers)
      if (const auto n = ev::parse_number_text(*s)) return Number{*n};
    return Text{*s};
  }
  if (const bool* b = v.if_bool()) return Bool{*b};
  return Error{};
}

SortValue value_key(const SortKey& key, const Value& value) {
  if (key.custom_list && !key.custom_list->empty()) {
    const Value& v = value.scalar();
    if (!v.is_error()) {
      if (auto text = ev::to_text(v)) {
        const std::string lower = ev::to_lower_full(*text);
        const std::vector<std::string>& list = *key.custom_list;
        for (std::size_t p = 0; p < list.size(); ++p)
          if (ev::to_lower_full(list[p]) == lower) return SortValue::Listed{static_cast<std::uint32_t>(p)};
      }
    }
  }
  return SortValue::of(value, key.kind);
}

std::weak_ordering compare_text(std::string_view a, std::string_view b, bool case_sensitive) {
  const std::weak_ordering folded = compare_folded(a, b);
  if (folded != 0 || !case_sensitive || a.empty()) return folded;
  return compare_case(a, b);
}

std::weak_ordering compare_for_sort(const SortValue& a, const SortValue& b, bool ascending,
                                    bool case_sensitive) {
  const bool a_blank = std::holds_alternative<SortValue::Blank>(a);
  const bool b_blank = std::holds_alternative<SortValue::Blank>(b);
  if (a_blank) return b_blank ? std::weak_ordering::equivalent : std::weak_ordering::greater;
  if (b_blank) return std::weak_ordering::less;
  std::weak_ordering o = std::weak_ordering::equivalent;
  if (a.index() != b.index()) {
    o = a.index() < b.index() ? std::weak_ordering::less : std::weak_ordering::greater;
  } else if (const auto* x = std::get_if<SortValue::Listed>(&a)) {
    o = by_value(x->position, std::get<SortValue::Listed>(b).position);
  } else if (const auto* x = std::get_if<SortValue::Number>(&a)) {
    o = by_value(x->value, std::get<SortValue::Number>(b).value);  // NaN: neither less
  } else if (const auto* x = std::get_if<SortValue::Text>(&a)) {
    o = compare_text(x->text, std::get<SortValue::Text>(b).text, case_sensitive);
  } else if (const auto* x = std::get_if<SortValue::Bool>(&a)) {
    o = by_value(x->value, std::get<SortValue::Bool>(b).value);
  }
  return ascending ? o : reversed(o);
}

namespace {

// A key value reduced to what compare_for_sort reads of it: its kind and
// one number ordered as the values of that kind are (a number's bits made
// monotonic, -0 as 0; a text's rank among the column's texts by their
// lower-cased form; a list position; a boolean), and for texts the text
// itself for the case tie-break. Comparing codes answers exactly as
// compare_for_sort does for every pair, so the stable sort makes the same
// moves; only numbers that do not compare (NaN) need the values themselves.
struct KeyCode {
  std::uint64_t v = 0;
  std::uint32_t kind = 0;  // the SortValue alternative
  const std::string* text = nullptr;
};

constexpr std::uint32_t kBlank = 5;
static_assert(std::is_same_v<std::variant_alternative_t<kBlank, SortValue::variant>, SortValue::Blank>);

std::uint64_t number_bits(double d) {
  if (d == 0) d = 0;  // -0 compares equal to 0
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The lines of a key matrix as the ordering reads them: how many there are
// and each one's values, from a list of rows or from one flat list.
struct NestedRows {
  const KeyMatrix& m;
  std::size_t size() const noexcept { return m.size(); }
  std::span<const SortValue> operator[](std::size_t i) const noexcept { return m[i]; }
};
struct FlatRows {
  std::span<const SortValue> values;
  std::size_t n_keys;
  std::size_t size() const noexcept { return n_keys == 0 ? 0 : values.size() / n_keys; }
  std::span<const SortValue> operator[](std::size_t i) const noexcept { return values.subspan(i * n_keys, n_keys); }
};

// The codes of one key column; false when a number does not compare.
template <class Rows>
bool code_column(const Rows& matrix, std::size_t k, std::size_t n_keys, std::vector<KeyCode>& codes) {
  std::unordered_map<std::string_view, std::uint32_t> distinct;
  std::vector<const std::string*> texts;
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    if (k >= matrix[i].size()) continue;
    const SortValue& value = matrix[i][k];
    KeyCode& c = codes[i * n_keys + k];
    c.kind = static_cast<std::uint32_t>(value.index());
    if (const auto* x = std::get_if<SortValue::Number>(&value)) {
      if (std::isnan(x->value)) return false;
      c.v = number_bits(x->value);
    } else if (const auto* x = std::get_if<SortValue::Text>(&value)) {
      const auto [it, fresh] = distinct.try_emplace(x->text, static_cast<std::uint32_t>(texts.size()));
      if (fresh) texts.push_back(&x->text);
      c.v = it->second;
      c.text = &x->text;
    } else if (const auto* x = std::get_if<SortValue::Listed>(&value)) {
      c.v = x->position;
    } else if (const auto* x = std::get_if<SortValue::Bool>(&value)) {
      c.v = x->value ? 1 : 0;
    }
  }
  if (texts.empty()) return true;
  // Ranks of the distinct texts under the folded comparison, equal texts
  // sharing one.
  std::vector<std::uint32_t> by_fold(texts.size());
  std::iota(by_fold.begin(), by_fold.end(), 0u);
  std::sort(by_fold.begin(), by_fold.end(),
            [&](std::uint32_t a, std::uint32_t b) { return compare_folded(*texts[a], *texts[b]) < 0; });
  std::vector<std::uint32_t> rank(texts.size());
  std::uint32_t r = 0;
  for (std::size_t i = 0; i < by_fold.size(); ++i) {
    if (i > 0 && compare_folded(*texts[by_fold[i - 1]], *texts[by_fold[i]]) != 0) ++r;
    rank[by_fold[i]] = r;
  }
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    KeyCode& c = codes[i * n_keys + k];
    if (c.text) c.v = rank[c.v];
  }
  return true;
}

std::weak_ordering compare_codes(const KeyCode& a, const KeyCode& b, bool ascending, bool case_sensitive) {
  if (a.kind == kBlank) return b.kind == kBlank ? std::weak_ordering::equivalent : std::weak_ordering::greater;
  if (b.kind == kBlank) return std::weak_ordering::less;
  std::weak_ordering o = std::weak_ordering::equivalent;
  if (a.kind != b.kind) {
    o = a.kind < b.kind ? std::weak_ordering::less : std::weak_ordering::greater;
  } else if (a.v != b.v) {
    o = a.v < b.v ? std::weak_ordering::less : std::weak_ordering::greater;
  } else if (a.text && case_sensitive && !a.text->empty()) {
    o = compare_case(*a.text, *b.text);
  }
  return ascending ? o : reversed(o);
}

// From this many lines on, coded keys whose every column holds one kind of
// value (blanks aside) are ordered by counting passes, which touch each
// line a few times instead of some twenty times as the merges do.
constexpr std::size_t kCountingFrom = 256;

// Key k of every line as one unsigned number in the order compare_codes
// gives it (descending as its complement, blanks last either way); false
// when the column mixes kinds or a tie would need the texts' case.
bool counted_column(const std::vector<KeyCode>& codes, std::size_t n_keys, std::size_t k, bool ascending,
                    bool case_sensitive, std::vector<std::uint64_t>& out) {
  constexpr std::uint64_t kLast = ~std::uint64_t{0};
  std::uint32_t kind = kBlank;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const KeyCode& c = codes[i * n_keys + k];
    if (c.kind == kBlank) {
      out[i] = kLast;
      continue;
    }
    if (kind == kBlank) kind = c.kind;
    // A finite number's code never reaches the top value, nor does a rank.
    if (c.kind != kind || c.v == kLast || (c.text && case_sensitive && !c.text->empty())) return false;
    out[i] = ascending ? c.v : kLast - 1 - c.v;
  }
  return true;
}

// The stable order of the lines by least significant digit passes of 11
// bits, a key at a time from the last; a digit every line shares is not
// passed over. False (and `order` untouched) when a key cannot be counted.
bool counted_order(const std::vector<KeyCode>& codes, std::span<const SortKey> keys, bool case_sensitive,
                   std::vector<std::uint32_t>& order) {
  const std::size_t n = order.size();
  const std::size_t n_keys = keys.size();
  std::vector<std::vector<std::uint64_t>> columns(n_keys, std::vector<std::uint64_t>(n));
  for (std::size_t k = 0; k < n_keys; ++k)
    if (!counted_column(codes, n_keys, k, keys[k].ascending, case_sensitive, columns[k])) return false;
  constexpr int kDigitBits = 11;
  constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
  std::vector<std::uint32_t> moved(n);
  std::vector<std::size_t> at(std::size_t{1} << kDigitBits);
  for (std::size_t k = n_keys; k-- > 0;) {
    const std::vector<std::uint64_t>& column = columns[k];
    std::uint64_t differ = 0;
    for (const std::uint64_t v : column) differ |= v ^ column.front();
    for (int shift = 0; shift < 64; shift += kDigitBits) {
      if (((differ >> shift) & kDigitMask) == 0) continue;
      std::ranges::fill(at, 0);
      for (const std::uint32_t line : order) ++at[(column[line] >> shift) & kDigitMask];
      std::size_t start = 0;
      for (std::size_t& slot : at) start += std::exchange(slot, start);
      for (const std::uint32_t line : order) moved[at[(column[line] >> shift) & kDigitMask]++] = line;
      order.swap(moved);
    }
  }
  return true;
}

template <class Rows>
std::vector<std::uint32_t> order_rows(const Rows& matrix, std::span<const SortKey> keys, bool case_sensitive) {
  std::vector<std::uint32_t> order(matrix.size());
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t n_keys = keys.size();
  // A stable merge sort only: "equal" numbers that do not compare (NaN) make
  // the comparison no strict weak order, which an introsort may run past the
  // ends on, while a merge stays within its halves.
  bool coded = true;
  for (std::size_t i = 0; i < matrix.size() && coded; ++i) coded = matrix[i].size() >= n_keys;
  std::vector<KeyCode> codes;
  if (coded) {
    codes.resize(matrix.size() * n_keys);
    for (std::size_t k = 0; k < n_keys && coded; ++k) coded = code_column(matrix, k, n_keys, codes);
  }
  if (coded && matrix.size() >= kCountingFrom && counted_order(codes, keys, case_sensitive, order)) return order;
  if (coded && n_keys <= 2) {
    // The codes travel with their lines, so that the merges read memory in
    // order instead of fetching two lines' codes per comparison.
    const auto sort_rows = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      struct Row {
        KeyCode c[N];
        std::uint32_t line;
      };
      std::vector<Row> rows(matrix.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t k = 0; k < N; ++k) rows[i].c[k] = codes[i * N + k];
        rows[i].line = static_cast<std::uint32_t>(i);
      }
      std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        for (std::size_t k = 0; k < N; ++k) {
          const std::weak_ordering o = compare_codes(a.c[k], b.c[k], keys[k].ascending, case_sensitive);
          if (o != 0) return o < 0;
        }
        return false;
      });
      for (std::size_t i = 0; i < rows.size(); ++i) order[i] = rows[i].line;
    };
    if (n_keys == 1)
      sort_rows(std::integral_constant<std::size_t, 1>{});
    else
      sort_rows(std::integral_constant<std::size_t, 2>{});
    return order;
  }
  if (coded) {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      const KeyCode* a = &codes[std::size_t{x} * n_keys];
      const KeyCode* b = &codes[std::size_t{y} * n_keys];
      for (std::size_t k = 0; k < n_keys; ++k) {
        const std::weak_ordering o = compare_codes(a[k], b[k], keys[k].ascending, case_sensitive);
        if (o != 0) return o < 0;
      }
      return false;
    });
    return order;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::span<const SortValue> a = matrix[x];
    const std::span<const SortValue> b = matrix[y];
    for (std::size_t k = 0; k < n_keys && k < a.size() && k < b.size(); ++k) {
      const std::weak_ordering o = compare_for_sort(a[k], b[k], keys[k].ascending, case_sensitive);
      if (o != 0) return o < 0;
    }
    return false;
  });
  return order;
}

}  // namespace

std::vector<std::uint32_t> order_of(const KeyMatrix& matrix, std::span<const SortKey> keys,
                                    bool case_sensitive) {
  return order_rows(NestedRows{matrix}, keys, case_sensitive);
}

std::vector<std::uint32_t> order_of(std::span<const SortValue> values, std::span<const SortKey> keys,
                                    bool case_sensitive) {
  return order_rows(FlatRows{values, keys.size()}, keys, case_sensitive);
}

}  // namespace model_sheet::sortfilter

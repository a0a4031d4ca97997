// The ordering of cell values in sorts and sorted lists: a cell's key under
// one sort level, the comparison of texts and of keys, and the stable order
// of a range's lines.
#include "model_sheet/sortfilter/sort.h"

#include <algorithm>
#include <numeric>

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

std::vector<std::uint32_t> order_of(const KeyMatrix& matrix, std::span<const SortKey> keys,
                                    bool case_sensitive) {
  std::vector<std::uint32_t> order(matrix.size());
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t n_keys = keys.size();
  // A stable merge sort only: "equal" numbers that do not compare (NaN) make
  // the comparison no strict weak order, which an introsort may run past the
  // ends on, while a merge stays within its halves.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::vector<SortValue>& a = matrix[x];
    const std::vector<SortValue>& b = matrix[y];
    for (std::size_t k = 0; k < n_keys && k < a.size() && k < b.size(); ++k) {
      const std::weak_ordering o = compare_for_sort(a[k], b[k], keys[k].ascending, case_sensitive);
      if (o != 0) return o < 0;
    }
    return false;
  });
  return order;
}

}  // namespace model_sheet::sortfilter

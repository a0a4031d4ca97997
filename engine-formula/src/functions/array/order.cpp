// The value ordering, the stable row sort over precomputed keys, distinct rows
// by hashing, and number lists of index arguments.
#include "engine_formula/functions/array/order.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "array.h"
#include "engine_formula/value/text.h"

namespace engine_formula::functions::array {

namespace {

// Puts values in one fixed order and uses it to sort rows, and finds distinct rows through hashed
// keys. sorted_rows turns each sort value into a Key once and then compares only keys, while
// sort_cmp applies the same ordering directly to two values, so a change to one ordering must be
// made in the other. distinct_rows has its own reduced key, because equality there tells errors
// apart that an ascending sort treats as equal. Both row functions return row numbers and leave
// the copying of cells to the caller.
constexpr std::uint8_t kEmptyRank = 4;

std::uint8_t rank(const Value& v) noexcept {
  switch (v.kind()) {
    case ValueKind::Number: return 0;
    case ValueKind::Text: return 1;
    case ValueKind::Bool: return 2;
    case ValueKind::Error: return 3;
    case ValueKind::Array: return 3;
    case ValueKind::Empty: return kEmptyRank;
  }
  return kEmptyRank;
}

// An equivalent result passes through unchanged, so ties keep their input order in a descending
// sort too.
std::weak_ordering reverse_if(std::weak_ordering o, bool descending) noexcept {
  if (!descending) return o;
  if (o < 0) return std::weak_ordering::greater;
  if (o > 0) return std::weak_ordering::less;
  return o;
}

// A value as the sort compares it: texts upper-cased once, not on every
// comparison.
struct Key {
  std::uint8_t rank = kEmptyRank;
  bool flag = false;
  std::uint8_t error = 0;
  double number = 0;
  std::string upper;
};

Key make_key(const Value& v) {
  Key k;
  k.rank = rank(v);
  if (const double* n = v.if_number()) k.number = *n;
  if (const bool* b = v.if_bool()) k.flag = *b;
  if (const ErrorKind* e = v.if_error()) k.error = static_cast<std::uint8_t>(*e);
  if (const std::string* t = v.if_text()) k.upper = value::to_upper_full(*t);
  return k;
}

std::weak_ordering compare_keys(const Key& a, const Key& b, bool descending) noexcept {
  // Empties are handled before any reversal, so they come last in both directions: 5, empty, "a"
  // sorts descending as "a", 5, empty.
  if (a.rank == kEmptyRank || b.rank == kEmptyRank) return a.rank <=> b.rank;
  if (a.rank != b.rank) return reverse_if(a.rank <=> b.rank, descending);
  std::weak_ordering o = std::weak_ordering::equivalent;
  switch (a.rank) {
    // weak_order gives NaN a place as well, where a plain <=> on doubles is only a partial
    // ordering that the sort could not rely on.
    case 0: o = std::weak_order(a.number + 0.0, b.number + 0.0); break;
    case 1: {
      // Byte order of UTF-8 is code point order; char_traits compares
      // bytes as unsigned.
      const int c = a.upper.compare(b.upper);
      o = c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
      break;
    }
    case 2: o = a.flag <=> b.flag; break;
    default:
      // Errors are all equal in an ascending sort; a descending one orders
      // them by their error number (the stored workbooks show #N/A before
      // #NAME?).
      if (descending) o = a.error <=> b.error;
      break;
  }
  return reverse_if(o, descending);
}

// Each step can be undone on 64 bits (a shift-xor, or a wrapping multiply by an odd number), so
// two different inputs never mix to the same output.
std::uint64_t mix(std::uint64_t z) noexcept {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9;
  z ^= z >> 27;
  z *= 0x94D049BB133111EB;
  z ^= z >> 31;
  return z;
}

// A value reduced to what UNIQUE's equality looks at: its kind, its number
// (negative zero as zero), boolean or error, or its upper-case text.
struct DistinctKey {
  ValueKind kind = ValueKind::Empty;
  std::uint64_t bits = 0;
  std::string upper;

  friend bool operator==(const DistinctKey&, const DistinctKey&) = default;
};

DistinctKey distinct_key(const Value& v) {
  DistinctKey k;
  k.kind = v.kind();
  // Adding 0.0 turns -0.0 into 0.0. Without it the two zeros would have different bits and count
  // as distinct.
  if (const double* n = v.if_number()) k.bits = std::bit_cast<std::uint64_t>(*n + 0.0);
  if (const bool* b = v.if_bool()) k.bits = *b ? 1 : 0;
  if (const ErrorKind* e = v.if_error()) k.bits = static_cast<std::uint64_t>(*e);
  if (const std::string* t = v.if_text()) {
    k.upper = value::to_upper_full(*t);
    // For text, bits is only a hash. Two different texts may share it, so equality also compares
    // upper; bits comes first in the comparison and settles most mismatches cheaply.
    k.bits = std::hash<std::string_view>{}(k.upper);
  }
  return k;
}

}  // namespace

std::weak_ordering sort_cmp(const Value& a, const Value& b, bool descending) {
  const std::uint8_t ra = rank(a);
  const std::uint8_t rb = rank(b);
  if (ra == kEmptyRank || rb == kEmptyRank) return ra <=> rb;
  if (ra != rb) return reverse_if(ra <=> rb, descending);
  std::weak_ordering o = std::weak_ordering::equivalent;
  if (const double* x = a.if_number()) {
    // The ranks are equal here, so b is known to hold a number too; the text and boolean branches
    // rely on the same fact.
    o = std::weak_order(*x + 0.0, *b.if_number() + 0.0);
  } else if (const std::string* s = a.if_text()) {
    o = value::compare_upper(*s, *b.if_text());
  } else if (const bool* p = a.if_bool()) {
    o = *p <=> *b.if_bool();
  } else if (const ErrorKind* e = a.if_error(); e && descending && b.if_error()) {
    // Errors share their rank with arrays, so b may be an array here, which is why the condition
    // also tests b.if_error().
    o = static_cast<int>(*e) <=> static_cast<int>(*b.if_error());
  }
  return reverse_if(o, descending);
}

bool same_distinct(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (sort_cmp(a, b, false) != 0) return false;
  // The ascending comparison calls all errors equal, so the error kinds still have to be compared.
  // Equal kinds mean b holds an error whenever a does.
  const ErrorKind* x = a.if_error();
  return !x || *x == *b.if_error();
}

// Returns row numbers in sorted order: one ascending key with values 3, 1, 2 gives 1, 2, 0. Each
// key must supply at least rows non-null value pointers.
std::vector<std::size_t> sorted_rows(std::size_t rows, const std::vector<SortKey>& keys) {
  std::vector<std::vector<Key>> table(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    table[k].reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) table[k].push_back(make_key(*keys[k].values[r]));
  }
  std::vector<std::size_t> order(rows);
  for (std::size_t r = 0; r < rows; ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::weak_ordering o = compare_keys(table[k][x], table[k][y], keys[k].descending);
      // The first key that tells the rows apart decides; later keys only break ties.
      if (o != 0) return o < 0;
    }
    return false;
  });
  return order;
}

// Lists each distinct row once, in order of first appearance, with its number of occurrences: rows
// A, B, A give {0, 2} and {1, 1}.
std::vector<Distinct> distinct_rows(const Grid& grid) {
  const std::size_t rows = grid.rows;
  const std::size_t cols = grid.cols;
  std::vector<DistinctKey> keys;
  keys.reserve(rows * cols);
  for (const Value& v : grid.data) keys.push_back(distinct_key(v));
  std::vector<std::uint64_t> hashes(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint64_t h = 0x9E3779B97F4A7C15;
    for (std::size_t c = 0; c < cols; ++c) {
      const DistinctKey& k = keys[r * cols + c];
      // The running hash feeds into each step, so the order of the columns counts and the rows (1,
      // 2) and (2, 1) do not cancel to the same value by design of the sum.
      h = mix(h ^ mix(k.bits + static_cast<std::uint64_t>(k.kind) * 0x100000001B3));
    }
    hashes[r] = h;
  }
  const auto hash = [&](std::size_t r) { return static_cast<std::size_t>(hashes[r]); };
  const auto equal = [&](std::size_t x, std::size_t y) {
    if (hashes[x] != hashes[y]) return false;
    for (std::size_t c = 0; c < cols; ++c) {
      if (!(keys[x * cols + c] == keys[y * cols + c])) return false;
    }
    return true;
  };
  // Row number of a first occurrence to its place in the list.
  std::unordered_map<std::size_t, std::size_t, decltype(hash), decltype(equal)> seen(
      rows, hash, equal);
  std::vector<Distinct> out;
  for (std::size_t r = 0; r < rows; ++r) {
    // For a repeated row try_emplace keeps the earlier entry, so it->second is the place of the
    // first occurrence in out.
    auto [it, inserted] = seen.try_emplace(r, out.size());
    if (inserted) {
      out.push_back(Distinct{r, 1});
    } else {
      ++out[it->second].count;
    }
  }
  return out;
}

// Flattens the argument row by row, so {1,2;3,4} gives 1, 2, 3, 4. The first value that does not
// convert fails the whole list.
std::expected<std::vector<double>, ErrorKind> numbers(const CallContext& ctx, const Expr& arg) {
  auto g = read_grid(ctx, arg);
  if (!g) return std::unexpected(g.error());
  std::vector<double> out;
  out.reserve(g->data.size());
  for (const Value& v : g->data) {
    auto n = value::to_number(v);
    if (!n) return std::unexpected(n.error());
    out.push_back(*n);
  }
  return out;
}

}  // namespace engine_formula::functions::array

// Items of pivot cache fields: making them from cell values, their labels,
// their order and their identity keys.
#include "model_sheet/pivot/item.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "model_sheet/numfmt/numfmt.h"

namespace model_sheet::pivot {

namespace {

using engine_formula::Value;
namespace text = engine_formula::value;

// Bytes from 0x80 up pass through unchanged, so a UTF-8 text is lowered only in its ASCII part.
constexpr unsigned char ascii_lower(unsigned char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// The 64-bit finalizer of MurmurHash3. Each step can be undone, so distinct inputs keep distinct
// outputs. The shifts carry high bits down and the products carry low bits up, which matters
// because ItemIndex takes its tag and first slot from the high half.
std::uint64_t mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// Multiplying kOnes by a byte value repeats that value in all eight bytes; kHigh is the top bit of
// each.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = kOnes * 0x80;

// Eight ASCII bytes with A to Z lowered, all at once.
constexpr std::uint64_t fold_word(std::uint64_t w) noexcept {
  // Needs every byte below 0x80: the largest sum is then 127 + 63 = 190, so no byte carries into
  // its neighbour. The top bit of a byte ends up set exactly when the byte is 'A' or more.
  const std::uint64_t at_least_a = w + kOnes * (0x80 - 'A');
  const std::uint64_t past_z = w + kOnes * (0x80 - 'Z' - 1);
  // The surviving 0x80 marks become 0x20, the bit between the cases. For 'A' (0x41) the sums are
  // 0x80 and 0x66, so the mark stays and gives 0x61, 'a'. Zero padding gets no mark and stays
  // zero.
  return w | ((at_least_a & ~past_z & kHigh) >> 2);
}

// The `n` (at most 8) bytes at `p` as one word, the first byte lowest and
// the rest zero, as a copy of those bytes into a zeroed word would give;
// `before` bytes ahead of `p` may be read too. Fixed-size loads only: a
// copy of a variable length is a library call, and the passes over a
// million records make one per text.
std::uint64_t word_at(const char* p, std::size_t n, std::size_t before) noexcept {
  std::uint64_t w = 0;
  if (n == 8) {
    std::memcpy(&w, p, 8);
  } else if (n > 0 && n + before >= 8) {
    // Loads the eight bytes that end where the text piece ends, then shifts out those ahead of
    // `p`. With n = 3 the load starts at p - 5 and the shift is 40 bits.
    std::memcpy(&w, p + n - 8, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w >> ((8 - n) * 8);
  } else if (n >= 4) {
    std::uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    // The two loads overlap when n is below 8. For n = 5 the second starts at p + 1 and moves up 8
    // bits, so shared bytes land on themselves and the OR leaves them unchanged.
    std::memcpy(&hi, p + n - 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    return lo | (std::uint64_t{hi} << ((n - 4) * 8));
  } else {
    // Reached with fewer than 4 bytes and too few ahead of them; n = 0 reads nothing and gives 0.
    for (std::size_t k = 0; k < n; ++k) w |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
    return w;
  }
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Whether two texts hold the same bytes, a word at a time.
bool same_bytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.size() > 32) return a == b;
  for (std::size_t i = 0; i < a.size(); i += 8) {
    const std::size_t n = std::min<std::size_t>(8, a.size() - i);
    // The `i` bytes already compared belong to the same text, so they may be read again for a
    // short tail.
    if (word_at(a.data() + i, n, i) != word_at(b.data() + i, n, i)) return false;
  }
  return true;
}

// The hash of a text's bytes, eight at a time; `fold` lowers ASCII letters
// on the way and gives none at the first byte that is not ASCII.
std::optional<std::uint64_t> hash_text(std::uint64_t seed, std::string_view s, bool fold) noexcept {
  // The length goes into the seed because a short last word is padded with zeros: without it, a
  // text and the same text with a zero byte added could hash alike.
  std::uint64_t h = seed ^ (s.size() * 0x9e3779b97f4a7c15ull);
  std::size_t i = 0;
  for (;; i += 8) {
    const std::size_t n = std::min<std::size_t>(8, s.size() - i);
    std::uint64_t w = word_at(s.data() + i, n, i);
    if (fold) {
      // Must come before fold_word, whose sums would carry between bytes otherwise.
      if (w & kHigh) return std::nullopt;
      w = fold_word(w);
    }
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 32;
    // Tested at the end so that an empty text still runs one round, with a zero word.
    if (i + 8 >= s.size()) break;
  }
  return mix(h);
}

// The dereference relies on `fold` being false, since only folding can return nullopt.
std::uint64_t hash_bytes(std::uint64_t seed, std::string_view s) noexcept { return *hash_text(seed, s, false); }

// Adding 0.0 turns -0.0 into 0.0, so both zeros have the same bits and thus one key and one hash.
std::uint64_t number_bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v + 0.0); }

// Byte order of the lower-case forms of two ASCII texts, a proper prefix first.
std::strong_ordering compare_ascii_folded(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = ascii_lower(static_cast<unsigned char>(a[i]));
    const unsigned char y = ascii_lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x <=> y;
  }
  return a.size() <=> b.size();
}

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) noexcept {
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Blank is not a numbered case here: it falls to the default and so sorts after everything else.
int rank(const Item& i) noexcept {
  // number, text, bool, error, then blank.
  switch (i.index()) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 4;
  }
}

}  // namespace

// Keeps non-finite values out of Number items; they become error items instead.
Item Item::number(double v) {
  if (!std::isfinite(v)) return Item(std::in_place_type<Error>, "#NUM!");
  return Item(std::in_place_type<Number>, v);
}

// An empty text and a missing value become the same item, so they fall into one group.
Item Item::text(std::string s) {
  if (s.empty()) return Item();
  return Item(std::in_place_type<Text>, std::move(s));
}

// Applies the rules of number() and text() to an item that was built without them.
void Item::canonicalize(Item& item) {
  if (const auto* n = std::get_if<Number>(&item); n && !std::isfinite(n->value))
    item = Item(std::in_place_type<Error>, "#NUM!");
  else if (const auto* t = std::get_if<Text>(&item); t && t->value.empty())
    item = Item();
}

Item Item::from_value(const Value& value) {
  const Value& v = value.scalar();
  if (const double* n = v.if_number()) return number(*n);
  if (const std::string* t = v.if_text()) return text(*t);
  if (const bool* b = v.if_bool()) return boolean(*b);
  if (const auto* e = v.if_error()) return error(std::string(engine_formula::error_text(*e)));
  return Item();
}

// Blank and text items ignore the format. An error text that matches no known kind is shown as the
// NA error.
std::string Item::label(std::optional<std::string_view> number_format) const {
  struct Visit {
    std::optional<std::string_view> code;
    std::string operator()(const Blank&) const { return "(blank)"; }
    std::string operator()(const Text& t) const { return t.value; }
    std::string operator()(const Number& n) const { return numfmt::display_value(Value::number(n.value), code); }
    std::string operator()(const Bool& b) const { return numfmt::display_value(Value::from_bool(b.value), code); }
    std::string operator()(const Error& e) const {
      const auto kind = engine_formula::error_kind_of(e.value);
      return numfmt::display_value(Value::from_error(kind.value_or(engine_formula::ErrorKind::NA)), code);
    }
  };
  return std::visit(Visit{number_format}, static_cast<const variant&>(*this));
}

// A finer order than key identity: "ABC" and "abc" share a key but do not compare equal here.
std::strong_ordering Item::sort_cmp(const Item& other) const {
  const int ra = rank(*this), rb = rank(other);
  if (ra != rb) return ra <=> rb;
  switch (index()) {
    case 1:
      return std::strong_order(std::get<Number>(*this).value, std::get<Number>(other).value);
    case 2: {
      const std::string& a = std::get<Text>(*this).value;
      const std::string& b = std::get<Text>(other).value;
      std::strong_ordering c = std::strong_ordering::equal;
      if (text::is_ascii(a) && text::is_ascii(b)) {
        c = compare_ascii_folded(a, b);
      } else {
        c = compare_bytes(text::to_lower_full(a), text::to_lower_full(b));
      }
      // Breaks ties between texts that differ only in case, so the order does not depend on input
      // order: "ABC" comes before "abc".
      return c != 0 ? c : compare_bytes(a, b);
    }
    case 3:
      return std::get<Bool>(*this).value <=> std::get<Bool>(other).value;
    case 4:
      return compare_bytes(std::get<Error>(*this).value, std::get<Error>(other).value);
    default:
      return std::strong_ordering::equal;
  }
}

// Text loses its case here, while error texts are kept as they are. item_hash, same_key and
// ItemKeyEq apply the same rules without building a key, so all of them must change together.
ItemKey ItemKey::of(const Item& item) {
  switch (item.index()) {
    case 1: return item_key::Number{number_bits(std::get<Item::Number>(item).value)};
    case 2: {
      const std::string& t = std::get<Item::Text>(item).value;
      return item_key::Text{text::is_ascii(t) ? text::ascii_lower(t) : text::to_lower_full(t)};
    }
    case 3: return item_key::Bool{std::get<Item::Bool>(item).value};
    case 4: return item_key::Error{std::get<Item::Error>(item).value};
    default: return item_key::Blank{};
  }
}

// The seeds and constants must match item_hash, or an item would hash differently from its own
// key.
std::size_t ItemKeyHash::operator()(const ItemKey& key) const noexcept {
  switch (key.index()) {
    case 1: return mix(std::get<item_key::Number>(key).bits ^ 0x9e3779b97f4a7c15ull);
    case 2: return hash_bytes(2, std::get<item_key::Text>(key).lower);
    case 3: return std::get<item_key::Bool>(key).value ? 31 : 30;
    case 4: return hash_bytes(4, std::get<item_key::Error>(key).value);
    default: return 17;
  }
}

std::size_t ItemKeyHash::operator()(const Item& item) const { return item_hash(item); }

std::uint64_t item_hash(const Item& item) {
  switch (item.index()) {
    case 1: return mix(number_bits(std::get<Item::Number>(item).value) ^ 0x9e3779b97f4a7c15ull);
    case 2: {
      const std::string& t = std::get<Item::Text>(item).value;
      // Folds ASCII on the way; a text with other bytes goes through the
      // full lower-case mapping instead.
      if (const auto h = hash_text(2, t, true)) return *h;
      // Lowering can turn other bytes into ASCII, so this uses the same seed and rounds as the
      // folding path to give equal lowered texts equal hashes.
      return hash_bytes(2, text::to_lower_full(t));
    }
    case 3: return std::get<Item::Bool>(item).value ? 31 : 30;
    case 4: return hash_bytes(4, std::get<Item::Error>(item).value);
    default: return 17;
  }
}

// Items that are equal here must have equal item_hash values, because ItemIndex calls this only
// after the tags match.
bool same_key(const Item& a, const Item& b) {
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case 1: return number_bits(std::get<Item::Number>(a).value) == number_bits(std::get<Item::Number>(b).value);
    case 2: {
      const std::string& x = std::get<Item::Text>(a).value;
      const std::string& y = std::get<Item::Text>(b).value;
      if (same_bytes(x, y)) return true;
      if (x.size() == y.size()) {
        bool ascii = true;
        for (std::size_t i = 0; i < x.size(); ++i) {
          const auto cx = static_cast<unsigned char>(x[i]), cy = static_cast<unsigned char>(y[i]);
          if ((cx | cy) >= 0x80) {
            ascii = false;
            break;
          }
          // Everything before this byte was ASCII and matched, so the lowered forms already differ
          // at this position.
          if (ascii_lower(cx) != ascii_lower(cy)) return false;
        }
        if (ascii) return true;
      } else if (text::is_ascii(x) && text::is_ascii(y)) {
        // Lowering ASCII keeps the length, so different lengths mean different keys. With other
        // bytes the length may change, and the full mapping has to decide.
        return false;
      }
      return text::to_lower_full(x) == text::to_lower_full(y);
    }
    case 3: return std::get<Item::Bool>(a).value == std::get<Item::Bool>(b).value;
    case 4: return std::get<Item::Error>(a).value == std::get<Item::Error>(b).value;
    default: return true;
  }
}

// Only the item's text is lowered, since the key already holds its lowered form; no key is built
// for the lookup.
bool ItemKeyEq::operator()(const ItemKey& a, const Item& b) const {
  if (a.index() != b.index()) return false;
  switch (b.index()) {
    case 1: return std::get<item_key::Number>(a).bits == number_bits(std::get<Item::Number>(b).value);
    case 2: {
      const std::string& k = std::get<item_key::Text>(a).lower;
      const std::string& t = std::get<Item::Text>(b).value;
      if (!text::is_ascii(t)) return k == text::to_lower_full(t);
      if (k.size() != t.size()) return false;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (static_cast<unsigned char>(k[i]) != ascii_lower(static_cast<unsigned char>(t[i]))) return false;
      }
      return true;
    }
    case 3: return std::get<item_key::Bool>(a).value == std::get<Item::Bool>(b).value;
    case 4: return std::get<item_key::Error>(a).value == std::get<Item::Error>(b).value;
    default: return true;
  }
}

}  // namespace model_sheet::pivot

// The values of a pivot cache field (pivot::Item), their identity keys
// (ItemKey, under which texts match by their lower-case forms and -0 equals
// +0), their labels and their ascending order, and the hash index from keys
// to item positions that building and reading a cache use.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "codec/json/record.h"
#include "engine_formula/value/value.h"

namespace model_sheet::pivot {

// The position given where a record has no item.
inline constexpr std::uint32_t kNoItem = 4294967295u;

namespace item {
struct Blank {
  friend bool operator==(const Blank&, const Blank&) = default;
};
// Always finite: a non-finite number is made the error item "#NUM!".
struct Number {
  double value = 0;
  friend bool operator==(const Number&, const Number&) = default;
  static constexpr auto json = codec::json::transparent(&Number::value);
};
// Never empty: an empty text is made the blank item.
struct Text {
  std::string value;
  friend bool operator==(const Text&, const Text&) = default;
  static constexpr auto json = codec::json::transparent(&Text::value);
};
struct Bool {
  bool value = false;
  friend bool operator==(const Bool&, const Bool&) = default;
  static constexpr auto json = codec::json::transparent(&Bool::value);
};
// The literal text of a worksheet error, such as "#N/A".
struct Error {
  std::string value;
  friend bool operator==(const Error&, const Error&) = default;
  static constexpr auto json = codec::json::transparent(&Error::value);
};
}  // namespace item

// One value of a cache field. The alternatives keep this order.
struct Item : std::variant<item::Blank, item::Number, item::Text, item::Bool, item::Error> {
  using variant::variant;
  using Blank = item::Blank;
  using Number = item::Number;
  using Text = item::Text;
  using Bool = item::Bool;
  using Error = item::Error;

  Item() : variant(Blank{}) {}

  // The checked makers: a non-finite number becomes "#NUM!", an empty text
  // becomes blank.
  static Item number(double v);
  static Item text(std::string s);
  static Item boolean(bool b) { return Item(std::in_place_type<Bool>, b); }
  static Item error(std::string literal) { return Item(std::in_place_type<Error>, std::move(literal)); }

  // A cell value as an item: empty and the empty text give blank; an array
  // gives its first element (#VALUE! when it has none).
  static Item from_value(const engine_formula::Value& value);

  bool is_blank() const noexcept { return index() == 0; }
  const double* if_number() const noexcept {
    const auto* n = std::get_if<Number>(this);
    return n ? &n->value : nullptr;
  }
  const std::string* if_text() const noexcept {
    const auto* t = std::get_if<Text>(this);
    return t ? &t->value : nullptr;
  }

  // The display text: "(blank)" for blank, a text as it is, numbers,
  // booleans and errors through the number-format code (General without
  // one). An error text that is no error literal shows as "#N/A".
  std::string label(std::optional<std::string_view> number_format) const;

  // The ascending order of items: numbers (total order, -0 before +0), then
  // texts (by lower-case forms, the texts themselves breaking ties), then
  // false and true, then errors by text, and blank last.
  std::strong_ordering sort_cmp(const Item& other) const;

  // The item as the checked makers would have made it: a non-finite number
  // becomes "#NUM!", an empty text blank.
  static void canonicalize(Item& item);

  friend bool operator==(const Item&, const Item&) = default;

  // {"t":kind,"v":payload}, a blank without "v"; also [kind, payload].
  // What is read is made canonical.
  static constexpr auto json =
      codec::json::adjacent<Item>("Item", "t", "v", codec::json::alt<Blank>("blank"), codec::json::alt<Number>("number"),
                                  codec::json::alt<Text>("text"), codec::json::alt<Bool>("bool"),
                                  codec::json::alt<Error>("error"))
          .unit_variant_named()
          .after_read(&Item::canonicalize);
};

namespace item_key {
struct Blank {
  friend bool operator==(const Blank&, const Blank&) = default;
};
// The bits of the value plus 0.0, so -0 and +0 are one key.
struct Number {
  std::uint64_t bits = 0;
  friend bool operator==(const Number&, const Number&) = default;
};
// The text with every character lower-cased (full mapping).
struct Text {
  std::string lower;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Bool {
  bool value = false;
  friend bool operator==(const Bool&, const Bool&) = default;
};
struct Error {
  std::string value;
  friend bool operator==(const Error&, const Error&) = default;
};
}  // namespace item_key

// The identity of an item. Keys of different alternatives never match.
struct ItemKey : std::variant<item_key::Blank, item_key::Number, item_key::Text, item_key::Bool,
                              item_key::Error> {
  using variant::variant;
  static ItemKey of(const Item& item);
  friend bool operator==(const ItemKey&, const ItemKey&) = default;
};

// Hash and equality of keys that also take an item for its key, so that a
// lookup of an ASCII text builds no lower-case copy.
struct ItemKeyHash {
  using is_transparent = void;
  std::size_t operator()(const ItemKey& key) const noexcept;
  std::size_t operator()(const Item& item) const;
};
struct ItemKeyEq {
  using is_transparent = void;
  bool operator()(const ItemKey& a, const ItemKey& b) const noexcept { return a == b; }
  bool operator()(const ItemKey& a, const Item& b) const;
  bool operator()(const Item& a, const ItemKey& b) const { return (*this)(b, a); }
};

// The hash of an item's key (equal to ItemKeyHash of its ItemKey), and
// whether two items have one key; neither builds a key for an ASCII text.
std::uint64_t item_hash(const Item& item);
bool same_key(const Item& a, const Item& b);

template <class V>
using ItemKeyMap = std::unordered_map<ItemKey, V, ItemKeyHash, ItemKeyEq>;

}  // namespace model_sheet::pivot

template <>
struct std::hash<model_sheet::pivot::ItemKey> {
  std::size_t operator()(const model_sheet::pivot::ItemKey& k) const noexcept {
    return model_sheet::pivot::ItemKeyHash{}(k);
  }
};

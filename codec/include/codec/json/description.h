// How a type's JSON description is found (a static member `json`, or
// json_description(type_t<T>) by argument-dependent lookup) and the codec that
// serves every described type.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "codec/json/error.h"
#include "codec/json/reader.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace codec::json {

namespace detail {

// A fixed list of values of different types (the members of a record, the
// alternatives of a tagged enumeration): a plain aggregate, one base per
// element, so that a description of many members costs its compiler little
// (std::tuple's constrained constructors cost far more, in every unit that
// includes a description). A structural type, usable as a template argument.
template <std::size_t I, class E>
struct PackSlot {
  E value;
};
template <class Seq, class... E>
struct PackOf;
template <std::size_t... I, class... E>
struct PackOf<std::index_sequence<I...>, E...> : PackSlot<I, E>... {};
template <class... E>
using Pack = PackOf<std::index_sequence_for<E...>, E...>;

// Element I of a pack.
template <std::size_t I, class E>
constexpr const E& at(const PackSlot<I, E>& slot) noexcept {
  return slot.value;
}
// fn(elements...) over a pack.
template <class Fn, std::size_t... I, class... E>
constexpr decltype(auto) apply_pack(Fn&& fn, const PackOf<std::index_sequence<I...>, E...>& pack) {
  return fn(at<I>(pack)...);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Finding a type's description.

template <class T>
inline constexpr type_t<T> type{};

// A static data member `json` (a non-static member of that name, such as the
// text member of a reply, is not a description).
template <class T>
concept has_member_description = requires {
  requires std::is_pointer_v<decltype(&T::json)>;
  typename std::remove_cvref_t<decltype(T::json)>::value_type;
};

template <class T>
concept has_adl_description = requires { json_description(type_t<T>{}); };

template <class T>
concept described = has_member_description<T> || has_adl_description<T>;

namespace detail {

template <class T>
constexpr auto adl_description() {
  return json_description(type_t<T>{});
}

template <class T>
inline constexpr auto adl_description_v = adl_description<T>();

template <class T>
constexpr const auto& description_of() {
  if constexpr (has_member_description<T>)
    return T::json;
  else
    return adl_description_v<T>;
}

// An empty class without a description: a unit alternative of a tagged
// enumeration (a kind with no members).
template <class T>
concept unit_type = std::is_class_v<T> && std::is_empty_v<T> && !described<T>;

template <class T>
concept has_static_validate = requires(const T& t) {
  { T::validate(t) } -> std::same_as<Status>;
};

// std::variant behind a type that is one or derives from one.
template <class... A>
std::variant<A...>& variant_base(std::variant<A...>& v) {
  return v;
}
template <class... A>
const std::variant<A...>& variant_base(const std::variant<A...>& v) {
  return v;
}

template <class V>
using variant_of = std::remove_cvref_t<decltype(variant_base(std::declval<V&>()))>;

std::string upper_first(std::string_view s);

// Out-of-line pieces of the generic readers, so each record's instantiation
// stays small.
[[nodiscard]] Status located(const Reader& r, Status s, const Value& at);
[[nodiscard]] std::size_t find_name(std::span<const std::string_view> names, std::string_view key);
[[nodiscard]] Status fail_invalid_type(const Value& found, const std::string& expected);
[[nodiscard]] Status fail_invalid_type(std::string_view found, const std::string& expected);
[[nodiscard]] Status fail_duplicate(const Reader& r, std::string_view name, const Value& at);
[[nodiscard]] Status fail_missing(std::string_view name);
[[nodiscard]] Status fail_unknown(const Reader& r, std::string_view key, std::span<const std::string_view> names,
                                  const Value& at);
[[nodiscard]] Status fail_too_short(std::size_t position, const std::string& expect, std::size_t count);
[[nodiscard]] Status fail_too_long(std::size_t length, std::size_t count);

}  // namespace detail

namespace detail {

// Writes `v` by its description; a record writes itself as the constant it
// is (its member names as tokens made when it is compiled).
template <class T>
void write_described(Writer& w, const T& v) {
  using D = std::remove_cvref_t<decltype(description_of<T>())>;
  if constexpr (requires { D::template write_constant<description_of<T>()>(w, v); })
    D::template write_constant<description_of<T>()>(w, v);
  else
    description_of<T>().write(w, v);
}

// The members of `v`'s record without the braces, likewise.
template <class T>
void write_members_of(Writer& w, const T& v) {
  using D = std::remove_cvref_t<decltype(description_of<T>())>;
  if constexpr (requires { D::template write_members_constant<description_of<T>()>(w, v); })
    D::template write_members_constant<description_of<T>()>(w, v);
  else
    description_of<T>().write_members(w, v);
}

}  // namespace detail

// Every described type is read and written by its description.
template <described T>
struct Codec<T, void> {
  static Status read(const Reader& r, const Value& v, T& out) { return detail::description_of<T>().read(r, v, out); }
  static void write(Writer& w, const T& v) { detail::write_described(w, v); }
  static std::string expecting() { return detail::description_of<T>().expecting(); }
};

}  // namespace codec::json

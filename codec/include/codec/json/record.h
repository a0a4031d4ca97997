// Declarative JSON forms of records: members by name or by position,
// presence (required, optional, defaulted), writing conditions, flattening
// and checks. Including it gives every description kind; see codec/README.md.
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

#include "codec/json/description.h"
#include "codec/json/error.h"
#include "codec/json/reader.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace codec::json {

// ---------------------------------------------------------------------------
// Members of a record.

// How an absent member is settled (a null member is read by the member's
// type: std::optional takes it as "not given", every other type refuses it).
enum class Presence : std::uint8_t {
  Required,          // absent: "missing field `x`"
  Optional,          // absent: empty; in the array form its element must be given
  OptionalTrailing,  // absent: empty; may also be left off the end of the array form
  Defaulted,         // absent: the default; may be left off the end of the array form
};

struct NoDefault {};
struct NoSkip {};
struct SkipEmpty {};
struct SkipDefault {};
struct DefaultCodec {};
struct NoValidate {};

template <class T, class M, class D = NoDefault, class S = NoSkip, class C = DefaultCodec>
struct Field {
  using owner_type = T;
  using member_type = M;
  using codec_type = std::conditional_t<std::is_same_v<C, DefaultCodec>, Codec<M>, C>;
  static constexpr bool is_flatten = false;

  std::string_view name;
  M T::*ptr;
  Presence presence;
  D default_value{};
  S skip{};

  // Writing leaves the member out when `pred(member)` is true.
  template <class P>
  constexpr Field<T, M, D, P, C> skip_if(P pred) const {
    return {name, ptr, presence, default_value, pred};
  }
  // Writing leaves the member out when it is empty (an empty optional,
  // string, list or pointer).
  constexpr Field<T, M, D, SkipEmpty, C> skip_if_empty() const { return {name, ptr, presence, default_value, {}}; }
  // Writing leaves the member out when it equals its default (the given
  // default, else the value-initialised member).
  constexpr Field<T, M, D, SkipDefault, C> skip_if_default() const {
    return {name, ptr, presence, default_value, {}};
  }
  // Reads and writes this member through `C` (static read / write /
  // expecting, like a Codec) instead of the member type's codec.
  template <class C2>
  constexpr Field<T, M, D, S, C2> with() const {
    return {name, ptr, presence, default_value, skip};
  }

  void set_default(T& obj) const {
    if constexpr (std::is_same_v<D, NoDefault>)
      obj.*ptr = M{};
    else if constexpr (std::is_invocable_v<const D&>)
      obj.*ptr = default_value();
    else
      obj.*ptr = M(default_value);
  }
  [[nodiscard]] bool has_trailing_default() const {
    return presence == Presence::Defaulted || presence == Presence::OptionalTrailing;
  }
  [[nodiscard]] bool skipped(const T& obj) const {
    const M& m = obj.*ptr;
    if constexpr (std::is_same_v<S, NoSkip>) {
      return false;
    } else if constexpr (std::is_same_v<S, SkipEmpty>) {
      if constexpr (requires { m.empty(); })
        return m.empty();
      else
        return !static_cast<bool>(m);
    } else if constexpr (std::is_same_v<S, SkipDefault>) {
      if constexpr (std::is_same_v<D, NoDefault>)
        return m == M{};
      else if constexpr (std::is_invocable_v<const D&>)
        return m == default_value();
      else
        return m == M(default_value);
    } else {
      return static_cast<bool>(skip(m));
    }
  }
};

// A member whose own members stand in this record's object, beside this
// record's members: keys that match none of this record's members are read
// as the nested record (as a buffered value). A record with such a member has
// no array form.
template <class T, class M>
struct FlattenField {
  using owner_type = T;
  using member_type = M;
  static constexpr bool is_flatten = true;
  M T::*ptr;
};

// The member must be given.
template <class T, class M>
constexpr Field<T, M> required(std::string_view name, M T::*ptr) {
  return {name, ptr, Presence::Required};
}

// Absent (or null, for std::optional) means not given; in the array form the
// element must still be there (null when not given).
template <class T, class M>
constexpr Field<T, M> optional(std::string_view name, M T::*ptr) {
  return {name, ptr, Presence::Optional};
}

// Like optional, and the array form may also leave it off the end.
template <class T, class M>
constexpr Field<T, M> optional_trailing(std::string_view name, M T::*ptr) {
  return {name, ptr, Presence::OptionalTrailing};
}

// Absent means the value-initialised member (false, 0, empty list); null is
// refused like any value of the wrong type.
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view name, M T::*ptr) {
  return {name, ptr, Presence::Defaulted};
}

// Absent means `value`: a value convertible to the member type, or a
// function without arguments that returns the default.
template <class T, class M, class D>
constexpr Field<T, M, D> defaulted(std::string_view name, M T::*ptr, D value) {
  return {name, ptr, Presence::Defaulted, value};
}

template <class T, class M>
constexpr FlattenField<T, M> flatten(M T::*ptr) {
  return {ptr};
}

// ---------------------------------------------------------------------------
// Records.

template <class T, class V, class... F>
struct Record {
  using value_type = T;
  static constexpr std::size_t count = sizeof...(F);
  static constexpr bool has_flatten = (F::is_flatten || ...);
  static constexpr std::size_t positional_count = (std::size_t{0} + ... + (F::is_flatten ? 0 : 1));

  std::string_view name;
  std::tuple<F...> fields;
  bool deny_unknown = false;
  bool array_form = !has_flatten;
  V validate_fn{};

  // An unknown member fails with "unknown field `x`, expected one of ...".
  constexpr Record deny_unknown_fields() const {
    Record r = *this;
    r.deny_unknown = true;
    return r;
  }
  // Only the object form is accepted.
  constexpr Record object_only() const {
    Record r = *this;
    r.array_form = false;
    return r;
  }
  // After a successful read, `fn(const T&) -> Status` checks the record as a
  // whole (finiteness, ranges, members that depend on each other).
  template <class Fn>
  constexpr Record<T, Fn, F...> validate(Fn fn) const {
    return {name, fields, deny_unknown, array_form, fn};
  }

  [[nodiscard]] std::string expecting() const { return "struct " + std::string(name); }

  // Reads an object or, unless object_only, an array by position.
  Status read(const Reader& r, const Value& v, T& out) const {
    Status s;
    if (v.is_object())
      s = read_object(r, v.as_object(), out, nullptr);
    else if (v.is_array() && array_form)
      s = read_elements(r, std::span<const Value>(v.as_array()), out, [this] { return expecting(); });
    else
      return std::unexpected(errors::invalid_type(v, expecting()));
    if (!s) return s;
    return check(out);
  }

  void write(Writer& w, const T& v) const {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }

  // The record's members as "key":value pairs, without the braces (the
  // payload of a tagged enumeration, a flattened member).
  void write_members(Writer& w, const T& v) const {
    std::apply([&](const F&... f) { (write_member(w, f, v), ...); }, fields);
  }

  // Object form. `skip_key`, when given, names a member that belongs to an
  // enclosing reader (the tag of a tagged enumeration).
  Status read_object(const Reader& r, const Value::Object& obj, T& out, const std::string_view* skip_key) const {
    std::array<bool, count + 1> seen{};
    Value::Object rest;
    for (const Member& m : obj) {
      if (skip_key && m.key == *skip_key) continue;
      Status s;
      bool matched = match(r, m, out, seen, s, std::index_sequence_for<F...>{});
      if (!s) return s;
      if (matched) continue;
      if constexpr (has_flatten) {
        rest.push_back(m);
      } else if (deny_unknown) {
        return std::unexpected(r.locate(errors::unknown_field(m.key, names()), m.value));
      }
    }
    return settle(r, out, seen, rest, std::index_sequence_for<F...>{});
  }

  // Array form over `elems`; `expect()` names the record in length messages
  // ("struct StyleRename", "struct variant CalcCommand::SetInput").
  template <class ExpectFn>
  Status read_elements(const Reader& r, std::span<const Value> elems, T& out, const ExpectFn& expect) const {
    Status s;
    std::size_t pos = 0;
    std::apply([&](const F&... f) { (void)((s = read_element(r, f, elems, pos, out, expect), s.has_value()) && ...); },
               fields);
    if (!s) return s;
    if (elems.size() > positional_count)
      return std::unexpected(errors::invalid_length(elems.size(), errors::elements_in_sequence(positional_count)));
    return {};
  }

  Status check(const T& out) const {
    if constexpr (!std::is_same_v<V, NoValidate>) {
      if (Status s = validate_fn(out); !s) return s;
    }
    if constexpr (detail::has_static_validate<T>) return T::validate(out);
    return {};
  }

 private:
  static std::array<std::string_view, positional_count> names_of(const std::tuple<F...>& fs) {
    std::array<std::string_view, positional_count> out{};
    std::size_t i = 0;
    std::apply(
        [&](const F&... f) {
          (
              [&] {
                if constexpr (!F::is_flatten) out[i++] = f.name;
              }(),
              ...);
        },
        fs);
    return out;
  }
  std::array<std::string_view, positional_count> names() const { return names_of(fields); }

  template <std::size_t... I>
  bool match(const Reader& r, const Member& m, T& out, std::array<bool, count + 1>& seen, Status& s,
             std::index_sequence<I...>) const {
    return (match_one<I>(r, m, out, seen, s) || ...);
  }

  template <std::size_t I>
  bool match_one(const Reader& r, const Member& m, T& out, std::array<bool, count + 1>& seen, Status& s) const {
    const auto& f = std::get<I>(fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (Fi::is_flatten) {
      return false;
    } else {
      if (m.key != f.name) return false;
      if (seen[I]) {
        s = std::unexpected(r.locate(errors::duplicate_field(f.name), m.value));
        return true;
      }
      seen[I] = true;
      s = read_field(r, f, m.value, out);
      return true;
    }
  }

  template <class Fi>
  static Status read_field(const Reader& r, const Fi& f, const Value& v, T& out) {
    using C = typename Fi::codec_type;
    Status s = C::read(r, v, out.*(f.ptr));
    if (!s) return std::unexpected(r.locate(std::move(s.error()), v));
    return s;
  }

  template <std::size_t... I>
  Status settle(const Reader& r, T& out, const std::array<bool, count + 1>& seen, const Value::Object& rest,
                std::index_sequence<I...>) const {
    Status s;
    (void)((s = settle_one<I>(r, out, seen, rest), s.has_value()) && ...);
    return s;
  }

  template <std::size_t I>
  Status settle_one(const Reader& r, T& out, const std::array<bool, count + 1>& seen, const Value::Object& rest) const {
    const auto& f = std::get<I>(fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (Fi::is_flatten) {
      // The nested members were taken in whole, as the other members were met.
      using M = typename Fi::member_type;
      return Codec<M>::read(r.as_buffered(), Value(rest), out.*(f.ptr));
    } else {
      if (seen[I]) return {};
      if (f.presence == Presence::Required) return std::unexpected(errors::missing_field(f.name));
      f.set_default(out);
      return {};
    }
  }

  template <class Fi, class ExpectFn>
  static Status read_element(const Reader& r, const Fi& f, std::span<const Value> elems, std::size_t& pos, T& out,
                             const ExpectFn& expect) {
    if constexpr (Fi::is_flatten) {
      return {};
    } else {
      std::size_t i = pos++;
      if (i < elems.size()) return read_field(r, f, elems[i], out);
      if (f.has_trailing_default()) {
        f.set_default(out);
        return {};
      }
      return std::unexpected(errors::invalid_length(i, errors::with_elements(expect(), positional_count)));
    }
  }

  template <class Fi>
  static void write_member(Writer& w, const Fi& f, const T& v) {
    if constexpr (Fi::is_flatten) {
      using M = typename Fi::member_type;
      detail::description_of<M>().write_members(w, v.*(f.ptr));
    } else {
      if (f.skipped(v)) return;
      w.key(f.name);
      Fi::codec_type::write(w, v.*(f.ptr));
    }
  }
};

// The description of record T: its name (messages say "struct {name}") and
// its members in declared order, which is the writing order and the order
// of the array form.
template <class F0, class... F>
constexpr auto members(std::string_view name, F0 first, F... rest) {
  using T = typename F0::owner_type;
  static_assert((std::is_same_v<T, typename F::owner_type> && ...), "all members must belong to one record");
  return Record<T, NoValidate, F0, F...>{name, std::tuple<F0, F...>{first, rest...}};
}

// A record without members (any object or an empty array is accepted).
template <class T>
constexpr auto no_members(std::string_view name) {
  return Record<T, NoValidate>{name, std::tuple<>{}};
}

}  // namespace codec::json

#include "codec/json/custom.h"
#include "codec/json/enumeration.h"
#include "codec/json/tagged.h"

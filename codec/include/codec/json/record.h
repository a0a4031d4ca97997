// Declarative JSON forms: records (members by name or by position), unit
// enumerations, tagged enumerations and custom codecs, all read and written
// by one generic implementation. See codec/README.md for how to declare them.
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

}  // namespace detail

// Every described type is read and written by its description.
template <described T>
struct Codec<T, void> {
  static Status read(const Reader& r, const Value& v, T& out) { return detail::description_of<T>().read(r, v, out); }
  static void write(Writer& w, const T& v) { detail::description_of<T>().write(w, v); }
  static std::string expecting() { return detail::description_of<T>().expecting(); }
};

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

// ---------------------------------------------------------------------------
// Unit enumerations: camelCase names, in the order of the enumerators
// (the enumeration's values must be 0, 1, 2, ... in that order).

template <class E, std::size_t N>
struct Enumeration {
  using value_type = E;
  std::string_view name;
  std::array<std::string_view, N> names;

  [[nodiscard]] std::string expecting() const { return "enum " + std::string(name); }

  // A string naming a value, or a one-member object whose key names the value
  // and whose value is null ({} too, from a buffered value).
  Status read(const Reader& r, const Value& v, E& out) const {
    if (v.is_string()) return lookup(v.as_string(), out);
    if (v.is_object()) {
      const auto& o = v.as_object();
      if (o.size() != 1) return std::unexpected(errors::invalid_value("map", "map with a single key"));
      if (Status s = lookup(o[0].key, out); !s) return s;
      const Value& unit = o[0].value;
      if (unit.is_null()) return {};
      if (r.is_buffered() && unit.is_object() && unit.as_object().empty()) return {};
      return std::unexpected(r.locate(errors::invalid_type(unit, "unit"), unit));
    }
    return std::unexpected(errors::invalid_type(v, "string or map"));
  }

  void write(Writer& w, E e) const {
    auto i = static_cast<std::size_t>(e);
    if (i >= N) {
      w.fail(errors::custom("enumeration value " + std::to_string(i) + " of " + std::string(name) + " has no name"));
      return;
    }
    w.string(names[i]);
  }

  // The value named `text`, if any.
  [[nodiscard]] std::optional<E> find(std::string_view text) const {
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
  }
  [[nodiscard]] std::string_view name_of(E e) const {
    auto i = static_cast<std::size_t>(e);
    return i < N ? names[i] : std::string_view{};
  }

 private:
  Status lookup(std::string_view text, E& out) const {
    if (auto e = find(text)) {
      out = *e;
      return {};
    }
    return std::unexpected(errors::unknown_variant(text, names));
  }
};

template <class E, class... S>
constexpr Enumeration<E, sizeof...(S)> enumeration(std::string_view name, S... names) {
  return {name, {std::string_view(names)...}};
}

// ---------------------------------------------------------------------------
// Tagged enumerations over a std::variant (or a type derived from one).

// One kind: its tag on the wire and the alternative type that holds it. The
// variant name in messages ("struct variant CalcCommand::SetInput") is the
// tag with its first letter in upper case unless named() gives another.
template <class A>
struct Alt {
  using type = A;
  std::string_view tag;
  std::string_view variant_name{};
  constexpr Alt named(std::string_view n) const { return {tag, n}; }
};

template <class A>
constexpr Alt<A> alt(std::string_view tag) {
  return {tag};
}

namespace detail {

template <class... A>
struct AltTable {
  std::tuple<Alt<A>...> alts;
  static constexpr std::size_t count = sizeof...(A);

  std::array<std::string_view, count> tags() const {
    return std::apply([](const Alt<A>&... a) { return std::array<std::string_view, count>{a.tag...}; }, alts);
  }
  std::string variant_name(std::size_t i) const {
    std::string out;
    std::size_t k = 0;
    std::apply(
        [&](const Alt<A>&... a) {
          ((k++ == i ? (void)(out = a.variant_name.empty() ? upper_first(a.tag) : std::string(a.variant_name))
                     : (void)0),
           ...);
        },
        alts);
    return out;
  }
  // Reads a tag: its name, or from a buffered value also its index.
  Status read_tag(const Reader& r, const Value& v, std::size_t& index) const {
    if (v.is_string()) {
      auto t = tags();
      for (std::size_t i = 0; i < count; ++i)
        if (t[i] == v.as_string()) {
          index = i;
          return {};
        }
      return std::unexpected(errors::unknown_variant(v.as_string(), t));
    }
    if (r.is_buffered() && v.kind() == ValueKind::Unsigned) {
      if (v.as_unsigned() < count) {
        index = static_cast<std::size_t>(v.as_unsigned());
        return {};
      }
      return std::unexpected(
          errors::invalid_value(v, "variant index 0 <= i < " + std::to_string(count)));
    }
    return std::unexpected(errors::invalid_type(v, "variant identifier"));
  }
  // A tag that may also be written as a one-member object naming the kind
  // ({"rgb":null}, and {"rgb":{}} from a buffered value).
  Status read_tag_or_map(const Reader& r, const Value& v, std::size_t& index) const {
    if (!v.is_object()) return read_tag(r, v, index);
    const auto& o = v.as_object();
    if (o.size() != 1) return std::unexpected(errors::invalid_value("map", "map with a single key"));
    Value name(o[0].key);
    if (Status s = read_tag(r, name, index); !s) return s;
    const Value& unit = o[0].value;
    if (unit.is_null() || (r.is_buffered() && unit.is_object() && unit.as_object().empty())) return {};
    return std::unexpected(r.locate(errors::invalid_type(unit, "unit"), unit));
  }
  // Calls fn(alt, index_constant) for alternative `i`.
  template <class Fn>
  void with_alt(std::size_t i, Fn&& fn) const {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((I == i ? (fn(std::get<I>(alts), std::integral_constant<std::size_t, I>{}), 0) : 0), ...);
    }(std::index_sequence_for<A...>{});
  }
  // The table entry of the alternative type held by `v`.
  template <class Var, class Fn>
  void with_active(const Var& v, Fn&& fn) const {
    std::visit(
        [&]<class H>(const H& held) {
          static_assert((std::is_same_v<H, A> || ...), "every alternative of the variant needs a tag in the table");
          [&]<std::size_t... I>(std::index_sequence<I...>) {
            auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
              using Aj = std::tuple_element_t<J, std::tuple<A...>>;
              if constexpr (std::is_same_v<H, Aj>) {
                fn(std::get<J>(alts), held, J);
                return true;
              } else {
                return false;
              }
            };
            (one(std::integral_constant<std::size_t, I>{}) || ...);
          }(std::index_sequence_for<A...>{});
        },
        variant_base(v));
  }
};

}  // namespace detail

// The kind stands in a tag member ("type" or "kind") of the same object as
// the kind's members: {"type":"setInput","sheet":0,...}; or, as an array,
// the tag first and the members by position: ["setInput",0,...]. Each
// alternative is a described record (its members) or an empty class (a kind
// without members). The members are read as a buffered value.
template <class V, class... A>
struct Tagged {
  using value_type = V;
  std::string_view name;
  std::string_view tag_name;
  detail::AltTable<A...> table;
  bool locate_payload = true;

  [[nodiscard]] std::string expecting() const { return "internally tagged enum " + std::string(name); }

  // Failures in the kind's members carry no position even when reading from
  // text (only the tag's faults and the text's syntax do).
  constexpr Tagged payload_unpositioned() const {
    Tagged t = *this;
    t.locate_payload = false;
    return t;
  }

  Status read(const Reader& r, const Value& v, V& out) const {
    std::size_t index = 0;
    if (v.is_object()) {
      const Value* tag = nullptr;
      for (const Member& m : v.as_object()) {
        if (m.key != tag_name) continue;
        if (tag) return std::unexpected(r.locate(errors::duplicate_field(tag_name), m.value));
        tag = &m.value;
        if (Status s = table.read_tag(r, *tag, index); !s) return std::unexpected(r.locate(std::move(s.error()), *tag));
      }
      if (!tag) return std::unexpected(errors::missing_field(tag_name));
      return finish(read_payload(r.as_buffered(), index, &v.as_object(), {}, out));
    }
    if (v.is_array()) {
      const auto& a = v.as_array();
      if (a.empty()) return std::unexpected(errors::missing_field(tag_name));
      if (Status s = table.read_tag(r, a[0], index); !s) return std::unexpected(r.locate(std::move(s.error()), a[0]));
      return finish(read_payload(r.as_buffered(), index, nullptr, std::span<const Value>(a).subspan(1), out));
    }
    return std::unexpected(errors::invalid_type(v, expecting()));
  }

  void write(Writer& w, const V& v) const {
    table.with_active(v, [&]<class H>(const Alt<H>& a, const H& held, std::size_t) {
      w.begin_object();
      w.key(tag_name);
      w.string(a.tag);
      if constexpr (!detail::unit_type<H>) detail::description_of<H>().write_members(w, held);
      w.end_object();
    });
  }

 private:
  Status finish(Status s) const {
    if (!s && !locate_payload) s.error().keep_unpositioned = true;
    return s;
  }

  Status read_payload(const Reader& r, std::size_t index, const Value::Object* obj, std::span<const Value> elems,
                      V& out) const {
    Status s;
    table.with_alt(index, [&]<class H, std::size_t I>(const Alt<H>&, std::integral_constant<std::size_t, I>) {
      auto& var = detail::variant_base(out);
      H& held = var.template emplace<H>();
      if constexpr (detail::unit_type<H>) {
        if (!obj && !elems.empty())
          s = std::unexpected(errors::invalid_length(elems.size(), errors::elements_in_sequence(0)));
      } else {
        const auto& rec = detail::description_of<H>();
        if (obj) {
          s = rec.read_object(r, *obj, held, &tag_name);
        } else {
          s = rec.read_elements(r, elems, held,
                                [this] { return "struct variant " + std::string(name) + "::" + table.variant_name(I); });
        }
        if (s) s = rec.check(held);
      }
    });
    return s;
  }
};

template <class V, class... A>
constexpr Tagged<V, A...> tagged(std::string_view name, std::string_view tag_name, Alt<A>... alts) {
  return {name, tag_name, {std::tuple<Alt<A>...>{alts...}}};
}

// The kind stands in a tag member and the payload in a content member of the
// same object: {"kind":"rgb","value":"FF8000"}; as an array, exactly
// [kind, payload]. In the object form the kind may also be a one-member
// object {"rgb":null}. Other members are skipped. The payload is read by its
// alternative type's codec; an empty-class alternative takes no payload
// (absent or null). A payload that stands before its tag is read as a
// buffered value.
template <class V, class... A>
struct Adjacent {
  using value_type = V;
  std::string_view name;
  std::string_view tag_name;
  std::string_view content_name;
  detail::AltTable<A...> table;

  [[nodiscard]] std::string expecting() const { return "adjacently tagged enum " + std::string(name); }

  Status read(const Reader& r, const Value& v, V& out) const {
    std::size_t index = 0;
    if (v.is_object()) {
      const Value* tag = nullptr;
      const Value* content = nullptr;
      bool content_first = false;
      for (const Member& m : v.as_object()) {
        if (m.key == tag_name) {
          if (tag) return std::unexpected(r.locate(errors::duplicate_field(tag_name), m.value));
          tag = &m.value;
          if (Status s = table.read_tag_or_map(r, *tag, index); !s)
            return std::unexpected(r.locate(std::move(s.error()), *tag));
        } else if (m.key == content_name) {
          if (content) return std::unexpected(r.locate(errors::duplicate_field(content_name), m.value));
          content = &m.value;
          content_first = tag == nullptr;
        }
      }
      if (!tag) return std::unexpected(errors::missing_field(tag_name));
      return read_content(content_first ? r.as_buffered() : r, index, content, out);
    }
    if (v.is_array()) {
      const auto& a = v.as_array();
      if (a.empty()) return std::unexpected(errors::invalid_length(0, expecting()));
      if (Status s = table.read_tag(r, a[0], index); !s) return std::unexpected(r.locate(std::move(s.error()), a[0]));
      if (a.size() < 2) return std::unexpected(errors::invalid_length(1, expecting()));
      if (a.size() > 2) return std::unexpected(errors::invalid_length(a.size(), errors::elements_in_sequence(2)));
      return read_content(r, index, &a[1], out);
    }
    return std::unexpected(errors::invalid_type(v, expecting()));
  }

  void write(Writer& w, const V& v) const {
    table.with_active(v, [&]<class H>(const Alt<H>& a, const H& held, std::size_t) {
      w.begin_object();
      w.key(tag_name);
      w.string(a.tag);
      if constexpr (!detail::unit_type<H>) {
        w.key(content_name);
        Codec<H>::write(w, held);
      }
      w.end_object();
    });
  }

 private:
  Status read_content(const Reader& r, std::size_t index, const Value* content, V& out) const {
    Status s;
    table.with_alt(index, [&]<class H, std::size_t I>(const Alt<H>&, std::integral_constant<std::size_t, I>) {
      auto& var = detail::variant_base(out);
      H& held = var.template emplace<H>();
      if constexpr (detail::unit_type<H>) {
        if (content && !content->is_null())
          s = std::unexpected(r.locate(errors::invalid_type(*content, "unit"), *content));
      } else {
        if (!content)
          s = std::unexpected(errors::missing_field(content_name));
        else
          s = read_into(r, *content, held);
      }
    });
    return s;
  }
};

template <class V, class... A>
constexpr Adjacent<V, A...> adjacent(std::string_view name, std::string_view tag_name, std::string_view content_name,
                                     Alt<A>... alts) {
  return {name, tag_name, content_name, {std::tuple<Alt<A>...>{alts...}}};
}

// No tag: the alternatives of the variant are tried in their order, each on
// the value as a buffered value, and the first that reads wins; when none
// does: "data did not match any variant of untagged enum {name}". Written as
// the held alternative.
template <class V>
struct Untagged {
  using value_type = V;
  std::string_view name;

  [[nodiscard]] std::string expecting() const { return "untagged enum " + std::string(name); }

  Status read(const Reader& r, const Value& v, V& out) const {
    using Var = detail::variant_of<V>;
    bool done = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      auto attempt = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        std::variant_alternative_t<J, Var> held{};
        if (!read_into(r.as_buffered(), v, held)) return false;
        detail::variant_base(out).template emplace<J>(std::move(held));
        return true;
      };
      done = (attempt(std::integral_constant<std::size_t, I>{}) || ...);
    }(std::make_index_sequence<std::variant_size_v<Var>>{});
    if (done) return {};
    return std::unexpected(errors::custom("data did not match any variant of untagged enum " + std::string(name)));
  }

  void write(Writer& w, const V& v) const {
    std::visit([&]<class H>(const H& held) { Codec<H>::write(w, held); }, detail::variant_base(v));
  }
};

template <class V>
constexpr Untagged<V> untagged(std::string_view name) {
  return {name};
}

// ---------------------------------------------------------------------------
// Custom codecs for a type that fits no other description:
//   read(const Reader&, const Value&, T&) -> Status
//   write(Writer&, const T&)
// given as function pointers or capture-free lambdas; `expect` is the text
// of messages that name the type.

template <class T, class R, class W>
struct Custom {
  using value_type = T;
  std::string_view expect;
  R read_fn;
  W write_fn;

  [[nodiscard]] std::string expecting() const { return std::string(expect); }
  Status read(const Reader& r, const Value& v, T& out) const { return read_fn(r, v, out); }
  void write(Writer& w, const T& v) const { write_fn(w, v); }
};

template <class T, class R, class W>
constexpr Custom<T, R, W> custom(std::string_view expect, R read_fn, W write_fn) {
  return {expect, read_fn, write_fn};
}

}  // namespace codec::json

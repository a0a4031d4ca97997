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

// The codec of a list member read element by element (Field::streamed): a
// Deferred array is parsed one element at a time from the source text, each
// element read and its tree dropped before the next; any other value is read
// as the list type reads it. Written as the list type writes it.
template <class M>
struct Streamed;

namespace detail {
// The names of T's streamed members, when T is a record that has any: the
// arrays a parse of a T keeps deferred.
template <class T>
std::span<const std::string_view> deferred_keys();
}  // namespace detail

namespace detail {
// Whether a list element of type E is a record read member by member.
template <class E>
constexpr bool streams_members_of() {
  if constexpr (described<E>) {
    return requires(const Reader& r, ElementStream& es, E& item, std::string& key, Value& v) {
      description_of<E>().read_streamed(r, es, item, key, v);
    };
  } else {
    return false;
  }
}
template <class E>
inline constexpr bool streams_members = streams_members_of<E>();
}  // namespace detail

template <class E, class A>
struct Streamed<std::vector<E, A>> {
  static constexpr bool is_streamed = true;
  static Status read(const Reader& r, const Value& v, std::vector<E, A>& out) {
    if (!v.is_deferred()) return Codec<std::vector<E, A>>::read(r, v, out);
    out.clear();
    const DeferredSpan span = v.as_deferred();
    ElementStream elements(r.text(), span, detail::deferred_keys<E>(), r.index(), r.unchecked());
    // One value parsed over the last keeps its storage from element to
    // element (a whole element, or one member of it).
    Value element;
    std::string key;
    for (;;) {
      std::expected<bool, JsonError> more = elements.advance();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      E& item = out.emplace_back();
      if (Status s = read_element(r, elements, element, key, item); !s) return s;
      // Once the first element reads, room for all of them is taken at once
      // (no regrowth, no peak of two buffers), unless the elements would
      // take far more memory than their text.
      if (out.size() == 1 && span.count > 1 && span.count * sizeof(E) / 8 <= span.end - span.begin)
        out.reserve(span.count);
    }
  }
  static void write(Writer& w, const std::vector<E, A>& v) { Codec<std::vector<E, A>>::write(w, v); }
  static std::string expecting() { return Codec<std::vector<E, A>>::expecting(); }

 private:
  // An object element of a record type is read member by member straight
  // from the text, with no tree of the element; anything else is parsed
  // whole and read as a value. Both give the same results and failures.
  static Status read_element(const Reader& r, ElementStream& elements, Value& element, std::string& key, E& item) {
    // Only a described element type can have a record to read from the
    // text; tuples and other built-in elements are parsed whole.
    if constexpr (described<E>) {
      if constexpr (requires { detail::description_of<E>().read_streamed(r, elements, item, key, element); }) {
        if (elements.at_object()) {
          Status s = detail::description_of<E>().read_streamed(r, elements, item, key, element);
          if (s) return s;
          Value at;  // a failure of the whole element is placed at its end
          at.set_end_offset(elements.position());
          return std::unexpected(r.locate(std::move(s.error()), at));
        }
      }
    }
    if (auto parsed = elements.parse_element(element); !parsed) return std::unexpected(std::move(parsed.error()));
    return read_into(r, element, item);
  }
};

// The codec `C` of a member, compiled in one unit of its own (Field::apart):
// here its functions are only declared, so a record holding the member calls
// them and instantiates nothing of the member's type. One unit includes
// codec/json/apart.h and instantiates it explicitly,
//   template struct codec::json::Apart<codec::json::Streamed<std::vector<Table>>>;
// A streamed codec stays streamed. `C` is Codec<M>, Streamed<M> or a member
// codec that names its member type as `value_type`.
template <class C>
struct Apart;

namespace detail {
template <class C>
struct codec_value {
  using type = typename C::value_type;
};
template <class M, class E>
struct codec_value<Codec<M, E>> {
  using type = M;
};
template <class M>
struct codec_value<Streamed<M>> {
  using type = M;
};
template <class C>
struct streamed_mark {};
template <class C>
  requires requires { C::is_streamed; }
struct streamed_mark<C> {
  static constexpr bool is_streamed = true;
};
}  // namespace detail

template <class C>
struct Apart : detail::streamed_mark<C> {
  using value_type = typename detail::codec_value<C>::type;
  static Status read(const Reader& r, const Value& v, value_type& out);
  static void write(Writer& w, const value_type& v);
  static std::string expecting();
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
  // A large list read element by element straight from the text (see
  // Streamed): a read of the record keeps this member's array as a checked
  // span of the text and never holds a tree of all its elements.
  constexpr Field<T, M, D, S, Streamed<M>> streamed() const { return {name, ptr, presence, default_value, skip}; }
  // Reads and writes this member through functions compiled in one unit of
  // its own (see Apart): for a large family of records, so that the record
  // holding it, and every unit that reads or writes that record, does not
  // instantiate the family again. Give it after streamed() or with<C>().
  constexpr Field<T, M, D, S, Apart<codec_type>> apart() const { return {name, ptr, presence, default_value, skip}; }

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

namespace detail {
template <class F>
concept streamed_field = !F::is_flatten && requires { F::codec_type::is_streamed; };
}  // namespace detail

template <class T, class V, class... F>
struct Record {
  using value_type = T;
  static constexpr std::size_t count = sizeof...(F);
  static constexpr std::size_t streamed_count = (std::size_t{0} + ... + (detail::streamed_field<F> ? 1 : 0));
  static constexpr bool has_flatten = (F::is_flatten || ...);
  static constexpr std::size_t positional_count = (std::size_t{0} + ... + (F::is_flatten ? 0 : 1));

  std::string_view name;
  detail::Pack<F...> fields;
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
    if (v.is_object()) {
      if (Status s = read_object(r, v.as_object(), out, nullptr); !s) return s;
    } else if (v.is_array() && array_form) {
      if (Status s = read_elements(r, std::span<const Value>(v.as_array()), out, [this] { return expecting(); }); !s)
        return s;
    } else {
      return detail::fail_invalid_type(v, expecting());
    }
    return check(out);
  }

  void write(Writer& w, const T& v) const {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }

  // The record's members as "key":value pairs, without the braces (the
  // payload of a tagged enumeration, a flattened member).
  void write_members(Writer& w, const T& v) const { write_all(w, v, std::index_sequence_for<F...>{}); }

  // write and write_members for the record's own description `Self` (a
  // constant, such as T::json): the member names are then written as
  // tokens made when the record is compiled, with no test for escapes.
  template <const Record& Self>
  static void write_constant(Writer& w, const T& v) {
    w.begin_object();
    write_members_constant<Self>(w, v);
    w.end_object();
  }
  template <const Record& Self>
  static void write_members_constant(Writer& w, const T& v) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_member_constant<Self, I>(w, v), ...);
    }(std::index_sequence_for<F...>{});
  }

  // Object form. `skip_key`, when given, names a member that belongs to an
  // enclosing reader (the tag of a tagged enumeration).
  Status read_object(const Reader& r, const Value::Object& obj, T& out, const std::string_view* skip_key) const {
    return read_members(
        r,
        [&](auto& take) -> Status {
          for (const Member& m : obj)
            if (Status s = take(m.key, m.value); !s) return s;
          return {};
        },
        out, skip_key);
  }

  // Object form, from the object element at `elements`' position, member by
  // member over `buffer` and `value`; then the record's check, as read does.
  Status read_streamed(const Reader& r, ElementStream& elements, T& out, std::string& buffer, Value& value) const {
    Status s = read_members(
        r,
        [&](auto& take) {
          using Take = std::remove_reference_t<decltype(take)>;
          return elements.read_members(
              [](void* context, std::string_view key, const Value& v) { return (*static_cast<Take*>(context))(key, v); },
              &take, buffer, value);
        },
        out, nullptr);
    if (!s) return s;
    return check(out);
  }

  // The object form over the members that `for_each(take)` hands to
  // `take(key, value)` one at a time, stopping at the first failure.
  template <class ForEach>
  Status read_members(const Reader& r, ForEach&& for_each, T& out, const std::string_view* skip_key) const {
    const std::array<std::string_view, count + 1> keys = member_names();
    std::array<bool, count + 1> seen{};
    [[maybe_unused]] std::conditional_t<has_flatten, Value::Object, char> rest{};
    // Members usually come in their declared order: the one after the last
    // found is tried first.
    std::size_t expect = 0;
    auto take = [&](std::string_view key, const Value& value) -> Status {
      if (skip_key && detail::same_text(key, *skip_key)) return {};
      std::size_t i = expect < count && !keys[expect].empty() && detail::same_text(keys[expect], key)
                          ? expect
                          : detail::find_name(std::span<const std::string_view>(keys.data(), count), key);
      expect = i + 1;
      if (i < count) {
        if (seen[i]) return detail::fail_duplicate(r, keys[i], value);
        seen[i] = true;
        return (this->*kReaders[i])(r, value, out);
      } else if constexpr (has_flatten) {
        rest.push_back(Member{std::string(key), value});
      } else if (deny_unknown) {
        return detail::fail_unknown(r, key, names(), value);
      }
      return {};
    };
    if (Status s = for_each(take); !s) return s;
    for (std::size_t i = 0; i < count; ++i) {
      if (seen[i] || kFlatten[i]) continue;
      if (presence_of(i) == Presence::Required) return detail::fail_missing(keys[i]);
      (this->*kDefaults[i])(out);
    }
    if constexpr (has_flatten) return read_flattened(r, std::move(rest), out, std::index_sequence_for<F...>{});
    return {};
  }

  // Array form over `elems`; `expect()` names the record in length messages
  // ("struct StyleRename", "struct variant CalcCommand::SetInput").
  template <class ExpectFn>
  Status read_elements(const Reader& r, std::span<const Value> elems, T& out, const ExpectFn& expect) const {
    if constexpr (has_flatten) {
      return detail::fail_invalid_type("sequence", expecting());
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (i < elems.size()) {
          if (Status s = (this->*kReaders[i])(r, elems[i], out); !s) return s;
        } else if (has_trailing_default(i)) {
          (this->*kDefaults[i])(out);
        } else {
          return detail::fail_too_short(i, expect(), count);
        }
      }
      if (elems.size() > count) return detail::fail_too_long(elems.size(), count);
      return {};
    }
  }

  // The names of the members declared streamed, in declared order.
  std::array<std::string_view, streamed_count> streamed_names() const {
    std::array<std::string_view, streamed_count> out{};
    std::size_t k = 0;
    detail::apply_pack(
        [&](const auto&... f) {
          ((detail::streamed_field<std::remove_cvref_t<decltype(f)>> ? (void)(out[k++] = field_name(f)) : (void)0),
           ...);
        },
        fields);
    return out;
  }

  Status check(const T& out) const {
    if constexpr (!std::is_same_v<V, NoValidate>) {
      if (Status s = validate_fn(out); !s) return s;
    }
    if constexpr (detail::has_static_validate<T>) return T::validate(out);
    return {};
  }

 private:
  using MemberReader = Status (Record::*)(const Reader&, const Value&, T&) const;
  using Defaulter = void (Record::*)(T&) const;

  // Per-member entry points, one small function each, reached through tables
  // so the walk itself is written once per record rather than per member.
  template <std::size_t I>
  Status read_member(const Reader& r, const Value& v, T& out) const {
    const auto& f = detail::at<I>(fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (Fi::is_flatten) {
      return {};
    } else {
      Status s = Fi::codec_type::read(r, v, out.*(f.ptr));
      if (s) return s;
      return detail::located(r, std::move(s), v);
    }
  }
  template <std::size_t I>
  void default_member(T& out) const {
    const auto& f = detail::at<I>(fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (!Fi::is_flatten) f.set_default(out);
  }
  template <std::size_t... I>
  static constexpr std::array<MemberReader, count + 1> readers(std::index_sequence<I...>) {
    return {&Record::template read_member<I>..., nullptr};
  }
  template <std::size_t... I>
  static constexpr std::array<Defaulter, count + 1> defaulters(std::index_sequence<I...>) {
    return {&Record::template default_member<I>..., nullptr};
  }
  static constexpr std::array<MemberReader, count + 1> kReaders = readers(std::index_sequence_for<F...>{});
  static constexpr std::array<Defaulter, count + 1> kDefaults = defaulters(std::index_sequence_for<F...>{});
  static constexpr std::array<bool, count + 1> kFlatten = {F::is_flatten..., false};

  template <class Fi>
  static std::string_view field_name(const Fi& f) {
    if constexpr (Fi::is_flatten)
      return {};
    else
      return f.name;
  }

  template <std::size_t... I>
  std::array<std::string_view, count + 1> member_names_of(std::index_sequence<I...>) const {
    return {name_of<I>()..., std::string_view{}};
  }
  template <std::size_t I>
  std::string_view name_of() const {
    const auto& f = detail::at<I>(fields);
    if constexpr (std::remove_cvref_t<decltype(f)>::is_flatten)
      return {};
    else
      return f.name;
  }
  // Every member's name by position (empty for a flattened member).
  std::array<std::string_view, count + 1> member_names() const {
    return member_names_of(std::index_sequence_for<F...>{});
  }
  // The names of the members other than flattened ones, for messages.
  std::array<std::string_view, positional_count> names() const {
    std::array<std::string_view, positional_count> out{};
    auto all = member_names();
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (!kFlatten[i]) out[k++] = all[i];
    return out;
  }
  template <std::size_t... I>
  Presence presence_of_impl(std::size_t i, std::index_sequence<I...>) const {
    Presence p = Presence::Required;
    (void)((i == I ? (p = presence_at<I>(), true) : false) || ...);
    return p;
  }
  template <std::size_t I>
  Presence presence_at() const {
    const auto& f = detail::at<I>(fields);
    if constexpr (std::remove_cvref_t<decltype(f)>::is_flatten)
      return Presence::Optional;
    else
      return f.presence;
  }
  Presence presence_of(std::size_t i) const { return presence_of_impl(i, std::index_sequence_for<F...>{}); }
  bool has_trailing_default(std::size_t i) const {
    Presence p = presence_of(i);
    return p == Presence::Defaulted || p == Presence::OptionalTrailing;
  }

  // The members no other member took were taken in whole, so the flattened
  // record reads them as a buffered value.
  template <std::size_t... I>
  Status read_flattened(const Reader& r, Value::Object rest, T& out, std::index_sequence<I...>) const {
    Value held(std::move(rest));
    Status s;
    (void)((s = read_flat<I>(r, held, out), s.has_value()) && ...);
    return s;
  }
  template <std::size_t I>
  Status read_flat(const Reader& r, const Value& held, T& out) const {
    const auto& f = detail::at<I>(fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (Fi::is_flatten)
      return Codec<typename Fi::member_type>::read(r.as_buffered(), held, out.*(f.ptr));
    else
      return {};
  }

  template <const Record& Self, std::size_t I>
  static void write_member_constant(Writer& w, const T& v) {
    constexpr const auto& f = detail::at<I>(Self.fields);
    using Fi = std::remove_cvref_t<decltype(f)>;
    if constexpr (Fi::is_flatten) {
      detail::write_members_of(w, v.*(f.ptr));
    } else {
      if (f.skipped(v)) return;
      if constexpr (detail::is_plain_name(f.name)) {
        static constexpr auto token = detail::key_token<f.name.size()>(f.name);
        w.key_token(token);
      } else {
        w.key(f.name);
      }
      Fi::codec_type::write(w, v.*(f.ptr));
    }
  }

  template <std::size_t... I>
  void write_all(Writer& w, const T& v, std::index_sequence<I...>) const {
    (write_member(w, detail::at<I>(fields), v), ...);
  }
  template <class Fi>
  static void write_member(Writer& w, const Fi& f, const T& v) {
    if constexpr (Fi::is_flatten) {
      detail::write_members_of(w, v.*(f.ptr));
    } else {
      if (f.skipped(v)) return;
      w.key(f.name);
      Fi::codec_type::write(w, v.*(f.ptr));
    }
  }
};

// A record of one member, read and written as that member's value alone
// (an item {"t":"number","v":3.0} holding Number{3.0} as 3.0): messages name
// the member's type, and T's static validate, when it has one, checks what
// was read.
template <class T, class M>
struct Transparent {
  using value_type = T;
  M T::*ptr;

  [[nodiscard]] std::string expecting() const { return Codec<M>::expecting(); }
  Status read(const Reader& r, const Value& v, T& out) const {
    if (Status s = Codec<M>::read(r, v, out.*ptr); !s) return s;
    if constexpr (detail::has_static_validate<T>) return T::validate(out);
    return {};
  }
  void write(Writer& w, const T& v) const { Codec<M>::write(w, v.*ptr); }
};

template <class T, class M>
constexpr Transparent<T, M> transparent(M T::*ptr) {
  return {ptr};
}

// The description of record T: its name (messages say "struct {name}") and
// its members in declared order, which is the writing order and the order
// of the array form.
template <class F0, class... F>
constexpr auto members(std::string_view name, F0 first, F... rest) {
  using T = typename F0::owner_type;
  static_assert((std::is_same_v<T, typename F::owner_type> && ...), "all members must belong to one record");
  return Record<T, NoValidate, F0, F...>{name, detail::Pack<F0, F...>{{first}, {rest}...}};
}

// A record without members (any object or an empty array is accepted).
template <class T>
constexpr auto no_members(std::string_view name) {
  return Record<T, NoValidate>{name, detail::Pack<>{}};
}

namespace detail {
template <class T>
std::span<const std::string_view> deferred_keys() {
  if constexpr (described<T>) {
    using D = std::remove_cvref_t<decltype(description_of<T>())>;
    if constexpr (requires { D::streamed_count; }) {
      if constexpr (D::streamed_count > 0) {
        static const auto names = description_of<T>().streamed_names();
        return names;
      }
    }
  }
  return {};
}

// A description's streamed member names (none for descriptions other than
// records).
template <class D>
auto streamed_names_of(const D& d) {
  if constexpr (requires { D::streamed_count; })
    return d.streamed_names();
  else
    return std::array<std::string_view, 0>{};
}
}  // namespace detail

}  // namespace codec::json

#include "codec/json/custom.h"
#include "codec/json/enumeration.h"
#include "codec/json/tagged.h"

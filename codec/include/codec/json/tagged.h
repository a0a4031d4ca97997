// Enumerations with payload over a std::variant: the tag beside the members
// (tagged), a tag and a content member (adjacent), or no tag (untagged).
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

namespace codec::json {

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

// A described type whose description reads an object member by member (a
// record), as the kinds of a tagged enumeration usually are.
template <class T>
concept member_record = requires(const Reader& r, const Value::Object& obj, T& out, const std::string_view* skip) {
  description_of<T>().read_object(r, obj, out, skip);
};

// The members of a tagged kind other than its tag, as one value.
Value tagged_payload_value(const Value::Object* obj, std::string_view tag_name, std::span<const Value> elems);

// Reads a tag: its name, or from a buffered value also its index.
[[nodiscard]] Status read_tag(const Reader& r, const Value& v, std::span<const std::string_view> tags,
                              std::size_t& index);

// An internally tagged value with its tag read: the kind's index and where
// its members stand (the object that holds the tag, or the elements after
// the tag).
struct TaggedParts {
  std::size_t index = 0;
  const Value::Object* object = nullptr;
  std::span<const Value> elements;
};

// Finds and reads the tag of an internally tagged value, as an object or as
// an array; a value of neither shape is refused as not the "internally
// tagged enum {enum_name}".
[[nodiscard]] Status read_tagged_parts(const Reader& r, const Value& v, std::string_view enum_name,
                                       std::string_view tag_name, std::span<const std::string_view> tags,
                                       TaggedParts& out);

// Reads the members of one tagged kind H into `held` (already in its
// initial state). A unit kind takes no members, a kind whose description is
// not a record reads its members as one value, a record reads them by name
// or by position (`expect` names the kind in length messages). `r` is the
// buffered reader of the members.
template <class H, class ExpectFn>
Status read_tagged_members(const Reader& r, std::string_view tag_name, const TaggedParts& parts, H& held,
                           const ExpectFn& expect) {
  if constexpr (unit_type<H>) {
    if (!parts.object && !parts.elements.empty())
      return std::unexpected(errors::invalid_length(parts.elements.size(), errors::elements_in_sequence(0)));
    return {};
  } else if constexpr (!member_record<H>) {
    return description_of<H>().read(r, tagged_payload_value(parts.object, tag_name, parts.elements), held);
  } else {
    const auto& rec = description_of<H>();
    Status s = parts.object ? rec.read_object(r, *parts.object, held, &tag_name)
                            : rec.read_elements(r, parts.elements, held, expect);
    if (s) s = rec.check(held);
    return s;
  }
}

template <class... A>
struct AltTable {
  Pack<Alt<A>...> alts;
  static constexpr std::size_t count = sizeof...(A);

  std::array<std::string_view, count> tags() const {
    return apply_pack([](const Alt<A>&... a) { return std::array<std::string_view, count>{a.tag...}; }, alts);
  }
  std::string variant_name(std::size_t i) const {
    std::string out;
    std::size_t k = 0;
    apply_pack(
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
    const auto t = tags();
    if (v.is_string()) {
      const std::string& s = v.as_string();
      for (std::size_t i = 0; i < count; ++i)
        if (same_text(t[i], s)) {
          index = i;
          return {};
        }
    }
    return detail::read_tag(r, v, t, index);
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
      ((I == i ? (fn(at<I>(alts), std::integral_constant<std::size_t, I>{}), 0) : 0), ...);
    }(std::index_sequence_for<A...>{});
  }
  // The table entry of the alternative type held by `v`.
  template <class Var, class Fn>
  void with_active(const Var& v, Fn&& fn) const {
    std::visit(
        [&]<class H>(const H& held) {
          static_assert((std::is_same_v<H, A> || ...), "every alternative of the variant needs a tag in the table");
          constexpr std::size_t j = index_of<H>();
          fn(at<j>(alts), held, j);
        },
        variant_base(v));
  }

  template <class H>
  static constexpr std::size_t index_of() {
    constexpr bool same[] = {std::is_same_v<H, A>...};
    for (std::size_t i = 0; i < count; ++i)
      if (same[i]) return i;
    return count;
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
    detail::TaggedParts parts;
    const auto tags = table.tags();
    if (Status s = detail::read_tagged_parts(r, v, name, tag_name, tags, parts); !s) return s;
    return finish(read_payload(r.as_buffered(), parts, out));
  }

  void write(Writer& w, const V& v) const {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }

  // The tag and the kind's members without the braces: the form of a kind
  // flattened into an enclosing record's object.
  void write_members(Writer& w, const V& v) const {
    table.with_active(v, [&]<class H>(const Alt<H>& a, const H& held, std::size_t) {
      w.key(tag_name);
      w.string(a.tag);
      if constexpr (!detail::unit_type<H>) {
        if constexpr (requires { detail::description_of<H>().write_members(w, held); })
          detail::write_members_of(w, held);
      }
    });
  }

 private:
  Status finish(Status s) const {
    if (!s && !locate_payload) s.error().keep_unpositioned = true;
    return s;
  }

  Status read_payload(const Reader& r, const detail::TaggedParts& parts, V& out) const {
    Status s;
    table.with_alt(parts.index, [&]<class H, std::size_t I>(const Alt<H>&, std::integral_constant<std::size_t, I>) {
      auto& var = detail::variant_base(out);
      H& held = var.template emplace<H>();
      s = detail::read_tagged_members(
          r, tag_name, parts, held,
          [this] { return "struct variant " + std::string(name) + "::" + table.variant_name(I); });
    });
    return s;
  }
};

template <class V, class... A>
constexpr Tagged<V, A...> tagged(std::string_view name, std::string_view tag_name, Alt<A>... alts) {
  return {name, tag_name, {detail::Pack<Alt<A>...>{{alts}...}}};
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
  using Finish = void (*)(V&);
  std::string_view name;
  std::string_view tag_name;
  std::string_view content_name;
  detail::AltTable<A...> table;
  bool unit_named = false;
  Finish finish_fn = nullptr;

  [[nodiscard]] std::string expecting() const { return "adjacently tagged enum " + std::string(name); }

  // A content given to a kind without one is refused as not the "unit
  // variant {name}::{Variant}" instead of not a "unit".
  constexpr Adjacent unit_variant_named() const {
    Adjacent a = *this;
    a.unit_named = true;
    return a;
  }
  // After a successful read, `fn(V&)` brings the value into the canonical
  // form its type keeps (an empty text made blank, say); it cannot fail.
  constexpr Adjacent after_read(Finish fn) const {
    Adjacent a = *this;
    a.finish_fn = fn;
    return a;
  }

  Status read(const Reader& r, const Value& v, V& out) const {
    Status s = read_kind(r, v, out);
    if (s && finish_fn) finish_fn(out);
    return s;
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

  // write for the description `Self` (a constant, such as T::json): the
  // two member names are then tokens made when it is compiled. Items of
  // a pivot cache are written millions at a time this way.
  template <const Adjacent& Self>
  static void write_constant(Writer& w, const V& v) {
    if constexpr (detail::is_plain_name(Self.tag_name) && detail::is_plain_name(Self.content_name)) {
      static constexpr auto tag_token = detail::key_token<Self.tag_name.size()>(Self.tag_name);
      static constexpr auto content_token = detail::key_token<Self.content_name.size()>(Self.content_name);
      Self.table.with_active(v, [&]<class H>(const Alt<H>& a, const H& held, std::size_t) {
        w.begin_object();
        w.key_token(tag_token);
        w.string(a.tag);
        if constexpr (!detail::unit_type<H>) {
          w.key_token(content_token);
          Codec<H>::write(w, held);
        }
        w.end_object();
      });
    } else {
      Self.write(w, v);
    }
  }

 private:
  Status read_kind(const Reader& r, const Value& v, V& out) const {
    std::size_t index = 0;
    if (v.is_object()) {
      const Value::Object& members = v.as_object();
      // The form every writer gives: exactly the tag, a known kind's name,
      // then the content. Read so, it meets none of the checks below.
      if (members.size() == 2 && detail::same_text(members[0].key, tag_name) && members[0].value.is_string() &&
          detail::same_text(members[1].key, content_name)) {
        const auto tags = table.tags();
        const std::string& kind = members[0].value.as_string();
        for (std::size_t i = 0; i < tags.size(); ++i)
          if (detail::same_text(tags[i], kind)) return read_content(r, i, &members[1].value, out);
      }
      const Value* tag = nullptr;
      const Value* content = nullptr;
      bool content_first = false;
      for (const Member& m : members) {
        if (detail::same_text(m.key, tag_name)) {
          if (tag) return std::unexpected(r.locate(errors::duplicate_field(tag_name), m.value));
          tag = &m.value;
          if (Status s = table.read_tag_or_map(r, *tag, index); !s)
            return std::unexpected(r.locate(std::move(s.error()), *tag));
        } else if (detail::same_text(m.key, content_name)) {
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

  Status read_content(const Reader& r, std::size_t index, const Value* content, V& out) const {
    Status s;
    table.with_alt(index, [&]<class H, std::size_t I>(const Alt<H>&, std::integral_constant<std::size_t, I>) {
      auto& var = detail::variant_base(out);
      H& held = var.template emplace<H>();
      if constexpr (detail::unit_type<H>) {
        if (content && !content->is_null()) {
          const std::string unit =
              unit_named ? "unit variant " + std::string(name) + "::" + table.variant_name(I) : std::string("unit");
          s = std::unexpected(r.locate(errors::invalid_type(*content, unit), *content));
        }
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
  return {name, tag_name, content_name, {detail::Pack<Alt<A>...>{{alts}...}}};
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

}  // namespace codec::json

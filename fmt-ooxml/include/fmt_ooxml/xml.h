// fmt_ooxml::xml: the small element tree of one XML part, the helpers the
// streaming readers apply to start tags, and XmlOut, the writer of every XML
// part the program saves. Reading stands on codec::xml's tokenizer; names are
// compared by their local part, never by namespace.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/xml.h"
#include "fmt_ooxml/error.h"

namespace fmt_ooxml::xml {

// A start or empty-element tag as the streaming tokenizer hands it out.
using Tag = codec::xml::Event;

struct Node;

// One element: local name, prefix, attributes (local names, normalized
// values, document order, duplicates kept) and children. Copies are deep;
// copying and destroying never recurse, so any depth is safe.
struct El {
  std::string name;
  std::string prefix;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Node> children;

  El() = default;
  // Defined below Node: building `children` needs Node complete.
  El(std::string name_, std::string prefix_ = {});
  El(const El& other);
  El(El&&) noexcept = default;
  El& operator=(const El& other);
  El& operator=(El&&) noexcept;
  ~El();

  // The value of the first attribute whose local name is `local`.
  std::optional<std::string_view> attr(std::string_view local) const;
  // The attribute "val".
  std::optional<std::string_view> val() const { return attr("val"); }
  // The first direct child element named `local`, or null.
  const El* child(std::string_view local) const;
  // The first descendant (never this element) named `local`, depth-first in
  // document order, or null.
  const El* find(std::string_view local) const;
  // The direct child elements in document order.
  std::vector<const El*> elements() const;
  // The direct text children joined; text inside child elements left out.
  std::string text() const;
};

// A child of an element: an element or a piece of text. Adjacent text is
// always one node.
struct Node {
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  std::variant<El, Text> value;

  Node(El el) : value(std::move(el)) {}
  Node(Text text) : value(std::move(text)) {}
  const El* element() const { return std::get_if<El>(&value); }
  El* element() { return std::get_if<El>(&value); }
  const Text* as_text() const { return std::get_if<Text>(&value); }
};

inline El::El(std::string name_, std::string prefix_) : name(std::move(name_)), prefix(std::move(prefix_)) {}

// The root element of one part's bytes. `part` names the part in errors:
// Xml for what the tokenizer rejects, Malformed "no root element" when no
// top-level element is ever completed. Text outside the root is dropped, a
// second top-level element discarded.
[[nodiscard]] std::expected<El, error::Error> parse(std::string_view bytes, std::string_view part);

// The element of one start or empty-element tag, without children.
[[nodiscard]] El element_of(const Tag& tag);

// The value of the first well-formed attribute of `tag` whose local name is
// `local`, normalized; none when there is none or its value cannot be
// normalized (later attributes of that name are not tried). The view is into
// the tag's bytes or into `scratch`.
[[nodiscard]] std::optional<std::string_view> attr_local(const Tag& tag, std::string_view local, std::string& scratch);
[[nodiscard]] std::optional<std::string> attr_local(const Tag& tag, std::string_view local);

// "1", "true", "on" and "0", "false", "off" (after trimming white space);
// anything else none.
[[nodiscard]] std::optional<bool> parse_bool(std::string_view text);
// An integer, or a decimal number of magnitude at most 9e15 rounded half away
// from zero; none otherwise.
[[nodiscard]] std::optional<std::int64_t> parse_i64(std::string_view text);

// The text without the characters XML 1.0 cannot hold (C0 controls other than
// tab, LF and CR; U+FFFE, U+FFFF). Ill-formed UTF-8 becomes U+FFFD.
[[nodiscard]] std::string xml_safe(std::string_view text);

// One attribute to write: name as given, value filtered and escaped.
struct Attr {
  std::string_view name;
  std::string_view value;
};

// The head of an element (name and attributes, escaped) built once and
// written with start, empty or text_el.
struct Head {
  std::string bytes;       // name and attributes, as they follow "<"
  std::size_t name_size = 0;
};

// The writer of one XML part: the declaration, then exactly what is asked,
// with no white space between elements. It keeps no stack: callers balance
// their own elements.
class XmlOut {
 public:
  // Starts with <?xml version="1.0" encoding="UTF-8" standalone="yes"?> and CR LF.
  XmlOut();

  void start(std::string_view name, std::span<const Attr> attrs = {});
  void start(std::string_view name, std::initializer_list<Attr> attrs) { start(name, std::span(attrs)); }
  void start(const Head& head);
  void empty(std::string_view name, std::span<const Attr> attrs = {});
  void empty(std::string_view name, std::initializer_list<Attr> attrs) { empty(name, std::span(attrs)); }
  void empty(const Head& head);
  void end(std::string_view name);
  void text(std::string_view text);
  // A start tag, the text, the end tag: never the empty-element form.
  void text_el(std::string_view name, std::span<const Attr> attrs, std::string_view text);
  void text_el(std::string_view name, std::initializer_list<Attr> attrs, std::string_view text) {
    text_el(name, std::span(attrs), text);
  }
  void text_el(const Head& head, std::string_view text);
  // Appends bytes exactly as given: ready-made XML.
  void raw(std::string_view bytes) { buf_.append(bytes); }
  // Room for `bytes` in all, so a large part grows without copies. A
  // buffer of many megabytes is backed by huge pages where the system
  // allows it: filling it then costs a few hundred page faults, not
  // hundreds of thousands.
  void reserve(std::size_t bytes);
  static Head el(std::string_view name, std::span<const Attr> attrs);
  static Head el(std::string_view name, std::initializer_list<Attr> attrs) { return el(name, std::span(attrs)); }

  // The whole buffer, declaration included.
  [[nodiscard]] std::string finish() && { return std::move(buf_); }
  std::size_t size() const { return buf_.size(); }
  // What is written so far, declaration included.
  std::string_view bytes() const { return buf_; }

 private:
  std::string buf_;
};

// Appends `value` escaped for an attribute value, or `text` for character
// data, after the xml_safe filter; the input is copied straight when nothing
// must change.
void append_attr_value(std::string& out, std::string_view value);
void append_char_data(std::string& out, std::string_view text);
// The attribute form of the package's own parts (content types,
// relationships): as append_attr_value, but tab and line feed are written
// as they are.
void append_package_attr_value(std::string& out, std::string_view value);

}  // namespace fmt_ooxml::xml

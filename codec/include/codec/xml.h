// codec::xml: the pull tokenizer every XML reader of the program stands on
// (package parts, workbook parts, WebDAV replies). It walks one document held
// in memory and hands out one event at a time as views into that buffer:
// nothing is allocated per event, no entity is ever defined or expanded, no
// file or URL is ever opened, and nesting depth costs only a stack entry.
//
// What the tokenizer checks: markup is well formed (tags, comments, CDATA,
// processing instructions, references closed), every end tag matches the
// innermost open start tag, an end tag never stands without one, and the
// names of elements and of well-formed attributes are qualified XML names
// (an optional prefix, one colon, a local part; each starting with a
// character that can start a name and holding only name characters). What it
// leaves to its callers: namespaces (never resolved), text outside the root
// and further top-level elements (delivered like any other), elements still
// open at the end of the input (the input simply ends), attribute syntax
// (read lazily, malformed attributes reported as such and skipped by the
// helpers), duplicate attributes (not checked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace codec::xml {

// A fault in the markup: its English text, which ends with the position
// ("... at line 3, column 14"), and its byte offset in the input.
struct XmlError {
  std::string message;
  std::size_t offset = 0;
  friend bool operator==(const XmlError&, const XmlError&) = default;
};

enum class EventKind : std::uint8_t {
  Start,        // <name attrs>
  Empty,        // <name attrs/>: one event, never a Start and an End
  End,          // </name>
  Text,         // character data between markup, raw (line ends as in the input)
  CData,        // the content of <![CDATA[...]]>, raw
  CharRef,      // &#65; or &#x41;: name holds "#65" / "#x41"
  EntityRef,    // &amp;: name holds "amp"; any name, known or not
  Comment,      // <!--...-->
  Pi,           // <?target ...?> other than the declaration
  Declaration,  // <?xml ...?>
  DocType,      // <!DOCTYPE ...>, internal subset included, never interpreted
  Eof,          // the end of the input (open elements are not an error)
};

// One attribute as written in a tag: its qualified name and the bytes
// between its quotes. A malformed attribute (a name without "=" and a quoted
// value) has malformed set; its name is what could be read of it.
struct Attribute {
  std::string_view name;
  std::string_view raw_value;
  bool malformed = false;
};

// The attributes of a tag, read lazily from the bytes after its name.
class Attributes {
 public:
  explicit Attributes(std::string_view bytes) : bytes_(bytes) {}
  // The next attribute, or none at the end of the tag.
  std::optional<Attribute> next();

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

struct Event {
  EventKind kind = EventKind::Eof;
  // Tags: the qualified tag name. References: the text between "&" and ";".
  // Processing instructions and the declaration: the target.
  std::string_view name;
  // Text, CDATA, comments, processing instructions, DOCTYPE: the content.
  // Start and empty-element tags: the attribute bytes after the name.
  std::string_view content;
  // The whole event as it stands in the input.
  std::string_view raw;

  Attributes attributes() const { return Attributes(content); }
};

// The bytes of a subtree skipped with Tokenizer::skip_element: the element
// with its tags, and its content between them.
struct Subtree {
  std::string_view outer;
  std::string_view inner;
};

class Tokenizer {
 public:
  // Reads `document`, which must outlive the tokenizer and every event. A
  // UTF-8 byte-order mark is skipped; UTF-16 input (by its byte-order mark or
  // its first bytes) fails at the first next().
  explicit Tokenizer(std::string_view document);

  // The next event; Eof at the end and after it. After an error the
  // tokenizer keeps failing with the same error.
  [[nodiscard]] std::expected<Event, XmlError> next();

  // Right after a Start event: reads on to the end tag that closes it,
  // checking the markup in between, and gives the element's bytes. Fails
  // when the input ends first, or when the last event was not a Start.
  [[nodiscard]] std::expected<Subtree, XmlError> skip_element();

  // Right after a Start event: when the element holds plain character data
  // only (no markup, no reference, no carriage return, ASCII bytes; possibly
  // nothing) directly followed by its end tag written exactly `</name>`,
  // consumes both and gives the text: what a Text event (none when empty)
  // and the End event would have given, in one step. Otherwise nothing is
  // consumed and the events come one by one from next() as always.
  [[nodiscard]] std::optional<std::string_view> take_plain_text();
  // Right after a Start event: when the element holds exactly one child
  // element written `<child>` with plain text as above and `</child>`, then
  // directly its own end tag written exactly, consumes all of it and gives
  // the child's text: the Start, Text, End and End events in one step.
  // Otherwise nothing is consumed.
  [[nodiscard]] std::optional<std::string_view> take_plain_child(std::string_view child);
  // The same for whatever child there is, when its name is an ASCII XML
  // name (letters, digits, "_", "-", ".", at most one prefix): what
  // take_plain_child(that name) would take, and that name.
  struct PlainChild {
    std::string_view name;
    std::string_view text;
  };
  [[nodiscard]] std::optional<PlainChild> take_plain_only_child();

  // The number of open elements.
  std::size_t depth() const { return open_.size(); }
  // The byte offset just after the last event.
  std::size_t offset() const { return pos_; }

 private:
  std::expected<Event, XmlError> fail(std::size_t at, std::string_view what);
  std::expected<Event, XmlError> markup();
  std::expected<Event, XmlError> reference();
  std::expected<Event, XmlError> start_tag(std::size_t begin);
  std::expected<Event, XmlError> end_tag(std::size_t begin);
  std::expected<Event, XmlError> bang(std::size_t begin);
  std::expected<Event, XmlError> question(std::size_t begin);

  std::string_view doc_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;
  std::optional<XmlError> error_;
  bool last_was_start_ = false;
  std::size_t last_begin_ = 0;
};

// The error a tokenizer of `document` reports for `what` at byte `at`: the
// text ends with the line and column of `at`.
XmlError error_at(std::string_view document, std::size_t at, std::string_view what);

// The part of a qualified name after its last ":", or the whole name.
std::string_view local_name(std::string_view qname) noexcept;
// The part before the last ":", or empty.
std::string_view prefix(std::string_view qname) noexcept;

// The character a predefined entity names: quot, apos, amp, lt, gt.
std::optional<char> predefined_entity(std::string_view name) noexcept;
// The character of a character reference's name ("#65", "#x41"): a Unicode
// scalar value other than NUL, or none. A character XML cannot hold (other
// C0 controls than tab, LF and CR; U+FFFE, U+FFFF) gives U+FFFD, so what is
// read is what the writer can save, and the reader still sees that a
// character stood there.
std::optional<char32_t> char_ref_value(std::string_view name) noexcept;

// Appends character data as read: CR LF and a lone CR become LF, and each
// byte of an ill-formed UTF-8 sequence becomes U+FFFD.
void append_text(std::string& out, std::string_view raw);
// Appends what a Text, CData, CharRef or EntityRef event stands for: text
// and CDATA as append_text, the five predefined entities and valid character
// references as their characters. Other references add nothing; other events
// add nothing.
void append_content(std::string& out, const Event& event);

// XML 1.0 attribute-value normalization of the bytes between the quotes:
// references replaced by their characters, each literal tab, line feed and
// carriage return a space (CR LF counts as one line end, so one space), and
// ill-formed UTF-8 as U+FFFD. Gives a view of `raw` itself when nothing
// changes, else of `scratch`; none when a reference is unknown, invalid or
// unterminated.
std::optional<std::string_view> normalize_attribute(std::string_view raw, std::string& scratch);

}  // namespace codec::xml

// fmt_xlsx::xml: the small XML helpers of the workbook layer: typed
// attributes of streamed start tags, the on/off elements, text gathering,
// the "xml:space" rule, the _xHHHH_ escapes and the number text of
// attributes and cached values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/xml.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"

namespace fmt_xlsx::xml {

using Tag = codec::xml::Event;

// A number from the text of an attribute: white space trimmed; integers are
// an optional sign (a minus only for signed types) and ASCII digits, within
// range; a double has the decimal grammar or inf/infinity/nan in any case,
// and reads past its range as an infinity.
template <class T>
std::optional<T> parse_number(std::string_view text);
extern template std::optional<double> parse_number<double>(std::string_view);
extern template std::optional<std::uint8_t> parse_number<std::uint8_t>(std::string_view);
extern template std::optional<std::uint32_t> parse_number<std::uint32_t>(std::string_view);
extern template std::optional<std::uint64_t> parse_number<std::uint64_t>(std::string_view);
extern template std::optional<std::int32_t> parse_number<std::int32_t>(std::string_view);
extern template std::optional<std::int16_t> parse_number<std::int16_t>(std::string_view);

// The quick road of parse_number<double>: digits with at most one ".",
// read exactly when they fit one division of exact doubles (at most 19
// significant digits worth no more than 2^53, at most 22 after the point); none
// otherwise, and for anything else (signs, exponents, white space).
std::optional<double> parse_plain_decimal(std::string_view text) noexcept;

// The attribute `local` of the tag read as T; none when absent, not
// normalizable or not a T.
template <class T>
std::optional<T> attr_parse(const Tag& tag, std::string_view local) {
  std::string scratch;
  auto v = fmt_ooxml::xml::attr_local(tag, local, scratch);
  if (!v) return std::nullopt;
  return parse_number<T>(*v);
}

// The attribute read as the file format's boolean.
std::optional<bool> attr_bool(const Tag& tag, std::string_view local);
// An on/off element ("b", "i", ...): false only when "val" reads as false.
bool toggle(const Tag& tag);
// The tag's local name: after the FIRST ":" (unlike the tree's rule, which
// takes the last one).
std::string_view name_of(const Tag& tag) noexcept;

// Appends character data or a CDATA section, line ends normalized.
void push_text(std::string& out, const Tag& event);
// Appends what a reference stands for; nothing for an unknown one.
void push_ref(std::string& out, const Tag& event);

// The text without leading and trailing Unicode white space: at once when
// it starts and ends with ASCII that is not white space (every number and
// index in a cell), else through the full Unicode trim.
std::string_view trim(std::string_view text) noexcept;
// True when the text is not empty and starts or ends with Unicode white
// space, or holds a line feed.
bool needs_preserve(std::string_view text);
// Whether the document's type declaration, before its root element,
// declares entities ("<!ENTITY"); only the prolog is read.
bool declares_entities(std::string_view document);
// The text with every character XML 1.0 cannot hold (a C0 control other
// than tab, LF and CR; U+FFFE, U+FFFF) as U+FFFD, as the tokenizer gives a
// character reference to one (ill-formed UTF-8 too): raw in a part, such a
// character would be dropped when the part is written again.
std::string xml_chars(std::string_view text);
// The _xHHHH_ escapes for control characters (and for an underscore that
// would start one); the text itself when nothing is escaped.
std::string encode_x_escapes(std::string_view text);
// Resolves _xHHHH_ escapes (any character but a surrogate); the rest as is.
std::string decode_x_escapes(std::string_view text);
// Zero as "0"; 1e-5 <= |x| < 1e15 positional; else shortest digits with an
// exponent ("1e15", "1.5e-7"); "NaN", "inf", "-inf".
std::string fmt_num(double x);
// The same text appended to `out`, without a string of its own.
void append_num(std::string& out, double x);

// Turns the tokenizer's error into Error::Xml for the part.
struct XmlErr {
  std::string part;
  Error operator()(const codec::xml::XmlError& e) const { return Error(Error::Xml{part, e.message}); }
};
inline XmlErr xml_err(std::string_view part) { return XmlErr{std::string(part)}; }

}  // namespace fmt_xlsx::xml

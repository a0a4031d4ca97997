// What XML events stand for as text: qualified names split, references
// resolved, character data with its line ends normalized, attribute values
// normalized. Copies are made only when something changes.
#include "codec/xml.h"

#include "codec/utf8.h"

namespace codec::xml {

// Turns the raw spans of events and attribute values into the text they stand for, and splits
// qualified names at their last colon. append_content sends character data and CDATA to
// append_text, and looks up references through char_ref_value or predefined_entity;
// normalize_attribute uses the same two lookups inside a value. The two callers differ on a
// reference that has no value: content drops it silently, an attribute is refused as a whole.
// Ill-formed UTF-8 becomes U+FFFD on either path.
std::string_view local_name(std::string_view qname) noexcept {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// Empty both for a name without a colon and for one that begins with its only colon, so the result
// can't tell these apart.
std::string_view prefix(std::string_view qname) noexcept {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::optional<char> predefined_entity(std::string_view name) noexcept {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return std::nullopt;
}

namespace {

// The characters an XML 1.0 document can hold: tab, line feed, carriage
// return, and everything from U+0020 on but surrogates, U+FFFE and U+FFFF.
bool is_xml_char(std::uint32_t c) noexcept {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// Takes the name without "&" and ";": "#x41" goes 4, then 4 * 16 + 1 = 65, which is "A". Only a
// lower-case "x" marks hexadecimal; "#X41" gives none.
std::optional<char32_t> char_ref_value(std::string_view name) noexcept {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + d;
    // Checked at every digit, so the value before a step is at most 0x10FFFF and the
    // multiplication can't overflow 32 bits, however many digits follow.
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  // Other characters XML can't hold, such as "#1", become U+FFFD, while zero and surrogates have
  // already given none.
  if (!is_xml_char(value)) return utf8::kReplacement;
  return static_cast<char32_t>(value);
}

namespace {

// Appends the bytes from s[i] on that need care (not plain ASCII): one
// code point, U+FFFD for each byte of an ill-formed sequence.
void append_code_point(std::string& out, std::string_view s, std::size_t& i) {
  const std::size_t at = i;
  const char32_t cp = utf8::next(s, i);
  // A real U+FFFD in the input takes three bytes, so the length tells it from a byte that failed
  // to decode.
  if (cp == utf8::kReplacement && i - at == 1) {
    utf8::append(out, cp);
  } else {
    out.append(s.data() + at, i - at);
  }
}

// Whether s holds a byte that append_text would change: a CR or a byte of an
// ill-formed UTF-8 sequence.
bool text_needs_change(std::string_view s) noexcept {
  return s.find('\r') != std::string_view::npos || !utf8::is_valid(s);
}

}  // namespace

void append_text(std::string& out, std::string_view raw) {
  if (!text_needs_change(raw)) {
    out.append(raw);
    return;
  }
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t run = i;
    while (run < raw.size() && raw[run] != '\r' && static_cast<unsigned char>(raw[run]) < 0x80) ++run;
    out.append(raw.data() + i, run - i);
    i = run;
    if (i >= raw.size()) break;
    if (raw[i] == '\r') {
      out.push_back('\n');
      ++i;
      // CR LF gives one line feed, as a lone CR does. The pair must lie within one call: split
      // over two, it would give two.
      if (i < raw.size() && raw[i] == '\n') ++i;
    } else {
      append_code_point(out, raw, i);
    }
  }
}

void append_content(std::string& out, const Event& event) {
  switch (event.kind) {
    case EventKind::Text:
    case EventKind::CData: append_text(out, event.content); return;
    case EventKind::CharRef:
      if (auto cp = char_ref_value(event.name)) utf8::append(out, *cp);
      return;
    case EventKind::EntityRef:
      if (auto c = predefined_entity(event.name)) out.push_back(*c);
      return;
    case EventKind::Start:
    case EventKind::Empty:
    case EventKind::End:
    case EventKind::Comment:
    case EventKind::Pi:
    case EventKind::Declaration:
    case EventKind::DocType:
    case EventKind::Eof: return;
  }
}

// The result views either `raw` or `scratch`, so it lasts only while both stay unchanged, and
// `raw` must not point into `scratch`, which is cleared before `raw` is read again. After a
// refusal `scratch` may hold a partial value.
std::optional<std::string_view> normalize_attribute(std::string_view raw, std::string& scratch) {
  bool plain = true;
  bool ascii = true;
  for (const char c : raw) {
    if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
      plain = false;
      break;
    }
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  if (plain && (ascii || utf8::is_valid(raw))) return raw;
  scratch.clear();
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return std::nullopt;
      const std::string_view name = raw.substr(i + 1, semi - i - 1);
      if (!name.empty() && name[0] == '#') {
        auto cp = char_ref_value(name);
        if (!cp) return std::nullopt;
        // Appended directly, so a line feed written as "&#10;" survives, while a literal one
        // becomes a space.
        utf8::append(scratch, *cp);
      } else if (auto p = predefined_entity(name)) {
        scratch.push_back(*p);
      } else {
        return std::nullopt;
      }
      i = semi + 1;
    } else if (c == '\r') {
      scratch.push_back(' ');
      ++i;
      if (i < raw.size() && raw[i] == '\n') ++i;
    } else if (c == '\t' || c == '\n') {
      scratch.push_back(' ');
      ++i;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      append_code_point(scratch, raw, i);
    } else {
      scratch.push_back(c);
      ++i;
    }
  }
  return std::string_view(scratch);
}

}  // namespace codec::xml

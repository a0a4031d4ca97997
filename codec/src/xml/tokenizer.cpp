// The XML pull tokenizer: one forward pass over the document, a stack of the
// open tag names (views into the input) to check end tags, and a DOCTYPE
// skipper that never interprets what it skips.
#include "codec/xml.h"

#include "codec/utf8.h"

#include <array>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace codec::xml {

namespace {

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes for the hot loops, one table lookup per byte.
enum : std::uint8_t {
  kTextStop = 1,  // ends character data: "<", "&"
  kNameStop = 2,  // ends a tag name: white space, "/", ">", "<"
  kTagStop = 4,   // needs a look inside a tag: ">", quotes, "<"
  kPlainStop = 8, // ends character data taken as it stands: "<", "&", CR, non-ASCII
  kNameStart = 16, // an ASCII byte that may start a name part: letters, "_"
  kNameChar = 32,  // an ASCII byte that may follow in a name part: also digits, "-", "."
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  t['<'] = kTextStop | kNameStop | kTagStop;
  t['&'] = kTextStop;
  t[' '] = t['\t'] = t['\n'] = t['\r'] = kNameStop;
  t['/'] = kNameStop;
  t['>'] = kNameStop | kTagStop;
  t['"'] = t['\''] = kTagStop;
  t['<'] |= kPlainStop;
  t['&'] |= kPlainStop;
  t['\r'] |= kPlainStop;
  for (std::size_t b = 0x80; b < 256; ++b) t[b] |= kPlainStop;
  for (char c = 'a'; c <= 'z'; ++c) t[static_cast<unsigned char>(c)] |= kNameStart | kNameChar;
  for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<unsigned char>(c)] |= kNameStart | kNameChar;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] |= kNameChar;
  t['_'] |= kNameStart | kNameChar;
  t['-'] |= kNameChar;
  t['.'] |= kNameChar;
  return t;
}

constexpr auto kClasses = make_classes();

bool is(char c, std::uint8_t cls) noexcept { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }

bool starts_with_at(std::string_view s, std::size_t at, std::string_view what) noexcept {
  return s.size() - at >= what.size() && s.compare(at, what.size(), what) == 0;
}

// The characters beyond ASCII that may start a name, and those that may
// only follow.
bool is_name_start(char32_t c) noexcept {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) noexcept {
  return is_name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Why `name` is not a qualified name (an optional prefix and a colon, then a
// local part, each a name without colons), or null when it is one. Names
// that pass are the ones the writer can put back and this reader read again.
const char* qname_fault(std::string_view name) noexcept {
  bool part_start = true;
  bool seen_colon = false;
  std::size_t i = 0;
  while (i < name.size()) {
    const char b = name[i];
    if (b == ':') {
      if (seen_colon) return "a second colon";
      if (i == 0) return "an empty prefix";
      if (i + 1 == name.size()) return "an empty local part";
      seen_colon = true;
      part_start = true;
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(b) < 0x80) {
      if (!is(b, part_start ? kNameStart : kNameChar)) {
        return part_start ? "a character that cannot start a name" : "a character that cannot be in a name";
      }
      ++i;
    } else {
      const std::size_t at = i;
      const char32_t c = utf8::next(name, i);
      // U+FFFD from one byte is an ill-formed sequence, not the character.
      const bool ill_formed = c == utf8::kReplacement && i - at == 1;
      if (ill_formed || !(part_start ? is_name_start(c) : is_name_char(c))) {
        return part_start ? "a character that cannot start a name" : "a character that cannot be in a name";
      }
    }
    part_start = false;
  }
  return nullptr;
}

// A name as a message shows it: valid UTF-8, long ones cut.
std::string shown_name(std::string_view name) {
  constexpr std::size_t kShown = 64;
  std::string out;
  utf8::append_valid(out, name.substr(0, kShown));
  if (name.size() > kShown) out += "...";
  return out;
}

bool is_utf16(std::string_view s) noexcept {
  if (s.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(s[0]);
  const auto b1 = static_cast<unsigned char>(s[1]);
  return (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || (b0 == 0 && b1 != 0) || (b0 != 0 && b1 == 0);
}

}  // namespace

Tokenizer::Tokenizer(std::string_view document) : doc_(document) {
  if (is_utf16(doc_)) {
    error_ = XmlError{"UTF-16 input is not supported (only UTF-8 is read) at line 1, column 1", 0};
    return;
  }
  if (starts_with_at(doc_, 0, "\xEF\xBB\xBF")) pos_ = 3;
}

XmlError error_at(std::string_view document, std::size_t at, std::string_view what) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at && i < document.size(); ++i) {
    if (document[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return XmlError{fmt::format("{} at line {}, column {}", what, line, at - line_start + 1), at};
}

std::expected<Event, XmlError> Tokenizer::fail(std::size_t at, std::string_view what) {
  error_ = error_at(doc_, at, what);
  return std::unexpected(*error_);
}

std::expected<Event, XmlError> Tokenizer::next() {
  if (error_) return std::unexpected(*error_);
  last_was_start_ = false;
  const std::size_t n = doc_.size();
  if (pos_ >= n) return Event{};
  const char c = doc_[pos_];
  if (c == '<') return markup();
  if (c == '&') return reference();
  // Most character data is short (a cell value): a plain loop first, the
  // library's wide search for the long rest.
  const char* p = doc_.data() + pos_;
  const std::size_t avail = n - pos_;
  std::size_t len = 1;
  const std::size_t quick = avail < 32 ? avail : 32;
  while (len < quick && !is(p[len], kTextStop)) ++len;
  if (len == 32 && len < avail) {
    const char* lt = static_cast<const char*>(std::memchr(p + len, '<', avail - len));
    const std::size_t limit = lt ? static_cast<std::size_t>(lt - p) : avail;
    const char* amp = static_cast<const char*>(std::memchr(p + len, '&', limit - len));
    len = amp ? static_cast<std::size_t>(amp - p) : limit;
  }
  const std::string_view text(p, len);
  pos_ += len;
  return Event{EventKind::Text, {}, text, text};
}

namespace {

// Plain character data from `at` on, and where it stops.
std::size_t plain_end(std::string_view doc, std::size_t at) noexcept {
  const char* d = doc.data();
  while (at < doc.size() && !is(d[at], kPlainStop)) ++at;
  return at;
}

// Byte equality for the short names of tags, without a library call.
bool same_bytes(const char* a, const char* b, std::size_t n) noexcept {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The bytes at `at` are exactly `</name>` (or `<name>` without the slash);
// gives the offset just after them, or 0.
std::size_t tag_at(std::string_view doc, std::size_t at, std::string_view name, bool end) noexcept {
  const std::size_t open = end ? 2 : 1;
  const std::size_t close = at + open + name.size();
  if (close >= doc.size() || doc[at] != '<' || (end && doc[at + 1] != '/') || doc[close] != '>' ||
      !same_bytes(doc.data() + at + open, name.data(), name.size())) {
    return 0;
  }
  return close + 1;
}

}  // namespace

std::optional<std::string_view> Tokenizer::take_plain_text() {
  if (error_ || !last_was_start_ || open_.empty()) return std::nullopt;
  const std::size_t end = plain_end(doc_, pos_);
  const std::size_t after = tag_at(doc_, end, open_.back(), true);
  if (after == 0) return std::nullopt;
  const std::string_view text = doc_.substr(pos_, end - pos_);
  open_.pop_back();
  last_was_start_ = false;
  pos_ = after;
  return text;
}

std::optional<std::string_view> Tokenizer::take_plain_child(std::string_view child) {
  if (error_ || !last_was_start_ || open_.empty() || child.empty()) return std::nullopt;
  const std::size_t begin = tag_at(doc_, pos_, child, false);
  if (begin == 0) return std::nullopt;
  const std::size_t end = plain_end(doc_, begin);
  const std::size_t child_end = tag_at(doc_, end, child, true);
  if (child_end == 0) return std::nullopt;
  const std::size_t after = tag_at(doc_, child_end, open_.back(), true);
  if (after == 0) return std::nullopt;
  open_.pop_back();
  last_was_start_ = false;
  pos_ = after;
  return doc_.substr(begin, end - begin);
}

std::expected<Event, XmlError> Tokenizer::reference() {
  const std::size_t begin = pos_;
  std::size_t j = begin + 1;
  const std::size_t n = doc_.size();
  while (j < n) {
    const char c = doc_[j];
    if (c == ';' || c == '<' || c == '&' || is_space(c)) break;
    ++j;
  }
  if (j >= n || doc_[j] != ';') return fail(begin, "unterminated reference");
  if (j == begin + 1) return fail(begin, "empty reference");
  const std::string_view name = doc_.substr(begin + 1, j - begin - 1);
  pos_ = j + 1;
  const EventKind kind = name[0] == '#' ? EventKind::CharRef : EventKind::EntityRef;
  return Event{kind, name, {}, doc_.substr(begin, pos_ - begin)};
}

std::expected<Event, XmlError> Tokenizer::markup() {
  const std::size_t begin = pos_;
  if (begin + 1 >= doc_.size()) return fail(begin, "unexpected end of input in a tag");
  switch (doc_[begin + 1]) {
    case '/': return end_tag(begin);
    case '?': return question(begin);
    case '!': return bang(begin);
    default: return start_tag(begin);
  }
}

namespace {

constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

// The end of the ASCII qualified name that starts at d[j]: name characters
// with at most one colon, each part starting as a name must; j when d[j]
// cannot start one. Names beyond ASCII and faults are left to qname_fault.
std::size_t ascii_qname_end(const char* d, std::size_t n, std::size_t j) noexcept {
  if (j >= n || !is(d[j], kNameStart)) return j;
  ++j;
  bool colon = false;
  while (j < n) {
    if (is(d[j], kNameChar)) {
      ++j;
    } else if (d[j] == ':' && !colon && j + 1 < n && is(d[j + 1], kNameStart)) {
      colon = true;
      j += 2;
    } else {
      break;
    }
  }
  return j;
}

// The attributes of a tag as nearly every tag writes them, from just after
// the element name: white space, then `name="value"` (white space allowed
// around "="), ASCII qualified names. Gives the offset of the closing ">",
// or kNoTag at the first byte that leaves this shape; the general scan then
// reads the tag. Each name is checked as it is passed, so the usual tag
// costs no second walk over its attributes.
std::size_t scan_plain_attributes(const char* d, std::size_t n, std::size_t i) noexcept {
  while (true) {
    std::size_t j = i;
    while (j < n && is_space(d[j])) ++j;
    if (j >= n) return kNoTag;
    if (d[j] == '>') return j;
    if (d[j] == '/') return j + 1 < n && d[j + 1] == '>' ? j + 1 : kNoTag;
    if (j == i) return kNoTag;
    const std::size_t name_end = ascii_qname_end(d, n, j);
    if (name_end == j) return kNoTag;
    j = name_end;
    while (j < n && is_space(d[j])) ++j;
    if (j >= n || d[j] != '=') return kNoTag;
    ++j;
    while (j < n && is_space(d[j])) ++j;
    if (j >= n || (d[j] != '"' && d[j] != '\'')) return kNoTag;
    const char quote = d[j];
    std::size_t close = j + 1;
    while (close < n && d[close] != quote) ++close;
    if (close >= n) return kNoTag;
    i = close + 1;
  }
}

}  // namespace

std::optional<Tokenizer::PlainChild> Tokenizer::take_plain_only_child() {
  if (error_ || !last_was_start_) return std::nullopt;
  const char* d = doc_.data();
  const std::size_t n = doc_.size();
  if (pos_ >= n || d[pos_] != '<') return std::nullopt;
  const std::size_t name_end = ascii_qname_end(d, n, pos_ + 1);
  if (name_end == pos_ + 1 || name_end >= n || d[name_end] != '>') return std::nullopt;
  // The name is found; the rest is take_plain_child's.
  const std::string_view child = doc_.substr(pos_ + 1, name_end - pos_ - 1);
  const auto text = take_plain_child(child);
  if (!text) return std::nullopt;
  return PlainChild{child, *text};
}

std::expected<Event, XmlError> Tokenizer::start_tag(std::size_t begin) {
  const std::size_t n = doc_.size();
  const char* d = doc_.data();
  // The usual name is ASCII and valid, checked in the pass that finds its
  // end; any other is read to its end and checked below.
  std::size_t i = ascii_qname_end(d, n, begin + 1);
  const bool name_checked = i > begin + 1 && (i >= n || is(d[i], kNameStop));
  while (i < n && !is(d[i], kNameStop)) ++i;
  if (i == begin + 1) return fail(begin, "a tag without a name");
  const std::size_t name_end = i;
  i = scan_plain_attributes(d, n, name_end);
  const bool names_checked = i != kNoTag;
  if (!names_checked) {
    for (i = name_end; i < n; ++i) {
      const char c = d[i];
      if (!is(c, kTagStop)) continue;
      if (c == '>') break;
      if (c == '<') return fail(i, "'<' inside a tag");
      std::size_t close = i + 1;
      while (close < n && d[close] != c) ++close;
      if (close >= n) return fail(begin, "unclosed tag");
      i = close;
    }
    if (i >= n) return fail(begin, "unclosed tag");
  }
  const bool empty = d[i - 1] == '/' && i - 1 >= name_end;
  const std::string_view name = doc_.substr(begin + 1, name_end - begin - 1);
  if (const char* fault = name_checked ? nullptr : qname_fault(name)) {
    return fail(begin + 1, fmt::format("element name `{}` is not an XML name ({})", shown_name(name), fault));
  }
  const std::size_t attrs_end = empty ? i - 1 : i;
  const std::string_view attrs = doc_.substr(name_end, attrs_end - name_end);
  // Attributes stay lazy for the callers, but every name they can be handed
  // must be one the writer can put back. A tag of another shape than the
  // usual one has its names checked here, as Attributes reads them.
  if (!names_checked && !attrs.empty()) {
    Attributes list(attrs);
    while (auto a = list.next()) {
      if (a->malformed) continue;
      if (const char* fault = qname_fault(a->name)) {
        const auto at = static_cast<std::size_t>(a->name.data() - d);
        return fail(at, fmt::format("attribute name `{}` is not an XML name ({})", shown_name(a->name), fault));
      }
    }
  }
  pos_ = i + 1;
  const std::string_view raw = doc_.substr(begin, pos_ - begin);
  if (empty) return Event{EventKind::Empty, name, attrs, raw};
  open_.push_back(name);
  last_was_start_ = true;
  last_begin_ = begin;
  return Event{EventKind::Start, name, attrs, raw};
}

std::expected<Event, XmlError> Tokenizer::end_tag(std::size_t begin) {
  const std::size_t n = doc_.size();
  // The common case first: exactly the open name, then ">".
  if (!open_.empty()) {
    const std::string_view top = open_.back();
    const std::size_t close = begin + 2 + top.size();
    if (close < n && doc_[close] == '>' && same_bytes(doc_.data() + begin + 2, top.data(), top.size())) {
      open_.pop_back();
      pos_ = close + 1;
      return Event{EventKind::End, doc_.substr(begin + 2, top.size()), {}, doc_.substr(begin, pos_ - begin)};
    }
  }
  std::size_t i = begin + 2;
  while (i < n && !is_space(doc_[i]) && doc_[i] != '>' && doc_[i] != '<') ++i;
  const std::string_view name = doc_.substr(begin + 2, i - begin - 2);
  while (i < n && is_space(doc_[i])) ++i;
  if (i >= n) return fail(begin, "unclosed end tag");
  if (doc_[i] != '>' || name.empty()) return fail(begin, "malformed end tag");
  if (open_.empty()) return fail(begin, fmt::format("end tag `</{}>` without a start tag", name));
  if (open_.back() != name) {
    return fail(begin, fmt::format("mismatched end tag: expected `</{}>`, found `</{}>`", open_.back(), name));
  }
  open_.pop_back();
  pos_ = i + 1;
  return Event{EventKind::End, name, {}, doc_.substr(begin, pos_ - begin)};
}

std::expected<Event, XmlError> Tokenizer::question(std::size_t begin) {
  const std::size_t close = doc_.find("?>", begin + 2);
  if (close == std::string_view::npos) return fail(begin, "unclosed processing instruction");
  std::size_t i = begin + 2;
  while (i < close && !is_space(doc_[i])) ++i;
  if (i == begin + 2) return fail(begin, "a processing instruction without a target");
  const std::string_view target = doc_.substr(begin + 2, i - begin - 2);
  while (i < close && is_space(doc_[i])) ++i;
  pos_ = close + 2;
  const EventKind kind = target == "xml" ? EventKind::Declaration : EventKind::Pi;
  return Event{kind, target, doc_.substr(i, close - i), doc_.substr(begin, pos_ - begin)};
}

std::expected<Event, XmlError> Tokenizer::bang(std::size_t begin) {
  if (starts_with_at(doc_, begin, "<!--")) {
    const std::size_t close = doc_.find("-->", begin + 4);
    if (close == std::string_view::npos) return fail(begin, "unclosed comment");
    pos_ = close + 3;
    return Event{EventKind::Comment, {}, doc_.substr(begin + 4, close - begin - 4), doc_.substr(begin, pos_ - begin)};
  }
  if (starts_with_at(doc_, begin, "<![CDATA[")) {
    const std::size_t close = doc_.find("]]>", begin + 9);
    if (close == std::string_view::npos) return fail(begin, "unclosed CDATA section");
    pos_ = close + 3;
    const std::string_view content = doc_.substr(begin + 9, close - begin - 9);
    return Event{EventKind::CData, {}, content, doc_.substr(begin, pos_ - begin)};
  }
  if (!starts_with_at(doc_, begin, "<!DOCTYPE")) return fail(begin, "unknown markup after `<!`");
  // The whole declaration is stepped over, internal subset included: quoted
  // literals, brackets, and comments and processing instructions inside the
  // subset may hold ">" without ending it. Nothing in it is ever defined.
  const std::size_t n = doc_.size();
  std::size_t i = begin + 9;
  std::size_t depth = 0;
  while (i < n) {
    const char c = doc_[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = doc_.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (depth > 0 && starts_with_at(doc_, i, "<!--")) {
      const std::size_t close = doc_.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    if (depth > 0 && starts_with_at(doc_, i, "<?")) {
      const std::size_t close = doc_.find("?>", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 2;
      continue;
    }
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      pos_ = i + 1;
      const std::size_t from = begin + 9;
      return Event{EventKind::DocType, {}, doc_.substr(from, i - from), doc_.substr(begin, pos_ - begin)};
    }
    ++i;
  }
  return fail(begin, "unclosed DOCTYPE");
}

std::expected<Subtree, XmlError> Tokenizer::skip_element() {
  if (error_) return std::unexpected(*error_);
  if (!last_was_start_) {
    return std::unexpected(XmlError{"no element to skip: the last event was not a start tag", pos_});
  }
  const std::size_t outer_begin = last_begin_;
  const std::size_t inner_begin = pos_;
  const std::size_t depth = open_.size() - 1;
  const std::string_view name = open_.back();
  while (true) {
    auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == EventKind::Eof) {
      auto f = fail(doc_.size(), fmt::format("unexpected end of input inside `<{}>`", name));
      return std::unexpected(f.error());
    }
    if (e->kind == EventKind::End && open_.size() == depth) {
      const auto inner_end = static_cast<std::size_t>(e->raw.data() - doc_.data());
      return Subtree{doc_.substr(outer_begin, pos_ - outer_begin), doc_.substr(inner_begin, inner_end - inner_begin)};
    }
  }
}

std::optional<Attribute> Attributes::next() {
  const std::size_t n = bytes_.size();
  while (pos_ < n && is_space(bytes_[pos_])) ++pos_;
  if (pos_ >= n) return std::nullopt;
  const std::size_t name_begin = pos_;
  while (pos_ < n && !is_space(bytes_[pos_]) && bytes_[pos_] != '=' && bytes_[pos_] != '"' && bytes_[pos_] != '\'')
    ++pos_;
  const std::string_view name = bytes_.substr(name_begin, pos_ - name_begin);
  // Skips what cannot be read as an attribute: up to the next white space,
  // stepping over a quoted literal as a whole.
  auto junk = [&]() -> std::optional<Attribute> {
    while (pos_ < n && !is_space(bytes_[pos_])) {
      const char c = bytes_[pos_];
      if (c == '"' || c == '\'') {
        const std::size_t close = bytes_.find(c, pos_ + 1);
        pos_ = close == std::string_view::npos ? n : close + 1;
      } else {
        ++pos_;
      }
    }
    return Attribute{name, {}, true};
  };
  if (name.empty()) return junk();
  std::size_t i = pos_;
  while (i < n && is_space(bytes_[i])) ++i;
  if (i >= n || bytes_[i] != '=') return Attribute{name, {}, true};
  ++i;
  while (i < n && is_space(bytes_[i])) ++i;
  pos_ = i;
  if (i >= n || (bytes_[i] != '"' && bytes_[i] != '\'')) return junk();
  const std::size_t close = bytes_.find(bytes_[i], i + 1);
  if (close == std::string_view::npos) {
    pos_ = n;
    return Attribute{name, {}, true};
  }
  pos_ = close + 1;
  return Attribute{name, bytes_.substr(i + 1, close - i - 1), false};
}

}  // namespace codec::xml

// XmlOut and its filter and escapers. Text is appended in runs straight from
// the caller's buffer; only a character that must be escaped or dropped
// breaks a run.
#include "fmt_ooxml/xml.h"

#include <sys/mman.h>

#include <cstdint>

#include <array>

#include "codec/utf8.h"

namespace fmt_ooxml::xml {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

enum class Mode { Filter, Attribute, PackageAttribute, CharData };

// What becomes of each ASCII byte: null to copy it, "" to drop it, else its
// replacement.
constexpr std::array<const char*, 128> ascii_table(Mode mode) {
  std::array<const char*, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = "";
  t['\t'] = t['\n'] = t['\r'] = nullptr;
  if (mode == Mode::Filter) return t;
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['\r'] = "&#13;";
  if (mode == Mode::Attribute || mode == Mode::PackageAttribute) {
    t['"'] = "&quot;";
    t['\''] = "&apos;";
  }
  if (mode == Mode::Attribute) {
    t['\t'] = "&#9;";
    t['\n'] = "&#10;";
  }
  return t;
}

constexpr auto kFilter = ascii_table(Mode::Filter);
constexpr auto kAttribute = ascii_table(Mode::Attribute);
constexpr auto kPackageAttribute = ascii_table(Mode::PackageAttribute);
constexpr auto kCharData = ascii_table(Mode::CharData);

void append_with(std::string& out, std::string_view s, const std::array<const char*, 128>& table) {
  const std::size_t n = s.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      const char* rep = table[c];
      if (rep) {
        out.append(s.data() + run, i - run);
        out.append(rep);
        run = i + 1;
      }
      ++i;
      continue;
    }
    const std::size_t at = i;
    const char32_t cp = codec::utf8::next(s, i);
    const bool ill_formed = cp == codec::utf8::kReplacement && i - at == 1;
    if (ill_formed || cp == 0xFFFE || cp == 0xFFFF) {
      out.append(s.data() + run, at - run);
      if (ill_formed) codec::utf8::append(out, codec::utf8::kReplacement);
      run = i;
    }
  }
  out.append(s.data() + run, n - run);
}

void append_attrs(std::string& out, std::span<const Attr> attrs) {
  for (const Attr& a : attrs) {
    out += ' ';
    out += a.name;
    out += "=\"";
    append_attr_value(out, a.value);
    out += '"';
  }
}

}  // namespace

std::string xml_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_with(out, text, kFilter);
  return out;
}

void append_attr_value(std::string& out, std::string_view value) { append_with(out, value, kAttribute); }

void append_char_data(std::string& out, std::string_view text) { append_with(out, text, kCharData); }

void append_package_attr_value(std::string& out, std::string_view value) {
  append_with(out, value, kPackageAttribute);
}

XmlOut::XmlOut() : buf_(kDeclaration) {}

void XmlOut::reserve(std::size_t bytes) {
  buf_.reserve(bytes);
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (buf_.capacity() < 32 * kHuge) return;
  // Only whole huge pages inside the buffer; the advice is a hint, and its
  // failure changes nothing.
  const auto begin = reinterpret_cast<std::uintptr_t>(buf_.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + buf_.capacity()) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void XmlOut::start(std::string_view name, std::span<const Attr> attrs) {
  buf_ += '<';
  buf_ += name;
  append_attrs(buf_, attrs);
  buf_ += '>';
}

void XmlOut::start(const Head& head) {
  buf_ += '<';
  buf_ += head.bytes;
  buf_ += '>';
}

void XmlOut::empty(std::string_view name, std::span<const Attr> attrs) {
  buf_ += '<';
  buf_ += name;
  append_attrs(buf_, attrs);
  buf_ += "/>";
}

void XmlOut::empty(const Head& head) {
  buf_ += '<';
  buf_ += head.bytes;
  buf_ += "/>";
}

void XmlOut::end(std::string_view name) {
  buf_ += "</";
  buf_ += name;
  buf_ += '>';
}

void XmlOut::text(std::string_view text) { append_char_data(buf_, text); }

void XmlOut::text_el(std::string_view name, std::span<const Attr> attrs, std::string_view text) {
  start(name, attrs);
  append_char_data(buf_, text);
  end(name);
}

void XmlOut::text_el(const Head& head, std::string_view text) {
  start(head);
  append_char_data(buf_, text);
  end(std::string_view(head.bytes).substr(0, head.name_size));
}

Head XmlOut::el(std::string_view name, std::span<const Attr> attrs) {
  Head h{std::string(name), name.size()};
  append_attrs(h.bytes, attrs);
  return h;
}

}  // namespace fmt_ooxml::xml

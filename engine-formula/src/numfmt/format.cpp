// Entry points of number formatting: a number or a text under a code, the
// dispatch of one section and the removal of fill markers.
#include "engine_formula/numfmt/format.h"

#include <cmath>

#include "engine_formula/value/text.h"
#include "numfmt/cache.h"
#include "numfmt/render.h"
#include "numfmt/utf8.h"

namespace engine_formula::numfmt {

namespace {

// The section that shows a text value: the text section, else the first
// numeric section with "@" and no date token.
const Section* text_section_of(const Format& f) {
  // The result points into `f`, so the caller must keep the Format alive while using it. Null
  // means no section takes text.
  if (f.text) return &*f.text;
  for (const Section& s : f.sections)
    if (s.has<Tok::Text>() && !s.has_date_token()) return &s;
  return nullptr;
}

// Each text placeholder receives the whole text, so a section with two of them shows it twice.
std::string substitute_text(const Section& s, std::string_view text) {
  std::string out;
  for (const Tok& t : s.tokens) {
    if (t.is<Tok::Text>()) out += text;
    else append_raw(out, t);
  }
  return out;
}

}  // namespace

// The order of the tests decides mixed sections: a date token wins over a text placeholder, and
// the placeholder over digits, showing the number in its General form.
std::expected<std::string, ErrorKind> format_section(const Section& section, bool sign_flag,
                                                     double x) {
  if (section.has_date_token()) return detail::format_date(section, x);
  if (section.has<Tok::Text>()) return substitute_text(section, general(x));
  return detail::format_numeric(section, sign_flag, x);
}

// Takes out each fill marker with the character after it. The first sets the fill, placed by the
// characters kept before it, not bytes; later ones are dropped. "ab", marker, "-", "c" gives "abc"
// with "-" at 2.
Formatted finish(std::string_view t, std::optional<std::uint32_t> color, bool general_flag) {
  Formatted f;
  f.color = color;
  f.general = general_flag;
  if (t.find(kFillMarker) == std::string_view::npos) {
    f.text = t;
    return f;
  }
  std::size_t kept = 0;
  std::size_t i = 0;
  f.text.reserve(t.size());
  while (i < t.size()) {
    if (t.substr(i, kFillMarker.size()) == kFillMarker) {
      i += kFillMarker.size();
      // A marker that ends the text has no character of its own and fills with a space.
      std::string ch = " ";
      if (i < t.size()) {
        const std::size_t n = detail::char_len(t, i);
        ch = t.substr(i, n);
        i += n;
      }
      if (!f.fill) f.fill = FillAt{kept, std::move(ch)};
      continue;
    }
    const std::size_t n = detail::char_len(t, i);
    f.text.append(t.substr(i, n));
    i += n;
    ++kept;
  }
  return f;
}

bool formats_as_general(std::string_view code) noexcept {
  // The code most cells have is tested before the general rule.
  return code == "General" || value::trim_unicode(code).empty() || is_general(code);
}

std::expected<Formatted, ErrorKind> format_cell(std::string_view code, double x) {
  if (formats_as_general(code)) {
    Formatted f;
    f.text = general(x);
    f.general = true;
    return f;
  }
  // The shared pointer must be held until the return, since `s` refers to a section of the parsed
  // code.
  const std::shared_ptr<const Format> fmt = detail::cached_parse(code);
  const Choice choice = Format::choose(fmt->sections, x);
  const Section& s = *choice.section;
  const bool g = s.has<Tok::General>() && !s.has<Tok::Point>();
  auto text = format_section(s, choice.sign_flag, x);
  if (!text) return std::unexpected(text.error());
  return finish(*text, s.color, g);
}

Formatted format_cell_text(std::string_view text, std::string_view code) {
  const std::shared_ptr<const Format> fmt = detail::cached_parse(code);
  const Section* s = text_section_of(*fmt);
  // Without a section for text, the text shows unchanged, with no colour or fill.
  if (s == nullptr) {
    Formatted f;
    f.text = text;
    return f;
  }
  return finish(substitute_text(*s, text), s->color, false);
}

// Keeps the text alone; colour, fill and the General flag are dropped.
std::expected<std::string, ErrorKind> format_number(std::string_view code, double x) {
  auto f = format_cell(code, x);
  if (!f) return std::unexpected(f.error());
  return std::move(f->text);
}

}  // namespace engine_formula::numfmt

namespace engine_formula {

std::expected<std::string, ErrorKind> format_number(std::string_view code, double x) {
  return numfmt::format_number(code, x);
}

}  // namespace engine_formula

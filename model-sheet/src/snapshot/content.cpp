// A cell's content as the input text that gives it back: the inverse of the
// engine's reading of typed input, with an apostrophe in front of any text
// that typing bare would read as something else.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/value.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/snapshot/text_input.h"
#include "model_sheet/workbook/error.h"
#include "snapshot/input_cells.h"

namespace model_sheet::snapshot {
namespace {

namespace ef = engine_formula;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Printable ASCII other than the space: never white space, and a whole
// character at either end of the text.
bool is_ascii_graphic(char c) { return c > ' ' && c < 0x7F; }

bool has_white_space_end(std::string_view s) {
  if (is_ascii_graphic(s.front()) && is_ascii_graphic(s.back())) return false;
  return ef::value::trim_unicode(s).size() != s.size();
}

// A run of ASCII letters that a number, date or time typing reads may hold:
// an exponent mark, the half of the day of a time, a month name.
bool is_reader_word(std::string_view word) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return c == 'e' || c == 'E'; }))
    return true;
  const bool half = word.front() == 'a' || word.front() == 'A' || word.front() == 'p' ||
                    word.front() == 'P';
  if (half && (word.size() == 1 || (word.size() == 2 && (word[1] == 'm' || word[1] == 'M'))))
    return true;
  // Month names run from 3 to 9 letters; most words fail on the first one.
  if (word.size() < 3 || word.size() > 9) return false;
  switch (word.front() | 0x20) {
    case 'j': case 'f': case 'm': case 'a': case 's': case 'o': case 'n': case 'd':
      return ef::entry::month_name(word).has_value();
    default: return false;
  }
}

// Whether the readers of numbers, dates and times may take the text, from
// its characters alone. Each of them takes an ASCII digit, and letters only
// as whole words of is_reader_word (delimited by anything but a letter), so
// text without a digit or with another word skips them, the bulk of a large
// snapshot's cost.
bool may_read_as_number(std::string_view s) {
  if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  for (std::size_t i = 0; i < s.size();) {
    if (!is_ascii_letter(s[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < s.size() && is_ascii_letter(s[end])) ++end;
    if (!is_reader_word(s.substr(i, end - i))) return false;
    i = end;
  }
  return true;
}

// Whether typing `s` bare would give anything but the text `s`; year 0
// reads the clock.
bool needs_apostrophe(std::string_view s, std::int32_t year) {
  if (const std::optional<bool> text = typed_as_text(s)) return !*text;
  if (ef::value::parse_number_text(s)) return true;
  return (year == 0 ? ef::entry::recognize(s) : ef::entry::recognize_in_year(s, year)).has_value();
}

std::string text_input(const std::string& s, std::int32_t year) {
  if (!needs_apostrophe(s, year)) return s;
  std::string out;
  out.reserve(s.size() + 1);
  out += '\'';
  out += s;
  return out;
}

}  // namespace

std::optional<bool> typed_as_text(std::string_view s) {
  if (s.empty()) return false;
  if (s.front() == '\'' || s.front() == '=') return false;
  if ((s.size() == 4 && ef::value::ascii_ieq(s, "true")) ||
      (s.size() == 5 && ef::value::ascii_ieq(s, "false")))
    return false;
  // Every error's text starts with '#'.
  if (s.front() == '#' && ef::error_kind_of(s)) return false;
  // The engine keeps text with white space at either end as typed.
  if (has_white_space_end(s)) return true;
  if (!may_read_as_number(s)) return true;
  return std::nullopt;
}

std::string text_to_input(const std::string& text) {
  return text_input(text, 0);
}

bool same_input(const engine_formula::CellContent& was, const engine_formula::CellContent& now) {
  const engine_formula::Value* w = was.if_value();
  const engine_formula::Value* v = now.if_value();
  if (w && v) {
    const double* a = w->if_number();
    const double* b = v->if_number();
    if (a && b) return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
    return *w == *v;
  }
  return content_to_input(was) == content_to_input(now);
}

std::string content_to_input(const engine_formula::CellContent& content) {
  return content_to_input_in_year(content, 0);
}

std::string content_to_input_in_year(const engine_formula::CellContent& content,
                                     std::int32_t year) {
  if (const auto* f = content.stored_formula()) return f->text();
  const ef::Value* v = content.if_value();
  if (!v) return {};
  switch (v->kind()) {
    case ef::ValueKind::Empty:
    case ef::ValueKind::Array: return {};
    // Shortest round-trip digits, positional, no ".0": the form typing reads.
    case ef::ValueKind::Number: return errors::dimension_text(*v->if_number());
    case ef::ValueKind::Text: return text_input(*v->if_text(), year);
    case ef::ValueKind::Bool: return *v->if_bool() ? "TRUE" : "FALSE";
    case ef::ValueKind::Error: return std::string(ef::error_text(*v->if_error()));
  }
  return {};
}

}  // namespace model_sheet::snapshot

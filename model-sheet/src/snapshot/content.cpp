// A cell's content as the input text that gives it back: the inverse of the
// engine's reading of typed input, with an apostrophe in front of any text
// that typing bare would read as something else.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/value.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/error.h"
#include "snapshot/input_cells.h"

namespace model_sheet::snapshot {
namespace {

namespace ef = engine_formula;

// Whether typing `s` bare would give anything but the text `s`; year 0
// reads the clock.
bool needs_apostrophe(std::string_view s, std::int32_t year) {
  if (s.empty()) return true;
  if (s.front() == '\'' || s.front() == '=') return true;
  if ((s.size() == 4 && ef::value::ascii_ieq(s, "true")) ||
      (s.size() == 5 && ef::value::ascii_ieq(s, "false")))
    return true;
  if (ef::error_from_str(s)) return true;
  // The engine keeps text with white space at either end as typed.
  if (ef::value::trim_unicode(s).size() != s.size()) return false;
  // Every number, date and time typing reads has an ASCII digit: text
  // without one skips the readers, the bulk of a large snapshot's cost.
  if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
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

// Whole numbers below 2^53 print as their integer: each neighbour differs by
// at most 1, so no shorter digits round-trip (what the general form gives).
std::string number_input(double v) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (v > -kExact && v < kExact && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
    std::array<char, 24> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<std::int64_t>(v));
    return std::string(buf.data(), r.ptr);
  }
  return errors::dimension_text(v);
}

}  // namespace

std::string content_to_input(const engine_formula::CellContent& content) {
  return content_to_input_in_year(content, 0);
}

std::string content_to_input_in_year(const engine_formula::CellContent& content,
                                     std::int32_t year) {
  if (const auto* f = content.if_formula()) return f->text;
  const ef::Value* v = content.if_value();
  if (!v) return {};
  switch (v->kind()) {
    case ef::ValueKind::Empty:
    case ef::ValueKind::Array: return {};
    // Shortest round-trip digits, positional, no ".0": the form typing reads.
    case ef::ValueKind::Number: return number_input(*v->if_number());
    case ef::ValueKind::Text: return text_input(*v->if_text(), year);
    case ef::ValueKind::Bool: return *v->if_bool() ? "TRUE" : "FALSE";
    case ef::ValueKind::Error: return std::string(ef::error_text(*v->if_error()));
  }
  return {};
}

}  // namespace model_sheet::snapshot

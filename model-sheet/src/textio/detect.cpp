// Guessing a text's field separator and decimal mark from its first lines.
#include "model_sheet/textio/textio.h"

#include <array>

#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/text.h"

namespace model_sheet::textio {

namespace {

// Occurrences of `c` outside double quotes; every quote switches sides.
std::size_t count_outside_quotes(std::string_view line, char c) {
  std::size_t count = 0;
  bool inside = false;
  for (const char ch : line) {
    if (ch == '"')
      inside = !inside;
    else if (ch == c && !inside)
      ++count;
  }
  return count;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Everything before `at` is a digit, a hyphen-minus or a full stop; after
// it at least one character, all digits, and not exactly three.
bool votes_at(std::string_view f, std::size_t at) {
  if (at == std::string_view::npos || at == 0) return false;
  for (std::size_t i = 0; i < at; ++i)
    if (!is_digit(f[i]) && f[i] != '-' && f[i] != '.') return false;
  const std::string_view after = f.substr(at + 1);
  if (after.empty() || after.size() == 3) return false;
  for (const char c : after)
    if (!is_digit(c)) return false;
  return true;
}

// A field typed input reads as a date (the year given, as only the form
// matters here).
bool reads_as_date(std::string_view f) {
  if (f.find_first_of(".,") == std::string_view::npos) return false;
  try {
    return engine_formula::entry::date(f, 2000).has_value();
  } catch (...) {
    return false;
  }
}

}  // namespace

char32_t detect_separator(std::string_view text) {
  if (text.ends_with("\r\n"))
    text.remove_suffix(2);
  else if (text.ends_with('\n') || text.ends_with('\r'))
    text.remove_suffix(1);
  const std::vector<std::string_view> sample = lines(text, 20);
  if (sample.empty()) return U',';
  constexpr std::array<char, 4> kCandidates = {',', ';', '\t', '|'};
  char32_t best = U',';
  std::size_t best_score = 0;
  bool any = false;
  for (const char c : kCandidates) {
    const std::size_t first = count_outside_quotes(sample[0], c);
    if (first == 0) continue;
    std::size_t agreeing = 0;
    for (const std::string_view line : sample)
      if (count_outside_quotes(line, c) == first) ++agreeing;
    const std::size_t score = first + 1000 * agreeing;
    if (!any || score > best_score) {
      best = static_cast<char32_t>(c);
      best_score = score;
      any = true;
    }
  }
  return best;
}

char32_t detect_decimal(std::string_view text, char32_t separator) {
  if (separator == U',') return U'.';
  Delimited d;
  d.tab = separator == U'\t';
  d.semicolon = separator == U';';
  d.space = separator == U' ';
  if (!d.tab && !d.semicolon && !d.space) d.other = separator;
  TextImportOptions options;
  options.split = d;
  options.qualifier = U'"';
  // Only the records looked at are split.
  RecordSplitter splitter(text, options);
  std::vector<std::string_view> fields;
  std::size_t comma_votes = 0, point_votes = 0;
  for (int record = 0; record < 50 && splitter.next(fields); ++record) {
    for (const std::string_view raw : fields) {
      const std::string_view f = engine_formula::value::trim_unicode(raw);
      // "1.2.2021" is a date, not a number with a decimal point.
      if (reads_as_date(f)) continue;
      if (votes_at(f, f.rfind(','))) {
        ++comma_votes;
        continue;
      }
      const std::size_t point = f.rfind('.');
      if (point != std::string_view::npos && votes_at(f, point) &&
          f.substr(0, point).find(',') == std::string_view::npos)
        ++point_votes;
    }
  }
  return comma_votes > point_votes ? U',' : U'.';
}

}  // namespace model_sheet::textio

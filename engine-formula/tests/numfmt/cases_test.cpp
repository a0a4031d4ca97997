// Runs the text case files of number formatting and typed-input recognition;
// each file is one test, and a failure names its line (format.cases:12).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_formula/numfmt/entry.h"
#include "engine_formula/numfmt/format.h"

namespace engine_formula::numfmt {
namespace {

// A file that cannot be opened fails the test but still returns an empty list, so the caller's
// loop runs zero times. Blank and comment lines are kept, which is what lets callers report index
// + 1 as the line number.
std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream in(std::string(NUMFMT_CASES_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << "cannot open " << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty fields are kept, so "a\t\tb" gives "a", "", "b", and an empty line gives one empty field.
// The result has at least one element.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// Takes off one outer pair only and handles no escapes. The quotes let a field be empty or show
// its outer spaces; a lone quote character stays as it is.
std::string unquote(const std::string& s, char q) {
  if (s.size() >= 2 && s.front() == q && s.back() == q) return s.substr(1, s.size() - 2);
  return s;
}

// The whole field must be consumed, so trailing junk or a leading '+' is reported as a failure.
// The test then carries on with whatever was parsed, 0 if nothing was.
double number(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == s.data() + s.size()) << "bad number " << s;
  return v;
}

// N, N/D or S+N/D.
double expression(std::string_view s) {
  double base = 0;
  // "45366+1/4" gives base 45366 and leaves "1/4", so 45366.25. The split is at the first '+', so
  // an exponent has to be written without one.
  if (const std::size_t plus = s.find('+'); plus != std::string_view::npos && plus > 0) {
    base = number(s.substr(0, plus));
    s.remove_prefix(plus + 1);
  }
  if (const std::size_t slash = s.find('/'); slash != std::string_view::npos)
    return base + number(s.substr(0, slash)) / number(s.substr(slash + 1));
  return base + number(s);
}

TEST(NumfmtCases, FormatFile) {
  const auto lines = read_lines("format.cases");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "format.cases:" + std::to_string(i + 1);
    const auto f = split_tabs(line);
    ASSERT_GE(f.size(), 3u) << where;
    const std::string code = unquote(f[1], '`');
    Formatted got;
    if (f[0].starts_with("text:")) {
      got = format_cell_text(f[0].substr(5), code);
    } else {
      const auto r = format_cell(code, number(f[0]));
      // Compared before unquoting: a bare #VALUE! expects the error, while the same text in double
      // quotes expects those characters as output. Only numbers get this check; text input has no
      // error result.
      if (f[2] == "#VALUE!") {
        EXPECT_FALSE(r.has_value()) << where;
        if (!r) {
          EXPECT_EQ(r.error(), ErrorKind::Value) << where;
        }
        continue;
      }
      ASSERT_TRUE(r.has_value()) << where;
      got = *r;
    }
    // Extras only fill in this default value, and all four members are compared below. A line
    // without color= therefore also checks that no colour was produced.
    Formatted want;
    want.text = unquote(f[2], '"');
    for (std::size_t k = 3; k < f.size(); ++k) {
      const std::string& extra = f[k];
      if (extra == "general") {
        want.general = true;
      } else if (extra.starts_with("color=")) {
        want.color = static_cast<std::uint32_t>(std::stoul(extra.substr(6), nullptr, 16));
      } else if (extra.starts_with("fill=")) {
        // The split is at the first colon, so the fill character may itself be a colon: "fill=3::"
        // means position 3, character ":".
        const std::size_t colon = extra.find(':');
        want.fill = FillAt{std::stoul(extra.substr(5, colon - 5)), extra.substr(colon + 1)};
      } else {
        ADD_FAILURE() << where << ": unknown extra " << extra;
      }
    }
    EXPECT_EQ(got.text, want.text) << where;
    EXPECT_EQ(got.color, want.color) << where;
    EXPECT_EQ(got.fill, want.fill) << where;
    EXPECT_EQ(got.general, want.general) << where;
  }
}

TEST(NumfmtCases, EntryFile) {
  const auto lines = read_lines("entry.cases");
  // A "year" line holds for the lines after it until the next one, so moving cases around in the
  // file can change what they expect.
  std::int32_t year = 2000;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with("year ")) {
      year = static_cast<std::int32_t>(std::stoi(line.substr(5)));
      continue;
    }
    const std::string where = "entry.cases:" + std::to_string(i + 1);
    const auto f = split_tabs(line);
    ASSERT_GE(f.size(), 2u) << where;
    const auto got = entry::recognize_in_year(unquote(f[0], '`'), year);
    if (f[1] == "none") {
      EXPECT_FALSE(got.has_value()) << where << " gave " << (got ? got->value : 0);
      continue;
    }
    ASSERT_EQ(f.size(), 3u) << where;
    ASSERT_TRUE(got.has_value()) << where;
    const double want = expression(f[1]);
    // The relative part allows about 4.5e-11 at 45366, some six steps of a double there; the
    // absolute part keeps the tolerance above zero when the expected value is 0.
    EXPECT_NEAR(got->value, want, std::fabs(want) * 1e-15 + 1e-15) << where;
    if (f[2] == "-") {
      EXPECT_FALSE(got->format.has_value()) << where;
    } else {
      // Here f[2] is not "-", so a missing format turns into "-" and fails with a readable message
      // instead of throwing.
      EXPECT_EQ(got->format.value_or("-"), f[2]) << where;
    }
  }
}

}  // namespace
}  // namespace engine_formula::numfmt

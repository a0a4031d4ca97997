// Rendering beyond the case files: the digit source, fitted General text,
// fill markers, hostile values and codes, and formatting from several threads.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_formula/numfmt/format.h"
#include "numfmt/render.h"

namespace engine_formula::numfmt {
namespace {

TEST(Render, DecimalDigits) {
  struct Case {
    double v;
    std::size_t c;
    const char* integer;
    const char* fraction;
  } cases[] = {
      {0, 3, "", "000"},           {2.675, 2, "2", "68"},   {0.5, 0, "1", ""},
      {0.4, 0, "", ""},            {9.995, 2, "10", "00"},   {9.9951, 2, "10", "00"},
      {0.000123, 2, "", "00"},     {0.000123, 6, "", "000123"}, {1e20, 0, "100000000000000000000", ""},
      {123.456, 1, "123", "5"},    {0.999999999999999, 3, "1", "000"},
      {std::numeric_limits<double>::infinity(), 2, "", "00"},
      {std::nan(""), 1, "", "0"},
  };
  for (const Case& c : cases) {
    const DecimalDigits d = decimal_digits(c.v, c.c);
    EXPECT_EQ(d.integer, c.integer) << c.v << " " << c.c;
    EXPECT_EQ(d.fraction, c.fraction) << c.v << " " << c.c;
  }
  EXPECT_EQ(decimal_digits(1e-300, 310).fraction.size(), 310u);
  EXPECT_EQ(decimal_digits(1.7976931348623157e308, 0).integer.size(), 309u);
}

// General's short road for common magnitudes gives the digit path's text:
// the ends of its range, carries into a new digit, values that round to
// zero or to the width's limit, and random values over many magnitudes.
TEST(Render, GeneralAgreesWithTheDigitPath) {
  std::vector<double> xs = {1e-4, 9.99999999999999e-5, 0.000099999999999999, 0.00010000000000001,
                            0.5, 0.05, 0.999999999995, 0.9999999999949, 1, 9.5, 99.99999999995,
                            9999999999, 9999999999.4, 9999999999.5, 9999999999.9999, 1e10,
                            999999999.95, 999999999.949, 123456789.123456, 5040.5, 0.1 + 0.2,
                            1.0 / 3, 2.0 / 3, 0.00012345678912345, 4503599627370495.5, 1e15,
                            0, -0.0, 10, 100, 9999999998, 1e10 - 0.5, 1e10 + 1, 12345678901};
  // Subnormals, 15 to 17 significant digits, a hair from a half, and what is
  // never stored but must not upset the text.
  xs.insert(xs.end(), {1e-5, 4.9e-324, 2.2250738585072014e-308, 123456789012345, 1.2345678901234567,
                       0.30000000000000004, 123456.78901234567, 0.5 - 0x1p-54, 2.5 + 0x1p-51,
                       99999.999995, 999999999.5, 0.00010000000000000002, 1e15 + 0.5});
  xs.push_back(std::numeric_limits<double>::infinity());
  xs.push_back(std::nan(""));
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> exponent(-6, 12);
  std::uniform_int_distribution<int> digits(0, 15);
  for (int i = 0; i < 200000; ++i) {
    double x = std::pow(10.0, exponent(rng));
    // Some values with few decimals, as typed numbers have.
    if (i % 3 == 0) x = std::round(x * std::pow(10.0, digits(rng) % 4)) / std::pow(10.0, digits(rng) % 4);
    xs.push_back(x);
  }
  // Whole numbers of every width up to the short road's and past it.
  std::uniform_int_distribution<std::int64_t> whole(0, 99'999'999'999);
  for (int i = 0; i < 20000; ++i) xs.push_back(static_cast<double>(whole(rng) >> (i % 36)));
  // Typed decimals: 1 to 11 integer digits (0 among them) and 1 to 11
  // decimals, the last decimal one step either side too.
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 100000; ++i) {
    const int int_digits = i % 12, decimals = 1 + (i / 12) % 11;
    std::string typed = int_digits == 0 ? "0" : std::to_string(1 + digit(rng) % 9);
    for (int d = 1; d < int_digits; ++d) typed += static_cast<char>('0' + digit(rng));
    typed += '.';
    for (int d = 0; d < decimals; ++d)
      typed += static_cast<char>('0' + (i % 5 == 0 ? 9 : digit(rng)));
    double x = 0;
    std::from_chars(typed.data(), typed.data() + typed.size(), x);
    xs.push_back(x);
    xs.push_back(std::nextafter(x, 0.0));
    xs.push_back(std::nextafter(x, 1e300));
  }
  for (double x : std::vector<double>(xs)) xs.push_back(-x);
  for (double x : xs) ASSERT_EQ(general(x), detail::general_by_digits(x)) << std::hexfloat << x;
}

// The shortest round-trip text of x without an exponent, as the editor shows
// a number.
std::string shortest_positional(double x) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// general_shows answers exactly whether General shows a number of the common
// magnitudes as its shortest text: at the limits of General's eleven
// characters (a sign, a carry into a new integer digit, one decimal too
// many), at the ends of the range, and for random numbers of every integer
// width with every count of decimals. Outside that range it may only say
// false.
TEST(Render, GeneralShowsTheShortestTextExactlyWhenItSays) {
  struct Case {
    double x;
    bool shows;
  } cases[] = {
      {5040.5, true},         {123456789.5, true},    {-123456789.5, false}, {-12345678.5, true},
      {9999999999.5, false},  {999999999.5, false},   {99999999.95, false},  {99.95, true},
      {9.5, true},            {0.5, true},            {-0.5, true},          {0.0001, true},
      {0.00009, false},       {0.000123456, true},    {-0.000123456, false}, {0.0001234567, false},
      {0, true},              {-0.0, false},          {1e10, false},         {9999999999, true},
      {-9999999999, true},    {1.0 / 3, false},       {0.1 + 0.2, false},    {1e-5, false},
      {12345678901, false},   {1234.56789, true},     {1234.5678912, false},  {0.999999999, true},
  };
  for (const Case& c : cases) {
    const std::string text = shortest_positional(c.x);
    EXPECT_EQ(general_shows(c.x, text), c.shows) << text;
    if (c.shows) {
      EXPECT_EQ(detail::general_by_digits(c.x), text);
    }
  }
  std::vector<double> xs;
  std::mt19937_64 rng(20261220);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 100000; ++i) {
    // An integer part of 0 to 11 digits and 0 to 12 decimals.
    std::string typed = digit(rng) % 2 ? "-" : "";
    const int int_digits = i % 12, decimals = (i / 12) % 13;
    typed += int_digits == 0 ? "0" : std::to_string(1 + digit(rng) % 9);
    for (int d = 1; d < int_digits; ++d) typed += static_cast<char>('0' + digit(rng));
    if (decimals > 0) typed += '.';
    for (int d = 0; d < decimals; ++d) typed += static_cast<char>('0' + (i % 7 == 0 ? 9 : digit(rng)));
    double x = 0;
    std::from_chars(typed.data(), typed.data() + typed.size(), x);
    xs.push_back(x);
  }
  std::uniform_real_distribution<double> exponent(-7, 12);
  for (int i = 0; i < 20000; ++i) xs.push_back(std::pow(10.0, exponent(rng)));
  std::size_t shown = 0;
  for (double x : xs) {
    const std::string text = shortest_positional(x);
    const bool shows = general_shows(x, text);
    const double a = std::fabs(x);
    if (x == 0 || (a >= 1e-4 && a < 1e10)) {
      ASSERT_EQ(shows, detail::general_by_digits(x) == text) << text;
    } else if (shows) {
      ASSERT_EQ(detail::general_by_digits(x), text);
    }
    if (shows) {
      ASSERT_EQ(general(x), text);
    }
    shown += shows;
  }
  EXPECT_GT(shown, xs.size() / 4);
}

TEST(Render, GeneralFit) {
  struct Case {
    double x;
    std::size_t w;
    std::optional<std::string> want;
  } cases[] = {
      {3.14159265, 5, "3.142"}, {123456, 3, std::nullopt}, {123456, 5, "1E+05"},
      {123456, 6, "123456"},    {-1.5, 2, "-2"},          {0.5, 1, "1"},
      {0, 1, "0"},              {0, 0, std::nullopt},      {1e-10, 5, "1E-10"},
      {-123456789, 8, "-1.2E+08"},
  };
  for (const Case& c : cases) EXPECT_EQ(general_fit(c.x, c.w), c.want) << c.x << " " << c.w;
}

TEST(Render, Scientific) {
  EXPECT_EQ(scientific(1.5e20, 5), "1.5E+20");
  EXPECT_EQ(scientific(1e-5, 3), "1E-05");
  EXPECT_EQ(scientific(1.2e100, 3), "1.2E+100");
  EXPECT_EQ(scientific(9.9999, 2), "1E+01");
  EXPECT_EQ(scientific(0, 2), "0E+00");
  EXPECT_EQ(scientific(-2.5e-310, 2), "-2.5E-310");
}

TEST(Render, Finish) {
  const std::string m = std::string(kFillMarker);
  const Formatted a = finish("ab" + m + "xc" + m + "y", 0x123456, true);
  EXPECT_EQ(a.text, "abc");
  EXPECT_EQ(a.fill, (FillAt{2, "x"}));
  EXPECT_EQ(a.color, 0x123456u);
  EXPECT_TRUE(a.general);
  const Formatted b = finish("\xC3\xA9" + m, std::nullopt, false);
  EXPECT_EQ(b.text, "\xC3\xA9");
  EXPECT_EQ(b.fill, (FillAt{1, " "}));
  const Formatted c = finish(m + "\xE2\x82\xAC" "5", std::nullopt, false);
  EXPECT_EQ(c.text, "5");
  EXPECT_EQ(c.fill, (FillAt{0, "\xE2\x82\xAC"}));
}

// Values and codes at the edges must render without overflow (the sanitizers
// check the arithmetic) and keep the sign rule.
TEST(Render, HostileValuesAndCodes) {
  const double values[] = {0, -0.0, 1, -1, 1e15, 9.999999999999999e14, 1e308, -1e308,
                           5e-324, -5e-324, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan(""), 2958465.9999,
                           1e19, 1.8446744073709552e19, 4.5e15};
  const char* codes[] = {"0", "#,##0.00", "0.00E+00", "##0.0E+0", "# ?/?", "?/???????", "# ?\?/16",
                         "0 ?/99999999999999999999", "# ?\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?/?", "0%%%%%%%%%%",
                         "0,,,,,,,,,,,,", "[h]:mm:ss.000", "yyyy mmmm dddd", "@", "General",
                         "[>1e300]0;[<-1e300]0;0", "0.0000000000000000000000000000E+0000",
                         "0E+0;0E-0", "\xEE\x80\x80", "*", "\\", "[", "\"", "[$-de]dddd"};
  for (const char* code : codes) {
    for (double x : values) {
      const auto r = format_cell(code, x);
      if (r) {
        EXPECT_LT(r->text.size(), 2000u) << code << " " << x;
      }
    }
  }
  const std::string long_code(5000, '0');
  const auto r = format_cell(long_code + ".0", 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text.size(), 5002u);
  EXPECT_EQ(format_cell("0", 4.5e15)->text, "4500000000000000");
  EXPECT_EQ(format_cell("# ?/?", 1e19)->text, "10000000000000000000    ");
}

// A long run of thousands separators means what a short one does: before a
// digit it groups, at the end each one scales by a thousand. Each run is read
// once, so a code of 100,000 separators renders in time linear in its length.
TEST(Render, LongRunsOfThousandsSeparators) {
  const std::string run(100'000, ',');
  EXPECT_EQ(format_cell("0" + run + "0", 1234567)->text, format_cell("0,,0", 1234567)->text);
  EXPECT_EQ(format_cell("0" + run + "0", 1234567)->text, "1,234,567");
  EXPECT_EQ(format_cell("0" + run, 1e300)->text, "0");
  EXPECT_EQ(format_cell("#,##0.0" + run, 1e9)->text, "0.0");
  EXPECT_EQ(format_cell("0,,", 1234567890)->text, "1235");
}

// Formatting from several threads at once goes through per-thread caches and
// gives the same texts as on one thread.
TEST(Render, ThreadsShareNoState) {
  const char* codes[] = {"0.00", "#,##0", "m/d/yyyy", "0%", "# ?/?", "[Red]0;[Blue]-0"};
  std::vector<std::string> expected;
  for (int i = 0; i < 600; ++i) expected.push_back(*format_number(codes[i % 6], i * 1.25));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 600; ++i)
          if (*format_number(codes[i % 6], i * 1.25) != expected[static_cast<std::size_t>(i)])
            ++mismatches[static_cast<std::size_t>(t)];
    });
  }
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// More distinct codes than the cache holds still format correctly.
TEST(Render, CacheOverflow) {
  for (int i = 0; i < 1200; ++i) {
    const std::string code = "0\"" + std::to_string(i) + "\"";
    EXPECT_EQ(*format_number(code, 7), "7" + std::to_string(i));
  }
}

}  // namespace
}  // namespace engine_formula::numfmt

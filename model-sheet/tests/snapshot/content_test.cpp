// Content to input text: each kind of content, the apostrophe rules for
// texts, and that entering the text gives the same content back; the
// shortcuts of the snapshot's writing (text rules, cell order, escapes)
// against the plain rules they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "codec/json/writer.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"
#include "snapshot/input_cells.h"

namespace model_sheet::snapshot {
namespace {

using engine_formula::CellContent;
using engine_formula::ErrorKind;
using engine_formula::Value;

// The general positional form of a finite number, shortest round-trip digits,
// that every shortcut for numbers must agree with.
std::string fixed_form(double v) {
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

// Typing the text back gives the content it came from (numbers bit for bit).
void expect_types_back(const CellContent& content, const std::string& input) {
  auto typed = engine_formula::engine::parse_input(input);
  ASSERT_TRUE(typed) << input;
  if (const auto* f = content.if_formula()) {
    ASSERT_TRUE(typed->if_formula()) << input;
    EXPECT_EQ(typed->if_formula()->text, f->text);
    return;
  }
  const Value* want = content.if_value();
  if (!want || want->is_empty() || want->is_array()) {
    EXPECT_TRUE(typed->is_empty()) << input;
    return;
  }
  ASSERT_TRUE(typed->if_value()) << input;
  EXPECT_EQ(*typed->if_value(), *want) << input;
  // Typing "-0" gives 0: the reader drops the sign of zero.
  if (const double* n = want->if_number(); n && *n != 0) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*typed->if_value()->if_number()),
              std::bit_cast<std::uint64_t>(*n))
        << input;
  }
}

TEST(ContentToInput, Texts) {
  struct Case {
    const char* text;
    const char* input;
  } cases[] = {
      {"", "'"},
      {"abc", "abc"},
      {"'quoted", "''quoted"},
      {"=1+2", "'=1+2"},
      {"TRUE", "'TRUE"},
      {"false", "'false"},
      {"FaLsE", "'FaLsE"},
      {"TRUEX", "TRUEX"},
      {"#N/A", "'#N/A"},
      {"#div/0!", "'#div/0!"},
      {"12", "'12"},
      {"-1.5e3", "'-1.5e3"},
      {"$1,000", "'$1,000"},
      {"50%", "'50%"},
      {"1/2/2020", "'1/2/2020"},
      {"12:30", "'12:30"},
      {"1 1/2", "'1 1/2"},
      // White space at an end: typed back as text as it is, unless rules
      // before the number rules apply.
      {" 12", " 12"},
      {"12 ", "12 "},
      {"\xc2\xa0" "12", "\xc2\xa0" "12"},
      {" TRUE", " TRUE"},
      {"='x' ", "'='x' "},
      // Look-alikes of the characters the rules test.
      {"\xef\xbc\x9d" "1", "\xef\xbc\x9d" "1"},
      {"\xe2\x80\x99" "x", "\xe2\x80\x99" "x"},
      {"-", "-"},
  };
  for (const Case& c : cases) {
    const CellContent content = CellContent::constant(Value::from_text(c.text));
    const std::string input = content_to_input(content);
    EXPECT_EQ(input, c.input) << c.text;
    expect_types_back(content, input);
  }
}

TEST(ContentToInput, ShortcutsAgreeWithTheReaders) {
  // Text without a digit skips the number, date and time readers: none of
  // them takes such text, month names and symbols alone included.
  for (const char* text : {"Jan", "january", "Jan-Feb", "Sep Oct", "$", "%", "-", "+", ".", "e",
                           "(.)", "$-", "am", "pm", "a:b", ":", "/", "inf", "nan", "Infinity",
                           "\xE2\x82\xAC", "\xC2\xA3.", "label", "x,y"}) {
    EXPECT_FALSE(engine_formula::entry::recognize_in_year(text, 2024)) << text;
    EXPECT_FALSE(engine_formula::value::parse_number_text(text)) << text;
    EXPECT_EQ(content_to_input(CellContent::constant(Value::from_text(text))), text);
  }
  // Whole numbers print as the general form prints them.
  for (const double v : {0.0, -0.0, 5.0, -7.0, 1e15, 9007199254740991.0, -9007199254740991.0,
                         9007199254740992.0, 1e22, 0.25, -3.5}) {
    EXPECT_EQ(content_to_input(CellContent::constant(Value::number(v))), fixed_form(v)) << v;
  }
}

TEST(ContentToInput, OtherKinds) {
  struct Case {
    const char* desc;
    CellContent content;
    const char* input;
  };
  Case cases[] = {
      {"no content", CellContent::empty(), ""},
      {"empty value", CellContent::constant(Value()), ""},
      {"three", CellContent::constant(Value::number(3)), "3"},
      {"a tenth", CellContent::constant(Value::number(0.1)), "0.1"},
      {"negative", CellContent::constant(Value::number(-2.5)), "-2.5"},
      {"negative zero", CellContent::constant(Value::number(-0.0)), "-0"},
      {"1e21", CellContent::constant(Value::number(1e21)), "1000000000000000000000"},
      {"small", CellContent::constant(Value::number(1.5e-7)), "0.00000015"},
      {"max", CellContent::constant(Value::number(std::numeric_limits<double>::max())), nullptr},
      {"true", CellContent::constant(Value::from_bool(true)), "TRUE"},
      {"false", CellContent::constant(Value::from_bool(false)), "FALSE"},
      {"error", CellContent::constant(Value::from_error(ErrorKind::Div0)), "#DIV/0!"},
      {"spill error", CellContent::constant(Value::from_error(ErrorKind::Spill)), "#SPILL!"},
      {"array",
       CellContent::constant(
           Value::from_array(*engine_formula::Array::make(1, 2, {Value::number(1), Value::number(2)}))),
       ""},
      {"spilled", CellContent::spilled({}), ""},
  };
  for (Case& c : cases) {
    const std::string input = content_to_input(c.content);
    if (c.input) {
      EXPECT_EQ(input, c.input) << c.desc;
    }
    if (c.content.if_value() && c.content.if_value()->is_number()) {
      EXPECT_EQ(input.find_first_of("eE"), std::string::npos) << c.desc;
    }
    if (!c.content.is_spilled()) expect_types_back(c.content, input);
  }

  for (const char* formula : {"=SUM(A1:A3)", "= 1 + 2", "=Data!B2&\"x\""}) {
    auto content = engine_formula::engine::parse_input(formula);
    ASSERT_TRUE(content) << formula;
    EXPECT_EQ(content_to_input(*content), formula);
  }
}

// The apostrophe rules for a text, checked one by one in their order with
// every reader asked; `year` 0 reads the clock.
bool needs_apostrophe_by_the_rules(std::string_view s, std::int32_t year) {
  namespace ef = engine_formula;
  if (s.empty()) return true;
  if (s.front() == '\'' || s.front() == '=') return true;
  if ((s.size() == 4 && ef::value::ascii_ieq(s, "true")) ||
      (s.size() == 5 && ef::value::ascii_ieq(s, "false")))
    return true;
  if (ef::error_from_str(s)) return true;
  if (ef::value::trim_unicode(s).size() != s.size()) return false;
  if (ef::value::parse_number_text(s)) return true;
  return (year == 0 ? ef::entry::recognize(s) : ef::entry::recognize_in_year(s, year)).has_value();
}

std::string text_input_by_the_rules(std::string_view s, std::int32_t year) {
  return (needs_apostrophe_by_the_rules(s, year) ? "'" : "") + std::string(s);
}

// Words the readers take (exponents, halves of the day, month names) next
// to words they do not, in every kind of typed value.
const std::vector<std::string>& reader_edges() {
  static const std::vector<std::string> edges = {
      "item 12", "12 items", "Jan 5", "5 Jan", "5-jan-24", "January 5, 2024", "Sept 2024",
      "Sep-24", "Mayday 5", "5 mars", "dec 1", "decem 1", "12:30 pm", "12:30PM", "1:2:3.am",
      "9 a", "9 p", "9 pa", "9 am.", "9 xm", "1e5", "1E5", "1ee5", "2e", "e2", "1.5e-3", "$1e3",
      "1 1/2", "-3 1/4", "1/2/2024", "2024-01-05", "5.1.2024", "Jan 5 10:30", "5 Jan 24 9 am",
      "1,000", "(12)", "12%", "12 %", "\xE2\x82\xAC" "12", "12 \xE2\x82\xAC", "\xC2\xA3" "5",
      "\xC2\xA5" "5", "#N/A", "#n/a", "#DIV/0!", "#12", "x#N/A", "007", "0x1F", "12abc",
      "abc12", "12\xC3\xA9", "\xC3\xA9" "12", "12\xC2\xA0", "\xC2\xA0" "12", "12\t", "\t12",
      "12\x1f", "\x1f" "12", "TRUE1", "=12", "'12", "1 2", "Q1 2024", "mar5", "5mar",
      "5:00 AM", "5:00 AMX", "10:00 p.m.", "inf1", "1nan", "true", "FALSE", "", " ", "label"};
  return edges;
}

// Random texts made of the pieces the readers look at.
std::vector<std::string> reader_pieces_texts(int count, std::uint32_t seed) {
  static const std::vector<std::string> pieces = {
      "1", "12", "2024", "0", "5", ".", ",", "-", "+", "/", ":", " ", "e", "E", "am", "PM", "a",
      "p", "Jan", "march", "Sept", "May", "item", "x", "ab", "$", "%", "(", ")", "#", "N/A",
      "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA0", "'", "=", "TRUE", "\xC3\xA9", "\t"};
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
    out.push_back(std::move(text));
  }
  return out;
}

TEST(ContentToInput, TextShortcutsAgreeWithTheRules) {
  for (const std::string& text : reader_edges()) {
    if (text.empty()) continue;  // no text content is empty
    for (const std::int32_t year : {0, 2024}) {
      const CellContent content = CellContent::constant(Value::from_text(text));
      EXPECT_EQ(content_to_input_in_year(content, year), text_input_by_the_rules(text, year))
          << text << " in " << year;
    }
  }
  for (const std::string& text : reader_pieces_texts(20000, 20240105)) {
    const CellContent content = CellContent::constant(Value::from_text(text));
    ASSERT_EQ(content_to_input_in_year(content, 2024), text_input_by_the_rules(text, 2024)) << text;
  }
}

TEST(ContentToInput, TypedAsTextAgreesWithTheReader) {
  // Where the characters decide, the verdict is what typing the text gives:
  // the text itself, or anything else (a number, a date, a formula, ...).
  std::vector<std::string> texts = reader_edges();
  for (std::string& t : reader_pieces_texts(20000, 77)) texts.push_back(std::move(t));
  int decided = 0;
  for (const std::string& text : texts) {
    const std::optional<bool> verdict = typed_as_text(text);
    if (!verdict) continue;
    ++decided;
    auto typed = engine_formula::engine::parse_input(text);
    const Value* v = typed ? typed->if_value() : nullptr;
    const bool is_own_text = v && v->if_text() && *v->if_text() == text;
    ASSERT_EQ(*verdict, is_own_text) << text;
  }
  EXPECT_GT(decided, 5000);  // the shortcut decides most texts
}

TEST(SnapshotLoading, TextsLoadAsTypingThemGives) {
  // Each text goes through writing and loading; the loaded cell holds what
  // entering the snapshot's input gives, shortcut or not.
  std::vector<std::string> texts = reader_edges();
  for (std::string& t : reader_pieces_texts(3000, 4242)) texts.push_back(std::move(t));
  Workbook wb;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    ASSERT_TRUE(wb.set_content(CellCoord{SheetId{0}, i, 0},
                               CellContent::constant(Value::from_text(texts[i]))));
    (void)wb.set_input(CellCoord{SheetId{0}, i, 1}, texts[i]);  // "=(" is refused
  }
  const auto same = [](const CellContent& a, const CellContent& b) {
    if (a.if_formula() || b.if_formula())
      return a.if_formula() && b.if_formula() && a.if_formula()->text == b.if_formula()->text;
    const Value* x = a.if_value();
    const Value* y = b.if_value();
    return x && y ? *x == *y : a.is_empty() && b.is_empty();
  };
  const WorkbookSnapshot snap = wb.to_snapshot();
  auto loaded = Workbook::from_snapshot(snap);
  ASSERT_TRUE(loaded);
  ASSERT_GT(snap.sheets[0].cells.size(), texts.size());
  for (const CellSnapshot& c : snap.sheets[0].cells) {
    const CellCoord cell{SheetId{0}, c.row, c.col};
    auto typed = engine_formula::engine::parse_input(c.input);
    ASSERT_TRUE(typed) << c.input;
    EXPECT_TRUE(same(loaded->content(cell), *typed)) << c.input;
    EXPECT_TRUE(same(loaded->content(cell), wb.content(cell))) << c.input;
  }
}

// Number inputs, in the written form and near it, load as typing them gives,
// numbers bit for bit.
TEST(SnapshotLoading, NumbersLoadAsTypingThemGives) {
  std::vector<std::string> inputs = {
      "1", "-1", "0", "-0", "0.0", "-0.0", "0.5", "-0.5", "10", "123.25", "007", "0.", ".5", "1.", "-", "-.5",
      "+1", "1e5", "1E-3", "1,000", "5%", "$5", "1.2.3", "1-2", "12:30", "1/2", "2024-01-02", " 1", "1 ",
      "9007199254740993", "123456789012345678901234567890", "0.30000000000000004", "1.7976931348623157",
      "0.000000000000000000000000000001", "99999999999999999999999999999999999999999",
      "1797693134862315700000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000",
      "2.5000000000000000000000000000000000001", "1.00000000000000011102230246251565404236316680908203125"};
  std::mt19937_64 rng(4343);
  for (int i = 0; i < 20000; ++i) {
    double x;
    switch (i % 4) {
      case 0: x = std::bit_cast<double>(rng()); break;
      case 1: x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 90); break;
      case 2: x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 100.0; break;
      default: x = static_cast<double>(rng() % 100000) + 0.5; break;
    }
    if (!std::isfinite(x)) continue;
    if (i % 8 < 4) {
      inputs.push_back(fixed_form(x));
    } else {
      std::array<char, 64> buf;
      const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                                   static_cast<int>(rng() % 20));
      inputs.emplace_back(buf.data(), r.ptr);
    }
  }
  Workbook wb;
  ASSERT_TRUE(wb.set_input(CellCoord{SheetId{0}, 0, 0}, "1"));
  WorkbookSnapshot snap = wb.to_snapshot();
  snap.sheets[0].cells.clear();
  for (std::uint32_t i = 0; i < inputs.size(); ++i) snap.sheets[0].cells.push_back({.row = i, .input = inputs[i]});
  auto loaded = Workbook::from_snapshot(snap);
  ASSERT_TRUE(loaded);
  for (std::uint32_t i = 0; i < inputs.size(); ++i) {
    auto typed = engine_formula::engine::parse_input(inputs[i]);
    ASSERT_TRUE(typed) << inputs[i];
    const Value* want = typed->if_value();
    const Value* got = loaded->content(CellCoord{SheetId{0}, i, 0}).if_value();
    ASSERT_TRUE(want && got) << inputs[i];
    ASSERT_EQ(got->kind(), want->kind()) << inputs[i];
    if (const double* n = want->if_number()) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*got->if_number()), std::bit_cast<std::uint64_t>(*n)) << inputs[i];
    } else {
      EXPECT_EQ(*got, *want) << inputs[i];
    }
  }
}

TEST(ContentToInput, NumbersAtTheEdgesMatchTheGeneralForm) {
  // The shortcut for whole numbers and the positional form for the rest,
  // against the general fixed form.
  const double max = std::numeric_limits<double>::max();
  const double min = std::numeric_limits<double>::denorm_min();
  for (const double v : {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e-300, min, -min, 9007199254740991.0,
                         9007199254740992.0, 9007199254740993.0, -9007199254740992.0,
                         4503599627370495.5, 1e21, 1e22, -1e22, max, -max, 123456.789, 0.1 + 0.2,
                         std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)}) {
    const std::string input = content_to_input(CellContent::constant(Value::number(v)));
    EXPECT_EQ(input, fixed_form(v)) << v;
    EXPECT_EQ(input.find_first_of("eE"), std::string::npos) << v;
  }
}

// Escapes one byte at a time, as the writer's fixed escape set says: the
// quote and the backslash behind a backslash, the five control characters
// with a short name by it, the other ones below U+0020 as \u00xx.
std::string quoted_by_the_rules(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const std::string_view named = "\bb\tt\nn\ff\rr";
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (const std::size_t at = named.find(ch); c < 0x20 && at != std::string_view::npos) {
      out += '\\';
      out += named[at + 1];
    } else if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

TEST(SnapshotWriting, EscapesAgreeWithTheByteRules) {
  // One special byte at every place of texts of every length around the
  // word sizes the writer tests at once, and its neighbours that need no
  // escape; as strings, as member names and after a comma.
  const unsigned char specials[] = {0x00, 0x01, 0x08, 0x1f, '"', '\\', 0x20, 0x21, 0x7f,
                                    0x80, 0xc3, 0xff, '/', 'a', 0x22 ^ 0x80, 0x5c ^ 0x80};
  for (std::size_t len = 0; len <= 40; ++len)
    for (const unsigned char special : specials)
      for (std::size_t at = 0; at < std::max<std::size_t>(len, 1); ++at) {
        std::string s(len, 'x');
        if (len > 0) s[at] = static_cast<char>(special);
        std::string out;
        codec::json::append_quoted(out, s);
        ASSERT_EQ(out, quoted_by_the_rules(s)) << len << " " << at << " " << int{special};

        std::string tokens;
        codec::json::Writer w(tokens);
        w.begin_array();
        w.string(s);
        w.begin_object();
        w.key(s);
        w.string(s);
        w.key(s);
        w.unsigned_integer(len);
        w.end_object();
        w.end_array();
        const std::string q = quoted_by_the_rules(s);
        ASSERT_EQ(tokens, "[" + q + ",{" + q + ":" + q + "," + q + ":" + std::to_string(len) + "}]")
            << len << " " << at << " " << int{special};
      }
}

TEST(SnapshotWriting, IntegersAtTheEdges) {
  std::string out;
  codec::json::Writer w(out);
  w.begin_array();
  for (const std::int64_t i : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max()})
    w.integer(i);
  for (const std::uint64_t u : {std::uint64_t{0}, std::uint64_t{4294967295u},
                                std::numeric_limits<std::uint64_t>::max()})
    w.unsigned_integer(u);
  w.end_array();
  EXPECT_EQ(out,
            "[0,-1,-9223372036854775808,9223372036854775807,0,4294967295,18446744073709551615]");
}

TEST(SnapshotWriting, CellsEnteredOutOfOrderAreListedInOrder) {
  // Every kind of content, at coordinates whose keys differ in each byte
  // (row and column edges of the grid), entered and styled in a shuffled
  // order, some cells emptied again: the snapshot lists them in reading
  // order with the inputs of the plain rules, and its text loads back into
  // a workbook that writes the same text.
  using engine_formula::LAST_COL;
  using engine_formula::LAST_ROW;
  const std::vector<std::string> inputs = {
      "0", "-0", "1e308", "-1.7976931348623157e308", "4.9e-324", "9007199254740993", "0.1",
      "1/2/2024", "12:30", "50%", "$1,000", "'007", "'TRUE", "'#N/A", "'=1+2", "''x", "item 5",
      "label", "TRUE", "#DIV/0!", "=1/0", "=A1+1", "=SEQUENCE(2,2)", "tab\there", "q\"uote",
      "back\\slash", "\xC3\xA9t\xC3\xA9"};
  const std::uint32_t rows[] = {0, 1, 255, 256, 65535, 65536, 1u << 19, LAST_ROW - 3, LAST_ROW};
  const std::uint32_t cols[] = {0, 1, 3, 255, 256, 4095, LAST_COL - 3, LAST_COL};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    Workbook wb;
    CellStyle bold;
    bold.font.bold = true;
    const StyleId b = wb.intern_style(bold);
    const SheetId s{0};
    std::vector<CellCoord> cells;
    for (const std::uint32_t r : rows)
      for (const std::uint32_t c : cols) cells.push_back(CellCoord{s, r, c});
    std::mt19937 rng(seed);
    std::shuffle(cells.begin(), cells.end(), rng);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      (void)wb.set_input(cells[i], inputs[i % inputs.size()]);
      if (i % 3 == 0) {
        ASSERT_TRUE(wb.set_style(cells[i], b));
      }
    }
    // Emptied cells free places that later entries reuse.
    for (std::size_t i = 0; i < cells.size(); i += 7) ASSERT_TRUE(wb.set_input(cells[i], ""));
    for (std::size_t i = 0; i < cells.size(); i += 7)
      (void)wb.set_input(cells[(i + 3) % cells.size()], inputs[i % inputs.size()]);

    std::vector<CellCoord> sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const CellCoord& x, const CellCoord& y) {
      return std::pair{x.row, x.col} < std::pair{y.row, y.col};
    });
    std::vector<CellSnapshot> expected;
    for (const CellCoord& c : sorted) {
      std::string input = content_to_input(wb.content(c));
      const StyleId style = wb.cell_style_id(c);
      if (!input.empty() || style != 0) expected.push_back({c.row, c.col, std::move(input), style});
    }
    const WorkbookSnapshot snap = wb.to_snapshot();
    ASSERT_EQ(snap.sheets[0].cells, expected) << "seed " << seed;

    const std::string text = write(snap);
    auto read_back = read(text);
    ASSERT_TRUE(read_back) << read_back.error().text();
    auto loaded = Workbook::from_snapshot(*read_back);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(write(loaded->to_snapshot()), text) << "seed " << seed;
  }
}

}  // namespace
}  // namespace model_sheet::snapshot

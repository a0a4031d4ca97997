// Decoding, splitting, detection and the import plan as tables of cases,
// the option records' JSON forms, and the bounds on hostile text (the
// record store's size, cut fields, a preview that reads only its records).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "codec/utf8.h"
#include "model_sheet/textio/textio.h"

namespace model_sheet::textio {
namespace {

using Lists = std::vector<std::vector<std::string>>;

// Builds the expected texts by hand, so the tables do not lean on the codec under test. Nothing
// here rejects surrogates or values above U+10FFFF; pass only real characters. U+20AC takes the
// third branch: 0x20AC >> 12 is 2, giving E2, then 82 and AC.
std::string u8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The UTF-16 bytes of a text of the basic plane, without a mark.
std::string utf16(std::u16string_view s, bool little) {
  std::string out;
  for (char16_t c : s) {
    // The unit is split into bytes by value, so the result does not depend on the byte order of
    // the machine running the test. U+20AC gives AC 20 when little is set and 20 AC when not.
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

// ---- decoding ------------------------------------------------------------------

struct DecodeCase {
  const char* desc;
  std::string bytes;
  // Empty means the decoder has to choose the encoding from the bytes; a value forces that
  // encoding even where the bytes do not fit it.
  std::optional<TextEncoding> asked;
  std::u32string text;
  // The encoding the decoder reports, which is the detected one when none was asked for.
  TextEncoding used;
};

TEST(DecodeText, Table) {
  using E = TextEncoding;
  // Inputs holding zero bytes carry an explicit length, because a std::string built from a bare
  // literal stops at the first zero. Literals such as "A\xFF" "B" are split because a hex escape
  // takes every hex digit that follows, and B is one. In "LE odd byte" the mark FF FE is dropped,
  // 41 00 gives A, and the single byte left over gives nothing.
  const DecodeCase cases[] = {
      {"empty", "", std::nullopt, U"", E::Utf8},
      {"mark only", "\xEF\xBB\xBF", std::nullopt, U"", E::Utf8},
      {"mark as 1252", "\xEF\xBB\xBF", E::Windows1252, U"\u00EF\u00BB\u00BF", E::Windows1252},
      {"LE mark only", "\xFF\xFE", std::nullopt, U"", E::Utf16Le},
      {"LE odd byte", std::string("\xFF\xFE\x41\x00\x42", 5), std::nullopt, U"A", E::Utf16Le},
      {"not UTF-8", "A\xFF" "B", std::nullopt, U"A\u00FFB", E::Windows1252},
      {"asked UTF-8", "A\xFF" "B", E::Utf8, U"A\uFFFDB", E::Utf8},
      {"euro", "\x80", std::nullopt, U"\u20AC", E::Windows1252},
      {"undefined 81", "\x81", std::nullopt, U"\u0081", E::Windows1252},
      {"undefined 8D 8F 90 9D", "\x8D\x8F\x90\x9D", E::Windows1252, U"\u008D\u008F\u0090\u009D", E::Windows1252},
      {"cut mark", "\xEF\xBB", std::nullopt, U"\u00EF\u00BB", E::Windows1252},
      {"BE with LE mark", std::string("\xFF\xFE\x00\x41", 4), E::Utf16Be, U"\uFFFEA", E::Utf16Be},
      {"BE lone high", std::string("\xD8\x00\x00\x41", 4), E::Utf16Be, U"\uFFFDA", E::Utf16Be},
      {"LE pair", std::string("\x3D\xD8\x00\xDE", 4), E::Utf16Le, U"\U0001F600", E::Utf16Le},
      {"LE lone low", std::string("\x00\xDC\x41\x00", 4), E::Utf16Le, U"\uFFFDA", E::Utf16Le},
      {"unmarked LE", std::string("a\0;\0b\0", 6), std::nullopt, U"a;b", E::Utf16Le},
      {"unmarked BE", std::string("\0a\0;\0b", 6), std::nullopt, U"a;b", E::Utf16Be},
      // A character above U+00FF has a high byte that is not zero.
      {"unmarked LE euro", utf16(u"Name;Preis\nWein;3,50 \u20AC\n", true), std::nullopt,
       U"Name;Preis\nWein;3,50 \u20AC\n", E::Utf16Le},
      {"unmarked BE euro", utf16(u"Name;Preis\nWein;3,50 \u20AC\n", false), std::nullopt,
       U"Name;Preis\nWein;3,50 \u20AC\n", E::Utf16Be},
      {"unmarked LE Greek", utf16(u"\u03B1\u03B2;x;y;z;1;2;3", true), std::nullopt, U"\u03B1\u03B2;x;y;z;1;2;3", E::Utf16Le},
      {"unmarked LE U+0100", utf16(u"\u0100bcdefghij", true), std::nullopt, U"\u0100bcdefghij", E::Utf16Le},
      // Too few zero bytes, or a NUL unit, is no UTF-16.
      {"one zero byte", std::string("ab\0d", 4), std::nullopt, std::u32string(U"ab\0d", 4), E::Utf8},
      {"NUL unit", std::string("a\0\0\0b\0", 6), std::nullopt, std::u32string(U"a\0\0\0b\0", 6), E::Utf8},
      {"German UTF-8", "Stra\xC3\x9F" "e", std::nullopt, U"Stra\u00DFe", E::Utf8},
      {"German 1252", "Stra\xDF" "e \x80", std::nullopt, U"Stra\u00DFe \u20AC", E::Windows1252},
      // One U+FFFD per maximal subpart.
      {"truncated 3-byte", "\xE2\x82" "A", E::Utf8, U"\uFFFDA", E::Utf8},
      {"bad second byte", "\xE0\x80\x80", E::Utf8, U"\uFFFD\uFFFD\uFFFD", E::Utf8},
      {"surrogate in UTF-8", "\xED\xA0\x80", E::Utf8, U"\uFFFD\uFFFD\uFFFD", E::Utf8},
      {"truncated 4-byte", "\xF0\x9F\x98", E::Utf8, U"\uFFFD", E::Utf8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", E::Utf8, U"\uFFFD\uFFFD\uFFFD\uFFFD", E::Utf8},
      {"lone continuation", "\x80" "a", E::Utf8, U"\uFFFDa", E::Utf8},
      {"overlong", "\xC0\xAF", E::Utf8, U"\uFFFD\uFFFD", E::Utf8},
  };
  for (const DecodeCase& c : cases) {
    const Decoded d = decode_text(c.bytes, c.asked);
    EXPECT_EQ(d.text, u8(c.text)) << c.desc;
    EXPECT_EQ(d.encoding, c.used) << c.desc;
  }
}

// Whatever the bytes, the text is valid UTF-8 in every encoding.
TEST(DecodeText, EveryByteSequenceDecodes) {
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 40, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 256);
    // The empty optional comes first, so detection meets the same random bytes as each forced
    // encoding.
    for (auto e : {std::optional<TextEncoding>{}, std::optional(TextEncoding::Utf8),
                   std::optional(TextEncoding::Windows1252), std::optional(TextEncoding::Utf16Le),
                   std::optional(TextEncoding::Utf16Be)}) {
      const Decoded d = decode_text(bytes, e);
      ASSERT_TRUE(codec::utf8::is_valid(d.text));
    }
    // Well-formed input comes through unchanged, ill-formed input does not;
    // long ASCII runs cross the 16-byte steps.
    std::string mixed = std::string(rng() % 40, 'a') + bytes + std::string(rng() % 20, 'b');
    // The mark is valid UTF-8 that decoding can take off, as the "mark only" case shows, so such a
    // text could change though it is well formed. It can only start the text when the run of a's
    // before the random bytes has length zero.
    if (mixed.starts_with("\xEF\xBB\xBF")) continue;
    // Checks both directions at once: valid bytes must come back equal, and invalid ones must
    // differ, since replaced bytes cannot reproduce the input.
    EXPECT_EQ(decode_text(mixed, TextEncoding::Utf8).text == mixed, codec::utf8::is_valid(mixed));
  }
}

// ---- splitting --------------------------------------------------------------------

TextImportOptions delimited(Delimited d, std::optional<char32_t> qualifier = U'"') {
  // Only the split and the qualifier are set; the other options keep the defaults of
  // TextImportOptions. An empty qualifier turns quoting off, so a quote is then an ordinary
  // character.
  TextImportOptions o;
  o.split = d;
  o.qualifier = qualifier;
  return o;
}
TextImportOptions comma(bool consecutive = false) { return delimited(Delimited{.comma = true, .consecutive = consecutive}); }
// Breaks are character offsets within a line. They may come unsorted, repeated or past the end of
// the line; the tables below pass such lists on purpose.
TextImportOptions fixed(std::vector<std::uint32_t> breaks) {
  TextImportOptions o;
  o.split = FixedWidth{std::move(breaks)};
  return o;
}

struct SplitCase {
  const char* desc;
  std::string text;
  TextImportOptions options;
  // An empty outer list means no record at all, which is not the same as one record with one empty
  // field, written {{""}}.
  Lists records;
};

TEST(SplitRecords, Table) {
  // With consecutive set, a run of separators counts as one, but a separator that opens a record
  // still leaves an empty first field, and one that ends the text an empty last field: "a,," gives
  // "a" and "". For the fixed breaks 3, 0, 3, 10 the repeat and the zero add no field, so
  // "abcdefg" is cut at 3 and 10 into "abc", "defg" and "".
  const SplitCase cases[] = {
      {"empty", "", comma(), {}},
      {"empty fixed", "", fixed({3}), {}},
      {"one break", "\n", comma(), {{""}}},
      {"CR LF", "a\r\nb", comma(), {{"a"}, {"b"}}},
      {"lone CR", "a\rb", comma(), {{"a"}, {"b"}}},
      {"final break", "a\n", comma(), {{"a"}}},
      {"empty middle", "a,,b", comma(), {{"a", "", "b"}}},
      {"consecutive", "a,,b", comma(true), {{"a", "b"}}},
      {"consecutive lead", ",a", comma(true), {{"", "a"}}},
      {"consecutive trail", "a,,", comma(true), {{"a", ""}}},
      {"trailing separator", "a,", comma(), {{"a", ""}}},
      {"quoted separator", "\"a,b\",c", comma(), {{"a,b", "c"}}},
      {"no qualifier", "\"a,b\",c", delimited(Delimited{.comma = true}, std::nullopt), {{"\"a", "b\"", "c"}}},
      {"doubled", "\"say \"\"hi\"\"\"", comma(), {{"say \"hi\""}}},
      {"unterminated", "\"x\ny", comma(), {{"x\ny"}}},
      {"inner qualifier", "ab\"c\"", comma(), {{"ab\"c\""}}},
      {"text after quote", "\"ab\"c,d", comma(), {{"abc", "d"}}},
      {"empty quoted", "\"\"", comma(), {{""}}},
      {"empty quoted then", "\"\",x", comma(), {{"", "x"}}},
      {"empty quoted consecutive", "\"\",x", comma(true), {{"", "x"}}},
      {"tab and comma", "a\tb,c", delimited(Delimited{.tab = true, .comma = true}), {{"a", "b", "c"}}},
      {"spaces kept", "a, \"b\"", comma(), {{"a", " \"b\""}}},
      {"break in quotes", "\"a\r\nb\",c\nd", comma(), {{"a\r\nb", "c"}, {"d"}}},
      {"no separator on", "a,b;c", delimited(Delimited{}), {{"a,b;c"}}},
      {"wide other", u8(U"a\u00A7b\u00A7\u00A7c"), delimited(Delimited{.other = U'\u00A7', .consecutive = true}),
       {{"a", "b", "c"}}},
      {"wide qualifier", u8(U"\u00ABa,b\u00AB,c"), delimited(Delimited{.comma = true}, U'\u00AB'), {{"a,b", "c"}}},
      {"doubled then more", "\"a\"\"b\"c,\"d\"", comma(), {{"a\"bc", "d"}}},
      {"fixed", "abcdefg", fixed({3, 0, 3, 10}), {{"abc", "defg", ""}}},
      {"fixed lines", "x\n\ny\n", fixed({}), {{"x"}, {""}, {"y"}}},
      {"fixed wide", u8(U"\u00E4\u00F6\u00FCxyz"), fixed({2}), {{u8(U"\u00E4\u00F6"), u8(U"\u00FCxyz")}}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split_records(c.text, c.options).lists(), c.records) << c.desc;
    // The limits are far above any case here, so the preview has to match the full split. That
    // also holds for the fixed-width rows because none of them has padding spaces, which the
    // preview would trim.
    EXPECT_EQ(split_preview(c.text, c.options, 1000, 1000), c.records) << c.desc;
  }
  // Fixed-width records keep the spaces that pad their fields (the plan
  // trims them for all but text-formatted cells); the preview shows them
  // trimmed.
  const std::vector<std::vector<std::string>> padded{{"  ab", "  cd"}}, trimmed{{"ab", "cd"}};
  EXPECT_EQ(split_records("  ab  cd", fixed({4})).lists(), padded);
  EXPECT_EQ(split_preview("  ab  cd", fixed({4}), 1000, 1000), trimmed);
  // Only the first record is read; what follows the break is ignored.
  EXPECT_EQ(split_line("a,b\nc,d", comma()), (std::vector<std::string>{"a", "b"}));
  // Empty text gives no field at all, while a text of one break gives a record with one empty
  // field.
  EXPECT_TRUE(split_line("", comma()).empty());
}

// Unlike split_records, a final break here opens one more, empty line: "a\n" is two lines but only
// one record. CR LF counts as one break, and a lone CR is a break too.
TEST(Lines, Table) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(lines(""), V{});
  EXPECT_EQ(lines("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(lines("a\n"), (V{"a", ""}));
  EXPECT_EQ(lines("\n"), (V{"", ""}));
  EXPECT_EQ(lines("a\r\nb\rc"), (V{"a", "b", "c"}));
}

// Splitting one record at a time gives what the store gives, and the store
// gives back each field of a random text exactly.
TEST(SplitRecords, StoreMatchesSplitter) {
  std::mt19937 rng(3);
  // A brace list of characters has no terminating zero, so sizeof is exactly the number of
  // choices. Almost all of them are special to the splitter, which makes short texts dense with
  // edge cases.
  const char alphabet[] = {'a', ',', '"', '\n', '\r', ';', ' '};
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 30, 'a');
    for (char& c : text) c = alphabet[rng() % sizeof alphabet];
    // Odd rounds split at commas, with consecutive on in every second one of them; even rounds
    // split at both comma and semicolon.
    const TextImportOptions o = round % 2 ? comma(round % 4 == 1) : delimited(Delimited{.semicolon = true, .comma = true});
    Lists direct;
    RecordSplitter s(text, o);
    // The same vector of views is passed to every call of next, so each record is copied into
    // strings before the following call.
    std::vector<std::string_view> f;
    while (s.next(f)) direct.emplace_back(f.begin(), f.end());
    ASSERT_EQ(split_records(text, o).lists(), direct) << text;
  }
}

// The splitting rules read literally, one character at a time, for ASCII
// separators and qualifier.
Lists literal_split(std::string_view t, const std::string& seps, bool consecutive, std::optional<char> q) {
  // A slow reference for the real splitter. Each pass of the outer loop handles a quoted stretch,
  // a separator, a break or one plain character, and the flags below carry the state from one pass
  // to the next.
  Lists out;
  std::vector<std::string> rec;
  std::string field;
  std::size_t i = 0;
  const std::size_t n = t.size();
  // read_since_break says whether a last record is still open at the end of the text. after_sep
  // says that the previous character was a separator, which is what consecutive needs to know.
  bool read_since_break = false, after_sep = false;
  auto is_sep = [&](char c) { return seps.find(c) != std::string::npos; };
  bool at_field_start = true;
  while (i < n) {
    read_since_break = true;
    char c = t[i];
    // A qualifier opens quoting only as the first character of a field. In ab"c" it comes later,
    // so both quotes stay in the text.
    if (at_field_start && q && c == *q) {
      at_field_start = false;
      // Without this reset, a quoted empty field between two separators would be swallowed as part
      // of a run when consecutive is on; "",x has to give "" and x.
      after_sep = false;
      ++i;
      bool ended = false;
      while (i < n) {
        if (t[i] == *q) {
          // A doubled qualifier inside quotes stands for one and does not close the field. This
          // must be looked at before the closing case, or "say ""hi""" would end at its first
          // inner quote.
          if (i + 1 < n && t[i + 1] == *q) {
            field += *q;
            i += 2;
            continue;
          }
          ++i;
          ended = true;
          break;
        }
        field += t[i++];
      }
      // With no closing qualifier the text is used up; the field, breaks included, is stored by
      // the step after the loop.
      if (!ended) break;
      // The field stays open after the closing qualifier and at_field_start is already false, so
      // following characters are appended: "ab"c gives abc, and a further quote would be kept as
      // it is.
      continue;
    }
    at_field_start = false;
    if (is_sep(c)) {
      // For "a,,b" the first comma stores a and sets after_sep; the second is skipped here, so b
      // becomes the next field. A leading comma finds after_sep false and stores an empty field.
      if (consecutive && after_sep && !rec.empty()) {
        ++i;
        // The skipped separator still leaves the scan at the start of a field, so a qualifier
        // right after a run opens quoting.
        at_field_start = true;
        continue;
      }
      rec.push_back(field);
      field.clear();
      after_sep = true;
      at_field_start = true;
      ++i;
      continue;
    }
    // Cleared for breaks as well as plain characters, so a separator that opens the next record is
    // not taken as part of a run from the record before.
    after_sep = false;
    if (c == '\n' || c == '\r') {
      rec.push_back(field);
      field.clear();
      out.push_back(rec);
      rec.clear();
      // CR LF is one break; taking only the CR would add an empty record for the LF.
      i += (c == '\r' && i + 1 < n && t[i + 1] == '\n') ? 2 : 1;
      read_since_break = false;
      at_field_start = true;
      continue;
    }
    field += c;
    ++i;
  }
  // Keeps a last record that has no break after it. "a\n" adds nothing here and stays one record,
  // "a," adds an empty second field, and empty text gives no record.
  if (read_since_break) {
    rec.push_back(field);
    out.push_back(rec);
  }
  return out;
}

// The splitter's fast scans against the literal rules, on random texts long
// enough to cross its 16-byte steps.
TEST(SplitRecords, MatchesTheLiteralRules) {
  std::mt19937 rng(5);
  const char alphabet[] = {'a', 'b', ',', ';', '"', '\'', '\n', '\r', ' ', 'x'};
  for (int round = 0; round < 4000; ++round) {
    std::string text(rng() % 80, 'a');
    // About two characters in three are a, b or c, which leaves plain runs long enough for the
    // block scans while the rest still brings in separators, quotes and breaks.
    for (char& c : text) c = rng() % 3 ? 'a' + static_cast<char>(rng() % 3) : alphabet[rng() % sizeof alphabet];
    const bool consecutive = rng() % 2;
    const std::optional<char> q = rng() % 3 == 0 ? std::optional<char>() : std::optional<char>(rng() % 2 ? '"' : '\'');
    // This string has to name the same separators as the flags set in the options below: a length
    // above one stands for comma, semicolon and space together.
    const std::string seps = rng() % 2 ? "," : ",; ";
    TextImportOptions o;
    o.split = Delimited{.semicolon = seps.size() > 1, .comma = true, .space = seps.size() > 1, .consecutive = consecutive};
    o.qualifier = q ? std::optional<char32_t>(static_cast<char32_t>(*q)) : std::nullopt;
    ASSERT_EQ(split_records(text, o).lists(), literal_split(text, seps, consecutive, q)) << text;
  }
}

// Hostile texts stay within three times their size, and an unterminated
// qualifier is cut to a cell's text by the import and to the preview's.
TEST(SplitRecords, HostileTextsStayBounded) {
  // Each text strains another part of the store: a million fields in one record, a million
  // records, fields whose doubled qualifier must be reduced to one quote, and a single field that
  // never closes.
  const std::string texts[] = {std::string(1 << 20, ','), std::string(1 << 20, '\n'),
                               [] {
                                 std::string s;
                                 while (s.size() < (1 << 20)) s += "\"\"\"\",";
                                 return s;
                               }(),
                               "\"" + std::string(1 << 20, 'x')};
  for (const std::string& t : texts) {
    const Records r = split_records(t, comma());
    // The bound is three times the text plus a fixed 128 KiB. Only the first bytes of the text go
    // into the message, as printing a megabyte would bury the failure.
    EXPECT_LE(r.memory_bytes(), 3 * t.size() + (1 << 17)) << t.substr(0, 8);
  }
  // Many breaks over many short lines: a line gets at most a field more
  // than its characters (the rest would be empty), so time and memory follow
  // the text.
  std::vector<std::uint32_t> many(200'000);
  // Breaks at 1, 2, 3 and so on up to 200,000, far past the end of each line. Storing a field for
  // every break would take some 20 billion fields over the 100,000 lines.
  for (std::uint32_t i = 0; i < many.size(); ++i) many[i] = i + 1;
  std::string short_lines;
  for (int i = 0; i < 100'000; ++i) short_lines += "ab\n";
  const Records fixed_records = split_records(short_lines, fixed(many));
  EXPECT_EQ(fixed_records.size(), 100'000u);
  // Each line "ab" gives a, b and one empty field, so 100,000 lines make 300,000 fields.
  EXPECT_EQ(fixed_records.fields(), 300'000u);
  EXPECT_LE(fixed_records.memory_bytes(), 3 * short_lines.size() + (1 << 17));
  // The limit is the line's characters plus one: "abc" gives four fields, the empty line one and
  // "d" two, although the four breaks could make five.
  EXPECT_EQ(split_records("abc\n\nd", fixed({1, 2, 3, 9})).lists(), (Lists{{"a", "b", "c", ""}, {""}, {"d", ""}}));
  EXPECT_EQ(split_fixed("", std::vector<std::uint32_t>{4, 2}).size(), 3u);  // one line alone keeps every field

  const auto preview = split_preview("\"" + std::string(100'000, 'x'), comma(), 8);
  ASSERT_EQ(preview.size(), 1u);
  // size() counts bytes, which equals the number of characters here because the field is all
  // ASCII.
  EXPECT_EQ(preview[0][0].size(), kMaxPreviewFieldChars);
  // The cut counts characters and not bytes: two of these letters are kept whole, which is four
  // bytes.
  EXPECT_EQ(cut_field(u8(U"\u00E4\u00E4\u00E4"), 2), u8(U"\u00E4\u00E4"));
}

// The preview stops after the records it keeps.
TEST(SplitRecords, PreviewReadsOnlyItsRecords) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "a,b\n";
  RecordSplitter s(text, comma());
  std::vector<std::string_view> f;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(s.next(f));
  // Each record is four bytes with its break, so after eight records the splitter stands at 32 and
  // has not run ahead into the text.
  EXPECT_EQ(s.position(), 8u * 4u);
}

// ---- detection ----------------------------------------------------------------------

TEST(Detect, Separator) {
  // Quoted separators do not count, and empty text or an empty first line gives the comma. In
  // "a,b;c;d" with its two rows the first line has more semicolons, yet the comma wins: it appears
  // once in every line, the semicolon twice, once and once.
  const std::pair<std::string, char32_t> cases[] = {
      {"a;b;c\n1;2;3\n4;5;6", U';'}, {"a,b;c\n1,2;3", U','},  {"a;b;c\n1,2,3,4\n5,6,7,8", U';'},
      {"\"a,b\";c\n\"d,e\";f", U';'}, {"a|b\nc|d", U'|'},       {"\na;b", U','},
      {"x\ty\tz", U'\t'},             {"a,b;c;d\n1,2;3\n4,5;6", U','}, {"", U','},
  };
  for (const auto& [text, sep] : cases) EXPECT_EQ(detect_separator(text), sep) << text;
}

TEST(Detect, Decimal) {
  // The second value is the field separator. With a comma there, no field can hold a decimal
  // comma, so "1,5;2,5" gives the point. In "1,500;2.500" three digits follow each mark, which
  // could be grouping, so the result is the point, as for empty text.
  const std::tuple<std::string, char32_t, char32_t> cases[] = {
      {"1,5;2,25;3.75", U';', U','},
      {"1.234,56;1,234.56", U';', U','},
      {"1,500;2.500", U';', U'.'},
      {"1,5;2,5", U',', U'.'},
      {",5", U';', U'.'},
      {"-,5", U';', U','},
      {"", U';', U'.'},
      {"1,5|2,5|3.1", U'|', U','},
      // A field that reads as a date does not vote.
      {"1.2.2021;1,5", U';', U','},
      {"31.12.2020;1.3.2021;2,25", U';', U','},
      {"1.2.2021;1.5", U';', U'.'},
      {"1.2.20215;1,5", U';', U'.'},
  };
  for (const auto& [text, sep, mark] : cases) EXPECT_EQ(detect_decimal(text, sep), mark) << text;
}

// ---- the import plan -------------------------------------------------------------------

TEST(NumberWith, Table) {
  // The values are text, decimal mark, thousands mark and result, where {} means not a number.
  // Groups must be exact: "1,234.5" reads, "12,34" and "1,23.5" do not, nor does a grouped number
  // with an exponent. Parentheses negate, but "(-5)" stays -5. A result too large for a double,
  // such as 1e400, is refused rather than made infinite. If both marks are the comma, it acts as
  // the decimal mark.
  const std::tuple<std::string, char32_t, char32_t, std::optional<double>> cases[] = {
      {".5", U'.', U',', 0.5},       {"5.", U'.', U',', 5.0},        {"1e3", U'.', U',', 1000.0},
      {"1E-2", U'.', U',', 0.01},    {"1,234e1", U'.', U',', {}},    {"1e2e3", U'.', U',', {}},
      {"+", U'.', U',', {}},         {"-", U'.', U',', {}},          {"()", U'.', U',', {}},
      {"( 5 )", U'.', U',', {}},     {"(-5)", U'.', U',', -5.0},     {"(12)", U'.', U',', -12.0},
      {"1,234.5", U'.', U',', 1234.5}, {"12,34", U'.', U',', {}},    {"1,23.5", U'.', U',', {}},
      {"1.234,5", U',', U'.', 1234.5}, {"5%", U',', U'.', 0.05},     {"1,5", U',', U',', 1.5},
      {"1e400", U'.', U',', {}},     {"-1e400", U'.', U',', {}},     {"1e", U'.', U',', {}},
      {".", U'.', U',', {}},         {"12 %", U'.', U',', 0.12},     {"%", U'.', U',', {}},
      {"1 234", U'.', U' ', 1234.0}, {"-(5)", U'.', U',', {}},       {"", U'.', U',', {}},
      {"0x10", U'.', U',', {}},      {"inf", U'.', U',', {}},        {"nan", U'.', U',', {}},
  };
  for (const auto& [text, dec, thou, want] : cases) {
    const auto got = number_with(text, dec, thou);
    // Stops the test when one side is empty, since both optionals are dereferenced below.
    ASSERT_EQ(got.has_value(), want.has_value()) << text;
    if (want) {
      EXPECT_DOUBLE_EQ(*got, *want) << text;
    }
  }
}

TEST(GeneralInput, Table) {
  // The result is what a user would type with a decimal point and grouping comma, so "1.234,5"
  // under swapped marks becomes "1,234.5". A field starting with = gets an apostrophe and stays
  // text, while " =1" passes unchanged. Text that is no number, such as "12,34", is left alone.
  // "12  %" with two spaces becomes its plain value, 0.12.
  const std::tuple<std::string, char32_t, char32_t, std::string> cases[] = {
      {"1,234.5", U'.', U',', "1,234.5"}, {"12,34", U'.', U',', "12,34"},   {"1,23.5", U'.', U',', "1,23.5"},
      {"=SUM(A1)", U'.', U',', "'=SUM(A1)"}, {" =1", U'.', U',', " =1"},  {"'abc", U'.', U',', "'abc"},
      {"5%", U'.', U',', "5%"},           {"(5%)", U'.', U',', "(5%)"},    {"12.5 %", U'.', U',', "12.5 %"},
      {"1,234.50", U'.', U',', "1,234.50"}, {"(12)", U'.', U',', "(12)"},  {"7%", U'.', U',', "7%"},
      {"1.5e-7", U'.', U',', "1.5e-7"},   {"abc", U'.', U',', "abc"},      {" 1,234 ", U'.', U',', "1,234"},
      {"1.234,5", U',', U'.', "1,234.5"}, {"1 234,5", U',', U' ', "1,234.5"}, {"12,5%", U',', U'.', "12.5%"},
      {"12  %", U'.', U',', "0.12"},
  };
  for (const auto& [field, dec, thou, want] : cases) EXPECT_EQ(general_input(field, dec, thou), want) << field;
}

TEST(ParseDate, Table) {
  using O = DateOrder;
  // Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s: 1/2/29 is in 2029, 1/2/30
  // in 1930. Three-digit years are refused. Serials follow the spreadsheet count that includes a
  // 29 February 1900, so 1 March 1900 is 61; the day before it is refused. The last day accepted
  // is 31 December 9999.
  const std::tuple<std::string, O, std::optional<double>> cases[] = {
      {"31.12.2020", O::Dmy, 44196}, {"31/02/2020", O::Dmy, {}},  {"1/3/1900", O::Dmy, 61},
      {"28/2/1900", O::Dmy, {}},     {"2/29/2021", O::Mdy, {}},   {"2/29/2024", O::Mdy, 45351},
      {"1/2/99", O::Mdy, 36162},     {"1/2/29", O::Mdy, 47120},   {"2020-01-02", O::Ymd, 43832},
      {"20-1-2", O::Ymd, 43832},     {"1/2/999", O::Mdy, {}},     {"1 - 2 - 2020", O::Mdy, 43832},
      {"1/2/2020 10:30", O::Mdy, {}}, {"1/2", O::Mdy, {}},        {"a/b/c", O::Mdy, {}},
      {"+1/2/2020", O::Mdy, 43832},  {"1/2/30", O::Mdy, 10960},   {"12/31/9999", O::Mdy, 2958465},
      {"1/1/10000", O::Mdy, {}},     {"99999999999/1/2020", O::Mdy, {}},
  };
  for (const auto& [text, order, want] : cases) EXPECT_EQ(parse_date(text, order), want) << text;
  EXPECT_EQ(date_serial(1900, 3, 1), 61);
  EXPECT_EQ(date_serial(2000, 2, 29), 36585);
  EXPECT_EQ(date_serial(1900, 2, 29), std::nullopt);
}

TEST(ImportPlan, Table) {
  TextImportOptions o = comma();
  // Formats go by the column in the file. The record has three fields and only two formats, so the
  // last field is read as General.
  o.formats = {column_format::Skip{}, column_format::Text{}};
  std::vector<PlanEntry> plan;
  std::vector<std::string_view> rec = {"a", "007", "x"};
  plan_record(rec, 0, o, plan);
  ASSERT_EQ(plan.size(), 2u);
  // The skipped column leaves no gap: "007" is the second field but lands in column 0. The
  // apostrophe keeps it text, so its leading zeros survive.
  EXPECT_EQ(plan[0], (PlanEntry{0, 0, imported::Input{"'007"}}));
  EXPECT_EQ(plan[1], (PlanEntry{0, 1, imported::Input{"x"}}));

  // An empty field under Text or Date is blank, not an apostrophe.
  o.formats = {column_format::Text{}, column_format::Date{DateOrder::Dmy}, column_format::Date{DateOrder::Dmy}};
  // Emptied before the next record, so the size and the indexes below count that record's entries
  // alone.
  plan.clear();
  rec = {"", "", "31.12.2020", "=1+1"};
  plan_record(rec, 4, o, plan);
  ASSERT_EQ(plan.size(), 4u);
  EXPECT_EQ(plan[0].value, Imported(imported::Blank{}));
  EXPECT_EQ(plan[1].value, Imported(imported::Blank{}));
  // The entry carries the field's own text next to the serial.
  EXPECT_EQ(plan[2], (PlanEntry{4, 2, imported::Serial{44196, "31.12.2020"}}));
  EXPECT_EQ(plan[3].value, Imported(imported::Input{"'=1+1"}));

  // Decimal comma: numbers go in as typing the same number with "." and ","
  // would enter them, percentages included.
  o = comma();
  o.decimal = U',';
  o.thousands = U'.';
  plan.clear();
  rec = {"1.234,5", "5%", "x"};
  plan_record(rec, 0, o, plan);
  // The second string is the field as it stood in the file, given here because the input was
  // rewritten; the next two fields go in unchanged and carry none.
  EXPECT_EQ(plan[0].value, Imported(imported::Input{"1,234.5", "1.234,5"}));
  EXPECT_EQ(plan[1].value, Imported(imported::Input{"5%"}));
  EXPECT_EQ(plan[2].value, Imported(imported::Input{"x"}));

  // Rows follow the records, empty ones included.
  const Records r = split_records("\na\n", comma());
  const auto full = import_plan(r, comma());
  ASSERT_EQ(full.size(), 2u);
  // The empty first record still takes row 0 as a blank, which is why "a" lands in row 1. The
  // final break adds no row.
  EXPECT_EQ(full[0], (PlanEntry{0, 0, imported::Blank{}}));
  EXPECT_EQ(full[1], (PlanEntry{1, 0, imported::Input{"a"}}));
}

// ---- option records --------------------------------------------------------------------

TEST(Options, Json) {
  // Only split is given, so the checks below pin the default of each other option.
  auto ok = codec::json::read<TextImportOptions>(R"({"split":{"kind":"delimited","comma":true}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::get<Delimited>(ok->split), (Delimited{.comma = true}));
  EXPECT_EQ(ok->qualifier, U'"');
  EXPECT_EQ(ok->decimal, U'.');
  EXPECT_EQ(ok->thousands, U',');
  EXPECT_TRUE(ok->formats.empty());
  // An explicit null turns the qualifier off, whereas a missing key leaves it at the double quote.
  ok = codec::json::read<TextImportOptions>(R"({"split":{"kind":"delimited","tab":true},"qualifier":null})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->qualifier, std::nullopt);
  // The unknown key x is ignored and does not fail the read.
  ok = codec::json::read<TextImportOptions>(
      R"({"split":{"kind":"fixedWidth","breaks":[3]},"formats":[{"kind":"date","order":"dmy"},{"kind":"skip"}],"decimal":",","x":1})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->formats[0], ColumnFormat(column_format::Date{DateOrder::Dmy}));
  EXPECT_EQ(ok->decimal, U',');

  // The messages are compared word for word, so a change in the reader's wording breaks this
  // table. Unknown keys pass, but a repeated known key is an error.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"split":{"kind":"fixedWidth"}})", "missing field `breaks`"},
      {R"({"split":{"kind":"delimited"},"formats":[{"kind":"date"}]})", "missing field `order`"},
      {R"({"split":{"kind":"delimited"},"qualifier":"ab"})", "invalid value: string \"ab\", expected a character"},
      {R"({"split":{"kind":"delimited"},"decimal":""})", "invalid value: string \"\", expected a character"},
      {R"({"split":{"kind":"delimited"},"decimal":1})", "invalid type: integer `1`, expected a character"},
      {R"({"split":{"kind":"Delimited"}})", "unknown variant `Delimited`, expected `delimited` or `fixedWidth`"},
      {R"({"qualifier":null})", "missing field `split`"},
      {R"({"split":{"kind":"delimited"},"decimal":".","decimal":","})", "duplicate field `decimal`"},
  };
  for (const auto& [text, message] : bad) {
    auto r = codec::json::read<TextImportOptions>(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, message) << text;
  }
  auto csv = codec::json::read<CsvOptions>(R"({"separator":";"})");
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->separator, U';');
  EXPECT_FALSE(csv->bom);
  EXPECT_FALSE(csv->quote_all);
  auto missing = codec::json::read<CsvOptions>(R"({"bom":true})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `separator`");
  auto enc = codec::json::read<TextEncoding>(R"("utf16")");
  ASSERT_FALSE(enc);
  EXPECT_EQ(enc.error().message, "unknown variant `utf16`, expected one of `utf8`, `windows1252`, `utf16Le`, `utf16Be`");
}

// ---- CSV fields ---------------------------------------------------------------------------

TEST(CsvField, Table) {
  // The values are the separator, the byte order mark and whether to quote every field.
  const CsvOptions c{U',', false, false}, semi{U';', false, false}, all{U',', false, true}, tab{U'\t', false, false};
  // A field is quoted when it holds the separator in use, a quote or a break, or starts or ends
  // with a space; a space inside does not matter. So "a,b" is quoted under the comma but not under
  // the semicolon. Text such as "=1+1" is written as it is, with no apostrophe.
  const std::tuple<std::string, CsvOptions, std::string> cases[] = {
      {"a,b", c, "\"a,b\""},   {"a,b", semi, "a,b"},         {"say \"hi\"", c, "\"say \"\"hi\"\"\""},
      {" x", c, "\" x\""},     {"x ", c, "\"x \""},          {"a b", c, "a b"},
      {"", c, ""},             {"", all, "\"\""},            {"a\tb", tab, "\"a\tb\""},
      {"line\nbreak", c, "\"line\nbreak\""}, {"=1+1", c, "=1+1"}, {"-x", c, "-x"},
  };
  for (const auto& [text, options, want] : cases) EXPECT_EQ(csv_field(text, options), want) << text;
}

}  // namespace
}  // namespace model_sheet::textio

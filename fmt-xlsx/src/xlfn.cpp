// Future-function prefixes on formula text: one pass of quoted runs, words
// and single characters; only words change. A function the program does not
// know keeps the prefixes it was read with, so that it goes back to the file
// as it came.
#include "fmt_xlsx/formula.h"

#include <unicode/uchar.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <utility>

#include "codec/utf8.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/parser/scan.h"
#include "engine_formula/value/text.h"

namespace fmt_xlsx::xlfn {

namespace {

using engine_formula::value::ascii_ieq;

// The functions added to the format after its first edition that files
// store with "_xlfn." (SORT and FILTER take "_xlfn._xlws." besides).
// clang-format off
constexpr std::array<std::string_view, 60> kXlfn = {
    "AGGREGATE",       "BYCOL",           "BYROW",           "CEILING.MATH",    "CHOOSECOLS",      "CHOOSEROWS",
    "CONCAT",          "COVARIANCE.P",    "COVARIANCE.S",    "DAYS",            "DROP",            "EXPAND",
    "FLOOR.MATH",      "FORECAST.LINEAR", "HSTACK",          "IFNA",            "IFS",             "ISOMITTED",
    "ISOWEEKNUM",      "LAMBDA",          "LET",             "MAKEARRAY",       "MAP",             "MAXIFS",
    "MINIFS",          "MODE.SNGL",       "MUNIT",           "NETWORKDAYS.INTL", "NUMBERVALUE",     "PERCENTILE.EXC",
    "PERCENTILE.INC",  "PERCENTRANK.INC", "QUARTILE.EXC",    "QUARTILE.INC",    "RANDARRAY",       "RANK.AVG",
    "RANK.EQ",         "REDUCE",          "SCAN",            "SEQUENCE",        "SORTBY",          "STDEV.P",
    "STDEV.S",         "SWITCH",          "TAKE",            "TEXTJOIN",        "TOCOL",           "TOROW",
    "UNICHAR",         "UNICODE",         "UNIQUE",          "VAR.P",           "VAR.S",           "VSTACK",
    "WORKDAY.INTL",    "WRAPCOLS",        "WRAPROWS",        "XLOOKUP",         "XMATCH",          "XOR",
};
// clang-format on

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool starts_word(char32_t c) {
  return (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) || c == '_' ||
         c == '\\' || (c >= 0x80 && is_alphabetic(c));
}

bool continues_word(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '\\' ||
           c == '_';
  }
  return is_alphabetic(c) || is_numeric(c);
}

// Walks the text: quoted runs, bracketed parts and single characters
// copied, each word given to `on_word` with the text after it.
template <class OnWord>
std::string scan(std::string_view text, OnWord&& on_word) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto run_end = engine_formula::scan::opaque_run_end(text, i)) {
      out.append(text.substr(i, *run_end - i));
      i = *run_end;
      continue;
    }
    const char c = text[i];
    std::size_t next = i;
    const char32_t cp = codec::utf8::next(text, next);
    if (!starts_word(cp)) {
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    std::size_t end = next;
    while (end < text.size()) {
      std::size_t after = end;
      if (!continues_word(codec::utf8::next(text, after))) break;
      end = after;
    }
    const std::string_view word = text.substr(i, end - i);
    if (c >= '0' && c <= '9') {
      out.append(word);
    } else {
      on_word(out, word, text.substr(end));
    }
    i = end;
  }
  return out;
}

bool has_prefix_ci(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && ascii_ieq(word.substr(0, prefix.size()), prefix);
}

// "_xlfn.", "_xlws.", "_xlpm." or "_xlop." at the start, ASCII case ignored.
bool is_file_prefix(std::string_view word) {
  return has_prefix_ci(word, "_xlfn.") || has_prefix_ci(word, "_xlws.") || has_prefix_ci(word, "_xlpm.") ||
         has_prefix_ci(word, "_xlop.");
}

std::string lower_prefix(std::string_view prefix) {
  std::string out(prefix);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string add_xlfn_prefixes(std::string_view text) {
  return scan(text, [](std::string& out, std::string_view word, std::string_view rest) {
    if (!rest.empty() && rest[0] == '(') {
      for (const std::string_view name : kXlfn) {
        if (ascii_ieq(word, name)) {
          out += "_xlfn.";
          break;
        }
      }
      if (ascii_ieq(word, "SORT") || ascii_ieq(word, "FILTER")) out += "_xlfn._xlws.";
    }
    // A prefix kept from the file comes back printed in upper case when the
    // formula's tree was printed again: files spell prefixes in lower case.
    while (word.size() > 6 && is_file_prefix(word)) {
      out += lower_prefix(word.substr(0, 6));
      word.remove_prefix(6);
    }
    out.append(word);
  });
}

std::string strip_xlfn_prefixes(std::string_view text) {
  if (text.find('_') == std::string_view::npos) return std::string(text);
  return scan(text, [](std::string& out, std::string_view word, std::string_view) {
    std::string_view bare = word;
    bool parameter = false;
    while (bare.size() > 6 && (has_prefix_ci(bare, "_xlfn.") || has_prefix_ci(bare, "_xlws.") ||
                               has_prefix_ci(bare, "_xlpm."))) {
      parameter = parameter || has_prefix_ci(bare, "_xlpm.");
      bare.remove_prefix(6);
    }
    // A LET or LAMBDA name loses its prefix; a function only when the
    // program knows it, else "_xlfn.BASE" would be saved as "BASE", which
    // other programs then do not know either.
    out.append(parameter || is_known_function(bare) ? bare : word);
  });
}

bool is_known_function(std::string_view name) {
  static const engine_formula::FunctionRegistry registry =
      engine_formula::FunctionRegistry::with_builtins();
  // The dynamic-array operators are stored as calls of these two.
  return registry.get(name) != nullptr || ascii_ieq(name, "SINGLE") ||
         ascii_ieq(name, "ANCHORARRAY");
}

bool calls_unknown_function(const engine_formula::Expr& tree) {
  bool unknown = false;
  engine_formula::ast::for_each_node(tree, [&](const engine_formula::Expr& e) {
    if (unknown) return;
    if (const auto* call = e.as<engine_formula::Expr::Call>()) unknown = !is_known_function(call->name);
  });
  return unknown;
}

namespace {

// The length of the "[digits]" standing at k; 0 when none does.
std::size_t index_length(std::string_view text, std::size_t k) {
  if (k >= text.size() || text[k] != '[') return 0;
  std::size_t j = k + 1;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
  return j > k + 1 && j < text.size() && text[j] == ']' ? j + 1 - k : 0;
}

// Calls found(at, quoted) for each reference into another workbook, at the
// "[" of its index, or at the quote before it for a quoted sheet name
// ("'[2]My prices'!A1"); stops when found gives true.
template <class Found>
void for_each_other_workbook(std::string_view text, Found&& found) {
  bool in_string = false;
  std::size_t depth = 0;  // inside a structured reference's brackets
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    if (in_string) continue;
    if (c == '\'' && depth == 0) {
      // A quoted sheet name: "'[2]My prices'" names another workbook's
      // sheet; anything else in the quotes is the name's own.
      if (index_length(text, i + 1) > 0 && found(i, true)) return;
      std::size_t j = i + 1;
      while (j < text.size() && !(text[j] == '\'' && (j + 1 >= text.size() || text[j + 1] != '\''))) {
        j += text[j] == '\'' ? 2 : 1;
      }
      i = j;
      continue;
    }
    if (c == ']') {
      if (depth > 0) --depth;
      continue;
    }
    if (c != '[') continue;
    if (depth++ > 0) continue;
    // A reference's own start: the text's, or after an operator or a
    // separator; never inside brackets or after a name (a table's columns).
    const char before = i == 0 ? '=' : text[i - 1];
    const bool starts = before == '=' || before == '(' || before == ',' || before == ' ' || before == '+' ||
                        before == '-' || before == '*' || before == '/' || before == '^' || before == '&' ||
                        before == '<' || before == '>' || before == ':' || before == '{' || before == ';' ||
                        before == '!' || before == '%' || before == '@';
    if (starts && index_length(text, i) > 0) {
      if (found(i, false)) return;
      // The index's own bracket is closed: the reference goes on after it.
      i += index_length(text, i) - 1;
      depth = 0;
    }
  }
}

std::size_t word_end(std::string_view text, std::size_t i);

}  // namespace

bool refers_to_other_workbook(std::string_view text) {
  bool any = false;
  for_each_other_workbook(text, [&](std::size_t, bool) { return any = true; });
  return any;
}

std::optional<std::string> quote_other_workbook_sheets(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  bool ok = true;
  for_each_other_workbook(text, [&](std::size_t at, bool quoted) {
    if (quoted) return false;
    const std::size_t sheet = at + index_length(text, at);
    std::size_t end = word_end(text, sheet);
    // "[1]!Total", a name of that workbook, reads as one on a sheet named
    // "[1]"; "[1]A:B!A1", a span over two of its sheets, as "'[1]A:B'!A1".
    if (end < text.size() && text[end] == ':' && end > sheet) {
      const std::size_t last = word_end(text, end + 1);
      if (last > end + 1 && last < text.size() && text[last] == '!') end = last;
    }
    if (end >= text.size() || text[end] != '!') return !(ok = false);
    out.append(text.substr(copied, at - copied));
    out += '\'';
    out.append(text.substr(at, end - at));
    out += '\'';
    copied = end;
    return false;
  });
  if (!ok) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

std::string unquote_other_workbook_sheets(std::string_view text) {
  if (text.find("'[") == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  for_each_other_workbook(text, [&](std::size_t at, bool quoted) {
    if (!quoted) return false;
    const std::size_t sheet = at + 1 + index_length(text, at + 1);
    std::size_t end = word_end(text, sheet);
    const auto needs_quotes = [&](std::size_t from, std::size_t to) {
      return to > from && engine_formula::ast::sheet_needs_quotes(text.substr(from, to - from));
    };
    // A span over two sheets of the workbook: each end bare where it can be.
    if (end < text.size() && text[end] == ':' && end > sheet) {
      const std::size_t last = word_end(text, end + 1);
      if (last == end + 1 || needs_quotes(sheet, end) || needs_quotes(end + 1, last)) return false;
      end = last;
    } else if (needs_quotes(sheet, end)) {
      return false;
    }
    if (end + 1 >= text.size() || text[end] != '\'' || text[end + 1] != '!') return false;
    out.append(text.substr(copied, at - copied));
    out.append(text.substr(at + 1, end - at - 1));
    copied = end + 1;
    return false;
  });
  out.append(text.substr(copied));
  return out;
}

namespace {

// The end of the word starting at i (i itself when none starts there).
std::size_t word_end(std::string_view text, std::size_t i) {
  std::size_t next = i;
  if (i >= text.size() || !starts_word(codec::utf8::next(text, next))) return i;
  std::size_t end = next;
  while (end < text.size()) {
    std::size_t after = end;
    if (!continues_word(codec::utf8::next(text, after))) break;
    end = after;
  }
  return end;
}

// A quoted name's text: the doubled apostrophes made single.
std::string unquoted(std::string_view inner) {
  std::string out;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    out += inner[k];
    if (inner[k] == '\'' && k + 1 < inner.size() && inner[k + 1] == '\'') ++k;
  }
  return out;
}

// The prefix naming the sheets first (to last, for a span), "!" included.
void append_prefix(std::string& out, std::string_view first, std::string_view last) {
  if (last.empty()) {
    engine_formula::ast::append_sheet_prefix(out, first);
    return;
  }
  const auto quoted = [&](std::string_view name) {
    for (const char c : name) {
      out += c;
      if (c == '\'') out += '\'';
    }
  };
  out += '\'';
  quoted(first);
  out += ':';
  quoted(last);
  out += "'!";
}

// The end of the cell, range, line span or name reference starting at i.
std::size_t reference_end(std::string_view text, std::size_t i) {
  const auto part = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '_' ||
           c == '.';
  };
  while (i < text.size() && (part(text[i]) || (text[i] == ':' && i + 1 < text.size() && part(text[i + 1])))) ++i;
  return i;
}

// rename_sheet, or with no `to` break_sheet_refs over the tab order `order`.
std::string rewrite_sheet(std::string_view text, std::string_view from, std::optional<std::string_view> to,
                          std::span<const std::string> order = {}) {
  using engine_formula::value::name_eq;
  std::string out;
  out.reserve(text.size());
  const auto position = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t p = 0; p < order.size(); ++p) {
      if (name_eq(order[p], name)) return p;
    }
    return std::nullopt;
  };
  // Gives the prefix of the sheets `first` (to `last`) with the renamed
  // sheet named anew, or without the removed one: a span then keeps the
  // sheets left between its ends, anything else is "#REF!" whole. False
  // when it names neither.
  bool broken = false;
  const auto renamed = [&](std::string_view first, std::string_view last) {
    const bool a = name_eq(first, from), b = !last.empty() && name_eq(last, from);
    if (!a && !b) return false;
    if (!to) {
      const auto p = position(first), q = last.empty() ? std::nullopt : position(last);
      std::vector<std::string_view> left;
      for (std::size_t k = p && q ? std::min(*p, *q) : 1, e = p && q ? std::max(*p, *q) : 0; k <= e; ++k) {
        if (!name_eq(order[k], from)) left.push_back(order[k]);
      }
      if (left.empty()) {
        out += "#REF!";
        broken = true;
      } else {
        append_prefix(out, left.front(), left.size() > 1 ? left.back() : std::string_view());
      }
      return true;
    }
    append_prefix(out, a ? *to : first, b ? *to : last);
    return true;
  };
  // Where the text goes on after a prefix ending at `after`.
  const auto past = [&](std::size_t after) {
    return std::exchange(broken, false) ? reference_end(text, after) : after;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"' || c == '[') {
      const std::size_t end = engine_formula::scan::opaque_run_end(text, i).value_or(text.size());
      if (c == '[') {
        // Another workbook's index: the sheet of that workbook after it
        // keeps its name.
        const std::size_t after = word_end(text, end);
        out.append(text.substr(i, after - i));
        i = after;
        continue;
      }
      if (c == '\'' && end < text.size() && text[end] == '!' && end - i >= 2 && text[i + 1] != '[') {
        const std::string name = unquoted(text.substr(i + 1, end - i - 2));
        const std::size_t colon = name.find(':');
        const std::string_view whole(name);
        const std::string_view first = whole.substr(0, colon);
        const std::string_view last = colon == std::string::npos ? std::string_view() : whole.substr(colon + 1);
        if (renamed(first, last)) {
          i = past(end + 1);
          continue;
        }
      }
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const std::size_t end = word_end(text, i);
    if (end == i) {
      std::size_t next = i;
      (void)codec::utf8::next(text, next);
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    const std::string_view word = text.substr(i, end - i);
    // Only a word that could stand unquoted as a sheet name names one: a
    // cell or a number before a range's colon never does.
    const auto sheet_like = [&](std::string_view w, std::size_t at) {
      return !engine_formula::ast::sheet_needs_quotes(w) && (at == 0 || (text[at - 1] != '!' && text[at - 1] != '$'));
    };
    if (end < text.size() && text[end] == '!' && renamed(word, {})) {
      i = past(end + 1);
      continue;
    }
    if (end < text.size() && text[end] == ':' && sheet_like(word, i)) {
      const std::size_t last_end = word_end(text, end + 1);
      if (last_end > end + 1 && last_end < text.size() && text[last_end] == '!' &&
          sheet_like(text.substr(end + 1, last_end - end - 1), end + 1) &&
          renamed(word, text.substr(end + 1, last_end - end - 1))) {
        i = past(last_end + 1);
        continue;
      }
    }
    out.append(word);
    i = end;
  }
  return out;
}

}  // namespace

std::string rename_sheet(std::string_view text, std::string_view from, std::string_view to) {
  return rewrite_sheet(text, from, to);
}

std::string break_sheet_refs(std::string_view text, std::string_view removed, std::span<const std::string> order) {
  return rewrite_sheet(text, removed, std::nullopt, order);
}

}  // namespace fmt_xlsx::xlfn

// Structured table references: reading the bracket text of one reference,
// the item keywords, escaping, and the two written forms.
#include "engine_formula/ast/struct_ref.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine_formula/ast/lexer.h"

namespace engine_formula {
namespace {

// The order is load-bearing: table_item_keyword indexes this array with the enumerator's value,
// and table_item_from_keyword casts an index straight back to a TableItem.
constexpr std::array<std::string_view, 5> kKeywords = {"#All", "#Headers", "#Data", "#Totals",
                                                       "#This Row"};

// Sets len to the byte length of the character at p whether or not it is white, so callers can
// step over it either way.
bool white_at(std::string_view s, std::size_t p, std::size_t& len) {
  const lexer::Decoded d = lexer::decode_utf8(s, p);
  len = d.len;
  return lexer::is_white_space(d.cp);
}

std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t len = 0;
  while (b < s.size() && white_at(s, b, len)) b += len;
  // The tail is found by scanning forward, because UTF-8 characters are decoded from their first
  // byte. last_end stays just past the latest non-white character, so inner blanks survive, and
  // text that is all blanks gives an empty view.
  std::size_t last_end = b;
  for (std::size_t p = b; p < s.size();) {
    const bool white = white_at(s, p, len);
    p += len;
    if (!white) last_end = p;
  }
  return s.substr(b, last_end - b);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// An escaped first character makes the part a column even when it is "#": ['#All] names a column,
// while [#All] and [ #All] are items.
bool starts_with_item(const structured::Part& part) {
  if (part.is_colon || part.literal_start) return false;
  const std::string_view t = trim(part.text);
  return !t.empty() && t[0] == '#';
}

// A column name that may be written bare after "@": letters and digits of
// any script, ".", "?", backslash and "_", not starting with a digit.
bool is_plain(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (std::size_t p = 0; p < name.size();) {
    const lexer::Decoded d = lexer::decode_utf8(name, p);
    const char32_t c = d.cp;
    if (!lexer::is_alphanumeric(c) && c != '.' && c != '?' && c != '\\' && c != '_') return false;
    p += d.len;
  }
  return true;
}

// A single column may go directly inside the outer brackets only when
// reading it back gives the same name: the inner text is trimmed and read by
// its first character, so blanks at either end, an empty name and a leading
// "@" need the inner brackets.
bool needs_inner_brackets(std::string_view name) {
  // trim only ever cuts, so an equal size means no blank at either end. A leading "#" or "[" needs
  // no test here, because escape puts an apostrophe before it and parse then falls through to its
  // bare-column branch.
  return name.empty() || name[0] == '@' || trim(name).size() != name.size();
}

// Needs column_ to be set; to_string checks that before each call. A span comes out as [Q1]:[Q4].
std::string span_text(const StructRef& s) {
  std::string out = "[" + structured::escape(*s.column_) + "]";
  if (s.column_end) out += ":[" + structured::escape(*s.column_end) + "]";
  return out;
}

}  // namespace

std::string_view table_item_keyword(TableItem item) noexcept {
  return kKeywords[static_cast<std::size_t>(item)];
}

// Folds each run of white space to one blank and drops it at both ends before comparing without
// ASCII case. "#this   row " folds to "#this row" and so matches "#This Row".
std::optional<TableItem> table_item_from_keyword(std::string_view text) {
  std::string folded;
  bool pending_space = false;
  std::size_t len = 0;
  for (std::size_t p = 0; p < text.size(); p += len) {
    if (white_at(text, p, len)) {
      // A blank is only remembered here and written once more text follows, which is why trailing
      // white space never reaches folded.
      pending_space = !folded.empty();
      continue;
    }
    if (pending_space) folded += ' ';
    pending_space = false;
    folded.append(text.substr(p, len));
  }
  for (std::size_t i = 0; i < kKeywords.size(); ++i)
    if (equals_ascii_ci(folded, kKeywords[i])) return static_cast<TableItem>(i);
  return std::nullopt;
}

namespace structured {

// Splits text such as "[#Data],[Q1]:[Q4]" into bracketed parts with their escapes removed. Commas
// and blanks between parts leave no trace, but a colon becomes a part of its own, so a span can be
// told from two separate columns. Text within a part keeps its blanks.
std::optional<std::vector<Part>> split_parts(std::string_view text) {
  std::vector<Part> parts;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t len = 0;
    const char c = text[p];
    if (c == ',') {
      ++p;
    } else if (white_at(text, p, len)) {
      p += len;
    } else if (c == ':') {
      parts.push_back(Part{true, {}, false});
      ++p;
    } else if (c == '[') {
      Part part;
      bool seen_content = false;
      ++p;
      bool closed = false;
      while (p < text.size()) {
        const char d = text[p];
        if (d == '\'') {
          // An apostrophe takes the whole next character literally, so an escaped "]" does not
          // close the part; with nothing after it the text is rejected.
          if (p + 1 >= text.size()) return std::nullopt;
          const std::size_t n = lexer::decode_utf8(text, p + 1).len;
          // Blanks do not count as content, so [ '#All] is still marked literal; without the mark,
          // starts_with_item would trim it and see an item.
          if (!seen_content) part.literal_start = true;
          seen_content = true;
          part.text.append(text.substr(p + 1, n));
          p += 1 + n;
        } else if (d == ']') {
          ++p;
          closed = true;
          break;
        } else if (d == '[') {
          return std::nullopt;
        } else {
          std::size_t n = 0;
          if (!white_at(text, p, n)) seen_content = true;
          part.text.append(text.substr(p, n));
          p += n;
        }
      }
      if (!closed) return std::nullopt;
      parts.push_back(std::move(part));
    } else {
      return std::nullopt;
    }
  }
  return parts;
}

// Accepts exactly one column, or column, colon, column. An unescaped leading "#" disqualifies a
// part, while an empty name is allowed.
std::optional<ColumnSpec> column_spec(const std::vector<Part>& parts) {
  const auto is_column = [](const Part& p) {
    return !p.is_colon && (p.literal_start || p.text.empty() || p.text[0] != '#');
  };
  if (parts.size() == 1 && is_column(parts[0])) return ColumnSpec{parts[0].text, std::nullopt};
  if (parts.size() == 3 && is_column(parts[0]) && parts[1].is_colon && is_column(parts[2]))
    return ColumnSpec{parts[0].text, parts[2].text};
  return std::nullopt;
}

// The four escaped characters are ASCII, so going byte by byte cannot split a multi-byte
// character. "a]b" becomes "a']b".
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '#' || c == '\'' || c == '[' || c == ']') out += '\'';
    out += c;
  }
  return out;
}

// The byte after an apostrophe is copied without being examined, so "''" gives one apostrophe. A
// lone apostrophe at the end is dropped, where split_parts would fail.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      if (++i >= text.size()) break;
    }
    out += text[i];
  }
  return out;
}

}  // namespace structured

// Chooses the form by the first character after trimming: "#" for a single item, "@" for this row,
// "[" for a list of parts, anything else for a bare column name. position is only passed on into
// the error.
std::expected<StructRef, ParseError> StructRef::parse(std::optional<std::string> table,
                                                      std::string_view bracket_text,
                                                      std::size_t position) {
  const auto fail = [&](std::string_view reason) {
    return std::unexpected(
        ParseError{fmt::format("invalid structured reference: {}", reason), position});
  };
  if (bracket_text.size() < 2 || bracket_text.front() != '[' || bracket_text.back() != ']')
    return fail("expected `[...]`");
  StructRef out;
  out.table = std::move(table);
  const std::string_view inner = trim(bracket_text.substr(1, bracket_text.size() - 2));
  if (inner.empty()) return out;

  if (inner[0] == '#') {
    const auto item = table_item_from_keyword(inner);
    if (!item) return fail("unknown item");
    out.items.push_back(*item);
    return out;
  }

  if (inner[0] == '@') {
    out.items.push_back(TableItem::ThisRow);
    const std::string_view rest = trim(inner.substr(1));
    if (rest.empty()) return out;
    // A bare name such as "@Qty" runs to the end of the text; only the bracketed form can carry a
    // span, as in "@[Q1]:[Q4]".
    if (rest[0] != '[') {
      out.column_ = structured::unescape(rest);
      return out;
    }
    const auto parts = structured::split_parts(rest);
    if (!parts) return fail("unbalanced brackets");
    auto spec = structured::column_spec(*parts);
    if (!spec) return fail("bad column");
    out.column_ = std::move(spec->column);
    out.column_end = std::move(spec->column_end);
    return out;
  }

  if (inner[0] == '[') {
    const auto parts = structured::split_parts(inner);
    if (!parts) return fail("unbalanced brackets");
    // Colons are collected here along with the names, since column_spec needs to see all three
    // parts of a span.
    std::vector<structured::Part> columns;
    for (const structured::Part& part : *parts) {
      if (starts_with_item(part)) {
        if (!columns.empty()) return fail("items must come before columns");
        const auto item = table_item_from_keyword(trim(part.text));
        if (!item) return fail("unknown item");
        out.items.push_back(*item);
      } else {
        columns.push_back(part);
      }
    }
    if (!columns.empty()) {
      auto spec = structured::column_spec(columns);
      if (!spec) return fail("bad column");
      out.column_ = std::move(spec->column);
      out.column_end = std::move(spec->column_end);
    }
    // This check has to come before normalize, which would reduce #All with #This Row to #All
    // alone and hide the conflict.
    const bool this_row = out.is_this_row();
    const bool other = std::any_of(out.items.begin(), out.items.end(),
                                   [](TableItem i) { return i != TableItem::ThisRow; });
    if (this_row && other) return fail("#This Row cannot be combined");
    out.normalize();
    return out;
  }

  out.column_ = structured::unescape(inner);
  return out;
}

StructRef StructRef::column(std::optional<std::string> table, std::string name) {
  StructRef out;
  out.table = std::move(table);
  out.column_ = std::move(name);
  return out;
}

bool StructRef::is_this_row() const noexcept {
  return std::find(items.begin(), items.end(), TableItem::ThisRow) != items.end();
}

StructRef StructRef::display_form() const {
  StructRef out = *this;
  out.for_file = false;
  return out;
}

// The fallback is used only when the reference names no table; an existing name is kept.
StructRef StructRef::file_form(std::optional<std::string_view> fallback_table) const {
  StructRef out = *this;
  out.for_file = true;
  if (!out.table && fallback_table) out.table = std::string(*fallback_table);
  return out;
}

void StructRef::normalize() {
  // Sorting brings duplicates together, as std::unique removes only adjacent ones, and gives the
  // items one fixed order. #All then replaces whatever else is listed.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  if (std::find(items.begin(), items.end(), TableItem::All) != items.end())
    items.assign(1, TableItem::All);
}

std::string StructRef::to_string() const {
  std::string out = table.value_or(std::string());
  // The "@" form is for display only. With column Qty it gives [@Qty], with Tax Rate [@[Tax
  // Rate]], because a blank is not plain; the file form of the first is [[#This Row],[Qty]].
  if (!for_file && is_this_row()) {
    out += "[@";
    if (column_ && !column_end && is_plain(*column_)) out += *column_;
    else if (column_) out += span_text(*this);
    out += ']';
    return out;
  }
  if (!column_) {
    if (items.size() == 1) {
      out += '[';
      out += table_item_keyword(items[0]);
      out += ']';
      return out;
    }
    if (items.empty()) return out + "[]";
  } else if (items.empty() && !column_end && !needs_inner_brackets(*column_)) {
    return out + "[" + structured::escape(*column_) + "]";
  }
  // What remains needs nested brackets: several items, items with a column, a span, or a name that
  // would not survive bare.
  out += '[';
  bool first = true;
  for (TableItem item : items) {
    if (!first) out += ',';
    out += '[';
    out += table_item_keyword(item);
    out += ']';
    first = false;
  }
  if (column_) {
    // first is still true when there were no items, so a lone span prints as [[Q1]:[Q4]] without a
    // leading comma.
    if (!first) out += ',';
    out += span_text(*this);
  }
  out += ']';
  return out;
}

}  // namespace engine_formula

// The small text rules shared by parser and printer: column letters, A1 cell
// and range text, row numbers, sheet prefixes and their quoting, the R1C1
// shape test and which texts may be defined names.
#include "engine_formula/ast/expr.h"

#include <fmt/format.h>

#include "engine_formula/ast/lexer.h"

namespace engine_formula {
namespace {

// Text becomes zero-based indices in CellRef::parse and ast::parse_row, both held to the limits
// kColumns and kRows. The append functions go the other way, adding one to each index and writing
// into a string the caller owns, with the sheet prefix before the range. Sheet quoting and the
// name rules share looks_like_cell and looks_like_r1c1, so a change to either shape test alters
// both which sheets get quotes and which names are accepted.
constexpr std::uint64_t kColumns = 16'384;
constexpr std::uint64_t kRows = 1'048'576;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void append_row_number(std::string& out, std::uint32_t row) {
  // Widened before adding one, so the largest 32-bit index cannot wrap to 0.
  const fmt::format_int digits(static_cast<std::uint64_t>(row) + 1);
  out.append(digits.data(), digits.size());
}

void append_cell(std::string& out, const CellRef& c) {
  if (c.col_abs) out += '$';
  ast::append_col_letters(out, c.col);
  if (c.row_abs) out += '$';
  append_row_number(out, c.row);
}

void append_doubled(std::string& out, std::string_view text) {
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
}

// One to three ASCII letters then digits only: it would read as a cell.
bool looks_like_cell(std::string_view s) {
  std::size_t letters = 0;
  while (letters < s.size() && is_letter(s[letters])) ++letters;
  // Letters alone ("ABC") and four or more letters ("DATA1") are not cell shapes. The grid limits
  // are not tested, so "ZZZ1" counts although its column does not exist.
  if (letters == 0 || letters > 3 || letters == s.size()) return false;
  for (std::size_t i = letters; i < s.size(); ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

}  // namespace

std::string CellRef::to_a1() const {
  std::string out;
  append_cell(out, *this);
  return out;
}

std::expected<CellRef, std::string> CellRef::parse(std::string_view text) {
  const auto invalid = [&] { return std::unexpected(fmt::format("invalid cell reference `{}`", text)); };
  CellRef cell;
  std::size_t i = 0;
  // The comma keeps both effects under the one `if`: the "$" is stepped over only when it is
  // recorded.
  if (i < text.size() && text[i] == '$') cell.col_abs = true, ++i;
  const std::size_t letters_start = i;
  while (i < text.size() && is_letter(text[i])) ++i;
  const std::string_view letters = text.substr(letters_start, i - letters_start);
  if (i < text.size() && text[i] == '$') cell.row_abs = true, ++i;
  const std::size_t digits_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::string_view digits = text.substr(digits_start, i - digits_start);
  // Leftover text fails here: "A1:B2" stops at the ":" and "$$A1" finds no letters after its first
  // "$".
  if (letters.empty() || digits.empty() || i != text.size()) return invalid();

  std::uint64_t col = 0;
  for (char c : letters) {
    // Letters count from A = 1 with no zero digit: XFD is (24 * 26 + 6) * 26 + 4 = 16384, the last
    // column. Testing the limit after each letter also keeps a very long run from overflowing.
    col = col * 26 + static_cast<std::uint64_t>(upper(c) - 'A' + 1);
    if (col > kColumns) return std::unexpected(fmt::format("column out of range in `{}`", text));
  }
  std::uint64_t row = 0;
  for (char c : digits) {
    row = row * 10 + static_cast<std::uint64_t>(c - '0');
    if (row > kRows) return std::unexpected(fmt::format("row out of range in `{}`", text));
  }
  // "A0" passes the loop, and the subtraction below would wrap it to a huge row.
  if (row == 0) return std::unexpected(fmt::format("row out of range in `{}`", text));
  cell.col = static_cast<std::uint32_t>(col - 1);
  cell.row = static_cast<std::uint32_t>(row - 1);
  return cell;
}

std::string RangeKind::to_a1() const {
  std::string out;
  append_a1(out);
  return out;
}

void RangeKind::append_a1(std::string& out) const {
  std::visit(
      [&](const auto& k) {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, Cell>) {
          append_cell(out, k.cell);
        } else if constexpr (std::is_same_v<T, Area>) {
          append_cell(out, k.first);
          out += ':';
          append_cell(out, k.last);
        } else if constexpr (std::is_same_v<T, Cols>) {
          if (k.first_abs) out += '$';
          ast::append_col_letters(out, k.first);
          out += ':';
          if (k.last_abs) out += '$';
          ast::append_col_letters(out, k.last);
        } else {
          // What remains is written as rows: first 0 with first_abs and last 2 gives "$1:3".
          if (k.first_abs) out += '$';
          append_row_number(out, k.first);
          out += ':';
          if (k.last_abs) out += '$';
          append_row_number(out, k.last);
        }
      },
      shape);
}

std::string Reference::to_string() const {
  std::string out;
  ast::append_ref_prefix(out, *this);
  kind.append_a1(out);
  return out;
}

namespace ast {

// The returned view points into `room`, so it is valid only while the caller keeps that array
// alive and unchanged.
std::string_view col_letters(std::uint32_t col, std::array<char, kColLetters>& room) noexcept {
  std::size_t n = 0;
  std::uint64_t v = static_cast<std::uint64_t>(col) + 1;
  while (v > 0) {
    // Letters come out last first and fill `room` from its right end. For col 27, v is 28: 27 % 26
    // gives B, v becomes 1, then A, so "AB". Taking one off before both % and / is what makes 26
    // give Z.
    room[room.size() - 1 - n++] = static_cast<char>('A' + (v - 1) % 26);
    v = (v - 1) / 26;
  }
  return std::string_view(room.data() + room.size() - n, n);
}

void append_col_letters(std::string& out, std::uint32_t col) {
  std::array<char, kColLetters> room;
  out += col_letters(col, room);
}

std::string col_to_letters(std::uint32_t col) {
  std::string out;
  append_col_letters(out, col);
  return out;
}

// Takes bare digits from 1 to kRows and returns them less one; leading zeros are accepted, so
// "007" gives 6.
std::optional<std::uint32_t> parse_row(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t row = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    row = row * 10 + static_cast<std::uint64_t>(c - '0');
    if (row > kRows) return std::nullopt;
  }
  if (row == 0) return std::nullopt;
  return static_cast<std::uint32_t>(row - 1);
}

// Both numbers are optional and case is ignored: "R", "r12", "RC" and "R1C1" match. A column
// alone, such as "C5", does not; is_valid_name tests that form itself.
bool looks_like_r1c1(std::string_view text) noexcept {
  if (text.empty() || upper(text[0]) != 'R') return false;
  std::size_t i = 1;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == text.size()) return true;
  if (upper(text[i]) != 'C') return false;
  ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i == text.size();
}

bool sheet_needs_quotes(std::string_view sheet) {
  if (sheet.empty()) return true;
  // Only ASCII letters pass these byte tests, so a name with any accented letter is quoted, as is
  // one like "2024" that starts with a digit.
  if (!is_letter(sheet[0]) && sheet[0] != '_') return true;
  for (std::size_t i = 1; i < sheet.size(); ++i) {
    const char c = sheet[i];
    if (!is_letter(c) && !is_digit(c) && c != '.' && c != '_') return true;
  }
  return looks_like_cell(sheet) || looks_like_r1c1(sheet);
}

void append_sheet_prefix(std::string& out, std::string_view sheet) {
  if (sheet_needs_quotes(sheet)) {
    out += '\'';
    append_doubled(out, sheet);
    out += "'!";
  } else {
    out += sheet;
    out += '!';
  }
}

void append_ref_prefix(std::string& out, const Reference& ref) {
  if (!ref.sheet) return;
  if (!ref.sheet_end) {
    append_sheet_prefix(out, *ref.sheet);
    return;
  }
  // A sheet span shares one pair of quotes, so one name that needs them quotes both: 'Jan 1:Mar'!
  if (sheet_needs_quotes(*ref.sheet) || sheet_needs_quotes(*ref.sheet_end)) {
    out += '\'';
    append_doubled(out, *ref.sheet);
    out += ':';
    append_doubled(out, *ref.sheet_end);
    out += "'!";
  } else {
    out += *ref.sheet;
    out += ':';
    out += *ref.sheet_end;
    out += '!';
  }
}

Sunk write_sheet_prefix(TextSink& sink, std::string_view sheet) {
  std::string out;
  append_sheet_prefix(out, sheet);
  return sink.write(out);
}

Sunk write_ref_prefix(TextSink& sink, const Reference& ref) {
  std::string out;
  append_ref_prefix(out, ref);
  // A reference without a sheet leaves `out` empty, and the sink is then not called at all.
  if (out.empty()) return {};
  return sink.write(out);
}

// A cell shape is refused only if it lies on the grid: "XFD1" is no name, while "ZZZ1" is one
// because CellRef::parse rejects its column.
bool is_valid_name(std::string_view text) {
  if (text.empty()) return false;
  std::size_t count = 0;
  for (std::size_t p = 0; p < text.size();) {
    const lexer::Decoded d = lexer::decode_utf8(text, p);
    // Counts decoded characters, not bytes, so 255 two-byte letters still fit.
    if (++count > 255) return false;
    const char32_t c = d.cp;
    const bool ok = p == 0 ? lexer::is_ident_start(c)
                           : (lexer::is_alphanumeric(c) || c == '.' || c == '?' || c == '\\' || c == '_');
    if (!ok) return false;
    p += d.len;
  }
  if (text.size() == 4 || text.size() == 5) {
    std::string up;
    for (char c : text) up += upper(c);
    if (up == "TRUE" || up == "FALSE") return false;
  }
  if (text.size() == 1 && (upper(text[0]) == 'C' || upper(text[0]) == 'R')) return false;
  if (looks_like_r1c1(text)) return false;
  // Refuses column forms that the cell test would let through: "C9999999" is past the last row, so
  // CellRef::parse fails on it.
  if (upper(text[0]) == 'C') {
    bool digits_only = true;
    for (std::size_t i = 1; i < text.size(); ++i) digits_only = digits_only && is_digit(text[i]);
    if (digits_only) return false;
  }
  // The shape test first: a failed parse formats its message, and most names
  // are not shaped like a cell at all.
  return !(looks_like_cell(text) && CellRef::parse(text).has_value());
}

}  // namespace ast
}  // namespace engine_formula

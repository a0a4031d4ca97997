// R1C1 notation in both directions. Offsets are 64-bit and every sum with a
// base index is checked, so no R1C1 text can overflow the arithmetic.
#include "engine_formula/parser/r1c1.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "engine_formula/ast/lexer.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/scan.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/text.h"

namespace engine_formula {
namespace r1c1 {
namespace {

// Takes a plain char and compares ASCII bounds, so the bytes of a multi-byte UTF-8 character never
// count as digits, whatever the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters after which a token may not start, and which may not follow
// one: those that continue a name.
bool continues_name(char32_t c) {
  // ASCII is decided here by an explicit set; only code points from 0x80 up are passed to the
  // lexer's own classification.
  if (c < 0x80) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '?' || c == '\\' || c == '_';
  }
  return lexer::is_alphanumeric(c);
}

// Reads the text between the brackets of a relative part: outer blanks, one optional sign, then
// digits only. " -3 " gives -3, while an empty text, a lone sign, "1 2" and "--3" all give
// nullopt.
std::optional<std::int64_t> parse_offset(std::string_view s) {
  s = value::trim_unicode(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!is_digit(c)) return std::nullopt;
  // Read as unsigned so that the most negative offset is representable.
  std::uint64_t magnitude = 0;
  // A run of digits too long for 64 bits is reported through r.ec, so it ends as nullopt and not
  // as a wrapped number.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax + 1) return std::nullopt;
  // A magnitude of 2^63 has no positive int64 counterpart, so it is returned directly; casting it
  // first and negating afterwards would overflow.
  if (magnitude == kMax + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

// base + offset when it lies in 0..last.
std::optional<std::uint32_t> relative_index(std::uint32_t base, std::int64_t offset,
                                            std::uint32_t last) {
  const std::int64_t b = base;
  // Only a positive offset can overflow, since b is never negative: even the smallest int64 plus b
  // stays in range. With base 4, an offset of -5 gives -1 and is refused by the range test below.
  if (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - b) return std::nullopt;
  const std::int64_t v = b + offset;
  if (v < 0 || v > static_cast<std::int64_t>(last)) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// One coordinate after the base has been applied: a zero-based index on its axis, plus whether it
// was written as absolute, which decides the dollar sign in A1 text.
struct Resolved {
  std::uint32_t index = 0;
  bool abs = false;
};

// Turns a parsed part into a sheet index no greater than last. The position at is not used for the
// calculation; it only goes into the error, so the caller chooses which character is blamed.
std::expected<Resolved, ParseError> resolve(const Part& p, std::uint32_t base, std::uint32_t last,
                                            std::size_t at) {
  if (p.kind == Part::Kind::Absolute) {
    // part() accepts numbers up to MAX_ROWS for rows and columns alike, so this is where a column
    // number beyond the column limit is caught.
    if (p.value > static_cast<std::int64_t>(last))
      return std::unexpected(ParseError{"reference out of range", at});
    return Resolved{static_cast<std::uint32_t>(p.value), true};
  }
  // A bare letter has no number of its own and comes through here with the relative parts, as an
  // offset from the base.
  const auto v = relative_index(base, p.value, last);
  if (!v) return std::unexpected(ParseError{"reference leaves the sheet", at});
  return Resolved{*v, false};
}

// Matches either case of an ASCII letter. A position past the end is simply no match, so callers
// may probe right after a part without checking the length first.
bool is_letter_at(std::string_view text, std::size_t pos, char upper) {
  return pos < text.size() && (text[pos] == upper || text[pos] == upper + ('a' - 'A'));
}

}  // namespace

// Reads what follows an R or C and leaves the kind as Part initialises it when neither a bracket
// nor a digit is there, with end == pos. Invalid is kept apart from that bare case, because
// token_at must reject "R[x]" but accept a plain "R".
Part part(std::string_view text, std::size_t pos) {
  Part p;
  p.end = pos;
  if (pos >= text.size()) return p;
  if (text[pos] == '[') {
    const std::size_t close = text.find(']', pos + 1);
    // Invalid is set before the checks so that each early return below carries it; the kind
    // becomes Relative only once the offset has been read.
    p.kind = Part::Kind::Invalid;
    if (close == std::string_view::npos) return p;
    p.end = close + 1;
    const auto offset = parse_offset(text.substr(pos + 1, close - pos - 1));
    if (!offset) return p;
    p.kind = Part::Kind::Relative;
    p.value = *offset;
    return p;
  }
  if (is_digit(text[pos])) {
    std::size_t end = pos;
    while (end < text.size() && is_digit(text[end])) ++end;
    p.end = end;
    p.kind = Part::Kind::Invalid;
    std::uint64_t n = 0;
    const auto r = std::from_chars(text.data() + pos, text.data() + end, n);
    // R1C1 numbers count from one, so 0 is invalid. A number that fits the row limit is stored
    // zero-based: "R3" gives 2.
    if (r.ec != std::errc() || n < 1 || n > MAX_ROWS) return p;
    p.kind = Part::Kind::Absolute;
    p.value = static_cast<std::int64_t>(n) - 1;
    return p;
  }
  return p;
}

// Recognises a whole token starting at pos, or nothing. "R2C3" reads the row part, finds the C at
// its end and becomes a Cell; "R2" stays a Row. A bad column part, as in "R1C0", rejects the whole
// token and does not fall back to the row alone.
std::optional<Token> token_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  Token t;
  if (is_letter_at(text, pos, 'C')) {
    t.kind = Token::Kind::Col;
    t.col = part(text, pos + 1);
    if (t.col.kind == Part::Kind::Invalid) return std::nullopt;
    t.end = t.col.end;
  } else if (is_letter_at(text, pos, 'R')) {
    t.row = part(text, pos + 1);
    if (t.row.kind == Part::Kind::Invalid) return std::nullopt;
    t.end = t.row.end;
    t.kind = Token::Kind::Row;
    if (is_letter_at(text, t.end, 'C')) {
      t.kind = Token::Kind::Cell;
      t.col = part(text, t.end + 1);
      if (t.col.kind == Part::Kind::Invalid) return std::nullopt;
      t.end = t.col.end;
    }
  } else {
    return std::nullopt;
  }
  // The token must end where a name could end. This keeps "ROUND" from being read as a row
  // followed by text, "C(" from losing its function name, and "R[1][2]" from being cut after the
  // first bracket.
  if (t.end < text.size()) {
    const char32_t next = lexer::decode_utf8(text, t.end).cp;
    if (continues_name(next) || next == '(' || next == '[') return std::nullopt;
  }
  return t;
}

// Scans left to right and rewrites only reference tokens, copying everything else byte for byte.
// With base row 4 and base column 2, both zero-based, "R[-1]C+C2" becomes "C4+$B:$B". The first
// token that cannot be resolved ends the translation with an error placed at that token's start in
// the R1C1 text.
std::expected<std::string, ParseError> r1c1_to_a1(std::string_view text, std::uint32_t base_row,
                                                  std::uint32_t base_col) {
  std::string out;
  out.reserve(text.size() + 8);
  bool after_name_char = false;  // the previous character continues a name
  std::size_t i = 0;
  while (i < text.size()) {
    // Texts, quoted names and bracketed parts are copied as they are; a
    // reference token can start right after them.
    if (const auto end = scan::opaque_run_end(text, i)) {
      out.append(text.substr(i, *end - i));
      after_name_char = false;
      i = *end;
      continue;
    }
    // A token may start only where a name is not already running; without this test the C1 in
    // "2C1" would be taken for a column.
    if (!after_name_char) {
      if (const auto tok = token_at(text, i)) {
        const std::size_t at = i;
        if (tok->kind == Token::Kind::Cell) {
          const auto row = resolve(tok->row, base_row, LAST_ROW, at);
          if (!row) return std::unexpected(row.error());
          const auto col = resolve(tok->col, base_col, LAST_COL, at);
          if (!col) return std::unexpected(col.error());
          out += CellRef{col->index, row->index, col->abs, row->abs}.to_a1();
          i = tok->end;
        } else {
          const bool rows = tok->kind == Token::Kind::Row;
          // A1 text has no form for a single row or column, so a lone token is written as both
          // ends of a span: "R1" becomes "$1:$1".
          Token last = *tok;
          std::size_t end = tok->end;
          if (end < text.size() && text[end] == ':') {
            // The colon joins two tokens only when both are rows or both are columns. Otherwise it
            // is left for the copying code below, and the second token is translated by itself on
            // a later pass.
            if (const auto second = token_at(text, end + 1); second && second->kind == tok->kind) {
              last = *second;
              end = second->end;
            }
          }
          const std::uint32_t base = rows ? base_row : base_col;
          const std::uint32_t limit = rows ? LAST_ROW : LAST_COL;
          const auto a = resolve(rows ? tok->row : tok->col, base, limit, at);
          if (!a) return std::unexpected(a.error());
          const auto b = resolve(rows ? last.row : last.col, base, limit, at);
          if (!b) return std::unexpected(b.error());
          const auto write = [&](const Resolved& r) {
            if (r.abs) out += '$';
            out += rows ? std::to_string(r.index + 1) : ast::col_to_letters(r.index);
          };
          write(*a);
          out += ':';
          write(*b);
          i = end;
        }
        after_name_char = true;
        continue;
      }
    }
    const lexer::Decoded d = lexer::decode_utf8(text, i);
    // A name is copied in one piece, so an R or C inside it is never tested as the start of a
    // token.
    if (lexer::is_ident_start(d.cp)) {
      std::size_t j = i + d.len;
      while (j < text.size()) {
        const lexer::Decoded n = lexer::decode_utf8(text, j);
        if (!lexer::is_ident_continue(n.cp)) break;
        j += n.len;
      }
      out.append(text.substr(i, j - i));
      after_name_char = true;
      i = j;
      continue;
    }
    out.append(text.substr(i, d.len));
    after_name_char = continues_name(d.cp);
    i += d.len;
  }
  return out;
}

std::expected<Expr, ParseError> parse_r1c1(std::string_view text, std::uint32_t base_row,
                                           std::uint32_t base_col) {
  // Translation comes first so that one grammar serves both notations; the parser sees only A1
  // text, and a failed translation never reaches it.
  auto a1 = r1c1_to_a1(text, base_row, base_col);
  if (!a1) return std::unexpected(a1.error());
  return parser::parse(*a1);
}

}  // namespace r1c1

namespace ast {

// Writes the shortest form of one coordinate. Index 4 gives "R5" when absolute; against base 4,
// index 2 gives "R[-2]" and index 4 gives just "R". The operands are widened because u32
// arithmetic would wrap, both in the +1 and in a negative difference.
std::string r1c1_part(char letter, std::uint32_t index, bool abs, std::uint32_t base) {
  if (abs) return fmt::format("{}{}", letter, std::uint64_t{index} + 1);
  if (index == base) return std::string(1, letter);
  return fmt::format("{}[{}]", letter, std::int64_t{index} - std::int64_t{base});
}

std::string range_to_r1c1(const RangeKind& kind, std::uint32_t base_row, std::uint32_t base_col) {
  const auto cell = [&](const CellRef& c) {
    return r1c1_part('R', c.row, c.row_abs, base_row) + r1c1_part('C', c.col, c.col_abs, base_col);
  };
  // Equal ends collapse to one token, which r1c1_to_a1 expands to a span again. Areas do not use
  // this, so an area of one cell keeps its two corners and stays distinct from a single cell.
  const auto span = [](std::string a, std::string b) { return a == b ? a : a + ":" + b; };
  if (const auto* c = std::get_if<RangeKind::Cell>(&kind.shape)) return cell(c->cell);
  if (const auto* a = std::get_if<RangeKind::Area>(&kind.shape))
    return cell(a->first) + ":" + cell(a->last);
  if (const auto* r = std::get_if<RangeKind::Rows>(&kind.shape))
    return span(r1c1_part('R', r->first, r->first_abs, base_row),
                r1c1_part('R', r->last, r->last_abs, base_row));
  // Columns are taken as the remaining shape; std::get throws if the variant holds anything else,
  // so a new shape needs its own branch above.
  const auto& k = std::get<RangeKind::Cols>(kind.shape);
  return span(r1c1_part('C', k.first, k.first_abs, base_col),
              r1c1_part('C', k.last, k.last_abs, base_col));
}

}  // namespace ast
}  // namespace engine_formula

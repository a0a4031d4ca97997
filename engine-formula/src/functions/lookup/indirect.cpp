// INDIRECT and ADDRESS: reference texts read through the formula parser
// (R1C1 texts converted to A1 first) and written in either notation.
#include <algorithm>
#include <charconv>
#include <string>

#include "engine_formula/ast/lexer.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/reference.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace {

void append_number(std::string& out, std::int64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// Optional sign and at least one ASCII digit, the whole text; none on
// overflow of 64 bits.
std::optional<std::int64_t> signed_digits(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (negative) {
    if (magnitude > std::uint64_t{1} << 63) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// One part of an R1C1 cell: empty (the formula's own line), [n] relative,
// or n absolute; 1-based.
std::optional<std::int64_t> r1c1_part(std::string_view s, std::uint32_t base) {
  const std::int64_t own = std::int64_t{base} + 1;
  if (s.empty()) return own;
  if (s.front() == '[') {
    if (s.size() < 3 || s.back() != ']') return std::nullopt;
    const auto n = signed_digits(s.substr(1, s.size() - 2));
    // Offsets beyond the grid are off it anyway; clamping keeps the sum safe.
    if (!n) return std::nullopt;
    const std::int64_t off = std::clamp<std::int64_t>(*n, -(std::int64_t{1} << 40),
                                                      std::int64_t{1} << 40);
    return own + off;
  }
  return signed_digits(s);
}

}  // namespace

namespace indirect {

std::optional<std::string> r1c1_cell(std::string_view text, std::uint32_t row, std::uint32_t col) {
  if (text.empty() || (text[0] != 'R' && text[0] != 'r')) return std::nullopt;
  const std::size_t c = text.find_first_of("Cc", 1);
  if (c == std::string_view::npos) return std::nullopt;
  const auto r = r1c1_part(text.substr(1, c - 1), row);
  const auto k = r1c1_part(text.substr(c + 1), col);
  if (!r || !k || *r < 1 || *k < 1 || *k > MAX_COLS) return std::nullopt;
  std::string out = ast::col_to_letters(static_cast<std::uint32_t>(*k - 1));
  append_number(out, *r);
  return out;
}

std::optional<std::string> r1c1_to_a1(std::string_view text, std::uint32_t row, std::uint32_t col) {
  const std::size_t bang = text.rfind('!');
  std::string out;
  std::string_view rest = text;
  if (bang != std::string_view::npos) {
    out.assign(text.substr(0, bang + 1));
    rest = text.substr(bang + 1);
  }
  bool first = true;
  while (true) {
    const std::size_t colon = rest.find(':');
    const auto cell = r1c1_cell(rest.substr(0, colon), row, col);
    if (!cell) return std::nullopt;
    if (!first) out.push_back(':');
    out += *cell;
    first = false;
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  return out;
}

std::expected<RangeRef, ErrorKind> resolve_text(Args args, const CallContext& ctx) {
  auto text = ctx.text(args[0]);
  if (!text) return std::unexpected(text.error());
  bool a1 = true;
  if (!is_omitted(args, 1, ctx)) {
    auto b = ctx.bool_(args[1]);
    if (!b) return std::unexpected(b.error());
    a1 = *b;
  }
  const CellCoord& cell = ctx.context().cell;
  std::string formula = "=";
  const std::string_view trimmed = value::trim_unicode(*text);
  if (a1) {
    formula += trimmed;
  } else {
    auto converted = r1c1_to_a1(trimmed, cell.row, cell.col);
    if (!converted) return std::unexpected(ErrorKind::Ref);
    formula += *converted;
  }
  auto parsed = parser::parse(formula);
  if (!parsed) return std::unexpected(ErrorKind::Ref);
  const Reference* ref = parsed->as<Expr::Reference>();
  if (!ref) return std::unexpected(ErrorKind::Ref);
  if (ref->sheet_end) return std::unexpected(ErrorKind::Value);
  // The evaluator's resolution: the formula's sheet or a known named sheet,
  // corners in order, whole rows and columns to the grid's edges.
  auto range = eval::resolve(*ref, ctx.context());
  if (!range) return std::unexpected(ErrorKind::Ref);
  return *range;
}

}  // namespace indirect

// INDIRECT(ref_text, [a1])
Value indirect_(Args args, const CallContext& ctx) {
  auto r = indirect::resolve_text(args, ctx);
  if (!r) return Value::from_error(r.error());
  return eval::range_value(*r, ctx.context());
}

std::optional<Operand> indirect_ref(Args args, const CallContext& ctx) {
  auto r = indirect::resolve_text(args, ctx);
  if (!r) return Operand::error(r.error());
  return Operand(*r);
}

namespace address {

namespace {

// Letters (any script), digits, "." and "_" only.
bool bare_chars(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const lexer::Decoded d = lexer::decode_utf8(name, i);
    const char32_t c = d.cp;
    const bool ok = c == U'.' || c == U'_' || (c < 0x80 ? (c >= U'0' && c <= U'9') ||
                                                              (c >= U'A' && c <= U'Z') ||
                                                              (c >= U'a' && c <= U'z')
                                                        : lexer::is_alphanumeric(c));
    if (!ok) return false;
    i += d.len == 0 ? 1 : d.len;
  }
  return true;
}

bool bare_sheet(std::string_view name) {
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && bare_chars(name);
}

}  // namespace

std::string quote_sheet(std::string_view name) {
  bool bare = bare_sheet(name);
  // A sheet qualified by its workbook, "[Book1]Sheet1", stays bare when both
  // parts would.
  if (!bare && name.size() > 2 && name[0] == '[') {
    const std::size_t close = name.find(']');
    if (close != std::string_view::npos && close > 1)
      bare = bare_chars(name.substr(1, close - 1)) && bare_sheet(name.substr(close + 1));
  }
  if (bare) return std::string(name);
  std::string out = "'";
  for (char ch : name) {
    if (ch == '\'') out.push_back('\'');
    out.push_back(ch);
  }
  out.push_back('\'');
  return out;
}

}  // namespace address

// ADDRESS(row_num, column_num, [abs_num], [a1], [sheet_text])
Value address_(Args args, const CallContext& ctx) {
  auto row_n = ctx.number(args[0]);
  if (!row_n) return Value::from_error(row_n.error());
  auto col_n = ctx.number(args[1]);
  if (!col_n) return Value::from_error(col_n.error());
  const std::int64_t row = truncate(*row_n);
  const std::int64_t col = truncate(*col_n);
  std::int32_t abs = 1;
  if (!is_omitted(args, 2, ctx)) {
    auto a = ctx.number(args[2]);
    if (!a) return Value::from_error(a.error());
    abs = truncate32(*a);
  }
  bool a1 = true;
  if (!is_omitted(args, 3, ctx)) {
    auto b = ctx.bool_(args[3]);
    if (!b) return Value::from_error(b.error());
    a1 = *b;
  }
  if (col > MAX_COLS || row < 1 || row > MAX_ROWS || col < 1 || abs < 1 || abs > 4) {
    return Value::from_error(ErrorKind::Value);
  }
  std::string out;
  if (!is_omitted(args, 4, ctx)) {
    auto sheet = ctx.text(args[4]);
    if (!sheet) return Value::from_error(sheet.error());
    if (!sheet->empty()) {
      out = address::quote_sheet(*sheet);
      out.push_back('!');
    }
  }
  const bool abs_row = abs == 1 || abs == 2;
  const bool abs_col = abs == 1 || abs == 3;
  if (a1) {
    if (abs_col) out.push_back('$');
    out += ast::col_to_letters(static_cast<std::uint32_t>(col - 1));
    if (abs_row) out.push_back('$');
    append_number(out, row);
  } else {
    out += abs_row ? "R" : "R[";
    append_number(out, row);
    if (!abs_row) out.push_back(']');
    out += abs_col ? "C" : "C[";
    append_number(out, col);
    if (!abs_col) out.push_back(']');
  }
  return Value::from_text(std::move(out));
}

}  // namespace engine_formula::functions::lookup

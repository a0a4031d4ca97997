// Compiling formulas of calculated fields and items into trees over
// placeholder names, and evaluating them against one cell's operands.
#include "model_sheet/pivot/compute/calc.h"

#include <unicode/uchar.h>

#include <string>
#include <utility>

#include "codec/utf8.h"
#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"

namespace model_sheet::pivot {

namespace calc {

namespace {

using engine_formula::Expr;
using engine_formula::Value;

// Rewrites a formula so that field or item names become placeholders the general formula parser
// can read, then evaluates the parsed tree with one operand per placeholder. compile scans the
// text once, writes a placeholder for each name it finds and records the distinct names in
// Formula::names. eval asks its caller for an operand by index into that list, stores it as a
// constant and runs the evaluator against Names, which resolves those placeholders and nothing
// else. compile_against also finds where each recorded name stands in the caller's list, so that
// evaluation can go by position.
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
// ASCII is left to the tests above; ICU is asked only about code points from 0x80 up.
bool is_alphabetic(char32_t c) {
  return c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}
bool is_numeric(char32_t c) {
  if (c < 0x80) return false;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
bool starts_identifier(char32_t c) { return is_ascii_letter(c) || c == '_' || is_alphabetic(c); }
// Digits, dots and other numerals may continue an identifier but not start one, so "Q1.net" is
// read as one piece.
bool continues_identifier(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' || is_alphabetic(c) || is_numeric(c);
}

// The code point at `i` (without moving it) and the position after it.
char32_t peek(std::string_view s, std::size_t i, std::size_t& after) {
  after = i;
  return codec::utf8::next(s, after);
}

// Names are one name when their bytes agree with ASCII letters folded.
const std::string* find_name(std::span<const std::string> names, std::string_view name) {
  for (const std::string& n : names)
    if (engine_formula::value::ascii_ieq(n, name)) return &n;
  return nullptr;
}

// Appends the placeholder of `spelling`, adding it to the formula's names on
// first use.
void append_placeholder(std::string& out, std::vector<std::string>& names, std::string_view spelling) {
  std::size_t i = 0;
  while (i < names.size() && !engine_formula::value::ascii_ieq(names[i], spelling)) ++i;
  if (i == names.size()) names.emplace_back(spelling);
  out += "_pf";
  out += std::to_string(i);
}

// Must spell the placeholder exactly as append_placeholder does, or eval's table would not match
// the compiled text.
std::string placeholder(std::uint32_t i) { return "_pf" + std::to_string(i); }

// An operand as the constant the formula reads.
Expr constant(const Value& v) {
  switch (v.kind()) {
    // An empty operand counts as 0, so it adds nothing to a sum, while dividing by it is a
    // division by zero.
    case engine_formula::ValueKind::Empty: return Expr::number(0);
    case engine_formula::ValueKind::Number: return Expr::number(*v.if_number());
    case engine_formula::ValueKind::Text: return Expr::text(*v.if_text());
    case engine_formula::ValueKind::Bool: return Expr::boolean(*v.if_bool());
    case engine_formula::ValueKind::Error: return Expr::error(*v.if_error());
    case engine_formula::ValueKind::Array: return Expr::error(engine_formula::ErrorKind::Value);
  }
  return Expr::error(engine_formula::ErrorKind::Value);
}

}  // namespace

// With the names "Sales" and "Unit Cost", the text "='Unit Cost'*2+sales" becomes "_pf0*2+_pf1"
// and Formula::names holds "Unit Cost" and "sales", the latter as the formula spells it.
std::expected<Formula, std::string> compile(std::string_view text, std::span<const std::string> names) {
  std::string_view s = engine_formula::value::trim_unicode(text);
  if (!s.empty() && s.front() == '=') s.remove_prefix(1);

  Formula formula;
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const char32_t c = peek(s, i, next);
    if (c == '"') {
      // A string literal, copied whole; a doubled quote does not end it.
      std::size_t j = i + 1;
      // Scanning byte by byte works here because a quote byte never occurs inside a multi-byte
      // UTF-8 sequence. In "a""b" the inner pair is stepped over as one, so a name inside the
      // literal is not replaced.
      while (j < s.size()) {
        if (s[j] == '"') {
          if (j + 1 < s.size() && s[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      out.append(s.substr(i, j - i));
      i = j;
    } else if (c == '\'') {
      // A quoted name: doubled quotes stand for one; it must be a name.
      std::string name;
      std::size_t j = i + 1;
      while (j < s.size()) {
        if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            name += '\'';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        name += s[j];
        ++j;
      }
      // Quoting says that a name is meant, so an unknown one is an error at once, whereas an
      // unknown bare identifier is left for the parser.
      if (!find_name(names, name)) return std::unexpected("unknown name '" + name + "'");
      append_placeholder(out, formula.names, name);
      i = j;
    } else if (starts_identifier(c)) {
      std::size_t end = next;
      while (end < s.size()) {
        std::size_t after = end;
        if (!continues_identifier(peek(s, end, after))) break;
        end = after;
      }
      const std::string_view identifier = s.substr(i, end - i);
      std::size_t look = end;
      while (look < s.size() && s[look] == ' ') ++look;
      // An identifier followed by "(", with or without spaces between, is a function call even if
      // a field has the same name: in "Sum(Sum)" the first is the function and the second may be a
      // field. Quoting the name avoids the question.
      const bool is_call = look < s.size() && s[look] == '(';
      if (!is_call && !names.empty() && find_name(names, identifier)) {
        append_placeholder(out, formula.names, identifier);
      } else {
        out.append(identifier);
      }
      i = end;
    } else if (is_ascii_digit(c)) {
      // A number token: its exponent is never a name.
      std::size_t j = i + 1;
      // Letters are taken along with the digits, so with a field called "e5" the text "1e5" stays
      // a number. A sign belongs to the token only right after an e: "2E+3" is one token, "2+3" is
      // three.
      while (j < s.size()) {
        const char b = s[j];
        if (is_ascii_letter(static_cast<unsigned char>(b)) || is_ascii_digit(static_cast<unsigned char>(b)) ||
            b == '.') {
          ++j;
        } else if ((b == '+' || b == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E')) {
          ++j;
        } else {
          break;
        }
      }
      out.append(s.substr(i, j - i));
      i = j;
    } else {
      // Operators, spaces and other characters go through unchanged, a whole code point at a time.
      out.append(s.substr(i, next - i));
      i = next;
    }
  }

  // The parser sees the rewritten text, so its message is about the placeholders and not the
  // names.
  auto parsed = engine_formula::parser::parse(out);
  if (!parsed) return std::unexpected(parsed.error().to_string());
  formula.expr = std::move(*parsed);
  return formula;
}

const engine_formula::FunctionRegistry& functions() {
  // A function-local static is the once-only guard: a second caller waits
  // until the first has built it.
  static const engine_formula::FunctionRegistry registry = engine_formula::FunctionRegistry::with_builtins();
  return registry;
}

Value eval(const Formula& formula, const Operand& operand) {
  std::unordered_map<std::string, Expr> table;
  table.reserve(formula.names.size());
  // Operands are fetched up front, once for each distinct name, even where the formula would not
  // reach them. Where an operand is itself calculated, the recursion therefore happens here,
  // before the evaluator runs.
  for (std::uint32_t i = 0; i < formula.names.size(); ++i) table.emplace(placeholder(i), constant(operand(i)));
  const Names provider(std::move(table));
  // The formula belongs to no cell, so it is evaluated as if it stood at the origin of sheet 0.
  const engine_formula::EvalContext context{provider, functions(), &engine_formula::eval::default_now,
                                            engine_formula::CellCoord{engine_formula::SheetId{0}, 0, 0}};
  Value v = engine_formula::eval::evaluate(formula.expr, context);
  // One cell takes one value, so an array result is reduced to a scalar.
  if (v.is_array()) return std::move(v).into_scalar();
  return v;
}

// This look-up and the ones below that answer nothing keep a calculated formula cut off from the
// workbook: it can read its operands but no sheets or cells.
std::optional<engine_formula::SheetId> Names::sheet_id(std::string_view) const { return std::nullopt; }

const engine_formula::Value& Names::value(const engine_formula::CellCoord&) const {
  // Static because a reference is returned, which must outlive the call.
  static const Value empty;
  return empty;
}

std::optional<engine_formula::UsedRange> Names::used_range(engine_formula::SheetId) const { return std::nullopt; }

std::optional<engine_formula::RowHidden> Names::row_hidden(engine_formula::SheetId, std::uint32_t) const {
  return std::nullopt;
}

bool Names::is_subtotal_cell(const engine_formula::CellCoord&) const { return false; }

std::optional<engine_formula::Extent> Names::spill_extent(const engine_formula::CellCoord&) const {
  return std::nullopt;
}

std::optional<std::vector<std::string>> Names::sheet_span(std::optional<std::string_view>, std::string_view) const {
  return std::nullopt;
}

// The name is folded before the look-up, so the placeholders used as keys have to be in folded
// form already. The pointer leads into the table and is good as long as this provider lives.
const engine_formula::Expr* Names::defined_name(std::string_view name, engine_formula::SheetId) const {
  const auto it = table_.find(engine_formula::value::fold_name(name));
  return it == table_.end() ? nullptr : &it->second;
}

std::optional<std::expected<engine_formula::RangeRef, engine_formula::ErrorKind>> Names::structured_ref(
    const engine_formula::StructRef&, const engine_formula::CellCoord&) const {
  return std::nullopt;
}

std::optional<engine_formula::Value> Names::pivot_data(const engine_formula::CellCoord&, std::string_view,
                                                       std::span<const engine_formula::PivotPair>) const {
  return std::nullopt;
}

}  // namespace calc

namespace compute {

// Empty when the text does not compile; the computation context turns that into a #NAME? value
// instead of failing.
std::optional<CompiledFormula> compile_against(std::string_view text, std::span<const std::string> names) {
  auto formula = calc::compile(text, names);
  if (!formula) return std::nullopt;
  CompiledFormula compiled{std::move(*formula), {}};
  compiled.positions.reserve(compiled.formula.names.size());
  for (const std::string& name : compiled.formula.names) {
    std::optional<std::uint32_t> at;
    // The first match wins, as in find_name, so among duplicate names the earliest position is
    // used.
    for (std::uint32_t j = 0; j < names.size(); ++j) {
      if (engine_formula::value::ascii_ieq(names[j], name)) {
        at = j;
        break;
      }
    }
    compiled.positions.push_back(at);
  }
  return compiled;
}

}  // namespace compute

}  // namespace model_sheet::pivot

// Reading cases files, comparing results with their expectations, and the
// workbook the formulas are evaluated in.
#include "case_file.h"

#include <charconv>
#include <cmath>

#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"

namespace engine_formula::testing {

namespace {

// Turns the text of a cases file into a list of steps and provides what is needed to run them.
// parse_cases sorts lines into resets, setup cells and formulas, and parse_expected evaluates each
// expectation as a constant, with no cells or functions to draw on. A CaseBook holds the engine
// that setup cells are written to and formulas are evaluated against. After that, matches compares
// a result with its expectation and show prints a value in formula notation. The time is fixed, so
// results that depend on it can be written down in advance.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Where the formula ends: the first tab or run of two spaces outside quoted
// text and quoted sheet names. npos when the line has no expectation.
std::size_t separator(std::string_view s) {
  // Holds the quote character that is open, so an apostrophe inside double quotes is ordinary
  // text. In ="a  b"  1 the split comes after the closing quote, not inside the text.
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote reopens at once
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\t' || (c == ' ' && i + 1 < s.size() && s[i + 1] == ' ')) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool is_constant(const Expr& e) {
  if (e.is<Expr::Number>() || e.is<Expr::Text>() || e.is<Expr::Bool>() || e.is<Expr::Error>()) {
    return true;
  }
  // A negative number parses as a minus applied to a number, so -5 must be let through here; other
  // operators, as in 1+1, are refused.
  if (const auto* u = e.as<Expr::Unary>()) return u->op == UnaryOp::Neg && is_constant(*u->operand);
  if (const auto* a = e.as<Expr::Array>()) {
    for (const auto& row : a->rows) {
      for (const Expr& x : row) {
        if (!is_constant(x)) return false;
      }
    }
    return true;
  }
  return false;
}

// A provider without cells, for evaluating expectation constants.
class NoCells final : public CellProvider {
 public:
  std::optional<SheetId> sheet_id(std::string_view) const override { return std::nullopt; }
  const Value& value(const CellCoord&) const override { return empty_; }
  std::optional<UsedRange> used_range(SheetId) const override { return std::nullopt; }

 private:
  // value returns a reference, so the empty value has to live as long as the provider.
  Value empty_;
};

bool same_number(double a, double b, bool exact) {
  // Covers two zeros and equal infinities, for which the relative test below is no help.
  if (a == b) return true;
  if (exact) return false;
  // The tolerance scales with the larger number: near 1,000,000 it is about 0.000001. Against an
  // expected 0 it shrinks with the result itself, so only a true zero matches.
  return std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

bool same_scalar(const Value& a, const Value& b, bool exact) {
  if (const double* x = a.if_number()) {
    const double* y = b.if_number();
    // A number never matches another kind of value, so TRUE does not pass for 1.
    return y && same_number(*x, *y, exact);
  }
  return a == b;
}

}  // namespace

std::optional<CellCoord> parse_cell(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  std::uint64_t col = 0;
  const std::size_t letters = i;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && i - letters < 3) {
    // Letters are digits in base 26 with A as 1: AB is 1 * 26 + 2 = 28, which becomes the
    // zero-based column 27 on return.
    col = col * 26 + static_cast<std::uint64_t>(std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    ++i;
  }
  if (i == letters || col > MAX_COLS) return std::nullopt;
  if (i < text.size() && text[i] == '$') ++i;
  std::uint32_t row = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), row);
  // The number must use up the rest of the text, so a fourth letter or trailing characters make
  // the cell invalid. Rows are written from 1, so 0 is refused before the subtraction below.
  if (ec != std::errc() || end != text.data() + text.size() || row == 0 || row > MAX_ROWS) {
    return std::nullopt;
  }
  return CellCoord{SheetId{0}, row - 1, static_cast<std::uint32_t>(col - 1)};
}

std::expected<Value, std::string> parse_expected(std::string_view text) {
  std::string formula = "=";
  formula += text;
  auto e = parser::parse(formula);
  // The constant check comes before evaluation, so a reference or a function call is reported as a
  // mistake in the file instead of turning into an error value that a result might match.
  if (!e || !is_constant(*e)) return std::unexpected("not a constant: " + std::string(text));
  static const NoCells kNoCells;
  static const FunctionRegistry kNoFunctions;
  const EvalContext ctx{kNoCells, kNoFunctions, &fixed_now, kDefaultFormulaCell};
  return eval::evaluate_formula(*e, ctx);
}

std::expected<std::vector<CaseLine>, std::string> parse_cases(std::string_view content) {
  std::vector<CaseLine> out;
  std::size_t number = 0;
  while (!content.empty()) {
    const std::size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    // A last line without a newline empties content, which ends the loop after that line is
    // handled.
    content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
    ++number;
    const auto fail = [&](std::string why) {
      return std::unexpected("line " + std::to_string(number) + ": " + why);
    };
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty() || line.front() == '#') continue;
    CaseLine c;
    c.line = number;
    if (trim(line) == "---") {
      c.kind = CaseLine::Kind::Reset;
      out.push_back(std::move(c));
      continue;
    }
    c.cell = kDefaultFormulaCell;
    if (line.front() == '@') {
      const std::size_t sp = line.find(' ');
      // The length leaves out the @ sign: in "@B2 =ROW()" the space is at 3, so two characters
      // from position 1 give B2.
      auto at = parse_cell(line.substr(1, sp == std::string_view::npos ? sp : sp - 1));
      if (!at || sp == std::string_view::npos) return fail("bad @cell");
      c.cell = *at;
      line = trim(line.substr(sp));
    }
    if (line.front() == '=') {
      const std::size_t sep = separator(line);
      if (sep == std::string_view::npos) return fail("formula without an expected value");
      c.text = std::string(trim(line.substr(0, sep)));
      std::string_view expected = trim(line.substr(sep));
      // The size test keeps at least one character of expectation in front of the mark: "0.5
      // exact" leaves 0.5 and turns the tolerance off.
      if (expected.size() > 6 && expected.ends_with(" exact")) {
        c.expected.exact = true;
        expected = trim(expected.substr(0, expected.size() - 6));
      }
      auto v = parse_expected(expected);
      if (!v) return fail(v.error());
      c.expected.value = std::move(*v);
      c.expected_text = std::string(expected);
      out.push_back(std::move(c));
      continue;
    }
    const std::size_t colon = line.find(": ");
    auto cell = colon == std::string_view::npos ? std::nullopt : parse_cell(line.substr(0, colon));
    // An @ prefix is meant for formulas, so a setup line whose cell it has moved off the default
    // is refused.
    if (!cell || c.cell != kDefaultFormulaCell) return fail("neither a formula nor a setup cell");
    c.kind = CaseLine::Kind::Setup;
    c.cell = *cell;
    // The text after the colon and space is not trimmed, so any further spaces become part of the
    // cell's input.
    c.text = std::string(line.substr(colon + 2));
    out.push_back(std::move(c));
  }
  return out;
}

bool matches(const Value& actual, const Expected& expected) {
  const Array* a = actual.if_array();
  const Array* b = expected.value.if_array();
  // An array and a scalar never match, not even when the array is 1 x 1.
  if (!a || !b) return !a && !b && same_scalar(actual, expected.value, expected.exact);
  if (a->rows() != b->rows() || a->cols() != b->cols()) return false;
  // With equal shapes the same flat index means the same row and column in both arrays.
  for (std::size_t i = 0; i < a->size(); ++i) {
    if (!same_scalar(a->data()[i], b->data()[i], expected.exact)) return false;
  }
  return true;
}

std::string show(const Value& v) {
  if (const double* n = v.if_number()) {
    // Seventeen digits, so that a near miss is visible.
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so two different numbers never print alike. It needs at most 24 characters, so the buffer is
    // large enough.
    auto r = std::to_chars(buf, buf + sizeof buf, *n);
    return std::string(buf, r.ptr);
  }
  if (const std::string* t = v.if_text()) {
    std::string out = "\"";
    for (char ch : *t) {
      out += ch;
      // Quotes are doubled as in a formula, so a"b is shown as "a""b".
      if (ch == '"') out += '"';
    }
    return out + "\"";
  }
  if (const bool* b = v.if_bool()) return *b ? "TRUE" : "FALSE";
  if (const ErrorKind* e = v.if_error()) return std::string(error_text(*e));
  if (const Array* a = v.if_array()) {
    std::string out = "{";
    for (std::size_t r = 0; r < a->rows(); ++r) {
      if (r) out += ';';
      for (std::size_t c = 0; c < a->cols(); ++c) {
        if (c) out += ',';
        // Elements go through show again, so a 2 x 2 array prints as {1,2;3,4} with its texts
        // quoted.
        out += show(a->at(r, c));
      }
    }
    return out + "}";
  }
  return "empty";
}

double fixed_now() { return 45366.5; }

CaseBook::CaseBook() {
  // The default clock is set before the first engine is made, and evaluate passes the same
  // function in its context, so both give the same time.
  eval::default_clock().set(&fixed_now);
  reset();
}

// The old engine and all its cells are destroyed, so no reference into it may be kept across a
// reset.
void CaseBook::reset() { engine_ = std::make_unique<Engine>(); }

std::expected<void, std::string> CaseBook::set(const CellCoord& cell, std::string_view input) {
  auto r = engine_->set_input(cell, input);
  if (!r) return std::unexpected(r.error().fmt());
  return {};
}

// The formula is evaluated against the stored cells but not stored itself; cell only gives its
// position, and the contents of that cell stay as they are.
std::expected<Value, std::string> CaseBook::evaluate(std::string_view formula,
                                                     const CellCoord& cell) const {
  auto e = parser::parse(formula);
  if (!e) return std::unexpected(e.error().to_string());
  const EvalContext ctx{*engine_, engine_->registry(), &fixed_now, cell};
  return eval::evaluate_formula(*e, ctx);
}

}  // namespace engine_formula::testing

// The formula parser: A1 formula text to the tree Expr, with the byte range
// of every sub-expression, or a ParseError with a message and a position
// counted from the start of the full text (a leading "=" included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/lexer.h"
#include "engine_formula/ast/parse_error.h"
#include "engine_formula/eval/simple_program.h"

namespace engine_formula {

// The source range of one parsed sub-expression, shaped like its Expr (one
// child per operand, argument or array element). Copy, comparison and
// destruction use explicit work stacks: a flat chain of 100,000 terms gives a
// tree that deep.
struct SpanTree {
  std::vector<SpanTree> children;
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive

  SpanTree() = default;
  SpanTree(std::size_t s, std::size_t e) : start(s), end(e) {}
  SpanTree(const SpanTree& other);
  SpanTree(SpanTree&&) noexcept = default;
  SpanTree& operator=(const SpanTree& other);
  SpanTree& operator=(SpanTree&& other) noexcept;
  ~SpanTree();

  // Adds `offset` to start and end of this node and all its descendants.
  void shift(std::size_t offset);

  bool operator==(const SpanTree& other) const;
};

namespace parser {

// How deeply a formula may nest, counted as the levels the canonical text of
// its tree opens (each parenthesis, argument list, operand of a prefix
// operator and right operand counts one; a chain such as 1+1+…+1 counts two
// however long it is), each postfix operator (%, #) counting one as well. Other spreadsheet files nest functions at most 64
// deep; 256 leaves room for that while keeping every recursive reader of a
// tree far from the end of the stack. Deeper text fails with
// "formula is nested too deeply".
inline constexpr std::uint32_t kMaxNesting = 256;

struct Parsed {
  Expr expr;
  SpanTree spans;
};

// Text to tree: an optional leading "=" is skipped, the rest is tokenized and
// parsed. Fails with the first error met (lexer errors included), positions
// counting the skipped "=".
[[nodiscard]] std::expected<Expr, ParseError> parse(std::string_view text);

// The quick reading of the commonest formulas, which parse tries first: at
// most kPlainLength characters after the optional "=", no spaces; cells
// ("B3", "$B$3"), numbers (digits with an optional fraction) and calls of a
// name on one reference of the own sheet ("SUM(A:A)", "MAX(B1:B9)") joined
// by "+", "-", "*" and "/". The tree is the one the general path builds;
// none for any other text (the general path then reads it, errors included).
inline constexpr std::size_t kPlainLength = 64;
[[nodiscard]] std::optional<Expr> parse_plain(std::string_view text);
// A plain formula of numbers and cells alone ("=A1+1", no call) straight to
// the evaluable steps its tree gives (eval::SimpleProgram), without the
// tree: the number of steps written to `out`, 0 for any other text (calls
// included) and for more steps than the evaluable form takes or `out` holds.
// `as_printed` (when given) tells whether eval::print_steps of the steps at
// base 0 is exactly `text`, found without printing.
[[nodiscard]] std::size_t parse_plain_steps(std::string_view text, std::span<eval::SimpleStep> out,
                                            bool* as_printed = nullptr);

// parse, together with the span tree of the result (always the general path).
[[nodiscard]] std::expected<Parsed, ParseError> parse_with_spans(std::string_view text);

// The text a message uses for a token: "number `1.5`", "string",
// "identifier `x`", "error literal `#N/A`", "sheet name `S`",
// "structured reference", or the operator in backquotes. Numbers are written
// in plain decimal notation with the fewest digits that read back exactly.
std::string describe(const Token& token);

// The nesting of `e` as its canonical text opens it (see kMaxNesting); 1 for
// a leaf. Computed without recursion.
std::uint32_t nesting_depth(const Expr& e);

}  // namespace parser
}  // namespace engine_formula

// The formula parser: precedence climbing over the lexer's lexemes. Chains of
// one level (1+1+…+1) are built in a loop, nesting is bounded by kMaxNesting,
// and every sub-expression leaves one span node on a stack that the
// combining steps pop and push. Each step builds its node in the place the
// caller gives it, so a node is moved at most once (into its parent's box).
#include "engine_formula/parser/parser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "ast/lexeme.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/text.h"

namespace engine_formula::parser {
namespace {

using K = TokenKind;
using lexer::Lexeme;
using Status = std::expected<void, ParseError>;

constexpr std::string_view kTooDeep = "formula is nested too deeply";

std::unexpected<ParseError> fail(std::string message, std::size_t position) {
  return std::unexpected(ParseError{std::move(message), position});
}

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bijective base-26 letters (1 to 3 of them) to a 0-based column; none past
// the last column.
std::optional<std::uint32_t> column_of(std::string_view letters) {
  std::uint32_t n = 0;
  for (char c : letters) n = n * 26 + static_cast<std::uint32_t>((c | 0x20) - 'a' + 1);
  if (n == 0 || n > MAX_COLS) return std::nullopt;
  return n - 1;
}

// "1".."1048576" (digits only, leading zeros allowed) to a 0-based row.
std::optional<std::uint32_t> row_of(std::string_view digits) {
  if (digits.size() <= 7) {
    std::uint32_t n = 0;
    for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (n == 0 || n > MAX_ROWS) return std::nullopt;
    return n - 1;
  }
  return ast::parse_row(digits);
}

struct BinaryInfo {
  BinaryOp op;
  int power;
};

std::optional<BinaryInfo> binary_of(K kind) {
  switch (kind) {
    case K::Equals: return BinaryInfo{BinaryOp::Eq, 1};
    case K::NotEquals: return BinaryInfo{BinaryOp::Ne, 1};
    case K::Less: return BinaryInfo{BinaryOp::Lt, 1};
    case K::LessEq: return BinaryInfo{BinaryOp::Le, 1};
    case K::Greater: return BinaryInfo{BinaryOp::Gt, 1};
    case K::GreaterEq: return BinaryInfo{BinaryOp::Ge, 1};
    case K::Amp: return BinaryInfo{BinaryOp::Concat, 3};
    case K::PlusSign: return BinaryInfo{BinaryOp::Add, 5};
    case K::MinusSign: return BinaryInfo{BinaryOp::Sub, 5};
    case K::Star: return BinaryInfo{BinaryOp::Mul, 7};
    case K::Slash: return BinaryInfo{BinaryOp::Div, 7};
    case K::Caret: return BinaryInfo{BinaryOp::Pow, 9};
    case K::Colon: return BinaryInfo{BinaryOp::Range, 15};
    default: return std::nullopt;
  }
}

// "#REF!" stands where a reference was lost in a rewrite, so it is accepted
// wherever a reference is: printed formulas with lost references parse back.
bool is_ref_error(const Expr& e) {
  const auto* err = e.as<Expr::Error>();
  return err && err->kind == ErrorKind::Ref;
}

bool is_reference_like(const Expr& e) {
  if (e.is<Reference>() || e.is<Expr::Name>() || e.is<Expr::SheetName>() ||
      e.is<Expr::StructuredRef>() || e.is<Expr::Call>() || is_ref_error(e))
    return true;
  if (const auto* u = e.as<Expr::Unary>()) return u->op == UnaryOp::SpillRef;
  if (const auto* b = e.as<Expr::Binary>())
    return b->op == BinaryOp::Range || b->op == BinaryOp::Intersect || b->op == BinaryOp::Union;
  return false;
}

bool is_spill(const Expr& e) {
  const auto* u = e.as<Expr::Unary>();
  return u && u->op == UnaryOp::SpillRef;
}

bool is_union(const Expr& e) {
  const auto* b = e.as<Expr::Binary>();
  return b && b->op == BinaryOp::Union;
}

// The text a message uses for a token, from its parts.
std::string describe_parts(K kind, double number, std::string_view text, ErrorKind error) {
  switch (kind) {
    case K::NumberLit: {
      // Plain decimal, never an exponent: 1E+20 reads 100000000000000000000.
      std::array<char, 400> buf;
      const auto r =
          std::to_chars(buf.data(), buf.data() + buf.size(), number, std::chars_format::fixed);
      return fmt::format("number `{}`", std::string_view(buf.data(), r.ptr - buf.data()));
    }
    case K::StringLit:
      return "string";
    case K::Ident:
      return fmt::format("identifier `{}`", text);
    case K::ErrorLit:
      return fmt::format("error literal `{}`", error_text(error));
    case K::SheetPrefix:
      return fmt::format("sheet name `{}`", text);
    case K::Structured:
      return "structured reference";
    default:
      return fmt::format("`{}`", token_kind_text(kind));
  }
}

// A piece of a reference read from one to three tokens.
struct Atom {
  enum class Kind { None, Cell, Col, Row } kind = Kind::None;
  CellRef cell;
  std::string_view text;  // the column letters or the row digits
  bool abs = false;
  std::size_t first_start = 0;  // start of the atom's first token ("$" included)
  std::size_t piece_start = 0;  // start of the letters or digits token
  std::size_t end_index = 0;    // token index just past the atom
};

// Smaller column and smaller row first, each flag travelling with its
// value; on a tie the corner written first keeps its place.
RangeKind::Area ordered(CellRef a, CellRef b) {
  if (b.col < a.col) {
    std::swap(a.col, b.col);
    std::swap(a.col_abs, b.col_abs);
  }
  if (b.row < a.row) {
    std::swap(a.row, b.row);
    std::swap(a.row_abs, b.row_abs);
  }
  return {a, b};
}

template <class Span>
Span ordered_span(Span s) {
  if (s.last < s.first) {
    std::swap(s.first, s.last);
    std::swap(s.first_abs, s.last_abs);
  }
  return s;
}

class Parser {
 public:
  // `source` is the whole formula text; the lexemes' offsets count from its
  // start (a leading "=" included).
  Parser(std::string_view source, const std::vector<Lexeme>& tokens, bool spans)
      : source_(source), tokens_(tokens), spans_on_(spans) {
    // The stack holds one node per pending operand: a few for most formulas.
    if (spans_on_) spans_.reserve(16);
  }

  Status run(Expr& out, std::size_t first) {
    if (auto e = expr(0, out); !e) return e;
    if (pos_ < tokens_.size())
      return fail(fmt::format("unexpected {} after expression", describe_at(pos_)),
                  tokens_[pos_].start);
    // Every node takes a token of its own, except intersections and empty
    // arguments (at most one per token each), and each node adds at most two
    // levels: short formulas cannot reach the limit and skip the walk.
    if (6 * tokens_.size() > kMaxNesting && nesting_depth(out) > kMaxNesting)
      return fail(std::string(kTooDeep), first);
    return {};
  }

  SpanTree take_root() {
    if (spans_.empty()) return {};
    SpanTree root = std::move(spans_.back());
    spans_.pop_back();
    return root;
  }

 private:
  // ---- tokens -----------------------------------------------------------
  bool at_end() const { return pos_ >= tokens_.size(); }
  bool is(std::size_t i, K kind) const { return i < tokens_.size() && tokens_[i].kind == kind; }
  bool cur_is(K kind) const { return is(pos_, kind); }
  std::size_t cur_start() const { return at_end() ? source_.size() : tokens_[pos_].start; }
  std::size_t last_end() const { return pos_ == 0 ? 0 : tokens_[pos_ - 1].end; }
  // Whether token i follows token i-1 with nothing between them.
  bool adjacent(std::size_t i) const {
    return i > 0 && i < tokens_.size() && tokens_[i - 1].end == tokens_[i].start;
  }
  std::string_view text(const Lexeme& t) const {
    return source_.substr(t.start, t.end - t.start);
  }
  // The payload of a SheetPrefix, unescaped into `buf` only when needed.
  std::string_view sheet_text(const Lexeme& t, std::string& buf) const {
    if (!t.escaped) return lexer::raw_payload(source_, t);
    buf = lexer::payload(source_, t);
    return buf;
  }
  std::string describe_at(std::size_t i) const {
    const Lexeme& t = tokens_[i];
    std::string buf;
    const std::string_view payload =
        t.kind == K::SheetPrefix ? sheet_text(t, buf) : lexer::raw_payload(source_, t);
    return describe_parts(t.kind, t.number, payload, t.error);
  }
  std::string found() const { return at_end() ? "end of formula" : describe_at(pos_); }

  std::unexpected<ParseError> unexpected() const {
    if (at_end()) return fail("unexpected end of formula", source_.size());
    return fail(fmt::format("unexpected {}", describe_at(pos_)), tokens_[pos_].start);
  }

  Status expect(K kind) {
    if (cur_is(kind)) {
      ++pos_;
      return {};
    }
    return fail(fmt::format("expected `{}`, found {}", token_kind_text(kind), found()), cur_start());
  }

  // ---- span nodes -------------------------------------------------------
  void leaf(std::size_t start, std::size_t end) {
    if (spans_on_) spans_.emplace_back(start, end);
  }
  // Replaces the top `n` nodes by one node holding them as children.
  void combine(std::size_t n, std::size_t start, std::size_t end) {
    if (!spans_on_) return;
    SpanTree node(start, end);
    node.children.reserve(n);
    for (std::size_t i = spans_.size() - n; i < spans_.size(); ++i)
      node.children.push_back(std::move(spans_[i]));
    spans_.resize(spans_.size() - n);
    spans_.push_back(std::move(node));
  }
  void widen_top(std::size_t start, std::size_t end) {
    if (!spans_on_) return;
    spans_.back().start = start;
    spans_.back().end = end;
  }

  // ---- grammar ----------------------------------------------------------
  // Each rule builds its result into `out`, which holds Missing on entry.
  Status expr(int min_power, Expr& out) {
    if (depth_ >= kMaxNesting) return fail(std::string(kTooDeep), cur_start());
    ++depth_;
    Status r = expr_body(min_power, out);
    --depth_;
    return r;
  }

  Status expr_body(int min_power, Expr& out) {
    const std::size_t start = cur_start();
    if (auto r = prefix_or_primary(out); !r) return r;

    while (!at_end()) {
      const Lexeme& tok = tokens_[pos_];
      if (begins_reference(tok) && !adjacent(pos_) && is_reference_like(out)) {
        if (min_power > 14) break;
        const std::size_t right_start = tok.start;
        ExprBox right;
        if (auto r = expr(15, *right); !r) return r;
        if (!is_reference_like(*right))
          return fail("the intersection operator needs references on both sides", right_start);
        wrap_binary(out, BinaryOp::Intersect, std::move(right));
        combine(2, start, last_end());
        continue;
      }
      if (const auto info = binary_of(tok.kind)) {
        if (info->power < min_power) break;
        ++pos_;
        ExprBox right;
        if (auto r = expr(info->power + 1, *right); !r) return r;
        wrap_binary(out, info->op, std::move(right));
        combine(2, start, last_end());
        continue;
      }
      if (tok.kind == K::PercentSign) {
        if (min_power > 13) break;
        ++pos_;
        wrap_unary(out, UnaryOp::Percent);
        combine(1, start, last_end());
        continue;
      }
      if (tok.kind == K::Hash) {
        if (is_spill(out)) return unexpected();
        ++pos_;
        wrap_unary(out, UnaryOp::SpillRef);
        combine(1, start, last_end());
        continue;
      }
      break;
    }
    return {};
  }

  // `out` becomes `op` applied to its old content (left) and `right`.
  static void wrap_binary(Expr& out, BinaryOp op, ExprBox right) {
    ExprBox left(std::move(out));
    out.node.emplace<Expr::Binary>(Expr::Binary{op, std::move(left), std::move(right)});
  }

  static void wrap_unary(Expr& out, UnaryOp op) {
    ExprBox operand(std::move(out));
    out.node.emplace<Expr::Unary>(Expr::Unary{op, std::move(operand)});
  }

  bool begins_reference(const Lexeme& t) const {
    switch (t.kind) {
      case K::NumberLit:
      case K::Ident:
      case K::SheetPrefix:
      case K::LParen:
      case K::Dollar:
      case K::Structured:
        return true;
      // Beyond the tokens that start references: a range or spill whose
      // printed text starts with a constant ("x"#, #N/A:A1, {1}:A1) is still
      // a reference and may stand right of an intersection. Nothing else can
      // follow white space after an operand, so only error texts change.
      case K::ErrorLit:
      case K::StringLit:
      case K::LBrace:
        return true;
      default:
        return false;
    }
  }

  Status prefix_or_primary(Expr& out) {
    if (at_end()) return primary(out);
    const K kind = tokens_[pos_].kind;
    if (kind != K::MinusSign && kind != K::PlusSign && kind != K::At) return primary(out);
    const std::size_t start = tokens_[pos_].start;
    ++pos_;
    const UnaryOp op = kind == K::MinusSign  ? UnaryOp::Neg
                       : kind == K::PlusSign ? UnaryOp::Plus
                                             : UnaryOp::ImplicitIntersection;
    ExprBox operand;
    if (auto r = expr(kind == K::At ? 14 : 11, *operand); !r) return r;
    combine(1, start, last_end());
    out.node.emplace<Expr::Unary>(Expr::Unary{op, std::move(operand)});
    return {};
  }

  Status primary(Expr& out) {
    if (at_end()) return unexpected();
    const Lexeme& tok = tokens_[pos_];
    switch (tok.kind) {
      case K::StringLit:
        ++pos_;
        leaf(tok.start, tok.end);
        out.node.emplace<Expr::Text>(Expr::Text{lexer::payload(source_, tok)});
        return {};
      case K::ErrorLit:
        ++pos_;
        leaf(tok.start, tok.end);
        out.node.emplace<Expr::Error>(Expr::Error{tok.error});
        return {};
      case K::Ident:
        if (is(pos_ + 1, K::LParen)) return call_chain(out);
        [[fallthrough]];
      case K::NumberLit:
      case K::Dollar:
        return reference_or_constant(out);
      case K::SheetPrefix:
        return sheet_qualified(out);
      case K::LParen:
        return parenthesised(out);
      case K::LBrace:
        return array(out);
      case K::Structured:
        return structured(out);
      default:
        return unexpected();
    }
  }

  Status reference_or_constant(Expr& out) {
    const Lexeme& tok = tokens_[pos_];
    auto ref = reference(std::nullopt, out.node.emplace<Reference>());
    if (!ref) return std::unexpected(std::move(ref.error()));
    if (*ref) {
      leaf(tok.start, last_end());
      return {};
    }
    if (tok.kind == K::NumberLit) {
      ++pos_;
      leaf(tok.start, tok.end);
      out.node.emplace<Expr::Number>(Expr::Number{tok.number});
      return {};
    }
    if (tok.kind == K::Dollar) return fail("expected a reference after `$`", tok.start);
    ++pos_;
    leaf(tok.start, tok.end);
    const std::string_view word = text(tok);
    if (value::ascii_ieq(word, "TRUE"))
      out.node.emplace<Expr::Bool>(Expr::Bool{true});
    else if (value::ascii_ieq(word, "FALSE"))
      out.node.emplace<Expr::Bool>(Expr::Bool{false});
    else
      out.node.emplace<Expr::Name>(Expr::Name{std::string(word)});
    return {};
  }

  // name(args) and any directly following (args) lists, each of which calls
  // the result of the previous call.
  Status call_chain(Expr& out) {
    const Lexeme& name_tok = tokens_[pos_];
    const std::size_t hint = tokens_[pos_ + 1].aux;
    Expr::Call& call = out.node.emplace<Expr::Call>();
    call.name = value::ascii_upper(text(name_tok));
    pos_ += 2;  // the name and "("
    const std::size_t first_arg = cur_start();
    if (auto r = call_args(call.name, call.args, hint); !r) return r;
    // A call of a call's result prints as callee(args): an empty callee
    // would print as "()", and one empty argument as "()" too, which reads
    // back as no argument. Neither can be written, so neither is accepted.
    if (call.name == "_XLINVOKE" && !call.args.empty()) {
      if (call.args.front().is<Expr::Missing>())
        return fail("the called expression of _XLINVOKE is missing", first_arg);
      if (call.args.size() == 2 && call.args[1].is<Expr::Missing>())
        return fail("_XLINVOKE cannot pass one empty argument", first_arg);
    }
    combine(call.args.size(), name_tok.start, last_end());
    return invocations(out, name_tok.start);
  }

  Status invocations(Expr& callee, std::size_t start) {
    while (cur_is(K::LParen) && adjacent(pos_)) {
      const std::size_t hint = tokens_[pos_].aux;
      ++pos_;
      std::vector<Expr> args;
      if (!cur_is(K::RParen)) args.reserve(hint + 1);
      args.push_back(std::move(callee));
      if (auto r = call_args("_XLINVOKE", args, hint); !r) return r;
      combine(args.size(), start, last_end());
      callee.node.emplace<Expr::Call>(Expr::Call{"_XLINVOKE", std::move(args)});
    }
    return {};
  }

  // The arguments after "(" up to and including ")", appended to `args`.
  // `hint` is the lexer's guess at their number.
  Status call_args(std::string_view name, std::vector<Expr>& args, std::size_t hint) {
    if (cur_is(K::RParen)) {
      ++pos_;
      return {};
    }
    args.reserve(args.size() + hint);
    for (;;) {
      if (cur_is(K::Comma) || cur_is(K::RParen)) {
        leaf(tokens_[pos_].start, tokens_[pos_].start);
        args.emplace_back();
      } else {
        // Nothing else is added to `args` while its last element is built.
        Expr& arg = args.emplace_back();
        if (auto r = expr(0, arg); !r) return r;
      }
      if (cur_is(K::Comma)) {
        ++pos_;
        continue;
      }
      if (cur_is(K::RParen)) {
        ++pos_;
        return {};
      }
      return fail(fmt::format("expected `,` or `)` in call to {}, found {}", name, found()),
                  cur_start());
    }
  }

  Status sheet_qualified(Expr& out) {
    const Lexeme& prefix = tokens_[pos_];
    ++pos_;
    if (auto bang = expect(K::Bang); !bang) return bang;
    std::string buf;
    const std::string_view sheet = sheet_text(prefix, buf);
    if (const std::size_t colon = sheet.find(':'); colon != std::string_view::npos) {
      const std::string_view first = sheet.substr(0, colon);
      const std::string_view last = sheet.substr(colon + 1);
      // Either end may be the empty name (':Data'!A1): the printer writes a
      // span ending at a sheet named by the empty text that way.
      Reference& r = out.node.emplace<Reference>();
      auto ref = reference(first, r);
      if (!ref) return std::unexpected(std::move(ref.error()));
      if (!*ref)
        return fail("expected a cell, column or row reference after sheet name", cur_start());
      if (!value::ascii_ieq(first, last)) r.sheet_end = std::string(last);
      leaf(prefix.start, last_end());
      return {};
    }
    auto ref = reference(sheet, out.node.emplace<Reference>());
    if (ref && *ref) {
      leaf(prefix.start, last_end());
      return {};
    }
    if (cur_is(K::Ident) && !is(pos_ + 1, K::LParen) &&
        ast::is_valid_name(text(tokens_[pos_]))) {
      const Lexeme& name = tokens_[pos_];
      ++pos_;
      leaf(prefix.start, name.end);
      out.emplace<Expr::SheetName>(Expr::SheetName{std::string(sheet), std::string(text(name))});
      return {};
    }
    if (!ref) return std::unexpected(std::move(ref.error()));
    return fail("expected a cell, column or row reference after sheet name", cur_start());
  }

  Status parenthesised(Expr& out) {
    const std::size_t open = tokens_[pos_].start;
    ++pos_;
    if (auto r = expr(0, out); !r) return r;
    while (cur_is(K::Comma)) {
      const std::size_t comma = tokens_[pos_].start;
      ++pos_;
      Expr next;
      if (auto r = expr(0, next); !r) return r;
      if (!is_reference_like(out) || !is_reference_like(next))
        return fail("the union operator needs references on both sides", comma);
      out = join_union(std::move(out), std::move(next));
    }
    if (auto close = expect(K::RParen); !close) return close;
    widen_top(open, last_end());
    if (cur_is(K::LParen) && adjacent(pos_)) return invocations(out, open);
    return {};
  }

  // left , right, with a right operand that is itself a union spread out so
  // that unions always nest to the left, as their text reads back.
  Expr join_union(Expr left, Expr right) {
    if (!is_union(right)) {
      if (spans_on_) combine(2, spans_[spans_.size() - 2].start, spans_.back().end);
      return Expr::binary(BinaryOp::Union, std::move(left), std::move(right));
    }
    std::vector<Expr> operands;
    std::vector<SpanTree> operand_spans;
    flatten_union(std::move(right), operands, operand_spans);
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (spans_on_) {
        spans_.push_back(std::move(operand_spans[i]));
        combine(2, spans_[spans_.size() - 2].start, spans_.back().end);
      }
      left = Expr::binary(BinaryOp::Union, std::move(left), std::move(operands[i]));
    }
    return left;
  }

  // The operands of a union in order, with their span nodes (the union's
  // own node is on top of the span stack and is consumed).
  void flatten_union(Expr u, std::vector<Expr>& operands, std::vector<SpanTree>& spans) {
    SpanTree top;
    if (spans_on_) {
      top = std::move(spans_.back());
      spans_.pop_back();
    }
    std::vector<std::pair<Expr, SpanTree>> work;
    work.emplace_back(std::move(u), std::move(top));
    while (!work.empty()) {
      auto [e, s] = std::move(work.back());
      work.pop_back();
      if (auto* b = e.as<Expr::Binary>(); b && b->op == BinaryOp::Union) {
        SpanTree ls, rs;
        if (spans_on_ && s.children.size() == 2) {
          ls = std::move(s.children[0]);
          rs = std::move(s.children[1]);
        }
        work.emplace_back(std::move(*b->right), std::move(rs));
        work.emplace_back(std::move(*b->left), std::move(ls));
        continue;
      }
      operands.push_back(std::move(e));
      spans.push_back(std::move(s));
    }
  }

  Status array(Expr& out) {
    const std::size_t open = tokens_[pos_].start;
    ++pos_;
    constexpr std::string_view kElements =
        "array elements must be numbers, strings, booleans or error literals";
    std::vector<std::vector<Expr>> rows(1);
    std::size_t count = 0;
    for (;;) {
      const std::size_t elem_start = cur_start();
      double sign = 0;
      if (cur_is(K::PlusSign) || cur_is(K::MinusSign)) {
        sign = cur_is(K::MinusSign) ? -1 : 1;
        ++pos_;
        if (!cur_is(K::NumberLit)) return fail(std::string(kElements), cur_start());
      }
      if (at_end()) return fail(std::string(kElements), cur_start());
      const Lexeme& t = tokens_[pos_];
      Expr element;
      if (t.kind == K::NumberLit)
        element = Expr::number(sign == 0 ? t.number : sign * t.number);
      else if (t.kind == K::StringLit)
        element = Expr::text(lexer::payload(source_, t));
      else if (t.kind == K::ErrorLit)
        element = Expr::error(t.error);
      else if (t.kind == K::Ident && value::ascii_ieq(text(t), "TRUE"))
        element = Expr::boolean(true);
      else if (t.kind == K::Ident && value::ascii_ieq(text(t), "FALSE"))
        element = Expr::boolean(false);
      else
        return fail(std::string(kElements), t.start);
      ++pos_;
      leaf(elem_start, t.end);
      rows.back().push_back(std::move(element));
      ++count;
      if (cur_is(K::Comma)) {
        ++pos_;
      } else if (cur_is(K::Semicolon)) {
        ++pos_;
        rows.emplace_back();
      } else if (cur_is(K::RBrace)) {
        ++pos_;
        break;
      } else {
        return fail(fmt::format("expected `,`, `;` or `}}` in array, found {}", found()),
                    cur_start());
      }
    }
    for (const auto& row : rows)
      if (row.size() != rows.front().size()) return fail("array rows have different lengths", open);
    combine(count, open, last_end());
    out.node.emplace<Expr::Array>(Expr::Array{std::move(rows)});
    return {};
  }

  Status structured(Expr& out) {
    const Lexeme& tok = tokens_[pos_];
    std::optional<std::string> table;
    if (tok.aux != tok.start) {
      const std::string_view name = lexer::table_of(source_, tok);
      if (!ast::is_valid_name(name)) return fail("invalid table name", tok.start);
      table.emplace(name);
    }
    auto ref = StructRef::parse(std::move(table), lexer::raw_payload(source_, tok), tok.start);
    if (!ref) return std::unexpected(std::move(ref.error()));
    ++pos_;
    leaf(tok.start, tok.end);
    out.emplace<StructRef>(std::move(*ref));
    return {};
  }

  // ---- references -------------------------------------------------------
  std::expected<Atom, ParseError> atom(std::size_t i) const {
    Atom a;
    if (i >= tokens_.size()) return a;
    a.first_start = tokens_[i].start;
    if (tokens_[i].kind == K::Dollar) {
      if (!adjacent(i + 1)) return a;
      a.abs = true;
      ++i;
    }
    const Lexeme& t = tokens_[i];
    a.piece_start = t.start;
    if (t.kind == K::NumberLit) {
      const std::string_view digits = text(t);
      if (!is_digits(digits)) return a;
      a.kind = Atom::Kind::Row;
      a.text = digits;
      a.end_index = i + 1;
      return a;
    }
    if (t.kind != K::Ident) return a;
    const std::string_view s = text(t);
    std::size_t letters = 0;
    while (letters < s.size() && is_letter(s[letters])) ++letters;
    if (letters == 0 || letters > 3) return a;
    const std::string_view cols = s.substr(0, letters);
    if (letters == s.size()) {
      if (is(i + 1, K::Dollar) && adjacent(i + 1) && is(i + 2, K::NumberLit) && adjacent(i + 2) &&
          is_digits(text(tokens_[i + 2]))) {
        auto cell = make_cell(cols, text(tokens_[i + 2]), t.start);
        if (!cell) return std::unexpected(std::move(cell.error()));
        a.kind = Atom::Kind::Cell;
        a.cell = *cell;
        a.cell.col_abs = a.abs;
        a.cell.row_abs = true;
        a.end_index = i + 3;
        return a;
      }
      if (is(i + 1, K::LParen)) return a;
      a.kind = Atom::Kind::Col;
      a.text = cols;
      a.end_index = i + 1;
      return a;
    }
    const std::string_view digits = s.substr(letters);
    if (!is_digits(digits) || is(i + 1, K::LParen)) return a;
    auto cell = make_cell(cols, digits, t.start);
    if (!cell) return std::unexpected(std::move(cell.error()));
    a.kind = Atom::Kind::Cell;
    a.cell = *cell;
    a.cell.col_abs = a.abs;
    a.end_index = i + 1;
    return a;
  }

  static std::expected<CellRef, ParseError> make_cell(std::string_view letters,
                                                      std::string_view digits, std::size_t at) {
    const auto col = column_of(letters);
    if (!col) return fail(fmt::format("column `{}` out of range", letters), at);
    const auto row = row_of(digits);
    if (!row) return fail(fmt::format("row `{}` out of range", digits), at);
    return CellRef{*col, *row, false, false};
  }

  // A cell, area, whole-column or whole-row reference at the current token,
  // written into `ref`; false when there is none (nothing is consumed then,
  // and `ref` is left unspecified).
  std::expected<bool, ParseError> reference(std::optional<std::string_view> sheet,
                                            Reference& ref) {
    auto a1 = atom(pos_);
    if (!a1) return std::unexpected(std::move(a1.error()));
    if (a1->kind == Atom::Kind::None) return false;
    const auto done = [&](RangeKind kind, std::size_t end_index) {
      if (sheet) ref.sheet.emplace(*sheet);
      ref.kind = kind;
      pos_ = end_index;
      return true;
    };

    const std::size_t colon = a1->end_index;
    if (is(colon, K::Colon)) {
      Atom a2;
      const std::size_t k = colon + 1;
      if (is(k, K::SheetPrefix)) {
        if (sheet) {
          std::string buf;
          if (!value::ascii_ieq(sheet_text(tokens_[k], buf), *sheet))
            return fail("ranges spanning different sheets are not supported", tokens_[k].start);
          if (is(k + 1, K::Bang)) {
            auto r = atom(k + 2);
            if (!r) return std::unexpected(std::move(r.error()));
            a2 = *r;
          }
        }
      } else {
        auto r = atom(k);
        if (!r) return std::unexpected(std::move(r.error()));
        a2 = *r;
      }
      using AK = Atom::Kind;
      if (a1->kind == AK::Cell && a2.kind == AK::Cell)
        return done(RangeKind::Area{ordered(a1->cell, a2.cell)}, a2.end_index);
      if (a1->kind == AK::Col && a2.kind == AK::Col) {
        const auto first = column_of(a1->text);
        if (!first) return fail(fmt::format("column `{}` out of range", a1->text), a1->first_start);
        const auto last = column_of(a2.text);
        if (!last) return fail(fmt::format("column `{}` out of range", a2.text), a2.piece_start);
        return done(ordered_span(RangeKind::Cols{*first, *last, a1->abs, a2.abs}), a2.end_index);
      }
      if (a1->kind == AK::Row && a2.kind == AK::Row) {
        const auto first = row_of(a1->text);
        if (!first) return fail(fmt::format("row `{}` out of range", a1->text), a1->first_start);
        const auto last = row_of(a2.text);
        if (!last) return fail(fmt::format("row `{}` out of range", a2.text), a2.piece_start);
        return done(ordered_span(RangeKind::Rows{*first, *last, a1->abs, a2.abs}), a2.end_index);
      }
    }
    if (a1->kind == Atom::Kind::Cell) return done(RangeKind::Cell{a1->cell}, a1->end_index);
    if (!sheet) return false;
    return fail("expected a cell, column or row reference", a1->first_start);
  }

  std::string_view source_;
  const std::vector<Lexeme>& tokens_;
  bool spans_on_;
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  std::vector<SpanTree> spans_;
};

// The lexemes of one parse. Each thread keeps one list and reuses it, so a
// formula costs no allocation for its tokens; a parse that finds the list in
// use (none does today) falls back to a list of its own.
class LexemeBuffer {
 public:
  LexemeBuffer() {
    if (!busy_) {
      busy_ = true;
      owner_ = true;
    }
  }
  ~LexemeBuffer() {
    if (!owner_) return;
    // A very long formula's list is not kept for the rest of the thread.
    constexpr std::size_t kKept = 4096;
    if (shared_.capacity() > kKept) std::vector<Lexeme>().swap(shared_);
    busy_ = false;
  }
  LexemeBuffer(const LexemeBuffer&) = delete;
  LexemeBuffer& operator=(const LexemeBuffer&) = delete;

  std::vector<Lexeme>& get() { return owner_ ? shared_ : own_; }

 private:
  static thread_local std::vector<Lexeme> shared_;
  static thread_local bool busy_;
  bool owner_ = false;
  std::vector<Lexeme> own_;
};

thread_local std::vector<Lexeme> LexemeBuffer::shared_;
thread_local bool LexemeBuffer::busy_ = false;

// Parses `text` into `out`, with its span tree into `spans` when given.
Status run(std::string_view text, Expr& out, SpanTree* spans) {
  const std::size_t skipped = (!text.empty() && text.front() == '=') ? 1 : 0;
  LexemeBuffer buffer;
  std::vector<Lexeme>& tokens = buffer.get();
  if (auto r = lexer::lex(text, skipped, tokens); !r) return r;
  if (tokens.empty()) return fail("empty formula", skipped);
  Parser p(text, tokens, spans != nullptr);
  if (auto r = p.run(out, skipped); !r) return r;
  if (spans) *spans = p.take_root();
  return {};
}

}  // namespace

namespace {

// A cell as a plain formula reads it; left uninitialised until read, so
// that a formula's operand list costs nothing to set up.
struct PlainCell {
  std::uint32_t col, row;
  bool col_abs, row_abs;

  CellRef ref() const { return CellRef{col, row, col_abs, row_abs}; }
};

// One end of a reference, as the general path's atoms read it: a cell, a
// column (letters alone) or a row (digits alone), each with its "$".
struct PlainAtom {
  enum class Kind : std::uint8_t { None, Cell, Col, Row } kind;
  PlainCell cell;
  std::uint32_t index;  // of a column or row
  bool abs;             // of a column or row
};

// One operand of a plain formula: a number, a cell, or a call of a name on
// one reference ("SUM(A:A)"): its first end, and its last unless `single`.
struct PlainOperand {
  enum class Kind : std::uint8_t { Number, Cell, Call } kind;
  bool single;
  PlainCell cell;
  double number;
  const char* name;
  std::size_t name_size;
  PlainAtom first, last;

  Expr tree() const {
    if (kind == Kind::Number) return Expr::number(number);
    if (kind == Kind::Cell) return Expr(Reference{{}, {}, RangeKind::Cell{cell.ref()}});
    std::vector<Expr> args;
    args.push_back(Expr(Reference{{}, {}, range()}));
    return Expr::call(value::ascii_upper(std::string_view(name, name_size)), std::move(args));
  }

  // Corners ordered as the general path orders them.
  RangeKind range() const {
    using AK = PlainAtom::Kind;
    if (single) return RangeKind::Cell{first.cell.ref()};
    if (first.kind == AK::Cell) return RangeKind::Area{ordered(first.cell.ref(), last.cell.ref())};
    if (first.kind == AK::Col) {
      return ordered_span(RangeKind::Cols{first.index, last.index, first.abs, last.abs});
    }
    return ordered_span(RangeKind::Rows{first.index, last.index, first.abs, last.abs});
  }
};

PlainAtom plain_atom(std::string_view text, std::size_t& p) {
  PlainAtom a;
  a.kind = PlainAtom::Kind::None;
  auto digits_from = [&](std::size_t q) {
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
    return q;
  };
  bool first_abs = false;
  if (p < text.size() && text[p] == '$') {
    first_abs = true;
    ++p;
  }
  const std::size_t letters = p;
  while (p < text.size() && is_letter(text[p])) ++p;
  if (p == letters) {
    const std::size_t end = digits_from(p);
    const auto row = row_of(text.substr(p, end - p));
    if (end == p || !row) return a;
    p = end;
    a.kind = PlainAtom::Kind::Row;
    a.index = *row;
    a.abs = first_abs;
    return a;
  }
  if (p - letters > 3) return a;
  const auto col = column_of(text.substr(letters, p - letters));
  if (!col) return a;
  bool row_abs = false;
  if (p < text.size() && text[p] == '$') {
    row_abs = true;
    ++p;
  }
  const std::size_t row_start = p;
  p = digits_from(p);
  if (p == row_start) {
    if (row_abs) return a;
    a.kind = PlainAtom::Kind::Col;
    a.index = *col;
    a.abs = first_abs;
    return a;
  }
  const auto row = row_of(text.substr(row_start, p - row_start));
  if (!row) return a;
  a.kind = PlainAtom::Kind::Cell;
  a.cell = PlainCell{*col, *row, first_abs, row_abs};
  return a;
}

// "name(reference)" at `p`, the reference of the formula's own sheet: a
// cell, an area, whole columns or whole rows.
bool plain_call(std::string_view text, std::size_t& p, PlainOperand& out) {
  const std::size_t start = p;
  while (p < text.size() && is_letter(text[p])) ++p;
  if (p == start || p >= text.size() || text[p] != '(') return false;
  out.name = text.data() + start;
  out.name_size = p - start;
  ++p;
  out.first = plain_atom(text, p);
  using AK = PlainAtom::Kind;
  if (out.first.kind == AK::None) return false;
  out.single = p >= text.size() || text[p] != ':';
  if (!out.single) {
    ++p;
    out.last = plain_atom(text, p);
    if (out.last.kind != out.first.kind) return false;
  } else if (out.first.kind != AK::Cell) {
    return false;
  }
  if (p >= text.size() || text[p] != ')') return false;
  ++p;
  out.kind = PlainOperand::Kind::Call;
  return true;
}

// The operand at `p`: a cell ("B3", "$B$3"), a number of digits with an
// optional fraction, or a call on one reference, as the general path reads
// them; false for anything else.
bool plain_operand(std::string_view text, std::size_t& p, PlainOperand& out) {
  const std::size_t start = p;
  auto digits_from = [&](std::size_t q) {
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
    return q;
  };
  if (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    const std::size_t int_end = digits_from(p);
    std::size_t end = int_end;
    if (end < text.size() && text[end] == '.') {
      end = digits_from(end + 1);
      if (end == int_end + 1) return false;  // "1." is the general path's
    }
    const std::string_view taken = text.substr(start, end - start);
    double value = 0;
    if (end == int_end) {
      if (taken.size() > 15) return false;
      std::uint64_t n = 0;
      for (char d : taken) n = n * 10 + static_cast<std::uint64_t>(d - '0');
      value = static_cast<double>(n);
    } else {
      const auto [ptr, ec] = std::from_chars(taken.data(), taken.data() + taken.size(), value);
      if (ec != std::errc() || ptr != taken.data() + taken.size() || !std::isfinite(value)) {
        return false;
      }
    }
    out.kind = PlainOperand::Kind::Number;
    out.number = value;
    p = end;
    return true;
  }
  if (std::size_t q = p; plain_call(text, q, out)) {
    p = q;
    return true;
  }
  const PlainAtom a = plain_atom(text, p);
  if (a.kind != PlainAtom::Kind::Cell) return false;
  out.kind = PlainOperand::Kind::Cell;
  out.cell = a.cell;
  return true;
}

std::optional<BinaryOp> plain_operator(char c) {
  switch (c) {
    case '+': return BinaryOp::Add;
    case '-': return BinaryOp::Sub;
    case '*': return BinaryOp::Mul;
    case '/': return BinaryOp::Div;
    default: return std::nullopt;
  }
}

// A plain formula read: operands[0] ops[0] operands[1] ... (each operator
// of a text of kPlainLength characters has an operand on either side).
struct PlainFormula {
  static constexpr std::size_t kMost = kPlainLength / 2 + 1;
  std::array<PlainOperand, kMost> operands;
  std::array<BinaryOp, kMost> ops;
  std::size_t count = 0;

  // The tree of operands [first, last], operators binding as the general
  // path binds them: "*" and "/" before "+" and "-", each to the left.
  Expr tree(std::size_t first, std::size_t last) const {
    for (std::size_t i = last; i > first; --i) {
      if (ops[i - 1] == BinaryOp::Add || ops[i - 1] == BinaryOp::Sub) {
        return Expr::binary(ops[i - 1], tree(first, i - 1), tree(i, last));
      }
    }
    if (first == last) return operands[first].tree();
    return Expr::binary(ops[last - 1], tree(first, last - 1), operands[last].tree());
  }
};

bool read_plain(std::string_view text, PlainFormula& out) {
  const std::size_t first = (!text.empty() && text.front() == '=') ? 1 : 0;
  if (text.size() - first > kPlainLength) return false;
  std::size_t p = first;
  out.count = 0;
  if (!plain_operand(text, p, out.operands[out.count++])) return false;
  while (p < text.size()) {
    const std::optional<BinaryOp> op = plain_operator(text[p++]);
    if (!op || out.count == PlainFormula::kMost) return false;
    out.ops[out.count - 1] = *op;
    if (!plain_operand(text, p, out.operands[out.count++])) return false;
  }
  return true;
}

}  // namespace

std::optional<Expr> parse_plain(std::string_view text) {
  PlainFormula plain;
  if (!read_plain(text, plain)) return std::nullopt;
  return plain.tree(0, plain.count - 1);
}

namespace {

// Whether one operand's text is written as eval::print_steps writes it:
// a cell in capitals with no leading zero in its row, a whole number with
// no leading zero, a fraction in the shortest fixed form that reads back.
bool operand_as_printed(std::string_view written, const PlainOperand& operand) {
  if (operand.kind == PlainOperand::Kind::Number) {
    return eval::number_prints_as(operand.number, written);
  }
  std::size_t i = 0;
  if (i < written.size() && written[i] == '$') ++i;
  while (i < written.size() && written[i] >= 'A' && written[i] <= 'Z') ++i;
  if (i < written.size() && written[i] == '$') ++i;
  return i < written.size() && written[i] != '0' && written[i] >= '0' && written[i] <= '9';
}

// Whether a plain formula of numbers and cells is written as its steps
// print: "=" first, then each operand as printed (the operators are single
// characters and, read left to right with "*" and "/" first, need no
// parentheses, which the plain reading has none of).
bool plain_as_printed(std::string_view text, const PlainFormula& plain) {
  if (text.empty() || text.front() != '=') return false;
  std::size_t from = 1;
  for (std::size_t i = 0; i < plain.count; ++i) {
    std::size_t to = from;
    while (to < text.size() && text[to] != '+' && text[to] != '-' && text[to] != '*' &&
           text[to] != '/') {
      ++to;
    }
    if (!operand_as_printed(text.substr(from, to - from), plain.operands[i])) return false;
    from = to + 1;
  }
  return true;
}

// The commonest typed formula in one pass: "=" and then cells and whole
// numbers already in their printed form ("A12", "$B$3", "7"; capitals, no
// leading zero, no fraction) joined by + - * /, each digit read once. Such a
// text prints back as itself, so it needs no second look. Its steps into
// `out`, or 0 for every other text (left to the full plain reading, which
// reads this shape to the same steps).
std::size_t printed_plain_steps(std::string_view text, std::span<eval::SimpleStep> out) {
  if (text.size() < 2 || text.front() != '=' || text.size() - 1 > kPlainLength) return 0;
  const std::size_t room = std::min(out.size(), static_cast<std::size_t>(eval::kSimpleNodes));
  const char* p = text.data() + 1;
  const char* const end = text.data() + text.size();
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::array<std::uint8_t, kPlainLength / 2 + 1> waiting;  // BinaryOp values, strongest on top
  std::size_t waiting_count = 0;
  std::size_t n = 0;
  auto strong = [](std::uint8_t op) {
    return op == static_cast<std::uint8_t>(BinaryOp::Mul) ||
           op == static_cast<std::uint8_t>(BinaryOp::Div);
  };
  // The waiting operator on top out as a step; false past the room.
  auto emit_op = [&] {
    if (n == room) return false;
    eval::SimpleStep& b = out[n++];
    b = eval::SimpleStep{};
    b.kind = eval::SimpleStep::Kind::Binary;
    b.op = waiting[--waiting_count];
    return true;
  };
  for (;;) {
    if (n == room) return 0;
    eval::SimpleStep& s = out[n++];
    s = eval::SimpleStep{};
    if (digit(*p)) {
      // A whole number: "0" alone, else no leading zero; at most 15 digits,
      // all exact in a double.
      const char* const start = p;
      std::uint64_t v = 0;
      while (p < end && digit(*p)) v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
      if (p - start > 15 || (*start == '0' && p - start > 1)) return 0;
      if (p < end && (*p == '.' || is_letter(*p) || *p == '$')) return 0;
      s.number = static_cast<double>(v);
    } else {
      const bool col_abs = *p == '$';
      if (col_abs) ++p;
      const char* const letters = p;
      while (p < end && *p >= 'A' && *p <= 'Z') ++p;
      if (p - letters > 3) return 0;
      const auto col = column_of(std::string_view(letters, static_cast<std::size_t>(p - letters)));
      if (!col) return 0;
      const bool row_abs = p < end && *p == '$';
      if (row_abs) ++p;
      if (p == end || *p < '1' || *p > '9') return 0;
      const char* const digits = p;
      while (p < end && digit(*p)) ++p;
      if (p - digits > 7) return 0;
      const auto row = row_of(std::string_view(digits, static_cast<std::size_t>(p - digits)));
      if (!row) return 0;
      if (p < end && (*p == '.' || is_letter(*p) || *p == '$' || *p == '(')) return 0;
      s.kind = eval::SimpleStep::Kind::Cell;
      s.cell = {*row, *col};
      s.flags = eval::SimpleStep::relative_flags(row_abs, col_abs);
    }
    if (p == end) break;
    const std::optional<BinaryOp> op = plain_operator(*p++);
    if (!op || p == end) return 0;
    const auto code = static_cast<std::uint8_t>(*op);
    // Operators bind as tree() binds them: "*" and "/" before "+" and "-",
    // each to the left; an operator goes out once the ones it binds are.
    while (waiting_count > 0 && (strong(waiting[waiting_count - 1]) || !strong(code))) {
      if (!emit_op()) return 0;
    }
    waiting[waiting_count++] = code;
  }
  while (waiting_count > 0) {
    if (!emit_op()) return 0;
  }
  return n;
}

}  // namespace

std::size_t parse_plain_steps(std::string_view text, std::span<eval::SimpleStep> out,
                              bool* as_printed) {
  if (const std::size_t n = printed_plain_steps(text, out)) {
    if (as_printed) *as_printed = true;
    return n;
  }
  if (as_printed) *as_printed = false;
  PlainFormula plain;
  if (!read_plain(text, plain)) return 0;
  const std::size_t count = 2 * plain.count - 1;
  if (count > static_cast<std::size_t>(eval::kSimpleNodes) || count > out.size()) return 0;
  // Operands in order, each operator once the ones it binds are out: "*"
  // and "/" before "+" and "-", each to the left, as tree() binds them, so
  // the steps are those of the tree's operands before their operator.
  std::array<BinaryOp, PlainFormula::kMost> waiting;
  std::size_t waiting_count = 0;
  std::size_t n = 0;
  auto strength = [](BinaryOp op) { return (op == BinaryOp::Mul || op == BinaryOp::Div) ? 2 : 1; };
  auto emit_op = [&](BinaryOp op) {
    eval::SimpleStep& s = out[n++];
    s = eval::SimpleStep{};
    s.kind = eval::SimpleStep::Kind::Binary;
    s.op = static_cast<std::uint8_t>(op);
  };
  for (std::size_t i = 0; i < plain.count; ++i) {
    const PlainOperand& operand = plain.operands[i];
    eval::SimpleStep& s = out[n++];
    s = eval::SimpleStep{};
    if (operand.kind == PlainOperand::Kind::Number) {
      s.number = operand.number;
    } else if (operand.kind == PlainOperand::Kind::Cell) {
      s.kind = eval::SimpleStep::Kind::Cell;
      s.cell = {operand.cell.row, operand.cell.col};
      s.flags = eval::SimpleStep::relative_flags(operand.cell.row_abs, operand.cell.col_abs);
    } else {
      return 0;
    }
    if (i + 1 == plain.count) break;
    const BinaryOp op = plain.ops[i];
    while (waiting_count > 0 && strength(waiting[waiting_count - 1]) >= strength(op)) {
      emit_op(waiting[--waiting_count]);
    }
    waiting[waiting_count++] = op;
  }
  while (waiting_count > 0) emit_op(waiting[--waiting_count]);
  if (as_printed) *as_printed = plain_as_printed(text, plain);
  return n;
}

std::expected<Expr, ParseError> parse(std::string_view text) {
  if (PlainFormula plain; read_plain(text, plain)) {
    return std::expected<Expr, ParseError>(std::in_place, plain.tree(0, plain.count - 1));
  }
  std::expected<Expr, ParseError> result(std::in_place);
  if (auto r = run(text, *result, nullptr); !r) result = std::unexpected(std::move(r.error()));
  return result;
}

std::expected<Parsed, ParseError> parse_with_spans(std::string_view text) {
  std::expected<Parsed, ParseError> result(std::in_place);
  if (auto r = run(text, result->expr, &result->spans); !r)
    result = std::unexpected(std::move(r.error()));
  return result;
}

std::string describe(const Token& token) {
  return describe_parts(token.kind, token.number, token.text, token.error);
}

}  // namespace engine_formula::parser

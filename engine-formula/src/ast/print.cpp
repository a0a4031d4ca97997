// The canonical printer: writes a tree as formula text, choosing every
// parenthesis from precedences alone, over an explicit work stack.
#include "engine_formula/ast/expr.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace engine_formula {
namespace {

using ast::Sunk;

// Number text: positional between 1e-6 and 1e15, otherwise an exponent form
// with "E", an explicit sign and no zero padding; always the shortest digits
// that read back to the same double.
void append_number(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "#NUM!";
    return;
  }
  if (x == 0) {
    out += "0";
    return;
  }
  char buf[64];
  const double ax = std::fabs(x);
  if (ax >= 1e-6 && ax < 1e15) {
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    out.append(buf, r.ptr);
    return;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = s.find('e');
  out.append(s.substr(0, e));
  out += 'E';
  std::size_t i = e + 1;
  out += s[i] == '-' ? '-' : '+';
  ++i;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  out.append(s.substr(i));
}

void append_quoted(std::string& out, std::string_view text, char quote) {
  out += quote;
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
}

// One step of printing: a node (optionally parenthesised) or a fixed text.
struct Task {
  const Expr* e = nullptr;
  std::string_view text;
  bool wrap = false;
};

bool is_range_right_wrapped(const Expr& e) {
  if (e.is<Expr::Number>() || e.is<Expr::Reference>() || e.is<Expr::Name>() ||
      e.is<Expr::SheetName>())
    return true;
  const auto* u = e.as<Expr::Unary>();
  return u && u->op == UnaryOp::SpillRef;
}

bool is_prefix(UnaryOp op) {
  return op == UnaryOp::Neg || op == UnaryOp::Plus || op == UnaryOp::ImplicitIntersection;
}

bool operand_wrapped(const Expr::Unary& u, const Expr& operand) {
  const std::uint8_t p = operand.precedence();
  switch (u.op) {
    case UnaryOp::Neg:
    case UnaryOp::Plus: return p < 6;
    case UnaryOp::Percent: return p < 7;
    case UnaryOp::ImplicitIntersection: return p < 8;
    case UnaryOp::SpillRef: return p < 11;
  }
  return false;
}

bool is_ascii_letters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Letters then digits: the parser reads such an identifier after ":" as a
// cell (or fails on it as one out of the grid).
bool is_cell_shaped(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
  if (i == 0 || i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The identifier the text of `e` begins with when it is a boolean or a
// call's name.
std::optional<std::string_view> leading_identifier(const Expr* e) {
  if (const auto* b = e->as<Expr::Bool>()) return b->value ? "TRUE" : "FALSE";
  while (const auto* c = e->as<Expr::Call>()) {
    if (c->name != "_XLINVOKE" || c->args.empty()) return std::string_view(c->name);
    if (!c->args[0].is<Expr::Call>()) return std::nullopt;
    e = &c->args[0];
  }
  return std::nullopt;
}

// Whether the text of `e` is, or ends in, a letters-only identifier that
// the parser would take for a column before ":".
bool ends_in_column_letters(const Expr& e) {
  if (const auto* n = e.as<Expr::Name>()) return is_ascii_letters(n->name);
  if (const auto* s = e.as<Expr::SheetName>()) return is_ascii_letters(s->name);
  return e.is<Expr::Bool>();
}

bool right_wrapped(const Expr::Binary& b, const Expr& left, const Expr& right) {
  if (right.precedence() <= ast::binary_op_precedence(b.op)) return true;
  if (b.op != BinaryOp::Range) return false;
  if (is_range_right_wrapped(right)) return true;
  // After ":" a call or boolean whose identifier reads as the second corner
  // of a reference (A1:B2(1), A:F(1), A:TRUE) would merge into it.
  const auto lead = leading_identifier(&right);
  return lead && (is_cell_shaped(*lead) || (is_ascii_letters(*lead) && ends_in_column_letters(left)));
}

// Whether the text of `e` ends in an identifier token (a cell, column, name
// or boolean), following the rightmost printed operand down.
bool ends_in_identifier(const Expr* e) {
  while (e) {
    if (const auto* b = e->as<Expr::Binary>()) {
      if (b->op == BinaryOp::Union || !b->left.get() || !b->right.get() ||
          right_wrapped(*b, *b->left, *b->right))
        return false;
      e = b->right.get();
    } else if (const auto* u = e->as<Expr::Unary>()) {
      if (!is_prefix(u->op) || !u->operand.get() || operand_wrapped(*u, *u->operand)) return false;
      e = u->operand.get();
    } else if (const auto* r = e->as<Reference>()) {
      return !std::holds_alternative<RangeKind::Rows>(r->kind.shape);
    } else {
      return e->is<Expr::Name>() || e->is<Expr::SheetName>() || e->is<Expr::Bool>();
    }
  }
  return false;
}

// Whether the text of `e` begins with "(", following the leftmost printed
// operand down.
bool begins_with_paren(const Expr* e) {
  while (e) {
    if (const auto* b = e->as<Expr::Binary>()) {
      if (b->op == BinaryOp::Union) return true;
      if (!b->left.get()) return false;
      if (b->left->precedence() < ast::binary_op_precedence(b->op)) return true;
      e = b->left.get();
    } else if (const auto* u = e->as<Expr::Unary>()) {
      if (is_prefix(u->op) || !u->operand.get()) return false;
      if (operand_wrapped(*u, *u->operand)) return true;
      e = u->operand.get();
    } else if (const auto* c = e->as<Expr::Call>()) {
      if (c->name != "_XLINVOKE" || c->args.empty()) return false;
      if (!c->args[0].is<Expr::Call>()) return true;
      e = &c->args[0];
    } else {
      return false;
    }
  }
  return false;
}

// Work stacks kept per thread between prints, so that printing a small
// formula allocates nothing but its text. A print started from inside a
// sink's write (the only way to re-enter) uses stacks of its own.
struct Scratch {
  std::vector<Task> stack;
  std::vector<Task> seq;
  bool busy = false;
};

class Printer {
 public:
  // With a sink, text goes to it in blocks; without one it is appended to
  // `out` directly.
  Printer(std::string& out, TextSink* sink, const RefStyle& style)
      : out_(out), sink_(sink), style_(style) {
    thread_local Scratch scratch;
    if (!scratch.busy) {
      scratch_ = &scratch;
      scratch.busy = true;
    } else {
      scratch_ = &own_;
    }
    scratch_->stack.clear();
    scratch_->seq.clear();
  }
  ~Printer() {
    if (scratch_ == &own_) return;
    // A very deep tree should not leave its stacks behind for the thread's
    // lifetime.
    if (scratch_->stack.capacity() > 4096) std::vector<Task>().swap(scratch_->stack);
    if (scratch_->seq.capacity() > 4096) std::vector<Task>().swap(scratch_->seq);
    scratch_->busy = false;
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  Sunk run(const Expr& root, bool wrap) {
    auto& stack = scratch_->stack;
    stack.push_back(Task{&root, {}, wrap});
    while (!stack.empty()) {
      const Task t = stack.back();
      stack.pop_back();
      if (!t.e) {
        out_ += t.text;
      } else if (t.wrap) {
        out_ += '(';
        stack.push_back(Task{nullptr, ")", false});
        stack.push_back(Task{t.e, {}, false});
      } else {
        node(*t.e);
      }
      if (sink_ && out_.size() >= 4096)
        if (auto r = flush(); !r) return r;
    }
    return flush();
  }

 private:
  std::string& out_;
  TextSink* sink_;
  const RefStyle& style_;
  Scratch* scratch_ = nullptr;
  Scratch own_;

  Sunk flush() {
    if (!sink_ || out_.empty()) return {};
    auto r = sink_->write(out_);
    out_.clear();
    return r;
  }

  void push(const Task& t) { scratch_->stack.push_back(t); }
  void add(const Task& t) { scratch_->seq.push_back(t); }

  // Queues the collected sequence so that it prints in order.
  void push_seq() {
    auto& seq = scratch_->seq;
    for (auto it = seq.rbegin(); it != seq.rend(); ++it) push(*it);
    seq.clear();
  }

  static const Expr& child(const ExprBox& box) {
    static const Expr kMissing;
    return box.get() ? *box : kMissing;
  }

  void node(const Expr& e) {
    std::visit([&](const auto& n) { print(ast::unboxed(n), e); }, e.node);
  }

  void print(const Expr::Number& n, const Expr&) { append_number(out_, n.value); }
  void print(const Expr::Text& t, const Expr&) { append_quoted(out_, t.value, '"'); }
  void print(const Expr::Bool& b, const Expr&) { out_ += b.value ? "TRUE" : "FALSE"; }
  void print(const Expr::Error& err, const Expr&) { out_ += error_text(err.kind); }
  void print(const Reference& r, const Expr&) {
    ast::append_ref_prefix(out_, r);
    if (style_.r1c1) out_ += ast::range_to_r1c1(r.kind, style_.row, style_.col);
    else r.kind.append_a1(out_);
  }
  void print(const Expr::Name& n, const Expr&) { out_ += n.name; }
  void print(const Expr::SheetName& s, const Expr&) {
    ast::append_sheet_prefix(out_, s.sheet);
    out_ += s.name;
  }
  void print(const StructRef& s, const Expr&) { out_ += s.to_string(); }
  void print(const Expr::Missing&, const Expr&) {}

  void print(const Expr::Array& a, const Expr&) {
    add(Task{nullptr, "{", false});
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      if (r > 0) add(Task{nullptr, ";", false});
      for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
        if (c > 0) add(Task{nullptr, ",", false});
        add(Task{&a.rows[r][c], {}, false});
      }
    }
    add(Task{nullptr, "}", false});
    push_seq();
  }

  void print(const Expr::Call& c, const Expr&) {
    std::size_t first = 0;
    if (c.name == "_XLINVOKE" && !c.args.empty()) {
      add(Task{&c.args[0], {}, !c.args[0].is<Expr::Call>()});
      first = 1;
    } else {
      add(Task{nullptr, c.name, false});
    }
    add(Task{nullptr, "(", false});
    for (std::size_t i = first; i < c.args.size(); ++i) {
      if (i > first) add(Task{nullptr, ",", false});
      add(Task{&c.args[i], {}, false});
    }
    add(Task{nullptr, ")", false});
    push_seq();
  }

  void print(const Expr::Unary& u, const Expr&) {
    const Expr& operand = child(u.operand);
    const std::uint8_t p = operand.precedence();
    const std::string_view text = ast::unary_op_text(u.op);
    switch (u.op) {
      case UnaryOp::Neg:
      case UnaryOp::Plus:
        out_ += text;
        push(Task{&operand, {}, p < 6});
        return;
      case UnaryOp::ImplicitIntersection:
        out_ += text;
        push(Task{&operand, {}, p < 8});
        return;
      case UnaryOp::Percent:
        push(Task{nullptr, text, false});
        push(Task{&operand, {}, p < 7});
        return;
      case UnaryOp::SpillRef:
        push(Task{nullptr, text, false});
        push(Task{&operand, {}, p < 11});
        return;
    }
  }

  void print(const Expr::Binary& b, const Expr& e) {
    if (b.op == BinaryOp::Union) {
      add(Task{nullptr, "(", false});
      bool first = true;
      for (const Expr* operand : e.union_operands()) {
        if (!first) add(Task{nullptr, ",", false});
        add(Task{operand, {}, false});
        first = false;
      }
      add(Task{nullptr, ")", false});
      push_seq();
      return;
    }
    const std::uint8_t q = ast::binary_op_precedence(b.op);
    const Expr& left = child(b.left);
    const Expr& right = child(b.right);
    const bool wrap_right = right_wrapped(b, left, right);
    bool wrap_left = left.precedence() < q;
    // An identifier, a blank and "(" read back as a call (A1 (B1,C1) calls
    // A1), so such a left operand of an intersection gets parentheses.
    if (b.op == BinaryOp::Intersect && !wrap_left && ends_in_identifier(&left) &&
        (wrap_right || begins_with_paren(&right)))
      wrap_left = true;
    push(Task{&right, {}, wrap_right});
    push(Task{nullptr, ast::binary_op_text(b.op), false});
    push(Task{&left, {}, wrap_left});
  }
};

}  // namespace

namespace ast {

Sunk fmt_expr(TextSink& sink, const Expr& e, const RefStyle& style) {
  std::string block;
  return Printer(block, &sink, style).run(e, false);
}

Sunk write_wrapped(TextSink& sink, const Expr& e, bool wrap, const RefStyle& style) {
  std::string block;
  return Printer(block, &sink, style).run(e, wrap);
}

}  // namespace ast

std::string Expr::to_string() const {
  std::string out;
  out.reserve(64);
  (void)Printer(out, nullptr, RefStyle::a1()).run(*this, false);  // no sink: cannot fail
  return out;
}

std::string Expr::to_r1c1(std::uint32_t row, std::uint32_t col) const {
  std::string out;
  (void)Printer(out, nullptr, RefStyle{true, row, col}).run(*this, false);
  return out;
}

}  // namespace engine_formula

// The canonical printer: writes a tree as formula text, choosing every
// parenthesis from precedences alone, over an explicit work stack.
#include "engine_formula/ast/expr.h"

#include <charconv>
#include <cmath>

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

class Printer {
 public:
  Printer(TextSink& sink, const RefStyle& style) : sink_(sink), style_(style) {}

  Sunk run(const Expr& root, bool wrap) {
    stack_.push_back(Task{&root, {}, wrap});
    while (!stack_.empty()) {
      const Task t = stack_.back();
      stack_.pop_back();
      if (!t.e) {
        buf_ += t.text;
      } else if (t.wrap) {
        buf_ += '(';
        stack_.push_back(Task{nullptr, ")", false});
        stack_.push_back(Task{t.e, {}, false});
      } else {
        node(*t.e);
      }
      if (buf_.size() >= 4096)
        if (auto r = flush(); !r) return r;
    }
    return flush();
  }

 private:
  TextSink& sink_;
  const RefStyle& style_;
  std::vector<Task> stack_;
  std::vector<Task> seq_;
  std::string buf_;  // written through to the sink in blocks

  Sunk flush() {
    if (buf_.empty()) return {};
    auto r = sink_.write(buf_);
    buf_.clear();
    return r;
  }

  // Queues `seq_` so that it is printed in order.
  void push_seq() {
    for (auto it = seq_.rbegin(); it != seq_.rend(); ++it) stack_.push_back(*it);
    seq_.clear();
  }

  static const Expr& child(const ExprBox& box) {
    static const Expr kMissing;
    return box.get() ? *box : kMissing;
  }

  void node(const Expr& e) {
    std::visit([&](const auto& n) { print(n, e); }, e.node);
  }

  void print(const Expr::Number& n, const Expr&) { append_number(buf_, n.value); }
  void print(const Expr::Text& t, const Expr&) { append_quoted(buf_, t.value, '"'); }
  void print(const Expr::Bool& b, const Expr&) { buf_ += b.value ? "TRUE" : "FALSE"; }
  void print(const Expr::Error& err, const Expr&) { buf_ += error_text(err.kind); }
  void print(const Reference& r, const Expr&) {
    ast::append_ref_prefix(buf_, r);
    if (style_.r1c1) buf_ += ast::range_to_r1c1(r.kind, style_.row, style_.col);
    else buf_ += r.kind.to_a1();
  }
  void print(const Expr::Name& n, const Expr&) { buf_ += n.name; }
  void print(const Expr::SheetName& s, const Expr&) {
    ast::append_sheet_prefix(buf_, s.sheet);
    buf_ += s.name;
  }
  void print(const StructRef& s, const Expr&) { buf_ += s.to_string(); }
  void print(const Expr::Missing&, const Expr&) {}

  void print(const Expr::Array& a, const Expr&) {
    seq_.push_back(Task{nullptr, "{", false});
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      if (r > 0) seq_.push_back(Task{nullptr, ";", false});
      for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
        if (c > 0) seq_.push_back(Task{nullptr, ",", false});
        seq_.push_back(Task{&a.rows[r][c], {}, false});
      }
    }
    seq_.push_back(Task{nullptr, "}", false});
    push_seq();
  }

  void print(const Expr::Call& c, const Expr&) {
    std::size_t first = 0;
    if (c.name == "_XLINVOKE" && !c.args.empty()) {
      seq_.push_back(Task{&c.args[0], {}, !c.args[0].is<Expr::Call>()});
      first = 1;
    } else {
      seq_.push_back(Task{nullptr, c.name, false});
    }
    seq_.push_back(Task{nullptr, "(", false});
    for (std::size_t i = first; i < c.args.size(); ++i) {
      if (i > first) seq_.push_back(Task{nullptr, ",", false});
      seq_.push_back(Task{&c.args[i], {}, false});
    }
    seq_.push_back(Task{nullptr, ")", false});
    push_seq();
  }

  void print(const Expr::Unary& u, const Expr&) {
    const Expr& operand = child(u.operand);
    const std::uint8_t p = operand.precedence();
    const std::string_view text = ast::unary_op_text(u.op);
    switch (u.op) {
      case UnaryOp::Neg:
      case UnaryOp::Plus:
        buf_ += text;
        stack_.push_back(Task{&operand, {}, p < 6});
        return;
      case UnaryOp::ImplicitIntersection:
        buf_ += text;
        stack_.push_back(Task{&operand, {}, p < 8});
        return;
      case UnaryOp::Percent:
        stack_.push_back(Task{nullptr, text, false});
        stack_.push_back(Task{&operand, {}, p < 7});
        return;
      case UnaryOp::SpillRef:
        stack_.push_back(Task{nullptr, text, false});
        stack_.push_back(Task{&operand, {}, p < 11});
        return;
    }
  }

  void print(const Expr::Binary& b, const Expr& e) {
    if (b.op == BinaryOp::Union) {
      seq_.push_back(Task{nullptr, "(", false});
      bool first = true;
      for (const Expr* operand : e.union_operands()) {
        if (!first) seq_.push_back(Task{nullptr, ",", false});
        seq_.push_back(Task{operand, {}, false});
        first = false;
      }
      seq_.push_back(Task{nullptr, ")", false});
      push_seq();
      return;
    }
    const std::uint8_t q = ast::binary_op_precedence(b.op);
    const Expr& left = child(b.left);
    const Expr& right = child(b.right);
    const bool wrap_right =
        right.precedence() <= q || (b.op == BinaryOp::Range && is_range_right_wrapped(right));
    stack_.push_back(Task{&right, {}, wrap_right});
    stack_.push_back(Task{nullptr, ast::binary_op_text(b.op), false});
    stack_.push_back(Task{&left, {}, left.precedence() < q});
  }
};

}  // namespace

namespace ast {

Sunk fmt_expr(TextSink& sink, const Expr& e, const RefStyle& style) {
  return Printer(sink, style).run(e, false);
}

Sunk write_wrapped(TextSink& sink, const Expr& e, bool wrap, const RefStyle& style) {
  return Printer(sink, style).run(e, wrap);
}

}  // namespace ast

std::string Expr::to_string() const {
  std::string out;
  StringSink sink(out);
  (void)ast::fmt_expr(sink, *this, RefStyle::a1());  // a string sink never fails
  return out;
}

std::string Expr::to_r1c1(std::uint32_t row, std::uint32_t col) const {
  std::string out;
  StringSink sink(out);
  (void)ast::fmt_expr(sink, *this, RefStyle{true, row, col});
  return out;
}

}  // namespace engine_formula

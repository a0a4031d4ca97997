// Evaluate Formula's pieces: which sub-expressions of a formula are steps,
// the text of a step's value and the constant that stands for it.
#include "calc_core/tools/audit.h"

#include <utility>
#include <variant>

#include "engine_formula/parser/parser.h"
#include "model_sheet/numfmt/numfmt.h"
#include "tools/array_text.h"

namespace calc_core::audit {
namespace {

namespace ef = engine_formula;
using ef::Expr;

bool is_reference(const Expr& e) noexcept {
  return e.is<Expr::Reference>() || e.is<Expr::Name>() || e.is<Expr::SheetName>() || e.is<Expr::StructuredRef>();
}

bool is_range_op(const Expr& e) noexcept {
  const auto* b = e.as<Expr::Binary>();
  return b && b->op == ef::BinaryOp::Range;
}

// Whether a reference under `parent` is passed on rather than evaluated on
// its own: a call's argument, an operand of ":" or " ", under "@" or "#".
bool reference_passed_on(const Expr* parent) noexcept {
  if (!parent) return false;
  if (parent->is<Expr::Call>()) return true;
  if (const auto* b = parent->as<Expr::Binary>())
    return b->op == ef::BinaryOp::Range || b->op == ef::BinaryOp::Intersect;
  if (const auto* u = parent->as<Expr::Unary>())
    return u->op == ef::UnaryOp::ImplicitIntersection || u->op == ef::UnaryOp::SpillRef;
  return false;
}

bool is_step(const Expr& e, const Expr* parent) noexcept {
  if (is_reference(e)) return !reference_passed_on(parent);
  if (is_range_op(e) && parent && (parent->is<Expr::Binary>() || parent->is<Expr::Call>())) return false;
  return e.is<Expr::Binary>() || e.is<Expr::Unary>() || e.is<Expr::Call>();
}

// A call whose inside is never shown step by step.
bool is_opaque_call(const Expr::Call& c) noexcept { return c.name == "LET" || c.name == "LAMBDA" || c.args.empty(); }

void append_scalar_text(std::string& out, const ef::Value& v) {
  switch (v.kind()) {
    case ef::ValueKind::Empty:
      out += '0';
      return;
    case ef::ValueKind::Text:
      out += '"';
      for (char ch : *v.if_text()) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
      return;
    case ef::ValueKind::Number:
    case ef::ValueKind::Bool:
    case ef::ValueKind::Error:
      out += model_sheet::numfmt::display_value(v, std::nullopt);
      return;
    case ef::ValueKind::Array:
      // Arrays hold no arrays; should one appear, its first element stands for it.
      append_scalar_text(out, v.scalar());
      return;
  }
}

Expr scalar_expr(const ef::Value& v) {
  switch (v.kind()) {
    case ef::ValueKind::Number: return Expr::number(*v.if_number());
    case ef::ValueKind::Text: return Expr::text(*v.if_text());
    case ef::ValueKind::Bool: return Expr::boolean(*v.if_bool());
    case ef::ValueKind::Error: return Expr::error(*v.if_error());
    case ef::ValueKind::Empty:
    case ef::ValueKind::Array: return Expr::number(0);
  }
  return Expr::number(0);
}

}  // namespace

void collect_steps(const Expr& expr, const Expr* parent, std::vector<std::uint32_t>& path, std::vector<Step>& steps) {
  // The recursion is as deep as the path, which stops at the parser's limit:
  // a deeper part (a chain of a hundred thousand terms) is taken whole.
  const bool enter = path.size() < ef::parser::kMaxNesting;
  if (enter) {
    if (const auto* b = expr.as<Expr::Binary>()) {
      path.push_back(0);
      collect_steps(*b->left, &expr, path, steps);
      path.back() = 1;
      collect_steps(*b->right, &expr, path, steps);
      path.pop_back();
    } else if (const auto* u = expr.as<Expr::Unary>()) {
      path.push_back(0);
      collect_steps(*u->operand, &expr, path, steps);
      path.pop_back();
    } else if (const auto* c = expr.as<Expr::Call>(); c && !is_opaque_call(*c)) {
      path.push_back(0);
      for (std::size_t i = 0; i < c->args.size(); ++i) {
        path.back() = static_cast<std::uint32_t>(i);
        collect_steps(c->args[i], &expr, path, steps);
      }
      path.pop_back();
    }
  }
  if (is_step(expr, parent)) steps.push_back(Step{path, &expr});
}

std::string value_text(const ef::Value& value) {
  const ef::Array* a = value.if_array();
  std::string out;
  if (!a) {
    append_scalar_text(out, value);
    return out;
  }
  // A position past the stored elements reads as empty.
  tools::append_array_text(out, *a, kValueTextElements, [](std::string& o, const ef::Value* v) {
    if (v)
      append_scalar_text(o, *v);
    else
      o += '0';
  });
  return out;
}

std::string grid_value_text(std::uint64_t rows, std::uint64_t cols,
                            const std::function<ef::Value(std::uint64_t, std::uint64_t)>& at) {
  std::string out = "{";
  const std::uint64_t count = rows * cols;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i == kValueTextElements) {
      out += "\u2026";
      break;
    }
    if (i > 0) out += i % cols == 0 ? ';' : ',';
    append_scalar_text(out, at(i / cols, i % cols));
  }
  out += '}';
  return out;
}

Expr value_expr(const ef::Value& value) {
  const ef::Array* a = value.if_array();
  if (!a) return scalar_expr(value);
  Expr::Array lit;
  lit.rows.reserve(a->rows());
  for (std::size_t r = 0; r < a->rows(); ++r) {
    std::vector<Expr> row;
    row.reserve(a->cols());
    for (std::size_t c = 0; c < a->cols(); ++c) {
      const std::size_t i = r * a->cols() + c;
      row.push_back(i < a->size() ? scalar_expr(a->data()[i]) : Expr::number(0));
    }
    lit.rows.push_back(std::move(row));
  }
  return Expr(std::move(lit));
}

}  // namespace calc_core::audit

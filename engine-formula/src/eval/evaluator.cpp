// The evaluator's three modes over a formula tree: references, names, calls,
// lifted calls, implicit intersection and reading ranges into arrays.
#include "engine_formula/eval/evaluator.h"

#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <stdexcept>

#include "engine_formula/functions/lambda/scope.h"
#include "engine_formula/functions/lift.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/text.h"
#include "eval/internal.h"
#include "eval/range_memo.h"
#include "functions/math/aggregates.h"

namespace engine_formula::eval {

namespace {

thread_local std::uint32_t g_name_depth = 0;
thread_local std::uint32_t g_name_work = 0;
thread_local std::uint32_t g_eval_depth = 0;
// The outermost evaluation's steps, its budget and the array elements alive
// when it began.
thread_local std::uint64_t g_work = 0;
thread_local EvalLimits g_limits;
thread_local std::size_t g_live_base = 0;

// The shape check of the formula being evaluated by the checked
// evaluate_formula: the arguments of its outermost call (the only call whose
// result is the formula's own), and the shape it refused.
struct ShapeGate {
  const ResultShapeCheck* check = nullptr;
  const Expr* args = nullptr;
  std::size_t arg_count = 0;
  bool open = true;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> refused;
};
thread_local ShapeGate* g_gate = nullptr;

// Closes the gate for evaluations that reuse the outermost call's arguments
// for other results (a lifted call, once per element).
class GateClosed {
 public:
  GateClosed() noexcept : gate_(g_gate), was_(gate_ && gate_->open) {
    if (gate_) gate_->open = false;
  }
  ~GateClosed() {
    if (gate_) gate_->open = was_;
  }
  GateClosed(const GateClosed&) = delete;
  GateClosed& operator=(const GateClosed&) = delete;

 private:
  ShapeGate* gate_;
  bool was_;
};

// One nested evaluation frame and one step of work. The outermost frame
// starts the evaluation's budget. Past the depth limit (instead of
// exhausting the stack), the work budget or the bound on live array
// elements, evaluation gives "#NUM!"; once the budget is spent every further
// frame fails at once, so a runaway formula unwinds quickly.
class Frame {
 public:
  explicit Frame(const EvalContext& ctx) noexcept {
    if (g_eval_depth++ == 0) {
      g_work = 0;
      g_limits = ctx.limits;
      g_live_base = Array::live_elements();
    }
    ok_ = g_eval_depth <= kMaxEvalDepth && ++g_work <= g_limits.work_budget &&
          live_growth() <= g_limits.live_elements;
  }
  ~Frame() { --g_eval_depth; }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  bool ok() const noexcept { return ok_; }

 private:
  bool ok_;
};

// Sets a thread-local for the length of a scope and puts the old value back
// on every way out, an exception included.
template <class T>
class Restore {
 public:
  Restore(T& slot, T value) noexcept : slot_(slot), saved_(slot) { slot_ = value; }
  ~Restore() { slot_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& slot_;
  T saved_;
};

// An allocation failure anywhere inside an evaluation gives the evaluation
// "#NUM!" (the thread's evaluation state is restored by the frames as the
// exception passes) instead of ending the program.
template <class Run>
auto guarded(Run&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return decltype(run())(Value::from_error(ErrorKind::Num));
}

Operand err(ErrorKind k) { return Operand::error(k); }

const Value& cell_value(const CellProvider& p, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  return p.value(CellCoord{sheet, row, col});
}

// The size of a multi-cell range for sizing: whole columns and rows cut as in
// materialize; an empty cut counts as 1 x 1.
std::pair<std::uint64_t, std::uint64_t> sized(const RangeRef& r, const CellProvider& p) {
  const auto cut = clipped(r, p);
  if (!cut) return {1, 1};
  return {cut->row_count(), cut->col_count()};
}

bool is_multi(const Operand& op) {
  if (const RangeRef* r = op.if_range()) return r->cell_count() > 1;
  const Array* a = op.if_value()->if_array();
  return a && a->size() >= 2;
}

bool is_3d(const Expr& e) {
  const Reference* r = e.as<Reference>();
  return r && r->sheet_end.has_value();
}

bool is_union(const Expr& e) {
  const auto* b = e.as<Expr::Binary>();
  return b && b->op == BinaryOp::Union;
}

constexpr std::string_view kFlattening[] = {
    "SUM",   "AVERAGE", "AVERAGEA", "COUNT",   "COUNTA", "MAX",   "MAXA",  "MIN",
    "MINA",  "PRODUCT", "SUMSQ",    "STDEV",   "STDEV.S", "STDEV.P", "STDEVA", "STDEVP",
    "STDEVPA", "VAR",   "VAR.S",    "VAR.P",   "VARA",   "VARP",  "VARPA", "MEDIAN"};

bool flattens(std::string_view name) {
  for (std::string_view f : kFlattening) {
    if (value::ascii_ieq(f, name)) return true;
  }
  return false;
}

// A function's result as the formula sees it: a text longer than the text
// bound is "#VALUE!" (a Value never holds a non-finite number).
Value finish(Value v) {
  if (const std::string* t = v.if_text(); t && !value::text_fits(*t)) {
    return Value::from_error(ErrorKind::Value);
  }
  return v;
}

// A call of a function that can return a reference gives the reference in
// every mode, so that the caller reads it as a reference (SUM skips the texts
// of OFFSET's cells, the range operator takes CHOOSE's cell); only the
// caller reduces it to a value.
Operand call_with(const Function& f, Args args, const CallContext& call) {
  if (auto r = f.call_ref(args, call)) {
    if (Value* v = r->if_value()) return finish(std::move(*v));
    return std::move(*r);
  }
  return finish(f.call(args, call));
}

// Whether an argument names what does not exist: a name that is neither
// defined, a table nor bound by LET or LAMBDA (inside the arguments or
// around the call), or a function that is neither registered nor a named
// lambda. Such a formula shows "#NAME?" even where its argument count is
// wrong, as the name is what the user has to mend first.
bool names_unknown(Args args, const EvalContext& ctx) {
  namespace lambda = functions::lambda;
  std::vector<std::string_view> bound;
  for (const Expr& arg : args) {
    ast::for_each_node(arg, [&](const Expr& e) {
      const auto* c = e.as<Expr::Call>();
      if (!c || c->args.empty()) return;
      const bool let = value::ascii_ieq(c->name, "LET");
      if (!let && !value::ascii_ieq(c->name, "LAMBDA")) return;
      for (std::size_t i = 0; i + 1 < c->args.size(); i += let ? 2 : 1) {
        if (const auto* n = c->args[i].as<Expr::Name>()) bound.push_back(n->name);
      }
    });
  }
  auto known_name = [&](std::string_view name) {
    for (std::string_view b : bound) {
      if (value::ascii_ieq(b, name)) return true;
    }
    if (!lambda::scope_empty() && lambda::lookup(name)) return true;
    if (ctx.provider.defined_name(name, ctx.cell.sheet)) return true;
    StructRef table;
    table.table = std::string(name);
    return ctx.provider.structured_ref(table, ctx.cell).has_value();
  };
  bool unknown = false;
  for (const Expr& arg : args) {
    ast::for_each_node(arg, [&](const Expr& e) {
      if (unknown) return;
      if (const auto* n = e.as<Expr::Name>()) {
        unknown = !known_name(n->name);
      } else if (const auto* q = e.as<Expr::SheetName>()) {
        const auto sheet = ctx.provider.sheet_id(q->sheet);
        unknown = sheet && !ctx.provider.defined_name(q->name, *sheet);
      } else if (const auto* c = e.as<Expr::Call>()) {
        unknown = c->name != "_XLINVOKE" && !ctx.registry.get(c->name) &&
                  !known_name(c->name) && !functions::lambda::named_lambda(c->name, ctx);
      }
    });
    if (unknown) return true;
  }
  return false;
}

// A wrong argument count is "#VALUE!", unless a name in the arguments is
// unknown.
Operand arity_error(Args args, const EvalContext& ctx) {
  return err(names_unknown(args, ctx) ? ErrorKind::Name : ErrorKind::Value);
}

Operand call_function(const Function& f, Args args, const EvalContext& ctx) {
  if (!f.arity().accepts(args.size())) return arity_error(args, ctx);
  return call_with(f, args, CallContext(ctx));
}

// The definition of a defined name used as an argument, adapted to the
// formula cell, when it is a union or a 3-D reference; else none. A name bound
// by LET or LAMBDA is not a defined name.
std::optional<Expr> spreading_definition(const Expr& arg, const EvalContext& ctx) {
  std::string_view name;
  std::optional<SheetId> sheet;
  if (const auto* n = arg.as<Expr::Name>()) {
    if (!functions::lambda::scope_empty() && functions::lambda::lookup(n->name)) return std::nullopt;
    name = n->name;
  } else if (const auto* q = arg.as<Expr::SheetName>()) {
    sheet = ctx.provider.sheet_id(q->sheet);
    if (!sheet) return std::nullopt;
    name = q->name;
  } else {
    return std::nullopt;
  }
  const Expr* def = ctx.provider.defined_name(name, sheet.value_or(ctx.cell.sheet));
  if (!def) return std::nullopt;
  std::optional<Expr> adapted = name_definition_at(*def, ctx.cell);
  Expr out = adapted ? std::move(*adapted) : *def;
  // A name defined as a list of references is stored as a call of _XLUNION:
  // spread it as the union it stands for.
  if (const auto* list = out.as<Expr::Call>(); list && list->name == "_XLUNION") {
    if (list->args.empty()) return std::nullopt;
    Expr chain = list->args[0];
    for (std::size_t i = 1; i < list->args.size(); ++i)
      chain = Expr::binary(BinaryOp::Union, std::move(chain), list->args[i]);
    out = std::move(chain);
  }
  if (!(is_union(out) || is_3d(out))) return std::nullopt;
  return out;
}

Operand call_operand(const Expr::Call& call, const EvalContext& ctx) {
  namespace lambda = functions::lambda;
  const Args args(call.args);
  if (call.name == "_XLINVOKE") {
    if (args.empty()) return err(ErrorKind::Value);
    auto fn = lambda::lambda_of(args[0], ctx);
    if (!fn) return err(ErrorKind::Value);
    return finish(lambda::invoke(*fn, args.subspan(1), ctx));
  }
  const Function* f = ctx.registry.get(call.name);
  if (!f) {
    if (auto fn = lambda::named_lambda(call.name, ctx)) return finish(lambda::invoke(*fn, args, ctx));
    return err(ErrorKind::Name);
  }
  if (!flattens(call.name)) return call_function(*f, args, ctx);
  // A defined name whose definition is a union or a 3-D reference spreads
  // into its areas exactly as if the definition were written in its place.
  std::vector<std::optional<Expr>> spread(args.size());
  bool any = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    spread[i] = spreading_definition(args[i], ctx);
    const Expr& a = spread[i] ? *spread[i] : args[i];
    any = any || is_union(a) || is_3d(a);
  }
  if (!any) return call_function(*f, args, ctx);
  std::vector<Expr> flat;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Expr& a = spread[i] ? *spread[i] : args[i];
    if (is_union(a) || is_3d(a)) {
      for (Expr& part : areas_of(a, ctx.provider)) flat.push_back(std::move(part));
    } else {
      flat.push_back(args[i]);
    }
  }
  return call_function(*f, flat, ctx);
}

Value post_lift(Value v) {
  if (const Array* a = v.if_array()) {
    if (a->size() >= 2) return Value::from_error(ErrorKind::Calc);
    return std::move(v).into_scalar();
  }
  return v;
}

Operand lifted_call(const Expr::Call& call, const Lift& rule, const EvalContext& ctx) {
  const Function* f = ctx.registry.get(call.name);
  if (!f) return err(ErrorKind::Name);
  const Args args(call.args);
  if (!f->arity().accepts(args.size())) return arity_error(args, ctx);
  std::vector<Bound> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (rule.lifts(i) && !args[i].is<Expr::Missing>()) kept.push_back({&args[i], eval_array(args[i], ctx)});
  }
  if (rule.kind == Lift::Kind::First && !kept.empty() && kept[0].expr == &args[0] &&
      is_multi(kept[0].operand)) {
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (!args[i].is<Expr::Missing>()) kept.push_back({&args[i], eval_array(args[i], ctx)});
    }
  }
  std::uint64_t rows = 0, cols = 0;
  for (const Bound& b : kept) {
    if (!is_multi(b.operand)) continue;
    std::uint64_t r, c;
    if (const RangeRef* range = b.operand.if_range()) {
      std::tie(r, c) = sized(*range, ctx.provider);
    } else {
      r = b.operand.if_value()->if_array()->rows();
      c = b.operand.if_value()->if_array()->cols();
    }
    rows = std::max(rows, r);
    cols = std::max(cols, c);
  }
  if (rows == 0) return call_with(*f, args, CallContext(ctx, kept));
  if (!fits_array(rows, cols)) return err(ErrorKind::Num);
  std::vector<Bound> element(kept.size());
  std::vector<Value> data;
  data.reserve(rows * cols);
  const GateClosed closed;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t k = 0; k < kept.size(); ++k) {
        element[k].expr = kept[k].expr;
        element[k].operand = is_multi(kept[k].operand)
                                 ? Operand(lift_element(kept[k].operand, r, c, ctx.provider))
                                 : kept[k].operand;
      }
      data.push_back(finish(post_lift(f->call(args, CallContext(ctx, element)))));
    }
  }
  return make_array(rows, cols, std::move(data));
}

Operand array_literal(const Expr::Array& a, const EvalContext& ctx) {
  std::vector<std::vector<Value>> rows;
  rows.reserve(a.rows.size());
  std::size_t total = 0;
  for (const auto& row : a.rows) {
    total += row.size();
    if (total > kMaxArrayElements) return err(ErrorKind::Num);
    std::vector<Value> out;
    out.reserve(row.size());
    for (const Expr& e : row) out.push_back(eval_scalar(e, ctx));
    rows.push_back(std::move(out));
  }
  auto arr = Array::from_rows(std::move(rows));
  if (!arr) return err(ErrorKind::Value);
  return Value::from_array(std::move(*arr));
}

Operand name_binding(std::string_view name, const EvalContext& ctx) {
  namespace lambda = functions::lambda;
  if (!lambda::scope_empty()) {
    if (auto b = lambda::lookup(name)) {
      if (auto* v = std::get_if<lambda::Binding::Value>(&b->v)) return std::move(v->value);
      if (auto* r = std::get_if<lambda::Binding::Reference>(&b->v)) return r->range;
      if (std::holds_alternative<lambda::Binding::Lambda>(b->v)) return err(ErrorKind::Calc);
      return Value();
    }
  }
  return name_operand(name, std::nullopt, ctx);
}

Operand spill_ref(const Expr& operand, const EvalContext& ctx) {
  Operand op = eval_ref(operand, ctx);
  if (const ErrorKind* e = op.if_error()) return err(*e);
  const RangeRef* r = op.if_range();
  if (!r || r->cell_count() != 1) return err(ErrorKind::Ref);
  const auto ext = ctx.provider.spill_extent(r->top_left());
  if (!ext || ext->rows == 0 || ext->cols == 0) return err(ErrorKind::Ref);
  const std::uint32_t r1 = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{r->r0} + ext->rows - 1, LAST_ROW));
  const std::uint32_t c1 = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{r->c0} + ext->cols - 1, LAST_COL));
  return RangeRef(r->sheet, r->r0, r->c0, std::max(r1, r->r0), std::max(c1, r->c0));
}

bool has_relative_part(const Expr& e) {
  for (const Reference* ref : e.references()) {
    const auto& s = ref->kind.shape;
    if (const auto* c = std::get_if<RangeKind::Cell>(&s)) {
      if (!c->cell.col_abs || !c->cell.row_abs) return true;
    } else if (const auto* a = std::get_if<RangeKind::Area>(&s)) {
      if (!a->first.col_abs || !a->first.row_abs || !a->last.col_abs || !a->last.row_abs) return true;
    } else if (const auto* k = std::get_if<RangeKind::Cols>(&s)) {
      if (!k->first_abs || !k->last_abs) return true;
    } else if (const auto* w = std::get_if<RangeKind::Rows>(&s)) {
      if (!w->first_abs || !w->last_abs) return true;
    }
  }
  return false;
}

bool is_ref_op(BinaryOp op) { return op == BinaryOp::Range || op == BinaryOp::Intersect; }

// Operators of one precedence chain to the left however long the formula
// (1+1+...+1), and the parser accepts such chains at any length: the left
// spine is walked with a list, only right operands recurse.
Operand operand_chain(const Expr::Binary& top, const EvalContext& ctx) {
  std::vector<const Expr::Binary*> spine{&top};
  const Expr* leaf = top.left.get();
  while (const auto* b = leaf->as<Expr::Binary>()) {
    if (b->op == BinaryOp::Union) break;
    spine.push_back(b);
    leaf = b->left.get();
  }
  Operand acc = is_ref_op(spine.back()->op) ? eval_ref(*leaf, ctx) : eval_operand(*leaf, ctx);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const Expr::Binary& n = **it;
    switch (n.op) {
      case BinaryOp::Range:
        acc = range_op(acc, eval_ref(*n.right, ctx));
        break;
      case BinaryOp::Intersect:
        acc = intersect_op(acc, eval_ref(*n.right, ctx));
        break;
      case BinaryOp::Union:
        acc = err(ErrorKind::Value);
        break;
      default: {
        Value l = scalar(acc, ctx);
        acc = apply_binary(n.op, l, eval_scalar(*n.right, ctx));
        break;
      }
    }
  }
  return acc;
}

Value combine_array(BinaryOp op, const Value& l, const Value& r) {
  if (!l.is_array() && !r.is_array()) return apply_binary(op, l, r);
  return broadcast(op, l, r);
}

// An operand of an arithmetic chain as a plain value when it is one element:
// a non-array value, or a one-cell range (its cell's value). A one-cell
// reference combined with single values is a single value, never a 1 x 1
// array: functions taking the result see a number, text or error given
// directly (IFERROR catches the error, SUM converts the text).
std::optional<Value> chain_scalar(const Operand& op, const EvalContext& ctx) {
  if (const Value* v = op.if_value()) {
    if (v->is_array()) return std::nullopt;
    return *v;
  }
  const RangeRef& r = *op.if_range();
  if (r.r0 != r.r1 || r.c0 != r.c1) return std::nullopt;
  return ctx.provider.value(r.top_left()).scalar();
}

Operand array_chain(const Expr::Binary& top, const EvalContext& ctx) {
  std::vector<const Expr::Binary*> spine{&top};
  const Expr* leaf = top.left.get();
  while (const auto* b = leaf->as<Expr::Binary>()) {
    if (b->op > BinaryOp::Ge) break;
    spine.push_back(b);
    leaf = b->left.get();
  }
  // While every operand is one element, the chain is worked on elements.
  auto it = spine.rbegin();
  Operand first = eval_array(*leaf, ctx);
  std::optional<Value> elem = chain_scalar(first, ctx);
  Value acc;
  if (elem) {
    for (; it != spine.rend(); ++it) {
      Operand r = eval_array(*(*it)->right, ctx);
      std::optional<Value> re = chain_scalar(r, ctx);
      if (!re) {
        acc = std::move(*elem);
        elem.reset();
        Operand rm = materialize(r, ctx.provider);
        acc = combine_array((*it)->op, acc, *rm.if_value());
        ++it;
        break;
      }
      elem = apply_binary((*it)->op, *elem, *re);
    }
    if (it == spine.rend() && elem) return std::move(*elem);
  } else {
    acc = std::move(*materialize(first, ctx.provider).if_value());
  }
  for (; it != spine.rend(); ++it) {
    Operand r = materialize(eval_array(*(*it)->right, ctx), ctx.provider);
    acc = combine_array((*it)->op, acc, *r.if_value());
  }
  return acc;
}

}  // namespace

std::uint32_t name_depth() noexcept { return g_name_depth; }
std::uint64_t work_done() noexcept { return g_work; }

std::uint64_t live_growth_allowed() noexcept { return g_limits.live_elements; }

std::size_t live_growth() noexcept {
  if (g_eval_depth == 0) return 0;  // outside an evaluation nothing is bounded
  const std::size_t live = Array::live_elements();
  return live > g_live_base ? live - g_live_base : 0;
}

Operand eval_operand(const Expr& e, const EvalContext& ctx) {
  Frame frame(ctx);
  if (!frame.ok()) return err(ErrorKind::Num);
  return std::visit(
      [&](const auto& boxed) -> Operand {
        const auto& n = ast::unboxed(boxed);
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Number>) {
          return Value::number(n.value);
        } else if constexpr (std::is_same_v<T, Expr::Text>) {
          return Value::from_text(n.value);
        } else if constexpr (std::is_same_v<T, Expr::Bool>) {
          return Value::from_bool(n.value);
        } else if constexpr (std::is_same_v<T, Expr::Error>) {
          return err(n.kind);
        } else if constexpr (std::is_same_v<T, Expr::Missing>) {
          return Operand();
        } else if constexpr (std::is_same_v<T, Reference>) {
          auto r = resolve(n, ctx);
          if (!r) return err(r.error());
          return *r;
        } else if constexpr (std::is_same_v<T, Expr::Name>) {
          return name_binding(n.name, ctx);
        } else if constexpr (std::is_same_v<T, Expr::SheetName>) {
          const auto sheet = ctx.provider.sheet_id(n.sheet);
          if (!sheet) return err(ErrorKind::Ref);
          return name_operand(n.name, sheet, ctx);
        } else if constexpr (std::is_same_v<T, StructRef>) {
          auto r = ctx.provider.structured_ref(n, ctx.cell);
          if (!r) return err(ErrorKind::Ref);
          if (!*r) return err(r->error());
          return **r;
        } else if constexpr (std::is_same_v<T, Expr::Array>) {
          return array_literal(n, ctx);
        } else if constexpr (std::is_same_v<T, Expr::Call>) {
          return call_operand(n, ctx);
        } else if constexpr (std::is_same_v<T, Expr::Unary>) {
          switch (n.op) {
            case UnaryOp::ImplicitIntersection:
              return scalar(eval_operand(*n.operand, ctx), ctx).into_scalar();
            case UnaryOp::SpillRef:
              return spill_ref(*n.operand, ctx);
            case UnaryOp::Neg:
            case UnaryOp::Plus:
            case UnaryOp::Percent:
              return apply_unary(n.op, eval_scalar(*n.operand, ctx));
          }
          return err(ErrorKind::Value);
        } else {
          static_assert(std::is_same_v<T, Expr::Binary>);
          return operand_chain(n, ctx);
        }
      },
      e.node);
}

Operand eval_array(const Expr& e, const EvalContext& ctx) {
  Frame frame(ctx);
  if (!frame.ok()) return err(ErrorKind::Num);
  if (const auto* call = e.as<Expr::Call>()) {
    if (auto rule = lift::lift_spec(call->name)) return lifted_call(*call, *rule, ctx);
    return call_operand(*call, ctx);
  }
  if (const auto* u = e.as<Expr::Unary>()) {
    if (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::Percent) {
      Operand in = eval_array(*u->operand, ctx);
      // A one-cell reference is one element, as in a chain of operators.
      if (const RangeRef* r = in.if_range(); r && r->cell_count() == 1) {
        return apply_unary(u->op, ctx.provider.value(r->top_left()).scalar());
      }
      Operand op = materialize(in, ctx.provider);
      const Value& v = *op.if_value();
      const Array* a = v.if_array();
      if (!a) return apply_unary(u->op, v);
      std::vector<Value> data;
      data.reserve(a->size());
      for (const Value& x : a->data()) data.push_back(apply_unary(u->op, x).into_scalar());
      return make_array(a->rows(), a->cols(), std::move(data));
    }
  }
  if (const auto* b = e.as<Expr::Binary>()) {
    if (b->op <= BinaryOp::Ge) return array_chain(*b, ctx);
  }
  return eval_operand(e, ctx);
}

Operand eval_ref(const Expr& e, const EvalContext& ctx) {
  const auto* call = e.as<Expr::Call>();
  if (!call) return eval_operand(e, ctx);
  Frame frame(ctx);
  if (!frame.ok()) return err(ErrorKind::Num);
  const Function* f = ctx.registry.get(call->name);
  if (!f) return err(ErrorKind::Name);
  return call_function(*f, Args(call->args), ctx);
}

Value eval_scalar(const Expr& e, const EvalContext& ctx) { return scalar(eval_operand(e, ctx), ctx); }

Value scalar(const Operand& op, const EvalContext& ctx) {
  if (const Value* v = op.if_value()) return v->scalar();
  const RangeRef& r = *op.if_range();
  const CellProvider& p = ctx.provider;
  if (r.r0 == r.r1 && r.c0 == r.c1) return cell_value(p, r.sheet, r.r0, r.c0).scalar();
  if (r.c0 == r.c1) {
    if (ctx.cell.row >= r.r0 && ctx.cell.row <= r.r1) {
      return cell_value(p, r.sheet, ctx.cell.row, r.c0).scalar();
    }
  } else if (r.r0 == r.r1) {
    if (ctx.cell.col >= r.c0 && ctx.cell.col <= r.c1) {
      return cell_value(p, r.sheet, r.r0, ctx.cell.col).scalar();
    }
  }
  return Value::from_error(ErrorKind::Value);
}

Value as_array(const Value& v) {
  if (v.is_array()) return v;
  auto a = Array::make(1, 1, {v});
  return Value::from_array(std::move(*a));
}

namespace {

// The rectangle materialize reads: whole columns and rows cut to the used
// range.
RangeRef materialized(RangeRef r, const CellProvider& provider) {
  if (r.is_whole_column() || r.is_whole_row()) {
    const auto used = provider.used_range(r.sheet);
    if (r.is_whole_column()) r.r1 = used ? std::min(used->last_row, LAST_ROW) : 0;
    if (r.is_whole_row()) r.c1 = used ? std::min(used->last_col, LAST_COL) : 0;
    r.r1 = std::max(r.r1, r.r0);
    r.c1 = std::max(r.c1, r.c0);
  }
  return r;
}

// The range read into an array, each element as `fill` gives it from the
// cell's value (empty cells give fill(Empty)).
template <class Fill>
Operand read_range(const RangeRef& r, const CellProvider& provider, Fill&& fill) {
  const std::uint64_t rows = r.row_count(), cols = r.col_count();
  if (!fits_array(rows, cols)) return err(ErrorKind::Num);
  static const Value kEmpty;
  std::vector<Value> data(static_cast<std::size_t>(rows * cols), fill(kEmpty));
  // Only the cells the provider may hold are read; the rest stay Empty.
  CellCoord pos = r.top_left();
  while (auto at = provider.next_stored(r, pos)) {
    if (!r.contains(*at) || *at < pos) break;
    data[(at->row - r.r0) * cols + (at->col - r.c0)] = fill(provider.value(*at).scalar());
    if (at->col < r.c1) {
      pos = CellCoord{r.sheet, at->row, at->col + 1};
    } else if (at->row < r.r1) {
      pos = CellCoord{r.sheet, at->row + 1, r.c0};
    } else {
      break;
    }
  }
  return make_array(rows, cols, std::move(data));
}

}  // namespace

Operand materialize(const Operand& op, const CellProvider& provider) {
  const RangeRef* in = op.if_range();
  if (!in) return op;
  return read_range(materialized(*in, provider), provider, [](const Value& v) { return v; });
}

Value range_value(const RangeRef& range, const EvalContext& ctx) {
  if (range.cell_count() == 1) return ctx.provider.value(range.top_left()).scalar();
  return std::move(*materialize(Operand(range), ctx.provider).if_value());
}

std::expected<RangeRef, ErrorKind> resolve(const Reference& ref, const EvalContext& ctx) {
  if (ref.sheet_end) return std::unexpected(ErrorKind::Value);
  SheetId sheet = ctx.cell.sheet;
  if (ref.sheet) {
    const auto id = ctx.provider.sheet_id(*ref.sheet);
    if (!id) return std::unexpected(ErrorKind::Ref);
    sheet = *id;
  }
  return rectangle_of(ref.kind, sheet);
}

RangeRef rectangle_of(const RangeKind& kind, SheetId sheet) noexcept {
  const auto& s = kind.shape;
  if (const auto* c = std::get_if<RangeKind::Cell>(&s)) {
    return RangeRef(sheet, c->cell.row, c->cell.col, c->cell.row, c->cell.col);
  }
  if (const auto* a = std::get_if<RangeKind::Area>(&s)) {
    return RangeRef(sheet, a->first.row, a->first.col, a->last.row, a->last.col);
  }
  if (const auto* k = std::get_if<RangeKind::Cols>(&s)) {
    return RangeRef(sheet, 0, k->first, LAST_ROW, k->last);
  }
  const auto& w = std::get<RangeKind::Rows>(s);
  return RangeRef(sheet, w.first, 0, w.last, LAST_COL);
}

std::vector<Expr> areas_of(const Expr& e, const CellProvider& provider) {
  std::vector<Expr> out;
  for (const Expr* part : e.union_operands()) {
    const Reference* ref = part->as<Reference>();
    if (!ref || !ref->sheet_end) {
      out.push_back(*part);
      continue;
    }
    const auto names = provider.sheet_span(ref->sheet, *ref->sheet_end);
    if (!names) {
      out.push_back(Expr::error(ErrorKind::Ref));
      continue;
    }
    for (const std::string& name : *names) {
      Reference one{name, std::nullopt, ref->kind};
      out.push_back(Expr::ref(std::move(one)));
    }
  }
  return out;
}

std::optional<Expr> name_definition_at(const Expr& definition, const CellCoord& cell) {
  if ((cell.row == 0 && cell.col == 0) || !has_relative_part(definition)) return std::nullopt;
  return transform::offset_relative_wrapping(definition, cell.row, cell.col);
}

Operand name_operand(std::string_view name, std::optional<SheetId> sheet, const EvalContext& ctx) {
  if (!sheet) {
    StructRef table;
    table.table = std::string(name);
    if (auto r = ctx.provider.structured_ref(table, ctx.cell)) {
      if (!*r) return err(r->error());
      return **r;
    }
  }
  const Expr* def = ctx.provider.defined_name(name, sheet.value_or(ctx.cell.sheet));
  if (!def) return err(ErrorKind::Name);
  if (g_name_depth >= kMaxNameDepth) return err(ErrorKind::Name);
  // Each outermost name use gets a fresh budget; nested uses draw on it.
  if (g_name_depth == 0) g_name_work = 0;
  if (++g_name_work > kNameWorkBudget) return err(ErrorKind::Name);
  const Restore depth(g_name_depth, g_name_depth + 1);
  const std::optional<Expr> adapted = name_definition_at(*def, ctx.cell);
  return eval_array(adapted ? *adapted : *def, ctx);
}

Value lift_element(const Operand& op, std::size_t row, std::size_t col, const CellProvider& provider) {
  static const Value kNA = Value::from_error(ErrorKind::NA);
  if (const Value* v = op.if_value()) {
    const Array* a = v->if_array();
    if (!a) return *v;
    const std::size_t r = a->rows() == 1 ? 0 : row;
    const std::size_t c = a->cols() == 1 ? 0 : col;
    if (r >= a->rows() || c >= a->cols()) return kNA;
    return a->at(r, c);
  }
  const RangeRef& range = *op.if_range();
  const std::uint64_t r = range.row_count() == 1 ? 0 : row;
  const std::uint64_t c = range.col_count() == 1 ? 0 : col;
  if (r >= range.row_count() || c >= range.col_count()) return kNA;
  return provider.value(CellCoord{range.sheet, static_cast<std::uint32_t>(range.r0 + r),
                                  static_cast<std::uint32_t>(range.c0 + c)});
}

namespace {

// evaluate_formula, with the gate (if any) already in place.
Value formula_value(const Expr& e, const EvalContext& ctx) {
  Operand op = eval_array(e, ctx);
  Value v;
  if (const RangeRef* r = op.if_range()) {
    if (r->cell_count() == 1) {
      v = ctx.provider.value(r->top_left()).scalar();
    } else {
      const RangeRef read = materialized(*r, ctx.provider);
      const std::uint64_t rows = read.row_count(), cols = read.col_count();
      if (g_gate && rows * cols >= 2 && fits_array(rows, cols) && !g_gate->check->fits(rows, cols)) {
        g_gate->refused = std::pair{rows, cols};
        return Value::from_error(ErrorKind::Spill);
      }
      // Empty cells are read as the 0 they become below, so that a large
      // read is not copied a second time.
      Operand read_op = read_range(read, ctx.provider, [](const Value& x) {
        return x.is_empty() ? Value::number(0) : x;
      });
      v = std::move(*read_op.if_value());
    }
  } else {
    v = std::move(*op.if_value());
  }
  if (v.is_empty()) return Value::number(0);
  const Array* a = v.if_array();
  if (!a) return v;
  if (a->empty()) return Value::from_error(ErrorKind::Calc);
  if (a->size() == 1) {
    Value one = a->at(0, 0);
    return one.is_empty() ? Value::number(0) : one;
  }
  bool has_empty = false;
  for (const Value& x : a->data()) has_empty = has_empty || x.is_empty();
  if (!has_empty) return v;
  std::vector<Value> data;
  data.reserve(a->size());
  for (const Value& x : a->data()) data.push_back(x.is_empty() ? Value::number(0) : x);
  return make_array(a->rows(), a->cols(), std::move(data));
}

}  // namespace

Value evaluate_formula(const Expr& e, const EvalContext& ctx) {
  // An unchecked evaluation inside a checked one (a name evaluated for a
  // tool, say) must not answer for the outer formula.
  const Restore<ShapeGate*> gate(g_gate, nullptr);
  return guarded([&] { return formula_value(e, ctx); });
}

FormulaResult evaluate_formula(const Expr& e, const EvalContext& ctx,
                               const ResultShapeCheck& check) {
  ShapeGate gate;
  gate.check = &check;
  if (const auto* call = e.as<Expr::Call>()) {
    gate.args = call->args.data();
    gate.arg_count = call->args.size();
  }
  FormulaResult out;
  {
    const Restore<ShapeGate*> open(g_gate, &gate);
    out.value = guarded([&] { return formula_value(e, ctx); });
  }
  out.refused = gate.refused;
  return out;
}

namespace {

// The kept computation of a call of one of the registry's built-in range
// aggregates on one reference to the formula's own sheet, else none.
std::optional<range_memo::Kind> shared_aggregate(const Expr::Call& call, const FunctionRegistry& registry) {
  if (call.args.size() != 1) return std::nullopt;
  const Reference* r = call.args[0].as<Reference>();
  if (!r || r->sheet || r->sheet_end) return std::nullopt;
  const std::optional<range_memo::Kind> kind = functions::math::kept_range_kind(call.name);
  if (!kind || !functions::math::is_builtin(registry.get(call.name), call.name)) return std::nullopt;
  return kind;
}

// Whether the tree is of the shape simple_formula_value takes (with a
// registry: or the steps admit); `nodes` counts down the steps it may
// still have (an aggregate takes two), `shared` tells of an aggregate.
bool simple_shape(const Expr& e, int& nodes, const FunctionRegistry* registry, bool& shared) {
  if (--nodes < 0) return false;
  if (e.is<Expr::Number>()) return true;
  if (const auto* r = e.as<Reference>()) {
    return !r->sheet && std::holds_alternative<RangeKind::Cell>(r->kind.shape);
  }
  if (const auto* u = e.as<Expr::Unary>()) {
    return (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::Percent) &&
           simple_shape(*u->operand, nodes, registry, shared);
  }
  if (const auto* b = e.as<Expr::Binary>()) {
    return b->op <= BinaryOp::Ge && simple_shape(*b->left, nodes, registry, shared) &&
           simple_shape(*b->right, nodes, registry, shared);
  }
  if (const auto* call = e.as<Expr::Call>()) {
    if (!registry || !shared_aggregate(*call, *registry) || --nodes < 0) return false;
    shared = true;
    return true;
  }
  return false;
}

bool simple_shape(const Expr& e, int& nodes) {
  bool shared = false;
  return simple_shape(e, nodes, nullptr, shared);
}

const Value& simple_cell(const Reference& r, const EvalContext& ctx) {
  const CellRef& c = std::get<RangeKind::Cell>(r.kind.shape).cell;
  return ctx.provider.value(CellCoord{ctx.cell.sheet, c.row, c.col}).scalar();
}

Value simple_value(const Expr& e, const EvalContext& ctx);

// The operand's value: a cell's own value read in place, anything else
// computed into `tmp`.
const Value& simple_operand(const Expr& e, const EvalContext& ctx, Value& tmp) {
  if (const auto* r = e.as<Reference>()) return simple_cell(*r, ctx);
  tmp = simple_value(e, ctx);
  return tmp;
}

// The general path's reading of these shapes: every operand is one element,
// so a chain combines scalars left to right (apply_binary), a sign applies
// to the scalar (apply_unary), and cells are read left to right.
Value simple_value(const Expr& e, const EvalContext& ctx) {
  if (const auto* n = e.as<Expr::Number>()) return Value::number(n->value);
  if (const auto* r = e.as<Reference>()) return simple_cell(*r, ctx);
  if (const auto* u = e.as<Expr::Unary>()) {
    Value tmp;
    return apply_unary(u->op, simple_operand(*u->operand, ctx, tmp));
  }
  const auto& b = *e.as<Expr::Binary>();
  Value lt, rt;
  const Value& l = simple_operand(*b.left, ctx, lt);
  const Value& r = simple_operand(*b.right, ctx, rt);
  const double* x = l.if_number();
  const double* y = r.if_number();
  if (x && y) {
    switch (b.op) {
      case BinaryOp::Add: return Value::number(*x + *y);
      case BinaryOp::Sub: return Value::number(*x - *y);
      case BinaryOp::Mul: return Value::number(*x * *y);
      case BinaryOp::Div:
        if (*y == 0) return Value::from_error(ErrorKind::Div0);
        return Value::number(*x / *y);
      default: break;
    }
  }
  return apply_binary(b.op, l, r);
}

}  // namespace

std::optional<Value> simple_formula_value(const Expr& e, const EvalContext& ctx) {
  if (g_eval_depth != 0 || ctx.limits.work_budget < std::uint64_t{2} * kSimpleNodes) {
    return std::nullopt;
  }
  int nodes = kSimpleNodes;
  if (!simple_shape(e, nodes)) return std::nullopt;
  return guarded([&] {
    Value v = simple_value(e, ctx);
    if (v.is_empty()) return Value::number(0);
    return v;
  });
}

namespace {

// The steps of a tree simple_shape admitted, operands before operators:
// the order in which simple_value reads and combines them (and the general
// path calls an aggregate).
void emit_steps(const Expr& e, SimpleStep*& out) {
  SimpleStep& s = *out;
  if (const auto* call = e.as<Expr::Call>()) {
    const RangeRef range = rectangle_of(call->args[0].as<Reference>()->kind, SheetId{0});
    s.kind = SimpleStep::Kind::RangeEnd;
    s.cell = {range.r1, range.c1};
    SimpleStep& agg = *++out;
    agg.kind = SimpleStep::Kind::Aggregate;
    // simple_shape made sure the call is of the registry's own built-in.
    agg.op = static_cast<std::uint8_t>(*functions::math::kept_range_kind(call->name));
    agg.cell = {range.r0, range.c0};
  } else if (const auto* n = e.as<Expr::Number>()) {
    s.kind = SimpleStep::Kind::Number;
    s.number = n->value;
  } else if (const auto* r = e.as<Reference>()) {
    const CellRef& c = std::get<RangeKind::Cell>(r->kind.shape).cell;
    s.kind = SimpleStep::Kind::Cell;
    s.cell = {c.row, c.col};
    s.flags = SimpleStep::relative_flags(c.row_abs, c.col_abs);
  } else if (const auto* u = e.as<Expr::Unary>()) {
    emit_steps(*u->operand, out);
    SimpleStep& op = *out;
    op.kind = SimpleStep::Kind::Unary;
    op.op = static_cast<std::uint8_t>(u->op);
  } else {
    const auto& b = *e.as<Expr::Binary>();
    emit_steps(*b.left, out);
    emit_steps(*b.right, out);
    SimpleStep& op = *out;
    op.kind = SimpleStep::Kind::Binary;
    op.op = static_cast<std::uint8_t>(b.op);
  }
  ++out;
}

// One operand on the run's stack: a plain number, or a value (a cell's own,
// read in place, or an operator's result held in the stack's slot).
struct StackItem {
  double number;
  const Value* value;  // null for a plain number
};

// The non-number results of a run, one slot per stack place, built only
// when a run needs them (most runs are numbers throughout).
class HeldValues {
 public:
  HeldValues() = default;
  HeldValues(const HeldValues&) = delete;
  HeldValues& operator=(const HeldValues&) = delete;
  ~HeldValues() {
    for (std::uint32_t live = live_; live != 0; live &= live - 1) {
      at(static_cast<std::size_t>(std::countr_zero(live)))->~Value();
    }
  }
  const Value& put(std::size_t i, Value v) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (live_ & bit) return *at(i) = std::move(v);
    ::new (static_cast<void*>(raw_[i])) Value(std::move(v));
    live_ |= bit;
    return *at(i);
  }

 private:
  Value* at(std::size_t i) noexcept { return std::launder(reinterpret_cast<Value*>(raw_[i])); }
  alignas(Value) unsigned char raw_[kSimpleNodes][sizeof(Value)];
  std::uint32_t live_ = 0;
};

}  // namespace

namespace {

// The number of steps of a tree simple_shape admits, else 0.
std::size_t step_count(const Expr& tree, const FunctionRegistry* registry, bool& shared) {
  int nodes = kSimpleNodes;
  if (!simple_shape(tree, nodes, registry, shared)) return 0;
  return static_cast<std::size_t>(kSimpleNodes - nodes) + (shared ? 1 : 0);
}

}  // namespace

std::span<const SimpleStep> SimpleProgram::of(const Expr& tree) {
  if (state_ != State::Unknown) return steps();
  return look(tree, nullptr);
}

std::span<const SimpleStep> SimpleProgram::of(const Expr& tree, const FunctionRegistry& registry) {
  if (state_ != State::Unknown) return steps();
  return look(tree, &registry);
}

std::span<const SimpleStep> SimpleProgram::look(const Expr& tree, const FunctionRegistry* registry) {
  release();
  bool shared = false;
  const std::size_t count = step_count(tree, registry, shared);
  if (count == 0) {
    state_ = State::Other;
    return {};
  }
  SimpleStep* out = room_.local;
  if (count > kInlineSteps) {
    room_.heap = new SimpleStep[count];
    out = room_.heap;
  } else {
    for (SimpleStep& s : room_.local) s = SimpleStep{};
  }
  size_ = static_cast<std::uint8_t>(count);
  if (shared) (out++)->kind = SimpleStep::Kind::Shared;
  emit_steps(tree, out);
  state_ = State::Simple;
  return steps();
}

std::optional<Value> run_simple_program(std::span<const SimpleStep> steps, std::uint32_t base_row,
                                        std::uint32_t base_col, const EvalContext& ctx) {
  if (steps.empty() || g_eval_depth != 0 ||
      ctx.limits.work_budget < std::uint64_t{2} * kSimpleNodes) {
    return std::nullopt;
  }
  return guarded([&]() -> std::optional<Value> {
    // At most kSimpleNodes steps, so never deeper than that.
    std::array<StackItem, kSimpleNodes> stack;
    HeldValues held;
    std::size_t top = 0;
    // An operator's result: a number stays plain, as simple_value's test
    // for two numbers sees it; anything else is held in the place's slot.
    auto put = [&](std::size_t at, Value v) {
      if (const double* d = v.if_number()) {
        stack[at] = StackItem{*d, nullptr};
      } else {
        stack[at] = StackItem{0, &held.put(at, std::move(v))};
      }
    };
    auto as_value = [](const StackItem& it, Value& tmp) -> const Value& {
      if (it.value) return *it.value;
      tmp = Value::number(it.number);
      return tmp;
    };
    std::uint32_t end_row = 0, end_col = 0;
    for (const SimpleStep& s : steps) {
      switch (s.kind) {
        case SimpleStep::Kind::Number:
          stack[top++] = StackItem{s.number, nullptr};
          break;
        case SimpleStep::Kind::Shared:
          // Only the first step, before any read: the general path runs
          // where no results are shared.
          if (!range_memo::open()) return std::nullopt;
          break;
        case SimpleStep::Kind::RangeEnd:
          end_row = s.cell.row;
          end_col = s.cell.col;
          break;
        case SimpleStep::Kind::Aggregate: {
          const RangeRef range(ctx.cell.sheet, s.cell.row, s.cell.col, end_row, end_col);
          Value v = functions::math::fold_kept_range(static_cast<range_memo::Kind>(s.op), range,
                                                     ctx.provider);
          put(top++, std::move(v));
          break;
        }
        case SimpleStep::Kind::Cell: {
          const Value& v =
              ctx.provider.value(CellCoord{ctx.cell.sheet, s.row_at(base_row), s.col_at(base_col)})
                  .scalar();
          if (const double* d = v.if_number()) {
            stack[top++] = StackItem{*d, nullptr};
          } else {
            stack[top++] = StackItem{0, &v};
          }
          break;
        }
        case SimpleStep::Kind::Unary: {
          Value tmp;
          put(top - 1, apply_unary(static_cast<UnaryOp>(s.op), as_value(stack[top - 1], tmp)));
          break;
        }
        case SimpleStep::Kind::Binary: {
          const StackItem r = stack[--top];
          StackItem& l = stack[top - 1];
          const auto op = static_cast<BinaryOp>(s.op);
          if (!l.value && !r.value && op <= BinaryOp::Div) {
            if (op == BinaryOp::Add) {
              l.number += r.number;
            } else if (op == BinaryOp::Sub) {
              l.number -= r.number;
            } else if (op == BinaryOp::Mul) {
              l.number *= r.number;
            } else if (r.number == 0) {
              put(top - 1, Value::from_error(ErrorKind::Div0));
            } else {
              l.number /= r.number;
            }
            // As Value::number in simple_value: a result that is not finite
            // is "#NUM!" from here on.
            if (!std::isfinite(l.number)) put(top - 1, Value::number(l.number));
            break;
          }
          Value lt, rt;
          put(top - 1, apply_binary(op, as_value(l, lt), as_value(r, rt)));
          break;
        }
      }
    }
    const StackItem& result = stack[0];
    if (!result.value) return Value::number(result.number);
    if (result.value->is_empty()) return Value::number(0);
    return *result.value;
  });
}

bool result_shape_admitted(std::span<const Expr> args, std::uint64_t rows, std::uint64_t cols) {
  ShapeGate* gate = g_gate;
  if (!gate || !gate->open || !gate->args || args.data() != gate->args ||
      args.size() != gate->arg_count || gate->refused) {
    return true;
  }
  if (rows * cols < 2 || !fits_array(rows, cols) || gate->check->fits(rows, cols)) return true;
  gate->refused = std::pair{rows, cols};
  return false;
}

Value evaluate_legacy_formula(const Expr& e, const EvalContext& ctx) {
  ShapeGate* const outer = g_gate;
  g_gate = nullptr;
  const Operand op = eval_array(e, ctx);
  g_gate = outer;
  Value v = scalar(op, ctx);
  if (v.is_empty()) return Value::number(0);
  return v;
}

Value evaluate_legacy_array(const Expr& e, const EvalContext& ctx, std::uint32_t rows,
                            std::uint32_t cols) {
  const std::uint64_t cells = std::uint64_t{rows} * cols;
  if (rows == 0 || cols == 0 || cells > kMaxArrayElements) return Value::from_error(ErrorKind::Num);
  ShapeGate* const outer = g_gate;
  g_gate = nullptr;
  const Operand op = eval_array(e, ctx);
  g_gate = outer;
  const Value v = op.if_range() ? range_value(*op.if_range(), ctx) : *op.if_value();
  const Array* a = v.if_array();
  auto element = [&](std::uint32_t i, std::uint32_t j) -> Value {
    Value x;
    if (!a) {
      x = v;
    } else {
      const std::size_t r = a->rows() == 1 ? 0 : i;
      const std::size_t c = a->cols() == 1 ? 0 : j;
      if (r >= a->rows() || c >= a->cols()) return Value::from_error(ErrorKind::NA);
      x = a->at(r, c);
    }
    if (x.is_empty()) return Value::number(0);
    return x;
  };
  if (cells == 1) return element(0, 0);
  std::vector<Value> out;
  out.reserve(static_cast<std::size_t>(cells));
  for (std::uint32_t i = 0; i < rows; ++i) {
    for (std::uint32_t j = 0; j < cols; ++j) out.push_back(element(i, j));
  }
  auto built = Array::make(rows, cols, std::move(out));
  if (!built) return Value::from_error(ErrorKind::Num);
  return Value::from_array(std::move(*built));
}

Value evaluate(const Expr& e, const EvalContext& ctx) {
  return guarded([&] {
    Value v = scalar(eval_operand(e, ctx), ctx);
    if (v.is_empty()) return Value::number(0);
    return v;
  });
}

}  // namespace engine_formula::eval

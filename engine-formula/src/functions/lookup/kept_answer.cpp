// Whether an exact lookup keeps its answer across the change of one table
// cell. The searched line of an exact lookup answers with the first element
// the lookup value stops at; a cell that stopped it neither before nor
// after leaves that first element where it was, and a cell of another line
// matters only on the answered line at the position found.
#include "functions/lookup/kept_answer.h"

#include <optional>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/lookup/search.h"
#include "engine_formula/functions/registry.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace {

enum class Shape : std::uint8_t { VLookup, HLookup, Match };

std::optional<double> literal_number(const Expr& e) {
  if (const auto* n = e.as<Expr::Number>()) return n->value;
  return std::nullopt;
}

// FALSE or 0 written as such: the exact search.
bool literal_exact(const Expr& e) {
  if (const auto* b = e.as<Expr::Bool>()) return !b->value;
  const std::optional<double> n = literal_number(e);
  return n && *n == 0;
}

// The lookup value as the function reads it, when it is a literal or one
// cell other than the changed one.
std::optional<Value> lookup_value(const Expr& e, const EvalContext& ctx, const CellCoord& changed) {
  if (const auto* n = e.as<Expr::Number>()) return Value::number(n->value);
  if (const auto* t = e.as<Expr::Text>()) return Value::from_text(t->value);
  if (const auto* b = e.as<Expr::Bool>()) return Value::from_bool(b->value);
  const Reference* ref = e.as<Reference>();
  if (!ref || !std::holds_alternative<RangeKind::Cell>(ref->kind.shape)) return std::nullopt;
  const auto at = eval::resolve(*ref, ctx);
  if (!at) return std::nullopt;
  const CellCoord cell{at->sheet, at->r0, at->c0};
  if (cell == changed) return std::nullopt;
  return ctx.provider.value(cell);
}

}  // namespace

bool keeps_answer(const Expr& formula, const EvalContext& ctx, const CellChange& change) {
  const auto* call = formula.as<Expr::Call>();
  if (!call) return false;
  Shape shape;
  if (call->name == "VLOOKUP") {
    shape = Shape::VLookup;
  } else if (call->name == "HLOOKUP") {
    shape = Shape::HLookup;
  } else if (call->name == "MATCH") {
    shape = Shape::Match;
  } else {
    return false;
  }
  const std::vector<Expr>& args = call->args;
  if (shape == Shape::Match ? args.size() != 3 : args.size() != 4) return false;
  if (!literal_exact(args.back())) return false;
  if (!is_builtin(ctx.registry.get(call->name), call->name)) return false;

  const Reference* table_ref = args[1].as<Reference>();
  if (!table_ref || table_ref->sheet_end) return false;
  const auto table = eval::resolve(*table_ref, ctx);
  if (!table || !table->contains(change.cell) || table->contains(ctx.cell)) return false;

  const std::optional<Value> raw = lookup_value(args[0], ctx, change.cell);
  if (!raw) return false;
  // An error as the lookup value is the answer, whatever the table holds.
  if (raw->is_error()) return true;
  const Value needle = util::prepare_needle(*raw);
  auto stops = [&](const Value& v) { return util::exact_hit(needle, v); };

  if (shape == Shape::Match) {
    // Only a row or a column is searched.
    if (table->row_count() != 1 && table->col_count() != 1) return false;
    return !stops(change.was) && !stops(change.now);
  }

  const std::optional<double> n = literal_number(args[2]);
  if (!n) return false;
  const std::int64_t index = truncate(*n);
  const bool by_rows = shape == Shape::VLookup;
  const std::uint64_t across = by_rows ? table->col_count() : table->row_count();
  if (index < 1 || static_cast<std::uint64_t>(index) > across) return false;
  // Along the searched line, the position; across it, the line.
  const std::uint32_t line = by_rows ? change.cell.col - table->c0 : change.cell.row - table->r0;
  const std::uint64_t pos = by_rows ? change.cell.row - table->r0 : change.cell.col - table->c0;
  if (line == 0) return !stops(change.was) && !stops(change.now);
  if (line != static_cast<std::uint64_t>(index - 1)) return true;
  // The answered line: the searched one did not change, so the position
  // found now is the one found before.
  const util::Table t(RangeArg(RangeArg::Range{*table, &ctx.provider}));
  const util::Orientation o = by_rows ? util::Orientation::ByRows : util::Orientation::ByColumns;
  const auto found = util::find(needle, by_rows ? t.rows() : t.cols(), t, util::FindMode::Exact, o);
  return !found || *found != pos;
}

}  // namespace engine_formula::functions::lookup

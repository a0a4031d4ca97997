// Whether an exact lookup keeps its answer across the change of one table
// cell. The searched line of an exact lookup answers with the first element
// the lookup value stops at; a cell that stopped it neither before nor
// after leaves that first element where it was, and a cell of another line
// matters only on the answered line at the position found.
#include "functions/lookup/kept_answer.h"

#include <algorithm>
#include <iterator>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/search.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace {

constexpr std::string_view kNames[] = {"VLOOKUP", "HLOOKUP", "MATCH"};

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

}  // namespace

KeptAnswers::KeptAnswers(const FunctionRegistry& registry) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    builtin_[i] = is_builtin(registry.get(kNames[i]), kNames[i]);
  }
}

bool KeptAnswers::names_a_lookup(const Expr& formula) noexcept {
  const auto* call = formula.as<Expr::Call>();
  return call && std::find(std::begin(kNames), std::end(kNames), call->name) != std::end(kNames);
}

std::optional<ExactLookup> KeptAnswers::shape_of(const Expr& formula,
                                                 const EvalContext& ctx) const {
  const auto* call = formula.as<Expr::Call>();
  if (!call) return std::nullopt;
  std::size_t which = 0;
  while (which < std::size(kNames) && call->name != kNames[which]) ++which;
  if (which == std::size(kNames) || !builtin_[which]) return std::nullopt;
  ExactLookup out;
  out.kind = static_cast<ExactLookup::Kind>(which);
  const std::vector<Expr>& args = call->args;
  if (args.size() != (out.kind == ExactLookup::Kind::Match ? 3u : 4u)) return std::nullopt;
  if (!literal_exact(args.back())) return std::nullopt;

  const Reference* table_ref = args[1].as<Reference>();
  if (!table_ref || table_ref->sheet_end) return std::nullopt;
  const auto table = eval::resolve(*table_ref, ctx);
  if (!table) return std::nullopt;
  out.table = *table;

  if (out.kind == ExactLookup::Kind::Match) {
    // Only a row or a column is searched.
    if (table->row_count() != 1 && table->col_count() != 1) return std::nullopt;
  } else {
    const std::optional<double> n = literal_number(args[2]);
    if (!n) return std::nullopt;
    const std::int64_t index = truncate(*n);
    const std::uint64_t across =
        out.kind == ExactLookup::Kind::VLookup ? table->col_count() : table->row_count();
    if (index < 1 || static_cast<std::uint64_t>(index) > across) return std::nullopt;
    out.answered = static_cast<std::uint32_t>(index - 1);
  }

  const Expr& needle = args[0];
  if (const auto* n = needle.as<Expr::Number>()) {
    out.literal = Value::number(n->value);
  } else if (const auto* t = needle.as<Expr::Text>()) {
    out.literal = Value::from_text(t->value);
  } else if (const auto* b = needle.as<Expr::Bool>()) {
    out.literal = Value::from_bool(b->value);
  } else {
    const Reference* ref = needle.as<Reference>();
    if (!ref || !std::holds_alternative<RangeKind::Cell>(ref->kind.shape)) return std::nullopt;
    const auto at = eval::resolve(*ref, ctx);
    if (!at) return std::nullopt;
    out.needle_cell = CellCoord{at->sheet, at->r0, at->c0};
  }
  return out;
}

bool KeptAnswers::keeps(const ExactLookup& lookup, const Value& raw, const CellCoord& formula_cell,
                        const CellProvider& provider, const CellChange& change) {
  const RangeRef& table = lookup.table;
  if (!table.contains(change.cell) || table.contains(formula_cell)) return false;
  if (lookup.needle_cell && *lookup.needle_cell == change.cell) return false;
  // An error as the lookup value is the answer, whatever the table holds.
  if (raw.is_error()) return true;
  // As util::prepare_needle, without the copy.
  static const Value kZero = Value::number(0);
  const Value& scalar = raw.scalar();
  const Value& needle = scalar.is_empty() ? kZero : scalar;
  auto stops = [&](const Value& v) { return util::exact_hit(needle, v); };

  if (lookup.kind == ExactLookup::Kind::Match) return !stops(change.was) && !stops(change.now);

  const bool by_rows = lookup.kind == ExactLookup::Kind::VLookup;
  // Across the searched line, the line; along it, the position.
  const std::uint32_t line = by_rows ? change.cell.col - table.c0 : change.cell.row - table.r0;
  const std::uint64_t pos = by_rows ? change.cell.row - table.r0 : change.cell.col - table.c0;
  if (line == 0) return !stops(change.was) && !stops(change.now);
  if (line != lookup.answered) return true;
  // The answered line: the searched one did not change, so the position
  // found now is the one found before.
  const util::Table t(RangeArg(RangeArg::Range{table, &provider}));
  const util::Orientation o = by_rows ? util::Orientation::ByRows : util::Orientation::ByColumns;
  const auto found = util::find(needle, by_rows ? t.rows() : t.cols(), t, util::FindMode::Exact, o);
  return !found || *found != pos;
}

}  // namespace engine_formula::functions::lookup

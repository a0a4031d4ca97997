// Structured-reference rewrites after table and column changes. Names are
// compared as table names are everywhere: by their full lower-case mapping.
#include "engine_formula/parser/structured_rewrite.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace engine_formula::structured {
namespace {

bool is_deleted(const std::vector<std::string>& deleted, std::string_view name) {
  return std::any_of(deleted.begin(), deleted.end(),
                     [&](const std::string& d) { return same(d, name); });
}

// Gives the place of the column in the table's order, which is what lets a column range be walked
// from end to end.
std::optional<std::size_t> position(const TableDef& table, std::string_view name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (same(table.columns[i], name)) return i;
  return std::nullopt;
}

}  // namespace

// The returned function owns its copies of both names, so it may outlive this call. It answers
// nullopt for nodes it does not concern.
transform::NodeRewrite rename_table_rewrite(std::string old_name, std::string new_name) {
  return [old_name = std::move(old_name), new_name = std::move(new_name)](
             const Expr& node, const CellCoord&) -> std::optional<Expr> {
    // A table can also be referred to by its bare name, which is a Name node and not a structured
    // reference.
    if (const auto* n = node.as<Expr::Name>()) {
      if (same(n->name, old_name)) return Expr::name(new_name);
      return std::nullopt;
    }
    if (const auto* s = node.as<Expr::StructuredRef>()) {
      // A reference that omits the table has no name to replace.
      if (!s->table || !same(*s->table, old_name)) return std::nullopt;
      StructRef out = *s;
      out.table = new_name;
      return Expr(std::move(out));
    }
    return std::nullopt;
  };
}

transform::NodeRewrite rename_column_rewrite(TableDef table, std::string old_name,
                                             std::string new_name) {
  return [table = std::move(table), old_name = std::move(old_name),
          new_name = std::move(new_name)](const Expr& node,
                                          const CellCoord& at) -> std::optional<Expr> {
    const auto* s = node.as<Expr::StructuredRef>();
    // The cell holding the formula is passed along because the table decides with it whether the
    // reference is its own.
    if (!s || !s->column_ || !table.is_referenced_by(*s, at)) return std::nullopt;
    StructRef out = *s;
    bool changed = false;
    if (same(*out.column_, old_name)) {
      out.column_ = new_name;
      changed = true;
    }
    // Both ends are tested independently, as a range may start and end at the renamed column.
    if (out.column_end && same(*out.column_end, old_name)) {
      out.column_end = new_name;
      changed = true;
    }
    if (!changed) return std::nullopt;
    return Expr(std::move(out));
  };
}

// The table must still list the deleted columns in their old order, since the ends of a range are
// looked up in it. With columns A, B, C, D and B deleted, a range B to D becomes C to D, and
// deleting C as well leaves only D.
transform::NodeRewrite delete_columns_rewrite(TableDef table, std::vector<std::string> deleted) {
  return [table = std::move(table), deleted = std::move(deleted)](
             const Expr& node, const CellCoord& at) -> std::optional<Expr> {
    const auto* s = node.as<Expr::StructuredRef>();
    if (!s || !s->column_ || !table.is_referenced_by(*s, at)) return std::nullopt;
    if (!s->column_end) {
      if (is_deleted(deleted, *s->column_)) return Expr::error(ErrorKind::Ref);
      return std::nullopt;
    }
    // A range whose two ends both survive needs no change, even if columns between them go,
    // because it names only its ends.
    if (!is_deleted(deleted, *s->column_) && !is_deleted(deleted, *s->column_end))
      return std::nullopt;
    const auto first = position(table, *s->column_);
    const auto last = position(table, *s->column_end);
    if (!first || !last) return Expr::error(ErrorKind::Ref);
    const std::size_t lo = std::min(*first, *last);
    const std::size_t hi = std::max(*first, *last);
    std::vector<const std::string*> survivors;
    for (std::size_t i = lo; i <= hi; ++i)
      if (!is_deleted(deleted, table.columns[i])) survivors.push_back(&table.columns[i]);
    if (survivors.empty()) return Expr::error(ErrorKind::Ref);
    StructRef out = *s;
    // The direction in which the range was written is kept: D to B becomes D to C, not C to D.
    const bool right_to_left = *first > *last;
    out.column_ = right_to_left ? *survivors.back() : *survivors.front();
    // A single survivor is written as a plain column reference, so the old end name must be
    // cleared.
    if (survivors.size() == 1)
      out.column_end.reset();
    else
      out.column_end = right_to_left ? *survivors.front() : *survivors.back();
    return Expr(std::move(out));
  };
}

}  // namespace engine_formula::structured

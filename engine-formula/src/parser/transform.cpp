// Reference rewriting: the per-reference rules and the tree walks that apply
// them. Walks use explicit stacks (trees may be 100,000 levels deep) and every
// offset is added with checks, since offsets come from requests.
#include "engine_formula/parser/transform.h"

#include <limits>
#include <utility>
#include <vector>

#include "engine_formula/value/text.h"

namespace engine_formula::transform {
namespace {

using Cell = RangeKind::Cell;
using Area = RangeKind::Area;
using Cols = RangeKind::Cols;
using Rows = RangeKind::Rows;

// v + d when it lands in 0..last, else none; never overflows.
std::optional<std::uint32_t> add_checked(std::uint32_t v, std::int64_t d, std::uint32_t last) {
  const std::int64_t base = v;
  if (d > 0 && d > std::numeric_limits<std::int64_t>::max() - base) return std::nullopt;
  const std::int64_t r = base + d;
  if (r < 0 || r > static_cast<std::int64_t>(last)) return std::nullopt;
  return static_cast<std::uint32_t>(r);
}

std::uint32_t add_wrapping(std::uint32_t v, std::uint32_t d, std::uint32_t modulus) {
  return static_cast<std::uint32_t>((std::uint64_t{v} + d) % modulus);
}

// Puts the corners in order per axis, each flag travelling with its value.
Area ordered(Area a) {
  if (a.first.col > a.last.col) {
    std::swap(a.first.col, a.last.col);
    std::swap(a.first.col_abs, a.last.col_abs);
  }
  if (a.first.row > a.last.row) {
    std::swap(a.first.row, a.last.row);
    std::swap(a.first.row_abs, a.last.row_abs);
  }
  return a;
}

template <class Span>
Span ordered_span(Span s) {
  if (s.first > s.last) {
    std::swap(s.first, s.last);
    std::swap(s.first_abs, s.last_abs);
  }
  return s;
}

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

Reference with_kind(const Reference& ref, RangeKind kind) {
  Reference out = ref;
  out.kind = std::move(kind);
  return out;
}

bool is_all_absolute(const RangeKind& kind) {
  return std::visit(Overload{
                        [](const Cell& c) { return c.cell.col_abs && c.cell.row_abs; },
                        [](const Area& a) {
                          return a.first.col_abs && a.first.row_abs && a.last.col_abs &&
                                 a.last.row_abs;
                        },
                        [](const Cols& c) { return c.first_abs && c.last_abs; },
                        [](const Rows& r) { return r.first_abs && r.last_abs; },
                    },
                    kind.shape);
}

}  // namespace

Expr map_references(const Expr& e, const ReferenceMap& map) {
  Expr out = e;
  ast::for_each_node(out, [&](Expr& node) {
    if (const Reference* ref = node.as<Reference>()) {
      std::optional<Reference> mapped = map(*ref);
      node = mapped ? Expr(std::move(*mapped)) : Expr::error(ErrorKind::Ref);
    }
  });
  return out;
}

namespace {

// What the reference rule asks of an edit: a single edit, perhaps inside a
// band, and many blocks of whole lines answer alike.
bool has_band(const CellShift& shift) { return shift.band.has_value(); }
bool has_band(const LineEdits&) { return false; }
bool edits_rows(const CellShift& shift) { return shift.op.is_row_kind(); }
bool edits_rows(const LineEdits& lines) { return lines.is_row_kind(); }
bool edits_cols(const CellShift& shift) { return shift.op.is_col_kind(); }
bool edits_cols(const LineEdits& lines) { return lines.is_col_kind(); }
std::optional<std::pair<std::uint32_t, std::uint32_t>> moved_interval(const CellShift& shift, std::uint32_t first,
                                                                      std::uint32_t last) {
  return shift.op.map_interval(first, last);
}
std::optional<std::pair<std::uint32_t, std::uint32_t>> moved_interval(const LineEdits& lines, std::uint32_t first,
                                                                      std::uint32_t last) {
  return lines.map_interval(first, last);
}

template <class Shift>
std::optional<Reference> shift_reference_by(const Reference& ref, std::string_view formula_sheet,
                                            std::string_view edited_sheet, const Shift& shift) {
  if (ref.sheet_end) return ref;
  const std::string_view target = ref.sheet ? std::string_view(*ref.sheet) : formula_sheet;
  if (!value::name_eq(target, edited_sheet)) return ref;
  return std::visit(
      Overload{
          [&](const Cell& c) -> std::optional<Reference> {
            const auto moved = shift.map_cell(c.cell.row, c.cell.col);
            if (!moved) return std::nullopt;
            CellRef cell = c.cell;
            cell.row = moved->first;
            cell.col = moved->second;
            return with_kind(ref, Cell{cell});
          },
          [&](const Area& raw) -> std::optional<Reference> {
            Area a = ordered(raw);
            const CellRect rect{a.first.row, a.first.col, a.last.row, a.last.col};
            const auto moved = shift.map_rect(rect);
            if (!moved) return std::nullopt;
            if (*moved == rect) return ref;
            a.first.row = moved->r0;
            a.first.col = moved->c0;
            a.last.row = moved->r1;
            a.last.col = moved->c1;
            return with_kind(ref, a);
          },
          [&](const Cols& raw) -> std::optional<Reference> {
            if (!edits_cols(shift) || has_band(shift)) return ref;
            Cols c = ordered_span(raw);
            const auto moved = moved_interval(shift, c.first, c.last);
            if (!moved) return std::nullopt;
            c.first = moved->first;
            c.last = moved->second;
            return with_kind(ref, c);
          },
          [&](const Rows& raw) -> std::optional<Reference> {
            if (!edits_rows(shift) || has_band(shift)) return ref;
            Rows r = ordered_span(raw);
            const auto moved = moved_interval(shift, r.first, r.last);
            if (!moved) return std::nullopt;
            r.first = moved->first;
            r.last = moved->second;
            return with_kind(ref, r);
          },
      },
      ref.kind.shape);
}

}  // namespace

std::optional<Reference> shift_reference(const Reference& ref, std::string_view formula_sheet,
                                         std::string_view edited_sheet, const CellShift& shift) {
  return shift_reference_by(ref, formula_sheet, edited_sheet, shift);
}

std::optional<Reference> shift_reference(const Reference& ref, std::string_view formula_sheet,
                                         std::string_view edited_sheet, const LineEdits& lines) {
  return shift_reference_by(ref, formula_sheet, edited_sheet, lines);
}

Expr adjust_references_shift(const Expr& e, std::string_view formula_sheet,
                             std::string_view edited_sheet, const LineEdits& lines) {
  return map_references(e, [&](const Reference& r) {
    return shift_reference(r, formula_sheet, edited_sheet, lines);
  });
}

Expr adjust_references_shift(const Expr& e, std::string_view formula_sheet,
                             std::string_view edited_sheet, const CellShift& shift) {
  return map_references(e, [&](const Reference& r) {
    return shift_reference(r, formula_sheet, edited_sheet, shift);
  });
}

std::optional<Reference> offset_reference(const Reference& ref, std::int64_t drow,
                                          std::int64_t dcol) {
  const auto move_cell = [&](CellRef c) -> std::optional<CellRef> {
    if (!c.row_abs) {
      const auto r = add_checked(c.row, drow, LAST_ROW);
      if (!r) return std::nullopt;
      c.row = *r;
    }
    if (!c.col_abs) {
      const auto k = add_checked(c.col, dcol, LAST_COL);
      if (!k) return std::nullopt;
      c.col = *k;
    }
    return c;
  };
  const auto move_span = [](auto s, std::int64_t d, std::uint32_t last) -> std::optional<decltype(s)> {
    if (!s.first_abs) {
      const auto v = add_checked(s.first, d, last);
      if (!v) return std::nullopt;
      s.first = *v;
    }
    if (!s.last_abs) {
      const auto v = add_checked(s.last, d, last);
      if (!v) return std::nullopt;
      s.last = *v;
    }
    return ordered_span(s);
  };
  return std::visit(Overload{
                        [&](const Cell& c) -> std::optional<Reference> {
                          const auto cell = move_cell(c.cell);
                          if (!cell) return std::nullopt;
                          return with_kind(ref, Cell{*cell});
                        },
                        [&](const Area& a) -> std::optional<Reference> {
                          const auto first = move_cell(a.first);
                          const auto last = move_cell(a.last);
                          if (!first || !last) return std::nullopt;
                          return with_kind(ref, ordered(Area{*first, *last}));
                        },
                        [&](const Cols& c) -> std::optional<Reference> {
                          const auto s = move_span(c, dcol, LAST_COL);
                          if (!s) return std::nullopt;
                          return with_kind(ref, *s);
                        },
                        [&](const Rows& r) -> std::optional<Reference> {
                          const auto s = move_span(r, drow, LAST_ROW);
                          if (!s) return std::nullopt;
                          return with_kind(ref, *s);
                        },
                    },
                    ref.kind.shape);
}

Expr offset_relative(const Expr& e, std::int64_t drow, std::int64_t dcol) {
  return map_references(e, [&](const Reference& r) { return offset_reference(r, drow, dcol); });
}

Expr offset_relative_wrapping(const Expr& e, std::uint32_t rows, std::uint32_t cols) {
  if (rows == 0 && cols == 0) return e;
  bool any_relative = false;
  ast::for_each_node(e, [&](const Expr& node) {
    if (const Reference* r = node.as<Reference>()) any_relative |= !is_all_absolute(r->kind);
  });
  if (!any_relative) return e;
  const auto wrap_cell = [&](CellRef c) {
    if (!c.row_abs) c.row = add_wrapping(c.row, rows, MAX_ROWS);
    if (!c.col_abs) c.col = add_wrapping(c.col, cols, MAX_COLS);
    return c;
  };
  const auto wrap_span = [](auto s, std::uint32_t d, std::uint32_t modulus) {
    if (!s.first_abs) s.first = add_wrapping(s.first, d, modulus);
    if (!s.last_abs) s.last = add_wrapping(s.last, d, modulus);
    return ordered_span(s);
  };
  return map_references(e, [&](const Reference& ref) -> std::optional<Reference> {
    return std::visit(
        Overload{
            [&](const Cell& c) { return with_kind(ref, Cell{wrap_cell(c.cell)}); },
            [&](const Area& a) {
              return with_kind(ref, ordered(Area{wrap_cell(a.first), wrap_cell(a.last)}));
            },
            [&](const Cols& c) { return with_kind(ref, wrap_span(c, cols, MAX_COLS)); },
            [&](const Rows& r) { return with_kind(ref, wrap_span(r, rows, MAX_ROWS)); },
        },
        ref.kind.shape);
  });
}

std::optional<Reference> move_reference(const Reference& ref, const ReferenceMove& move) {
  const std::string_view target =
      ref.sheet ? std::string_view(*ref.sheet) : std::string_view(move.formula_sheet);
  const auto shift_cell = [&](CellRef c) -> std::optional<CellRef> {
    const auto r = add_checked(c.row, move.drow, LAST_ROW);
    const auto k = add_checked(c.col, move.dcol, LAST_COL);
    if (!r || !k) return std::nullopt;
    c.row = *r;
    c.col = *k;
    return c;
  };

  Reference out = ref;
  bool moves = false;
  if (value::name_eq(target, move.from_sheet)) {
    if (const Cell* c = std::get_if<Cell>(&ref.kind.shape)) {
      if (move.from.contains(c->cell.row, c->cell.col)) {
        const auto cell = shift_cell(c->cell);
        if (!cell) return std::nullopt;
        out.kind = Cell{*cell};
        moves = true;
      }
    } else if (const Area* raw = std::get_if<Area>(&ref.kind.shape)) {
      const Area a = ordered(*raw);
      if (move.from.contains(a.first.row, a.first.col) &&
          move.from.contains(a.last.row, a.last.col)) {
        const auto first = shift_cell(a.first);
        const auto last = shift_cell(a.last);
        if (!first || !last) return std::nullopt;
        out.kind = ordered(Area{*first, *last});
        moves = true;
      }
    }
  }

  const std::string& home = move.formula_moves ? move.to_sheet : move.formula_sheet;
  if (moves && !value::name_eq(move.to_sheet, move.from_sheet)) {
    // A 3-D span keeps a first sheet: its last sheet cannot stand alone.
    if (value::name_eq(move.to_sheet, home) && !out.sheet_end)
      out.sheet.reset();
    else
      out.sheet = move.to_sheet;
  } else if (!out.sheet && !value::name_eq(move.formula_sheet, home)) {
    out.sheet = move.formula_sheet;
  }
  return out;
}

Expr adjust_references_for_move(const Expr& e, const ReferenceMove& move) {
  return map_references(e, [&](const Reference& r) { return move_reference(r, move); });
}

std::optional<Expr> rewrite_nodes(const Expr& e, const CellCoord& cell, const NodeRewrite& rewrite) {
  // A first read-only pass keeps the common case (nothing to change) free of
  // copies.
  bool any = false;
  {
    std::vector<const Expr*> stack{&e};
    while (!stack.empty() && !any) {
      const Expr* node = stack.back();
      stack.pop_back();
      if (rewrite(*node, cell)) {
        any = true;
        break;
      }
      ast::detail::push_children(*node, stack);
    }
  }
  if (!any) return std::nullopt;
  Expr out = e;
  std::vector<Expr*> stack{&out};
  while (!stack.empty()) {
    Expr* node = stack.back();
    stack.pop_back();
    if (std::optional<Expr> replacement = rewrite(*node, cell)) {
      *node = std::move(*replacement);
      continue;
    }
    ast::detail::push_children(*node, stack);
  }
  return out;
}

}  // namespace engine_formula::transform

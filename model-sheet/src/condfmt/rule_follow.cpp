// Rules that follow their cells: pasted copies and moves, sorted lines, and
// row, column and cell edits.
#include <algorithm>
#include <limits>
#include <map>

#include "engine_formula/parser/transform.h"
#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace {

using engine_formula::CellRect;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

CellRect rect_of(const RangeRef& r) { return CellRect{r.r0, r.c0, r.r1, r.c1}; }

// The ranges moved by (dr, dc); a range that would leave the grid is dropped
// whole.
rules::Rects paste_list(std::span<const CellRect> ranges, std::int64_t dr, std::int64_t dc) {
  rules::Rects out;
  out.reserve(ranges.size());
  for (const CellRect& r : ranges) {
    const std::int64_t r0 = std::int64_t{r.r0} + dr, r1 = std::int64_t{r.r1} + dr;
    const std::int64_t c0 = std::int64_t{r.c0} + dc, c1 = std::int64_t{r.c1} + dc;
    if (r0 < 0 || c0 < 0 || r1 > std::int64_t{LAST_ROW} || c1 > std::int64_t{LAST_COL}) continue;
    out.push_back(CellRect{static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0),
                           static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1)});
  }
  return out;
}

// The part on its translated ranges, texts re-anchored; none when no range
// is left.
template <rules::RuleLike R>
std::optional<R> translated(const R& part, std::int64_t dr, std::int64_t dc) {
  rules::Rects moved = paste_list(part.ranges, dr, dc);
  if (moved.empty()) return std::nullopt;
  return rules::with_ranges(part, std::move(moved));
}

// How many tiles of `size` lines, from `start` on, begin inside an axis that
// ends at `last`; tiles past it would bring no range with them.
std::uint64_t tiles_inside(std::uint64_t start, std::uint64_t size, std::uint64_t wanted, std::uint64_t last) {
  if (start > last || size == 0) return 0;
  return std::min(wanted, (last - start) / size + 1);
}

namespace ef = engine_formula;

// One formula text of a pasted part, read once for all its tiles. Moving a
// tree by o and then by d gives the tree moved by o + d when the first move
// sends no relative part off the grid and no area has an absolute and a
// relative end on one axis (whose corners a move could swap): `plain` and
// the relative parts' extents tell which first moves are so.
struct TileText {
  std::string stored;
  std::optional<ef::Expr> expr;  // none: the text does not parse
  bool plain = true;
  std::int64_t r_min = 0, r_max = -1, c_min = 0, c_max = -1;  // empty: max < min

  explicit TileText(std::string text) : stored(std::move(text)) {
    auto parsed = rules::parse_formula(stored);
    if (!parsed) return;
    expr = std::move(*parsed);
    auto row = [&](std::uint32_t v) {
      r_min = r_max < r_min ? v : std::min<std::int64_t>(r_min, v);
      r_max = std::max<std::int64_t>(r_max, v);
    };
    auto col = [&](std::uint32_t v) {
      c_min = c_max < c_min ? v : std::min<std::int64_t>(c_min, v);
      c_max = std::max<std::int64_t>(c_max, v);
    };
    auto cell = [&](const ef::CellRef& c) {
      if (!c.row_abs) row(c.row);
      if (!c.col_abs) col(c.col);
    };
    ef::ast::for_each_node(*expr, [&](const ef::Expr& node) {
      const ef::Reference* ref = node.as<ef::Reference>();
      if (!ref) return;
      if (const auto* c = std::get_if<ef::RangeKind::Cell>(&ref->kind.shape)) {
        cell(c->cell);
      } else if (const auto* a = std::get_if<ef::RangeKind::Area>(&ref->kind.shape)) {
        if (a->first.row_abs != a->last.row_abs || a->first.col_abs != a->last.col_abs) plain = false;
        cell(a->first);
        cell(a->last);
      } else if (const auto* k = std::get_if<ef::RangeKind::Cols>(&ref->kind.shape)) {
        if (k->first_abs != k->last_abs) plain = false;
        if (!k->first_abs) col(k->first);
        if (!k->last_abs) col(k->last);
      } else if (const auto* w = std::get_if<ef::RangeKind::Rows>(&ref->kind.shape)) {
        if (w->first_abs != w->last_abs) plain = false;
        if (!w->first_abs) row(w->first);
        if (!w->last_abs) row(w->last);
      }
    });
  }

  bool keeps_all(std::int64_t dr, std::int64_t dc) const {
    if (!plain) return false;
    if (r_max >= r_min && (r_min + dr < 0 || r_max + dr > std::int64_t{LAST_ROW})) return false;
    if (c_max >= c_min && (c_min + dc < 0 || c_max + dc > std::int64_t{LAST_COL})) return false;
    return true;
  }

  // The text of a tile moved by `first` from the part's anchor, as seen
  // from a cell `then` further: reanchor of reanchor, as a place compares.
  std::string seen_from(std::int64_t fr, std::int64_t fc, std::int64_t tr, std::int64_t tc) const {
    if (!expr) return stored;
    if (fr == 0 && fc == 0) {
      std::string t = stored;
      rules::reanchor(t, tr, tc);
      return t;
    }
    if (keeps_all(fr, fc)) return ef::transform::offset_relative(*expr, fr + tr, fc + tc).to_string();
    std::string t = ef::transform::offset_relative(*expr, fr, fc).to_string();
    rules::reanchor(t, tr, tc);
    return t;
  }
};

// The tiles of one conditional-format part: its texts read once, and its
// kind as seen from a candidate's cell, kept per offset from the part's
// anchor when the tile's own move does not matter (the common case).
class TilePart {
 public:
  explicit TilePart(const CfRule& part) : part_(part), anchor_(*rules::anchor(part.ranges)) {
    CfKind kind = part.kind;
    kind.visit_formulas([&](std::string& t) {
      texts_.emplace_back(t);
      return true;
    });
  }

  const CfRule& part() const { return part_; }
  std::pair<std::uint32_t, std::uint32_t> anchor() const { return anchor_; }

  // The kind of the tile whose anchor moved by `first`, re-anchored at a
  // cell `total` from the part's anchor.
  const CfKind& kind_at(std::int64_t fr, std::int64_t fc, std::int64_t total_r, std::int64_t total_c) {
    const bool simple = (fr != 0 || fc != 0) &&
                        std::all_of(texts_.begin(), texts_.end(), [&](const TileText& t) { return t.keeps_all(fr, fc); });
    if (simple) {
      const auto key = std::pair{total_r, total_c};
      if (const auto it = by_total_.find(key); it != by_total_.end()) return it->second;
      return by_total_.emplace(key, build(fr, fc, total_r - fr, total_c - fc)).first->second;
    }
    scratch_ = build(fr, fc, total_r - fr, total_c - fc);
    return scratch_;
  }

 private:
  CfKind build(std::int64_t fr, std::int64_t fc, std::int64_t tr, std::int64_t tc) const {
    CfKind kind = part_.kind;
    std::size_t i = 0;
    kind.visit_formulas([&](std::string& t) {
      t = texts_[i++].seen_from(fr, fc, tr, tc);
      return true;
    });
    return kind;
  }

  const CfRule& part_;
  std::pair<std::uint32_t, std::uint32_t> anchor_;
  std::vector<TileText> texts_;
  std::map<std::pair<std::int64_t, std::int64_t>, CfKind> by_total_;
  CfKind scratch_;
};

// rules::place of one tile (id and priority 0, no merge hint, asked for at
// `position`) without writing the tile's texts unless it is inserted: each
// candidate is compared with the tile's kind as seen from their shared
// anchor cell, worked out from the part.
std::size_t place_tile(std::vector<CfRule>& list, TilePart& tile, rules::Rects ranges, std::size_t position) {
  const auto [pr, pc] = tile.anchor();
  const auto [ar, ac] = *rules::anchor(ranges);
  const std::int64_t fr = std::int64_t{ar} - pr, fc = std::int64_t{ac} - pc;
  const CfRule& part = tile.part();
  for (std::size_t i = 0; i < list.size(); ++i) {
    CfRule& e = list[i];
    if (e.ranges.empty() || e.stop_if_true != part.stop_if_true || e.kind.index() != part.kind.index() ||
        e.dxf != part.dxf)
      continue;
    const auto [er, ec] = *rules::anchor(e.ranges);
    const std::uint32_t cr = std::min(er, ar), cc = std::min(ec, ac);
    const CfKind& seen = tile.kind_at(fr, fc, std::int64_t{cr} - pr, std::int64_t{cc} - pc);
    bool same = false;
    if (cr == er && cc == ec) {
      same = e.kind == seen;
    } else {
      CfKind mine = e.kind;
      mine.visit_formulas([&](std::string& t) {
        rules::reanchor(t, std::int64_t{cr} - er, std::int64_t{cc} - ec);
        return true;
      });
      same = mine == seen;
    }
    if (!same) continue;
    rules::Rects joined = e.ranges;
    joined.insert(joined.end(), ranges.begin(), ranges.end());
    rules::set_ranges(e, rules::coalesce(std::move(joined)));
    return i;
  }
  CfRule fresh = part;
  fresh.id = 0;
  fresh.priority = 0;
  rules::set_ranges(fresh, std::move(ranges));
  const std::size_t at = std::min(position, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
  return at;
}

}  // namespace

std::expected<void, Error> Workbook::copy_rules(const RangeRef& source, SheetId sheet, std::uint32_t row,
                                                std::uint32_t col, std::uint32_t down, std::uint32_t across,
                                                bool formats, bool validations) {
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  if ((formats || validations) && !engine.sheet_name(source.sheet))
    return std::unexpected(Error::unknown_sheet(source.sheet));
  if (!formats && !validations) return {};
  const std::uint64_t h = std::uint64_t{source.r1} - source.r0 + 1;
  const std::uint64_t w = std::uint64_t{source.c1} - source.c0 + 1;
  const std::uint64_t reps_down = std::max<std::uint32_t>(down, 1);
  const std::uint64_t reps_across = std::max<std::uint32_t>(across, 1);
  const CellRect area{row, col, static_cast<std::uint32_t>(std::min<std::uint64_t>(row + h * reps_down - 1, LAST_ROW)),
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(col + w * reps_across - 1, LAST_COL))};
  const std::uint64_t tiles_down = tiles_inside(row, h, reps_down, LAST_ROW);
  const std::uint64_t tiles_across = tiles_inside(col, w, reps_across, LAST_COL);
  const CellRect from = rect_of(source);
  const std::int64_t base_r = std::int64_t{row} - source.r0, base_c = std::int64_t{col} - source.c0;

  // Parts are taken before either list changes, so an overlapping
  // destination copies the rules as they were.
  auto cf_parts = formats ? rules::parts_in(sheet_data(source.sheet).cf_rules, from)
                          : std::vector<std::pair<std::size_t, CfRule>>{};
  auto dv_parts = validations ? rules::parts_in(sheet_data(source.sheet).validations, from)
                              : std::vector<std::pair<std::size_t, DataValidation>>{};
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  SheetData& dest = **data;
  bool changed = false;
  const bool area_valid = area.r0 <= area.r1 && area.c0 <= area.c1;
  if (formats) {
    if (area_valid) rules::remove_area(dest.cf_rules, area, changed);
    std::vector<TilePart> tiles;
    tiles.reserve(cf_parts.size());
    for (const auto& [index, part] : cf_parts) tiles.emplace_back(part);
    std::size_t p = 0;
    for (std::uint64_t i = 0; i < tiles_down; ++i)
      for (std::uint64_t j = 0; j < tiles_across; ++j)
        for (TilePart& tile : tiles) {
          rules::Rects moved = paste_list(tile.part().ranges, base_r + static_cast<std::int64_t>(i * h),
                                          base_c + static_cast<std::int64_t>(j * w));
          if (moved.empty()) continue;
          if (place_tile(dest.cf_rules, tile, std::move(moved), p) == p) ++p;
        }
    rules::finish(dest.cf_rules);
  }
  if (validations) {
    if (area_valid) rules::remove_area(dest.validations, area, changed);
    for (std::uint64_t i = 0; i < tiles_down; ++i)
      for (std::uint64_t j = 0; j < tiles_across; ++j)
        for (const auto& [index, part] : dv_parts) {
          auto tile = translated(part, base_r + static_cast<std::int64_t>(i * h),
                                 base_c + static_cast<std::int64_t>(j * w));
          if (tile) rules::place(dest.validations, std::move(*tile), std::nullopt, std::nullopt);
        }
  }
  return {};
}

std::expected<void, Error> Workbook::move_rules(const RangeRef& source, SheetId sheet, std::uint32_t row,
                                                std::uint32_t col) {
  const std::int64_t dr = std::int64_t{row} - source.r0, dc = std::int64_t{col} - source.c0;
  const std::int64_t last_r = std::int64_t{source.r1} + dr, last_c = std::int64_t{source.c1} + dc;
  if (row > LAST_ROW || col > LAST_COL || last_r < 0 || last_r > std::int64_t{LAST_ROW} || last_c < 0 ||
      last_c > std::int64_t{LAST_COL})
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  if (!engine.sheet_name(source.sheet)) return std::unexpected(Error::unknown_sheet(source.sheet));
  const CellRect from = rect_of(source);
  const CellRect to{row, col, static_cast<std::uint32_t>(last_r), static_cast<std::uint32_t>(last_c)};
  const bool same_sheet = sheet == source.sheet;
  // Both records exist before either changes (the source's is grown first).
  auto src_data = sheet_data_mut(source.sheet);
  if (!src_data) return std::unexpected(std::move(src_data.error()));
  auto dst_data = sheet_data_mut(sheet);
  if (!dst_data) return std::unexpected(std::move(dst_data.error()));
  SheetData& src = sheets_[source.sheet.id];
  SheetData& dst = sheets_[sheet.id];
  bool changed = false;

  auto cf_parts = rules::parts_in(src.cf_rules, from);
  rules::remove_area(src.cf_rules, from, changed);
  rules::finish(src.cf_rules);
  rules::remove_area(dst.cf_rules, to, changed);
  for (auto& [index, part] : cf_parts) {
    auto moved = translated(part, dr, dc);
    if (!moved) continue;
    if (same_sheet) {
      std::optional<std::size_t> hint;
      for (std::size_t i = 0; i < dst.cf_rules.size(); ++i)
        if (dst.cf_rules[i].id == moved->id) {
          hint = i;
          break;
        }
      rules::place(dst.cf_rules, std::move(*moved), hint, index);
    } else {
      moved->id = 0;
      moved->priority = 0;
      rules::place(dst.cf_rules, std::move(*moved), std::nullopt, std::size_t{0});
    }
  }
  rules::finish(dst.cf_rules);

  auto dv_parts = rules::parts_in(src.validations, from);
  rules::remove_area(src.validations, from, changed);
  rules::remove_area(dst.validations, to, changed);
  for (auto& [index, part] : dv_parts) {
    auto moved = translated(part, dr, dc);
    if (!moved) continue;
    rules::place(dst.validations, std::move(*moved), std::nullopt,
                 same_sheet ? std::optional<std::size_t>(index) : std::nullopt);
  }
  return {};
}

void Workbook::permute_rule_lines(SheetId sheet, bool columns, std::uint32_t first, std::uint32_t last,
                                  std::span<const std::pair<std::uint32_t, std::uint32_t>> moves) {
  if (moves.empty() || !engine.sheet_name(sheet) || sheet.id >= sheets_.size()) return;
  SheetData& d = sheets_[sheet.id];
  rules::permute_list(d.cf_rules, columns, first, last, moves);
  rules::permute_list(d.validations, columns, first, last, moves);
}

void Workbook::shift_rules(SheetId sheet, const engine_formula::CellShift& shift) {
  const auto list = sheets();
  const auto edited = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.first == sheet; });
  if (edited == list.end()) return;
  const std::string edited_name = edited->second;
  for (const auto& [id, name] : list) {
    if (!engine.sheet_name(id) || id.id >= sheets_.size()) continue;
    SheetData& d = sheets_[id.id];
    const bool here = id == sheet;
    auto follow = [&](auto& rules_list) {
      using R = typename std::decay_t<decltype(rules_list)>::value_type;
      std::vector<R> kept;
      kept.reserve(rules_list.size());
      for (R& r : rules_list)
        if (rules::shift_rule(r, shift, here, name, edited_name)) kept.push_back(std::move(r));
      rules_list = std::move(kept);
    };
    follow(d.cf_rules);
    for (std::size_t i = 0; i < d.cf_rules.size(); ++i)
      d.cf_rules[i].priority = static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX));
    follow(d.validations);
  }
}

}  // namespace model_sheet

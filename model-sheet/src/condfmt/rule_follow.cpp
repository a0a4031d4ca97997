// Rules that follow their cells: pasted copies and moves, sorted lines, and
// row, column and cell edits.
#include <algorithm>
#include <limits>

#include "model_sheet/condfmt/rule_ranges.h"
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
    std::size_t p = 0;
    for (std::uint64_t i = 0; i < tiles_down; ++i)
      for (std::uint64_t j = 0; j < tiles_across; ++j)
        for (const auto& [index, part] : cf_parts) {
          auto tile = translated(part, base_r + static_cast<std::int64_t>(i * h),
                                 base_c + static_cast<std::int64_t>(j * w));
          if (!tile) continue;
          tile->id = 0;
          tile->priority = 0;
          if (rules::place(dest.cf_rules, std::move(*tile), std::nullopt, p) == p) ++p;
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

// Reading the outline state of a sheet and planning the outline commands:
// group and ungroup, collapse and expand, show to a level, clear. Plans are
// built from the stored line entries only, never by walking the axis.
#include "model_sheet/workbook/workbook.h"

#include <algorithm>
#include <array>

#include "outline/lines.h"

namespace model_sheet {

using namespace outline_detail;
using outline::Axis;

namespace {

// The detail lines of `s` with their states: the adjacent lines on the
// detail side whose level is above that of s. Each has an entry (its level
// is above 0), so the walk costs the group's size.
template <class Map>
OutlinePlan detail_states(const Map& lines, bool after, std::uint32_t s) {
  OutlinePlan out;
  const std::uint8_t level = state_at(lines, s).level;
  if (after) {
    auto it = lines.lower_bound(s);
    std::uint32_t expect = s;
    while (expect > 0 && it != lines.begin()) {
      --it;
      --expect;
      if (it->first != expect || it->second.outline_level <= level) break;
      out.emplace_back(expect, state_of(it->second));
    }
    std::reverse(out.begin(), out.end());
  } else {
    auto it = lines.upper_bound(s);
    std::uint32_t expect = s;
    while (expect < UINT32_MAX && it != lines.end()) {
      ++expect;
      if (it->first != expect || it->second.outline_level <= level) break;
      out.emplace_back(expect, state_of(it->second));
      ++it;
    }
  }
  return out;
}

template <class Map>
std::expected<OutlinePlan, Error> plan_group(const Map& lines, std::uint32_t first,
                                             std::uint32_t last) {
  const auto begin = lines.lower_bound(first);
  const auto end = lines.upper_bound(last);
  for (auto it = begin; it != end; ++it) {
    if (it->second.outline_level >= outline::kMaxLevel)
      return std::unexpected(Error::of(Error::Kind::InvalidRange));
  }
  OutlinePlan plan;
  plan.reserve(std::size_t{last} - first + 1);
  auto it = begin;
  for (std::uint64_t line = first; line <= last; ++line) {
    OutlineState state;
    if (it != end && it->first == line) state = state_of((it++)->second);
    ++state.level;
    plan.emplace_back(static_cast<std::uint32_t>(line), state);
  }
  return plan;
}

template <class Map>
OutlinePlan plan_ungroup(const Map& lines, bool after, std::uint32_t first, std::uint32_t last,
                         std::uint32_t axis_last) {
  OutlinePlan plan;
  const auto end = lines.upper_bound(last);
  for (auto it = lines.lower_bound(first); it != end; ++it) {
    OutlineState state = state_of(it->second);
    if (state.level == 0) continue;
    --state.level;
    plan.emplace_back(it->first, state);
  }
  if (after ? last >= axis_last : first == 0) return plan;
  const std::uint32_t summary = after ? last + 1 : first - 1;
  const std::uint32_t boundary = after ? last : first;
  OutlineState state = state_at(lines, summary);
  if (!state.collapsed) return plan;
  const auto held =
      std::find_if(plan.begin(), plan.end(), [&](const auto& p) { return p.first == boundary; });
  // A boundary line still deeper than the summary line stays in a group the
  // summary line keeps collapsed.
  if (held != plan.end() && state.level < held->second.level) return plan;
  state.collapsed = false;
  plan.emplace_back(summary, state);
  return plan;
}

template <class Map>
OutlinePlan plan_level(const Map& lines, bool after, std::uint8_t n, std::uint32_t axis_last) {
  std::vector<std::uint32_t> candidates;
  for (const auto& [line, info] : lines) {
    if (info.outline_level == 0 && !info.collapsed) continue;
    candidates.push_back(line);
    if (after ? line < axis_last : line > 0) candidates.push_back(after ? line + 1 : line - 1);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  OutlinePlan plan;
  for (std::uint32_t h : candidates) {
    const OutlineState now = state_at(lines, h);
    std::uint8_t o = 0;
    if (after ? h > 0 : h < UINT32_MAX) o = state_at(lines, after ? h - 1 : h + 1).level;
    OutlineState next = now;
    next.hidden = now.level >= n;
    next.collapsed = o >= n && now.level < o;
    if (next.hidden != now.hidden || next.collapsed != now.collapsed) plan.emplace_back(h, next);
  }
  return plan;
}

template <class Map>
OutlinePlan plan_collapse(const Map& lines, bool after, std::uint32_t s, bool collapse) {
  const OutlinePlan details = detail_states(lines, after, s);
  OutlinePlan plan;
  if (details.empty()) return plan;
  OutlineState top = state_at(lines, s);
  top.collapsed = collapse;
  plan.emplace_back(s, top);
  if (collapse) {
    for (auto [x, state] : details) {
      if (state.hidden) continue;
      state.hidden = true;
      plan.emplace_back(x, state);
    }
    return plan;
  }
  // Expanding: a line deeper than the direct children stays hidden while the
  // summary line of any of its groups between theirs and its own is
  // collapsed. Walking the details away from s, nearest[k] is the summary
  // line of the level-k group around the current line (the first line
  // towards s whose level is below k); s bounds every such walk.
  const int direct_below = int{top.level} + 2;
  std::array<bool, 257> nearest_collapsed{};
  nearest_collapsed.fill(top.collapsed);
  std::vector<std::optional<OutlineState>> planned(details.size());
  // Levels above the deepest detail line are never asked for.
  int deepest = 0;
  for (const auto& d : details) deepest = std::max<int>(deepest, d.second.level);
  for (std::size_t step = 0; step < details.size(); ++step) {
    const std::size_t i = after ? details.size() - 1 - step : step;
    const OutlineState& state = details[i].second;
    if (state.level < direct_below) {
      if (state.hidden) planned[i] = OutlineState{false, state.collapsed, state.level};
    } else {
      bool hidden = false;
      for (int k = direct_below; k <= state.level && !hidden; ++k) hidden = nearest_collapsed[k];
      if (hidden != state.hidden) planned[i] = OutlineState{hidden, state.collapsed, state.level};
    }
    for (int k = state.level + 1; k <= deepest; ++k) nearest_collapsed[k] = state.collapsed;
  }
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (planned[i]) plan.emplace_back(details[i].first, *planned[i]);
  }
  return plan;
}

}  // namespace

OutlineState Workbook::outline_state(SheetId sheet, Axis axis, std::uint32_t line) const {
  return with_lines(sheet_data(sheet), axis,
                    [&](const auto& lines) { return state_at(lines, line); });
}

std::vector<std::uint32_t> Workbook::outlined(SheetId sheet, Axis axis) const {
  return with_lines(sheet_data(sheet), axis, [](const auto& lines) {
    std::vector<std::uint32_t> out;
    for (const auto& [line, info] : lines) {
      if (info.outline_level > 0 || info.collapsed) out.push_back(line);
    }
    return out;
  });
}

std::uint8_t Workbook::max_outline_level(SheetId sheet, Axis axis) const noexcept {
  return with_lines(sheet_data(sheet), axis, [](const auto& lines) {
    std::uint8_t level = 0;
    for (const auto& entry : lines) level = std::max(level, entry.second.outline_level);
    return level;
  });
}

std::vector<std::uint32_t> Workbook::outline_detail(SheetId sheet, Axis axis,
                                                    std::uint32_t summary) const {
  const SheetData& data = sheet_data(sheet);
  const OutlinePlan details = with_lines(data, axis, [&](const auto& lines) {
    return detail_states(lines, summary_after(data, axis), summary);
  });
  std::vector<std::uint32_t> out;
  out.reserve(details.size());
  for (const auto& d : details) out.push_back(d.first);
  return out;
}

std::expected<void, Error> Workbook::set_outline_props(SheetId sheet, bool summary_below,
                                                       bool summary_right) {
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  (*data)->outline = OutlineProps{summary_below, summary_right};
  return {};
}

std::expected<OutlinePlan, Error> Workbook::group_plan(SheetId sheet, Axis axis,
                                                       std::uint32_t first, std::uint32_t last,
                                                       bool ungroup) const {
  // Lines past the axis cannot be stored, and a span of them could ask for
  // billions of planned lines.
  if (last < first || last > last_line(axis)) {
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  }
  const SheetData& data = sheet_data(sheet);
  return with_lines(data, axis, [&](const auto& lines) -> std::expected<OutlinePlan, Error> {
    if (!ungroup) return plan_group(lines, first, last);
    return plan_ungroup(lines, summary_after(data, axis), first, last, last_line(axis));
  });
}

OutlinePlan Workbook::level_plan(SheetId sheet, Axis axis, std::uint8_t level) const {
  const SheetData& data = sheet_data(sheet);
  return with_lines(data, axis, [&](const auto& lines) {
    return plan_level(lines, summary_after(data, axis), std::max<std::uint8_t>(level, 1),
                      last_line(axis));
  });
}

OutlinePlan Workbook::collapse_plan(SheetId sheet, Axis axis, std::uint32_t summary,
                                    bool collapse) const {
  const SheetData& data = sheet_data(sheet);
  return with_lines(data, axis, [&](const auto& lines) {
    return plan_collapse(lines, summary_after(data, axis), summary, collapse);
  });
}

OutlinePlan Workbook::clear_outline_plan(SheetId sheet, Axis axis) const {
  return with_lines(sheet_data(sheet), axis, [](const auto& lines) {
    OutlinePlan plan;
    for (const auto& [line, info] : lines) {
      if (info.outline_level == 0 && !info.collapsed) continue;
      plan.emplace_back(line, OutlineState{info.hidden && info.outline_level == 0, false, 0});
    }
    return plan;
  });
}

}  // namespace model_sheet

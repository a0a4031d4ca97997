// Cutting, merging and placing the rectangles of rules and validations, and
// moving them with sorts and cell edits.
#include "model_sheet/condfmt/rule_ranges.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "model_sheet/condfmt/rules.h"
#include "workbook/fresh_ids.h"

namespace model_sheet::rules {

namespace ef = engine_formula;

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

CellRect bbox(const CellRect& a, const CellRect& b) {
  return {std::min(a.r0, b.r0), std::min(a.c0, b.c0), std::max(a.r1, b.r1), std::max(a.c1, b.c1)};
}

CellRect transposed(const CellRect& r) { return {r.c0, r.r0, r.c1, r.r1}; }

// Whether b merges into a: b continues a over the same rows or the same
// columns (starting inside it or right after it), or lies inside it.
bool merges_into(const CellRect& a, const CellRect& b) {
  if (a.r0 == b.r0 && a.r1 == b.r1 && a.c0 <= b.c0 && u64{b.c0} <= u64{a.c1} + 1) return true;
  if (a.c0 == b.c0 && a.c1 == b.c1 && a.r0 <= b.r0 && u64{b.r0} <= u64{a.r1} + 1) return true;
  return a.r0 <= b.r0 && a.c0 <= b.c0 && b.r1 <= a.r1 && b.c1 <= a.c1;
}

// Lists up to this long are merged by the plain scan.
constexpr std::size_t kShortList = 8;

// The merge scan restarts at the first pair after every merge. Seen from
// the entry that was last changed (the cursor), every earlier entry has no
// partner left except possibly the cursor itself, so the next merge is
// either the cursor joining the earliest earlier entry it continues, or the
// earliest entry anywhere joining the cursor; with neither, the cursor moves
// on. An earlier entry can never contain the cursor (it would have contained
// it before it grew), and the settled entries of one row span (or column
// span) are disjoint with gaps, so at most one of them can take the cursor.
class Coalescer {
 public:
  explicit Coalescer(Rects list) : rects_(std::move(list)), alive_(rects_.size(), true) {}

  Rects run() {
    const u32 n = static_cast<u32>(rects_.size());
    for (u32 i = 1; i < n; ++i) points_.insert(key(i));
    u32 p = 0;
    bool grown = false;
    while (p < n) {
      if (grown) {
        if (const std::optional<u32> into = earlier_taker(p)) {
          unsettle(*into);
          points_.erase(key(*into));
          rects_[*into] = bbox(rects_[*into], rects_[p]);
          alive_[p] = false;
          p = *into;
          continue;
        }
        grown = false;
      }
      if (const std::optional<u32> j = first_joiner(p)) {
        rects_[p] = bbox(rects_[p], rects_[*j]);
        alive_[*j] = false;
        points_.erase(key(*j));
        unsettle(*j);
        grown = true;
        continue;
      }
      settle(p);
      points_.insert(key(p));
      u32 q = p + 1;
      while (q < n && !alive_[q]) ++q;
      p = q;
      if (p < n) {
        points_.erase(key(p));
        unsettle(p);
      }
    }
    Rects out;
    for (u32 i = 0; i < n; ++i)
      if (alive_[i]) out.push_back(rects_[i]);
    std::stable_sort(out.begin(), out.end(), [](const CellRect& a, const CellRect& b) {
      return std::tie(a.c0, a.r0) < std::tie(b.c0, b.r0);
    });
    return out;
  }

 private:
  using Point = std::tuple<u32, u32, u32>;  // c0, r0, index
  Point key(u32 i) const { return {rects_[i].c0, rects_[i].r0, i}; }

  // The earliest entry that merges into the cursor: its first cell lies in
  // the cursor grown by one row and one column.
  std::optional<u32> first_joiner(u32 p) const {
    const CellRect a = rects_[p];
    const u64 c_end = u64{a.c1} + 1, r_end = u64{a.r1} + 1;
    std::optional<u32> best;
    auto it = points_.lower_bound({a.c0, a.r0, 0});
    while (it != points_.end() && std::get<0>(*it) <= c_end) {
      const auto [c0, r0, i] = *it;
      if (r0 < a.r0) {
        it = points_.lower_bound({c0, a.r0, 0});
        continue;
      }
      if (r0 > r_end) {
        if (c0 == std::numeric_limits<u32>::max()) break;
        it = points_.lower_bound({c0 + 1, a.r0, 0});
        continue;
      }
      if ((!best || i < *best) && merges_into(a, rects_[i])) best = i;
      ++it;
    }
    return best;
  }

  // The earliest settled entry before the cursor that the cursor continues
  // over the same rows or columns.
  std::optional<u32> earlier_taker(u32 p) const {
    const CellRect b = rects_[p];
    std::optional<u32> best;
    auto look = [&](const std::map<std::pair<u32, u32>, std::map<u32, u32>>& spans, std::pair<u32, u32> span,
                    u32 start) {
      const auto group = spans.find(span);
      if (group == spans.end()) return;
      auto it = group->second.upper_bound(start);
      if (it == group->second.begin()) return;
      --it;
      const u32 i = it->second;
      if (i < p && merges_into(rects_[i], b) && (!best || i < *best)) best = i;
    };
    look(by_rows_, {b.r0, b.r1}, b.c0);
    look(by_cols_, {b.c0, b.c1}, b.r0);
    return best;
  }

  void settle(u32 i) {
    const CellRect& r = rects_[i];
    by_rows_[{r.r0, r.r1}][r.c0] = i;
    by_cols_[{r.c0, r.c1}][r.r0] = i;
    settled_.insert(i);
  }
  void unsettle(u32 i) {
    if (settled_.erase(i) == 0) return;
    const CellRect& r = rects_[i];
    erase_from(by_rows_, {r.r0, r.r1}, r.c0, i);
    erase_from(by_cols_, {r.c0, r.c1}, r.r0, i);
  }
  static void erase_from(std::map<std::pair<u32, u32>, std::map<u32, u32>>& spans, std::pair<u32, u32> span,
                         u32 start, u32 i) {
    const auto group = spans.find(span);
    if (group == spans.end()) return;
    const auto it = group->second.find(start);
    if (it != group->second.end() && it->second == i) group->second.erase(it);
    if (group->second.empty()) spans.erase(group);
  }

  Rects rects_;
  std::vector<bool> alive_;
  std::set<Point> points_;  // every live entry but the cursor
  // Settled entries (no partner left among the others) by row span and
  // first column, and by column span and first row.
  std::map<std::pair<u32, u32>, std::map<u32, u32>> by_rows_;
  std::map<std::pair<u32, u32>, std::map<u32, u32>> by_cols_;
  std::set<u32> settled_;
};

// The move map of a sort: each source line (ascending) with its new line, a
// later pair with the same source replacing an earlier one.
std::vector<LineMove> move_map(std::span<const LineMove> moves) {
  std::vector<LineMove> map(moves.begin(), moves.end());
  std::stable_sort(map.begin(), map.end(),
                   [](const LineMove& a, const LineMove& b) { return a.first < b.first; });
  std::vector<LineMove> out;
  out.reserve(map.size());
  for (const LineMove& m : map) {
    if (!out.empty() && out.back().first == m.first)
      out.back().second = m.second;
    else
      out.push_back(m);
  }
  return out;
}

// Whether a source line lies in first..last.
bool any_source_in(const std::vector<LineMove>& map, u32 first, u32 last) {
  const auto it = std::lower_bound(map.begin(), map.end(), first,
                                   [](const LineMove& m, u32 v) { return m.first < v; });
  return it != map.end() && it->first <= last;
}

// permute_ranges over a move map, in the frame where rows are the lines.
Rects permute_rows(Rects rects, u32 lo, u32 hi, const std::vector<LineMove>& map) {
  if (map.empty() || lo > hi) return coalesce(std::move(rects));
  // Blocks: runs of consecutive source lines across the band.
  std::vector<std::pair<u32, u32>> blocks;
  for (const LineMove& m : map) {
    if (!blocks.empty() && u64{blocks.back().second} + 1 == m.first)
      blocks.back().second = m.first;
    else
      blocks.push_back({m.first, m.first});
  }
  // Each rectangle loses the blocks it meets, in ascending order; the others
  // would leave it as it is.
  Rects work;
  for (const CellRect& r : rects) {
    Rects pieces{r};
    if (r.c1 >= lo && r.c0 <= hi) {
      auto b = std::lower_bound(blocks.begin(), blocks.end(), r.r0,
                                [](const std::pair<u32, u32>& blk, u32 v) { return blk.second < v; });
      for (; b != blocks.end() && b->first <= r.r1; ++b) {
        const CellRect cut{b->first, lo, b->second, hi};
        Rects next;
        for (const CellRect& piece : pieces) {
          Rects part = rect_subtract(piece, cut);
          next.insert(next.end(), part.begin(), part.end());
        }
        pieces = std::move(next);
      }
    }
    work.insert(work.end(), pieces.begin(), pieces.end());
  }
  // The band columns, cut where the set of rectangles covering them changes;
  // every column of one stretch has the same moved cells.
  std::vector<u64> edges{lo, u64{hi} + 1};
  for (const CellRect& r : rects) {
    if (r.c1 < lo || r.c0 > hi) continue;
    edges.push_back(std::max(r.c0, lo));
    edges.push_back(u64{std::min(r.c1, hi)} + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // The moved cells of each stretch: the targets of the sources inside the
  // stretch's rectangles, ascending.
  struct Stretch {
    u32 k0, k1;
    std::vector<u32> targets;
  };
  std::vector<Stretch> stretches;
  std::vector<std::pair<u32, u32>> spans;
  u64 cells = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const u32 k0 = static_cast<u32>(edges[e]);
    const u32 k1 = static_cast<u32>(edges[e + 1] - 1);
    spans.clear();
    for (const CellRect& r : rects)
      if (r.c0 <= k0 && k1 <= r.c1) spans.push_back({r.r0, r.r1});
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    std::vector<u32> targets;
    u64 done = 0;  // sources below this row were taken
    for (const auto& [s0, s1] : spans) {
      const u64 from = std::max<u64>(s0, done);
      if (from > s1) continue;
      auto it = std::lower_bound(map.begin(), map.end(), from,
                                 [](const LineMove& m, u64 v) { return m.first < v; });
      for (; it != map.end() && it->first <= s1; ++it) targets.push_back(it->second);
      done = u64{s1} + 1;
    }
    std::sort(targets.begin(), targets.end());
    cells += targets.size() * (u64{k1} - k0 + 1);
    if (!targets.empty()) stretches.push_back({k0, k1, std::move(targets)});
  }
  // The cells go back one by one, column after column, as the merge scan
  // expects them. Past kCellLimit cells each column's consecutive targets go
  // back as one rectangle instead: the same cells, merged by the same scan,
  // though a run may then be grouped otherwise than cell by cell would
  // (a lone cell beside the start of a longer run, say).
  constexpr u64 kCellLimit = 65536;
  const bool by_cell = cells <= kCellLimit;
  for (const Stretch& s : stretches) {
    for (u32 k = s.k0;; ++k) {
      for (std::size_t t = 0; t < s.targets.size();) {
        std::size_t u = t;
        if (!by_cell)
          while (u + 1 < s.targets.size() && s.targets[u + 1] == s.targets[u] + 1) ++u;
        work.push_back(CellRect{s.targets[t], k, s.targets[u], k});
        t = u + 1;
      }
      if (k == s.k1) break;
    }
  }
  return coalesce(std::move(work));
}

Rects transpose_all(std::span<const CellRect> rects) {
  Rects out;
  out.reserve(rects.size());
  for (const CellRect& r : rects) out.push_back(transposed(r));
  return out;
}

Rects permute_with(std::span<const CellRect> rects, bool columns, u32 lo, u32 hi,
                   const std::vector<LineMove>& map) {
  if (!columns) return permute_rows(Rects(rects.begin(), rects.end()), lo, hi, map);
  Rects out = permute_rows(transpose_all(rects), lo, hi, map);
  for (CellRect& r : out) r = transposed(r);
  return out;
}

// A copy of the rule whose ranges are only `cell`, its texts re-anchored
// there. The rule's own ranges are not copied.
template <RuleLike R>
R anchored_at(R& rule, const CellRect& cell) {
  Rects saved = std::move(rule.ranges);
  R copy = rule;
  rule.ranges = std::move(saved);
  copy.ranges = {cell};
  const auto from = anchor(rule.ranges);
  const std::int64_t dr = std::int64_t{cell.r0} - std::int64_t{from->first};
  const std::int64_t dc = std::int64_t{cell.c0} - std::int64_t{from->second};
  if (dr != 0 || dc != 0)
    copy.kind.visit_formulas([&](std::string& text) {
      reanchor(text, dr, dc);
      return true;
    });
  return copy;
}

// A necessary condition of same_rule at a shared cell, checked before any
// text is re-anchored: everything but the ranges and the formula texts.
bool may_match(const CfRule& a, const CfRule& b) {
  return a.stop_if_true == b.stop_if_true && a.kind.index() == b.kind.index() && a.dxf == b.dxf;
}
bool may_match(const DataValidation& a, const DataValidation& b) {
  return a.kind.index() == b.kind.index() && a.allow_blank == b.allow_blank &&
         a.show_dropdown == b.show_dropdown && a.show_input == b.show_input &&
         a.show_error == b.show_error && a.error_style == b.error_style &&
         a.input_title == b.input_title && a.input_message == b.input_message &&
         a.error_title == b.error_title && a.error_message == b.error_message;
}

}  // namespace

std::optional<std::pair<u32, u32>> anchor(std::span<const CellRect> rects) {
  if (rects.empty()) return std::nullopt;
  u32 r = rects.front().r0, c = rects.front().c0;
  for (const CellRect& x : rects) {
    r = std::min(r, x.r0);
    c = std::min(c, x.c0);
  }
  return std::pair{r, c};
}

Rects rect_subtract(const CellRect& r, const CellRect& cut) {
  if (!r.intersects(cut)) return {r};
  Rects out;
  const u32 mid0 = std::max(r.r0, cut.r0), mid1 = std::min(r.r1, cut.r1);
  if (r.r0 < cut.r0) out.push_back({r.r0, r.c0, cut.r0 - 1, r.c1});
  if (cut.r1 < r.r1) out.push_back({cut.r1 + 1, r.c0, r.r1, r.c1});
  if (r.c0 < cut.c0) out.push_back({mid0, r.c0, mid1, cut.c0 - 1});
  if (cut.c1 < r.c1) out.push_back({mid0, cut.c1 + 1, mid1, r.c1});
  return out;
}

Rects coalesce(Rects list) {
  if (list.size() < 2) return list;
  if (list.size() > kShortList) return Coalescer(std::move(list)).run();
  // A short list is scanned as it is, restarting after every merge.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < list.size() && !again; ++i)
      for (std::size_t j = 0; j < list.size() && !again; ++j) {
        if (j == i || !merges_into(list[i], list[j])) continue;
        list[i] = bbox(list[i], list[j]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
        again = true;
      }
  }
  // A stable insertion sort: no buffer for a few rectangles.
  for (std::size_t i = 1; i < list.size(); ++i) {
    const CellRect r = list[i];
    std::size_t j = i;
    for (; j > 0 && std::tie(r.c0, r.r0) < std::tie(list[j - 1].c0, list[j - 1].r0); --j) list[j] = list[j - 1];
    list[j] = r;
  }
  return list;
}

Rects split_at_band(const CellShift& shift, const CellRect& r) {
  if (!shift.band) return {r};
  const bool rows = shift.op.is_row_kind();
  if (!rows && !shift.op.is_col_kind()) return {r};
  const auto [lo, hi] = *shift.band;
  const u32 sb = rows ? r.c0 : r.r0, eb = rows ? r.c1 : r.r1;
  const u32 ss = rows ? r.r0 : r.c0, es = rows ? r.r1 : r.c1;
  const u32 limit = shift.op.axis_last();
  if (sb > hi || eb < lo || ss > limit || es < shift.op.at || (lo <= sb && eb <= hi)) return {r};
  auto piece = [&](u32 b0, u32 b1) {
    return rows ? CellRect{r.r0, b0, r.r1, b1} : CellRect{b0, r.c0, b1, r.c1};
  };
  Rects out;
  if (sb < lo) out.push_back(piece(sb, std::min(lo - 1, eb)));
  if (std::max(lo, sb) <= std::min(hi, eb)) out.push_back(piece(std::max(lo, sb), std::min(hi, eb)));
  if (eb > hi) out.push_back(piece(std::max(hi + 1, sb), eb));
  return out;
}

Rects permute_ranges(std::span<const CellRect> rects, bool columns, u32 lo, u32 hi,
                     std::span<const LineMove> moves) {
  return permute_with(rects, columns, lo, hi, move_map(moves));
}

bool same_rule(const CfRule& a, const CfRule& b) {
  return a.ranges == b.ranges && a.stop_if_true == b.stop_if_true && a.kind == b.kind && a.dxf == b.dxf;
}
bool same_rule(const DataValidation& a, const DataValidation& b) { return a == b; }

template <RuleLike R>
bool set_ranges(R& rule, Rects next) {
  if (rule.ranges.empty() || next.empty()) return false;
  const auto from = *anchor(rule.ranges);
  const auto to = *anchor(next);
  const std::int64_t dr = std::int64_t{to.first} - std::int64_t{from.first};
  const std::int64_t dc = std::int64_t{to.second} - std::int64_t{from.second};
  if (dr != 0 || dc != 0)
    rule.kind.visit_formulas([&](std::string& text) {
      reanchor(text, dr, dc);
      return true;
    });
  rule.ranges = std::move(next);
  return true;
}

template <RuleLike R>
std::optional<R> with_ranges(const R& rule, Rects next) {
  if (rule.ranges.empty() || next.empty()) return std::nullopt;
  R copy = rule;
  if (!set_ranges(copy, std::move(next))) return std::nullopt;
  return copy;
}

template <RuleLike R>
bool subtract_ranges(R& rule, const CellRect& area, bool& changed) {
  const bool meets = std::any_of(rule.ranges.begin(), rule.ranges.end(),
                                 [&](const CellRect& r) { return r.intersects(area); });
  if (!meets) return true;
  changed = true;
  Rects next;
  for (const CellRect& r : rule.ranges) {
    if (!r.intersects(area)) {
      next.push_back(r);
      continue;
    }
    Rects pieces = rect_subtract(r, area);
    next.insert(next.end(), pieces.begin(), pieces.end());
  }
  return set_ranges(rule, std::move(next));
}

template <RuleLike R>
void remove_area(std::vector<R>& list, const CellRect& area, bool& changed) {
  std::vector<R> kept;
  kept.reserve(list.size());
  for (R& rule : list)
    if (subtract_ranges(rule, area, changed)) kept.push_back(std::move(rule));
  list = std::move(kept);
}

template <RuleLike R>
std::vector<std::pair<std::size_t, R>> parts_in(const std::vector<R>& list, const CellRect& area) {
  std::vector<std::pair<std::size_t, R>> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Rects parts;
    for (const CellRect& r : list[i].ranges) {
      if (!r.intersects(area)) continue;
      parts.push_back({std::max(r.r0, area.r0), std::max(r.c0, area.c0), std::min(r.r1, area.r1),
                       std::min(r.c1, area.c1)});
    }
    if (parts.empty()) continue;
    if (auto copy = with_ranges(list[i], std::move(parts))) out.emplace_back(i, std::move(*copy));
  }
  return out;
}

template <RuleLike R>
std::size_t place(std::vector<R>& list, R rule, std::optional<std::size_t> hint,
                  std::optional<std::size_t> position) {
  // Cheap members first; texts are re-anchored and ranges merged only for a
  // rule that can still be equal.
  auto merges = [&](std::size_t i) {
    R& e = list[i];
    if (e.ranges.empty() || rule.ranges.empty() || !may_match(e, rule)) return false;
    const auto ea = *anchor(e.ranges), ra = *anchor(rule.ranges);
    const CellRect cell{std::min(ea.first, ra.first), std::min(ea.second, ra.second),
                        std::min(ea.first, ra.first), std::min(ea.second, ra.second)};
    if (!same_rule(anchored_at(e, cell), anchored_at(rule, cell))) return false;
    Rects joined = e.ranges;
    joined.insert(joined.end(), rule.ranges.begin(), rule.ranges.end());
    return set_ranges(e, coalesce(std::move(joined)));
  };
  if (hint && *hint < list.size() && merges(*hint)) return *hint;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (hint && i == *hint) continue;
    if (merges(i)) return i;
  }
  if (position && *position <= list.size()) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(*position), std::move(rule));
    return *position;
  }
  list.push_back(std::move(rule));
  return list.size() - 1;
}

std::uint32_t new_id(std::span<const CfRule> list) {
  u32 largest = 0;
  for (const CfRule& r : list) largest = std::max(largest, r.id);
  if (largest < std::numeric_limits<u32>::max()) return largest + 1;
  std::vector<u32> used;
  used.reserve(list.size());
  for (const CfRule& r : list) used.push_back(r.id);
  return FreshIds(std::move(used)).take();
}

void finish(std::vector<CfRule>& list) {
  std::vector<u32> used;
  used.reserve(list.size());
  for (const CfRule& r : list)
    if (r.id != 0) used.push_back(r.id);
  std::vector<u32> seen = used;
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  std::vector<bool> met(seen.size(), false);
  FreshIds ids(std::move(used));
  for (std::size_t i = 0; i < list.size(); ++i) {
    CfRule& r = list[i];
    bool fresh = r.id == 0;
    if (!fresh) {
      const std::size_t at = static_cast<std::size_t>(
          std::lower_bound(seen.begin(), seen.end(), r.id) - seen.begin());
      fresh = met[at];
      met[at] = true;
    }
    if (fresh) r.id = ids.take();
    r.priority = static_cast<u32>(std::min<std::size_t>(i + 1, std::numeric_limits<u32>::max()));
  }
}

void finish(std::vector<DataValidation>&) {}

template <RuleLike R>
void permute_list(std::vector<R>& list, bool columns, u32 lo, u32 hi, std::span<const LineMove> moves) {
  if (moves.empty() || list.empty()) return;
  const std::vector<LineMove> map = move_map(moves);
  for (R& rule : list) {
    const bool touched = std::any_of(rule.ranges.begin(), rule.ranges.end(), [&](const CellRect& r) {
      const u32 b0 = columns ? r.r0 : r.c0, b1 = columns ? r.r1 : r.c1;
      const u32 l0 = columns ? r.c0 : r.r0, l1 = columns ? r.c1 : r.r1;
      return b0 <= hi && b1 >= lo && any_source_in(map, l0, l1);
    });
    if (!touched) continue;
    Rects next = permute_with(rule.ranges, columns, lo, hi, map);
    auto by_rows = [](const CellRect& a, const CellRect& b) {
      return std::tie(a.r0, a.c0) < std::tie(b.r0, b.c0);
    };
    Rects before = coalesce(rule.ranges);
    Rects after = next;  // already coalesced
    std::stable_sort(before.begin(), before.end(), by_rows);
    std::stable_sort(after.begin(), after.end(), by_rows);
    if (before == after) continue;
    set_ranges(rule, std::move(next));
  }
}

template <RuleLike R>
bool shift_rule(R& rule, const CellShift& shift, bool on_shifted_sheet, std::string_view sheet_name,
                std::string_view shifted_sheet) {
  if (!on_shifted_sheet) {
    rule.kind.visit_formulas([&](std::string& text) {
      shift_text(text, 0, 0, sheet_name, shifted_sheet, shift);
      return true;
    });
    return true;
  }
  Rects next;
  for (const CellRect& r : rule.ranges)
    for (const CellRect& piece : split_at_band(shift, r))
      if (const std::optional<CellRect> to = shift.map_rect(piece)) next.push_back(*to);
  if (rule.ranges.empty() || next.empty()) return false;
  const auto [r_old, c_old] = *anchor(rule.ranges);
  auto [r_new, c_new] = *anchor(next);
  // The new anchor's place before the edit.
  const ef::StructuralOp& op = shift.op;
  u64 r_before = r_new, c_before = c_new;
  if (op.is_row_kind() && (!shift.band || shift.in_band(c_new)) && r_new >= op.at) {
    if (op.kind == ef::StructuralOp::Kind::InsertRows)
      r_before = r_new >= op.count ? r_new - op.count : 0;
    else
      r_before = std::min<u64>(u64{r_new} + op.count, std::numeric_limits<u32>::max());
  }
  if (op.is_col_kind() && (!shift.band || shift.in_band(r_new)) && c_new >= op.at) {
    if (op.kind == ef::StructuralOp::Kind::InsertCols)
      c_before = c_new >= op.count ? c_new - op.count : 0;
    else
      c_before = std::min<u64>(u64{c_new} + op.count, std::numeric_limits<u32>::max());
  }
  const std::int64_t dr = static_cast<std::int64_t>(r_before) - std::int64_t{r_old};
  const std::int64_t dc = static_cast<std::int64_t>(c_before) - std::int64_t{c_old};
  rule.kind.visit_formulas([&](std::string& text) {
    shift_text(text, dr, dc, sheet_name, shifted_sheet, shift);
    return true;
  });
  rule.ranges = std::move(next);
  return true;
}

#define MOLVANE_RULE_OPS(R)                                                                        \
  template bool set_ranges<R>(R&, Rects);                                                          \
  template std::optional<R> with_ranges<R>(const R&, Rects);                                       \
  template bool subtract_ranges<R>(R&, const CellRect&, bool&);                                    \
  template void remove_area<R>(std::vector<R>&, const CellRect&, bool&);                           \
  template std::vector<std::pair<std::size_t, R>> parts_in<R>(const std::vector<R>&, const CellRect&); \
  template std::size_t place<R>(std::vector<R>&, R, std::optional<std::size_t>, std::optional<std::size_t>); \
  template void permute_list<R>(std::vector<R>&, bool, u32, u32, std::span<const LineMove>);       \
  template bool shift_rule<R>(R&, const CellShift&, bool, std::string_view, std::string_view);

MOLVANE_RULE_OPS(CfRule)
MOLVANE_RULE_OPS(DataValidation)

#undef MOLVANE_RULE_OPS

}  // namespace model_sheet::rules

// The per-cell stage of conditional formats: a prepared rule applied to one
// cell (formats merged, bars drawn, colours blended, icons chosen) and the
// evaluation of every rule of a sheet over one requested rectangle.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine_formula/parser/transform.h"
#include "engine_formula/value/text.h"
#include "model_sheet/condfmt/evaluate.h"
#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace ef = engine_formula;
using ef::CellCoord;
using ef::CellRect;
using ef::Value;

namespace {

// A position that is not a finite number is drawn at 0.
double unit(double x) noexcept {
  // The test comes before the clamp, which would let NaN through and turn positive infinity into
  // 1.
  if (!std::isfinite(x)) return 0.0;
  return std::clamp(x, 0.0, 1.0);
}

std::uint8_t channel(double a, double b, double f) noexcept {
  const double v = std::round(a + (b - a) * f);  // half away from zero
  // The negated comparison also catches NaN, whose conversion to an integer is undefined. Halfway
  // between 0 and 255 is 127.5, which rounds to 128.
  if (!(v >= 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// Each member the result leaves unset takes the rule's.
void merge_dxf(CfResult& result, const DxfStyle& dxf) {
  // An empty format is dropped here so that it does not leave an empty style set on the result.
  if (dxf == DxfStyle{}) return;
  if (!result.dxf) {
    result.dxf = dxf;
    return;
  }
  // Rules arrive in list order, so the earlier one wins member by member: if the first sets a fill
  // and the second a fill and a font colour, the cell gets the first fill and the second font
  // colour. Borders are merged side by side in the same way.
  DxfStyle& d = *result.dxf;
  if (!d.font_color) d.font_color = dxf.font_color;
  if (!d.bold) d.bold = dxf.bold;
  if (!d.italic) d.italic = dxf.italic;
  if (!d.underline) d.underline = dxf.underline;
  if (!d.strike) d.strike = dxf.strike;
  if (!d.fill) d.fill = dxf.fill;
  if (!d.number_format) d.number_format = dxf.number_format;
  auto side = [](auto& mine, const auto& theirs) {
    if (!mine) mine = theirs;
  };
  side(d.borders.left, dxf.borders.left);
  side(d.borders.right, dxf.borders.right);
  side(d.borders.top, dxf.borders.top);
  side(d.borders.bottom, dxf.borders.bottom);
  side(d.borders.diagonal_up, dxf.borders.diagonal_up);
  side(d.borders.diagonal_down, dxf.borders.diagonal_down);
}

bool is_blank_text(const std::string& t) { return ef::value::trim_unicode(t).empty(); }

}  // namespace

// ---- drawing ------------------------------------------------------------------------------

DataBarDraw BarSpec::draw(double x) const {
  // The limits may come in either order. If one is NaN the other serves for both ends; if both
  // are, lo stays NaN and x is used unclamped, since clamping needs ordered limits.
  double lo = std::min(lower, upper), hi = std::max(lower, upper);
  if (std::isnan(lower)) lo = hi = upper;
  if (std::isnan(upper)) lo = hi = lower;
  const double h = std::isnan(lo) ? x : std::clamp(x, lo, hi);
  DataBarDraw out;
  std::optional<double> u;
  double from = 0, to = 0;
  if ((axis == DataBarAxis::Automatic && lo < 0) || axis == DataBarAxis::Midpoint) {
    double pos_span = 0, neg_span = 0;
    if (axis == DataBarAxis::Midpoint) {
      // Both halves share the larger magnitude as their scale, so equal distances from zero have
      // equal lengths. With limits -10 and 40 and longest at 1, x = 20 fills half of the right
      // half, from 0.5 to 0.75.
      u = 0.5;
      pos_span = neg_span = std::max(std::fabs(lo), std::fabs(hi));
    } else {
      // The axis divides the cell in the ratio of the two sides. Limits -20 and 60 put it at 0.25;
      // with longest at 1, x = 30 runs from 0.25 to 0.625 and x = -10 from 0.125 to 0.25. When hi
      // is not positive the axis is at the far end, which also avoids a division by zero for equal
      // limits.
      u = hi <= 0 ? 1.0 : -lo / (hi - lo);
      pos_span = std::max(hi, 0.0);
      neg_span = -lo;
    }
    if (h >= 0) {
      const double r = pos_span == 0 ? 0 : h / pos_span;
      from = *u;
      to = *u + (1 - *u) * r * longest;
    } else {
      const double r = neg_span == 0 ? 0 : -h / neg_span;
      from = *u - r * *u * longest;
      to = *u;
    }
  } else {
    // Without an axis the bar grows from the edge between shortest and longest: limits 0 and 50,
    // lengths 0.1 and 0.9 and x = 20 give 0.1 + 0.8 * 0.4 = 0.42. Equal limits give the longest
    // bar.
    const double f = hi > lo ? (h - lo) / (hi - lo) : 1.0;
    from = 0;
    to = shortest + (longest - shortest) * f;
  }
  // Mirroring swaps the ends as well, so that from stays the smaller: 0.25 to 0.625 becomes 0.375
  // to 0.75, and an axis at 0.25 moves to 0.75.
  if (direction == DataBarDirection::RightToLeft) {
    if (u) u = 1 - *u;
    const double f = from;
    from = 1 - to;
    to = 1 - f;
  }
  out.from = unit(from);
  out.to = unit(to);
  if (u) out.axis = unit(*u);
  // The sign is that of the cell's value, not of the clamped h, so a negative value keeps its
  // negative colours even where the limits lift it to zero or above.
  out.negative = x < 0;
  if (x < 0) {
    out.color = negative_color ? *negative_color : core_model::Color::rgb(255, 0, 0);
    out.border = negative_border ? negative_border : border;
  } else {
    out.color = color;
    out.border = border;
  }
  if (out.axis) out.axis_color = axis_color ? *axis_color : core_model::Color::rgb(0, 0, 0);
  out.gradient = gradient;
  return out;
}

core_model::Color Evaluator::scale_color(std::span<const std::pair<double, core_model::Color>> points,
                                         double x) const {
  const std::size_t k = points.size();
  // At least one point is required, and the points must ascend for the search below to find the
  // right pair. Values outside them take the colour of the nearer end, returned as it is and not
  // resolved to RGB.
  if (x <= points[0].first) return points[0].second;
  if (x >= points[k - 1].first || k == 1) return points[k - 1].second;
  for (std::size_t i = 0; i + 1 < k; ++i) {
    const double vi = points[i].first, vj = points[i + 1].first;
    if (x == vi) return points[i].second;
    // Requiring vi < vj skips pairs of equal points, which would divide by zero. Between points at
    // 0 and 10, x = 2.5 gives f = 0.25, so a channel going from 0 to 200 becomes 50.
    if (x < vj && vi < vj) {
      const core_model::Rgb a = points[i].second.resolve(scheme_, core_model::Rgb{0, 0, 0});
      const core_model::Rgb b = points[i + 1].second.resolve(scheme_, core_model::Rgb{0, 0, 0});
      const double f = (x - vi) / (vj - vi);
      return core_model::Color::rgb(channel(a.r, b.r, f), channel(a.g, b.g, f), channel(a.b, b.b, f));
    }
  }
  return points[k - 1].second;
}

// ---- one cell ---------------------------------------------------------------------------------

bool Evaluator::apply(const Prepared& prepared, const CfRule& rule, std::uint32_t anchor_row,
                      std::uint32_t anchor_col, const CellCoord& cell, CfResult& result) const {
  const Value& v = workbook_.engine.value(cell);
  // Null for anything but a number, which is how the ranking, average, period, bar, scale and icon
  // rules pass over other cells.
  const double* x = v.if_number();
  // The distance from the rule's anchor goes to eval_at with each operand or formula. It is signed
  // because a cell may lie above or to the left of the anchor.
  const std::int64_t dr = std::int64_t{cell.row} - anchor_row, dc = std::int64_t{cell.col} - anchor_col;
  // The return value says whether the rule matched, not whether it changed the result, so a rule
  // without a format can still stop later ones.
  auto format = [&](bool applies) {
    if (applies && rule.dxf) merge_dxf(result, *rule.dxf);
    return applies;
  };
  return std::visit(
      [&]<class F>(const F& f) -> bool {
        using P = Prepared;
        if constexpr (std::is_same_v<F, P::Inactive>) {
          return false;
        } else if constexpr (std::is_same_v<F, P::Comparison>) {
          const std::size_t n = f.operands.size();
          // One or two operands are accepted. The between tests need both, and the other operators
          // read only the first.
          if (n == 0 || n > 2) return false;
          const bool two = f.op == CompareOp::Between || f.op == CompareOp::NotBetween;
          if (two && n < 2) return false;
          const Value a = eval_at(f.operands[0], dr, dc, cell);
          if (two) {
            const Value b = eval_at(f.operands[1], dr, dc, cell);
            return format(compare_op::test(f.op, v, a, &b));
          }
          return format(compare_op::test(f.op, v, a, nullptr));
        } else if constexpr (std::is_same_v<F, P::Expression>) {
          return format(rules::truthy(eval_at(f.formula, dr, dc, cell)));
        } else if constexpr (std::is_same_v<F, P::TextTest>) {
          const auto text = ef::value::to_text(v);
          // A value with no text form satisfies only the "does not contain" test, number 1.
          if (!text) return format(f.test == 1);
          // Only the cell's text is lowered here; f.text is compared as it stands and must already
          // be in lower case.
          const std::string t = ef::value::is_ascii(*text) ? ef::value::ascii_lower(*text)
                                                            : ef::value::to_lower_full(*text);
          bool hit = false;
          switch (f.test) {
            case 0:
              hit = t.find(f.text) != std::string::npos;
              break;
            case 1:
              hit = t.find(f.text) == std::string::npos;
              break;
            case 2:
              hit = t.starts_with(f.text);
              break;
            default:
              hit = t.ends_with(f.text);
              break;
          }
          return format(hit);
        } else if constexpr (std::is_same_v<F, P::Blanks>) {
          // An error is neither blank nor filled, so it matches neither form of the rule.
          if (v.is_error()) return false;
          const std::string* t = v.if_text();
          const bool blank = v.is_empty() || (t && is_blank_text(*t));
          return format(f.contains ? blank : !blank);
        } else if constexpr (std::is_same_v<F, P::Errors>) {
          return format(f.contains == v.is_error());
        } else if constexpr (std::is_same_v<F, P::Top>) {
          // Values equal to the cutoff match, so ties can format more cells than the rank
          // suggests: a cutoff of 8 over 9, 8, 8, 3 matches three.
          return format(x && (f.highest ? *x >= f.cutoff : *x <= f.cutoff));
        } else if constexpr (std::is_same_v<F, P::Average>) {
          if (!x) return false;
          if (f.equal && *x == f.limit) return format(true);
          return format(f.above ? *x > f.limit : *x < f.limit);
        } else if constexpr (std::is_same_v<F, P::Period>) {
          if (!x) return false;
          // The time of day is dropped by rounding down, so 45000.75 is day 45000 and -0.5 is day
          // -1. Values beyond the 64-bit range are pinned to its ends, because converting them
          // would be undefined.
          const double fl = std::floor(*x);
          const std::int64_t day = fl <= -9223372036854775808.0 ? INT64_MIN
                                   : fl >= 9223372036854775808.0 ? INT64_MAX
                                                                 : static_cast<std::int64_t>(fl);
          return format(time_period::contains(f.period, day, f.today));
        } else if constexpr (std::is_same_v<F, P::Counts>) {
          const auto key = value_key(v);
          if (!key) return false;
          const auto it = f.counts.find(*key);
          if (it == f.counts.end()) return false;
          return format(f.duplicates ? it->second >= 2 : it->second < 2);
        } else if constexpr (std::is_same_v<F, P::Bar>) {
          if (!x) return false;
          // The first bar to reach the cell is kept, along with its choice to hide the value. A
          // later bar rule changes nothing but still reports a match, so its stop flag takes
          // effect; scales and icons work the same way.
          if (!result.bar) {
            result.bar = f.spec.draw(*x);
            if (!f.spec.show_value) result.hide_value = true;
          }
          return true;
        } else if constexpr (std::is_same_v<F, P::Scale>) {
          if (!x) return false;
          if (!result.color) result.color = scale_color(f.points, *x);
          return true;
        } else if constexpr (std::is_same_v<F, P::Icons>) {
          if (!x) return false;
          if (!result.icon) {
            const std::size_t n = f.thresholds.size();
            std::size_t count = 0;
            // The first threshold is never tested, so the lowest icon is the default, and counting
            // ends at the first threshold missed. With 0, 33, 67 a value of 80 passes two and gets
            // icon 2, or icon 0 when reversed.
            for (std::size_t i = 1; i < n; ++i) {
              const bool strict = i < f.greater.size() && f.greater[i];
              const bool passes = strict ? *x > f.thresholds[i] : *x >= f.thresholds[i];
              if (!passes) break;
              ++count;
            }
            const std::size_t index = f.reverse ? (n - 1) - count : count;
            result.icon = static_cast<std::uint8_t>(std::min<std::size_t>(index, 255));
            result.icon_set = f.set;
            if (!f.show_value) result.hide_value = true;
          }
          return true;
        }
      },
      prepared.form);
}

// ---- a rectangle of a sheet -------------------------------------------------------------------

namespace {

// The results of one request: dense slots over the request (an index per
// cell, stopped flags in a bitset, entries only for results that are not
// empty), or, for a request too large for that, slots found by hashing the
// visited cells.
class Slots {
 public:
  static constexpr std::uint64_t kDenseCells = 4'194'304;

  Slots(const ef::RangeRef& range) : range_(range) {
    // The range must be in order, since a reversed one would wrap these sizes.
    const std::uint64_t rows = std::uint64_t{range.r1} - range.r0 + 1, cols = std::uint64_t{range.c1} - range.c0 + 1;
    width_ = cols;
    if (rows * cols <= kDenseCells) {
      dense_ = true;
      index_.assign(rows * cols, kNone);
      stopped_.assign(rows * cols, false);
    }
  }

  bool stopped(std::uint32_t row, std::uint32_t col) const {
    if (dense_) return stopped_[at(row, col)];
    return stopped_set_.contains(key(row, col));
  }
  void stop(std::uint32_t row, std::uint32_t col) {
    if (dense_)
      stopped_[at(row, col)] = true;
    else
      stopped_set_.insert(key(row, col));
  }
  // The cell's result, or null when it has none yet.
  CfResult* find(std::uint32_t row, std::uint32_t col) {
    // The pointer leads into entries_, which a later add may reallocate, so it must be used before
    // the next add.
    if (dense_) {
      const std::uint32_t i = index_[at(row, col)];
      return i == kNone ? nullptr : &entries_[i].second;
    }
    const auto it = sparse_.find(key(row, col));
    return it == sparse_.end() ? nullptr : &entries_[it->second].second;
  }
  // To be called at most once per cell, after find has returned null; a second call would leave
  // two entries for the same cell.
  void add(std::uint32_t row, std::uint32_t col, CfResult result) {
    const auto i = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back(key(row, col), std::move(result));
    if (dense_)
      index_[at(row, col)] = i;
    else
      sparse_.emplace(key(row, col), i);
  }
  std::vector<std::pair<std::uint64_t, CfResult>> take() {
    // Sorting by key puts the cells in row order, then column order. It also breaks the stored
    // indices, so nothing may be looked up after this call.
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::move(entries_);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // The row fills the high 32 bits, so comparing keys compares rows first and columns second.
  static std::uint64_t key(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }
  std::size_t at(std::uint32_t row, std::uint32_t col) const {
    // Positions count from the range's corner: with r0 = 10, c0 = 2 and a width of 4, row 11 and
    // column 3 give 1 * 4 + 1 = 5. The cell must lie inside the range, as nothing checks it here.
    return static_cast<std::size_t>((std::uint64_t{row} - range_.r0) * width_ + (col - range_.c0));
  }

  ef::RangeRef range_;
  std::uint64_t width_ = 0;
  bool dense_ = false;
  std::vector<std::uint32_t> index_;
  std::vector<bool> stopped_;
  std::unordered_map<std::uint64_t, std::uint32_t> sparse_;
  std::unordered_set<std::uint64_t> stopped_set_;
  std::vector<std::pair<std::uint64_t, CfResult>> entries_;
};

}  // namespace

std::vector<std::pair<CellCoord, CfResult>> Workbook::effective_cf(const ef::RangeRef& range) const {
  std::vector<std::pair<CellCoord, CfResult>> out;
  if (range.sheet.id >= sheets_.size()) return out;
  const std::span<const CfRule> list = cf_rules(range.sheet);
  if (list.empty()) return out;
  const std::optional<ef::UsedRange> used = used_range(range.sheet);
  const Evaluator evaluator(*this, range.sheet);
  Slots slots(range);
  std::vector<CellRect> parts;
  // The order of the list is the precedence: earlier rules fill members first and may stop later
  // ones.
  for (const CfRule& rule : list) {
    parts.clear();
    for (const CellRect& r : rule.ranges) {
      const CellRect cut{std::max(r.r0, range.r0), std::max(r.c0, range.c0), std::min(r.r1, range.r1),
                         std::min(r.c1, range.c1)};
      if (cut.r0 <= cut.r1 && cut.c0 <= cut.c1) parts.push_back(cut);
    }
    if (parts.empty()) continue;
    // The anchor comes from the rule's full ranges, not from the cut parts, so relative formulas
    // do not shift with the rectangle requested.
    const auto anchor = rules::anchor(rule.ranges);
    if (!anchor) continue;
    Prepared prepared = evaluator.prepare(rule, parts);
    // Trimming can leave a part with its end before its start, which the check at the top of the
    // cell loop skips.
    if (prepared.limited_to_used()) {
      if (!used) continue;
      for (CellRect& p : parts) {
        p.r1 = std::min(p.r1, used->last_row);
        p.c1 = std::min(p.c1, used->last_col);
      }
    }
    if (prepared.inactive()) continue;  // matches no cell and stops none
    for (const CellRect& p : parts) {
      if (p.r0 > p.r1 || p.c0 > p.c1) continue;
      // Both loops test for the end after the body, because a row <= r1 condition would never fail
      // at the largest 32-bit value.
      for (std::uint32_t row = p.r0;; ++row) {
        for (std::uint32_t col = p.c0;; ++col) {
          if (!slots.stopped(row, col)) {
            const CellCoord cell{range.sheet, row, col};
            bool applies = false;
            if (CfResult* have = slots.find(row, col)) {
              applies = evaluator.apply(prepared, rule, anchor->first, anchor->second, cell, *have);
            } else {
              CfResult fresh;
              applies = evaluator.apply(prepared, rule, anchor->first, anchor->second, cell, fresh);
              // Only results with content are stored, so a rule that matches without any effect
              // adds no entry but can still stop the cell below.
              if (!fresh.empty()) slots.add(row, col, std::move(fresh));
            }
            if (applies && rule.stop_if_true) slots.stop(row, col);
          }
          if (col == p.c1) break;
        }
        if (row == p.r1) break;
      }
    }
  }
  auto entries = slots.take();
  out.reserve(entries.size());
  for (auto& [key, result] : entries) {
    const CellCoord cell{range.sheet, static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
    // The display text waits until all rules are merged, since only then is the winning number
    // format known. Empty cells get none.
    if (result.dxf && result.dxf->number_format) {
      const Value& v = engine.value(cell);
      if (!v.is_empty()) result.display = numfmt::format_cell(v, *result.dxf->number_format).text;
    }
    out.emplace_back(cell, std::move(result));
  }
  return out;
}

sortfilter::CfMap Workbook::cf_map(ef::SheetId sheet, std::span<const CellRect> cells) const {
  sortfilter::CfMap out;
  if (cf_rules(sheet).empty()) return out;
  for (const CellRect& r : cells) {
    // Each rectangle is evaluated on its own, so a cell in two of them is worked out twice and the
    // later result replaces the earlier.
    for (auto& [cell, result] : effective_cf(ef::RangeRef(sheet, r.r0, r.c0, r.r1, r.c1))) {
      out.insert_or_assign(sortfilter::cf_key(cell.row, cell.col), std::move(result));
    }
  }
  return out;
}

}  // namespace model_sheet

// Goal seek: a search over trial inputs of the changing cell (false position
// inside a bracket, the secant step outside one, bisection every third
// round), then the shortest rounding that is no worse. The trials write the
// changing cell and recalculate; at the end the cell's captured content and
// own style are put back as they were, not typed again.
#include <cmath>
#include <limits>

#include "calc_core/document/document.h"

namespace calc_core {

namespace {

// Absolute distance from the target, compared strictly and not scaled: a target of 1,000,000 must
// be met as closely as a target of 1.
constexpr double kTolerance = 0.001;
constexpr std::uint32_t kMaxIterations = 100;

// One probe of the sheet: x went into the changing cell and f is the set cell's result minus the
// target, so its sign tells which side the trial fell on. f means something only while usable is
// true.
struct Trial {
  double x = 0;
  double f = 0;
  bool usable = false;
};

}  // namespace

std::expected<GoalSeekResult, CalcError> CalcDocument::goal_seek(SheetId sheet_id, std::uint32_t set_row,
                                                                 std::uint32_t set_col, double target,
                                                                 std::uint32_t changing_row,
                                                                 std::uint32_t changing_col) {
  auto s = sheet(sheet_id);
  if (!s) return std::unexpected(std::move(s.error()));
  using engine_formula::LAST_COL;
  using engine_formula::LAST_ROW;
  if (set_row > LAST_ROW || changing_row > LAST_ROW || set_col > LAST_COL || changing_col > LAST_COL)
    return std::unexpected(CalcError::invalid_range());
  if (!std::isfinite(target)) return std::unexpected(CalcError::invalid_range());
  const CellCoord set{*s, set_row, set_col}, changing{*s, changing_row, changing_col};
  if (!workbook.content(set).if_formula()) return std::unexpected(CalcError::goal_seek("the set cell must contain a formula"));
  // Taken before the first trial overwrites the cell; the restore at the end depends on it.
  const engine_formula::CellContent kept = workbook.content(changing).clone();
  const StyleId kept_style = workbook.cell_style_id(changing);
  // An empty changing cell starts the search from 0. Text and other non-numeric values are refused
  // here, before any trial has written to the sheet.
  double x0 = 0;
  if (kept.if_formula()) return std::unexpected(CalcError::goal_seek("the changing cell must contain a value"));
  if (const engine_formula::Value* v = kept.if_value()) {
    if (const double* n = v->if_number()) x0 = *n;
    else if (!v->is_empty()) return std::unexpected(CalcError::goal_seek("the changing cell must contain a number"));
  }

  // In manual mode a trial would leave the set cell waiting: each trial is
  // calculated at once.
  const bool manual = workbook.engine.is_manual();
  // Writes x, lets the sheet calculate and reads the set cell back. A non-finite x, a refused
  // write or a result that is no finite number gives an unusable trial instead of an error, so the
  // search can step around it. The changing cell is left holding x.
  const auto evaluate = [&](double x) -> Trial {
    Trial t{x, 0, false};
    if (!std::isfinite(x)) return t;
    if (!workbook.set_content(changing, engine_formula::CellContent::constant(engine_formula::Value::number(x)))) return t;
    if (manual) (void)workbook.calculate_now();
    const engine_formula::Value v = workbook.value(set);
    // An empty result counts as 0, so its distance is minus the target.
    if (v.is_empty()) {
      t.f = 0 - target;
      t.usable = true;
    } else if (const double* n = v.if_number(); n && std::isfinite(*n)) {
      t.f = *n - target;
      t.usable = true;
    }
    return t;
  };

  GoalSeekResult out;
  double best = x0;
  const Trial first = evaluate(x0);
  // Infinity lets the first usable trial become the best one when the starting value gave no
  // number.
  double best_err = first.usable ? std::abs(first.f) : std::numeric_limits<double>::infinity();
  if (first.usable && std::abs(first.f) < kTolerance) {
    out.found = true;
  } else {
    Trial prev = first;
    std::optional<std::pair<Trial, Trial>> bracket;  // lo, hi
    // The second point lies 1% away, so 50 is followed by 50.5. One percent of 0 would try 0
    // again, hence the fixed 0.01.
    double next = x0 == 0 ? 0.01 : 1.01 * x0;
    const auto from_bracket = [&](std::uint32_t k) {
      const Trial& lo = bracket->first;
      const Trial& hi = bracket->second;
      // Where the straight line between the two ends crosses zero. With lo (2, -6) and hi (6, 2)
      // this is 2 - 4 * -6 / 8 = 5.
      const double c = lo.x - (hi.x - lo.x) * lo.f / (hi.f - lo.f);
      // The midpoint is taken in rounds divisible by 3, and whenever the crossing is not strictly
      // inside the bracket. This keeps the bracket shrinking where false position would creep in
      // from one end.
      if (std::isfinite(c) && lo.x < c && c < hi.x && k % 3 != 0) return c;
      return (lo.x + hi.x) / 2;
    };
    // Stands when the search runs out of rounds; a hit replaces it with its own round.
    out.iterations = kMaxIterations;
    for (std::uint32_t k = 1; k <= kMaxIterations; ++k) {
      const Trial t = evaluate(next);
      if (t.usable) {
        const double err = std::abs(t.f);
        if (err < best_err) {
          best = t.x;
          best_err = err;
        }
        if (err < kTolerance) {
          out.found = true;
          out.iterations = k;
          break;
        }
        // Two successive trials on opposite sides of the target enclose a crossing, and replace
        // any earlier bracket. The pair is ordered by x because from_bracket relies on lo.x <
        // hi.x.
        if (prev.usable && (t.f < 0) != (prev.f < 0) && t.f != 0 && prev.f != 0) {
          bracket = t.x < prev.x ? std::pair{t, prev} : std::pair{prev, t};
        } else if (bracket && bracket->first.x < t.x && t.x < bracket->second.x) {
          // The new point replaces the end with the same sign, so the two ends stay on opposite
          // sides of the target.
          const bool like_lo = (t.f < 0) == (bracket->first.f < 0);
          (like_lo ? bracket->first : bracket->second) = t;
        }
        if (bracket) {
          next = from_bracket(k);
        } else if (prev.usable && prev.f != t.f) {
          // The secant through the last two trials: from (1, -8) and (2, -6) it gives 2 - 1 * -6 /
          // 2 = 5.
          const double step = t.x - (t.x - prev.x) * t.f / (t.f - prev.f);
          next = std::isfinite(step) ? step : 2 * t.x + 1;
        } else {
          // With equal results, or no usable earlier trial, there is no slope to follow, so x
          // moves up by the last distance and by at least 1.
          next = t.x + std::max(std::abs(t.x - prev.x), 1.0);
        }
      } else {
        // Without a bracket, go halfway back towards the previous input, away from the one that
        // gave no number.
        next = bracket ? from_bracket(k) : (prev.x + t.x) / 2;
      }
      prev = t;
    }
  }

  if (out.found) {
    // Tries 0 to 12 decimals, fewest first: 4.9999998 becomes 5 if 5 comes at least as close to
    // the target. Reaching best itself ends the loop, as further decimals cannot shorten it.
    for (int d = 0; d <= 12; ++d) {
      const double scale = std::pow(10.0, d);
      const double r = std::round(best * scale) / scale;
      if (r == best) break;
      const Trial t = evaluate(r);
      if (t.usable && std::abs(t.f) <= best_err) {
        best = r;
        break;
      }
    }
  }
  // The last trial may have been a rejected rounding, so the chosen value is calculated once more
  // before its result is read.
  const Trial final_trial = evaluate(best);
  out.value = best;
  out.result = final_trial.usable ? final_trial.f + target : std::numeric_limits<double>::quiet_NaN();

  // The changing cell as it was: its content and its own style.
  auto restored = workbook.set_content(changing, kept.clone());
  if (restored && manual) (void)workbook.calculate_now();
  // The style is put back even when the content was refused; the content's error is then the one
  // reported.
  if (!restored || workbook.cell_style_id(changing) != kept_style) {
    if (!workbook.set_style(changing, kept_style) || !restored)
      return std::unexpected(CalcError(restored ? model_sheet::Error::of(model_sheet::Error::Kind::InvalidRange)
                                                : std::move(restored.error())));
  }
  return out;
}

}  // namespace calc_core

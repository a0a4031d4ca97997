// The evaluation of a sheet's conditional formats: a rule prepared once over
// every cell it covers (Prepared: parsed formulas, thresholds, statistics,
// counts of values) and then applied cell by cell into CfResult; the drawing
// of data bars, colour-scale colours, and the comparison and date-period
// tests that validations share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core_model/color.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "model_sheet/condfmt/cf_result.h"
#include "model_sheet/condfmt/cf_rule.h"

namespace model_sheet {

class Workbook;

namespace compare_op {
// Whether `v` compares to `a` (and `b` for the between forms, either order,
// both ends included) by the worksheet ordering. An error on any side, or
// a between form without `b`, gives false for every operator.
bool test(CompareOp op, const engine_formula::Value& v, const engine_formula::Value& a,
          const engine_formula::Value* b);
}  // namespace compare_op

namespace time_period {
// Whether day serial `day` lies in the period as seen from day `today`;
// weeks begin on Sunday, months count across years. A month period never
// holds a day outside the calendar.
bool contains(TimePeriod period, std::int64_t day, std::int64_t today);
}  // namespace time_period

// The key under which duplicate and unique values are counted: numbers by
// their bits (-0 as +0), texts upper-cased, booleans, errors by their text.
// Keys of different kinds never match.
struct ValueKey {
  enum class Kind : std::uint8_t { Number, Text, Bool, Error } kind = Kind::Number;
  std::uint64_t bits = 0;  // a number's pattern or a boolean
  std::string text;        // a text upper-cased or an error's text
  friend bool operator==(const ValueKey&, const ValueKey&) = default;
};
struct ValueKeyHash {
  std::size_t operator()(const ValueKey& k) const noexcept;
};

// None for an empty value (and an array whose first element is empty).
std::optional<ValueKey> value_key(const engine_formula::Value& v);
// The number of a number value; nothing for every other value (a text that
// looks like a number included).
std::optional<double> number_of(const engine_formula::Value& v);

// The numeric values of a rule's cells, put in ascending order only as far
// as a question needs (the ends by one scan, one rank by selection, all of
// them for sums), so that a threshold over a million cells costs a pass.
// Each answer is remembered: a list kept between requests answers the same
// questions again at no cost, and one brought along by replace() after a
// cell changed answers them again at the cost of a pass at most.
class NumberList {
 public:
  NumberList() = default;
  explicit NumberList(std::vector<double> numbers) : v_(std::move(numbers)) {}
  std::size_t size() const noexcept { return v_.size(); }
  bool empty() const noexcept { return v_.empty(); }
  double lowest();
  double highest();
  // The number at position i (from 0) of the ascending order; i < size().
  double at(std::size_t i);
  // The number at position i + 1, right after at(i) was asked (i + 1 < size()).
  double next_after(std::size_t i);
  // All of them in ascending order.
  std::span<const double> sorted();
  // The mean and the population standard deviation, summed in ascending
  // order; not empty().
  std::pair<double, double> mean_and_deviation();
  // Takes one `before` out (a number the list holds, -0 and +0 told apart)
  // and puts `after` in, either of them none: what the list learnt of its
  // order is brought along. False, with the list unchanged, when it does
  // not hold `before`.
  bool replace(std::optional<double> before, std::optional<double> after);

 private:
  // A number whose place in the order is known: how many numbers come
  // before it and how many equal it, with the numbers right below and right
  // above it once asked.
  struct Known {
    double x = 0;
    std::size_t below = 0;
    std::size_t equal = 0;
    std::optional<double> prev, next;
  };
  void ends();
  double rank(std::size_t i);
  void learn(double x);
  std::vector<double> v_;
  bool sorted_ = false;
  std::optional<double> lo_, hi_;
  std::vector<Known> known_;
  std::optional<std::pair<double, double>> moments_;
};

// Forgets what rule preparations kept between requests on this thread (the
// numbers and value counts of rules' cells); later requests gather them
// again. The kept data is only ever used while the cells it came from are
// unchanged, so this changes no result.
void forget_kept_rule_cells() noexcept;

// A data bar as prepared for a rule: its colours and layout copied from the
// kind, its bounds from the thresholds, its lengths as fractions.
struct BarSpec {
  std::optional<core_model::Color> border, negative_color, negative_border, axis_color;
  core_model::Color color;
  double lower = 0;
  double upper = 0;
  double shortest = 0.1;
  double longest = 0.9;
  DataBarAxis axis = DataBarAxis::Automatic;
  DataBarDirection direction = DataBarDirection::Context;
  bool show_value = true;
  bool gradient = true;

  // The bar of a cell holding x: positions limited to 0..1 (0 where the
  // arithmetic gives no number), the axis where one is drawn.
  DataBarDraw draw(double x) const;
};

// One rule prepared for the cells of one request; owns everything it holds.
struct Prepared {
  struct Comparison {
    std::vector<engine_formula::Expr> operands;
    CompareOp op = CompareOp::Equal;
  };
  struct Expression {
    engine_formula::Expr formula;
  };
  struct TextTest {
    std::string text;  // lower-cased
    std::uint8_t test = 0;  // contains, not contains, begins, ends
  };
  struct Blanks {
    bool contains = true;
  };
  struct Errors {
    bool contains = true;
  };
  struct Top {
    double cutoff = 0;
    bool highest = true;
  };
  struct Average {
    double limit = 0;
    bool above = true;
    bool equal = false;
  };
  struct Period {
    std::int64_t today = 0;
    TimePeriod period = TimePeriod::Today;
  };
  struct Counts {
    std::unordered_map<ValueKey, std::uint32_t, ValueKeyHash> counts;
    bool duplicates = true;
  };
  struct Bar {
    BarSpec spec;
  };
  struct Scale {
    std::vector<std::pair<double, core_model::Color>> points;
  };
  struct Icons {
    std::vector<double> thresholds;
    std::vector<bool> greater;
    bool reverse = false;
    bool show_value = true;
    IconSetKind set = IconSetKind::Arrows3;
  };
  struct Inactive {};

  std::variant<Inactive, Comparison, Expression, TextTest, Blanks, Errors, Top, Average, Period, Counts,
               Bar, Scale, Icons>
      form;

  bool inactive() const noexcept { return std::holds_alternative<Inactive>(form); }
  // Whether an empty cell can never match, so that the visit of the rule's
  // cells may stop at the sheet's used range.
  bool limited_to_used() const noexcept;
};

// The context of one evaluation request on one sheet; reads the workbook
// and never changes it.
class Evaluator {
 public:
  Evaluator(const Workbook& workbook, engine_formula::SheetId sheet) : workbook_(workbook), sheet_(sheet) {}

  // The non-empty values of the rectangles' cells (each cut at the sheet's
  // used range), rectangle after rectangle, row by row; a cell in two
  // rectangles counts twice.
  static std::vector<engine_formula::Value> values(const Workbook& workbook, engine_formula::SheetId sheet,
                                                   std::span<const engine_formula::CellRect> ranges);
  // Calls fn(const Value&) on each value values() would give, without
  // copying them.
  static void for_each_value(const Workbook& workbook, engine_formula::SheetId sheet,
                             std::span<const engine_formula::CellRect> ranges,
                             const std::function<void(const engine_formula::Value&)>& fn);

  // The number a threshold stands for among the numbers, formulas
  // evaluated at the anchor; none without numbers, for a text that is
  // neither a number nor a formula giving one, and for a number that is not
  // finite (such a threshold makes its rule inactive).
  std::optional<double> threshold(const CfValue& value, NumberList& numbers,
                                  const engine_formula::CellCoord& anchor) const;

  // Never fails: a rule that cannot apply is Inactive. When `wanted` is
  // given, duplicate and unique counts are kept only for the values those
  // cells hold (the answers for those cells are the same).
  Prepared prepare(const CfRule& rule, std::span<const engine_formula::CellRect> wanted = {}) const;

  // Whether the rule applies to the cell (for stop-if-true); merges its
  // format or draws its bar, colour or icon into `result`.
  bool apply(const Prepared& prepared, const CfRule& rule, std::uint32_t anchor_row, std::uint32_t anchor_col,
             const engine_formula::CellCoord& cell, CfResult& result) const;

  // The colour of x along the points (at least one, ascending): the stored
  // colours at and beyond the ends, blended in RGB between neighbours.
  core_model::Color scale_color(std::span<const std::pair<double, core_model::Color>> points, double x) const;

  const core_model::ColorScheme& scheme() const noexcept { return scheme_; }

 private:
  engine_formula::Value eval_at(const engine_formula::Expr& formula, std::int64_t dr, std::int64_t dc,
                                const engine_formula::CellCoord& cell) const;

  core_model::ColorScheme scheme_{};
  const Workbook& workbook_;
  engine_formula::SheetId sheet_;
};

}  // namespace model_sheet

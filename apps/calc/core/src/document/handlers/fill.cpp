// Fill series planning and the rewriting of pasted inputs.
#include "document/handlers/fill.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine_formula/ast/expr.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/text.h"

namespace calc_core::fill {
namespace {

using engine_formula::CellRef;
using engine_formula::Expr;
using engine_formula::RangeKind;
using engine_formula::Reference;
using engine_formula::Value;

// An entry's index is its position in the cycle that list_plan and value_at count in, so the order
// matters. Short and long lists are kept apart so that a series continues in the form it began
// with.
constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};

std::span<const std::string_view> entries(NameList list) {
  switch (list) {
    case NameList::ShortDays: return kShortDays;
    case NameList::LongDays: return kLongDays;
    case NameList::ShortMonths: return kShortMonths;
    case NameList::LongMonths: return kLongMonths;
  }
  // Each NameList value returns above. A value added without its own case would end here, which is
  // undefined behaviour.
  std::unreachable();
}

// The remainder of a / n brought into 0..n-1 for a positive n, where the built-in % keeps the sign
// of a: -5 with n = 7 gives 2, not -5.
std::int64_t modulo(std::int64_t a, std::int64_t n) {
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// The finite test is needed because the floor of an infinity equals itself and would pass as
// whole.
bool is_whole(double x) { return std::isfinite(x) && std::floor(x) == x; }

// The position of the first entry equal to `text` ignoring ASCII case.
std::optional<std::int64_t> position(NameList list, std::string_view text) {
  const auto names = entries(list);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (engine_formula::value::ascii_ieq(names[i], text)) return static_cast<std::int64_t>(i);
  return std::nullopt;
}

// The first text decides the spelling of the whole series: "MON" gives Upper, "mon" gives Lower,
// and "Mon" or any other mix gives AsListed.
NameCase case_of(std::string_view first) {
  const bool has_lower = std::ranges::any_of(first, [](char c) { return c >= 'a' && c <= 'z'; });
  const bool has_upper = std::ranges::any_of(first, [](char c) { return c >= 'A' && c <= 'Z'; });
  if (first.size() >= 2 && !has_lower) return NameCase::Upper;
  return has_upper ? NameCase::AsListed : NameCase::Lower;
}

// Day or month names at an even step; none when the texts are not such a run.
std::optional<FillPlan::List> list_plan(std::span<const std::string_view> texts) {
  // The order decides for "May", which is in both month lists. Alone it is taken as a short name
  // and is followed by "Jun"; "May", "June" fails in the short list and is found in the long one.
  for (const NameList list : {NameList::ShortDays, NameList::LongDays, NameList::ShortMonths, NameList::LongMonths}) {
    std::vector<std::int64_t> at;
    at.reserve(texts.size());
    for (std::string_view t : texts) {
      auto p = position(list, t);
      // Stopping early leaves `at` shorter than `texts`, which is how the size check below knows
      // that this list does not fit.
      if (!p) break;
      at.push_back(*p);
    }
    if (at.size() != texts.size()) continue;
    // Only the first list that holds every item counts.
    const auto len = static_cast<std::int64_t>(entries(list).size());
    // A single name advances by one. Otherwise the first gap sets the step, taken round the cycle:
    // "Sat", "Mon" are 6 and 1, and -5 modulo 7 gives a step of 2. The texts must not be empty,
    // which plan() ensures.
    const std::int64_t step = at.size() == 1 ? 1 : modulo(at[1] - at[0], len);
    // A repeated name such as "Mon", "Mon" is no series, and plan() ends up copying it.
    if (step == 0) return std::nullopt;
    for (std::size_t i = 1; i < at.size(); ++i)
      if (modulo(at[i] - at[i - 1], len) != step) return std::nullopt;
    return FillPlan::List{list, at[0], step, case_of(texts[0])};
  }
  return std::nullopt;
}

// Texts that share one prefix, compared exactly and with case, and end in a number. "Item 1",
// "Item 3" gives prefix "Item ", start 1 and step 2. One text without a usable number, or with
// another prefix, rules out the whole line.
std::optional<FillPlan::Numbered> numbered_plan(std::span<const std::string_view> texts) {
  std::vector<TrailingNumber> parts;
  parts.reserve(texts.size());
  for (std::string_view t : texts) {
    auto split = split_trailing_number(t);
    if (!split) return std::nullopt;
    if (!parts.empty() && split->prefix != parts.front().prefix) return std::nullopt;
    parts.push_back(*split);
  }
  // True for a number written with leading zeros: "007" has 3 digits, so floor becomes 100 and 7
  // is below it. The loop cannot overflow, since split_trailing_number allows at most 15 digits.
  const auto padded = [](const TrailingNumber& p) {
    if (p.digits <= 1) return false;
    std::uint64_t floor = 1;
    for (std::uint32_t i = 1; i < p.digits; ++i) floor *= 10;
    return p.number < floor;
  };
  // Width 1 means no padding. Once any item is padded, the smallest digit count is used, so "08",
  // "09", "10" continue at width 2 and "009", "10" do as well.
  std::uint32_t width = 1;
  if (std::ranges::any_of(parts, padded))
    width = std::ranges::min(parts, {}, &TrailingNumber::digits).digits;
  // At most 15 digits fit a double exactly, so the conversion loses nothing.
  double start = static_cast<double>(parts.front().number);
  double step = 1;
  if (parts.size() > 1) {
    std::vector<double> numbers;
    numbers.reserve(parts.size());
    for (const TrailingNumber& p : parts) numbers.push_back(static_cast<double>(p.number));
    // The start is the fitted line's value at the first item, which need not be the number written
    // there.
    std::tie(start, step) = best_fit(numbers);
  }
  // Only whole results can be written as a running number. "a1", "a2", "a4" fit a slope of 1.5, so
  // they are no series and the line is copied.
  if (!is_whole(start) || !is_whole(step)) return std::nullopt;
  return FillPlan::Numbered{std::string(parts.front().prefix), width, start, step};
}

std::string spelt(std::string_view name, NameCase c) {
  switch (c) {
    case NameCase::Upper: return engine_formula::value::ascii_upper(name);
    case NameCase::Lower: return engine_formula::value::ascii_lower(name);
    case NameCase::AsListed: return std::string(name);
  }
  std::unreachable();
}

// The formula behind an input, when the input is one and parses.
std::optional<Expr> formula_of(std::string_view input) {
  if (input.empty() || input.front() != '=') return std::nullopt;
  // Text that starts with "=" but does not parse counts as no formula, so move_input gives none
  // for it and transpose_input hands the text back as it was.
  auto parsed = engine_formula::parser::parse(input);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The sum is made in signed 64 bits, so a line moved above or left of the grid shows up as
// negative instead of wrapping to a large unsigned number.
std::optional<std::uint32_t> moved_line(std::uint32_t line, std::int64_t by, std::uint32_t last) {
  const std::int64_t out = static_cast<std::int64_t>(line) + by;
  if (out < 0 || out > static_cast<std::int64_t>(last)) return std::nullopt;
  return static_cast<std::uint32_t>(out);
}

// Whether a reference of the formula may name a cell of the moved block: the
// only references a move rewrites in a formula that stays where it is.
bool names_moved_cells(const Expr& formula, const engine_formula::ReferenceMove& move) {
  bool any = false;
  engine_formula::ast::for_each_node(formula, [&](const Expr& node) {
    const Reference* ref = node.as<Reference>();
    // Once a match is found, the remaining nodes are passed over, so a later reference cannot
    // reset the answer.
    if (any || !ref) return;
    // A reference without a sheet name means the sheet the formula stands on.
    const std::string_view target = ref->sheet ? std::string_view(*ref->sheet) : std::string_view(move.formula_sheet);
    if (!engine_formula::value::name_eq(target, move.from_sheet)) return;
    // A cell counts when it lies in the moved block, an area only when both its corners do; an
    // area that sticks out of the block does not. Other shapes leave the answer false.
    if (const auto* cell = std::get_if<RangeKind::Cell>(&ref->kind.shape))
      any = move.from.contains(cell->cell.row, cell->cell.col);
    else if (const auto* area = std::get_if<RangeKind::Area>(&ref->kind.shape))
      any = move.from.contains(area->first.row, area->first.col) && move.from.contains(area->last.row, area->last.col);
  });
  return any;
}

}  // namespace

// ---- plans ----------------------------------------------------------------------

FillPlan plan(std::span<const FillItem> items, FillMode mode) {
  // The empty check comes first because the code below reads the first item, and list_plan and
  // numbered_plan rely on having one.
  if (items.empty() || mode == FillMode::Copy) return {FillPlan::Copy{}};

  // Gives null for an item that is not a number, so it serves both as the test in all_of and as
  // the way to read the value.
  const auto number = [](const FillItem& i) { return std::get_if<FillItem::Number>(&i.kind); };
  if (std::ranges::all_of(items, number)) {
    if (items.size() == 1) {
      const FillItem::Number& n = *number(items.front());
      // One number alone has no step to measure, so the mode decides. Series always counts up by
      // 1, Auto does so for dates only, and Alternate does the reverse of Auto: a plain 5 is
      // copied under Auto and goes on to 6 under Alternate.
      const bool counts = mode == FillMode::Series || (mode == FillMode::Auto ? n.is_date : !n.is_date);
      if (!counts) return {FillPlan::Copy{}};
      return {FillPlan::Linear{n.value, 1}};
    }
    if (mode == FillMode::Alternate) return {FillPlan::Copy{}};
    std::vector<double> values;
    values.reserve(items.size());
    for (const FillItem& i : items) values.push_back(number(i)->value);
    // The series follows the fitted line, not the last gap. 1, 3 gives start 1 and step 2, so
    // offset 2 is 5; 1, 2, 4 gives a step of 1.5 and about 5.33 at offset 3.
    const auto [start, step] = best_fit(values);
    return {FillPlan::Linear{start, step}};
  }

  const auto text = [](const FillItem& i) { return std::get_if<FillItem::Text>(&i.kind); };
  // A line that mixes numbers with texts, or holds an empty cell, boolean, error or formula, is
  // copied as a whole.
  if (!std::ranges::all_of(items, text)) return {FillPlan::Copy{}};
  std::vector<std::string_view> texts;
  texts.reserve(items.size());
  for (const FillItem& i : items) texts.push_back(text(i)->text);
  if (auto names = list_plan(texts)) {
    // Alternate copies a recognised series of names, and below it does the same for numbered
    // texts.
    if (mode == FillMode::Alternate) return {FillPlan::Copy{}};
    return {std::move(*names)};
  }
  if (auto numbered = numbered_plan(texts)) {
    if (mode == FillMode::Alternate) return {FillPlan::Copy{}};
    return {std::move(*numbered)};
  }
  return {FillPlan::Copy{}};
}

std::optional<Value> FillPlan::value_at(std::int64_t offset) const {
  const auto k = static_cast<double>(offset);
  return std::visit(
      [&](const auto& p) -> std::optional<Value> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Copy>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<P, Linear>) {
          // Rounding removes binary noise from the product: start 0 and step 0.1 at offset 3 would
          // otherwise give 0.30000000000000004 instead of 0.3.
          return Value::number(round15(k * p.step + p.start));
        } else if constexpr (std::is_same_v<P, List>) {
          // From "Fri" (start 5, step 1), offset 3 gives 8 modulo 7, which is "Mon"; offset -6 is
          // first reduced to 1 and gives "Sat".
          const auto names = entries(p.names);
          const auto len = static_cast<std::int64_t>(names.size());
          // Reduced first, so no offset can overflow the product.
          const std::int64_t i = modulo(modulo(offset, len) * modulo(p.step, len) + p.start, len);
          return Value::from_text(spelt(names[static_cast<std::size_t>(i)], p.case_));
        } else {
          // The sign is dropped, so a series filled back past zero counts up again: "Item 1" at
          // offset -3 computes -2 and reads "Item 2".
          const double x = std::fabs(round15(k * p.step + p.start));
          // As a double this literal rounds to 2^64, the first value that no longer fits. Casting
          // such a value would be undefined, so the negated test below gives the largest integer
          // for it, and for NaN too.
          constexpr double kTop = 18446744073709551615.0;
          const std::uint64_t n =
              !(x < kTop) ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(x);
          std::string digits = std::to_string(n);
          std::string out = p.prefix;
          // Zeros fill up to the width, so 8 at width 3 becomes "008"; a longer number is kept
          // whole.
          if (digits.size() < p.width) out.append(p.width - digits.size(), '0');
          out += digits;
          return Value::from_text(std::move(out));
        }
      },
      kind);
}

// ---- numbers ----------------------------------------------------------------------

double round15(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  char buf[64];
  // One digit before the point and 14 after it make 15 significant digits. The text has no
  // terminating zero, so its end is taken from written.ptr.
  const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  // from_chars leaves its target alone when it fails, so x is the fallback. This happens for the
  // largest double, whose rounded-up text is beyond the range.
  double out = x;
  std::from_chars(buf, written.ptr, out);
  return out;
}

std::pair<double, double> best_fit(std::span<const double> values) {
  const auto n = static_cast<double>(values.size());
  if (values.empty()) return {0, 0};
  // The x values are the indexes 0 to n-1, so their mean is (n-1)/2.
  const double mean_x = (n - 1) * 0.5;
  double sum = 0;
  for (double y : values) sum += y;
  const double mean_y = sum / n;
  double sxx = 0;
  double sxy = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double dx = static_cast<double>(i) - mean_x;
    sxx += dx * dx;
    sxy += (values[i] - mean_y) * dx;
  }
  // A single value has no spread in x; without the test this would be 0/0, which is NaN.
  const double slope = sxx != 0 ? sxy / sxx : 0;
  // The intercept belongs to index 0, the first source cell, which is also where value_at counts
  // its offsets from. 2, 4, 6 has means 1 and 4 and slope 2, so the intercept is 2.
  return {mean_y - mean_x * slope, slope};
}

std::optional<TrailingNumber> split_trailing_number(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9')
    ++digits;
  // A text made only of digits would leave the prefix empty, and the limit of 15 keeps the number
  // exact as a double.
  if (digits == 0 || digits > 15 || digits == text.size()) return std::nullopt;
  TrailingNumber out;
  // The prefix is a view into `text`, so the result must not outlive the caller's string.
  out.prefix = text.substr(0, text.size() - digits);
  out.digits = static_cast<std::uint32_t>(digits);
  for (char c : text.substr(text.size() - digits)) out.number = out.number * 10 + static_cast<std::uint64_t>(c - '0');
  return out;
}

// ---- input rewriting ----------------------------------------------------------------

std::optional<std::string> move_input(std::string_view input, const engine_formula::ReferenceMove& move) {
  auto formula = formula_of(input);
  if (!formula) return std::nullopt;
  return move_formula(*formula, move);
}

std::optional<std::string> move_formula(const Expr& formula, const engine_formula::ReferenceMove& move) {
  // A formula that moves itself always goes through the transform, whatever its references name.
  if (!move.formula_moves && !names_moved_cells(formula, move)) return std::nullopt;
  Expr moved = engine_formula::transform::adjust_references_for_move(formula, move);
  // The trees are compared, not the texts, so a formula that would merely be printed differently
  // still counts as unchanged.
  if (moved == formula) return std::nullopt;
  return "=" + moved.to_string();
}

std::string transpose_input(std::string_view input, std::uint32_t sr, std::uint32_t sc, std::uint32_t dr,
                            std::uint32_t dc) {
  if (input.empty()) return {};
  auto formula = formula_of(input);
  // The original text is returned here, so an input that does not parse keeps its exact spelling.
  if (!formula) return std::string(input);
  using engine_formula::LAST_COL;
  using engine_formula::LAST_ROW;
  // The plain offset from source to target, widened first because the target may lie above or left
  // of the source.
  const std::int64_t row_by = static_cast<std::int64_t>(dr) - sr;
  const std::int64_t col_by = static_cast<std::int64_t>(dc) - sc;
  const auto turn = [&](CellRef c) -> std::optional<CellRef> {
    std::optional<std::uint32_t> row = c.row;
    std::optional<std::uint32_t> col = c.col;
    // With both parts relative, the distances from the source cell change places. Copying A1 to
    // F6, a reference to C1 is 2 columns right and 0 rows down, so it becomes 2 rows down and 0
    // columns right: F8.
    if (!c.row_abs && !c.col_abs) {
      row = moved_line(dr, static_cast<std::int64_t>(c.col) - sc, LAST_ROW);
      col = moved_line(dc, static_cast<std::int64_t>(c.row) - sr, LAST_COL);
    } else if (!c.row_abs) {
      // With one absolute part the reference is not turned: the absolute part stays and the
      // relative one moves by the plain offset. With both absolute it stays as it is.
      row = moved_line(c.row, row_by, LAST_ROW);
    } else if (!c.col_abs) {
      col = moved_line(c.col, col_by, LAST_COL);
    }
    if (!row || !col) return std::nullopt;
    c.row = *row;
    c.col = *col;
    return c;
  };
  const auto map = [&](const Reference& ref) -> std::optional<Reference> {
    Reference out = ref;
    if (const auto* cell = std::get_if<RangeKind::Cell>(&ref.kind.shape)) {
      auto turned = turn(cell->cell);
      if (!turned) return std::nullopt;
      out.kind = RangeKind::Cell{*turned};
      return out;
    }
    if (const auto* area = std::get_if<RangeKind::Area>(&ref.kind.shape)) {
      auto a = turn(area->first);
      auto b = turn(area->last);
      if (!a || !b) return std::nullopt;
      // Each coordinate keeps its own absolute flag when the corners reorder.
      CellRef first = *a;
      CellRef last = *b;
      // Corners with different flags can change sides. A1:$C1 copied from A1 to F1 turns into the
      // corners F1 and $C1, which are stored as $C1:F1.
      if (first.col > last.col) {
        std::swap(first.col, last.col);
        std::swap(first.col_abs, last.col_abs);
      }
      if (first.row > last.row) {
        std::swap(first.row, last.row);
        std::swap(first.row_abs, last.row_abs);
      }
      out.kind = RangeKind::Area{first, last};
      return out;
    }
    // Shapes other than a cell or an area have no corner to turn, so they are only shifted.
    return engine_formula::transform::offset_reference(ref, row_by, col_by);
  };
  // The formula is printed again from its tree, so its spelling may change even where no reference
  // did.
  return "=" + engine_formula::transform::map_references(*formula, map).to_string();
}

}  // namespace calc_core::fill

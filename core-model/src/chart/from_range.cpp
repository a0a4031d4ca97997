// The chart proposed for a block of cells: header detection on the first row
// and column, the orientation of the series, and the sheet-qualified
// absolute references they get; with the column letters and the quoting of
// sheet names those references use.
#include <algorithm>

#include "core_model/chart/chart.h"

namespace core_model::chart {
namespace {

// Turns a block of classified cells into a proposed chart that refers to the sheet instead of
// copying values. Chart::from_range settles the header row first, because the header column test
// depends on it, and gives up when no number is left outside the headers. The longer side of what
// remains becomes the points and the shorter side the series. Refs then writes each range as
// absolute text, with the sheet name quoted where it could be misread.
bool is_ascii_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }

// One to three letters and then only digits, at least one: reads as a cell.
bool reads_like_a1(std::string_view s) {
  std::size_t letters = 0;
  while (letters < s.size() && is_ascii_letter(s[letters])) ++letters;
  if (letters == 0 || letters > 3 || letters == s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(letters), s.end(), is_ascii_digit);
}

// R, digits, C, digits (either digit run may be empty), any case.
bool reads_like_r1c1(std::string_view s) {
  // Both digit runs are optional, so RC, r2c and R1C1 all match, while R alone fails for want of
  // the C.
  std::size_t i = 0;
  if (i >= s.size() || (s[i] != 'R' && s[i] != 'r')) return false;
  ++i;
  while (i < s.size() && is_ascii_digit(s[i])) ++i;
  if (i >= s.size() || (s[i] != 'C' && s[i] != 'c')) return false;
  ++i;
  while (i < s.size() && is_ascii_digit(s[i])) ++i;
  return i == s.size();
}

bool is_true_word(std::string_view s) {
  constexpr std::string_view kTrue = "TRUE";
  if (s.size() != kTrue.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char up = (s[i] >= 'a' && s[i] <= 'z') ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
    if (up != kTrue[i]) return false;
  }
  return true;
}

// Tells whether a sheet name could be misread when written bare. Sheet1 stays bare, its five
// letters being too many for a cell; Q1 needs quotes because it reads as a cell, and 2024 because
// of its leading digit.
bool needs_quotes(std::string_view s) {
  if (s.empty()) return true;
  if (!is_ascii_letter(s[0]) && s[0] != '_') return true;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char ch = s[i];
    if (!is_ascii_letter(ch) && !is_ascii_digit(ch) && ch != '.' && ch != '_') return true;
  }
  return reads_like_a1(s) || reads_like_r1c1(s) || is_true_word(s);
}

// The block as the proposal reads it: a position past the end of its row
// is empty.
class Grid {
 public:
  // Keeps a reference to the caller's rows, which must outlive the grid, and takes the longest row
  // as the width.
  explicit Grid(const std::vector<std::vector<CellClass>>& rows) : rows_(rows) {
    for (const auto& r : rows) width_ = std::max(width_, r.size());
  }
  std::size_t rows() const { return rows_.size(); }
  std::size_t width() const { return width_; }
  CellClass at(std::size_t i, std::size_t j) const {
    return j < rows_[i].size() ? rows_[i][j] : CellClass::Empty;
  }

 private:
  const std::vector<std::vector<CellClass>>& rows_;
  std::size_t width_ = 0;
};

// A lone row is data. Otherwise an empty corner settles it; failing that, the row needs an Other
// cell and no Number after the corner. The corner itself may be a number, so Number, Other, Other
// is still a header.
bool header_row(const Grid& g, bool corner_empty) {
  if (g.rows() == 1) return false;
  if (corner_empty) return true;
  bool other = g.at(0, 0) == CellClass::Other;
  for (std::size_t j = 1; j < g.width(); ++j) {
    if (g.at(0, j) == CellClass::Number) return false;
    other = other || g.at(0, j) == CellClass::Other;
  }
  return other;
}

// Starts below the header row so that its labels do not count. A first column of years classed as
// Number is data, unless the corner above it is empty.
bool header_col(const Grid& g, bool corner_empty, std::size_t h) {
  if (g.width() == 1) return false;
  if (corner_empty && h == 1) return true;
  if (h >= g.rows()) return false;
  bool other = false;
  for (std::size_t i = h; i < g.rows(); ++i) {
    if (g.at(i, 0) == CellClass::Number) return false;
    other = other || g.at(i, 0) == CellClass::Other;
  }
  return other;
}

bool has_number(const Grid& g, std::size_t h, std::size_t k) {
  for (std::size_t i = h; i < g.rows(); ++i)
    for (std::size_t j = k; j < g.width(); ++j)
      if (g.at(i, j) == CellClass::Number) return true;
  return false;
}

// Absolute texts of the block's cells and rectangles.
class Refs {
 public:
  Refs(std::string_view sheet, std::uint32_t r0, std::uint32_t c0)
      : prefix_(quote_sheet(sheet) + "!"), r0_(r0), c0_(c0) {}

  std::string cell(std::size_t i, std::size_t j) const {
    // Added in 64 bits so that an offset near the 32-bit limit cannot wrap; the column is then
    // capped at UINT32_MAX.
    const std::uint64_t col = std::uint64_t{c0_} + j;
    // Offsets count from 0 and references from 1: with r0 = 4 and c0 = 1, cell(0, 0) is $B$5.
    const std::uint64_t row = std::uint64_t{r0_} + i + 1;
    return "$" + col_letters(static_cast<std::uint32_t>(std::min<std::uint64_t>(col, UINT32_MAX))) + "$" +
           std::to_string(row);
  }
  std::string rect(std::size_t i0, std::size_t j0, std::size_t i1, std::size_t j1) const {
    std::string first = cell(i0, j0);
    std::string last = cell(i1, j1);
    if (first == last) return prefix_ + first;
    return prefix_ + first + ":" + last;
  }

 private:
  std::string prefix_;
  std::uint32_t r0_, c0_;
};

Series series_of(std::optional<std::string> name, std::string values) {
  Series s;
  if (name) s.name = TextSource::ref(std::move(*name));
  s.values = DataRef::ref(std::move(values));
  return s;
}

}  // namespace

// Letters come out last first and are reversed at the end. There is no zero digit, hence the minus
// 1 on each carry: 27 gives B, then 27 / 26 - 1 = 0 gives A, so the result is AB.
std::string col_letters(std::uint32_t col) {
  std::string out;
  std::uint64_t c = col;
  while (true) {
    out.push_back(static_cast<char>('A' + c % 26));
    if (c < 26) break;
    c = c / 26 - 1;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string quote_sheet(std::string_view name) {
  if (!needs_quotes(name)) return std::string(name);
  std::string out = "'";
  for (char ch : name) {
    if (ch == '\'') out.push_back('\'');
    out.push_back(ch);
  }
  out.push_back('\'');
  return out;
}

std::optional<Chart> Chart::from_range(std::string_view sheet, std::uint32_t r0, std::uint32_t c0,
                                       const std::vector<std::vector<CellClass>>& grid) {
  const Grid g(grid);
  if (g.rows() == 0 || g.width() == 0) return std::nullopt;
  // The test above makes sure grid[0] exists, but it can still be a row without cells, which
  // counts as an empty corner.
  const bool corner_empty = grid[0].empty() || grid[0][0] == CellClass::Empty;
  const std::size_t h = header_row(g, corner_empty) ? 1 : 0;
  const std::size_t k = header_col(g, corner_empty, h) ? 1 : 0;
  const std::size_t last_row = g.rows() - 1;
  const std::size_t last_col = g.width() - 1;
  if (h > last_row || k > last_col || !has_number(g, h, k)) return std::nullopt;

  const Refs refs(sheet, r0, c0);
  Chart chart;
  chart.kind = ChartKind::clustered_columns();
  const std::size_t data_rows = g.rows() - h;
  const std::size_t data_cols = g.width() - k;
  // A tie goes to columns. Five rows by three columns with both headers leave 4 by 2, so there are
  // two series of four points, with the categories taken from the first column.
  if (data_rows >= data_cols) {
    if (k == 1) chart.categories = DataRef::ref(refs.rect(h, 0, last_row, 0));
    chart.series.reserve(data_cols);
    for (std::size_t j = k; j <= last_col; ++j) {
      std::optional<std::string> name;
      if (h == 1) name = refs.rect(0, j, 0, j);
      chart.series.push_back(series_of(std::move(name), refs.rect(h, j, last_row, j)));
    }
  } else {
    if (h == 1) chart.categories = DataRef::ref(refs.rect(0, k, 0, last_col));
    chart.series.reserve(data_rows);
    for (std::size_t i = h; i <= last_row; ++i) {
      std::optional<std::string> name;
      if (k == 1) name = refs.rect(i, 0, i, 0);
      chart.series.push_back(series_of(std::move(name), refs.rect(i, k, i, last_col)));
    }
  }
  if (chart.series.size() == 1) {
    chart.title = ChartTitle{};
  } else {
    ChartTitle title;
    title.text = TextSource::literal("Chart Title");
    chart.title = std::move(title);
    chart.legend = Legend{LegendPosition::Bottom, false};
  }
  chart.gap_width = 219;
  chart.overlap = -27;
  return chart;
}

}  // namespace core_model::chart

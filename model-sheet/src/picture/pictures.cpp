// The pictures of a sheet in the workbook (adding, replacing and reordering
// them with their checks, fresh ids and default names) and the pixel
// geometry of the grid that places them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/stacking.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/fresh_ids.h"

namespace model_sheet {
namespace {

using picture::PxRect;

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidChart, std::move(detail)); }

bool knows(const Workbook& wb, SheetId sheet) { return wb.engine.sheet_name(sheet).has_value(); }

// The one conversion of a computed double to an integer: NaN gives 0, values
// beyond the type's range its nearest end.
template <class I>
I saturate(double v) noexcept {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  // The largest double below 2^bits: the type's maximum itself rounds up.
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// No line counts wider than this, so that sums of widths from files (a
// width of 1e308 is finite) never reach infinity.
constexpr double kMaxLinePx = 1e12;

double line_px(double units, double per_unit, double pad) {
  if (!(units > 0)) return 0;
  return std::min(std::round(units * per_unit + pad), kMaxLinePx);
}

double default_col_px(const SheetFormat& f) { return line_px(f.default_col_width, 7, 5); }
double default_row_px(const SheetFormat& f) { return line_px(f.default_row_height, 4.0 / 3.0, 0); }

double col_px_of(const ColInfo& info, const SheetFormat& f) {
  if (info.hidden) return 0;
  return line_px(info.width.value_or(f.default_col_width), 7, 5);
}
double row_px_of(const RowInfo& info, const SheetFormat& f) {
  if (info.hidden) return 0;
  return line_px(info.height.value_or(f.default_row_height), 4.0 / 3.0, 0);
}

void name_if_empty(Picture& p) {
  if (p.name.empty()) p.name = fmt::format("Picture {}", p.id);
}

}  // namespace

std::expected<std::uint32_t, Error> Workbook::add_picture(SheetId sheet, Picture picture) {
  if (auto ok = picture::check(picture); !ok) return std::unexpected(std::move(ok.error()));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  const std::vector<Picture>& list = pictures(sheet);
  const bool taken = std::any_of(list.begin(), list.end(), [&](const Picture& p) { return p.id == picture.id; });
  if (picture.id == 0 || taken) {
    std::vector<std::uint32_t> used;
    used.reserve(list.size());
    for (const Picture& p : list) used.push_back(p.id);
    picture.id = FreshIds(std::move(used)).take();
  }
  name_if_empty(picture);
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  const std::uint32_t id = picture.id;
  picture.z_index = chart::top_z_index(**data);
  (*data)->pictures.push_back(std::move(picture));
  return id;
}

std::expected<void, Error> Workbook::set_pictures(SheetId sheet, std::vector<Picture> list) {
  std::vector<std::uint32_t> used;
  // A set beside the list: a drawing of a hundred thousand pictures is
  // checked in one pass, not by a scan per picture.
  std::unordered_set<std::uint32_t> seen;
  for (const Picture& p : list) {
    if (auto ok = picture::check(p); !ok) return ok;
    if (p.id == 0) continue;
    if (!seen.insert(p.id).second) return std::unexpected(invalid(fmt::format("duplicate picture id {}", p.id)));
    used.push_back(p.id);
  }
  FreshIds fresh(std::move(used));
  for (Picture& p : list) {
    if (p.id == 0) p.id = fresh.take();
    name_if_empty(p);
  }
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->pictures = std::move(list);
  return {};
}

std::expected<bool, Error> Workbook::reorder_picture(SheetId sheet, std::uint32_t id, picture::ZOrder move) {
  return reorder_object(sheet, chart::DrawingKind::Picture, id, move);
}

std::expected<bool, Error> Workbook::reorder_object(SheetId sheet, chart::DrawingKind kind, std::uint32_t id,
                                                    picture::ZOrder move) {
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  const SheetData& d = sheet_data(sheet);
  const auto index_of = [&](const auto& list) -> std::optional<std::size_t> {
    const auto it = std::ranges::find(list, id, [](const auto& o) { return o.id; });
    if (it == list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
  };
  std::optional<std::size_t> index;
  switch (kind) {
    case chart::DrawingKind::Chart: index = index_of(d.charts); break;
    case chart::DrawingKind::Picture: index = index_of(d.pictures); break;
    case chart::DrawingKind::Slicer: index = index_of(d.slicers); break;
  }
  if (!index) return false;
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  return chart::restack(**data, chart::DrawingRef{kind, *index}, move);
}

// ---- pixel geometry -------------------------------------------------------------------

double Workbook::col_px(SheetId sheet, std::uint32_t col) const {
  const SheetData& d = sheet_data(sheet);
  const auto it = d.cols.find(col);
  return it == d.cols.end() ? default_col_px(d.format) : col_px_of(it->second, d.format);
}

double Workbook::row_px(SheetId sheet, std::uint32_t row) const {
  const SheetData& d = sheet_data(sheet);
  const auto it = d.rows.find(row);
  return it == d.rows.end() ? default_row_px(d.format) : row_px_of(it->second, d.format);
}

namespace {

template <class Lines, class Px>
picture::PixelAxis axis_of(const Lines& lines, double def, std::uint32_t last, Px px) {
  std::vector<std::pair<std::uint32_t, double>> sized;
  sized.reserve(lines.size());
  for (const auto& [i, info] : lines) sized.emplace_back(i, px(info));
  return picture::PixelAxis(def, last, std::move(sized));
}

}  // namespace

picture::SheetPixels Workbook::sheet_pixels(SheetId sheet) const {
  const SheetData& d = sheet_data(sheet);
  const SheetFormat& f = d.format;
  return picture::SheetPixels(
      axis_of(d.cols, default_col_px(f), engine_formula::LAST_COL, [&](const ColInfo& c) { return col_px_of(c, f); }),
      axis_of(d.rows, default_row_px(f), engine_formula::LAST_ROW, [&](const RowInfo& r) { return row_px_of(r, f); }));
}

double Workbook::col_start_px(SheetId sheet, std::uint32_t col) const {
  const SheetData& d = sheet_data(sheet);
  const double D = default_col_px(d.format);
  double x = static_cast<double>(col) * D;
  for (auto it = d.cols.begin(); it != d.cols.end() && it->first < col; ++it) x += col_px_of(it->second, d.format) - D;
  return x;
}

double Workbook::row_start_px(SheetId sheet, std::uint32_t row) const {
  const SheetData& d = sheet_data(sheet);
  const double R = default_row_px(d.format);
  double y = static_cast<double>(row) * R;
  for (auto it = d.rows.begin(); it != d.rows.end() && it->first < row; ++it) y += row_px_of(it->second, d.format) - R;
  return y;
}

PxRect Workbook::anchor_px(SheetId sheet, const ChartAnchor& anchor) const {
  return sheet_pixels(sheet).anchor_px(anchor);
}

ChartAnchor Workbook::px_anchor(SheetId sheet, const PxRect& rect) const {
  return sheet_pixels(sheet).px_anchor(rect);
}

// ---- prefix sums -----------------------------------------------------------------------

namespace picture {

PixelAxis::PixelAxis(double default_px, std::uint32_t last, std::vector<std::pair<std::uint32_t, double>> lines)
    : default_(default_px), last_(last) {
  at_.reserve(lines.size());
  size_.reserve(lines.size());
  before_.reserve(lines.size() + 1);
  double sum = 0;
  for (const auto& [i, px] : lines) {
    if (i > last) break;
    at_.push_back(i);
    size_.push_back(px);
    before_.push_back(sum);
    sum += px - default_px;
  }
  before_.push_back(sum);
}

PixelAxis PixelAxis::shifted(const engine_formula::StructuralOp& op) const {
  PixelAxis out;
  out.default_ = default_;
  out.last_ = last_;
  out.at_.reserve(at_.size());
  out.size_.reserve(size_.size());
  out.before_.reserve(before_.size());
  // Lines before the edit keep their places and sums; from the first moved
  // line on, the sums are taken again in the same order a fresh build takes
  // them, so the result is the same to the bit.
  const auto first = static_cast<std::size_t>(std::lower_bound(at_.begin(), at_.end(), op.at) - at_.begin());
  out.at_.assign(at_.begin(), at_.begin() + static_cast<std::ptrdiff_t>(first));
  out.size_.assign(size_.begin(), size_.begin() + static_cast<std::ptrdiff_t>(first));
  out.before_.assign(before_.begin(), before_.begin() + static_cast<std::ptrdiff_t>(first));
  double sum = before_[first];
  // Where each line lands, as StructuralOp::map_index has it (spelt out so
  // the pass over every later line needs no call per line): inserted lines
  // push the later ones down, off the axis past its end; deleted ones go.
  const std::uint64_t count = op.count;
  const std::uint64_t deleted_end = std::uint64_t{op.at} + count;
  const bool insert = op.is_insert();
  for (std::size_t k = first; k < at_.size(); ++k) {
    const std::uint64_t i = at_[k];
    if (!insert && i < deleted_end) continue;
    const std::uint64_t to = insert ? i + count : i - count;
    if (to > op.axis_last() || to > last_) continue;
    out.at_.push_back(static_cast<std::uint32_t>(to));
    out.size_.push_back(size_[k]);
    out.before_.push_back(sum);
    sum += size_[k] - default_;
  }
  out.before_.push_back(sum);
  return out;
}

SheetPixels SheetPixels::shifted(const engine_formula::StructuralOp& op) const {
  if (op.is_row_kind()) return SheetPixels(cols_, rows_.shifted(op));
  if (op.is_col_kind()) return SheetPixels(cols_.shifted(op), rows_);
  return *this;
}

double PixelAxis::size(std::uint32_t i) const noexcept {
  const auto it = std::lower_bound(at_.begin(), at_.end(), i);
  return it != at_.end() && *it == i ? size_[static_cast<std::size_t>(it - at_.begin())] : default_;
}

double PixelAxis::start(std::uint64_t i) const noexcept {
  const auto k = static_cast<std::size_t>(
      std::lower_bound(at_.begin(), at_.end(), i, [](std::uint32_t a, std::uint64_t b) { return a < b; }) -
      at_.begin());
  return static_cast<double>(i) * default_ + before_[k];
}

std::pair<std::uint32_t, double> PixelAxis::find(double p) const noexcept {
  const double at = p > 0 ? p : 0.0;  // NaN too
  // The first line that ends after the point (line starts never decrease).
  // First the first sized line that does, by its end: the line sought lies
  // after the sized line before it and at or before that one, among lines
  // of the default size whose ends share one sum; then the line among them,
  // each end computed as start() computes it.
  const std::size_t n = at_.size();
  std::size_t k_lo = 0;
  std::size_t k_hi = n;
  while (k_lo < k_hi) {
    const std::size_t mid = k_lo + (k_hi - k_lo) / 2;
    if (static_cast<double>(std::uint64_t{at_[mid]} + 1) * default_ + before_[mid + 1] > at)
      k_hi = mid;
    else
      k_lo = mid + 1;
  }
  const double sum = before_[k_lo];
  std::uint32_t lo = k_lo == 0 ? 0 : at_[k_lo - 1] + 1;
  std::uint32_t hi = k_lo < n ? at_[k_lo] : last_;
  if (lo > hi) lo = hi;  // every line ends at or before the point
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (static_cast<double>(std::uint64_t{mid} + 1) * default_ + sum > at)
      hi = mid;
    else
      lo = mid + 1;
  }
  return {lo, at - start(lo)};
}

PxRect SheetPixels::anchor_px(const ChartAnchor& anchor) const noexcept {
  const auto corner = [&](const chart::CellOffset& c) {
    return std::pair{cols_.start(c.col) + static_cast<double>(c.col_offset) / kEmuPerPx,
                     rows_.start(c.row) + static_cast<double>(c.row_offset) / kEmuPerPx};
  };
  const auto px = [](std::int64_t emu) { return static_cast<double>(emu) / kEmuPerPx; };
  return std::visit(
      [&](const auto& a) -> PxRect {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ChartAnchor::TwoCell>) {
          const auto [x, y] = corner(a.from);
          const auto [x2, y2] = corner(a.to);
          return {x, y, std::max(0.0, x2 - x), std::max(0.0, y2 - y)};
        } else if constexpr (std::is_same_v<A, ChartAnchor::OneCell>) {
          const auto [x, y] = corner(a.from);
          return {x, y, px(a.width), px(a.height)};
        } else {
          return {px(a.x), px(a.y), px(a.width), px(a.height)};
        }
      },
      anchor.value);
}

namespace {

std::int64_t offset_emu(double rest) {
  return saturate<std::int64_t>(std::round(std::max(rest, 0.0) * kEmuPerPx));
}

}  // namespace

ChartAnchor SheetPixels::px_anchor(const PxRect& rect) const noexcept {
  const auto corner = [&](double px, double py) {
    const auto [col, cx] = cols_.find(px);
    const auto [row, ry] = rows_.find(py);
    return chart::CellOffset{col, row, offset_emu(cx), offset_emu(ry)};
  };
  return ChartAnchor{ChartAnchor::TwoCell{corner(rect.x, rect.y), corner(rect.x + rect.width, rect.y + rect.height)}};
}

}  // namespace picture

std::vector<std::optional<PxRect>> Workbook::picture_rects_before(SheetId sheet) const {
  if (pictures(sheet).empty()) return {};
  return picture_rects_before(sheet, sheet_pixels(sheet));
}

std::vector<std::optional<PxRect>> Workbook::picture_rects_before(SheetId sheet,
                                                                  const picture::SheetPixels& layout) const {
  std::vector<std::optional<PxRect>> out;
  const std::vector<Picture>& list = pictures(sheet);
  for (const Picture& p : list) {
    const bool keeps = p.edit_as != picture::Placement::MoveAndSize &&
                       std::holds_alternative<ChartAnchor::TwoCell>(p.anchor.value);
    out.push_back(keeps ? std::optional(layout.anchor_px(p.anchor)) : std::nullopt);
  }
  return out;
}

}  // namespace model_sheet

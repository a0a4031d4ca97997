// The pixel layout of one sheet's rows and columns taken at one moment
// (SheetPixels): prefix sums over the lines with a size of their own, so that
// a line's start and the line under a point are binary searches over those
// lines, never walks over them. Workbook::sheet_pixels makes one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine_formula/parser/structural.h"
#include "model_sheet/picture/picture.h"

namespace model_sheet::picture {

// One axis: a default line size and the lines of another size, in order.
class PixelAxis {
 public:
  PixelAxis() = default;
  // `lines` in ascending index order, each with its size in pixels; `last`
  // is the axis's last index.
  PixelAxis(double default_px, std::uint32_t last, std::vector<std::pair<std::uint32_t, double>> lines);

  double size(std::uint32_t i) const noexcept;
  // Pixel start of line i (i may be one past the last line).
  double start(std::uint64_t i) const noexcept;
  // The line whose span holds p (below 0 and NaN count as 0; zero-size lines
  // are passed over; past the end, the last line) and the distance into it.
  std::pair<std::uint32_t, double> find(double p) const noexcept;
  // The axis after a whole-line insert or delete of this axis (`op` of its
  // kind): the sized lines move with the edit, the inserted lines have the
  // default size and the deleted ones are gone. Equal to building the axis
  // again from the moved records, without walking them.
  PixelAxis shifted(const engine_formula::StructuralOp& op) const;

 private:
  double default_ = 0;
  std::uint32_t last_ = 0;
  std::vector<std::uint32_t> at_;
  std::vector<double> size_;
  std::vector<double> before_;  // before_[k]: sum of (size - default) over lines before at_[k]; one more at the end
};

class SheetPixels {
 public:
  SheetPixels(PixelAxis cols, PixelAxis rows) : cols_(std::move(cols)), rows_(std::move(rows)) {}

  const PixelAxis& cols() const noexcept { return cols_; }
  const PixelAxis& rows() const noexcept { return rows_; }
  PxRect anchor_px(const ChartAnchor& anchor) const noexcept;
  ChartAnchor px_anchor(const PxRect& rect) const noexcept;
  // The layout after a whole-line edit that moved the line records and
  // changed no line's size (see PixelAxis::shifted).
  SheetPixels shifted(const engine_formula::StructuralOp& op) const;

 private:
  PixelAxis cols_;
  PixelAxis rows_;
};

}  // namespace model_sheet::picture

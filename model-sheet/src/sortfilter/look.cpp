// What a cell shows, for sorting and filtering: its display text, the day it
// shows, its fill, font colour and icon, and the conditional-format results
// over the cells an operation reads.
#include "model_sheet/sortfilter/look.h"

#include <cmath>

#include "engine_formula/numfmt/code.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace sortfilter {
namespace {

// An automatic colour counts as none.
std::optional<core_model::Color> unless_auto(const std::optional<core_model::Color>& c) {
  if (!c || c->is_auto()) return std::nullopt;
  return c;
}

// A solid fill gives its one colour. A pattern gives its background, or its foreground when no
// background is set, and none when both are missing.
std::optional<core_model::Color> style_fill(const CellStyle& style) {
  if (!style.fill) return std::nullopt;
  if (const auto* solid = std::get_if<Fill::Solid>(&style.fill->value)) return solid->color;
  if (const auto* pattern = std::get_if<Fill::Pattern>(&style.fill->value))
    return pattern->bg ? pattern->bg : pattern->fg;
  return std::nullopt;
}

}  // namespace

// None stays distinct from black: an absent or automatic colour has no number, while black gives
// 0.
std::optional<std::uint32_t> resolved_rgb(const std::optional<core_model::Color>& c) {
  if (!c || c->is_auto()) return std::nullopt;
  static const core_model::ColorScheme scheme{};
  const core_model::Rgb rgb = c->resolve(scheme, core_model::Rgb{});
  // Packed as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
  return (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
}

// Compares what the colours resolve to, not how they are written, so two different forms of one
// RGB match. Absent and automatic colours match each other.
bool same_color(const std::optional<core_model::Color>& a, const std::optional<core_model::Color>& b) {
  return resolved_rgb(a) == resolved_rgb(b);
}

}  // namespace sortfilter

std::string Workbook::display_text(const CellCoord& cell) const {
  // Read where it is stored: a text is not copied only to be formatted.
  return display_text(cell, engine.value(cell));
}

std::string Workbook::display_text(const CellCoord& cell, const engine_formula::Value& v) const {
  if (v.is_empty()) return {};
  const CellStyle& s = style(cell);
  std::optional<std::string_view> code;
  if (s.number_format) code = *s.number_format;
  return numfmt::format_cell(v, code).text;
}

// A number is a day only through its cell's format: 45000 without a date format gives none.
std::optional<engine_formula::value::serial::Ymd> Workbook::cell_date(
    const CellCoord& cell, const engine_formula::Value& v) const {
  const double* n = v.if_number();
  if (!n) return std::nullopt;
  const CellStyle& s = style(cell);
  if (!s.number_format || !engine_formula::numfmt::is_date_code(*s.number_format)) return std::nullopt;
  // The floor drops the time of day, so 45000.75 and 45000 give the same day.
  return engine_formula::value::serial::serial_to_ymd(std::floor(*n));
}

CellLook Workbook::cell_look(const CellCoord& cell, const CfResult* cf) const {
  const CellStyle& s = style(cell);
  CellLook look;
  // A conditional format's own fill goes before its computed colour, and the cell's style counts
  // only when both are missing.
  if (cf && cf->dxf && cf->dxf->fill) {
    look.fill = cf->dxf->fill;
  } else if (cf && cf->color) {
    look.fill = cf->color;
  } else {
    look.fill = sortfilter::style_fill(s);
  }
  if (cf && cf->dxf && cf->dxf->font_color) {
    // An automatic font colour from the rule ends as none; it does not fall back to the cell's own
    // font colour.
    look.font = sortfilter::unless_auto(cf->dxf->font_color);
  } else {
    look.font = sortfilter::unless_auto(s.font.color);
  }
  // An icon comes from a conditional format alone, and needs both the set and the icon within it.
  if (cf && cf->icon && cf->icon_set) look.icon = CfIcon{*cf->icon_set, *cf->icon};
  return look;
}

sortfilter::CfMap Workbook::cf_map(const RangeRef& range) const {
  const CellRect rect{range.r0, range.c0, range.r1, range.c1};
  return cf_map(range.sheet, std::span<const CellRect>(&rect, 1));
}

}  // namespace model_sheet

// Writing a worksheet's sparkline groups as one entry of its extension list.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/xml.h"
#include "sparkline/sparkline.h"

namespace fmt_xlsx::sparkline {
namespace {

using fmt_ooxml::xml::Attr;
namespace sp = model_sheet::sparkline;

constexpr std::string_view kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::string_view kXmNs = "http://schemas.microsoft.com/office/excel/2006/main";
constexpr std::span<const Attr> kNoAttrs;

std::string_view axis_type(const sp::SparklineAxis& a) { return a.is_group() ? "group" : "custom"; }

std::string_view empty_name(sp::SparklineEmpty e) {
  switch (e) {
    case sp::SparklineEmpty::Gap: return "gap";
    case sp::SparklineEmpty::Zero: return "zero";
    case sp::SparklineEmpty::Span: return "span";
  }
  std::unreachable();
}

void group_xml(fmt_ooxml::xml::XmlOut& out, const sp::SparklineGroup& g) {
  // The texts live until the element is written.
  std::string max, min, weight;
  std::vector<Attr> a;
  if (const sp::SparklineAxis::Custom* c = g.max_axis.as_custom()) a.push_back({"manualMax", max = xml::fmt_num(c->value)});
  if (const sp::SparklineAxis::Custom* c = g.min_axis.as_custom()) a.push_back({"manualMin", min = xml::fmt_num(c->value)});
  if (g.line_weight != sp::kDefaultLineWeight) a.push_back({"lineWeight", weight = xml::fmt_num(g.line_weight)});
  if (g.kind == sp::SparklineKind::Column) a.push_back({"type", "column"});
  if (g.kind == sp::SparklineKind::WinLoss) a.push_back({"type", "stacked"});
  if (g.date_range) a.push_back({"dateAxis", "1"});
  a.push_back({"displayEmptyCellsAs", empty_name(g.empty_cells)});
  const std::pair<std::string_view, bool> flags[] = {
      {"markers", g.markers},         {"high", g.high},         {"low", g.low},
      {"first", g.first},             {"last", g.last},         {"negative", g.negative},
      {"displayXAxis", g.show_axis}, {"displayHidden", g.display_hidden}, {"rightToLeft", g.right_to_left},
  };
  for (const auto& [name, on] : flags)
    if (on) a.push_back({name, "1"});
  if (!g.min_axis.is_individual()) a.push_back({"minAxisType", axis_type(g.min_axis)});
  if (!g.max_axis.is_individual()) a.push_back({"maxAxisType", axis_type(g.max_axis)});
  out.start("x14:sparklineGroup", a);

  const sp::SparklineColors& c = g.colors;
  styles::color_el(out, "x14:colorSeries", c.series);
  styles::color_el(out, "x14:colorNegative", c.negative);
  styles::color_el(out, "x14:colorAxis", c.axis);
  styles::color_el(out, "x14:colorMarkers", c.markers);
  styles::color_el(out, "x14:colorFirst", c.first);
  styles::color_el(out, "x14:colorLast", c.last);
  styles::color_el(out, "x14:colorHigh", c.high);
  styles::color_el(out, "x14:colorLow", c.low);
  if (g.date_range) out.text_el("xm:f", kNoAttrs, *g.date_range);
  out.start("x14:sparklines");
  std::string cell;
  for (const sp::Sparkline& s : g.sparklines) {
    out.start("x14:sparkline");
    out.text_el("xm:f", kNoAttrs, s.data);
    cell = engine_formula::ast::col_to_letters(s.col);
    cell += std::to_string(std::uint64_t{s.row} + 1);
    out.text_el("xm:sqref", kNoAttrs, cell);
    out.end("x14:sparkline");
  }
  out.end("x14:sparklines");
  out.end("x14:sparklineGroup");
}

}  // namespace

bool has_ext(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet) {
  return !workbook.sparkline_groups(sheet).empty();
}

void sheet_ext_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet) {
  const std::vector<sp::SparklineGroup>& groups = workbook.sparkline_groups(sheet);
  if (groups.empty()) return;
  out.start("ext", {{"uri", "{05C60535-1F16-4fd2-B633-F4F36F0B64E0}"}, {"xmlns:x14", kX14Ns}});
  out.start("x14:sparklineGroups", {{"xmlns:xm", kXmNs}});
  for (const sp::SparklineGroup& g : groups) group_xml(out, g);
  out.end("x14:sparklineGroups");
  out.end("ext");
}

}  // namespace fmt_xlsx::sparkline

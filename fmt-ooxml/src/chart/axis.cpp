// Axes of chart parts.
#include "chart/axis.h"

#include <algorithm>
#include <cmath>

#include "chart/shape.h"
#include "chart/text.h"

namespace fmt_ooxml::chart {

namespace {

bool is_axis_child(std::string_view n) {
  static constexpr std::string_view kNames[] = {
      "txPr",         "spPr",         "title",         "delete",        "numFmt",         "scaling",
      "crosses",      "crossesAt",    "majorUnit",     "minorUnit",     "tickLblPos",     "tickLblSkip",
      "tickMarkSkip", "baseTimeUnit", "majorTimeUnit", "minorTimeUnit", "majorGridlines", "minorGridlines"};
  for (std::string_view k : kNames)
    if (k == n) return true;
  return false;
}

std::optional<cm::TimeUnit> time_unit(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  const auto& names = cm::time_unit::kNames;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *name) return static_cast<cm::TimeUnit>(i);
  }
  return std::nullopt;
}

void write_time_unit(xml::XmlOut& out, std::string_view name, const std::optional<cm::TimeUnit>& unit) {
  if (unit) out.empty(name, {{"val", cm::time_unit::kNames[static_cast<std::size_t>(*unit)]}});
}

}  // namespace

cm::Axis read_axis(const xml::El& axis, ReaderNotes& notes) {
  cm::Axis a;
  if (const xml::El* scaling = axis.child("scaling")) {
    a.min = number_val(scaling->child("min"));
    a.max = number_val(scaling->child("max"));
    a.log_base = number_val(scaling->child("logBase"));
    a.reverse = child_val(*scaling, "orientation") == "maxMin";
  }
  a.major_unit = number_val(axis.child("majorUnit"));
  a.minor_unit = number_val(axis.child("minorUnit"));
  if (const xml::El* nf = axis.child("numFmt")) {
    auto linked = nf->attr("sourceLinked");
    auto code = nf->attr("formatCode");
    if (!(linked && xml::parse_bool(*linked) == true) && code) a.number_format = std::string(*code);
  }
  if (auto at = number_val(axis.child("crossesAt"))) {
    a.crosses = cm::Crosses::at(*at);
  } else {
    auto c = child_val(axis, "crosses");
    a.crosses = c == "min" ? cm::Crosses::min() : c == "max" ? cm::Crosses::max() : cm::Crosses::auto_zero();
  }
  a.major_gridlines = axis.child("majorGridlines") != nullptr;
  a.minor_gridlines = axis.child("minorGridlines") != nullptr;
  auto tick = child_val(axis, "tickLblPos");
  a.tick_labels = tick == "high"   ? cm::TickLabels::High
                  : tick == "low"  ? cm::TickLabels::Low
                  : tick == "none" ? cm::TickLabels::None
                                   : cm::TickLabels::NextTo;
  if (const xml::El* del = axis.child("delete")) {
    auto v = del->val();
    a.deleted = v ? xml::parse_bool(*v).value_or(true) : true;
  }
  if (const xml::El* tx_pr = axis.child("txPr")) a.text_format = read_text_format(*tx_pr);
  if (const xml::El* sp = axis.child("spPr")) a.line = read_sp(*sp).line;
  if (const xml::El* title = axis.child("title")) {
    cm::ChartTitle t = read_title(*title, notes);
    auto pos = child_val(axis, "axPos");
    const bool vertical = pos == "l" || pos == "r";
    if (vertical && t.text_format && t.text_format->rotation == -90) {
      t.text_format->rotation.reset();
      if (t.text_format->is_empty()) t.text_format.reset();
    }
    a.title = std::move(t);
  }
  if (axis.name == "dateAx") {
    // Units of an unknown name are chosen from the data.
    a.date = cm::DateAxis{time_unit(child_val(axis, "baseTimeUnit")), time_unit(child_val(axis, "majorTimeUnit")),
                          time_unit(child_val(axis, "minorTimeUnit"))};
  }
  for (const xml::El* c : axis.elements()) {
    if (!is_axis_child(c->name)) notes.element(c->name);
  }
  return a;
}

void write_axis(xml::XmlOut& out, const cm::Axis& axis, const AxisSpec& spec, const ChartData* data) {
  out.start(spec.name);
  out.empty("c:axId", {{"val", spec.id}});
  out.start("c:scaling");
  if (axis.log_base) {
    const double base = std::isfinite(*axis.log_base) ? std::clamp(*axis.log_base, 2.0, 1000.0) : 10.0;
    out.empty("c:logBase", {{"val", number_text(base)}});
  }
  out.empty("c:orientation", {{"val", axis.reverse ? "maxMin" : "minMax"}});
  if (axis.max) out.empty("c:max", {{"val", number_text(*axis.max)}});
  if (axis.min) out.empty("c:min", {{"val", number_text(*axis.min)}});
  out.end("c:scaling");
  out.empty("c:delete", {{"val", axis.deleted ? "1" : "0"}});
  out.empty("c:axPos", {{"val", spec.position}});
  if (axis.major_gridlines) out.empty("c:majorGridlines");
  if (axis.minor_gridlines) out.empty("c:minorGridlines");
  if (axis.title) write_title(out, *axis.title, spec.vertical, data);
  if (axis.number_format) {
    out.empty("c:numFmt", {{"formatCode", *axis.number_format}, {"sourceLinked", "0"}});
  } else {
    out.empty("c:numFmt", {{"formatCode", "General"}, {"sourceLinked", "1"}});
  }
  out.empty("c:majorTickMark", {{"val", "out"}});
  out.empty("c:minorTickMark", {{"val", "none"}});
  out.empty("c:tickLblPos", {{"val", cm::tick_labels::kNames[static_cast<std::size_t>(axis.tick_labels)]}});
  if (axis.line) {
    out.start("c:spPr");
    write_line(out, *axis.line);
    out.end("c:spPr");
  }
  if (axis.text_format) write_text_format(out, *axis.text_format, false);
  out.empty("c:crossAx", {{"val", spec.crossing_id}});
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, cm::Crosses::At>) {
          out.empty("c:crossesAt", {{"val", number_text(c.value)}});
        } else if constexpr (std::is_same_v<C, cm::Crosses::Min>) {
          out.empty("c:crosses", {{"val", "min"}});
        } else if constexpr (std::is_same_v<C, cm::Crosses::Max>) {
          out.empty("c:crosses", {{"val", "max"}});
        } else {
          out.empty("c:crosses", {{"val", "autoZero"}});
        }
      },
      axis.crosses.value);
  const auto units = [&] {
    if (axis.major_unit && *axis.major_unit > 0) out.empty("c:majorUnit", {{"val", number_text(*axis.major_unit)}});
    if (axis.minor_unit && *axis.minor_unit > 0) out.empty("c:minorUnit", {{"val", number_text(*axis.minor_unit)}});
  };
  if (spec.cross_between) {
    out.empty("c:crossBetween", {{"val", *spec.cross_between}});
    units();
  } else if (spec.name == "c:valAx") {
    out.empty("c:crossBetween", {{"val", "midCat"}});
    units();
  } else if (spec.name == "c:dateAx") {
    // A date axis has no label alignment; its units count in its time units.
    const cm::DateAxis date = axis.date.value_or(cm::DateAxis{});
    out.empty("c:auto", {{"val", "1"}});
    out.empty("c:lblOffset", {{"val", "100"}});
    write_time_unit(out, "c:baseTimeUnit", date.base);
    if (axis.major_unit && *axis.major_unit > 0) out.empty("c:majorUnit", {{"val", number_text(*axis.major_unit)}});
    write_time_unit(out, "c:majorTimeUnit", date.major);
    if (axis.minor_unit && *axis.minor_unit > 0) out.empty("c:minorUnit", {{"val", number_text(*axis.minor_unit)}});
    write_time_unit(out, "c:minorTimeUnit", date.minor);
  } else {
    out.empty("c:auto", {{"val", "1"}});
    out.empty("c:lblAlgn", {{"val", "ctr"}});
    out.empty("c:lblOffset", {{"val", "100"}});
    out.empty("c:noMultiLvlLbl", {{"val", "0"}});
  }
  out.end(spec.name);
}

}  // namespace fmt_ooxml::chart

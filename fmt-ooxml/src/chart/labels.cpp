// Data labels and markers of chart parts.
#include "chart/labels.h"

#include "chart/shape.h"
#include "chart/text.h"

namespace fmt_ooxml::chart {

namespace {

std::optional<cm::LabelPosition> position_of(const xml::El& label) {
  auto v = child_val(label, "dLblPos");
  if (!v) return std::nullopt;
  return cm::label_position::from_ooxml_name(*v);
}

// The switch is looked up with find and not child because it sits one level further down, inside
// the "ext" element, as write_show_range lays it out.
bool show_range_of(const xml::El& label) {
  const xml::El* ext = label.child("extLst");
  return ext && flag(ext->find("showDataLabelsRange"));
}

std::optional<cm::TextFormat> text_format_of(const xml::El& label) {
  const xml::El* tx_pr = label.child("txPr");
  return tx_pr ? read_text_format(*tx_pr) : std::nullopt;
}

// The children read_labels knows; other names in "c:dLbls" are reported through the notes. A name
// added to the reader must be added here too, or it is both read and reported.
bool is_label_child(std::string_view n) {
  static constexpr std::string_view kNames[] = {"dLbl",        "txPr",        "numFmt",      "delete",
                                                "extLst",      "dLblPos",     "showVal",     "showPercent",
                                                "showCatName", "showSerName", "showLegendKey", "showLeaderLines"};
  for (std::string_view k : kNames)
    if (k == n) return true;
  return false;
}

const char* bit(bool b) { return b ? "1" : "0"; }

void write_show_range(xml::XmlOut& out) {
  out.start("c:extLst");
  out.start("c:ext", {{"uri", kShowRangeUri}, {"xmlns:c15", kC15Namespace}});
  out.empty("c15:showDataLabelsRange", {{"val", "1"}});
  out.end("c:ext");
  out.end("c:extLst");
}

// Written as not linked to the source, because label_number_format drops the code of a linked
// format: with "1" here the code would be lost on the next read.
void write_number_format(xml::XmlOut& out, const std::optional<std::string>& code) {
  if (code) out.empty("c:numFmt", {{"formatCode", *code}, {"sourceLinked", "0"}});
}

}  // namespace

std::optional<std::string> label_number_format(const xml::El& label) {
  const xml::El* nf = label.child("numFmt");
  if (!nf) return std::nullopt;
  // Only a value that parses as true counts as linked; a missing or unreadable one leaves the code
  // in force.
  if (auto linked = nf->attr("sourceLinked"); linked && xml::parse_bool(*linked) == true) return std::nullopt;
  auto code = nf->attr("formatCode");
  if (!code) return std::nullopt;
  return std::string(*code);
}

cm::DataLabels read_labels(const xml::El& d_lbls, ReaderNotes& notes) {
  cm::DataLabels labels;
  for (const xml::El* c : d_lbls.elements()) {
    if (c->name == "dLbl") {
      // The index ties the label to its point, so a label without a readable one is passed over.
      auto idx = u32_val(c->child("idx"));
      if (!idx) continue;
      cm::PointLabel p;
      p.idx = *idx;
      p.deleted = flag(c->child("delete"));
      p.show_value = flag(c->child("showVal"));
      p.show_percent = flag(c->child("showPercent"));
      p.show_category = flag(c->child("showCatName"));
      p.show_series = flag(c->child("showSerName"));
      p.show_range = show_range_of(*c);
      p.position = position_of(*c);
      p.number_format = label_number_format(*c);
      p.text_format = text_format_of(*c);
      if (const xml::El* layout = c->child("layout")) p.layout = read_layout(*layout);
      for (const xml::El* k : c->elements()) {
        // Custom text is not taken into the model, so its loss is noted while the label's other
        // settings are still read.
        if (k->name == "tx") notes.add("custom data label text");
      }
      labels.points.push_back(std::move(p));
    } else if (!is_label_child(c->name)) {
      notes.element(c->name);
    }
  }
  // A deleted label set leaves its switches at their defaults even if they are given: "delete" 1
  // beside "showVal" 1 does not turn values on. The point labels read above are still returned.
  if (flag(d_lbls.child("delete"))) return labels;
  labels.show_value = flag(d_lbls.child("showVal"));
  labels.show_percent = flag(d_lbls.child("showPercent"));
  labels.show_category = flag(d_lbls.child("showCatName"));
  labels.show_series = flag(d_lbls.child("showSerName"));
  labels.show_legend_key = flag(d_lbls.child("showLegendKey"));
  labels.leader_lines = flag(d_lbls.child("showLeaderLines"));
  labels.position = position_of(d_lbls);
  labels.number_format = label_number_format(d_lbls);
  labels.show_range = show_range_of(d_lbls);
  labels.text_format = text_format_of(d_lbls);
  return labels;
}

// The children go out in the sequence the chart schema prescribes, for points and for the whole
// set: number format, text format, position, the show switches, then the extension list. Point
// labels come before the settings of the set. Reordering the calls would make the part invalid.
void write_labels(xml::XmlOut& out, const cm::DataLabels& labels) {
  out.start("c:dLbls");
  for (const cm::PointLabel& p : labels.points) {
    out.start("c:dLbl");
    out.empty("c:idx", {{"val", std::to_string(p.idx)}});
    // The schema makes "delete" an alternative to the other settings, so a deleted label carries
    // nothing but its index and this switch.
    if (p.deleted) {
      out.empty("c:delete", {{"val", "1"}});
      out.end("c:dLbl");
      continue;
    }
    write_layout(out, p.layout, false);
    write_number_format(out, p.number_format);
    if (p.text_format) write_text_format(out, *p.text_format, false);
    if (p.position) out.empty("c:dLblPos", {{"val", cm::label_position::ooxml_name(*p.position)}});
    out.empty("c:showLegendKey", {{"val", "0"}});
    out.empty("c:showVal", {{"val", bit(p.show_value)}});
    out.empty("c:showCatName", {{"val", bit(p.show_category)}});
    out.empty("c:showSerName", {{"val", bit(p.show_series)}});
    out.empty("c:showPercent", {{"val", bit(p.show_percent)}});
    out.empty("c:showBubbleSize", {{"val", "0"}});
    if (p.show_range) write_show_range(out);
    out.end("c:dLbl");
  }
  write_number_format(out, labels.number_format);
  if (labels.text_format) write_text_format(out, *labels.text_format, false);
  if (labels.position) out.empty("c:dLblPos", {{"val", cm::label_position::ooxml_name(*labels.position)}});
  out.empty("c:showLegendKey", {{"val", bit(labels.show_legend_key)}});
  out.empty("c:showVal", {{"val", bit(labels.show_value)}});
  out.empty("c:showCatName", {{"val", bit(labels.show_category)}});
  out.empty("c:showSerName", {{"val", bit(labels.show_series)}});
  out.empty("c:showPercent", {{"val", bit(labels.show_percent)}});
  out.empty("c:showBubbleSize", {{"val", "0"}});
  if (labels.leader_lines) out.empty("c:showLeaderLines", {{"val", "1"}});
  if (labels.show_range) write_show_range(out);
  out.end("c:dLbls");
}

cm::Marker read_marker(const xml::El& marker) {
  cm::Marker m;
  if (const xml::El* sp = marker.child("spPr")) {
    SimpleShape s = read_sp(*sp);
    m.fill = std::move(s.fill);
    m.line = std::move(s.line);
  }
  // An unknown symbol name is read as Auto, while a missing one leaves the marker's default
  // untouched.
  if (auto symbol = child_val(marker, "symbol")) m.symbol = cm::marker_symbol::from_name(*symbol).value_or(cm::MarkerSymbol::Auto);
  // Clamping comes before the cast, so the value fits a byte: 300 becomes 72, 1 becomes 2 and 7.9
  // becomes 7.
  if (auto size = number_val(marker.child("size"))) m.size = static_cast<std::uint8_t>(clamp_trunc(*size, 2, 72));
  return m;
}

void write_marker(xml::XmlOut& out, const cm::Marker& marker) {
  out.start("c:marker");
  out.empty("c:symbol", {{"val", cm::marker_symbol::name(marker.symbol)}});
  // Clamped again because the model's byte can hold sizes from elsewhere, such as 0 or 200, that
  // were not read by read_marker.
  if (marker.size) out.empty("c:size", {{"val", std::to_string(std::clamp<int>(*marker.size, 2, 72))}});
  write_sp(out, marker.fill, marker.line);
  out.end("c:marker");
}

}  // namespace fmt_ooxml::chart

// The styles writer: one xf per style id, fonts, fills and borders rendered
// as snippets and pooled by their bytes, custom number formats from 164.
#include "fmt_xlsx/styles.h"

#include <algorithm>

#include "engine_formula/value/digits.h"
#include "fmt_xlsx/color.h"
#include "model_sheet/numfmt/numfmt.h"

namespace fmt_xlsx::styles {

using core_model::Color;
using core_model::RunProperties;
using core_model::Underline;
using core_model::VerticalAlign;
using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;

namespace {

// Builds the text of a workbook's style part from its cell styles. Fonts, fills and borders are
// each rendered to XML text and handed to a pool, which gives equal text one index; an Xf gathers
// those indexes with a number format id, an alignment and a protection. The main writer makes two
// passes: it first walks the whole style table to fill the pools and formats, then writes the
// sections, since the pools come before the xfs that point into them. The renderers drop this
// declaration by its length alone, so it must match what XmlOut writes byte for byte.
constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A snippet: what an XmlOut wrote, without its declaration.
std::string snippet(XmlOut&& out) { return std::move(out).finish().substr(kDecl.size()); }

// Indexed by the numeric value of the pattern enum, so the order here must follow the enum's. The
// next three tables work the same way for their own enums.
constexpr std::string_view kPatternNames[] = {
    "darkGray",    "mediumGray",  "lightGray",      "gray125",       "gray0625",   "darkHorizontal",
    "darkVertical", "darkDown",   "darkUp",         "darkGrid",      "darkTrellis", "lightHorizontal",
    "lightVertical", "lightDown", "lightUp",        "lightGrid",     "lightTrellis",
};
constexpr std::string_view kBorderNames[] = {"thin", "medium", "thick", "dashed", "dotted", "double", "hair"};
constexpr std::string_view kHAlignNames[] = {"general", "left", "center", "right", "fill", "justify"};
constexpr std::string_view kVAlignNames[] = {"top", "center", "bottom"};

// An absent side still gives an empty element, which keeps the five children of a cell border in
// place. The dxf writer skips absent sides before calling this.
void side(XmlOut& out, std::string_view name, const std::optional<model_sheet::BorderSide>& s) {
  if (!s) {
    out.empty(name);
    return;
  }
  out.start(name, {{"style", kBorderNames[static_cast<std::size_t>(s->style)]}});
  color_el(out, "color", s->color);
  out.end(name);
}

// The three indexes are positions in the pools, and zero is the default entry of each. num_fmt is
// the format id itself, not a position.
struct Xf {
  std::size_t font = 0, fill = 0, border = 0;
  std::uint32_t num_fmt = 0;
  model_sheet::Alignment alignment;
  model_sheet::Protection protection;
};

// The numbers sit in named strings that live as long as the attribute list, whether Attr copies
// its text or only views it; indent and rotation below are declared outside their branches for the
// same reason.
void write_xf(XmlOut& out, const Xf& x) {
  const std::string num = std::to_string(x.num_fmt), font = std::to_string(x.font), fill = std::to_string(x.fill),
                    border = std::to_string(x.border);
  std::vector<Attr> a{{"numFmtId", num}, {"fontId", font}, {"fillId", fill}, {"borderId", border}, {"xfId", "0"}};
  // Index zero is the default entry, so it needs no apply flag: a cell whose font renders like the
  // default gets fontId 0 and no applyFont.
  if (x.num_fmt) a.push_back({"applyNumberFormat", "1"});
  if (x.font) a.push_back({"applyFont", "1"});
  if (x.fill) a.push_back({"applyFill", "1"});
  if (x.border) a.push_back({"applyBorder", "1"});
  const bool align = !x.alignment.is_default();
  // Tests whether a value is present, not whether it is true. An explicit unlocked cell must still
  // write locked="0", because the format takes a cell as locked when nothing is said.
  const bool prot = x.protection.locked || x.protection.hidden;
  if (align) a.push_back({"applyAlignment", "1"});
  if (prot) a.push_back({"applyProtection", "1"});
  if (!align && !prot) {
    out.empty("xf", a);
    return;
  }
  out.start("xf", a);
  const auto& al = x.alignment;
  std::vector<Attr> aa;
  std::string indent, rotation;
  if (al.horizontal) aa.push_back({"horizontal", kHAlignNames[static_cast<std::size_t>(*al.horizontal)]});
  if (al.vertical) aa.push_back({"vertical", kVAlignNames[static_cast<std::size_t>(*al.vertical)]});
  if (al.wrap_text) aa.push_back({"wrapText", *al.wrap_text ? "1" : "0"});
  if (al.indent) {
    indent = std::to_string(*al.indent);
    aa.push_back({"indent", indent});
  }
  if (al.text_rotation && *al.text_rotation != 0) {
    const int r = *al.text_rotation;
    // The file counts 0 to 90 upwards and 91 to 180 downwards. So 45 stays 45, -45 becomes 90 + 45
    // = 135, and values out of range are clamped: 120 gives 90, -120 gives 180.
    rotation = std::to_string(r > 0 ? std::min(r, 90) : std::min(90 - r, 180));
    aa.push_back({"textRotation", rotation});
  }
  if (al.shrink_to_fit == std::optional<bool>(true)) aa.push_back({"shrinkToFit", "1"});
  // A zero rotation or a false shrink adds no attribute, so an alignment with nothing else in it
  // writes no element.
  if (!aa.empty()) out.empty("alignment", aa);
  if (prot) {
    std::vector<Attr> pa;
    if (x.protection.locked) pa.push_back({"locked", *x.protection.locked ? "1" : "0"});
    if (x.protection.hidden) pa.push_back({"hidden", *x.protection.hidden ? "1" : "0"});
    out.empty("protection", pa);
  }
  out.end("xf");
}

}  // namespace

// Seeds go through add, so distinct ones take indexes 0, 1 and so on in the order given, before
// any cell style is seen.
Pool::Pool(std::vector<std::string> initial) {
  for (std::string& s : initial) add(std::move(s));
}

// Returns the position of the first equal snippet, or appends a new one. Entries are never moved
// or removed, so an index handed out stays valid as the id written to the file.
std::size_t Pool::add(std::string s) {
  if (const auto it = index_.find(s); it != index_.end()) return it->second;
  const std::size_t at = snippets_.size();
  // The map takes its copy before the string is moved into the list; the other way round the key
  // would be a moved-from string.
  index_.emplace(s, at);
  snippets_.push_back(std::move(s));
  return at;
}

// Snippets are finished XML and go out raw, as escaping them again would turn their tags into
// text. List order is what gives each entry its id.
void Pool::write(XmlOut& out, std::string_view element) const {
  out.start(element, {{"count", std::to_string(snippets_.size())}});
  for (const std::string& s : snippets_) out.raw(s);
  out.end(element);
}

// False and unset flags both write nothing, and elements come in a fixed order, so fonts that look
// alike give the same bytes and share a pool entry.
std::string font_xml(const RunProperties& f, bool accounting) {
  XmlOut out;
  out.start("font");
  if (f.bold == std::optional<bool>(true)) out.empty("b");
  if (f.italic == std::optional<bool>(true)) out.empty("i");
  if (f.strike == std::optional<bool>(true)) out.empty("strike");
  if (f.underline && *f.underline != Underline::None) {
    if (*f.underline == Underline::Double) {
      out.empty("u", {{"val", accounting ? "doubleAccounting" : "double"}});
    } else if (accounting) {
      out.empty("u", {{"val", "singleAccounting"}});
    } else {
      out.empty("u");
    }
  }
  if (f.vertical_align == VerticalAlign::Superscript) out.empty("vertAlign", {{"val", "superscript"}});
  if (f.vertical_align == VerticalAlign::Subscript) out.empty("vertAlign", {{"val", "subscript"}});
  if (f.size) {
    // Sizes are held in hundredths of a point and written with the fewest digits needed: 1050
    // gives "10.5" and 1100 gives "11".
    const double pt = static_cast<double>(f.size->hundredths) / 100.0;
    out.empty("sz", {{"val", engine_formula::value::positional_text(engine_formula::value::shortest_digits(pt))}});
  }
  if (f.color) color_el(out, "color", *f.color);
  // Stands when no font is set, and for theme slots other than the major Latin one.
  std::string name = "Calibri";
  if (f.font) {
    if (const auto* n = std::get_if<core_model::FontFace::Named>(&f.font->value)) {
      name = n->family;
    } else if (std::get<core_model::FontFace::Theme>(f.font->value).slot == core_model::ThemeFontSlot::MajorLatin) {
      name = "Calibri Light";
    }
  }
  out.empty("name", {{"val", name}});
  out.empty("family", {{"val", "2"}});
  out.end("font");
  return snippet(std::move(out));
}

std::string fill_xml(const std::optional<Color>& color) {
  XmlOut out;
  out.start("fill");
  if (!color) {
    out.empty("patternFill", {{"patternType", "none"}});
  } else {
    out.start("patternFill", {{"patternType", "solid"}});
    // A solid pattern is painted in its foreground colour, so the cell's colour goes here and not
    // in bgColor. Dxf fills do the reverse.
    color_el(out, "fgColor", *color);
    out.empty("bgColor", {{"indexed", "64"}});
    out.end("patternFill");
  }
  out.end("fill");
  return snippet(std::move(out));
}

std::string pattern_xml(const model_sheet::PatternFill& p) {
  XmlOut out;
  out.start("fill");
  out.start("patternFill", {{"patternType", kPatternNames[static_cast<std::size_t>(p.pattern)]}});
  if (p.fg) {
    color_el(out, "fgColor", *p.fg);
  } else {
    out.empty("fgColor", {{"indexed", "64"}});
  }
  if (p.bg) {
    color_el(out, "bgColor", *p.bg);
  } else {
    out.empty("bgColor", {{"indexed", "65"}});
  }
  out.end("patternFill");
  out.end("fill");
  return snippet(std::move(out));
}

// The file has one diagonal element with one style, and the two attributes say which directions it
// is drawn in. When both are set, the upward one supplies the style.
std::string border_xml(const model_sheet::Borders& b) {
  XmlOut out;
  std::vector<Attr> a;
  if (b.diagonal_up) a.push_back({"diagonalUp", "1"});
  if (b.diagonal_down) a.push_back({"diagonalDown", "1"});
  out.start("border", a);
  side(out, "left", b.left);
  side(out, "right", b.right);
  side(out, "top", b.top);
  side(out, "bottom", b.bottom);
  side(out, "diagonal", b.diagonal_up ? b.diagonal_up : b.diagonal_down);
  out.end("border");
  return snippet(std::move(out));
}

void write_dxfs(XmlOut& out, std::span<const model_sheet::DxfStyle> dxfs) {
  const std::string count = std::to_string(dxfs.size());
  if (dxfs.empty()) {
    out.empty("dxfs", {{"count", count}});
    return;
  }
  out.start("dxfs", {{"count", count}});
  for (std::size_t i = 0; i < dxfs.size(); ++i) {
    const model_sheet::DxfStyle& d = dxfs[i];
    // A dxf is referred to by its position in the list, so an empty one still writes an element;
    // skipping it would shift every later index.
    if (d == model_sheet::DxfStyle{}) {
      out.empty("dxf");
      continue;
    }
    out.start("dxf");
    if (d.bold || d.italic || d.underline || d.strike || d.font_color) {
      out.start("font");
      // A dxf is laid over the cell's own font, so three states matter: unset writes nothing and
      // leaves the cell's value, true writes the bare element, and false writes an explicit off
      // value, which is "none" for underline.
      const auto flag = [&](std::string_view name, const std::optional<bool>& on, std::string_view off) {
        if (!on) return;
        if (*on) {
          out.empty(name);
        } else {
          out.empty(name, {{"val", off}});
        }
      };
      flag("b", d.bold, "0");
      flag("i", d.italic, "0");
      flag("strike", d.strike, "0");
      flag("u", d.underline, "none");
      if (d.font_color) color_el(out, "color", *d.font_color);
      out.end("font");
    }
    if (d.number_format) {
      const auto builtin = model_sheet::numfmt::builtin_id(*d.number_format);
      // A code with no built-in id is numbered by the dxf's position, so the third dxf gets 1002.
      // Two dxfs with the same code therefore carry different ids.
      const std::string id = builtin ? std::to_string(*builtin) : std::to_string(1000 + i);
      out.empty("numFmt", {{"numFmtId", id}, {"formatCode", *d.number_format}});
    }
    if (d.fill) {
      out.start("fill");
      out.start("patternFill");
      // With no pattern type given, a dxf fill takes its colour from bgColor.
      color_el(out, "bgColor", *d.fill);
      out.end("patternFill");
      out.end("fill");
    }
    // Diagonals are not written, so a border of diagonals only is left out.
    if (d.borders.left || d.borders.right || d.borders.top || d.borders.bottom) {
      out.start("border");
      const std::pair<std::string_view, const std::optional<model_sheet::BorderSide>*> edges[] = {
          {"left", &d.borders.left}, {"right", &d.borders.right}, {"top", &d.borders.top}, {"bottom", &d.borders.bottom}};
      for (const auto& [name, edge] : edges) {
        if (*edge) side(out, name, *edge);
      }
      out.end("border");
    }
    out.end("dxf");
  }
  out.end("dxfs");
}

// Xfs are pushed in table order and never merged, even when equal, so a style's place in the table
// is its index in cellXfs.
std::string write_styles_with_dxfs(const model_sheet::StyleTable& table, const RunProperties& default_font,
                                   std::span<const model_sheet::DxfStyle> dxfs,
                                   const model_sheet::TableStyles& table_styles,
                                   std::span<const std::string> extra_codes) {
  // The default font is rendered with its unset flags filled in and becomes font 0. Each cell font
  // is merged over this same base, so a style that changes nothing renders to the same bytes and
  // lands on entry 0.
  RunProperties base = default_font;
  if (!base.bold) base.bold = false;
  if (!base.italic) base.italic = false;
  if (!base.strike) base.strike = false;
  if (!base.underline) base.underline = Underline::None;
  if (!base.vertical_align) base.vertical_align = VerticalAlign::Baseline;
  base.highlight.reset();
  Pool fonts({font_xml(base, false)});
  // The format reserves the first two fills for none and gray125, so the first solid fill gets
  // index 2. A cell's own gray125 pattern gets a separate entry, because pattern_xml also writes
  // both colours.
  Pool fills({fill_xml(std::nullopt), "<fill><patternFill patternType=\"gray125\"/></fill>"});
  Pool borders({border_xml(model_sheet::Borders{})});
  std::vector<std::uint16_t> builtins;
  std::vector<std::string> customs;
  std::vector<Xf> xfs;
  xfs.reserve(table.len());
  for (const model_sheet::CellStyle& s : table.iter()) {
    Xf x;
    if (s.number_format) {
      if (auto id = model_sheet::numfmt::builtin_id(*s.number_format)) {
        x.num_fmt = *id;
        // Readers show these ids in their own locale's currency, separators
        // or date order unless the file spells the code out.
        static constexpr std::uint16_t kLocaleDependent[] = {5,  6,  7,  8,  14, 15, 16, 17, 22,
                                                             37, 38, 39, 40, 41, 42, 43, 44};
        if (std::find(std::begin(kLocaleDependent), std::end(kLocaleDependent), *id) != std::end(kLocaleDependent) &&
            std::find(builtins.begin(), builtins.end(), *id) == builtins.end()) {
          builtins.push_back(*id);
        }
      } else {
        // Position decides the id: the first custom code gets 164, the second 165, and a repeated
        // code finds its earlier place. Reordering the list would break ids already stored in xfs.
        auto it = std::find(customs.begin(), customs.end(), *s.number_format);
        if (it == customs.end()) it = customs.insert(customs.end(), *s.number_format);
        x.num_fmt = 164 + static_cast<std::uint32_t>(it - customs.begin());
      }
    }
    if (s.fill) {
      // A fill of neither kind leaves the index at 0, which is no fill.
      if (const auto* solid = std::get_if<model_sheet::Fill::Solid>(&s.fill->value)) {
        x.fill = fills.add(fill_xml(solid->color));
      } else if (const auto* pattern = std::get_if<model_sheet::PatternFill>(&s.fill->value)) {
        x.fill = fills.add(pattern_xml(*pattern));
      }
    }
    // Accounting underline is kept on the cell style rather than in the run properties, so it is
    // passed separately.
    x.font = fonts.add(font_xml(base.merged_with(s.font), s.underline_accounting == std::optional<bool>(true)));
    x.border = borders.add(border_xml(s.borders));
    x.alignment = s.alignment;
    x.protection = s.protection;
    xfs.push_back(std::move(x));
  }

  // Extra codes are added after those of the cells, so they cannot disturb ids already given.
  // Built-in and known codes are skipped.
  for (const std::string& code : extra_codes) {
    if (model_sheet::numfmt::builtin_id(code)) continue;
    if (std::find(customs.begin(), customs.end(), code) == customs.end()) customs.push_back(code);
  }
  XmlOut out;
  out.start("styleSheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}});
  if (!builtins.empty() || !customs.empty()) {
    // Sorting makes the output independent of the order in which cells used the formats. It is
    // harmless to the xfs, which hold these ids and not positions.
    std::sort(builtins.begin(), builtins.end());
    out.start("numFmts", {{"count", std::to_string(builtins.size() + customs.size())}});
    for (const std::uint16_t id : builtins) {
      const auto code = model_sheet::numfmt::builtin_code(id);
      out.empty("numFmt", {{"numFmtId", std::to_string(id)}, {"formatCode", code ? *code : "General"}});
    }
    for (std::size_t i = 0; i < customs.size(); ++i) {
      // Must use the same base and order as the ids stored in the xfs above.
      out.empty("numFmt", {{"numFmtId", std::to_string(164 + i)}, {"formatCode", customs[i]}});
    }
    out.end("numFmts");
  }
  fonts.write(out, "fonts");
  fills.write(out, "fills");
  borders.write(out, "borders");
  // The single base format that every cell xf and the Normal style name through xfId 0.
  out.start("cellStyleXfs", {{"count", "1"}});
  out.empty("xf", {{"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}});
  out.end("cellStyleXfs");
  out.start("cellXfs", {{"count", std::to_string(xfs.size())}});
  for (const Xf& x : xfs) write_xf(out, x);
  out.end("cellXfs");
  out.start("cellStyles", {{"count", "1"}});
  out.empty("cellStyle", {{"name", "Normal"}, {"xfId", "0"}, {"builtinId", "0"}});
  out.end("cellStyles");
  write_dxfs(out, dxfs);
  table_styles_xml(out, table_styles, dxfs);
  out.end("styleSheet");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::styles

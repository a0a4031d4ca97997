// Custom table styles in the styles part: read from the saved "tableStyles"
// tree into the model's TableStyles, their differential formats added to
// the save's list, and the element written back pointing into that list.
#include <algorithm>

#include "engine_formula/value/text.h"
#include "fmt_xlsx/styles.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::styles {

namespace ev = engine_formula::value;
using model_sheet::CustomTableStyle;
using model_sheet::TableStyleElement;
using model_sheet::TableStyleElementType;
using model_sheet::TableStyles;

namespace {

// Cuts a namespace prefix, so "x:tableStyle" and "tableStyle" compare equal whichever prefix the
// file binds. A name without a colon comes back whole.
std::string_view local_name(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// These spellings are the file's own and are case-sensitive. The return after the switch is
// reached only by a value outside the listed ones.
std::string_view type_name(TableStyleElementType t) {
  switch (t) {
    case TableStyleElementType::WholeTable: return "wholeTable";
    case TableStyleElementType::HeaderRow: return "headerRow";
    case TableStyleElementType::TotalRow: return "totalRow";
    case TableStyleElementType::FirstColumn: return "firstColumn";
    case TableStyleElementType::LastColumn: return "lastColumn";
    case TableStyleElementType::FirstRowStripe: return "firstRowStripe";
    case TableStyleElementType::SecondRowStripe: return "secondRowStripe";
    case TableStyleElementType::FirstColumnStripe: return "firstColumnStripe";
    case TableStyleElementType::SecondColumnStripe: return "secondColumnStripe";
  }
  return "wholeTable";
}

}  // namespace

// Without a saved tree the custom list stays empty, but the default style is still looked at.
// Skipped styles are reported through sink, except those without a name, since the notes identify
// a style by its name.
TableStyles read_table_styles(const ParsedStyles& parsed, const std::function<void(warn::Note)>& sink) {
  TableStyles out;
  if (parsed.table_styles_tree) {
    for (const fmt_ooxml::xml::El* el : parsed.table_styles_tree->elements()) {
      if (local_name(el->name) != "tableStyle") continue;
      const auto name = el->attr("name");
      if (!name) continue;
      // An explicit table="0" marks a style that is not offered for tables. A missing attribute
      // lets the style through.
      if (el->attr("table") == std::optional<std::string_view>("0")) {
        sink(warn::Note("xlsx.styles.pivotTableStyle").with("name", *name));
        continue;
      }
      // A built-in pivot style's name too: the model refuses every built-in
      // name, and one refused style would cost the whole set.
      if (model_sheet::table_styles::is_builtin_style(*name) || out.get(*name)) {
        sink(warn::Note("xlsx.styles.tableStyleDuplicate").with("name", *name));
        continue;
      }
      CustomTableStyle style{std::string(*name), {}};
      for (const fmt_ooxml::xml::El* child : el->elements()) {
        if (local_name(child->name) != "tableStyleElement") continue;
        const auto type_text = child->attr("type");
        const auto type = type_text ? model_sheet::table_style_element_type::from_file_name(*type_text) : std::nullopt;
        // An unknown type, or a second element of a type this style already has, is skipped
        // without a note. The first element of a type wins.
        if (!type || style.element(*type)) continue;
        TableStyleElement e;
        e.kind = *type;
        e.size = 1;
        if (model_sheet::table_style_element_type::is_stripe(*type)) {
          const auto size = child->attr("size");
          const auto n = size ? xml::parse_number<std::uint32_t>(*size) : std::nullopt;
          // A stripe size that is missing or unreadable becomes 1, and others are held to 1
          // through 9: 0 gives 1 and 12 gives 9. For elements that are not stripes the attribute
          // is ignored and the size stays 1.
          e.size = std::clamp<std::uint32_t>(n.value_or(1), 1, 9);
        }
        const auto id_text = child->attr("dxfId");
        const auto id = id_text ? xml::parse_number<std::uint64_t>(*id_text) : std::nullopt;
        // The id is compared at 64 bits before it is narrowed, so a huge value cannot wrap round
        // to a valid index. With a missing or out-of-range id the element is kept with its initial
        // format.
        if (id && *id < parsed.dxfs.size()) e.dxf = parsed.dxfs[static_cast<std::size_t>(*id)];
        style.elements.push_back(std::move(e));
      }
      out.custom.push_back(std::move(style));
    }
  }
  // This runs after the loop because the default may name one of the custom styles just read. A
  // name that does not exist is ignored. TableStyleMedium2 is left unset too, since
  // table_styles_xml writes that name when there is no default.
  if (parsed.default_table_style && out.exists(*parsed.default_table_style) &&
      *parsed.default_table_style != "TableStyleMedium2")
    out.default_style = *parsed.default_table_style;
  return out;
}

// Appends the formats that are not yet in the list, compared by value. Existing entries keep their
// positions, so ids already given out from the list stay valid. From [A, B] and elements using B,
// C and C the result is [A, B, C].
std::vector<model_sheet::DxfStyle> with_table_style_dxfs(std::vector<model_sheet::DxfStyle> dxfs,
                                                         const TableStyles& styles) {
  for (const CustomTableStyle& s : styles.custom) {
    for (const TableStyleElement& e : s.elements) {
      if (std::ranges::find(dxfs, e.dxf) == dxfs.end()) dxfs.push_back(e.dxf);
    }
  }
  return dxfs;
}

// Expects dxfs to be the list with_table_style_dxfs made from these same styles, because a dxfId
// is simply the position of an equal format in it. Reordering or trimming that list in between
// would point elements at other formats.
void table_styles_xml(fmt_ooxml::xml::XmlOut& out, const TableStyles& styles,
                      std::span<const model_sheet::DxfStyle> dxfs) {
  const std::string count = std::to_string(styles.custom.size());
  const std::string_view fallback = "TableStyleMedium2";
  const std::vector<fmt_ooxml::xml::Attr> attrs{
      {"count", count},
      {"defaultTableStyle", styles.default_style ? std::string_view(*styles.default_style) : fallback},
      {"defaultPivotStyle", "PivotStyleLight16"}};
  // The element is written even without custom styles, because it also carries the default style
  // names.
  if (styles.custom.empty()) {
    out.empty("tableStyles", attrs);
    return;
  }
  out.start("tableStyles", attrs);
  for (const CustomTableStyle& s : styles.custom) {
    const std::string n = std::to_string(s.elements.size());
    // pivot="0" marks the style as one for tables only. The table attribute is left out, so
    // read_table_styles accepts the style again on the next load.
    out.start("tableStyle", {{"name", s.name}, {"pivot", "0"}, {"count", n}});
    for (const TableStyleElement& e : s.elements) {
      const auto at = std::ranges::find(dxfs, e.dxf);
      const std::string id = std::to_string(at == dxfs.end() ? 0 : at - dxfs.begin());
      const std::string size = std::to_string(e.size);
      std::vector<fmt_ooxml::xml::Attr> a{{"type", type_name(e.kind)}};
      // Size 1 is what a reader assumes when the attribute is absent, as read_table_styles does,
      // so it is left out.
      if (e.size != 1) a.push_back({"size", size});
      a.push_back({"dxfId", id});
      out.empty("tableStyleElement", a);
    }
    out.end("tableStyle");
  }
  out.end("tableStyles");
}

}  // namespace fmt_xlsx::styles

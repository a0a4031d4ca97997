// Writing "autoFilter" and "sortState" in the vocabulary the reader takes;
// colours become indexes of equal differential formats.
#include "fmt_xlsx/filter.h"

#include <algorithm>

#include "condfmt/condfmt.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::write {

namespace sf = model_sheet::sortfilter;
using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;
using model_sheet::DxfStyle;

namespace {

// The index of the first differential format equal to one that sets only
// this colour (as font colour or as fill), or none.
std::optional<std::size_t> dxf_index(std::span<const DxfStyle> dxfs, const std::optional<core_model::Color>& color,
                                     bool font) {
  DxfStyle want;
  if (color) (font ? want.font_color : want.fill) = *color;
  for (std::size_t i = 0; i < dxfs.size(); ++i) {
    if (dxfs[i] == want) return i;
  }
  return std::nullopt;
}

// "~" before every "*", "?" and "~".
std::string escape_wildcards(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '~') out += '~';
    out += c;
  }
  return out;
}

bool has_blank(const std::vector<std::string>& values) {
  return std::find(values.begin(), values.end(), std::string()) != values.end();
}

void filter_values(XmlOut& out, const std::vector<std::string>& values) {
  for (const std::string& v : values) {
    if (v.empty()) continue;
    const std::string val = xml::encode_x_escapes(v);
    out.empty("filter", {{"val", val}});
  }
}

void write_filter(XmlOut& out, const sf::Filter& filter, std::size_t dxf) {
  if (const auto* v = std::get_if<sf::Filter::Values>(&filter)) {
    const bool blank = has_blank(v->values);
    const bool any = std::any_of(v->values.begin(), v->values.end(), [](const std::string& s) { return !s.empty(); });
    std::vector<Attr> attrs;
    if (blank) attrs.push_back({"blank", "1"});
    if (!any) {
      out.empty("filters", attrs);
      return;
    }
    out.start("filters", attrs);
    filter_values(out, v->values);
    out.end("filters");
  } else if (const auto* d = std::get_if<sf::Filter::DateGroups>(&filter)) {
    std::vector<Attr> attrs;
    if (has_blank(d->values)) attrs.push_back({"blank", "1"});
    out.start("filters", attrs);
    filter_values(out, d->values);
    for (const sf::DateGroup& g : d->groups) {
      const std::string year = std::to_string(g.year);
      const std::string month = g.month ? std::to_string(*g.month) : std::string();
      const std::string day = g.day ? std::to_string(*g.day) : std::string();
      std::vector<Attr> a{{"year", year}};
      if (g.month) a.push_back({"month", month});
      if (g.month && g.day) a.push_back({"day", day});
      a.push_back({"dateTimeGrouping", !g.month ? "year" : !g.day ? "month" : "day"});
      out.empty("dateGroupItem", a);
    }
    out.end("filters");
  } else if (const auto* c = std::get_if<sf::Filter::Custom>(&filter)) {
    std::vector<Attr> attrs;
    if (c->and_) attrs.push_back({"and", "1"});
    out.start("customFilters", attrs);
    for (const sf::Criterion& k : c->criteria) {
      const char* op = nullptr;
      std::string val;
      switch (k.op) {
        case sf::FilterOp::Eq: val = k.value; break;
        case sf::FilterOp::Ne: op = "notEqual", val = k.value; break;
        case sf::FilterOp::Gt: op = "greaterThan", val = k.value; break;
        case sf::FilterOp::Ge: op = "greaterThanOrEqual", val = k.value; break;
        case sf::FilterOp::Lt: op = "lessThan", val = k.value; break;
        case sf::FilterOp::Le: op = "lessThanOrEqual", val = k.value; break;
        case sf::FilterOp::Contains: val = "*" + escape_wildcards(k.value) + "*"; break;
        case sf::FilterOp::NotContains: op = "notEqual", val = "*" + escape_wildcards(k.value) + "*"; break;
        case sf::FilterOp::BeginsWith: val = escape_wildcards(k.value) + "*"; break;
        case sf::FilterOp::EndsWith: val = "*" + escape_wildcards(k.value); break;
      }
      const std::string encoded = xml::encode_x_escapes(val);
      std::vector<Attr> a;
      if (op) a.push_back({"operator", op});
      a.push_back({"val", encoded});
      out.empty("customFilter", a);
    }
    out.end("customFilters");
  } else if (const auto* t = std::get_if<sf::Filter::Top10>(&filter)) {
    const std::string val = xml::fmt_num(t->value);
    std::vector<Attr> a;
    if (!t->top) a.push_back({"top", "0"});
    if (t->percent) a.push_back({"percent", "1"});
    a.push_back({"val", val});
    out.empty("top10", a);
  } else if (const auto* y = std::get_if<sf::Filter::Dynamic>(&filter)) {
    static constexpr std::string_view kTypes[] = {"aboveAverage", "belowAverage", "today", "yesterday", "tomorrow"};
    out.empty("dynamicFilter", {{"type", kTypes[static_cast<std::size_t>(y->filter)]}});
  } else if (const auto* col = std::get_if<sf::Filter::Color>(&filter)) {
    const std::string id = std::to_string(dxf);
    std::vector<Attr> a{{"dxfId", id}};
    if (col->font) a.push_back({"cellColor", "0"});
    out.empty("colorFilter", a);
  } else if (const auto* i = std::get_if<sf::Filter::Icon>(&filter)) {
    const std::string id = std::to_string(i->icon);
    out.empty("iconFilter", {{"iconSet", model_sheet::icon_set::name(i->set)}, {"iconId", id}});
  }
}

}  // namespace

void auto_filter_xml(XmlOut& out, const model_sheet::AutoFilter& filter, std::span<const DxfStyle> dxfs,
                     const sf::SortState* sort_state) {
  const std::string ref = a1::range_name(filter.r0, filter.c0, filter.r1, filter.c1);
  if (filter.columns.empty() && !sort_state) {
    out.empty("autoFilter", {{"ref", ref}});
    return;
  }
  out.start("autoFilter", {{"ref", ref}});
  for (const model_sheet::FilterColumn& c : filter.columns) {
    std::size_t dxf = 0;
    if (const auto* color = std::get_if<sf::Filter::Color>(&c.filter)) {
      auto index = dxf_index(dxfs, color->color, color->font);
      if (!index) continue;
      dxf = *index;
    }
    const std::string col_id = std::to_string(c.col - filter.c0);
    out.start("filterColumn", {{"colId", col_id}});
    write_filter(out, c.filter, dxf);
    out.end("filterColumn");
  }
  if (sort_state) sort_state_xml(out, *sort_state, dxfs);
  out.end("autoFilter");
}

void sort_state_xml(XmlOut& out, const sf::SortState& state, std::span<const DxfStyle> dxfs) {
  std::vector<Attr> attrs;
  const std::string ref = a1::range_name(state.r0, state.c0, state.r1, state.c1);
  attrs.push_back({"ref", ref});
  if (state.column_sort) attrs.push_back({"columnSort", "1"});
  if (state.case_sensitive) attrs.push_back({"caseSensitive", "1"});
  out.start("sortState", attrs);
  for (const sf::SortKey& k : state.keys) {
    std::vector<Attr> a;
    if (!k.ascending) a.push_back({"descending", "1"});
    std::optional<std::size_t> dxf;
    std::string icon_id;
    std::string_view icon_set;
    if (const auto* cc = std::get_if<sf::SortOn::CellColor>(&k.sort_on)) {
      a.push_back({"sortBy", "cellColor"});
      dxf = dxf_index(dxfs, cc->color, false);
    } else if (const auto* fc = std::get_if<sf::SortOn::FontColor>(&k.sort_on)) {
      a.push_back({"sortBy", "fontColor"});
      dxf = dxf_index(dxfs, fc->color, true);
    } else if (const auto* ic = std::get_if<sf::SortOn::Icon>(&k.sort_on)) {
      a.push_back({"sortBy", "icon"});
      icon_set = model_sheet::icon_set::name(ic->set);
      icon_id = std::to_string(ic->icon);
    }
    const std::string key_ref = state.column_sort ? a1::range_name(k.col, state.c0, k.col, state.c1)
                                                  : a1::range_name(state.r0, k.col, state.r1, k.col);
    a.push_back({"ref", key_ref});
    std::string list;
    if (k.custom_list) {
      for (std::size_t i = 0; i < k.custom_list->size(); ++i) list += (i ? "," : "") + (*k.custom_list)[i];
      a.push_back({"customList", list});
    }
    const std::string dxf_text = dxf ? std::to_string(*dxf) : std::string();
    if (dxf) a.push_back({"dxfId", dxf_text});
    if (!icon_set.empty()) {
      a.push_back({"iconSet", icon_set});
      a.push_back({"iconId", icon_id});
    }
    out.empty("sortCondition", a);
  }
  out.end("sortState");
}

std::vector<DxfStyle> collect_dxfs(const model_sheet::Workbook& workbook) {
  std::vector<DxfStyle> out;
  // One probe per format, so a workbook of many rules is not quadratic.
  fmt_xlsx::condfmt::DxfIndex seen({});
  auto add = [&](DxfStyle dxf) {
    if (seen.add(dxf, out.size())) out.push_back(std::move(dxf));
  };
  auto colour_only = [](const std::optional<core_model::Color>& color, bool font) {
    DxfStyle d;
    if (color) (font ? d.font_color : d.fill) = *color;
    return d;
  };
  const auto sheets = workbook.sheets();
  for (const auto& [id, _] : sheets)
    for (const model_sheet::CfRule& rule : workbook.sheet_data(id).cf_rules)
      if (rule.dxf) add(*rule.dxf);
  for (const auto& [id, _] : sheets) {
    if (const auto& filter = workbook.auto_filter(id)) {
      for (const model_sheet::FilterColumn& c : filter->columns)
        if (const auto* color = std::get_if<sf::Filter::Color>(&c.filter)) add(colour_only(color->color, color->font));
    }
    if (const auto& state = workbook.sort_state(id)) {
      for (const sf::SortKey& k : state->keys) {
        if (const auto* cc = std::get_if<sf::SortOn::CellColor>(&k.sort_on))
          add(colour_only(cc->color, false));
        else if (const auto* fc = std::get_if<sf::SortOn::FontColor>(&k.sort_on))
          add(colour_only(fc->color, true));
      }
    }
  }
  return out;
}

}  // namespace fmt_xlsx::write

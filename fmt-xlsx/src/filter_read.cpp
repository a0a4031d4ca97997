// Reading "autoFilter" and "sortState": one FilterReader per sheet or table
// part, fed tag by tag; what the model cannot hold becomes a note.
#include "fmt_xlsx/filter.h"

#include <algorithm>
#include <cmath>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::read {

namespace sf = model_sheet::sortfilter;
namespace icon_set = model_sheet::icon_set;
using Tag = codec::xml::Event;

namespace {

std::optional<std::string> attr(const Tag& tag, std::string_view local) {
  return fmt_ooxml::xml::attr_local(tag, local);
}

std::optional<engine_formula::CellRect> ref_of(const Tag& tag) {
  auto ref = attr(tag, "ref");
  if (!ref) return std::nullopt;
  return a1::parse_range(*ref);
}

std::optional<sf::DynamicFilter> dynamic_of(std::string_view type) {
  if (type == "aboveAverage") return sf::DynamicFilter::AboveAverage;
  if (type == "belowAverage") return sf::DynamicFilter::BelowAverage;
  if (type == "today") return sf::DynamicFilter::Today;
  if (type == "yesterday") return sf::DynamicFilter::Yesterday;
  if (type == "tomorrow") return sf::DynamicFilter::Tomorrow;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> literal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '~') {
      if (i + 1 >= text.size()) return std::nullopt;
      out += text[++i];
    } else if (c == '*' || c == '?') {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<Criterion> filter_op(std::string_view op, std::string_view value) {
  using sf::FilterOp;
  const std::size_t n = value.size();
  const bool wrapped = n >= 2 && value.front() == '*' && value.back() == '*';
  if (op == "equal") {
    if (value.empty()) return Criterion{FilterOp::Eq, ""};
    if (wrapped) {
      if (auto t = literal(value.substr(1, n - 2))) return Criterion{FilterOp::Contains, *t};
    }
    if (value.back() == '*') {
      if (auto t = literal(value.substr(0, n - 1))) return Criterion{FilterOp::BeginsWith, *t};
    }
    if (value.front() == '*') {
      if (auto t = literal(value.substr(1))) return Criterion{FilterOp::EndsWith, *t};
    }
    return Criterion{FilterOp::Eq, std::string(value)};
  }
  if (op == "notEqual") {
    if (wrapped) {
      if (auto t = literal(value.substr(1, n - 2))) return Criterion{FilterOp::NotContains, *t};
    }
    return Criterion{FilterOp::Ne, std::string(value)};
  }
  if (op == "greaterThan") return Criterion{FilterOp::Gt, std::string(value)};
  if (op == "greaterThanOrEqual") return Criterion{FilterOp::Ge, std::string(value)};
  if (op == "lessThan") return Criterion{FilterOp::Lt, std::string(value)};
  if (op == "lessThanOrEqual") return Criterion{FilterOp::Le, std::string(value)};
  return std::nullopt;
}

bool FilterReader::start(std::string_view name, const Tag& tag, bool empty) {
  if (name == "sortState") {
    in_sort_state_ = !empty;
    if (auto r = ref_of(tag)) {
      sort_state_ = SortState{r->r0, r->c0, r->r1, r->c1, {}, xml::attr_bool(tag, "caseSensitive").value_or(false),
                              xml::attr_bool(tag, "columnSort").value_or(false), in_auto_filter_};
    } else {
      sort_state_.reset();
    }
    return true;
  }
  if (name == "autoFilter") {
    in_auto_filter_ = !empty;
    if (auto r = ref_of(tag)) {
      auto_filter_ = AutoFilter{r->r0, r->c0, r->r1, r->c1, {}};
    } else {
      notes_.push_back(warn::Note("xlsx.filter.noRange"));
    }
    return true;
  }
  if (name == "filterColumn") {
    if (!auto_filter_ || empty) return true;
    const auto col = xml::attr_parse<std::uint32_t>(tag, "colId");
    if (!col) return true;
    filter_.reset();
    in_column_ = true;
    const std::uint64_t absolute = static_cast<std::uint64_t>(auto_filter_->c0) + *col;
    column_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(absolute, UINT32_MAX));
    unsupported_ = false;
    return true;
  }
  if (name == "sortCondition" && in_sort_state_) {
    start_sort_condition(tag);
    return true;
  }
  static constexpr std::string_view kFilterElements[] = {"top10",         "filters",       "filter",
                                                         "customFilters", "customFilter",  "dateGroupItem",
                                                         "dynamicFilter", "colorFilter",   "iconFilter"};
  if (!in_column_ || std::find(std::begin(kFilterElements), std::end(kFilterElements), name) == std::end(kFilterElements)) {
    return false;
  }
  start_filter_element(name, tag);
  return true;
}

void FilterReader::start_sort_condition(const Tag& tag) {
  const auto ref = ref_of(tag);
  const std::string sort_by = attr(tag, "sortBy").value_or("value");
  const auto dxf = xml::attr_parse<std::uint32_t>(tag, "dxfId");
  const bool colour = sort_by == "cellColor" || sort_by == "fontColor";
  std::optional<model_sheet::IconSetKind> set;
  if (sort_by == "icon") {
    if (auto s = attr(tag, "iconSet")) set = icon_set::from_name(*s);
  }
  const bool known = sort_by == "value" || colour || sort_by == "icon";
  if (!ref || !sort_state_ || !known || (colour && dxf && *dxf >= dxfs_.size()) || (sort_by == "icon" && !set)) {
    notes_.push_back(warn::Note("xlsx.filter.unsupportedSort"));
    return;
  }
  sf::SortKey key;
  key.col = sort_state_->column_sort ? ref->r0 : ref->c0;
  key.ascending = !xml::attr_bool(tag, "descending").value_or(false);
  if (sort_by == "cellColor") {
    key.sort_on = sf::SortOn::CellColor{dxf ? dxfs_[*dxf].fill : std::nullopt};
  } else if (sort_by == "fontColor") {
    key.sort_on = sf::SortOn::FontColor{dxf ? dxfs_[*dxf].font_color : std::nullopt};
  } else if (sort_by == "icon") {
    key.sort_on = sf::SortOn::Icon{*set, xml::attr_parse<std::uint8_t>(tag, "iconId").value_or(0)};
  }
  if (auto list = attr(tag, "customList")) {
    std::vector<std::string> items;
    std::string_view rest = *list;
    while (true) {
      const std::size_t comma = rest.find(',');
      items.emplace_back(engine_formula::value::trim_unicode(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    key.custom_list = std::move(items);
  }
  sort_state_->keys.push_back(std::move(key));
}

void FilterReader::start_filter_element(std::string_view name, const Tag& tag) {
  if (name == "top10") {
    sf::Filter::Top10 t;
    t.top = xml::attr_bool(tag, "top").value_or(true);
    t.percent = xml::attr_bool(tag, "percent").value_or(false);
    const auto v = xml::attr_parse<double>(tag, "val");
    t.value = v && std::isfinite(*v) ? *v : 10.0;
    filter_ = t;
  } else if (name == "filters") {
    sf::Filter::Values v;
    if (xml::attr_bool(tag, "blank").value_or(false)) v.values.emplace_back();
    filter_ = std::move(v);
  } else if (name == "filter") {
    auto val = attr(tag, "val");
    if (!val || !filter_) return;
    if (auto* v = std::get_if<sf::Filter::Values>(&*filter_)) {
      v->values.push_back(xml::decode_x_escapes(*val));
    } else if (auto* d = std::get_if<sf::Filter::DateGroups>(&*filter_)) {
      d->values.push_back(xml::decode_x_escapes(*val));
    }
  } else if (name == "customFilters") {
    filter_ = sf::Filter::Custom{{}, xml::attr_bool(tag, "and").value_or(false)};
  } else if (name == "customFilter") {
    const std::string op = attr(tag, "operator").value_or("equal");
    const std::string value = xml::decode_x_escapes(attr(tag, "val").value_or(""));
    auto criterion = filter_op(op, value);
    auto* custom = filter_ ? std::get_if<sf::Filter::Custom>(&*filter_) : nullptr;
    if (custom && criterion) {
      custom->criteria.push_back(std::move(*criterion));
    } else {
      unsupported_ = true;
    }
  } else if (name == "dateGroupItem") {
    const auto year = xml::attr_parse<std::int32_t>(tag, "year");
    const std::string grouping = attr(tag, "dateTimeGrouping").value_or("");
    if (!year || (grouping != "year" && grouping != "month" && grouping != "day")) {
      unsupported_ = true;
      return;
    }
    sf::DateGroup group{*year, std::nullopt, std::nullopt};
    if (grouping != "year") group.month = xml::attr_parse<std::uint32_t>(tag, "month");
    if (grouping == "day") group.day = xml::attr_parse<std::uint32_t>(tag, "day");
    if (auto* v = filter_ ? std::get_if<sf::Filter::Values>(&*filter_) : nullptr) {
      std::vector<std::string> values = std::move(v->values);
      filter_ = sf::Filter::DateGroups{{group}, std::move(values)};
    } else if (auto* d = filter_ ? std::get_if<sf::Filter::DateGroups>(&*filter_) : nullptr) {
      d->groups.push_back(group);
    } else {
      unsupported_ = true;
    }
  } else if (name == "dynamicFilter") {
    auto type = attr(tag, "type");
    auto kind = type ? dynamic_of(*type) : std::nullopt;
    if (kind) {
      filter_ = sf::Filter::Dynamic{*kind};
    } else {
      unsupported_ = true;
    }
  } else if (name == "colorFilter") {
    const auto dxf = xml::attr_parse<std::uint32_t>(tag, "dxfId");
    if (!dxf || *dxf >= dxfs_.size()) {
      unsupported_ = true;
      return;
    }
    const bool font = xml::attr_bool(tag, "cellColor") == std::optional<bool>(false);
    filter_ = sf::Filter::Color{font ? dxfs_[*dxf].font_color : dxfs_[*dxf].fill, font};
  } else if (name == "iconFilter") {
    auto s = attr(tag, "iconSet");
    auto set = s ? icon_set::from_name(*s) : std::nullopt;
    if (set) {
      filter_ = sf::Filter::Icon{*set, xml::attr_parse<std::uint8_t>(tag, "iconId").value_or(0)};
    } else {
      unsupported_ = true;
    }
  }
}

void FilterReader::end(std::string_view name) {
  if (name == "sortState") {
    in_sort_state_ = false;
    return;
  }
  if (name == "autoFilter") {
    in_auto_filter_ = false;
    return;
  }
  if (!in_column_) return;
  in_column_ = false;
  if (!auto_filter_ || !filter_ || unsupported_) {
    notes_.push_back(warn::Note("xlsx.filter.unsupportedColumn").with("column", engine_formula::ast::col_to_letters(column_)));
    filter_.reset();
    return;
  }
  auto_filter_->columns.push_back({column_, std::move(*filter_)});
  filter_.reset();
}

std::expected<void, Error> finish_filter(model_sheet::Workbook& workbook, model_sheet::SheetId sheet,
                                         std::string_view sheet_name, FilterReader&& reader,
                                         warn::Warnings& warnings) {
  for (warn::Note& n : reader.notes()) warnings.push(std::move(n.with("sheet", sheet_name)));
  if (auto& af = reader.auto_filter()) {
    const std::size_t before = af->columns.size();
    std::erase_if(af->columns, [&](const model_sheet::FilterColumn& c) { return !af->contains_col(c.col); });
    if (af->columns.size() != before) warnings.push(warn::Note("xlsx.filter.outsideRange").with("sheet", sheet_name));
    std::vector<std::pair<std::uint32_t, model_sheet::RowInfo>> hidden;
    if (!af->columns.empty()) {
      const auto& rows = workbook.rows(sheet);
      for (auto it = rows.upper_bound(af->r0); it != rows.end() && it->first <= af->r1; ++it) {
        if (it->second.hidden) hidden.emplace_back(*it);
      }
    }
    if (auto r = workbook.set_auto_filter(sheet, *af); !r) return std::unexpected(Error(Error::Model{r.error()}));
    for (auto& [row, info] : hidden) {
      info.filtered = true;
      if (auto r = workbook.set_row_info(sheet, row, info); !r) return std::unexpected(Error(Error::Model{r.error()}));
    }
  }
  if (auto& ss = reader.sort_state(); ss && !ss->keys.empty()) {
    if (auto r = workbook.set_sort_state(sheet, *ss); !r) return std::unexpected(Error(Error::Model{r.error()}));
  }
  return {};
}

}  // namespace fmt_xlsx::read

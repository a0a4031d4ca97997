// One pivot table definition into a pivot table of the model: its place,
// the per-field facts of "pivotFields" (item order, hidden and collapsed
// items, sort, subtotals, layout), the axes, report filters, value fields,
// field filters and display options. What the model cannot represent keeps
// the part's text read-only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/xml.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace mp = model_sheet::pivot;

namespace {

// What one "pivotField" element says of its cache field.
struct FieldInfo {
  // Shared-item indices in the order the part lists them. Page field "item" and data field
  // "baseItem" numbers are positions in this list, not shared indices: with items 2, 0, 1,
  // position 0 means shared item 2.
  std::vector<std::uint32_t> items;
  // Template that axis_fields copies when the field stands in "rowFields" or "colFields"; for a
  // field on neither axis it goes unused.
  mp::AxisField axis;
  // Kept beside the copy in axis.hidden_items because page fields and field filters need it for
  // fields that are on no axis.
  mp::ItemSet hidden;
  bool multiple_selection = false;
  bool fill_down = false;

  // The shown items in part order. Selections in the model name what is shown, while the part
  // marks what is hidden, so this turns one into the other.
  std::vector<std::uint32_t> visible() const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t x : items) {
      if (!hidden.contains(x)) out.push_back(x);
    }
    return out;
  }
};

struct SubtotalAttr {
  std::string_view name;
  mp::AggFunc func;
};
// The two count names are easy to swap: "countASubtotal" counts values of all kinds and maps to
// Count, "countSubtotal" counts numbers and maps to CountNums.
constexpr SubtotalAttr kSubtotalAttrs[] = {
    {"sumSubtotal", mp::AggFunc::Sum},         {"countASubtotal", mp::AggFunc::Count},
    {"avgSubtotal", mp::AggFunc::Average},     {"maxSubtotal", mp::AggFunc::Max},
    {"minSubtotal", mp::AggFunc::Min},         {"productSubtotal", mp::AggFunc::Product},
    {"countSubtotal", mp::AggFunc::CountNums}, {"stdDevSubtotal", mp::AggFunc::StdDev},
    {"stdDevPSubtotal", mp::AggFunc::StdDevP}, {"varSubtotal", mp::AggFunc::Var},
    {"varPSubtotal", mp::AggFunc::VarP},
};

std::optional<mp::AggFunc> subtotal_attr(std::string_view name) {
  for (const SubtotalAttr& a : kSubtotalAttrs) {
    if (a.name == name) return a.func;
  }
  return std::nullopt;
}

// Reads one "pivotField"; i is its position among the "pivotField" elements and so its cache field
// index. Attributes that are absent take the defaults given in the value_or calls.
FieldInfo read_field(const El& p, std::uint32_t i, const PivotCache& cache) {
  FieldInfo info;
  // A part with more fields than its cache gets m = 0 for the extra ones, so their items are
  // dropped by the range check below instead of indexing past the cache.
  const std::size_t m = i < cache.fields.size() ? cache.fields[i].shared_items->size() : 0;
  mp::ItemSet collapsed;
  if (const El* list = p.child("items")) {
    for (const El* it : list->elements()) {
      if (it->name != "item") continue;
      // A missing "t" means a data item. Other types, such as the "default" subtotal entry, stand
      // for no shared item and must not take a position in the list.
      if (const auto t = it->attr("t"); t && *t != "data") continue;
      const auto x = attr_u32(*it, "x");
      if (!x || *x >= m) continue;
      info.items.push_back(*x);
      if (attr_flag(*it, "h").value_or(false)) info.hidden.insert(*x);
      // Details are shown by default, so an explicit false is needed to collapse an item; an
      // absent "sd" leaves it expanded.
      if (attr_flag(*it, "sd") == std::optional<bool>(false)) collapsed.insert(*x);
    }
  }
  mp::AxisField& a = info.axis;
  a.field = i;
  // The order of the two tests below matters: outline="0" is checked last and overrides
  // compact="0". With both set to 0 the layout is Tabular; with compact="0" alone it is Outline.
  a.layout = mp::PivotLayout::Compact;
  if (attr_flag(p, "compact") == std::optional<bool>(false)) a.layout = mp::PivotLayout::Outline;
  if (attr_flag(p, "outline") == std::optional<bool>(false)) a.layout = mp::PivotLayout::Tabular;
  // The default subtotal wins over named functions: these are looked at just when defaultSubtotal
  // is explicitly false. If none is switched on then, the field has no subtotals.
  if (attr_flag(p, "defaultSubtotal").value_or(true)) {
    a.subtotals = mp::Subtotals::Automatic{};
  } else {
    std::vector<mp::AggFunc> funcs;
    // Walking the element's attributes, not the table of names, keeps the functions in the order
    // the part gives them.
    for (const auto& [name, value] : p.attrs) {
      if (const auto f = subtotal_attr(name); f && fmt_ooxml::xml::parse_bool(value).value_or(false))
        funcs.push_back(*f);
    }
    if (funcs.empty()) {
      a.subtotals = mp::Subtotals::None_{};
    } else {
      a.subtotals = mp::Subtotals::Custom{std::move(funcs)};
    }
  }
  const std::string_view sort_type = p.attr("sortType").value_or("");
  bool sorted = false;
  // A sort scope with a reference to the values means the items are ordered by a value field and
  // not by their own labels.
  if (const El* scope = p.child("autoSortScope")) {
    const El* area = scope->child("pivotArea");
    const El* refs = area ? area->child("references") : nullptr;
    const El* values_ref = nullptr;
    if (refs) {
      for (const El* r : refs->elements()) {
        // 4294967294 is -2 as an unsigned 32-bit number, the index that stands for the values
        // pseudo-field.
        if (r->name == "reference" && r->attr("field") == std::optional<std::string_view>("4294967294")) {
          values_ref = r;
          break;
        }
      }
    }
    if (values_ref && (sort_type == "descending" || sort_type == "ascending")) {
      const El* x = values_ref->child("x");
      // The "x" child holds the index of the value field to sort by; without a readable one the
      // first value field, 0, is taken.
      const std::uint32_t d = x ? attr_u32(*x, "v").value_or(0) : 0;
      a.sort = mp::SortOrder::ByValue{d, sort_type == "descending"};
      sorted = true;
    }
  }
  // Reached with sorted false when there is no scope, no reference to the values, or no sort
  // direction; the sort then goes by label or is manual.
  if (!sorted) {
    if (sort_type == "ascending") {
      a.sort = mp::SortOrder::Ascending{};
    } else if (sort_type == "descending") {
      a.sort = mp::SortOrder::Descending{};
    } else if (!info.items.empty()) {
      // With no sort type the listed order may be a manual one. A throwaway table with just this
      // field on its rows supplies the ascending order to compare with. If it gives 1, 0 and the
      // part lists 0, 1, the sort becomes Manual{0, 1}; equal lists count as Ascending. Lists of
      // different length are also unequal.
      PivotTable scratch(0, "", cache.id, 0, 0);
      mp::AxisField row;
      row.field = i;
      scratch.rows.push_back(row);
      const std::vector<std::uint32_t> ascending = scratch.item_order(cache, i);
      if (ascending != info.items) {
        a.sort = mp::SortOrder::Manual{info.items};
      } else {
        a.sort = mp::SortOrder::Ascending{};
      }
    } else {
      a.sort = mp::SortOrder::Ascending{};
    }
  }
  if (const El* ext = ext_child(p, kFillDownExtUri, "pivotField"))
    info.fill_down = attr_flag(*ext, "fillDownLabels").value_or(false);
  a.show_all_items = attr_flag(p, "showAll").value_or(true);
  // Subtotals stand at the top unless the attribute is explicitly false, so an absent attribute
  // gives false here.
  a.subtotal_bottom = attr_flag(p, "subtotalTop") == std::optional<bool>(false);
  a.insert_blank_row = attr_flag(p, "insertBlankRow").value_or(false);
  info.multiple_selection = attr_flag(p, "multipleItemSelectionAllowed").value_or(false);
  a.collapsed_items = std::move(collapsed);
  // Copied, not moved: visible() still reads info.hidden when the page fields and field filters
  // are built.
  a.hidden_items = info.hidden;
  return info;
}

// Finds the field on the rows first, then on the columns, and gives null when it is on neither.
// The pointer goes into the table's own vectors, so it is good until those are changed.
mp::AxisField* axis_of(PivotTable& table, std::uint32_t field) {
  for (mp::AxisField& a : table.rows) {
    if (a.field == field) return &a;
  }
  for (mp::AxisField& a : table.cols) {
    if (a.field == field) return &a;
  }
  return nullptr;
}

// Attaches one "filter" to its axis field. The rows and columns must be filled before the call,
// because a filter whose field is on neither axis is dropped. A filter without "fld" or "type", or
// one that from_xml does not accept, is dropped too.
void read_filter(const El& f, PivotTable& table) {
  const auto fld = attr_u32(f, "fld");
  const auto type_attr = f.attr("type");
  if (!fld || !type_attr) return;
  std::string type(*type_attr);
  double value = 0;
  double value2 = 0;
  bool bottom = false;
  const El* af = f.child("autoFilter");
  const El* column = af ? af->child("filterColumn") : nullptr;
  if (column) {
    std::vector<double> numbers;
    if (const El* custom = column->child("customFilters")) {
      for (const El* c : custom->elements()) {
        if (c->name != "customFilter") continue;
        if (const auto v = attr_num(*c, "val")) numbers.push_back(*v);
      }
    }
    // Top and bottom filters take their number from "top10", others from the "customFilter"
    // values. For type "count" with val="5", percent="1" and top="0", the type becomes "percent",
    // value is 5 and bottom is true.
    if (const El* top = column->child("top10")) {
      value = attr_num(*top, "val").value_or(10);
      value2 = numbers.size() >= 2 ? numbers[1] : 0;
      bottom = attr_flag(*top, "top") == std::optional<bool>(false);
      if (type == "count" && attr_flag(*top, "percent").value_or(false)) type = "percent";
    } else {
      // Two custom values are the ends of a range: 10 and 20 give value 10 and value2 20. A
      // missing one counts as 0.
      value = numbers.empty() ? 0 : numbers[0];
      value2 = numbers.size() >= 2 ? numbers[1] : 0;
    }
  }
  const std::string_view text1 = f.attr("stringValue1").value_or("");
  const std::string_view text2 = f.attr("stringValue2").value_or("");
  const std::uint32_t measure = attr_u32(f, "iMeasureFld").value_or(0);
  auto filter = mp::PivotFilter::from_xml(type, text1, text2, value, value2, measure, bottom);
  if (!filter) return;
  if (mp::AxisField* a = axis_of(table, *fld)) a->filter = std::move(*filter);
}

// Axis field indices are read as signed because the values pseudo-field is written as a negative
// number; attr_u32 is for indices that cannot be negative.
std::optional<std::int32_t> signed_x(const El& el) {
  const auto v = el.attr("x");
  if (!v) return std::nullopt;
  return xml::parse_number<std::int32_t>(*v);
}

// The axis fields of "rowFields" or "colFields", and the position of the
// values pseudo-field there when it stands in the list.
std::vector<mp::AxisField> axis_fields(const El* list, const std::vector<FieldInfo>& infos,
                                       std::optional<std::uint32_t>& values_at) {
  std::vector<mp::AxisField> out;
  if (!list) return out;
  std::uint32_t n = 0;
  for (const El* f : list->elements()) {
    if (f->name != "field") continue;
    // Counted before the checks below, so the position is the one in the part's list. For x values
    // 3, -2, 1 the values stand at 1 and the result holds fields 3 and 1.
    const std::uint32_t position = n++;
    const auto x = signed_x(*f);
    if (!x) continue;
    if (*x == mp::kValuesField) {
      // If the pseudo-field is listed twice, the first position counts.
      if (!values_at) values_at = position;
      continue;
    }
    // An index with no FieldInfo behind it is skipped, which also covers negative numbers other
    // than the values marker.
    if (*x < 0 || static_cast<std::size_t>(*x) >= infos.size()) continue;
    out.push_back(infos[static_cast<std::size_t>(*x)].axis);
  }
  return out;
}

// Turns a "baseItem" number into a model item. The two special numbers are tested first, as they
// are not positions; other numbers go through the base field's item list to a shared index. A base
// field or position out of range falls back to the previous item.
mp::BaseItem base_item_of(std::uint32_t number, std::uint32_t base, const std::vector<FieldInfo>& infos) {
  if (number == kPreviousItem) return mp::BaseItem::Previous{};
  if (number == kNextItem) return mp::BaseItem::Next{};
  if (base < infos.size() && number < infos[base].items.size()) return mp::BaseItem::Item{infos[base].items[number]};
  return mp::BaseItem::Previous{};
}

// The extension is asked first because it carries the calculations that "showDataAs" has no name
// for. An extension with an unknown name falls through to the plain attribute, and an unknown name
// there gives Normal. Here b is the base field, passed on to the calculations that need one.
mp::ShowAs show_as_of(const El& d, std::uint32_t b, std::uint32_t item_number, const std::vector<FieldInfo>& infos) {
  namespace s = mp::show_as;
  if (const El* x14 = ext_child(d, kShowAsExtUri, "dataField")) {
    const std::string_view v = x14->attr("pivotShowAs").value_or("");
    if (v == "rankAscending") return s::RankAscending{b};
    if (v == "rankDescending") return s::Rank{b};
    if (v == "percentOfParent") return s::PercentOfParentTotal{b};
    if (v == "percentOfParentRow") return s::PercentOfParent{};
    if (v == "percentOfParentCol") return s::PercentOfParentColumn{};
    if (v == "percentOfRunningTotal") return s::PercentRunningTotal{b};
  }
  const std::string_view v = d.attr("showDataAs").value_or("");
  if (v == "percentOfTotal") return s::PercentOfTotal{};
  if (v == "percentOfRow") return s::PercentOfRow{};
  if (v == "percentOfCol") return s::PercentOfColumn{};
  if (v == "difference") return s::DifferenceFrom{b, base_item_of(item_number, b, infos)};
  if (v == "percent") return s::PercentOf{b, base_item_of(item_number, b, infos)};
  if (v == "percentDiff") return s::PercentDifferenceFrom{b, base_item_of(item_number, b, infos)};
  if (v == "runTotal") return s::RunningTotal{b};
  if (v == "index") return s::Index{};
  return s::Normal{};
}

}  // namespace

// Fills the model in a fixed order: place, field facts, axes, filters, values, options, then
// validation. Later steps look at earlier ones, for example read_filter at the axes and the
// field-filter pass at the axes and page fields.
ReadTable read_table(const El& root, std::string_view bytes, const PivotCache& cache, std::uint32_t id,
                     const NumFmts& num_fmts) {
  ReadTable out;
  const std::string name(root.attr("name").value_or("PivotTable"));
  // A missing or unreadable location leaves all four at 0, a single cell at the origin.
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  if (const El* loc = root.child("location")) {
    if (const auto ref = loc->attr("ref")) {
      if (const auto rect = a1::parse_range(*ref)) {
        r0 = rect->r0;
        c0 = rect->c0;
        r1 = rect->r1;
        c1 = rect->c1;
      }
    }
    // In 64 bits: a count near the top of the unsigned range must not wrap.
    if (const auto pages = attr_u32(*loc, "rowPageCount"); pages && *pages != 0) {
      // "ref" leaves out the report filters, while the model's rectangle starts at them. They take
      // one row per page row plus a blank one: with the body at row 4 and two page rows, above is
      // 3 and the table starts at row 1. Too few rows above the body give row 0.
      const std::uint64_t above = std::uint64_t{*pages} + 1;
      const std::uint32_t top = r0;
      r0 = above > top ? 0 : static_cast<std::uint32_t>(top - above);
      r1 = std::max(r1, top);
    }
  }
  PivotTable& t = out.table;
  t = PivotTable(id, name, cache.id, r0, c0);
  // The max calls keep the last row and column from falling before the first.
  t.location = mp::PivotRect{r0, c0, std::max(r0, r1), std::max(c0, c1)};

  // Stores the part's text with the reason, which makes the table read-only. The reason is passed
  // to from_bytes before it is moved into the result; swapping the two would hand over an emptied
  // string.
  const auto keep = [&](std::string reason) {
    bool repaired = false;
    t.raw = mp::RawPivotXml::from_bytes(reason, bytes, std::nullopt, repaired);
    out.reason = std::move(reason);
  };
  // Item numbers can be resolved only against a cache that was read into the model, so the table
  // stops here with its name and place.
  if (cache.raw) {
    keep("its cache is not supported");
    return out;
  }
  if (root.child("pivotHierarchies")) {
    keep("OLAP");
    return out;
  }

  std::vector<FieldInfo> infos;
  if (const El* list = root.child("pivotFields")) {
    for (const El* p : list->elements()) {
      if (p->name != "pivotField") continue;
      // The current size of infos is the new field's index, so foreign elements in the list must
      // not add an entry.
      infos.push_back(read_field(*p, static_cast<std::uint32_t>(infos.size()), cache));
    }
  }

  // Positions of the values pseudo-field, kept until the options are read.
  std::optional<std::uint32_t> values_in_rows, values_in_cols;
  t.rows = axis_fields(root.child("rowFields"), infos, values_in_rows);
  t.cols = axis_fields(root.child("colFields"), infos, values_in_cols);

  if (const El* list = root.child("filters")) {
    for (const El* f : list->elements()) {
      if (f->name == "filter") read_filter(*f, t);
    }
  }

  if (const El* list = root.child("pageFields")) {
    for (const El* pf : list->elements()) {
      if (pf->name != "pageField") continue;
      const auto fld = attr_u32(*pf, "fld");
      if (!fld) continue;
      mp::PageField page;
      // The field number is taken as it stands, even without a FieldInfo; validate at the end
      // judges the result.
      page.field = *fld;
      page.selected = mp::PageSelection::All{};
      const FieldInfo* info = *fld < infos.size() ? &infos[*fld] : nullptr;
      // A single chosen item is a position in the field's item list; out of range, the selection
      // stays All. Without "item", a field with multiple selection shows what is not hidden: items
      // 0, 1, 2 with 1 hidden give 0 and 2.
      if (const auto item = attr_u32(*pf, "item")) {
        if (info && *item < info->items.size()) page.selected = mp::PageSelection::Items{{info->items[*item]}};
      } else if (info && info->multiple_selection && !info->hidden.empty()) {
        const auto v = info->visible();
        page.selected = mp::PageSelection::Items{mp::ItemSet(v.begin(), v.end())};
      }
      t.filters.push_back(std::move(page));
    }
  }

  // Hidden items of a field that is on no axis and in no report filter still restrict the data, so
  // they become field filters. This needs rows, columns and page fields complete; run earlier, it
  // would add a second restriction for fields placed later.
  for (std::size_t j = 0; j < infos.size(); ++j) {
    const auto field = static_cast<std::uint32_t>(j);
    const auto on = [field](const auto& list) {
      return std::any_of(list.begin(), list.end(), [field](const auto& a) { return a.field == field; });
    };
    if (on(t.rows) || on(t.cols) || on(t.filters) || infos[j].hidden.empty()) continue;
    const auto v = infos[j].visible();
    t.field_filters.push_back(mp::PageField{mp::PageSelection::Items{mp::ItemSet(v.begin(), v.end())}, field});
  }

  if (const El* list = root.child("dataFields")) {
    for (const El* d : list->elements()) {
      if (d->name != "dataField") continue;
      const auto fld = attr_u32(*d, "fld");
      if (!fld) continue;
      mp::DataField df;
      df.field = *fld;
      const El* own = ext_child(*d, kOwnExtUri, "dataField");
      // The distinct count is carried by an extension and wins over "subtotal". Without it, a
      // missing or unknown function name means Sum.
      if (own && attr_flag(*own, "distinctCount").value_or(false)) {
        df.func = mp::AggFunc::DistinctCount;
      } else {
        const auto sub = d->attr("subtotal");
        df.func = sub ? mp::agg_func_from_xml_name(*sub).value_or(mp::AggFunc::Sum) : mp::AggFunc::Sum;
      }
      const std::uint32_t b = attr_u32(*d, "baseField").value_or(0);
      const std::uint32_t item_number = attr_u32(*d, "baseItem").value_or(0);
      df.show_as = show_as_of(*d, b, item_number, infos);
      df.number_format = number_format_of(*d, num_fmts);
      df.name = std::string(d->attr("name").value_or(""));
      // A name equal to the generated caption is stored as empty, so that the caption is derived
      // from the field and function. The copy must be taken after the function and calculation are
      // set, since it has to match the finished field.
      mp::DataField unnamed = df;
      unnamed.name.clear();
      if (df.name == unnamed.caption(cache)) df.name.clear();
      t.values.push_back(std::move(df));
    }
  }

  mp::PivotOptions& o = t.options;
  o = mp::PivotOptions::defaults();
  o.grand_total_rows = attr_flag(root, "rowGrandTotals").value_or(true);
  o.grand_total_cols = attr_flag(root, "colGrandTotals").value_or(true);
  o.values_in = attr_flag(root, "dataOnRows").value_or(false) ? mp::ValuesAxis::Rows : mp::ValuesAxis::Columns;
  o.empty_as = std::string(root.attr("missingCaption").value_or(""));
  // The error text counts just when showing it is switched on; the text for empty cells above is
  // taken without such a switch.
  if (attr_flag(root, "showError").value_or(false)) o.error_as = std::string(root.attr("errorCaption").value_or(""));
  o.show_field_headers = attr_flag(root, "showHeaders").value_or(true);
  if (const auto caption = root.attr("dataCaption")) o.data_caption = std::string(*caption);
  if (const auto caption = root.attr("grandTotalCaption")) o.grand_total_caption = std::string(*caption);
  if (const auto caption = root.attr("rowHeaderCaption")) o.row_header_caption = std::string(*caption);
  if (const auto caption = root.attr("colHeaderCaption")) o.col_header_caption = std::string(*caption);
  // Clamped before narrowing to 8 bits: 300 becomes 127, where a bare cast would wrap it to 44.
  if (const auto indent = attr_u32(root, "indent")) o.compact_rows_indent = static_cast<std::uint8_t>(std::min(*indent, 127u));
  if (const El* style = root.child("pivotTableStyleInfo")) {
    if (const auto n = style->attr("name")) o.style = std::string(*n);
    o.row_headers_bold = attr_flag(*style, "showRowHeaders").value_or(true);
    o.col_headers_bold = attr_flag(*style, "showColHeaders").value_or(true);
    o.banded = attr_flag(*style, "showRowStripes").value_or(false);
    o.banded_cols = attr_flag(*style, "showColStripes").value_or(false);
  }
  // The model has one switch for repeated labels, so a single row field that asks for them turns
  // it on for the table.
  for (const mp::AxisField& a : t.rows) {
    if (a.field < infos.size() && infos[a.field].fill_down) o.repeat_labels = true;
  }
  const std::optional<std::uint32_t> at = values_in_rows ? values_in_rows : values_in_cols;
  const std::size_t axis_count = o.values_in == mp::ValuesAxis::Rows ? t.rows.size() : t.cols.size();
  // Stored just when the values stand before some field of their axis. For a list 3, -2 the
  // position is 1 and the axis has one field, so the option keeps its default.
  if (at && *at < axis_count) o.values_position = *at;

  // Validation comes last, on the finished table. On failure the fields read so far stay in the
  // model, but the kept text makes it read-only.
  if (auto valid = t.validate(cache); !valid) keep("unreadable definition (" + valid.error().to_string() + ")");
  return out;
}

}  // namespace fmt_xlsx::pivot

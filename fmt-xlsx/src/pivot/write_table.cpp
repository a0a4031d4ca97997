// The pivot table parts of a save: one part per pivot table generated from
// its definition, cache and computed output (or its kept text), related to
// its sheet and its cache definition; and the field filters of a table.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/numfmt/numfmt.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace mp = model_sheet::pivot;
using fmt_ooxml::xml::Attr;

namespace {

constexpr std::string_view kTableType = "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";
constexpr std::string_view kTableRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotTable";
constexpr std::string_view kDefinitionRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheDefinition";

// Per function: the subtotal attribute of a field, the item type, the
// value field's "subtotal" (empty: not written).
struct FuncNames {
  // Name of the pivotField attribute that switches this subtotal on.
  std::string_view attr;
  // Value of "t" on the subtotal's entry in a field's items and on its lines in rowItems and
  // colItems.
  std::string_view item;
  std::string_view data;
};
// The two counts swap names between contexts: Count is "countA" as an item but "count" on a value
// field, while CountNums is "count" as an item and "countNums" on a value field. Sum has no value
// field name because it is the default there.
FuncNames names_of(mp::AggFunc f) {
  switch (f) {
    case mp::AggFunc::Sum: return {"sumSubtotal", "sum", ""};
    case mp::AggFunc::Count: return {"countASubtotal", "countA", "count"};
    case mp::AggFunc::Average: return {"avgSubtotal", "avg", "average"};
    case mp::AggFunc::Max: return {"maxSubtotal", "max", "max"};
    case mp::AggFunc::Min: return {"minSubtotal", "min", "min"};
    case mp::AggFunc::Product: return {"productSubtotal", "product", "product"};
    case mp::AggFunc::CountNums: return {"countSubtotal", "count", "countNums"};
    case mp::AggFunc::StdDev: return {"stdDevSubtotal", "stdDev", "stdDev"};
    case mp::AggFunc::StdDevP: return {"stdDevPSubtotal", "stdDevP", "stdDevp"};
    case mp::AggFunc::Var: return {"varSubtotal", "var", "var"};
    case mp::AggFunc::VarP: return {"varPSubtotal", "varP", "varp"};
    case mp::AggFunc::DistinctCount: return {"countASubtotal", "count", "count"};
  }
  // Reached only for a value outside the enumerators; it is written like Sum.
  return {"sumSubtotal", "sum", ""};
}

// Codes of AxisLine::item_type that items_xml tells apart. Codes below this one are read as an
// AggFunc, so they must keep matching that enum's values.
constexpr std::uint8_t kItemLine = 12;
constexpr std::uint8_t kDefaultLine = 13;
constexpr std::uint8_t kGrandLine = 15;
constexpr std::uint8_t kBlankLine = 16;

// Returns the first entry for the field, as a pointer into the list, or null when there is none.
// The cast on the null gives both returns the same type, which the deduced return type needs.
template <class List>
const auto* find_field(const List& list, std::uint32_t field) {
  for (const auto& a : list) {
    if (a.field == field) return &a;
  }
  return static_cast<const typename List::value_type*>(nullptr);
}

// Turns a cache item number into its place in the field's written item list, which is how
// pageField and baseItem refer to items. With the order 4, 2, 7, item 7 is at position 2; an item
// not in the order gives no value.
std::optional<std::uint32_t> position_in(const std::vector<std::uint32_t>& order, std::uint32_t item) {
  const auto it = std::find(order.begin(), order.end(), item);
  if (it == order.end()) return std::nullopt;
  return static_cast<std::uint32_t>(it - order.begin());
}

// Built-in codes keep their own ids; custom ones are numbered from 164 by their place in the list,
// so the third custom code gets 166. The order of customs therefore decides the ids and must agree
// with the number formats saved in the workbook.
std::optional<std::uint32_t> code_id(const std::vector<std::string>& customs, std::string_view code) {
  if (auto id = model_sheet::numfmt::builtin_id(code)) return *id;
  const auto it = std::find(customs.begin(), customs.end(), code);
  if (it == customs.end()) return std::nullopt;
  return 164 + static_cast<std::uint32_t>(it - customs.begin());
}

// Writes one cache field in one of three shapes: with full items when it lies on an axis or is a
// page field, with a shorter item list when it only has a field filter, and otherwise as an empty
// element with attributes.
void pivot_field_xml(XmlOut& out, const PivotTable& table, const PivotCache& cache, std::uint32_t i) {
  const mp::AxisField* row = find_field(table.rows, i);
  const mp::AxisField* col = find_field(table.cols, i);
  // Should a field be in both lists, the row entry supplies the settings.
  const mp::AxisField* axis = row ? row : col;
  const mp::PageField* page = find_field(table.filters, i);
  const mp::PageField* selection = find_field(table.field_filters, i);
  const bool formula = i < cache.fields.size() && cache.fields[i].formula.has_value();
  const auto* page_items = page ? std::get_if<mp::PageSelection::Items>(&page->selected) : nullptr;
  std::vector<Attr> attrs;
  if (row) {
    attrs.push_back({"axis", "axisRow"});
  } else if (col) {
    attrs.push_back({"axis", "axisCol"});
  } else if (page) {
    attrs.push_back({"axis", "axisPage"});
  }
  // Independent of the axis: a field can be on rows and be summarized as a value at the same time.
  if (std::any_of(table.values.begin(), table.values.end(), [i](const mp::DataField& d) { return d.field == i; }))
    attrs.push_back({"dataField", "1"});
  // A calculated field can serve only as a value, so a reader is told not to let it be dragged to
  // the other areas.
  if (formula) {
    attrs.push_back({"dragToRow", "0"});
    attrs.push_back({"dragToCol", "0"});
    attrs.push_back({"dragToPage", "0"});
  }
  // Showing all items is the format's default, so the "0" has to be written for every field that
  // did not ask for it, including those on no axis.
  if (!axis || !axis->show_all_items) attrs.push_back({"showAll", "0"});
  if (row && row->insert_blank_row) attrs.push_back({"insertBlankRow", "1"});
  if (row && row->subtotal_bottom) attrs.push_back({"subtotalTop", "0"});
  // Written for column fields too: a column field's layout would otherwise
  // read back as compact.
  if (axis && axis->layout != mp::PivotLayout::Compact) attrs.push_back({"compact", "0"});
  // Tabular therefore carries both compact="0" and outline="0"; a layout that is neither Compact
  // nor Tabular carries only the first.
  if (axis && axis->layout == mp::PivotLayout::Tabular) attrs.push_back({"outline", "0"});
  // A single chosen item is not marked here; table_xml names it on the pageField instead.
  if (page_items && page_items->items.size() >= 2) attrs.push_back({"multipleItemSelectionAllowed", "1"});
  if (axis) {
    if (std::holds_alternative<mp::SortOrder::Ascending>(axis->sort)) {
      attrs.push_back({"sortType", "ascending"});
    } else if (std::holds_alternative<mp::SortOrder::Descending>(axis->sort)) {
      attrs.push_back({"sortType", "descending"});
    } else if (const auto* by = std::get_if<mp::SortOrder::ByValue>(&axis->sort)) {
      // Only the direction goes here; the value field to sort by follows in autoSortScope after
      // the items.
      attrs.push_back({"sortType", by->descending ? "descending" : "ascending"});
    }
    // Automatic subtotals are the default, so both custom subtotals and none at all have to switch
    // it off.
    if (!std::holds_alternative<mp::Subtotals::Automatic>(axis->subtotals)) attrs.push_back({"defaultSubtotal", "0"});
    if (const auto* custom = std::get_if<mp::Subtotals::Custom>(&axis->subtotals)) {
      for (const mp::AggFunc f : custom->functions) {
        const std::string_view name = names_of(f).attr;
        // Count and DistinctCount share one attribute name, and an XML element may not have the
        // same attribute twice.
        const bool seen = std::any_of(attrs.begin(), attrs.end(), [name](const Attr& a) { return a.name == name; });
        if (!seen) attrs.push_back({name, "1"});
      }
    }
  }

  if (axis || page) {
    out.start("pivotField", attrs);
    // The positions in this order are what pageField and baseItem refer to, so those places ask
    // item_order for the same field again.
    const std::vector<std::uint32_t> order = table.item_order(cache, i);
    std::vector<std::string_view> extra;
    if (axis) {
      if (std::holds_alternative<mp::Subtotals::Automatic>(axis->subtotals)) {
        extra.push_back("default");
      } else if (const auto* custom = std::get_if<mp::Subtotals::Custom>(&axis->subtotals)) {
        // One closing item per function, in the order of the list, after the data items.
        for (const mp::AggFunc f : custom->functions) extra.push_back(names_of(f).item);
      }
    } else {
      extra.push_back("default");
    }
    // Subtotal items count too: five data items with automatic subtotals give count="6".
    const std::string count = std::to_string(order.size() + extra.size());
    out.start("items", {{"count", count}});
    for (const std::uint32_t x : order) {
      const std::string x_text = std::to_string(x);
      std::vector<Attr> item;
      // Axis fields list what is hidden, page fields what is chosen, so the test is reversed for
      // the latter. With fewer than two chosen items no page item is marked hidden, as a single
      // choice is expressed by the pageField.
      const bool hidden = axis ? axis->hidden_items.contains(x)
                               : page_items && page_items->items.size() >= 2 && !page_items->items.contains(x);
      if (hidden) item.push_back({"h", "1"});
      // An item shows its details unless told otherwise, so only collapsed ones get the attribute.
      if (axis && axis->collapsed_items.contains(x)) item.push_back({"sd", "0"});
      if (cache.calculated_item(i, x)) item.push_back({"f", "1"});
      // The number of the item in the cache, not its place in this list.
      item.push_back({"x", x_text});
      out.empty("item", item);
    }
    for (const std::string_view t : extra) out.empty("item", {{"t", t}});
    out.end("items");
    if (axis) {
      // The schema wants autoSortScope after items and before extLst. It points at the value field
      // by its index among the table's values.
      if (const auto* by = std::get_if<mp::SortOrder::ByValue>(&axis->sort)) {
        const std::string d = std::to_string(by->data);
        out.start("autoSortScope");
        out.start("pivotArea", {{"dataOnly", "0"}, {"outline", "0"}, {"fieldPosition", "0"}});
        out.start("references", {{"count", "1"}});
        out.start("reference", {{"field", "4294967294"}, {"count", "1"}, {"selected", "0"}});
        out.empty("x", {{"v", d}});
        out.end("reference");
        out.end("references");
        out.end("pivotArea");
        out.end("autoSortScope");
      }
    }
    // Repeated labels have no attribute in the base format, so they travel in an extension, and
    // only on row fields.
    if (row && table.options.repeat_labels) {
      out.start("extLst");
      out.start("ext", {{"uri", kFillDownExtUri}, {"xmlns:x14", kX14Ns}});
      out.empty("x14:pivotField", {{"fillDownLabels", "1"}});
      out.end("ext");
      out.end("extLst");
    }
    out.end("pivotField");
    return;
  }
  // The field is on no axis and is no page field, yet a filter restricts it. Here even a single
  // choice is expressed by hiding all the others, as no pageField exists to name it, and no
  // subtotal item is added.
  if (selection) {
    if (const auto* chosen = std::get_if<mp::PageSelection::Items>(&selection->selected)) {
      out.start("pivotField", attrs);
      const std::vector<std::uint32_t> order = table.item_order(cache, i);
      const std::string count = std::to_string(order.size());
      out.start("items", {{"count", count}});
      for (const std::uint32_t x : order) {
        const std::string x_text = std::to_string(x);
        if (chosen->items.contains(x)) {
          out.empty("item", {{"x", x_text}});
        } else {
          out.empty("item", {{"h", "1"}, {"x", x_text}});
        }
      }
      out.end("items");
      out.end("pivotField");
      return;
    }
  }
  // Also taken by a field filter whose selection is not a list of items.
  out.empty("pivotField", attrs);
}

// The numbers are signed because the list can hold mp::kValuesField, the marker for the place of
// the values among the real fields. An empty list writes nothing.
void axis_list_xml(XmlOut& out, std::string_view name, const std::vector<std::int32_t>& fields) {
  if (fields.empty()) return;
  const std::string count = std::to_string(fields.size());
  out.start(name, {{"count", count}});
  for (const std::int32_t x : fields) {
    const std::string text = std::to_string(x);
    out.empty("field", {{"x", text}});
  }
  out.end(name);
}

// How one "show values as" mode is written. At most one of the two names is set: the base format's
// attribute, or the x14 extension for modes it lacks.
struct ShowAsText {
  std::string_view show_data_as;  // empty: not written
  std::optional<std::uint32_t> base_field;
  std::optional<mp::BaseItem> base_item;
  std::string_view x14;  // empty: none
};

// Picks the entry at compile time for each alternative. Running total, for example, gives
// "runTotal" with a base field, while rank gives no attribute, a base field and the extension name
// "rankDescending". The cast hands std::visit the variant that ShowAs is built on.
ShowAsText show_as_text(const mp::ShowAs& s) {
  namespace a = mp::show_as;
  return std::visit(
      [](const auto& m) -> ShowAsText {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, a::Normal>) return {"", {}, {}, ""};
        if constexpr (std::is_same_v<M, a::PercentOfTotal>) return {"percentOfTotal", {}, {}, ""};
        if constexpr (std::is_same_v<M, a::PercentOfRow>) return {"percentOfRow", {}, {}, ""};
        if constexpr (std::is_same_v<M, a::PercentOfColumn>) return {"percentOfCol", {}, {}, ""};
        if constexpr (std::is_same_v<M, a::PercentOfParent>) return {"", {}, {}, "percentOfParentRow"};
        if constexpr (std::is_same_v<M, a::DifferenceFrom>) return {"difference", m.base_field, m.base_item, ""};
        if constexpr (std::is_same_v<M, a::RunningTotal>) return {"runTotal", m.base_field, {}, ""};
        if constexpr (std::is_same_v<M, a::Rank>) return {"", m.base_field, {}, "rankDescending"};
        if constexpr (std::is_same_v<M, a::PercentOfParentColumn>) return {"", {}, {}, "percentOfParentCol"};
        if constexpr (std::is_same_v<M, a::PercentOfParentTotal>) return {"", m.base_field, {}, "percentOfParent"};
        if constexpr (std::is_same_v<M, a::PercentOf>) return {"percent", m.base_field, m.base_item, ""};
        if constexpr (std::is_same_v<M, a::PercentDifferenceFrom>) return {"percentDiff", m.base_field, m.base_item, ""};
        if constexpr (std::is_same_v<M, a::PercentRunningTotal>) return {"", m.base_field, {}, "percentOfRunningTotal"};
        if constexpr (std::is_same_v<M, a::RankAscending>) return {"", m.base_field, {}, "rankAscending"};
        if constexpr (std::is_same_v<M, a::Index>) return {"index", {}, {}, ""};
        // An alternative not named above is written like Normal.
        return {"", {}, {}, ""};
      },
      static_cast<const mp::ShowAs::variant&>(s));
}

// Each value field is an empty element unless it needs an extension, which forces a start and end
// pair with an extLst inside.
void data_fields_xml(XmlOut& out, const std::vector<std::string>& customs, const PivotTable& table,
                     const PivotCache& cache) {
  if (table.values.empty()) return;
  const std::string count = std::to_string(table.values.size());
  out.start("dataFields", {{"count", count}});
  for (const mp::DataField& d : table.values) {
    const std::string caption = d.caption(cache);
    const std::string fld = std::to_string(d.field);
    const ShowAsText s = show_as_text(d.show_as);
    // baseField and baseItem are written for every value field, as 0 when the mode uses none.
    const std::string base_field = std::to_string(s.base_field.value_or(0));
    std::string base_item = "0";
    if (s.base_item) {
      if (std::holds_alternative<mp::BaseItem::Previous>(*s.base_item)) {
        base_item = std::to_string(kPreviousItem);
      } else if (std::holds_alternative<mp::BaseItem::Next>(*s.base_item)) {
        base_item = std::to_string(kNextItem);
      } else {
        const std::uint32_t item = std::get<mp::BaseItem::Item>(*s.base_item).item;
        // The base item is stored by its cache number but written by its position in the base
        // field's order: with the order 4, 2, 7, item 2 becomes "1". An item that is not in the
        // order becomes "0".
        const auto at = position_in(table.item_order(cache, s.base_field.value_or(0)), item);
        base_item = std::to_string(at.value_or(0));
      }
    }
    std::vector<Attr> attrs{{"name", caption}, {"fld", fld}};
    const std::string_view sub = names_of(d.func).data;
    // Empty for Sum, which a reader assumes when the attribute is absent.
    if (!sub.empty()) attrs.push_back({"subtotal", sub});
    if (!s.show_data_as.empty()) attrs.push_back({"showDataAs", s.show_data_as});
    attrs.push_back({"baseField", base_field});
    attrs.push_back({"baseItem", base_item});
    std::string id_text;
    if (d.number_format) {
      // The attribute is written only when the code is built in or among the saved custom codes.
      if (const auto id = code_id(customs, *d.number_format)) {
        id_text = std::to_string(*id);
        attrs.push_back({"numFmtId", id_text});
      }
    }
    // The base format has no distinct count: the field is written as a plain count, and the
    // extension below marks it so that it can be told apart when read back.
    const bool distinct = d.func == mp::AggFunc::DistinctCount;
    if (s.x14.empty() && !distinct) {
      out.empty("dataField", attrs);
      continue;
    }
    out.start("dataField", attrs);
    out.start("extLst");
    // Both extensions can apply to one field, such as a distinct count shown as a rank, and then
    // share one extLst.
    if (!s.x14.empty()) {
      out.start("ext", {{"uri", kShowAsExtUri}, {"xmlns:x14", kX14Ns}});
      out.empty("x14:dataField", {{"pivotShowAs", s.x14}});
      out.end("ext");
    }
    if (distinct) {
      out.start("ext", {{"uri", kOwnExtUri}, {"xmlns:mv", kOwnNs}});
      out.empty("mv:dataField", {{"distinctCount", "1"}});
      out.end("ext");
    }
    out.end("extLst");
    out.end("dataField");
  }
  out.end("dataFields");
}

// An output for a table that cannot be computed now: its stored place, its
// axis fields and no lines, so that the part keeps the definition and a
// reader computes it again.
PivotOutput output_from_definition(const PivotTable& table) {
  PivotOutput out;
  const mp::PivotRect& loc = table.location;
  std::uint32_t top = loc.r0;
  // The body starts below the page filters and one spacer row: with r0 at 0 and two filters it
  // starts at row 3. The sum is made in 64 bits so that it cannot wrap, then held to the last row
  // of the stored place.
  if (!table.filters.empty()) top = std::min<std::uint64_t>(loc.r1, std::uint64_t{loc.r0} + table.filters.size() + 1);
  out.table_rect = loc;
  // Keeps the last row from lying above the first, even if the stored rectangle is upside down.
  out.body_rect = mp::PivotRect{top, loc.c0, std::max(top, loc.r1), loc.c1};
  out.header_rows = 1;
  out.label_cols = 1;
  for (const mp::AxisField& a : table.rows) out.row_fields.push_back(static_cast<std::int32_t>(a.field));
  for (const mp::AxisField& a : table.cols) out.col_fields.push_back(static_cast<std::int32_t>(a.field));
  // Several value fields need a place among the axis fields, so the marker is inserted on the axis
  // that holds them. Without a stored position it goes to the end, and one past the end is cut
  // back: position 5 in a list of two becomes 2.
  if (table.values.size() > 1) {
    auto& list = table.options.values_in == mp::ValuesAxis::Rows ? out.row_fields : out.col_fields;
    const std::size_t at = std::min<std::size_t>(table.options.values_position.value_or(list.size()), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), mp::kValuesField);
  }
  return out;
}

}  // namespace

// Writes the lines of one axis in a shortened form: an item line states in "r" how many leading
// entries it shares with the item line before it and lists only the rest.
void items_xml(XmlOut& out, std::string_view name, std::span<const mp::AxisLine> lines) {
  // An axis without lines still gets one empty entry, so the element is never without children.
  if (lines.empty()) {
    out.start(name, {{"count", "1"}});
    out.empty("i");
    out.end(name);
    return;
  }
  const std::string count = std::to_string(lines.size());
  out.start(name, {{"count", count}});
  // Points at the path of the last item line, inside the caller's lines.
  const mp::SharedRun<std::uint32_t>* last = nullptr;
  for (const mp::AxisLine& line : lines) {
    const bool plain = line.item_type == kItemLine;
    std::size_t r = 0;
    if (plain && last && !line.path.empty()) {
      // The last entry is kept out of the comparison so that an item line with a path writes at
      // least one x. After 0, 3, 1 the path 0, 3, 2 gives r="2" and a single x of 2; an identical
      // path would give the same r and repeat its last entry.
      const std::size_t cap = line.path.size() - 1;
      while (r < cap && r < last->size() && (*last)[r] == line.path[r]) ++r;
    }
    std::vector<Attr> attrs;
    // Item is the default type and gets no "t"; other lines never shorten their path, so r stays 0
    // for them.
    if (!plain) {
      std::string_view t = "default";
      if (line.item_type == kGrandLine) {
        t = "grand";
      } else if (line.item_type == kBlankLine) {
        t = "blank";
      } else if (line.item_type < kItemLine) {
        // A subtotal by a given function carries the function's own number as its type.
        t = names_of(static_cast<mp::AggFunc>(line.item_type)).item;
      } else if (line.item_type != kDefaultLine) {
        t = "default";
      }
      attrs.push_back({"t", t});
    }
    const std::string r_text = std::to_string(r);
    const std::string i_text = std::to_string(line.data);
    // Both attributes default to 0 and are left out then.
    if (r != 0) attrs.push_back({"r", r_text});
    if (line.data != 0) attrs.push_back({"i", i_text});
    if (r < line.path.size()) {
      out.start("i", attrs);
      for (std::size_t k = r; k < line.path.size(); ++k) {
        // An x without "v" means 0.
        if (line.path[k] == 0) {
          out.empty("x");
        } else {
          const std::string v = std::to_string(line.path[k]);
          out.empty("x", {{"v", v}});
        }
      }
      out.end("i");
    } else {
      out.empty("i", attrs);
    }
    // Subtotal, grand total and blank lines are passed over, so the next item line is compared
    // with the last item line before them.
    if (plain) last = &line.path;
  }
  out.end(name);
}

// Builds the whole part as text. The schema fixes the order of the child elements, so the blocks
// below cannot be moved around: location, fields, row and column lists, page fields, data fields,
// style, filters.
std::string table_xml(const std::vector<std::string>& customs, const PivotTable& table, const PivotCache& cache,
                      const PivotOutput& output) {
  XmlOut out;
  const mp::PivotOptions& o = table.options;
  const std::string cache_id = std::to_string(table.cache_id);
  const std::string position = o.values_position ? std::to_string(*o.values_position) : std::string();
  const std::string indent = std::to_string(o.compact_rows_indent);
  // The table-wide layout attributes follow the first row field; a table without row fields counts
  // as Compact.
  const mp::PivotLayout first_layout = table.rows.empty() ? mp::PivotLayout::Compact : table.rows.front().layout;
  std::vector<Attr> root{{"xmlns", kMainNs},
                         {"name", table.name},
                         {"cacheId", cache_id},
                         {"applyNumberFormats", "0"},
                         {"applyBorderFormats", "0"},
                         {"applyFontFormats", "0"},
                         {"applyPatternFormats", "0"},
                         {"applyAlignmentFormats", "0"},
                         {"applyWidthHeightFormats", "1"},
                         {"dataCaption", o.data_caption}};
  // Captions are compared with the defaults so that only changed ones are written.
  const mp::PivotOptions defaults = mp::PivotOptions::defaults();
  if (o.grand_total_caption != defaults.grand_total_caption) root.push_back({"grandTotalCaption", o.grand_total_caption});
  if (o.values_in == mp::ValuesAxis::Rows) root.push_back({"dataOnRows", "1"});
  if (o.values_position) root.push_back({"dataPosition", position});
  // An empty error text still counts as set, since the option itself is tested; the text for empty
  // cells below is skipped when blank.
  if (o.error_as) {
    root.push_back({"showError", "1"});
    root.push_back({"errorCaption", *o.error_as});
  }
  if (!o.empty_as.empty()) root.push_back({"missingCaption", o.empty_as});
  if (!o.show_field_headers) root.push_back({"showHeaders", "0"});
  root.push_back({"updatedVersion", "6"});
  root.push_back({"minRefreshableVersion", "3"});
  root.push_back({"useAutoFormatting", "1"});
  root.push_back({"itemPrintTitles", "1"});
  root.push_back({"createdVersion", "6"});
  if (o.compact_rows_indent != 1) root.push_back({"indent", indent});
  if (!o.grand_total_rows) root.push_back({"rowGrandTotals", "0"});
  if (!o.grand_total_cols) root.push_back({"colGrandTotals", "0"});
  // Together with the next test this gives three results: Compact writes only the outline pair,
  // Tabular only the compact pair, and a layout that is neither writes both.
  if (first_layout != mp::PivotLayout::Compact) {
    root.push_back({"compact", "0"});
    root.push_back({"compactData", "0"});
  }
  if (first_layout != mp::PivotLayout::Tabular) {
    root.push_back({"outline", "1"});
    root.push_back({"outlineData", "1"});
  }
  root.push_back({"multipleFieldFilters", "0"});
  if (o.row_header_caption != defaults.row_header_caption) root.push_back({"rowHeaderCaption", o.row_header_caption});
  if (o.col_header_caption != defaults.col_header_caption) root.push_back({"colHeaderCaption", o.col_header_caption});
  out.start("pivotTableDefinition", root);

  const mp::PivotRect& body = output.body_rect;
  // The body only: page filters lie above it and are described by the page counts instead.
  const std::string ref = a1::range_name(body.r0, body.c0, body.r1, body.c1);
  // The row of the column items: the last header row.
  const std::string first_header = std::to_string(output.header_rows > 0 ? output.header_rows - 1 : 0);
  // Rows and columns are counted from the corner of that range: two header rows give
  // firstHeaderRow 1 and firstDataRow 2.
  const std::string first_row = std::to_string(output.header_rows);
  const std::string first_col = std::to_string(output.label_cols);
  const std::string pages = std::to_string(table.filters.size());
  std::vector<Attr> loc{{"ref", ref}, {"firstHeaderRow", first_header}, {"firstDataRow", first_row},
                        {"firstDataCol", first_col}};
  // The page filters are stacked in a single column, so the row count equals their number.
  if (!table.filters.empty()) {
    loc.push_back({"rowPageCount", pages});
    loc.push_back({"colPageCount", "1"});
  }
  out.empty("location", loc);

  const std::string field_count = std::to_string(cache.fields.size());
  out.start("pivotFields", {{"count", field_count}});
  // Every cache field gets an entry, used or not, because the other elements refer to fields by
  // their index in this list.
  for (std::uint32_t i = 0; i < cache.fields.size(); ++i) pivot_field_xml(out, table, cache, i);
  out.end("pivotFields");

  axis_list_xml(out, "rowFields", output.row_fields);
  // Left out only when there are neither row fields nor row lines; the column items are always
  // written, with one empty entry if need be.
  if (!output.row_fields.empty() || !output.row_lines.empty()) items_xml(out, "rowItems", output.row_lines);
  axis_list_xml(out, "colFields", output.col_fields);
  items_xml(out, "colItems", output.col_lines);

  if (!table.filters.empty()) {
    const std::string count = std::to_string(table.filters.size());
    out.start("pageFields", {{"count", count}});
    for (const mp::PageField& p : table.filters) {
      const std::string fld = std::to_string(p.field);
      std::string item;
      std::vector<Attr> attrs{{"fld", fld}};
      // Only a single choice can be named here. With two or more, pivot_field_xml hides the items
      // not chosen and the pageField carries no item.
      if (const auto* chosen = std::get_if<mp::PageSelection::Items>(&p.selected); chosen && chosen->items.size() == 1) {
        if (const auto at = position_in(table.item_order(cache, p.field), *chosen->items.begin())) {
          item = std::to_string(*at);
          attrs.push_back({"item", item});
        }
      }
      attrs.push_back({"hier", "-1"});
      out.empty("pageField", attrs);
    }
    out.end("pageFields");
  }

  data_fields_xml(out, customs, table, cache);

  out.empty("pivotTableStyleInfo", {{"name", o.style},
                                    {"showRowHeaders", o.row_headers_bold ? "1" : "0"},
                                    {"showColHeaders", o.col_headers_bold ? "1" : "0"},
                                    {"showRowStripes", o.banded ? "1" : "0"},
                                    {"showColStripes", o.banded_cols ? "1" : "0"},
                                    {"showLastColumn", "1"}});
  filters_xml(out, table);
  out.end("pivotTableDefinition");
  return std::move(out).finish();
}

// Adds one part per pivot table of the sheet and links it to the sheet and to its cache. Stops
// with an error when a part name cannot be made.
std::expected<void, Error> PivotParts::write_tables(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels,
                                                    const model_sheet::Workbook& wb, engine_formula::SheetId sheet) {
  const std::vector<std::string> customs = saved_codes(wb);
  for (const PivotTable& table : wb.pivots(sheet)) {
    const PivotCache* cache = wb.pivot_cache(table.cache_id);
    // Skipped before the counter moves, so the part numbers stay without gaps.
    if (!cache) continue;
    // The counter belongs to the object, not to this call, so tables on different sheets get
    // different part names.
    const std::uint32_t n = ++table_count;
    std::string text;
    // From most to least faithful: the kept XML as it stands, then the output the workbook already
    // holds, then a fresh computation, and last the bare definition.
    if (table.raw) {
      text = table.raw->xml;
    } else if (const PivotOutput* kept = wb.pivot_output(table.id)) {
      text = table_xml(customs, table, *cache, *kept);
    } else if (auto computed = table.compute(*cache)) {
      text = table_xml(customs, table, *cache, *computed);
    } else {
      // Leaving the table out would lose it without a word: its definition
      // is written with its stored place, and a reader computes it again.
      text = table_xml(customs, table, *cache, output_from_definition(table));
    }
    auto name = fmt_ooxml::PartName::make(fmt::format("/xl/pivotTables/pivotTable{}.xml", n));
    if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
    pkg.insert_part(*name, std::string(kTableType), std::move(text));
    // Caches are numbered from 1 in the order tables first use them. If the list holds 7 and 3, a
    // table on cache 3 points to definition 2, and one on a new cache 9 appends it as 3. The cache
    // parts must be named by this same list for the links to resolve.
    auto at = std::find(cache_ids.begin(), cache_ids.end(), table.cache_id);
    if (at == cache_ids.end()) at = cache_ids.insert(cache_ids.end(), table.cache_id);
    const auto k = static_cast<std::size_t>(at - cache_ids.begin()) + 1;
    fmt_ooxml::Relationships rels;
    // Relative to the folder of the pivot table part, hence the step up.
    rels.add_with_mode(kDefinitionRel, fmt::format("../pivotCache/pivotCacheDefinition{}.xml", k),
                       fmt_ooxml::relationships::TargetMode::Internal);
    pkg.set_relationships(*name, std::move(rels));
    sheet_rels.add_with_mode(kTableRel, fmt::format("../pivotTables/pivotTable{}.xml", n),
                             fmt_ooxml::relationships::TargetMode::Internal);
  }
  return {};
}

}  // namespace fmt_xlsx::pivot

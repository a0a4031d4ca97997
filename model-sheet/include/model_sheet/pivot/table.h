// Pivot table definitions: the row, column, value and report-filter fields
// of a table with their orders, subtotals, filters and show-values-as modes,
// the display options, and the checks and renumberings a table goes through
// when it or its cache changes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/filter.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::pivot {

// How values, or a subtotal, are summarised.
enum class AggFunc : std::uint8_t {
  Sum, Count, Average, Max, Min, Product, CountNums, StdDev, StdDevP, Var, VarP, DistinctCount,
};
constexpr auto json_description(codec::json::type_t<AggFunc>) {
  return codec::json::enumeration<AggFunc>("AggFunc", "sum", "count", "average", "max", "min", "product", "countNums",
                                           "stdDev", "stdDevP", "var", "varP", "distinctCount");
}

// "Sum", "Count", … "Distinct Count" (count of numbers is "Count" too).
std::string_view agg_func_caption(AggFunc func) noexcept;

// The function of a file's summary name ("sum" … "varp", exact); none for
// any other name, "distinctCount" among them.
std::optional<AggFunc> agg_func_from_xml_name(std::string_view name) noexcept;

// An ordered set of item positions.
using ItemSet = std::set<std::uint32_t>;

namespace sort_order {
struct Ascending {
  friend bool operator==(const Ascending&, const Ascending&) = default;
};
struct Descending {
  friend bool operator==(const Descending&, const Descending&) = default;
};
// Item positions, first shown first; the others follow in ascending order.
struct Manual {
  std::vector<std::uint32_t> order;
  friend bool operator==(const Manual&, const Manual&) = default;
  static constexpr auto json = codec::json::members("Manual", codec::json::required("order", &Manual::order));
};
// By the aggregates of data field `data` (a position in the table's values).
struct ByValue {
  std::uint32_t data = 0;
  bool descending = false;
  friend bool operator==(const ByValue&, const ByValue&) = default;
  static constexpr auto json = codec::json::members("ByValue", codec::json::required("data", &ByValue::data),
                                                    codec::json::defaulted("descending", &ByValue::descending));
};
}  // namespace sort_order

struct SortOrder : std::variant<sort_order::Ascending, sort_order::Descending, sort_order::Manual, sort_order::ByValue> {
  using variant::variant;
  using Ascending = sort_order::Ascending;
  using Descending = sort_order::Descending;
  using Manual = sort_order::Manual;
  using ByValue = sort_order::ByValue;
  SortOrder() = default;
  SortOrder(const SortOrder&);
  SortOrder(SortOrder&&) noexcept;
  // Out of line: the inlined move of a default order into a record read
  // trips a false maybe-uninitialized warning of g++ 12.
  SortOrder& operator=(const SortOrder&);
  SortOrder& operator=(SortOrder&&) noexcept;
  friend bool operator==(const SortOrder&, const SortOrder&) = default;
  static constexpr auto json = codec::json::tagged<SortOrder>(
      "SortOrder", "kind", codec::json::alt<Ascending>("ascending"), codec::json::alt<Descending>("descending"),
      codec::json::alt<Manual>("manual"), codec::json::alt<ByValue>("byValue"));
};

namespace subtotals {
struct Automatic {
  friend bool operator==(const Automatic&, const Automatic&) = default;
};
// No subtotals. The trailing underscore keeps clear of X11's None macro.
struct None_ {
  friend bool operator==(const None_&, const None_&) = default;
};
// One subtotal per function.
struct Custom {
  std::vector<AggFunc> functions;
  friend bool operator==(const Custom&, const Custom&) = default;
  static constexpr auto json = codec::json::members("Custom", codec::json::required("functions", &Custom::functions));
};
}  // namespace subtotals

struct Subtotals : std::variant<subtotals::Automatic, subtotals::None_, subtotals::Custom> {
  using variant::variant;
  using Automatic = subtotals::Automatic;
  using None_ = subtotals::None_;
  using Custom = subtotals::Custom;
  Subtotals() = default;
  Subtotals(const Subtotals&);
  Subtotals(Subtotals&&) noexcept;
  // Out of line, as for SortOrder.
  Subtotals& operator=(const Subtotals&);
  Subtotals& operator=(Subtotals&&) noexcept;
  friend bool operator==(const Subtotals&, const Subtotals&) = default;
  static constexpr auto json =
      codec::json::tagged<Subtotals>("Subtotals", "kind", codec::json::alt<Automatic>("automatic"),
                                     codec::json::alt<None_>("none"), codec::json::alt<Custom>("custom"));
};

namespace page_selection {
struct All {
  friend bool operator==(const All&, const All&) = default;
};
// The items that pass.
struct Items {
  ItemSet items;
  friend bool operator==(const Items&, const Items&) = default;
  static constexpr auto json = codec::json::members("Items", codec::json::required("items", &Items::items));
};
}  // namespace page_selection

struct PageSelection : std::variant<page_selection::All, page_selection::Items> {
  using variant::variant;
  using All = page_selection::All;
  using Items = page_selection::Items;
  friend bool operator==(const PageSelection&, const PageSelection&) = default;
  static constexpr auto json = codec::json::tagged<PageSelection>(
      "PageSelection", "kind", codec::json::alt<All>("all"), codec::json::alt<Items>("items"));
};

namespace base_item {
// An item position of the base field.
struct Item {
  std::uint32_t item = 0;
  friend bool operator==(const Item&, const Item&) = default;
  static constexpr auto json = codec::json::members("Item", codec::json::required("item", &Item::item));
};
struct Previous {
  friend bool operator==(const Previous&, const Previous&) = default;
};
struct Next {
  friend bool operator==(const Next&, const Next&) = default;
};
}  // namespace base_item

struct BaseItem : std::variant<base_item::Item, base_item::Previous, base_item::Next> {
  using variant::variant;
  using Item = base_item::Item;
  using Previous = base_item::Previous;
  using Next = base_item::Next;
  friend bool operator==(const BaseItem&, const BaseItem&) = default;
  static constexpr auto json =
      codec::json::tagged<BaseItem>("BaseItem", "kind", codec::json::alt<Item>("item"),
                                    codec::json::alt<Previous>("previous"), codec::json::alt<Next>("next"));
};

namespace show_as {
#define MOLVANE_PIVOT_SHOW_AS_PLAIN(Name) \
  struct Name {                           \
    friend bool operator==(const Name&, const Name&) = default; \
  };
#define MOLVANE_PIVOT_SHOW_AS_FIELD(Name)                                                         \
  struct Name {                                                                                   \
    std::uint32_t base_field = 0;                                                                 \
    friend bool operator==(const Name&, const Name&) = default;                                   \
    static constexpr auto json = codec::json::members(#Name, codec::json::required("baseField", &Name::base_field)); \
  };
#define MOLVANE_PIVOT_SHOW_AS_ITEM(Name)                                                          \
  struct Name {                                                                                   \
    std::uint32_t base_field = 0;                                                                 \
    BaseItem base_item;                                                                           \
    friend bool operator==(const Name&, const Name&) = default;                                   \
    static constexpr auto json = codec::json::members(#Name, codec::json::required("baseField", &Name::base_field), \
                                                      codec::json::required("baseItem", &Name::base_item)); \
  };
MOLVANE_PIVOT_SHOW_AS_PLAIN(Normal)
MOLVANE_PIVOT_SHOW_AS_PLAIN(PercentOfTotal)
MOLVANE_PIVOT_SHOW_AS_PLAIN(PercentOfRow)
MOLVANE_PIVOT_SHOW_AS_PLAIN(PercentOfColumn)
MOLVANE_PIVOT_SHOW_AS_PLAIN(PercentOfParent)
MOLVANE_PIVOT_SHOW_AS_ITEM(DifferenceFrom)
MOLVANE_PIVOT_SHOW_AS_FIELD(RunningTotal)
MOLVANE_PIVOT_SHOW_AS_FIELD(Rank)
MOLVANE_PIVOT_SHOW_AS_PLAIN(PercentOfParentColumn)
MOLVANE_PIVOT_SHOW_AS_FIELD(PercentOfParentTotal)
MOLVANE_PIVOT_SHOW_AS_ITEM(PercentOf)
MOLVANE_PIVOT_SHOW_AS_ITEM(PercentDifferenceFrom)
MOLVANE_PIVOT_SHOW_AS_FIELD(PercentRunningTotal)
MOLVANE_PIVOT_SHOW_AS_FIELD(RankAscending)
MOLVANE_PIVOT_SHOW_AS_PLAIN(Index)
#undef MOLVANE_PIVOT_SHOW_AS_PLAIN
#undef MOLVANE_PIVOT_SHOW_AS_FIELD
#undef MOLVANE_PIVOT_SHOW_AS_ITEM
}  // namespace show_as

// How a value field's values are shown; eight modes carry a base field,
// three of them also a base item.
struct ShowAs
    : std::variant<show_as::Normal, show_as::PercentOfTotal, show_as::PercentOfRow, show_as::PercentOfColumn,
                   show_as::PercentOfParent, show_as::DifferenceFrom, show_as::RunningTotal, show_as::Rank,
                   show_as::PercentOfParentColumn, show_as::PercentOfParentTotal, show_as::PercentOf,
                   show_as::PercentDifferenceFrom, show_as::PercentRunningTotal, show_as::RankAscending,
                   show_as::Index> {
  using variant::variant;
  // The base field of the modes that have one, else none.
  std::optional<std::uint32_t> base_field() const noexcept;
  // The base field and base item members, null where the mode has none.
  std::uint32_t* base_field_member() noexcept;
  BaseItem* base_item_member() noexcept;
  friend bool operator==(const ShowAs&, const ShowAs&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    namespace s = show_as;
    return tagged<ShowAs>("ShowAs", "kind", alt<s::Normal>("normal"), alt<s::PercentOfTotal>("percentOfTotal"),
                          alt<s::PercentOfRow>("percentOfRow"), alt<s::PercentOfColumn>("percentOfColumn"),
                          alt<s::PercentOfParent>("percentOfParent"), alt<s::DifferenceFrom>("differenceFrom"),
                          alt<s::RunningTotal>("runningTotal"), alt<s::Rank>("rank"),
                          alt<s::PercentOfParentColumn>("percentOfParentColumn"),
                          alt<s::PercentOfParentTotal>("percentOfParentTotal"), alt<s::PercentOf>("percentOf"),
                          alt<s::PercentDifferenceFrom>("percentDifferenceFrom"),
                          alt<s::PercentRunningTotal>("percentRunningTotal"),
                          alt<s::RankAscending>("rankAscending"), alt<s::Index>("index"));
  }();
};

enum class PivotLayout : std::uint8_t { Compact, Outline, Tabular };
enum class ValuesAxis : std::uint8_t { Rows, Columns };
constexpr auto json_description(codec::json::type_t<PivotLayout>) {
  return codec::json::enumeration<PivotLayout>("PivotLayout", "compact", "outline", "tabular");
}
constexpr auto json_description(codec::json::type_t<ValuesAxis>) {
  return codec::json::enumeration<ValuesAxis>("ValuesAxis", "rows", "columns");
}

// A field on the row or column axis.
struct AxisField {
  std::uint32_t field = 0;
  SortOrder sort;
  Subtotals subtotals;
  bool show_all_items = false;
  ItemSet collapsed_items;
  ItemSet hidden_items;
  PivotLayout layout = PivotLayout::Compact;
  bool subtotal_bottom = false;
  std::optional<PivotFilter> filter;
  bool insert_blank_row = false;
  friend bool operator==(const AxisField&, const AxisField&) = default;
  // Flags are written when true, the item sets when not empty, the sort,
  // subtotals and layout always.
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = AxisField;
    return members("AxisField", required("field", &A::field), defaulted("sort", &A::sort),
                   defaulted("subtotals", &A::subtotals),
                   defaulted("showAllItems", &A::show_all_items).skip_if_default(),
                   defaulted("collapsedItems", &A::collapsed_items).skip_if_empty(),
                   defaulted("hiddenItems", &A::hidden_items).skip_if_empty(), defaulted("layout", &A::layout),
                   defaulted("subtotalBottom", &A::subtotal_bottom).skip_if_default(),
                   optional_trailing("filter", &A::filter).skip_if_empty(),
                   defaulted("insertBlankRow", &A::insert_blank_row).skip_if_default());
  }();
};

// A value field: `field` summarised by `func`.
struct DataField {
  // Empty: the default caption.
  std::string name;
  std::optional<std::string> number_format;
  ShowAs show_as;
  std::uint32_t field = 0;
  AggFunc func = AggFunc::Sum;

  // `name`, or "{function} of {field name}" (an empty field name for a
  // field the cache does not have).
  std::string caption(const PivotCache& cache) const;
  friend bool operator==(const DataField&, const DataField&) = default;
  // "field" first: the array form follows this order.
  static constexpr auto json = [] {
    using namespace codec::json;
    using D = DataField;
    return members("DataField", required("field", &D::field), defaulted("name", &D::name).skip_if_empty(),
                   defaulted("func", &D::func), defaulted("showAs", &D::show_as),
                   optional_trailing("numberFormat", &D::number_format).skip_if_empty());
  }();
};

// A report filter, or an item selection on a field on no axis.
struct PageField {
  PageSelection selected;
  std::uint32_t field = 0;
  friend bool operator==(const PageField&, const PageField&) = default;
  // "field" first: the array form follows this order.
  static constexpr auto json = codec::json::members("PageField", codec::json::required("field", &PageField::field),
                                                    codec::json::defaulted("selected", &PageField::selected));
};

// A whole field layout.
struct PivotFields {
  std::vector<AxisField> rows;
  std::vector<AxisField> cols;
  std::vector<DataField> values;
  std::vector<PageField> filters;
  friend bool operator==(const PivotFields&, const PivotFields&) = default;
  // Values before filters, unlike a table; all four always written.
  static constexpr auto json = [] {
    using namespace codec::json;
    using F = PivotFields;
    return members("PivotFields", defaulted("rows", &F::rows), defaulted("cols", &F::cols),
                   defaulted("values", &F::values), defaulted("filters", &F::filters));
  }();
};

struct PivotOptions {
  bool grand_total_rows = true;
  bool grand_total_cols = true;
  bool row_headers_bold = true;
  bool col_headers_bold = true;
  bool banded = false;
  bool banded_cols = false;
  std::string style = "PivotStyleLight16";
  ValuesAxis values_in = ValuesAxis::Columns;
  std::optional<std::uint32_t> values_position;
  std::string empty_as;
  std::optional<std::string> error_as;
  bool repeat_labels = false;
  bool show_field_headers = true;
  std::uint8_t compact_rows_indent = 1;
  // The caption of the values pseudo-field in the header cells that name it.
  std::string data_caption = "Values";
  // The file's own texts for the grand total lines and for the compact
  // form's row and column headers.
  std::string grand_total_caption = "Grand Total";
  std::string row_header_caption = "Row Labels";
  std::string col_header_caption = "Column Labels";

  static PivotOptions defaults() { return PivotOptions{}; }
  friend bool operator==(const PivotOptions&, const PivotOptions&) = default;
  // Every member defaults to the default options; a member holding its
  // default is left out, but for "style", "valuesIn" and
  // "compactRowsIndent", which are always written.
  static constexpr auto json = [] {
    using namespace codec::json;
    using O = PivotOptions;
    return members("PivotOptions", defaulted("grandTotalRows", &O::grand_total_rows, true).skip_if_default(),
                   defaulted("grandTotalCols", &O::grand_total_cols, true).skip_if_default(),
                   defaulted("rowHeadersBold", &O::row_headers_bold, true).skip_if_default(),
                   defaulted("colHeadersBold", &O::col_headers_bold, true).skip_if_default(),
                   defaulted("banded", &O::banded).skip_if_default(),
                   defaulted("bandedCols", &O::banded_cols).skip_if_default(),
                   defaulted("style", &O::style, "PivotStyleLight16"),
                   defaulted("valuesIn", &O::values_in, ValuesAxis::Columns),
                   optional_trailing("valuesPosition", &O::values_position).skip_if_empty(),
                   defaulted("emptyAs", &O::empty_as).skip_if_empty(),
                   optional_trailing("errorAs", &O::error_as).skip_if_empty(),
                   defaulted("repeatLabels", &O::repeat_labels).skip_if_default(),
                   defaulted("showFieldHeaders", &O::show_field_headers, true).skip_if_default(),
                   defaulted("compactRowsIndent", &O::compact_rows_indent, std::uint8_t{1}),
                   defaulted("dataCaption", &O::data_caption, "Values").skip_if_default(),
                   defaulted("grandTotalCaption", &O::grand_total_caption, "Grand Total").skip_if_default(),
                   defaulted("rowHeaderCaption", &O::row_header_caption, "Row Labels").skip_if_default(),
                   defaulted("colHeaderCaption", &O::col_header_caption, "Column Labels").skip_if_default());
  }();
};

// Sheet cells, 0-based and inclusive.
struct PivotRect {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  bool contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return r0 <= row && row <= r1 && c0 <= col && col <= c1;
  }
  friend bool operator==(const PivotRect&, const PivotRect&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = PivotRect;
    return members("PivotRect", required("r0", &R::r0), required("c0", &R::c0), required("r1", &R::r1),
                   required("c1", &R::c1));
  }();
};

// A new position per old position; none where the thing is gone.
using PositionMap = std::vector<std::optional<std::uint32_t>>;

struct PivotOutput;
class CtxShare;

struct PivotTable {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t cache_id = 0;
  PivotRect location;
  std::vector<AxisField> rows;
  std::vector<AxisField> cols;
  std::vector<PageField> filters;
  std::vector<DataField> values;
  std::vector<PageField> field_filters;
  PivotOptions options;
  std::optional<RawPivotXml> raw;

  PivotTable() = default;
  // An empty table anchored at (row, col) with the default options.
  PivotTable(std::uint32_t table_id, std::string table_name, std::uint32_t cache, std::uint32_t row,
             std::uint32_t col);

  // Replaces rows, cols, values and filters; everything else stays.
  void set_fields(PivotFields fields);

  // Checks every reference against the cache and the table's own values,
  // in a fixed order; the first failure, as "invalid pivot table: …".
  [[nodiscard]] std::expected<void, Error> validate(const PivotCache& cache) const;

  // Every shared item position of `field` in display order (empty for a
  // field the cache does not have).
  std::vector<std::uint32_t> item_order(const PivotCache& cache, std::uint32_t field) const;

  // The computed table over `cache`: its cells, rectangles, lines and value
  // cells. Fails on an invalid definition and on a table too large or not
  // fitting on the sheet; data problems become error values in cells.
  [[nodiscard]] std::expected<PivotOutput, Error> compute(const PivotCache& cache) const;
  // The same output, taking the work it can from `share` (null: none), so
  // that several tables over one cache read its records once.
  [[nodiscard]] std::expected<PivotOutput, Error> compute(const PivotCache& cache, CtxShare* share) const;
  // The records passing every filter, ascending; empty for an invalid
  // definition.
  std::vector<std::uint32_t> passing_records(const PivotCache& cache) const;

  // The first axis field of `field`, rows before cols, or null.
  const AxisField* axis_field(std::uint32_t field) const noexcept;

  // Renumbers fields, items and data fields after a cache change, dropping
  // what is gone. Positions past the maps count as gone.
  void remap_fields(std::span<const std::optional<std::uint32_t>> field_map,
                    std::span<const PositionMap> item_maps);

  friend bool operator==(const PivotTable&, const PivotTable&) = default;
  // Every list is written, also when empty, but for "fieldFilters"; absent
  // options are the default options.
  static constexpr auto json = [] {
    using namespace codec::json;
    using T = PivotTable;
    return members("PivotTable", required("id", &T::id), required("name", &T::name),
                   required("cacheId", &T::cache_id), required("location", &T::location),
                   defaulted("rows", &T::rows), defaulted("cols", &T::cols), defaulted("filters", &T::filters),
                   defaulted("values", &T::values), defaulted("fieldFilters", &T::field_filters).skip_if_empty(),
                   defaulted("options", &T::options), optional_trailing("raw", &T::raw).skip_if_empty());
  }();
};

}  // namespace model_sheet::pivot

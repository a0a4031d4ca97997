// Slicers: the button panels that filter a table column or a pivot-cache
// field. The records (Slicer on a sheet, SlicerCache held once for the
// workbook, its SlicerSource and SlicerSort, the SlicerItem buttons built on
// demand), the captured slicer state, the built-in style names, item texts,
// selection keys and the cache-name mapping, with their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json/enumeration.h"
#include "codec/json/record.h"
#include "core_model/json_forms.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/pivot/item.h"

namespace model_sheet::slicer {

using chart::ChartAnchor;
using engine_formula::SheetId;

// The order in which a slicer lists its items.
enum class SlicerSort : std::uint8_t { Ascending, Descending };

// What a cache filters: a column of a table (table id and column id, not its
// position), or a field of a pivot cache (its 0-based position) with the ids
// of the pivot tables it drives, in the order given.
namespace slicer_source {
struct Table {
  std::uint32_t table = 0;
  std::uint32_t column = 0;
  friend bool operator==(const Table&, const Table&) = default;
  static constexpr auto json = codec::json::members("SlicerSource::Table", codec::json::required("table", &Table::table),
                                                    codec::json::required("column", &Table::column));
};
struct Pivot {
  std::uint32_t cache = 0;
  std::uint32_t field = 0;
  std::vector<std::uint32_t> pivots;
  friend bool operator==(const Pivot&, const Pivot&) = default;
  static constexpr auto json =
      codec::json::members("SlicerSource::Pivot", codec::json::required("cache", &Pivot::cache),
                           codec::json::required("field", &Pivot::field), codec::json::defaulted("pivots", &Pivot::pivots));
};
}  // namespace slicer_source

struct SlicerSource {
  using Table = slicer_source::Table;
  using Pivot = slicer_source::Pivot;
  std::variant<Table, Pivot> value;

  const Table* as_table() const noexcept { return std::get_if<Table>(&value); }
  const Pivot* as_pivot() const noexcept { return std::get_if<Pivot>(&value); }
  Pivot* as_pivot() noexcept { return std::get_if<Pivot>(&value); }
  friend bool operator==(const SlicerSource&, const SlicerSource&) = default;
};

// The default height of a row of buttons: 19 points in EMU.
inline constexpr std::int64_t kDefaultRowHeight = 241300;
// The most button columns a stored slicer may have.
inline constexpr std::uint32_t kMaxColumns = 20000;
// The style of a new slicer.
inline constexpr std::string_view kDefaultStyle = "SlicerStyleLight1";

// One slicer on a sheet; `cache` names its cache (ASCII case ignored);
// `z_index` is its stacking position among the sheet's drawing objects.
struct Slicer {
  std::uint32_t id = 0;
  std::string name;
  std::string cache;
  std::string caption;
  bool show_caption = true;
  std::uint32_t columns = 1;
  std::int64_t row_height = kDefaultRowHeight;
  std::string style;
  ChartAnchor anchor;
  std::uint32_t z_index = 0;
  friend bool operator==(const Slicer&, const Slicer&) = default;
};

// The source of one or more slicers. `hidden` (pivot sources only) holds the
// positions, in the source field's shared items, that the selection leaves
// out; an index past the items selects nothing and is kept.
struct SlicerCache {
  std::string name;
  std::string source_name;
  SlicerSource source;
  std::set<std::uint32_t> hidden;
  SlicerSort sort = SlicerSort::Ascending;

  SlicerCache clone() const { return *this; }
  friend bool operator==(const SlicerCache&, const SlicerCache&) = default;
};

// One button as the front end draws it; written only.
struct SlicerItem {
  std::string name;
  bool selected = true;
  bool has_data = true;
  friend bool operator==(const SlicerItem&, const SlicerItem&) = default;
};

// Every cache, and each sheet's slicers (sheets in tab order, only those
// with slicers when captured).
struct SlicerState {
  std::vector<SlicerCache> caches;
  std::vector<std::pair<SheetId, std::vector<Slicer>>> sheets;
  friend bool operator==(const SlicerState&, const SlicerState&) = default;
};

// Whether the name is one of the fourteen built-in slicer styles:
// "SlicerStyleLight1".."6", "SlicerStyleDark1".."6", "SlicerStyleOther1"
// and "2", with exactly that case (a "+" before the number is allowed, a
// leading 0 is not).
bool is_builtin_slicer_style(std::string_view name);

// The text of a pivot item's button: blank empty, a number through the
// format (general when there is none or it gives nothing), a text as it is,
// a boolean "TRUE"/"FALSE", an error its stored text.
std::string item_text(const pivot::Item& item, std::optional<std::string_view> number_format);

// The key by which item names and selected texts are compared: each
// character replaced by its full lower-case mapping on its own, with no
// context rules; the same mapping as the filters' values.
std::string selection_key(std::string_view text);

// Forgets the items of table columns this thread keeps between readings
// (Workbook::table_slicer_items then reads those columns again).
void forget_kept_items() noexcept;

// The part of a cache name made from a source name: each character that is
// alphanumeric in the sense the name check uses stays, any other becomes
// "_", cut so that "Slicer_" and a number after it still make a valid name
// length; "Field" when empty.
std::string cache_name_stem(std::string_view source_name);

// ---- JSON forms -----------------------------------------------------------------
// A slicer writes "id", "name", "cache", "caption", then "showCaption",
// "columns" and "rowHeight" only when they differ from true, 1 and 241300,
// then "style" and "anchor". A cache writes "name", "sourceName", "source",
// "hidden" only when not empty (ascending), "sort" only when descending. A
// source writes "kind" first and "pivots" always. Reading is strict (whole
// numbers within their types, booleans only) and skips undefined keys.

constexpr auto json_description(codec::json::type_t<SlicerSort>) {
  return codec::json::enumeration<SlicerSort>("SlicerSort", "ascending", "descending");
}

constexpr auto json_description(codec::json::type_t<SlicerSource>) {
  using namespace codec::json;
  return core_model::json_forms::variant_member(
      &SlicerSource::value, tagged<decltype(SlicerSource::value)>("SlicerSource", "kind",
                                                                  alt<SlicerSource::Table>("table"),
                                                                  alt<SlicerSource::Pivot>("pivot")));
}

constexpr auto json_description(codec::json::type_t<Slicer>) {
  using namespace codec::json;
  using S = Slicer;
  return members("Slicer", required("id", &S::id), required("name", &S::name), required("cache", &S::cache),
                 required("caption", &S::caption), defaulted("showCaption", &S::show_caption, true).skip_if_default(),
                 defaulted("columns", &S::columns, std::uint32_t{1}).skip_if_default(),
                 defaulted("rowHeight", &S::row_height, kDefaultRowHeight).skip_if_default(),
                 required("style", &S::style), required("anchor", &S::anchor),
                 defaulted("zIndex", &S::z_index).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<SlicerCache>) {
  using namespace codec::json;
  using C = SlicerCache;
  return members("SlicerCache", required("name", &C::name), required("sourceName", &C::source_name),
                 required("source", &C::source), defaulted("hidden", &C::hidden).skip_if_empty(),
                 defaulted("sort", &C::sort).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<SlicerItem>) {
  using namespace codec::json;
  using I = SlicerItem;
  return members("SlicerItem", required("name", &I::name), required("selected", &I::selected),
                 required("hasData", &I::has_data));
}

}  // namespace model_sheet::slicer

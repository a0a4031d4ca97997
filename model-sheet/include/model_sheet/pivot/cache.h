// Pivot caches: the source data of pivot tables as cache fields with their
// shared items and records of items, where a data source lies, and the
// operations that map records to items and keep a cache canonical.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "codec/json/text.h"
#include "model_sheet/pivot/group.h"
#include "model_sheet/pivot/item.h"
#include "model_sheet/pivot/shared.h"

namespace model_sheet::pivot {

// What a cache field holds.
enum class FieldKind : std::uint8_t { Number, Text, Date, Mixed };
constexpr auto json_description(codec::json::type_t<FieldKind>) {
  return codec::json::enumeration<FieldKind>("FieldKind", "number", "text", "date", "mixed");
}

// One field of a cache. Items are only appended to `shared_items`: a
// position there is the item's identity everywhere in the pivot model.
struct CacheField {
  std::string name;
  Shared<std::vector<Item>> shared_items;
  FieldKind kind = FieldKind::Text;
  bool contains_blank = false;
  std::optional<std::string> number_format;
  std::optional<FieldGroup> group;
  // Set on a calculated field, whose values are computed.
  std::optional<std::string> formula;

  CacheField() = default;
  explicit CacheField(std::string field_name) : name(std::move(field_name)) {}

  // The label of shared item `item` under the field's number format; empty
  // when there is no such item.
  std::string item_label(std::uint32_t item) const;

  // Whether the field takes its values from the records: no formula, and no
  // group or one whose base is the field itself (at `own` position).
  bool is_source(std::uint32_t own) const noexcept;

  friend bool operator==(const CacheField&, const CacheField&) = default;
  // Only "name" is required; an absent kind reads as text, the kind a field
  // made by name has.
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = CacheField;
    return members("CacheField", required("name", &C::name), defaulted("sharedItems", &C::shared_items),
                   defaulted("kind", &C::kind, FieldKind::Text),
                   defaulted("containsBlank", &C::contains_blank).skip_if_default(),
                   optional_trailing("numberFormat", &C::number_format).skip_if_empty(),
                   optional_trailing("group", &C::group).skip_if_empty(),
                   optional_trailing("formula", &C::formula).skip_if_empty());
  }();
};

// A calculated item: shared item `item` of field `field` is computed by `formula`.
struct CalculatedItem {
  std::uint32_t field = 0;
  std::uint32_t item = 0;
  std::string formula;
  friend bool operator==(const CalculatedItem&, const CalculatedItem&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = CalculatedItem;
    return members("CalculatedItem", required("field", &C::field), required("item", &C::item),
                   required("formula", &C::formula));
  }();
};

// The file XML of a part the model cannot represent, written back unchanged;
// a cache or table holding it is read-only.
struct RawPivotXml {
  std::string reason;
  std::string xml;
  std::optional<std::string> records;

  // A record of a part's bytes as text: each byte of an ill-formed UTF-8
  // sequence becomes U+FFFD, and `repaired` tells whether any did (the
  // part written back then differs from the file's).
  static RawPivotXml from_bytes(std::string reason, std::string_view xml, std::optional<std::string_view> records,
                                bool& repaired);

  friend bool operator==(const RawPivotXml&, const RawPivotXml&) = default;
  // Texts are written as valid UTF-8 whatever they hold, so a snapshot
  // holding them always reads back.
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = RawPivotXml;
    return members("RawPivotXml", required("reason", &R::reason).with<RepairedText>(),
                   required("xml", &R::xml).with<RepairedText>(),
                   optional_trailing("records", &R::records).with<RepairedText>().skip_if_empty());
  }();
};

namespace pivot_source {
// 0-based and inclusive; the first row holds the field names.
struct Range {
  std::string sheet;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const Range&, const Range&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Range", required("sheet", &Range::sheet), required("r0", &Range::r0),
                   required("c0", &Range::c0), required("r1", &Range::r1), required("c1", &Range::c1));
  }();
};
struct Table {
  std::string name;
  friend bool operator==(const Table&, const Table&) = default;
  static constexpr auto json = codec::json::members("Table", codec::json::required("name", &Table::name));
};
// A defined name that refers to a range.
struct Name {
  std::string name;
  friend bool operator==(const Name&, const Name&) = default;
  static constexpr auto json = codec::json::members("Name", codec::json::required("name", &Name::name));
};
}  // namespace pivot_source

// Where a cache reads its data from.
struct PivotSource : std::variant<pivot_source::Range, pivot_source::Table, pivot_source::Name> {
  using variant::variant;
  using Range = pivot_source::Range;
  using Table = pivot_source::Table;
  using Name = pivot_source::Name;

  // A range source with its corners put in order.
  static PivotSource range(std::string sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                           std::uint32_t c1);
  friend bool operator==(const PivotSource&, const PivotSource&) = default;
  static constexpr auto json =
      codec::json::tagged<PivotSource>("PivotSource", "kind", codec::json::alt<Range>("range"),
                                       codec::json::alt<Table>("table"), codec::json::alt<Name>("name"));
};

// One source row: an item per field, in field order.
using Record = std::vector<Item>;

struct PivotCache {
  std::uint32_t id = 0;
  PivotSource source;
  std::vector<CacheField> fields;
  Shared<std::vector<Record>> records;
  bool refresh_on_load = false;
  bool stale = false;
  std::optional<RawPivotXml> raw;
  std::vector<CalculatedItem> calculated_items;

  // Per record, the position of its value among the shared items of
  // `field` (through the field's grouping), or kNoItem: also for every
  // record of an invalid or calculated field, of an items grouping on
  // itself, and of item groupings that lead round in a cycle.
  std::vector<std::uint32_t> record_items(std::uint32_t field) const;

  // The first calculated item of that field and item, or null.
  const CalculatedItem* calculated_item(std::uint32_t field, std::uint32_t item) const noexcept;

  // Brings the cache into canonical form, only adding: new record values
  // become shared items, kinds and blanks are noted, records get one item
  // per field, item groupings take in new base items.
  void normalize();

  // Removes field `index` (an existing field) from fields, records,
  // groupings and calculated items; the field map (old position to new
  // position, none for the removed field).
  std::vector<std::optional<std::uint32_t>> remove_field(std::uint32_t index);

  // Removes the grouping of field `index`: an item-group field goes
  // altogether; for a number or date grouping every other number or date
  // grouping on the same base goes too, and the base field gets its own
  // values back as items. The field map (old position to new position, none
  // for a removed field) and the base field's new position; "invalid pivot
  // table: the field is not grouped" for a field without a grouping, one
  // whose base is no field of the cache or an item grouping of itself,
  // changing nothing.
  [[nodiscard]] std::expected<std::pair<std::vector<std::optional<std::uint32_t>>, std::uint32_t>, Error> ungroup(
      std::uint32_t index);

  // Rebuilds the items of every number and date grouping from the records;
  // a grouping whose base holds text or no number keeps its bounds.
  void regroup();

  friend bool operator==(const PivotCache&, const PivotCache&) = default;
  // The records are read element by element from the text: a cache may hold
  // millions of items, and no tree of all of them is ever built.
  static constexpr auto json = [] {
    using namespace codec::json;
    using P = PivotCache;
    return members("PivotCache", required("id", &P::id), required("source", &P::source),
                   required("fields", &P::fields), defaulted("records", &P::records).streamed(),
                   defaulted("refreshOnLoad", &P::refresh_on_load).skip_if_default(),
                   defaulted("stale", &P::stale).skip_if_default(),
                   optional_trailing("raw", &P::raw).skip_if_empty(),
                   defaulted("calculatedItems", &P::calculated_items).skip_if_empty());
  }();
};

}  // namespace model_sheet::pivot

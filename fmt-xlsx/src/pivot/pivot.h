// The pieces of the pivot reader and writer that the tests reach: the
// attribute conventions, one cache, one table, the date texts and the value
// encoding of cache parts.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/style/style_table.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::pivot {

using fmt_ooxml::xml::El;
using fmt_ooxml::xml::XmlOut;
using model_sheet::pivot::CacheField;
using model_sheet::pivot::Item;
using model_sheet::pivot::PivotCache;
using model_sheet::pivot::PivotOutput;
using model_sheet::pivot::PivotTable;

using NumFmts = std::map<std::uint32_t, std::string>;

inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
// The program's own pivot extension: a value field summarised by distinct count.
inline constexpr std::string_view kOwnNs = "https://molvane.org/xlsx/2026/pivot";
inline constexpr std::string_view kOwnExtUri = "{7B1C5D2E-6A3F-4E8B-9C0D-2F4A6B8C1E35}";
inline constexpr std::string_view kShowAsExtUri = "{E15A36E0-9728-4e99-A89B-3F7291B0FE68}";
inline constexpr std::string_view kFillDownExtUri = "{2946ED86-A175-432a-8AC1-64E0C546D7DE}";
inline constexpr std::string_view kCacheSlicerExtUri = "{725AE2AE-9491-48be-B2B4-4EB974FC3084}";
// The base item codes of "previous" and "next".
inline constexpr std::uint32_t kPreviousItem = 1048828;
inline constexpr std::uint32_t kNextItem = 1048829;

// ---- reading conventions -------------------------------------------------------------

// An unsigned attribute: trimmed, optional "+", decimal, at most 4294967295.
std::optional<std::uint32_t> attr_u32(const El& el, std::string_view name);
// A boolean attribute ("1", "true", "on" / "0", "false", "off").
std::optional<bool> attr_flag(const El& el, std::string_view name);
// A number attribute; text that does not parse, or reads as an infinity or
// not-a-number, counts as absent.
std::optional<double> attr_num(const El& el, std::string_view name);
// The first child named `local` of the first `ext` of `el`'s `extLst` with
// exactly this uri that has one.
const El* ext_child(const El& el, std::string_view uri, std::string_view local);

// ---- cache reading -------------------------------------------------------------------

// The date serial of an ISO 8601 date or date-time text (years 0 to 9999);
// none for anything else.
std::optional<double> serial_of_iso(std::string_view text);
// One value element of a cache ("m", "s", "n", "b", "e", "d"); none for
// any other element or an unreadable number or date.
std::optional<Item> read_item(const El& el);

// The number format a cache field or a data field names by "numFmtId":
// the styles part's custom code or the built-in one; none for General.
std::optional<std::string> number_format_of(const El& el, const NumFmts& num_fmts);

// A cache as read: the cache and, when it is kept read-only, the reason.
struct ReadCache {
  PivotCache cache;
  std::optional<std::string> reason;
};

// One cache definition with its records part (streamed: records times
// fields past kMaxCacheItems keep the cache read-only). Error::Xml when the
// records part is not well-formed XML.
[[nodiscard]] std::expected<ReadCache, Error> read_cache(const El& root, std::string_view definition,
                                                         std::optional<std::string_view> records, std::uint32_t id,
                                                         const NumFmts& num_fmts);

// A tree parser's error in the workbook layer's terms.
Error part_xml_error(fmt_ooxml::error::Error e);

// ---- table reading -------------------------------------------------------------------

struct ReadTable {
  PivotTable table;
  std::optional<std::string> reason;
};

// One pivot table definition over its (already read) cache; always a table,
// read-only with a reason when the model cannot represent it.
ReadTable read_table(const El& root, std::string_view bytes, const PivotCache& cache, std::uint32_t id,
                     const NumFmts& num_fmts);

// ---- item encoding -------------------------------------------------------------------

// The date-time text of a serial of the 1900 date system, clamped to
// 0…2,958,465; a time that rounds to midnight is the next day's 00:00:00.
std::string iso_of_serial(double serial);
// The matching key of a cache value (kind, text): texts compare ignoring
// case, numbers by their printed form.
std::pair<int, std::string> key_of(const Item& item);
// One value element; the date form writes numbers as "d" elements.
void item_el(XmlOut& out, const Item& item, bool date_form);
// Whether field `field` is written with shared items and indexed records.
bool itemized(const PivotCache& cache, std::span<const PivotTable* const> tables, std::uint32_t field,
              const std::set<std::uint32_t>& slicer_fields);
// The "sharedItems" element: statistics over `values`, items when given.
void shared_items_el(XmlOut& out, model_sheet::pivot::FieldKind kind, const std::vector<Item>* items,
                     std::span<const Item* const> values);
// The number-format id the styles part gives the code: its built-in id, or
// 164 + its position among the cell styles' distinct custom codes; none for
// a custom code no cell style uses.
std::optional<std::uint32_t> num_fmt_id(const model_sheet::StyleTable& styles, std::string_view code);
// The custom codes of the cell styles in the order the styles part numbers them.
std::vector<std::string> custom_codes(const model_sheet::StyleTable& styles);
// Those codes and then the pivot formats no cell uses: every custom code
// the styles part of the save numbers, in its order.
std::vector<std::string> saved_codes(const model_sheet::Workbook& wb);

// ---- table writing -------------------------------------------------------------------

// The text of a pivot table part from its definition, cache and output.
std::string table_xml(const std::vector<std::string>& custom_codes, const PivotTable& table, const PivotCache& cache,
                      const PivotOutput& output);
// "rowItems" or "colItems" from the lines.
void items_xml(XmlOut& out, std::string_view name, std::span<const model_sheet::pivot::AxisLine> lines);
// The table's field filters as a "filters" element; nothing without any.
void filters_xml(XmlOut& out, const PivotTable& table);

// The text of a cache definition and of its records part.
std::string cache_definition_xml(const PivotCache& cache, std::span<const PivotTable* const> tables,
                                 const std::set<std::uint32_t>& slicer_fields,
                                 const std::vector<std::string>& custom_codes);
std::string cache_records_xml(const PivotCache& cache, std::span<const PivotTable* const> tables,
                              const std::set<std::uint32_t>& slicer_fields);

// A kept definition with its records relationship id made "rId1", or with
// the id removed when no records part is written.
std::string kept_definition(std::string_view xml, bool with_records);

}  // namespace fmt_xlsx::pivot

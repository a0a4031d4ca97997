// Cell errors carried as rich values: the metadata part's value metadata
// ("vm" on a cell) pointing through the rich-value parts at an "_error"
// value. The file stores such an error as "#VALUE!" with the "vm" index; its
// error type tells the real error (13 is "#CALC!").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine_formula/value/error_kind.h"

namespace fmt_xlsx::rich {

// The value-metadata index ("vm", from 1) of each cell error the parts
// describe. Parts that are missing, malformed or describe something else
// give no entry: such a cell keeps its cached error as written.
std::unordered_map<std::uint32_t, engine_formula::ErrorKind> value_errors(std::string_view metadata,
                                                                          std::string_view rich_values,
                                                                          std::string_view structures);

// Whether every rich value of the parts is an error of a known type, so
// that nothing else in them is lost when only the errors are kept.
bool only_errors(std::string_view rich_values, std::string_view structures);

// The "vm" index the writer gives every "#CALC!" cell.
inline constexpr std::uint32_t kCalcValueIndex = 1;
// The rich value's error type for "#CALC!".
inline constexpr int kCalcErrorType = 13;

// The two rich-value parts the writer adds when a cell holds "#CALC!": one
// "_error" structure with its "errorType" key and one value of type 13.
std::string rich_values_xml();
std::string structures_xml();

// Pictures in cells: the value-metadata blocks ("vm" k is entry k - 1)
// with the rich value each names (none for a block of another type), the
// image each rich value of the "_localImage" structure names (its index
// into the rich-value relationships part), and the relationship ids that
// part lists in order. Parts that do not parse give nothing.
std::vector<std::optional<std::uint32_t>> value_blocks(std::string_view metadata);
std::vector<std::optional<std::uint32_t>> local_images(std::string_view rich_values, std::string_view structures);
std::vector<std::string> rich_value_rels(std::string_view rich_value_rel);

// The counts of "rv" and "s" elements of the two parts, for values added
// after them; none when a part does not parse or its root is prefixed.
std::optional<std::uint32_t> element_count(std::string_view part, std::string_view root, std::string_view element);
// The part with `element` added as the root's last child and the root's
// "count" set to `count`.
std::string appended(std::string_view part, std::string_view root, std::string_view element, std::uint32_t count);
// The "#CALC!" error value and its structure, as appended to kept parts.
std::string calc_value_xml(std::uint32_t structure);
std::string calc_structure_xml();

inline constexpr std::string_view kRichValueRelRel = "http://schemas.microsoft.com/office/2022/10/relationships/richValueRel";
inline constexpr std::string_view kRichValueTypesRel =
    "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueTypes";

inline constexpr std::string_view kRichValuesPart = "/xl/richData/rdrichvalue.xml";
inline constexpr std::string_view kStructuresPart = "/xl/richData/rdrichvaluestructure.xml";
inline constexpr std::string_view kRichValuesType = "application/vnd.ms-excel.rdrichvalue+xml";
inline constexpr std::string_view kStructuresType = "application/vnd.ms-excel.rdrichvaluestructure+xml";
inline constexpr std::string_view kRichValuesRel = "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue";
inline constexpr std::string_view kStructuresRel =
    "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure";

}  // namespace fmt_xlsx::rich

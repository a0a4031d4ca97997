// Cell errors carried as rich values: the metadata part's value metadata
// ("vm" on a cell) pointing through the rich-value parts at an "_error"
// value. The file stores such an error as "#VALUE!" with the "vm" index; its
// error type tells the real error (13 is "#CALC!").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

inline constexpr std::string_view kRichValuesPart = "/xl/richData/rdrichvalue.xml";
inline constexpr std::string_view kStructuresPart = "/xl/richData/rdrichvaluestructure.xml";
inline constexpr std::string_view kRichValuesType = "application/vnd.ms-excel.rdrichvalue+xml";
inline constexpr std::string_view kStructuresType = "application/vnd.ms-excel.rdrichvaluestructure+xml";
inline constexpr std::string_view kRichValuesRel = "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue";
inline constexpr std::string_view kStructuresRel =
    "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure";

}  // namespace fmt_xlsx::rich

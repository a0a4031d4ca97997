// The sparkline groups of a worksheet, kept in the sparklineGroups entry of
// its extension list: read into the sheet's groups, and written back as one
// entry of the list.
#pragma once

#include <span>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::sparkline {

// Reads every sparklineGroup of every extension entry of the `extLst`
// elements among `trees` (others are passed over; any prefix and any entry
// uri) and installs the groups. A group the model refuses is dropped alone
// with "xlsx.sparkline.dropped"; a sparkline without data or cell is
// dropped with "xlsx.sparkline.incomplete". The warnings in the order they
// arose, without the sheet's name; never fails.
std::vector<warn::Note> load(model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                             std::span<const fmt_ooxml::xml::El> trees);

// Whether the sheet has groups to write.
bool has_ext(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet);

// The sheet's groups as one `ext` entry; nothing for a sheet without groups.
void sheet_ext_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet);

}  // namespace fmt_xlsx::sparkline

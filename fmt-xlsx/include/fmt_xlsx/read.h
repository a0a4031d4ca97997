// Loading an XLSX file: the one entry point (read_with_context) and its
// steps that turn the workbook part's facts (BookInfo) into defined names
// and each worksheet's raw hyperlinks into the sheet's links.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/sheet_reader.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx {

using engine_formula::SheetId;
using model_sheet::Workbook;

struct SheetEntry {
  std::string name;
  std::string rid;
  bool hidden = false;
  bool very_hidden = false;
  friend bool operator==(const SheetEntry&, const SheetEntry&) = default;
};

// One "definedName" element as read.
struct RawName {
  std::optional<std::uint32_t> local_sheet;
  std::string name;
  std::string text;
  std::optional<std::string> comment;
  bool hidden = false;
  friend bool operator==(const RawName&, const RawName&) = default;
};

// The facts of the workbook part.
struct BookInfo {
  std::vector<SheetEntry> sheets;
  std::vector<RawName> names;
  std::vector<std::pair<std::uint32_t, std::string>> pivot_caches;
  std::vector<std::string> slicer_caches;
  // The relationship ids of the links to other workbooks, in order.
  std::vector<std::string> external_links;
  std::uint32_t active_tab = 0;
  bool date1904 = false;
  // Automatic, both flags false, unless the part says otherwise.
  model_sheet::CalcSettings calc{model_sheet::CalcMode::Automatic, false, false};
  std::optional<model_sheet::WorkbookProtection> protection;
};

// A finished load: the new workbook, its warnings (first occurrences with
// their counts, and every rendered text for the log), the context and the
// circular chain the load's calculation met, if it met one.
struct Loaded {
  Workbook workbook;
  std::vector<warn::ReaderWarning> warnings;
  std::vector<std::string> texts;
  XlsxContext context;
  std::optional<std::vector<engine_formula::CellCoord>> cycle;
};

namespace read {

// Opens an XLSX file from its bytes into a new workbook. What the model
// cannot hold is dropped with a warning; a package that does not open, a
// missing or broken workbook, theme, styles, shared-string or worksheet
// part, a 1904 date system, a refused sheet name or no sheet at all end the
// load with an error and give nothing.
[[nodiscard]] std::expected<Loaded, Error> read_with_context(std::string_view bytes);

// The workbook part, streamed. Xml for what the tokenizer rejects;
// Malformed "<sheet> without name or r:id".
[[nodiscard]] std::expected<BookInfo, Error> read_book_info(std::string_view bytes, std::string_view part);

// "!#REF!" with the sheet qualifier before it replaced by "#REF!".
std::string replace_ref_errors(std::string_view text);

// Defines the names in order; what the model refuses is dropped with a
// warning, but a name that refers into another workbook, which goes into
// `kept` as read when given. `sheet_index` maps a "sheet" element's
// position to the loaded sheet.
void load_names(Workbook& workbook, std::vector<RawName> names,
                const std::unordered_map<std::uint32_t, SheetId>& sheet_index, warn::Warnings& warnings,
                std::vector<KeptName>* kept = nullptr);

// Gives the sheet its hyperlinks from the raw "hyperlink" elements, each
// resolved through the worksheet part's relationships (targets kept as
// text, never followed). Gives the notes raised, without "sheet".
std::vector<warn::Note> load_links(const fmt_ooxml::Package& package, Workbook& workbook, SheetId sheet,
                                   const fmt_ooxml::PartName& sheet_part, std::vector<RawLink> links);

}  // namespace read

}  // namespace fmt_xlsx

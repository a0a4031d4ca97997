// The save side of the workbook layer: the worksheet part, the workbook
// part, the two document-property parts, and the save driver that puts a
// whole package together from the workbook model.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/rich_values.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/shared_strings.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::write {

using engine_formula::SheetId;
using model_sheet::Workbook;

// The relationship ids of what hangs on one worksheet, collected by the
// save driver before the sheet part itself is written.
struct SheetRelIds {
  // One per hyperlink of the sheet, in its order; an id for links that
  // leave the workbook, none for a location inside it.
  std::vector<std::optional<std::string>> hyperlinks;
  std::vector<std::string> tables;
  std::optional<std::string> drawing;
  std::optional<std::string> legacy_drawing;
  std::optional<std::string> slicer_list;
  std::optional<std::string> table_slicer_list;
  // The elements kept as read (local name, text under the new ids), in
  // file order.
  std::vector<std::pair<std::string, std::string>> kept;
};

// What the workbook part refers to of the slicer caches: ids for the two
// extensions and names to define (each with the text "#N/A").
struct BookSlicers {
  std::vector<std::string> x14_ids;
  std::vector<std::string> x15_ids;
  std::vector<std::string> names;
};

// The type and the text of a cached value: Number none and fmt_num, Text
// "str" with _xHHHH_ escapes, Bool "b" with "1"/"0", Error "e" with the
// error's text; Empty and arrays nothing.
struct ValueRepr {
  std::optional<std::string_view> type;
  std::optional<std::string> text;
};
ValueRepr value_repr(const engine_formula::Value& value);

// "rowBreaks" or "colBreaks" with "count" and "manualBreakCount", one "brk"
// per position; nothing for an empty list.
void page_breaks_xml(fmt_ooxml::xml::XmlOut& out, std::string_view element, std::span<const std::uint32_t> breaks,
                     std::uint32_t max);

// "hyperlinks" with one "hyperlink" for each of the first n links, n the
// smaller of the two counts: "ref", "r:id" when the link has an id,
// "location" for a place in the workbook, "display" and "tooltip" when
// present. Nothing without links.
void hyperlinks_xml(fmt_ooxml::xml::XmlOut& out, std::span<const model_sheet::annotations::Hyperlink> links,
                    std::span<const std::optional<std::string>> ids);

// A sheet whose name the file format refuses, and the name it is saved
// under instead.
struct SheetRename {
  std::string name;
  std::string file_name;
};

// Whether the file format accepts the sheet name: 1 to 31 characters
// (counted in UTF-16), none of : \ / ? * [ ], no control character (U+0000
// to U+001F) nor U+FFFE or U+FFFF, no apostrophe first or last.
bool is_valid_file_sheet_name(std::string_view name);
// The name each sheet is saved under, in the order given: its own when the
// format accepts it, else that name with each refused character made "_",
// cut to 31 characters and numbered " (2)", " (3)", … while another sheet
// has it (letter case aside).
std::vector<std::string> file_sheet_names(std::span<const std::pair<SheetId, std::string>> sheets);
// The sheets whose saved name differs from their own.
std::vector<SheetRename> sheet_renames(std::span<const std::pair<SheetId, std::string>> sheets,
                                       std::span<const std::string> file_names);
// One "xlsx.sheet.nameInvalid" note for each sheet saved under a name not
// its own: a load says so of the file's names, a save of the program's.
std::vector<warn::Note> sheet_name_notes(std::span<const std::pair<SheetId, std::string>> sheets);
// The tree with every renamed sheet referred to by its saved name; none
// when it refers to none of them.
std::optional<engine_formula::Expr> with_file_sheet_names(const engine_formula::Expr& tree,
                                                          std::span<const SheetRename> renames);
// The same for formula text; text that does not parse stays as it is.
std::string text_with_file_sheet_names(std::string_view text, std::span<const SheetRename> renames);

// The per-save state the worksheet writer adds to.
// A cell whose value is a picture kept from the file: its value-metadata
// index ("vm").
struct CellValueIndex {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t vm = 0;
};

struct SheetSaveState {
  SharedStrings& strings;
  std::span<const model_sheet::DxfStyle> dxfs;
  // Raised when a formula is written as a dynamic array; never lowered.
  bool& dynamic_arrays;
  // This sheet's results kept from the load, by row and column.
  std::span<const KeptResult> kept_results = {};
  // This sheet's formulas into other workbooks kept from the load, by row
  // and column.
  std::span<const KeptFormula> kept_formulas = {};
  // Raised when a cell holding "#CALC!" is written with its rich error value;
  // null: such a cell is written as "#CALC!" alone.
  bool* calc_errors = nullptr;
  // Sheets saved under another name than their own.
  std::span<const SheetRename> renames = {};
  // This sheet's extension-list rules kept as read; null for none.
  const KeptExtensions* kept_extensions = nullptr;
  // The default font's widest digit in pixels (col_width::digit_width).
  std::uint32_t digit_width = 7;
  // The cells of pictures in cells, by row and column: each is written with
  // its "vm" while it holds an error value.
  std::span<const CellValueIndex> cell_values = {};
  // The "vm" of the rich error value "#CALC!" cells point at.
  std::uint32_t calc_value_index = rich::kCalcValueIndex;
};

// One worksheet part. Cells come from the stored cells and styles only, so
// the time grows with what the sheet holds, never with its used area.
std::string sheet_xml(const Workbook& workbook, SheetId sheet, bool active, SheetSaveState state,
                      const SheetRelIds& rel_ids);

// The workbook part: protection, the active tab, the sheets (the i-th from
// 1 with "rId{i}"), the defined names (the workbook's, one per AutoFilter,
// the slicer caches'), calculation settings, pivot caches and slicer caches.
// `sheets` carries the names the file gives the sheets; `renames` maps the
// model's names to them in the names' formulas. The links to other
// workbooks go in by their relationship ids, and the names that refer into
// them after the workbook's own, as read (one of a sheet that is gone is
// left out).
// A sheet the file lists that the program does not hold (a kept macro
// sheet), in front of the program's sheet `before` (0-based; the count of
// sheets for the end), under its own relationship id. Its sheet id follows
// the program's sheets', which keep theirs; positions in the list (the
// active tab, names' sheets) count it.
struct ListedSheet {
  std::size_t before = 0;
  std::string name;
  bool hidden = false;
  bool very_hidden = false;
  std::string rid;
};

std::string workbook_xml(const Workbook& workbook, std::span<const std::pair<SheetId, std::string>> sheets,
                         std::uint32_t active_tab,
                         std::span<const std::pair<std::uint32_t, std::string>> pivot_caches,
                         const BookSlicers& slicers, std::span<const SheetRename> renames = {},
                         std::span<const std::string> link_rids = {}, std::span<const KeptName> link_names = {},
                         std::span<const ListedSheet> listed = {});

// "/docProps/core.xml" (no creator, title or dates) and "/docProps/app.xml".
std::string core_xml();
std::string app_xml();

// The whole file. Only the theme bytes and the default font of the context
// are used; nothing else of a loaded file is carried over.
[[nodiscard]] std::expected<std::string, Error> write_with_context(const Workbook& workbook,
                                                                   const XlsxContext& context);

}  // namespace fmt_xlsx::write

// XlsxContext: what a load keeps for the next save of the same workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_model/run.h"
#include "core_model/theme.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "fmt_ooxml/relationships.h"

namespace fmt_xlsx {

// The result a file stored for a formula with structured references. Tables
// are not read yet, so the program cannot compute such a formula; the save
// writes this result back while the cell holds the same formula text, rather
// than an error the file never had.
struct KeptResult {
  engine_formula::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string formula;  // the cell's formula text as loaded, "=" first
  engine_formula::Value value;
  friend bool operator==(const KeptResult&, const KeptResult&) = default;
};

// A formula that refers into another workbook ("[1]Prices!A1"), which the
// program does not read: the cell holds the result the file stored, and the
// save writes the formula back as read while the cell holds that result.
struct KeptFormula {
  engine_formula::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;  // the "f" element's text as read
  engine_formula::Value value;
  friend bool operator==(const KeptFormula&, const KeptFormula&) = default;
};

// A link to another workbook kept as read: its part (that workbook's cells
// as last seen, "[1]" naming the first link) and its relationships, which
// lead to that workbook.
struct KeptLink {
  std::string content_type;
  std::string data;
  std::vector<fmt_ooxml::Relationship> relationships;
  friend bool operator==(const KeptLink&, const KeptLink&) = default;
};

// A defined name that refers into another workbook, as the file wrote it;
// scoped to a sheet or (none) to the workbook.
struct KeptName {
  std::optional<engine_formula::SheetId> sheet;
  std::string name;
  std::string text;
  std::optional<std::string> comment;
  bool hidden = false;
  friend bool operator==(const KeptName&, const KeptName&) = default;
};

// A sheet's extension-list rules the program cannot read, kept as read
// (each the whole element, namespace declarations its own): x14
// conditional formats other than data bars and x14 validations.
struct KeptExtensions {
  engine_formula::SheetId sheet;
  std::vector<std::string> formats;      // "x14:conditionalFormatting" elements
  std::vector<std::string> validations;  // "x14:dataValidation" elements
  friend bool operator==(const KeptExtensions&, const KeptExtensions&) = default;
};

// A part reached from a kept worksheet element, as read: its bytes and its
// own relationships, internal targets given as the absolute names of other
// kept parts.
struct KeptPart {
  std::string name;  // as read: "/xl/media/image1.jpeg"
  std::string content_type;
  std::string data;
  std::vector<fmt_ooxml::Relationship> relationships;
  friend bool operator==(const KeptPart&, const KeptPart&) = default;
};

// A worksheet element the program cannot edit (a background picture,
// header and footer pictures, OLE objects, form controls), kept as read:
// the element standing on its own, and the relationships of the worksheet
// it names (internal targets as absolute part names).
struct KeptSheetElement {
  engine_formula::SheetId sheet;
  std::string name;  // the element's local name
  std::string xml;
  std::vector<fmt_ooxml::Relationship> relationships;
  friend bool operator==(const KeptSheetElement&, const KeptSheetElement&) = default;
};

// The rich values behind pictures in cells, kept as read: the rich value
// each value-metadata block names ("vm" k is entry k - 1; 0 stands in for a
// block of another type, which no picture names), how many values and
// structures the kept parts hold, and the workbook's relationships to the
// parts (absolute part names, each part in kept_parts with the images it
// reaches).
struct KeptRichData {
  std::vector<std::uint32_t> value_blocks;
  std::optional<std::uint32_t> values;
  std::optional<std::uint32_t> structures;
  std::vector<fmt_ooxml::Relationship> relationships;
  friend bool operator==(const KeptRichData&, const KeptRichData&) = default;
};

// An old macro sheet of a macro-enabled workbook, which the program neither
// shows nor runs, kept as read: its entry in the workbook's sheet list,
// right after the sheet `after` (none: first of all), and its part (in
// kept_parts, with what it reaches).
struct KeptMacroSheet {
  std::optional<engine_formula::SheetId> after;
  std::string name;
  bool hidden = false;
  bool very_hidden = false;
  std::string rel_type;
  std::string part;
  friend bool operator==(const KeptMacroSheet&, const KeptMacroSheet&) = default;
};

// Each item is absent for a workbook that was never loaded from a file.
struct XlsxContext {
  // The theme part exactly as stored in the loaded package; absent when
  // that part has relationships of its own, which a save does not carry.
  std::optional<std::string> theme_bytes;
  // Read from the loaded theme part; absent when it has no colour scheme.
  // A save without theme bytes writes these colours into its theme.
  std::optional<core_model::ColorScheme> color_scheme;
  // The styles part's first font (or the reader's built-in one).
  std::optional<core_model::RunProperties> default_font;
  // Sorted by sheet, row and column.
  std::vector<KeptResult> kept_results;
  // Sorted by sheet, row and column.
  std::vector<KeptFormula> kept_formulas;
  // In the workbook's order of external references.
  std::vector<KeptLink> external_links;
  std::vector<KeptName> external_names;
  // By sheet, one entry for each sheet with any.
  std::vector<KeptExtensions> kept_extensions;
  // In the order read, sheet by sheet.
  std::vector<KeptSheetElement> kept_sheet_elements;
  // Every part the kept elements reach, sorted by name.
  std::vector<KeptPart> kept_parts;
  // The objects other than notes (form controls) of a sheet's legacy
  // drawing that the notes' drawing is written anew over: their shape
  // types and shapes as read, by sheet.
  std::vector<std::pair<engine_formula::SheetId, std::string>> kept_vml_shapes;
  // In the workbook's sheet order.
  std::vector<KeptMacroSheet> macro_sheets;
  // The rich-value parts of pictures in cells (Picture::cell_value).
  std::optional<KeptRichData> rich_data;
  // The kept texts as they were before each removal of a sheet still to be
  // undone, latest last: bringing the sheet back brings them back.
  struct BeforeRemoval {
    engine_formula::SheetId sheet;
    std::vector<KeptResult> kept_results;
    std::vector<KeptFormula> kept_formulas;
    std::vector<KeptName> external_names;
    friend bool operator==(const BeforeRemoval&, const BeforeRemoval&) = default;
  };
  std::vector<BeforeRemoval> before_removals;
  friend bool operator==(const XlsxContext&, const XlsxContext&) = default;
};

// The kept formulas into other workbooks, names into them and the formula
// texts of kept results with the sheet `from` named `to` wherever they refer
// to it (xlfn::rename_sheet), as a sheet rename does to every other formula.
void rename_sheet(XlsxContext& context, std::string_view from, std::string_view to);
// The sheet `removed`, named `name`, is being removed from the tab order
// `order` (names, the removed one still among them): every kept text that
// refers to it has those references made "#REF!", or its 3-D spans
// shrunk (xlfn::break_sheet_refs), as a removal does to every other
// formula; what they were is noted for restore_sheet.
void remove_sheet(XlsxContext& context, engine_formula::SheetId removed, std::string_view name,
                  std::span<const std::string> order);
// The sheet removed last by remove_sheet comes back (its removal undone):
// the kept texts are again what they were before it.
void restore_sheet(XlsxContext& context, engine_formula::SheetId restored);

}  // namespace fmt_xlsx

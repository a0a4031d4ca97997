// Tables (list objects) in XLSX files: the table parts of every worksheet
// read into the workbook's tables and written from them, and structured
// references between the file form (every reference names its table, the
// current row is "#This Row") and the display form the program shows ("@",
// the own table's name left out).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::tables {

using engine_formula::Expr;
using engine_formula::StructRef;

// ---- structured references ----------------------------------------------------------

// Whether the tree holds a structured reference anywhere (array literal
// elements, call arguments, operands).
bool has_structured(const Expr& tree);

// The table name the conversion works for: the table holding the formula.
using RefContext = std::optional<std::string_view>;
using RefMap = std::function<StructRef(RefContext, const StructRef&)>;

// A new tree with every structured reference replaced by `map`'s result;
// everything else copied. A work list, not a recursion per level.
Expr map_structured(const Expr& tree, RefContext context, const RefMap& map);

// The file form: every reference names its table (the context's when it had
// none) and writes "#This Row" out.
StructRef to_file_refs(RefContext context, const StructRef& ref);
// The display form, without the table name when it is the context's (ASCII
// letters compared without case).
StructRef to_display_refs(RefContext context, const StructRef& ref);

// A display formula (leading "=" signs skipped) in file form without "=",
// with the "_xlfn." prefixes files carry; the text unchanged when it does not
// parse.
std::string formula_to_file(std::string_view formula, RefContext context);
// A file formula in display form without "=", white space trimmed and
// "_xlfn." prefixes removed; none when it does not parse.
std::optional<std::string> formula_from_file(std::string_view formula, RefContext context);

// The tables of one sheet by position: which table holds a cell, answered
// from the tables sorted by first row with the running largest last row, so
// a lookup visits only tables whose rows can hold the cell.
class TableIndex {
 public:
  TableIndex() = default;
  explicit TableIndex(std::span<const model_sheet::tables::Table> list);
  const model_sheet::tables::Table* at(std::uint32_t row, std::uint32_t col) const;
  bool empty() const noexcept { return sorted_.empty(); }

 private:
  std::vector<const model_sheet::tables::Table*> sorted_;
  std::vector<std::uint32_t> max_r1_;
  mutable std::size_t last_ = 0;
};

// ---- reading ------------------------------------------------------------------------

// A worksheet of the load: its name, id and part.
struct SheetRef {
  std::string name;
  engine_formula::SheetId id;
  fmt_ooxml::PartName part;
};

// What one table part gave: at most one table and the part's notes (filter
// notes already under their table keys).
struct ParsedTable {
  std::optional<model_sheet::tables::Table> table;
  std::vector<warn::Note> notes;
};

// Reads one table part streaming; Error::Xml ("xml error in {}: {}") when
// it is not well formed. `dxfs` serve the filter's colours.
[[nodiscard]] std::expected<ParsedTable, Error> parse_table(std::string_view bytes, std::string_view part,
                                                            std::span<const model_sheet::DxfStyle> dxfs = {});

// Reads the table parts of every worksheet, repairs ids and column lists,
// installs each sheet's tables and adds the parts read to `consumed`.
[[nodiscard]] std::expected<std::vector<warn::Note>, Error> load(const fmt_ooxml::Package& pkg,
                                                                 model_sheet::Workbook& wb,
                                                                 std::span<const SheetRef> sheets,
                                                                 std::set<fmt_ooxml::PartName>& consumed,
                                                                 std::span<const model_sheet::DxfStyle> dxfs = {});

// ---- writing ------------------------------------------------------------------------

// Numbers the table parts of one save across sheets.
class TableParts {
 public:
  // One part per table of the sheet with its relationship; the ids in order.
  [[nodiscard]] std::expected<std::vector<std::string>, Error> write(
      fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels, const model_sheet::Workbook& wb,
      engine_formula::SheetId sheet);

 private:
  std::uint32_t parts_ = 0;
};

// The text of one table part.
std::string table_xml(const model_sheet::tables::Table& table);

// The worksheet's "tableParts" element; nothing for no ids.
void table_parts_xml(fmt_ooxml::xml::XmlOut& out, std::span<const std::string> ids);

}  // namespace fmt_xlsx::tables

// The workbook's tables into table parts, one per table, numbered across the
// save, with the worksheet's relationships to them and its "tableParts".
#include <string>

#include "fmt_xlsx/filter.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::tables {

using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;
using model_sheet::tables::Table;
using model_sheet::tables::TableColumn;
using model_sheet::tables::TotalsFunction;
namespace tc = model_sheet::tables::totals_cell;

namespace {

// These three strings are identifiers that readers compare character by character, so they must
// not be altered, not even in case.
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kTableRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr std::string_view kTableType = "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";

// The file's spellings for the built-in totals functions. "custom" is not among them, because
// column_xml writes it itself together with the formula.
std::string_view file_name(TotalsFunction f) {
  switch (f) {
    case TotalsFunction::Average: return "average";
    case TotalsFunction::Count: return "count";
    case TotalsFunction::CountNums: return "countNums";
    case TotalsFunction::Max: return "max";
    case TotalsFunction::Min: return "min";
    case TotalsFunction::StdDev: return "stdDev";
    case TotalsFunction::Sum: return "sum";
    case TotalsFunction::Var: return "var";
  }
  return "sum";
}

// Gathers the attributes first, since the start tag must be complete before a formula child can
// follow. The table's name is passed on as the context in which the column's formulas are turned
// into file form.
void column_xml(XmlOut& out, const TableColumn& c, std::string_view table) {
  const std::string id = std::to_string(c.id);
  const std::string name = xml::encode_x_escapes(c.name);
  std::vector<Attr> attrs{{"id", id}, {"name", name}};
  std::string label;
  const tc::Custom* custom = nullptr;
  if (c.totals) {
    if (const auto* f = std::get_if<tc::Function>(&*c.totals)) {
      attrs.push_back({"totalsRowFunction", file_name(f->function)});
    } else if (const auto* l = std::get_if<tc::Label>(&*c.totals)) {
      label = xml::encode_x_escapes(l->text);
      attrs.push_back({"totalsRowLabel", label});
    } else {
      // The remaining kind of total needs two pieces in the file: this attribute and a
      // totalsRowFormula child. The pointer is kept so the child can be written after the start
      // tag.
      custom = std::get_if<tc::Custom>(&*c.totals);
      attrs.push_back({"totalsRowFunction", "custom"});
    }
  }
  // Without a formula there is nothing to nest, so the column is a single empty element.
  if (!c.calculated_formula && !custom) {
    out.empty("tableColumn", attrs);
    return;
  }
  out.start("tableColumn", attrs);
  // The schema fixes the order of the children: calculatedColumnFormula comes before
  // totalsRowFormula.
  if (c.calculated_formula) out.text_el("calculatedColumnFormula", {}, formula_to_file(*c.calculated_formula, table));
  if (custom) out.text_el("totalsRowFormula", {}, formula_to_file(custom->formula, table));
  out.end("tableColumn");
}

}  // namespace

// Builds the whole part as a string and touches no package, so it can be called for a single
// table. The children follow the order the schema demands: autoFilter, tableColumns,
// tableStyleInfo.
std::string table_xml(const Table& t) {
  XmlOut out;
  const std::string id = std::to_string(t.id);
  const std::string ref = a1::range_name(t.r0, t.c0, t.r1, t.c1);
  std::vector<Attr> attrs{{"xmlns", kMainNs}, {"id", id}, {"name", t.name}, {"displayName", t.name}, {"ref", ref}};
  // A missing headerRowCount means one header row, so the attribute is needed only to say there is
  // none.
  if (!t.header_row) attrs.push_back({"headerRowCount", "0"});
  // totalsRowCount defaults to 0, so it is written only for a table that has a totals row.
  // Otherwise totalsRowShown="0" is written, as that attribute defaults to true.
  if (t.totals_row) {
    attrs.push_back({"totalsRowCount", "1"});
  } else {
    attrs.push_back({"totalsRowShown", "0"});
  }
  out.start("table", attrs);
  if (t.auto_filter) write::auto_filter_xml(out, *t.auto_filter, {});
  const std::string count = std::to_string(t.columns.size());
  out.start("tableColumns", {{"count", count}});
  for (const TableColumn& c : t.columns) column_xml(out, c, t.name);
  out.end("tableColumns");
  std::vector<Attr> style;
  // A table without a style leaves out the name, but the four flags are still written, so the look
  // settings survive.
  if (!t.style.empty()) style.push_back({"name", t.style});
  auto flag = [](bool b) { return b ? std::string_view("1") : std::string_view("0"); };
  style.push_back({"showFirstColumn", flag(t.look.first_column)});
  style.push_back({"showLastColumn", flag(t.look.last_column)});
  style.push_back({"showRowStripes", flag(t.look.banded_rows)});
  style.push_back({"showColumnStripes", flag(t.look.banded_columns)});
  out.empty("tableStyleInfo", style);
  out.end("table");
  // finish() is called on the writer as an rvalue, so out must not be used after this.
  return std::move(out).finish();
}

// Returns the relationship ids in the order of the sheet's tables, ready for table_parts_xml. A
// part name that is refused ends the call at once with an error; parts and relationships added
// before it stay in pkg and sheet_rels, so the caller should give up the save.
std::expected<std::vector<std::string>, Error> TableParts::write(fmt_ooxml::Package& pkg,
                                                                  fmt_ooxml::Relationships& sheet_rels,
                                                                  const model_sheet::Workbook& wb,
                                                                  engine_formula::SheetId sheet) {
  std::vector<std::string> ids;
  for (const Table& t : wb.tables(sheet)) {
    // The counter is a member and goes on from sheet to sheet, so one TableParts object has to
    // serve the whole save. If the first sheet has two tables, the next sheet starts at
    // table3.xml; a fresh object would start again at table1.xml.
    const std::uint32_t n = ++parts_;
    const std::string file = "tables/table" + std::to_string(n) + ".xml";
    auto name = fmt_ooxml::PartName::make("/xl/" + file);
    if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
    pkg.insert_part(*name, std::string(kTableType), table_xml(t));
    // The same file is named in two ways: the part name is absolute, "/xl/tables/table3.xml",
    // while the target is relative to the worksheet's folder, "../tables/table3.xml".
    ids.push_back(sheet_rels.add_with_mode(kTableRel, "../" + file, fmt_ooxml::relationships::TargetMode::Internal).id);
  }
  return ids;
}

// Takes the ids from TableParts::write. Without tables nothing is written at all, not even an
// empty element. The r prefix must already be bound on an enclosing element of out.
void table_parts_xml(XmlOut& out, std::span<const std::string> ids) {
  if (ids.empty()) return;
  out.start("tableParts", {{"count", std::to_string(ids.size())}});
  for (const std::string& id : ids) out.empty("tablePart", {{"r:id", id}});
  out.end("tableParts");
}

}  // namespace fmt_xlsx::tables

// The worksheet reader: one forward pass of XML events over a worksheet
// part, writing cells, rows, column runs, sizes, the view, breaks, merges,
// protection, tab colour and outline settings into the workbook model as
// they come. Kept until the end of the part: the view, the breaks, the merge
// references, hyperlinks, the drawing's relationship id, the raw subtrees
// of the rule and extension elements, and what later cells need of shared
// and array formulas. Memory grows with the stored cells only.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codec/xml.h"
#include "core_model/media.h"
#include "engine_formula/ast/expr.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/filter.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx {

using engine_formula::Expr;
using engine_formula::SheetId;
using model_sheet::StyleId;
using model_sheet::Workbook;

// One "hyperlink" element before it is resolved against the sheet's
// relationships: the attributes as read.
struct RawLink {
  std::string ref;
  std::optional<std::string> rid;
  std::optional<std::string> location;
  std::optional<std::string> display;
  std::optional<std::string> tooltip;
  friend bool operator==(const RawLink&, const RawLink&) = default;
};

// A "conditionalFormatting", "dataValidations" or "extLst" element kept for
// the readers of rules, validations and sparklines: its local name and its
// whole text (start tag, content, end tag), checked well-formed, shared and
// never changed.
struct RawSubtree {
  std::string name;
  std::shared_ptr<const std::string> bytes;
};

// What the filter and sort-state reader does for the worksheet reader. The
// sheet reader offers it every tag it does not handle itself and every
// "sortState"/"filterColumn" end tag, and asks it to finish at the end of
// the part. A sheet without one drops its filter elements.
class SheetFilterReader {
 public:
  virtual ~SheetFilterReader() = default;
  // Whether the reader took the tag.
  virtual bool start(std::string_view local, const codec::xml::Event& tag, bool empty) = 0;
  virtual void end(std::string_view local) = 0;
  // Stores what was read; an error ends the load.
  [[nodiscard]] virtual std::expected<void, Error> finish(Workbook& workbook, SheetId sheet,
                                                          std::string_view sheet_name,
                                                          warn::Warnings& warnings) = 0;
};

// One "f" element of a cell.
struct CellFormula {
  std::string formula_type = "normal";
  std::string formula_text;
  std::optional<std::string> ref;
  std::optional<std::uint32_t> si;
};

// One "c" element as assembled by the reader.
struct CellBuf {
  std::string cell_type = "n";
  std::optional<CellFormula> formula;
  std::optional<std::string> value;
  std::optional<std::string> inline_text;
  std::uint64_t format_index = 0;
  // The value-metadata index ("vm"), when the cell has one.
  std::optional<std::uint32_t> vm;
  // Whether the cell has cell metadata ("cm"): its array formula is a
  // dynamic-array formula, one without is a legacy array formula.
  bool cell_metadata = false;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// The ranges of a sheet's array formulas, found by row through a segment
// tree over the grid's rows: a cell is tested against the ranges that cover
// its row only, never against every range.
class ArrayRanges {
 public:
  void add(const engine_formula::CellRect& rect);
  // The first range, in the order added, that holds the cell.
  std::optional<engine_formula::CellRect> first_holding(std::uint32_t row, std::uint32_t col) const;
  bool empty() const noexcept { return ranges_.empty(); }
  std::size_t size() const noexcept { return ranges_.size(); }

 private:
  std::vector<engine_formula::CellRect> ranges_;
  // Node of the tree (1 the root; children 2n, 2n+1) to the ranges, in the
  // order added, that cover the node's rows wholly and its parent's not.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> nodes_;
};

// The reader of one worksheet part. The driver fills the inputs, calls load
// once, and takes links, drawing_rid and ext_subtrees back.
struct SheetLoader {
  SheetLoader(Workbook& workbook_, SheetId sheet_, std::string sheet_name_, std::span<const StyleId> style_ids_,
              std::span<const model_sheet::DxfStyle> dxfs_, std::span<const std::string> shared_strings_,
              warn::Warnings& warnings_, SheetFilterReader* filter_ = nullptr)
      : workbook(workbook_),
        sheet(sheet_),
        sheet_name(std::move(sheet_name_)),
        style_ids(style_ids_),
        dxfs(dxfs_),
        shared_strings(shared_strings_),
        warnings(warnings_),
        filter(filter_) {}

  Workbook& workbook;
  SheetId sheet;
  std::string sheet_name;
  // The styles part's cell formats as StyleIds, by index.
  std::span<const StyleId> style_ids;
  std::span<const model_sheet::DxfStyle> dxfs;
  std::span<const std::string> shared_strings;
  // Each shared string's text value, made on its first cell (Empty until
  // then): the cells of one string share its text instead of copying it.
  std::vector<engine_formula::Value> shared_values;
  warn::Warnings& warnings;
  // Null: filter and sort elements are passed over.
  SheetFilterReader* filter = nullptr;
  // Whether the part is tokenized on a second thread while its cells are
  // written; unset: when the part is large enough to pay for it.
  std::optional<bool> read_ahead;
  // The default font's widest digit in pixels (col_width::digit_width),
  // which a "baseColWidth" counts in.
  std::uint32_t digit_width = 7;
  // The cell errors behind "vm" indexes (rich::value_errors); null for none.
  const std::unordered_map<std::uint32_t, engine_formula::ErrorKind>* value_errors = nullptr;
  // The "vm" indexes of pictures in cells (with their images); null for
  // none. A constant "#VALUE!" cell with such a "vm" is noted in
  // cell_pictures.
  const std::unordered_map<std::uint32_t, core_model::Media>* cell_images = nullptr;
  struct CellPicture {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t vm = 0;
  };
  std::vector<CellPicture> cell_pictures;

  std::vector<RawLink> links;
  std::optional<std::string> drawing_rid;
  // The relationship of the sheet's VML drawing of notes.
  std::optional<std::string> legacy_drawing_rid;
  std::vector<RawSubtree> ext_subtrees;
  // The elements the program keeps as read without editing them (the
  // background picture, header and footer pictures with the header and
  // footer texts that place them, OLE objects, form controls), in file order, and the root's start tag, whose namespace
  // declarations they may use.
  std::vector<RawSubtree> kept_elements;
  std::optional<std::string> root_tag;

  struct Master {
    Expr tree;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    // The master's "legacy, never spills" mark, which its followers share.
    bool legacy = false;
    // Whether the program cannot compute it (a function it does not know,
    // another workbook's cells).
    bool held = false;
  };
  std::unordered_map<std::uint32_t, Master> shared_masters;
  ArrayRanges array_ranges;
  // The stored results of formulas with structured references, in the
  // order read.
  std::vector<KeptResult> kept_results;
  // The formulas that refer into other workbooks, kept as read over their
  // stored results, in the order read.
  std::vector<KeptFormula> kept_formulas;
  // The stored results of formulas the program cannot compute (a function
  // it does not know, another workbook's cells), which the engine holds
  // until it computes them again.
  std::vector<std::pair<engine_formula::CellCoord, engine_formula::Value>> held_results;
  // A held dynamic-array formula's stored spill, filled from its range's
  // cells as they are read: the anchor's held result is the whole array.
  struct HeldSpill {
    engine_formula::CellRect range;
    std::vector<engine_formula::Value> values;  // row by row
  };
  // By the anchor's row and column.
  std::map<std::pair<std::uint32_t, std::uint32_t>, HeldSpill> held_spills;
  // Moves each held spill into held_results as its anchor's array.
  void finish_held_spills();
  // The sheet's tables by position, for the table holding a formula cell,
  // and the lower-cased (A-Z) names of every table of the workbook; null
  // while no table is loaded.
  const tables::TableIndex* table_index = nullptr;
  const std::unordered_set<std::string>* table_names = nullptr;
  // The engine's cells of this sheet, once it has them: each finished
  // cell fetches the index slot of a later one ahead of its write.
  const engine_formula::Sheet* cells_ahead = nullptr;

  // Reads the whole part. On failure the load is abandoned; what was
  // written into the model stays.
  [[nodiscard]] std::expected<void, Error> load(std::string_view bytes, std::string_view part);
  // Adds "sheet" and pushes the note.
  void warn(warn::Note note);
  // The name of the table holding the cell; none outside every table.
  std::optional<std::string_view> table_context(std::uint32_t row, std::uint32_t col) const;
  // Whether every structured reference of the tree names a loaded table
  // (or, without a name, lies in one): then the engine computes it.
  bool tables_resolve(const Expr& tree, std::uint32_t row, std::uint32_t col) const;
  // Style, then formula or constant, of one finished cell.
  [[nodiscard]] std::expected<void, Error> finish_cell(CellBuf& cell);
};

namespace read {

// The file's AutoFilter and sort-state reader behind the worksheet reader's
// seam: tags go to the filter reader, finishing stores what it found.
class SheetFilter final : public SheetFilterReader {
 public:
  // `dxfs`: the styles part's differential formats, in file order.
  explicit SheetFilter(std::vector<model_sheet::DxfStyle> dxfs) : reader_(std::move(dxfs)) {}
  bool start(std::string_view local, const codec::xml::Event& tag, bool empty) override {
    return reader_.start(local, tag, empty);
  }
  void end(std::string_view local) override { reader_.end(local); }
  [[nodiscard]] std::expected<void, Error> finish(Workbook& workbook, SheetId sheet, std::string_view sheet_name,
                                                  warn::Warnings& warnings) override {
    return finish_filter(workbook, sheet, sheet_name, std::move(reader_), warnings);
  }

 private:
  FilterReader reader_;
};

// The "sheetView" attributes into a view: top-left cell, gridlines,
// headings, zoom (100 when absent or 0, else within 10..400).
void read_view_attrs(const codec::xml::Event& tag, model_sheet::SheetView& view);

// A cell's stored value from its type ("t": "str", "b", "e", "s" for a
// shared string's index, else a number) and the text of its "v"; none when
// the text is not a value of that type.
std::optional<engine_formula::Value> cell_value(std::string_view type, std::string_view v,
                                                std::span<const std::string> shared_strings);

// The values a link part cached of the other workbook it names, as sheets
// of the engine that formulas read (Engine::add_external_sheet): "[n]Name"
// for each sheet the part names, n the link's place among the workbook's
// links, counted from 1. A part that caches no workbook's cells (a DDE or
// OLE link), or is not well-formed, adds none: the formulas into it keep
// the results the file stored for them, as do those into sheets past the
// `sheets_left` a workbook's links may add (counted down).
void load_external_book(Workbook& workbook, std::size_t n, std::string_view part, std::string_view part_name,
                        std::span<const std::string> shared_strings, std::size_t& sheets_left);

}  // namespace read

}  // namespace fmt_xlsx

// CalcDocument: the open spreadsheet document that every command handler,
// query, file operation and the undo host work on. It owns the workbook (and
// through it the engine), its file name and the circular reference reported
// last. This header gives the record, its validating accessors, the views of
// cells and sheets, the changed-cell patches and the all-or-nothing batch of
// cell writes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/command/restore.h"
#include "calc_core/document/annotation_queries.h"
#include "calc_core/document/errors.h"
#include "calc_core/document/name_info.h"
#include "calc_core/document/patch.h"
#include "calc_core/document/queries.h"
#include "calc_core/document/region.h"
#include "calc_core/document/views.h"
#include "calc_core/names/names.h"
#include "calc_core/tools/audit.h"
#include "calc_core/tools/datatools.h"
#include "calc_core/tools/go_to.h"
#include "engine_formula/engine/recalc.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::textio {
struct TextImportOptions;
struct CsvOptions;
}  // namespace model_sheet::textio

namespace calc_core {

using engine_formula::RangeRef;
using engine_formula::Recalc;
using model_sheet::Workbook;

// What a successful step gives: the command that undoes it (none when it
// cannot be undone) and what it changed. `view_only` marks a step that
// changed only how a sheet is looked at (its zoom): the undo host keeps no
// entry for it and leaves the saved state as it was.
struct Applied {
  std::optional<CalcCommand> inverse;
  CalcPatch patch;
  bool view_only = false;
};

// One planned cell write: new content (typed input text, or a constant
// stored unchanged) and a new own style id, each optional.
struct WriteContent {
  struct Input {
    std::string text;
  };
  struct Value {
    engine_formula::Value value;
  };
  std::variant<Input, Value> kind;
};
struct Write {
  CellCoord cell;
  std::optional<WriteContent> content;
  std::optional<StyleId> style;
};

// A formula cell with its stored text and own style id.
struct FormulaCell {
  CellCoord cell;
  std::string text;
  StyleId style = 0;
};

// Every formula cell with its computed value; looked up and walked only.
using FormulaValues = std::unordered_map<CellCoord, engine_formula::Value>;

struct OpenedXlsx;
struct CodedOpen;
struct OpenedText;  // text_files.h

class CalcDocument {
 public:
  using Command = CalcCommand;
  using Patch = CalcPatch;
  using Error = CalcError;

  // An empty document: the default workbook, no name, no cycle.
  CalcDocument();
  // The same around a given workbook.
  static CalcDocument from_workbook(Workbook workbook);

  // Made, moved and destroyed in document.cpp, so a unit that holds a
  // document does not instantiate that for everything the workbook owns.
  CalcDocument(CalcDocument&&) noexcept;
  CalcDocument& operator=(CalcDocument&&) noexcept;
  ~CalcDocument();

  Workbook workbook;
  // The file name, used for the suggested save name; none for a new document.
  std::optional<std::string> name;
  // The cells of the circular reference reported last (or met by the
  // calculation of the file it was opened from). Changed only by
  // cycle_text (through a read-only document), by the apply step and by
  // the open.
  mutable std::optional<std::vector<CellCoord>> last_cycle;
  // What the file this document was opened from keeps for its next save
  // (theme bytes, default font); none for a document not read from XLSX.
  std::optional<fmt_xlsx::XlsxContext> xlsx;
  // Whether every table's header cells were brought into line with its
  // column names since the document was made; from then on a command's
  // header check looks only at the tables and header cells it touched.
  bool headers_synced = false;
  // Whether the cells of the patches the document makes are only going to
  // be written as a reply (as the request entry does with them): each view
  // is then held as the bytes it writes (CellViewTexts) rather than as a
  // record. The JSON of a patch is the same either way.
  bool text_patches = false;

  // ---- validation of what a command names -------------------------------------
  // The id back when the engine holds the sheet live; else UnknownSheet.
  [[nodiscard]] std::expected<SheetId, CalcError> sheet(SheetId sheet) const;
  // The rectangle r0..r1 x c0..c1 (inclusive, corners never swapped):
  // UnknownSheet first, then InvalidRange past the grid or with corners out
  // of order, then TooLarge beyond 4,194,304 cells.
  [[nodiscard]] std::expected<RangeRef, CalcError> range(SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                                         std::uint32_t r1, std::uint32_t c1) const;
  // Every formula cell: sheets in the engine's order, cells of a sheet in no
  // defined order.
  std::vector<FormulaCell> formulas() const;

  // ---- views ---------------------------------------------------------------------
  // The view of one cell; a sheet that does not exist views as empty cells.
  CellView cell_view(const CellCoord& cell) const;
  // The changed-cell rule: one group per sheet in ascending id, each cell
  // once in ascending (row, col); coordinates in any order, repeats allowed.
  // Cells on `except_sheet` are left out.
  std::vector<SheetCells> cells_patch(std::span<const CellCoord> cells,
                                      std::optional<SheetId> except_sheet = std::nullopt) const;
  // The same for (row, col) pairs of restore entries on one sheet.
  std::vector<SheetCells> cells_patch(SheetId sheet, std::span<const RestoredCell> entries) const;
  // A patch of the given cells joined with the cells the recalculation
  // changed, and the message of its circular reference.
  CalcPatch content_patch(std::span<const CellCoord> cells, const Recalc& recalc) const;
  CalcPatch content_patch(SheetId sheet, std::span<const RestoredCell> entries, const Recalc& recalc) const;
  // The message naming the cycle's first cell (sheet-qualified when the
  // workbook has several sheets); stores the cycle as last_cycle. None, and
  // last_cycle untouched, for an absent or empty cycle.
  std::optional<std::string> cycle_text(const std::optional<std::vector<CellCoord>>& cycle) const;

  // ---- sheets ------------------------------------------------------------------------
  // One SheetInfo per live sheet, in tab order.
  std::vector<SheetInfo> sheet_infos() const;
  // The views of one sheet's slicers, in their order; a slicer whose cache
  // is missing has none.
  std::vector<SlicerView> slicer_views(std::span<const model_sheet::slicer::Slicer> slicers) const;
  // Every formula cell with its current value (taken before a sheet-level
  // change, handed to sheets_patch after it).
  FormulaValues formula_values() const;
  // The sheet list, and the formula cells whose value differs from `before`.
  CalcPatch sheets_patch(const FormulaValues& before) const;
  // The sheet list alone.
  CalcPatch sheets_only_patch() const;

  // The calculation options and whether manual mode holds cells that wait
  // for calculation.
  calc_tools::CalcState calc_state() const;

  // ---- names ------------------------------------------------------------------------
  // Every defined name in the workbook's order, paired by position with the
  // engine's entries; `range` resolved on the name's own sheet, or on the
  // first sheet of the tab order for a workbook-level name.
  std::vector<NameInfo> name_infos() const;
  // The Name Manager's rows: name_infos with each name's value previewed,
  // worked out as if the formula stood in A1 of the name's sheet, or of
  // `sheet` for a workbook-level name. UnknownSheet for an unknown sheet.
  [[nodiscard]] std::expected<std::vector<names::NameRow>, CalcError> name_rows(SheetId sheet) const;
  // The name the name box shows for exactly `rect` on `sheet`: a name that
  // is not hidden and refers to that rectangle, names of the sheet's own
  // scope first, then workbook-level ones, each in list order; none when no
  // name fits. UnknownSheet for an unknown sheet.
  [[nodiscard]] std::expected<std::optional<std::string>, CalcError> name_at(SheetId sheet, const Rect& rect) const;

  // ---- auditing (audit.cpp) -----------------------------------------------------------
  // The cells and ranges the cell's formula refers to directly, on their own
  // sheets, in the engine's order; empty for a cell without a formula.
  [[nodiscard]] std::expected<std::vector<SheetRect>, CalcError> precedents(SheetId sheet, std::uint32_t row,
                                                                          std::uint32_t col) const;
  // The cells whose formulas refer directly to the cell, as one-cell
  // rectangles ordered by sheet, row and column.
  [[nodiscard]] std::expected<std::vector<SheetRect>, CalcError> dependents(SheetId sheet, std::uint32_t row,
                                                                          std::uint32_t col) const;
  // The stored cells of the sheet that break one of `rules` (their order is
  // of no account), at most one issue a cell, in row and column order: a
  // constant only by numberAsText; a formula by errorValue, then
  // inconsistentFormula, unlockedFormula and emptyCellRefs, the first that
  // flags it deciding. UnknownSheet for an unknown sheet.
  [[nodiscard]] std::expected<std::vector<audit::ErrorIssue>, CalcError> error_checks(
      SheetId sheet, std::span<const audit::ErrorRule> rules) const;
  // Evaluate Formula: the steps of the cell's formula in the order of
  // evaluation, each on the text of the formula with the steps before it
  // written as their values, its part's span in UTF-16 units. A part whose
  // value has more than 65,536 elements keeps its text in later steps. A
  // constant or empty cell gives no formula and no steps, only its value.
  // UnknownSheet for an unknown sheet.
  [[nodiscard]] std::expected<audit::Evaluation, CalcError> evaluate_steps(SheetId sheet, std::uint32_t row,
                                                                         std::uint32_t col) const;
  // One watch-window row per cell, in the given order: the value as the
  // cell shows it, the name that covers exactly that cell, the formula as
  // edited; "#REF!" and nothing else for a sheet that is gone.
  std::vector<audit::WatchItem> watch_cells(std::span<const audit::WatchCell> cells) const;
  // Go To Special: the rectangles that cover the cells of `kind` in the
  // selection (with a single selected cell: the used part of the sheet,
  // nothing at all on an empty sheet), sorted by top row and left column.
  // UnknownSheet; InvalidRange past the limits of the search (4,000,000
  // cells tested, 100,000 cells traced, 10,000 rectangles).
  [[nodiscard]] std::expected<std::vector<Rect>, CalcError> go_to_special(SheetId sheet, const Rect& range,
                                                                        std::uint32_t row, std::uint32_t col,
                                                                        go_to::GoToKind kind,
                                                                        const go_to::GoToTypes& types,
                                                                        bool all_levels) const;

  // ---- queries (nothing here goes through the undo host) ----------------------------
  // The cells whose input or shown text contains the query (equals it with
  // `whole_cell`), compared lower-cased unless `match_case`: the given sheet
  // (UnknownSheet when it does not exist, even for an empty query) or every
  // sheet in tab order, each row by row, left to right. Stored constants,
  // formulas and the cells of spilled results are searched; an empty query
  // finds nothing.
  [[nodiscard]] std::expected<std::vector<FoundCell>, CalcError> find_cells(std::optional<SheetId> sheet,
                                                                          std::string_view query, bool match_case,
                                                                          bool whole_cell) const;
  // ---- annotations (annotations.cpp) ------------------------------------------------
  // The @mentions of a comment text among the workbook's persons and every
  // thread's and reply's author (first of each name), keeping the ids of
  // `previous` mentions found again at the same place for the same person.
  std::vector<model_sheet::annotations::Mention> mentions_in(
      std::string_view text, std::span<const model_sheet::annotations::Mention> previous) const;
  // The notes, threads and hyperlinks of a range and the links of its
  // HYPERLINK formulas. UnknownSheet; InvalidRange for corners out of order
  // or off the grid (any size is accepted).
  [[nodiscard]] std::expected<CellAnnotations, CalcError> cell_annotations(SheetId sheet, std::uint32_t r0,
                                                                           std::uint32_t c0, std::uint32_t r1,
                                                                           std::uint32_t c1) const;
  // The threads of one sheet (UnknownSheet when it does not exist), or of
  // every sheet in tab order that has one.
  [[nodiscard]] std::expected<std::vector<SheetThreads>, CalcError> all_comments(std::optional<SheetId> sheet) const;
  // The (row, col) of the cells in the range that carry a note or a thread,
  // ascending, each once.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> annotated_cells(const RangeRef& range) const;

  // The last used row and column of the sheet; none for an empty sheet.
  [[nodiscard]] std::expected<std::optional<engine_formula::UsedRange>, CalcError> used_range(SheetId sheet) const;
  // Stores the front end's scroll position in the sheet's view before a
  // save: pane row and column always, top row and left column only while
  // nothing is frozen. No undo step; a refused view changes nothing.
  [[nodiscard]] std::expected<void, CalcError> set_scroll(const SheetScroll& scroll);
  // The workbook-level state; `revision` is left 0 for the request layer.
  WorkbookInfo info() const;
  // Everything the grid needs to paint one rectangle of a sheet. Fails only
  // by the checks of `range`, before the sheet is read.
  [[nodiscard]] std::expected<RegionSnapshot, CalcError> snapshot(SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                                                  std::uint32_t r1, std::uint32_t c1) const;
  // The conditional formats of the rectangle's cells in (row, column) order,
  // one per cell with a visible effect (none on a sheet without rules).
  std::vector<CellCf> region_cf(SheetId sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                                std::uint32_t c1) const;
  // The same snapshot holding no views, only its block: writing it writes
  // each cell's view as the block's cells are walked (see SnapshotCells). The
  // document must not change before it is written.
  [[nodiscard]] std::expected<RegionSnapshot, CalcError> snapshot_to_write(SheetId sheet, std::uint32_t r0,
                                                                           std::uint32_t c0, std::uint32_t r1,
                                                                           std::uint32_t c1) const;
  // The distinct shown values of one column of the sheet's AutoFilter.
  [[nodiscard]] std::expected<std::vector<model_sheet::FilterValue>, CalcError> filter_values(SheetId sheet,
                                                                                            std::uint32_t col) const;
  // For each column (ascending, each once; at most kWideTextColumns), the
  // shown texts of its stored cells, spilled ones included, that are
  // likeliest to be the widest when drawn: non-empty, not wrapped, ranked by
  // an estimate of their drawn width, at most kWideTextsPerColumn each, so
  // that the page measures a few texts per column whatever the rows. A
  // column without such a text is left out.
  static constexpr std::size_t kWideTextColumns = 16384;
  static constexpr std::size_t kWideTextsPerColumn = 8;
  [[nodiscard]] std::expected<std::vector<ColumnTexts>, CalcError> widest_texts(SheetId sheet,
                                                                                std::span<const std::uint32_t> cols) const;

  // ---- goal seek (goal_seek.cpp) ---------------------------------------------------
  // The number that, put in the changing cell, makes the set cell's formula
  // meet `target` within 0.001 (at most 116 evaluations, also in manual
  // mode). The changing cell gets back its content and style whatever the
  // outcome; nothing else but what recalculation derives changes.
  // UnknownSheet; GoalSeek for a set cell without a formula or a changing
  // cell without a number (both before any trial).
  [[nodiscard]] std::expected<GoalSeekResult, CalcError> goal_seek(SheetId sheet, std::uint32_t set_row,
                                                                   std::uint32_t set_col, double target,
                                                                   std::uint32_t changing_row,
                                                                   std::uint32_t changing_col);

  // ---- workbook files (files.cpp) ----------------------------------------------------
  // A new document from XLSX bytes, named `name` and keeping the file's
  // context, with the reader's warnings as texts and in coded form. A file
  // that cannot be read is ReadXlsx; nothing else is built or touched.
  [[nodiscard]] static std::expected<OpenedXlsx, CalcError> read_xlsx(std::string_view bytes, std::string_view name);
  // The same without the rendered texts.
  [[nodiscard]] static std::expected<CodedOpen, CalcError> open_xlsx_coded(std::string_view bytes,
                                                                          std::string_view name);
  // The workbook as XLSX bytes, with the kept context or the writer's
  // defaults; WriteXlsx when the writer fails. Marks nothing saved.
  [[nodiscard]] std::expected<std::string, CalcError> save_xlsx() const;
  // The file name offered for an XLSX save: a name ending in ".xlsx" (any
  // ASCII case) as it is, else its stem before the last "." with ".xlsx",
  // "Untitled.xlsx" without a name or with an empty one.
  [[nodiscard]] std::string suggested_name() const;

  // ---- text files (text_files.cpp) --------------------------------------------------
  // A new document from decoded text: one sheet named after the file (its
  // stem without [ ] * ? / \ :, at most 31 characters; a name the workbook
  // refuses keeps the default), the records imported from A1 in one batch,
  // `name` as the document's name. Fails with the first cell write's error.
  [[nodiscard]] static std::expected<OpenedText, CalcError> open_text(
      std::string_view text, std::string_view name, const model_sheet::textio::TextImportOptions& options);
  // The sheet as CSV bytes; UnknownSheet when there is no such sheet.
  [[nodiscard]] std::expected<std::string, CalcError> save_csv(SheetId sheet,
                                                               const model_sheet::textio::CsvOptions& options) const;

  // ---- edits -------------------------------------------------------------------------
  // Carries out one command for the undo host: what undoes it and what
  // changed, or the error of the step that failed. A failure anywhere on
  // the way leaves the document as it was. `replay` (undo and redo, which
  // restore states the user already had) skips the protection gate.
  [[nodiscard]] std::expected<Applied, CalcError> apply(const CalcCommand& command);
  [[nodiscard]] std::expected<Applied, CalcError> apply(const CalcCommand& command, bool replay);
  // Whether a step changed nothing at all: its inverse is the empty
  // compound and its patch is empty. The undo host then keeps no entry and
  // raises no revision (an edit that changes nothing is no edit).
  [[nodiscard]] static bool changed_nothing(const Applied& applied) noexcept;
  // Whether a step changed only the view (see Applied::view_only).
  [[nodiscard]] static bool view_only(const Applied& applied) noexcept { return applied.view_only; }
  // The undo of two steps as one, `later` undone first: a compound of the
  // two inverses, allocated before either moves, so that running out of
  // memory leaves both as they were.
  [[nodiscard]] static CalcCommand join_undo(CalcCommand& later, CalcCommand& earlier);

  // ---- writes ------------------------------------------------------------------------
  // Applies the writes as one batch, all or nothing: every coordinate and
  // style id is checked before any change; a failing write rolls every
  // written cell back to its input and own style before the batch. The
  // inverse restores those (one restoreCells per sheet, ascending; a
  // compound unless there is exactly one); the patch lists the written and
  // the recalculated cells with the circular-reference message.
  [[nodiscard]] std::expected<Applied, CalcError> write_cells(std::vector<Write> writes);
  // The same for writes to one sheet whose before-states the caller has
  // read already (a plan that walked the cells): `before` holds each
  // written cell once, in the order first written, with its input text and
  // own style, as the plain form would record them.
  [[nodiscard]] std::expected<Applied, CalcError> write_cells(std::vector<Write> writes, SheetId sheet,
                                                              std::vector<RestoredCell> before);

 private:
  CalcPatch cells_only_patch(std::vector<CellCoord> cells, const Recalc& recalc) const;
};

// The result of opening an XLSX file.
struct OpenedXlsx {
  CalcDocument document;
  std::vector<std::string> texts;
  std::vector<fmt_xlsx::warn::ReaderWarning> warnings;
};
struct CodedOpen {
  CalcDocument document;
  std::vector<fmt_xlsx::warn::ReaderWarning> warnings;
};

}  // namespace calc_core

// The one fan-out of sheet-wide edits over every kind of sheet data: each
// kind (cell styles, lines, merges, panes, filters, rules, charts, ...) has a
// row of hooks in one table, called in the table's order by the structural
// edits and cell shifts (guard, prepare, move, finish), sheet renaming,
// duplication and removal, sorting, and the snapshot's reading and writing.
// A kind whose records do not exist yet has hooks that do nothing (or, for
// the snapshot, carry its records through unchanged); a feature area plugs
// in by filling its own row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/picture/pixels.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet {

class Workbook;
using engine_formula::CellCoord;
using engine_formula::CellRect;
using engine_formula::CellShift;
using engine_formula::SheetId;

namespace snapshot {
struct WorkbookSnapshot;
struct SheetSnapshot;
}  // namespace snapshot

// A picture that keeps its size (or its place) on screen through an edit:
// its index in the sheet's list and its pixel rectangle before the edit.
struct PictureRect {
  std::size_t picture = 0;
  double x = 0, y = 0, width = 0, height = 0;
};

// What the kinds note before an edit moves anything, for use after it.
struct ObjectEditMemo {
  // Cells whose formulas a kind rewrote while the old layout was known
  // (references to table columns about to be deleted), at their places
  // before the edit.
  std::vector<CellCoord> rewritten;
  // Pictures to anchor again from their rectangles once every anchor moved.
  std::vector<PictureRect> picture_rects;
  // The sheet's layout before a single whole-line edit (the rectangles above
  // were taken from it) and that edit: the layout after it is this one
  // shifted, since the edit moves line records and resizes none. When more
  // than one edit is prepared on the same memo, the layout is dropped
  // (spoilt) and the op stays the first edit's.
  std::optional<picture::SheetPixels> picture_layout;
  std::optional<engine_formula::StructuralOp> picture_layout_op;
  bool picture_layout_spoilt = false;
};

// When a kind takes its records from a snapshot being loaded: before any
// sheet's cells are entered (so that formulas find them on first entry), or
// after every sheet's cells and the load's calculation.
enum class LoadStage : std::uint8_t { BeforeCells, AfterCells };

// What the kinds report back from one fan-out.
struct ObjectEditReport {
  // Cells whose shown content changed beside the engine's own recalculation
  // (header cells a table wrote, ...), in the order reported.
  std::vector<CellCoord> changed;
  // Sheets whose charts, pivots or other derived objects changed.
  std::vector<SheetId> touched_sheets;
};

// The lines a sort moved: rows, or columns when `columns`. Each pair is
// (source, destination); hidden lines stay, so the lines that move need not
// be contiguous. `lo`..`hi` is the span across the lines (columns of a row
// sort, rows of a column sort) that moved with them.
struct LineMoves {
  bool columns = false;
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> moves;
};

struct SheetObjectKind {
  std::string_view name;
  // Refuses a line edit or cell shift on `sheet` before anything changes
  // (a line edit that cuts a pivot table; a cell shift that splits a merged
  // area or whose moving cells meet a table, the AutoFilter or a pivot
  // table). Called only for edits that move something.
  std::expected<void, Error> (*guard)(const Workbook& wb, SheetId sheet, const CellShift& shift);
  // Before the engine moves the cells: notes in `memo` what the kind needs
  // after the edit, or rewrites what needs the old layout.
  void (*prepare)(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditMemo& memo);
  // Moves the kind's records with a row or column edit (a band-less shift)
  // or a cell shift on `sheet`, and rewrites references to that sheet held
  // by the kind's records on other sheets.
  void (*shift)(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport& report);
  // A sheet was renamed from `old_name` to `new_name`; with `only` just the
  // records of that sheet are rewritten (a duplicate being named).
  void (*rename_sheet)(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                       std::string_view new_name, ObjectEditReport& report);
  // `to` was made a copy of `from` (its SheetData copied whole): the kind
  // gives the copies new ids where ids must be unique in the workbook.
  void (*copy_sheet)(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report);
  // The sheet `removed`, whose lower-cased name is `lower_name`, is being
  // removed: references to it in the kind's records become "#REF!".
  void (*break_refs)(Workbook& wb, SheetId removed, std::string_view lower_name,
                     ObjectEditReport& report);
  // Lines of `sheet` were sorted: each move's destination line now holds
  // what its source line held, across the cross span of the moves.
  void (*permute_rows)(Workbook& wb, SheetId sheet, const LineMoves& moves,
                       ObjectEditReport& report);
  // After every kind's shift hook ran: finishes from the notes of prepare
  // (pictures laid out again from their rectangles).
  void (*finish)(Workbook& wb, SheetId sheet, const CellShift& shift, const ObjectEditMemo& memo,
                 ObjectEditReport& report);

  // Snapshot: the kind's records of one sheet into its snapshot sheet, and
  // its workbook-wide records (persons, caches, table styles).
  void (*save_sheet)(const Workbook& wb, SheetId sheet, snapshot::SheetSnapshot& out);
  void (*save_workbook)(const Workbook& wb, snapshot::WorkbookSnapshot& out);
  // Takes the kind's records (workbook-wide, and of each sheet: sheet i of
  // the snapshot has the id ids[i]) into the new workbook at `load_stage`,
  // checking them; a refusal fails the load.
  std::expected<void, Error> (*load)(Workbook& wb, const snapshot::WorkbookSnapshot& snap,
                                     std::span<const SheetId> ids);
  LoadStage load_stage = LoadStage::BeforeCells;
};

// Every kind, in the fixed order of the fan-out: cell styles, rows and
// columns, merged areas, frozen panes, filter and sort state, rules, charts,
// sparklines, annotations, pivots, page breaks, pictures, slicers, tables.
std::span<const SheetObjectKind> sheet_object_kinds() noexcept;

// The fan-out: each kind's hook in table order.
namespace sheet_objects {

// The first refusal in table order; none when every kind allows the edit.
// `skip_tables` leaves out the tables' guard, for a caller that checked the
// tables itself.
[[nodiscard]] std::expected<void, Error> guard(const Workbook& wb, SheetId sheet,
                                               const CellShift& shift, bool skip_tables = false);
void prepare(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditMemo& memo);
void shift(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport& report);
// Every kind's shift for many blocks of whole lines: the kinds that hold a
// record per cell or per line (cell styles, rows and columns) move in one
// pass, the others take the single edits from the last block up.
void shift_lines(Workbook& wb, SheetId sheet, const engine_formula::LineEdits& lines,
                 ObjectEditReport& report);
void rename_sheet(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                  std::string_view new_name, ObjectEditReport& report);
void copy_sheet(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report);
void break_refs(Workbook& wb, SheetId removed, std::string_view lower_name,
                ObjectEditReport& report);
void permute_rows(Workbook& wb, SheetId sheet, const LineMoves& moves, ObjectEditReport& report);
void finish(Workbook& wb, SheetId sheet, const CellShift& shift, const ObjectEditMemo& memo,
            ObjectEditReport& report);
void save_sheet(const Workbook& wb, SheetId sheet, snapshot::SheetSnapshot& out);
void save_workbook(const Workbook& wb, snapshot::WorkbookSnapshot& out);
// The kinds of that stage, in table order; the first refusal ends the load.
[[nodiscard]] std::expected<void, Error> load(Workbook& wb, const snapshot::WorkbookSnapshot& snap,
                                              std::span<const SheetId> ids, LoadStage stage);

}  // namespace sheet_objects
}  // namespace model_sheet

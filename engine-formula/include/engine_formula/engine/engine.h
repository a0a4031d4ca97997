// Engine: every cell of a workbook as the calculation engine sees it (sheets
// with their contents, computed values, spills and hidden rows), the
// dependency graph and the function registry, cell input, recalculation with
// spills, manual mode and batches, and the engine as the evaluator's
// CellProvider. Defined names, sheet operations, structural edits and table
// definitions extend it (names.cpp, sheets.cpp, structural.cpp, tables.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine_formula/engine/cell_content.h"
#include "engine_formula/engine/engine_error.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/engine/line_stamps.h"
#include "engine_formula/engine/names.h"
#include "engine_formula/engine/recalc.h"
#include "engine_formula/engine/sheet.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/pivot.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/graph/dependency_graph.h"
#include "engine_formula/ast/table_def.h"
#include "engine_formula/parser/structural.h"
#include "engine_formula/parser/transform.h"

namespace engine_formula {

namespace engine {
struct LookupNotes;
struct ColumnViews;
}  // namespace engine

// A sheet that was added or duplicated, and the cells whose values changed
// because it appeared (formulas that waited for its name, 3-D spans that now
// cover it).
struct SheetAdded {
  SheetId sheet;
  Recalc recalc;
};

// A renamed sheet: the formula cells whose text changed, ascending, and the
// cells whose values changed (formulas that waited for the new name).
struct SheetRenamed {
  std::vector<CellCoord> rewritten;
  Recalc recalc;
};

class Engine final : public CellProvider {
 public:
  // An engine over the built-in functions.
  Engine();
  // One sheet "Sheet1" (SheetId 0), nothing stored, automatic mode, no batch.
  explicit Engine(FunctionRegistry registry);
  static Engine with_registry(FunctionRegistry registry) { return Engine(std::move(registry)); }

  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() override;

  // ---- cell input -----------------------------------------------------------
  // Checks the cell (UnknownSheet, OutOfRange), parses the text (Parse) and
  // stores the result; on failure nothing changes.
  [[nodiscard]] std::expected<Recalc, EngineError> set_input(const CellCoord& cell,
                                                             std::string_view text);
  // Stores the content (normalised: arrays to their top-left element, a
  // non-finite number to "#NUM!", Spilled to Empty) and recalculates, or
  // defers to the open batch. Clearing a spilled cell does nothing.
  [[nodiscard]] std::expected<Recalc, EngineError> set_content(const CellCoord& cell,
                                                               CellContent content);
  [[nodiscard]] std::expected<Recalc, EngineError> clear(const CellCoord& cell) {
    return set_content(cell, CellContent::empty());
  }
  // Clears every cell stored in the rectangle of the sheet in one pass over
  // its storage, inside the open batch: the same as clearing each of them
  // there, for a block of millions of constants (the rows a command leaves
  // over). False, changing nothing, outside a batch, for an unknown sheet
  // or a rectangle off the grid, on a sheet with spills, or when a cell
  // there holds a formula.
  [[nodiscard]] bool clear_constants_in(SheetId sheet, const CellRect& rect);
  // Moving constants between a sheet's cells in place, inside the open
  // batch (lines that change places): every payload that moves is first
  // taken out of its entry, then handed to its new cell, and each entry
  // left without one is erased. An entry keeps its own key throughout, and
  // where both the old and the new cell are stored nothing is copied,
  // freed or looked up. Between the first take and the last landing the
  // sheet's values are not read (formulas written meanwhile through
  // set_content are computed when the batch ends), every taken entry is
  // landed on or vacated, and no constant lands on a formula's entry. The
  // batch lists each landed and vacated cell while formulas exist, so the
  // formulas that read them are computed again through the graph.
  // Whether the sheet's cells may move so: a batch is open and the sheet
  // is a live one without spills.
  bool moves_constants(SheetId sheet) const noexcept;
  // Every constant landed or vacated from here to the batch's end inside
  // `area` of the sheet: the batch lists the formulas that read the area
  // once, now, instead of each such cell as it is written (millions of
  // moved cells, a few formulas reading them). In manual mode the cells
  // are still listed one by one, as they wait for the calculation.
  void moves_within(SheetId sheet, const CellRect& area);
  // The stored constant `stored` (the sheet's own entry, as find_content
  // gave it) taken out of its entry, which stays, empty, until a constant
  // lands on it or it is vacated.
  CellContent take_constant(const CellContent& stored) noexcept;
  // The constant lands on its new cell: into `entry`, the cell's own entry
  // emptied by take_constant, or, with none, into an entry made for it.
  // Where it is stored now.
  const CellContent* land_constant(const CellCoord& cell, const CellContent* entry, CellContent content);
  // The cell's emptied entry goes.
  void vacate(const CellCoord& cell);

  // ---- reading (nothing changes; unknown sheets read as empty) ------------
  const CellContent& content(const CellCoord& cell) const;
  // A constant, the computed value of a formula or spilled cell, else Empty.
  const Value& value(const CellCoord& cell) const override;
  // The stored text of a formula cell (printed again for a formula that
  // shares its program: a copy, not a view).
  std::optional<std::string> formula_text(const CellCoord& cell) const;
  // Every stored entry of the sheet, Spilled included, in no defined order.
  std::vector<std::pair<CellCoord, const CellContent*>> cells(SheetId sheet) const;
  // The first live sheet whose name equals `name` case-insensitively.
  std::optional<SheetId> sheet_id(std::string_view name) const override;
  // None for an unknown or removed sheet.
  std::optional<std::string_view> sheet_name(SheetId sheet) const;
  std::optional<std::size_t> sheet_position(SheetId sheet) const;
  // The sheet record (removed ones included); null past the end.
  const Sheet* sheet(SheetId id) const noexcept;
  std::span<const Sheet> sheets() const noexcept { return sheets_; }
  std::span<const SheetId> sheet_order() const noexcept { return sheet_order_; }
  const DependencyGraph& graph() const noexcept { return graph_; }
  const FunctionRegistry& registry() const noexcept { return *registry_; }
  // The precedents of a formula cell as ranges, and the formulas that read a
  // cell directly, ascending.
  std::vector<RangeRef> precedents(const CellCoord& cell) const { return graph_.precedents(cell); }
  std::vector<CellCoord> dependents(const CellCoord& cell) const {
    return graph_.direct_dependents(cell);
  }
  bool is_volatile_cell(const CellCoord& cell) const { return volatile_.contains(cell); }

  // ---- calculation controls -------------------------------------------------
  // Calculates the pending cells with their dependents and the volatile cells.
  Recalc calculate_now();
  // Calculates the pending and volatile cells of one sheet; the rest stays
  // pending.
  Recalc calculate_sheet(SheetId sheet);
  // Recomputes every formula, whatever the mode.
  Recalc recalc_all();
  // Outside a batch: gives formula cells results that a file stored for
  // them and the engine cannot compute (a call of a function it does not
  // have). Each cell shows its result until its formula or a precedent
  // changes; a full recalculation, a sheet's calculation and the volatile
  // formulas' runs pass it by. The formulas that read the cells are
  // computed again at once (in automatic mode). An array result of a
  // formula that is not legacy is laid out as its spill (or gives #SPILL!
  // where it does not fit). A cell without a formula, or with a spill, is
  // passed by.
  Recalc hold_results(std::vector<std::pair<CellCoord, Value>> results);
  // The circular chain recalculating these cells would meet; changes nothing.
  std::optional<std::vector<CellCoord>> cycle_through(std::span<const CellCoord> cells) const;
  // Switching from manual to automatic calculates the pending cells.
  Recalc set_manual(bool manual);
  bool is_manual() const noexcept { return manual_; }
  // Cells edited in manual mode and not calculated since, ascending.
  std::vector<CellCoord> pending() const;
  // Batches do not nest: the first end closes the batch.
  void begin_batch();
  // A hint before storing about `cells` cells in the sheet (a file's cell
  // count): the sheet makes room once instead of growing as they come.
  // Changes no content; an unknown sheet is ignored.
  void reserve_cells(SheetId sheet, std::size_t cells);
  // The same for a load that knows more: about `cells` cells of the sheet,
  // of which about `formulas` are formulas. The sheet and the open batch's
  // list make room once (the dependency graph will, for the formulas, once
  // it can reserve). Changes no content; an unknown sheet is ignored, and a
  // count past any real sheet's is taken as a mistaken hint (storing still
  // grows as cells come).
  void reserve_load(SheetId sheet, std::size_t cells, std::size_t formulas);
  // A hint inside a batch about to make about `writes` more cell writes:
  // the batch's list of written cells makes room once instead of doubling
  // as they come (each step copies the list into fresh memory). Changes no
  // content; outside a batch it does nothing.
  void reserve_batch(std::size_t writes);
  Recalc end_batch();
  bool in_batch() const noexcept { return batch_.has_value(); }

  // Off (the default): formulas of the simplest shapes are computed without
  // the tree walk and schedules come from the order kept between
  // recalculations. On: every formula goes through the general evaluator and
  // every schedule is built afresh; results, order and errors are the same,
  // which is what checking the two against each other relies on.
  void set_general_paths(bool on) noexcept {
    general_paths_ = on;
    graph_.set_keep_order(!on);
  }

  // ---- spills -----------------------------------------------------------------
  // The anchor's record, laid or blocked.
  std::optional<Spill> spill(const CellCoord& anchor) const;
  // Every record of the sheet, ascending by anchor.
  std::vector<std::pair<CellCoord, Spill>> spills(SheetId sheet) const;
  // The area of a laid spill.
  std::optional<RangeRef> spill_range(const CellCoord& anchor) const;
  // The anchor of a Spilled cell (none for the anchor itself).
  std::optional<CellCoord> spill_anchor(const CellCoord& cell) const;

  // ---- row visibility and pivot data ---------------------------------------
  // Stores the row's state (none: visible); a real change recalculates every
  // formula that reads row visibility, or marks the open batch.
  [[nodiscard]] std::expected<Recalc, EngineError> set_row_hidden(
      SheetId sheet, std::uint32_t row, std::optional<RowHidden> state);
  // The same for every row of first..last in one pass over the sheet's
  // records (a filter hides or shows long runs of rows at once); one
  // recalculation, or one mark of the open batch, when any row changed.
  [[nodiscard]] std::expected<Recalc, EngineError> set_rows_hidden(
      SheetId sheet, std::uint32_t first, std::uint32_t last, std::optional<RowHidden> state);
  // Every formula cell whose formula reads row visibility, sheet by sheet.
  std::vector<CellCoord> row_visibility_cells() const;
  // Replaces the sheet's pivot tables (an empty list removes them); nothing
  // is recalculated.
  void set_pivot_data(SheetId sheet, std::vector<PivotData> pivots);

  // ---- defined names ----------------------------------------------------------
  // The list in the callers' order; every entry carries its stable id.
  std::span<const NameEntry> names() const noexcept { return names_; }
  // The entry's current position, none once it is deleted.
  std::optional<std::size_t> name_position(NameId id) const;
  // The first entry with that scope and an equal name.
  const NameEntry* find_name(std::string_view name, const NameScope& scope) const;
  // Defines a name at `position` (at the end when past it). Fails with
  // InvalidName, UnknownSheet, NameExists or Parse, changing nothing.
  [[nodiscard]] std::expected<Recalc, EngineError> insert_name(std::size_t position,
                                                               std::string_view name,
                                                               const NameScope& scope,
                                                               std::string_view formula);
  // Changes one entry in place; it keeps its position and its id.
  [[nodiscard]] std::expected<Recalc, EngineError> update_name(
      std::string_view old_name, const NameScope& old_scope, std::string_view new_name,
      const NameScope& new_scope, std::string_view formula);
  [[nodiscard]] std::expected<Recalc, EngineError> remove_name(std::string_view name,
                                                               const NameScope& scope);
  // Replaces the whole list (duplicates kept, the first wins in lookups);
  // every new entry gets a new id.
  [[nodiscard]] std::expected<Recalc, EngineError> replace_names(
      std::span<const NameDefinition> definitions);
  // The entry a definition would make; its id stays zero.
  [[nodiscard]] std::expected<NameEntry, ParseError> name_entry(std::string_view name,
                                                                const NameScope& scope,
                                                                std::string_view formula) const;
  // The formula cells that use any of the names, directly or through other
  // names, ascending.
  std::vector<CellCoord> name_users(std::span<const std::string> names) const;
  // Registers the users of the names again and recalculates them.
  Recalc names_changed(std::span<const std::string> names);
  // The range of a name whose formula is one plain reference.
  std::optional<RangeRef> name_range(const NameEntry& entry, SheetId own_sheet) const;
  // The name's formula evaluated as if written in `cell`.
  Value name_value(const NameEntry& entry, const CellCoord& cell) const;

  // ---- sheets ------------------------------------------------------------------
  // Appends a live sheet (last in tab order). Fails with SheetExists.
  [[nodiscard]] std::expected<SheetAdded, EngineError> add_sheet(std::string_view name);
  // Turns references to the sheet into "#REF!", deletes its names and
  // empties its record. Fails with UnknownSheet or LastSheet.
  [[nodiscard]] std::expected<Recalc, EngineError> remove_sheet(SheetId sheet);
  // Makes a removed sheet live again, empty, at `position` of the tab order.
  [[nodiscard]] std::expected<Recalc, EngineError> restore_sheet(SheetId sheet,
                                                                 std::string_view name,
                                                                 std::size_t position);
  [[nodiscard]] std::expected<SheetRenamed, EngineError> rename_sheet(SheetId sheet,
                                                                      std::string_view name);
  // Moves the sheet to `position` of the tab order (below the live count).
  [[nodiscard]] std::expected<Recalc, EngineError> move_sheet(SheetId sheet,
                                                              std::size_t position);
  // A copy of the sheet's contents, hidden rows and sheet-scoped names, placed
  // right after the source in tab order.
  [[nodiscard]] std::expected<SheetAdded, EngineError> duplicate_sheet(SheetId source,
                                                                       std::string_view name);

  // ---- other workbooks ----------------------------------------------------------
  // One cell of another workbook as a file last saw it.
  struct ExternalCell {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    Value value;
  };
  // A sheet of another workbook with the values a file last saw in it, named
  // as formulas name it ("[1]Prices"): formulas read it as any sheet (cells
  // it does not hold are empty, 3-D spans cover that workbook's sheets in
  // the order they were added), but it stands outside the workbook: in no
  // tab order, no name sheet_name gives, and no edit, sheet operation or
  // name scope reaches it. Cells off the grid are passed by, values are
  // stored as constants are. Formulas that waited for the name read it at
  // once. Fails with SheetExists.
  [[nodiscard]] std::expected<SheetAdded, EngineError> add_external_sheet(std::string_view name,
                                                                          std::vector<ExternalCell> cells);

  // ---- structural edits --------------------------------------------------------
  [[nodiscard]] std::expected<Recalc, EngineError> insert_rows(SheetId sheet, std::uint32_t at,
                                                               std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, EngineError> delete_rows(SheetId sheet, std::uint32_t at,
                                                               std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, EngineError> insert_cols(SheetId sheet, std::uint32_t at,
                                                               std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, EngineError> delete_cols(SheetId sheet, std::uint32_t at,
                                                               std::uint32_t count);
  // A row edit inside columns a..b, or a column edit inside rows a..b (the
  // bounds in either order).
  [[nodiscard]] std::expected<Recalc, EngineError> shift_cells(SheetId sheet, StructuralOp op,
                                                               std::uint32_t a, std::uint32_t b);
  // Moves contents, values and hidden rows, rewrites every formula and name
  // and recalculates. Fails with UnknownSheet or OutOfRange, changing nothing.
  [[nodiscard]] std::expected<Recalc, EngineError> structural(SheetId sheet,
                                                              const CellShift& shift);
  // Many blocks of whole rows (or columns) inserted, or deleted, in one
  // pass: the same contents, formulas, names and graph as the single edits
  // applied one by one from the last block up, and the same refusals.
  [[nodiscard]] std::expected<Recalc, EngineError> structural_lines(SheetId sheet,
                                                                    const LineEdits& lines);
  // Passes every formula (of one sheet, or of all sheets and every defined
  // name) through the node rewrite; changed formulas get canonical text and
  // are registered again and recalculated.
  Recalc rewrite_formulas(bool one_sheet, SheetId sheet, const transform::NodeRewrite& rewrite);
  Recalc rewrite_formulas_with(const transform::NodeRewrite& rewrite) {
    return rewrite_formulas(false, SheetId{0}, rewrite);
  }
  // Registers the formula cells again and recalculates the list.
  Recalc reregister(std::vector<CellCoord> cells);

  // ---- tables ------------------------------------------------------------------
  // Takes the caller's table list; an equal list recalculates nothing.
  Recalc set_tables(std::vector<TableDef> tables);
  std::span<const TableDef> tables() const noexcept { return tables_; }
  const TableDef* table(std::string_view name) const;
  // Writes the table's structured references as plain references.
  Recalc table_refs_to_a1(std::string_view name);
  Recalc rename_table_refs_in(bool one_sheet, SheetId sheet, std::string_view old_name,
                              std::string_view new_name);

  // ---- CellProvider ---------------------------------------------------------
  std::optional<UsedRange> used_range(SheetId sheet) const override;
  std::optional<RowHidden> row_hidden(SheetId sheet, std::uint32_t row) const override;
  bool is_subtotal_cell(const CellCoord& cell) const override;
  std::optional<Extent> spill_extent(const CellCoord& anchor) const override;
  std::optional<std::vector<std::string>> sheet_span(std::optional<std::string_view> first,
                                                     std::string_view last) const override;
  const Expr* defined_name(std::string_view name, SheetId sheet) const override;
  std::optional<std::expected<RangeRef, ErrorKind>> structured_ref(
      const StructRef& ref, const CellCoord& formula_cell) const override;
  std::optional<Value> pivot_data(const CellCoord& cell, std::string_view data_field,
                                  std::span<const PivotPair> pairs) const override;
  // Skips the rows of the range that hold no stored cell, so that reading a
  // tall sparse range costs its stored rows, not its area.
  std::optional<CellCoord> next_stored(const RangeRef& range, const CellCoord& from) const override;
  // Reads the sheet's own entries in place; through next_stored and value
  // while laid spills may cover cells or reads are watched.
  std::size_t read_stored(const RangeRef& range, CellCoord& from,
                          std::span<StoredValue> out) const override;
  // Changes with every stored or computed value of the column that changes.
  std::optional<std::uint64_t> column_stamp(SheetId sheet, std::uint32_t col) const override;
  // Likewise for the row: both change together, in touch_column.
  std::optional<std::uint64_t> row_stamp(SheetId sheet, std::uint32_t row) const override;

 private:
  // The body of both structural edits (structural.cpp).
  template <class Shift>
  std::expected<Recalc, EngineError> structural_by(SheetId sheet, const Shift& shift);
  // The sheet resolver the graph registers formulas with: live sheets by
  // case-insensitive name.
  // Live sheets by folded name: the first (lowest id) of each name.
  using SheetNameIndex = std::unordered_map<std::string, std::uint32_t>;
  class Names final : public SheetResolver {
   public:
    // Without an index every sheet is compared.
    explicit Names(const std::vector<Sheet>& sheets, const SheetNameIndex* index = nullptr)
        : sheets_(sheets), index_(index) {}
    std::optional<SheetId> sheet_id(std::string_view name) const override;

   private:
    const std::vector<Sheet>& sheets_;
    const SheetNameIndex* index_;
  };
  // Builds sheet_index_ again from the sheet records (after a sheet is
  // removed, restored or renamed; adding one appends to it).
  void index_sheets();

  // Unknown or removed sheet, then the grid limits.
  std::optional<EngineError> check_cell(const CellCoord& cell) const;
  Sheet* sheet_mut(SheetId id) noexcept;

  // The end of every cell edit: blocked spills over the roots are tried
  // again, then the roots (and `more`, already complete) are recalculated or
  // added to the open batch.
  Recalc finish_edit(const Sheet& sheet, std::vector<CellCoord> roots,
                     std::vector<CellCoord> more = {});
  // Registers a formula in the graph and in or out of the volatile set.
  void register_(const CellCoord& cell, const Expr& formula);
  // register_ of a stored formula: a shared one from its steps, without a
  // tree; any other from its tree (held from then on, as if_formula holds it).
  void register_stored(const CellCoord& cell, const CellContent::StoredFormula& formula);
  // Forgets a formula cell's registration, volatility and computed value.
  void unregister(const CellCoord& cell);

  // Recalculation after changes (automatic or manual mode), the passes over
  // a schedule, and one pass. `cell_edit`: the changes are one cell edit's
  // roots, so the run may follow changed values from them instead of
  // scheduling every dependent.
  Recalc recalc(std::vector<CellCoord> changed, bool cell_edit = false);
  // `places`, when given, are the entries' places of the order's cells (see
  // kept_places); else those of a long schedule's kept nodes are used.
  Recalc run(const Schedule& schedule, const std::uint32_t* places = nullptr);
  struct PassReport {
    std::optional<std::size_t> first_volatile;
    std::optional<std::size_t> last_change;
  };
  struct RunState;
  // The passes after the first: spills laid or freed, extents moved and
  // volatile formulas that read values changed after them.
  Recalc finish_run(RunState& state, PassReport last);
  // The first pass of a cell edit's run as a walk from the roots: a formula
  // runs once every formula it reads has settled, and only when one of them
  // changed its value or it is a root itself. False when the walk meets what
  // it does not follow (ranges, spills, cycles, too long a wait); the cells
  // it already stored are then simply computed again by the whole schedule.
  bool follow_changes(std::span<const CellCoord> roots, RunState& state, PassReport& report);
  // Lets the held results that a change of these cells reaches be computed
  // again (hold_results): the cells and everything downstream of them.
  void release_held(std::span<const CellCoord> changed);
  // Remembers that some schedule met a circular reference.
  void note_cycles(const Schedule& schedule) noexcept {
    if (!schedule.cyclic.empty()) cycles_seen_ = true;
  }
  struct CycleWatch;
  class RecentScope;
  // A formula cell's evaluation, not yet stored.
  struct Computed {
    Value value;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> refused;
  };
  // Evaluates the cell's formula (none for a cell without one).
  std::optional<Computed> compute_cell(const CellCoord& cell) const;
  // The same from the cell's entry on its sheet, already found.
  std::optional<Computed> compute_entry(const CellCoord& cell, const Sheet& sheet,
                                        const Sheet::Entry& entry) const;
  // Settles the waiting cells of a static cycle from `start`, each evaluated
  // with its reads watched: settle(cell, computed) for a cell that read no
  // waiting cell, close(chain, through_spill) for cells that really read each
  // other (close returns whether to stop).
  template <class Settle, class Close>
  void settle_cycle(const CellCoord& start, CycleWatch& watch, Settle&& settle,
                    Close&& close) const;
  // Stores a cell's result (evaluating it first when none is given): spills
  // laid out or freed, changes reported; `i` is its place in the pass.
  // `entry`, when given, is the cell's own entry, already found.
  void eval_cell(const CellCoord& cell, std::optional<Computed> given, std::size_t i,
                 RunState& state, PassReport& report, Sheet::Entry* entry = nullptr);
  // Notes a read while the cells of a static cycle are being settled; the
  // value a trial run (cycle_through) computed for the cell, if any.
  const Value* watch_read(const CellCoord& cell) const;
  // Whether the evaluation in progress runs watched and has already read a
  // cell that waits: its result is dropped, so the sheet reads as empty to
  // it from there on and it builds nothing more.
  bool reads_dropped() const noexcept;
  // The formulas reading whole columns or rows of a sheet whose used range
  // moved since the last look: into the run's next pass, or waiting in
  // manual mode.
  void note_extents(RunState& state);
  // With `places`, the entry of order[i] is at places[i], or at
  // places[nodes[i]] when `nodes` is given too.
  PassReport eval_schedule(std::span<const CellCoord> order, RunState& state,
                           const std::uint32_t* places = nullptr,
                           const std::uint32_t* nodes = nullptr);
  // The entries' places of the full order's cells, by place in the order,
  // while that order and every sheet's entries stay as they were when they
  // were found; null when no order is kept.
  const std::uint32_t* kept_places(std::span<const CellCoord> order);
  // The kept places for a long schedule of kept nodes, else null.
  const std::uint32_t* places_of_nodes(const Schedule& schedule);
  // Lays an array result out from its anchor; the anchor's own value.
  Value lay_out_spill(const CellCoord& anchor, const Value& array, RunState& state);
  // The anchor's array of rows x cols does not fit: its old area is freed,
  // the record is blocked; "#SPILL!".
  Value refuse_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols,
                     RunState& state);
  // Whether an array of rows x cols can be laid out from the anchor.
  static bool spill_fits(const Sheet& sheet, const CellCoord& anchor, std::uint32_t rows,
                         std::uint32_t cols);
  class SpillShapeCheck;
  // Removes the anchor's spill; the freed cells (also kept for the next
  // run), and the removed laid block in `taken` when asked.
  std::vector<CellCoord> clear_spill(const CellCoord& anchor,
                                     std::optional<Sheet::SpillBlock>* taken = nullptr);
  // The freed cells go to the changed list; they, or the formulas that read
  // them, and the blocked anchors over them go to the next pass.
  void note_freed(const CellCoord& anchor, const engine::SpillCells& freed, RunState& state);
  // Lists the cells of the spills laid over free cells in the run that still
  // stand, and forgets them.
  void list_standing_spills(RunState& state);
  // Appends the cells of the set, ascending, and touches their columns.
  void list_cells(const CellCoord& anchor, const engine::SpillCells& cells,
                  std::vector<CellCoord>& out);
  // The formula cells that read some cell of the set (the set lies on the
  // anchor's sheet) and the set's first cell: what recalculating the set's
  // cells one by one starts from, found without listing them.
  std::vector<CellCoord> spill_readers(const CellCoord& anchor, const engine::SpillCells& cells);
  // Up to this many cells a freed or newly covered area is handed on cell
  // by cell; past it, as the formulas that read it.
  static constexpr std::size_t kListedCells = 256;
  // Whether an edit's cells may be handed on as the formulas that read them:
  // only when they go straight to a recalculation in automatic mode (manual
  // mode and batches keep the cells themselves).
  bool compact_roots() const noexcept { return !manual_ && !batch_; }
  // Whether a batch lists the constants it writes or clears: only for the
  // formulas that may read them, so not while no formula exists in
  // automatic mode. A formula stored later in the batch lists itself and
  // is computed from the values as the batch leaves them.
  bool lists_constants() const noexcept { return manual_ || graph_.formula_count() != 0; }
  // A value of the cell's column and row changed (column_stamp, row_stamp);
  // every operation that changes values must call it, or touch_all_columns
  // for wholesale changes (structural edits, removed sheets).
  void touch_column(const CellCoord& cell);
  void touch_all_columns();
  // Gives the lines the open batch touched their new stamps.
  void stamp_batch_lines();

  // The entry a name used on `sheet` means: the sheet's own, else the
  // workbook's.
  const NameEntry* lookup_name(std::string_view name, SheetId sheet) const;
  // Lookups over names_: positions by folded name, ascending, and who
  // mentions whom. Kept up while entries are only appended (a load); any
  // other change of the list or of an entry's formula must call
  // names_edited(), and the index is built again when next asked.
  struct NameIndex {
    bool built = false;
    std::unordered_map<std::string, std::vector<std::uint32_t>> at;
    engine::MentionMap mentioned_by;
  };
  const NameIndex& name_index() const;
  void names_edited() noexcept { name_index_ = NameIndex{}; }
  // names_.back() was just appended.
  void name_appended();
  // The tree the graph sees: names, structured references and 3-D spans
  // expanded; sheet names the tree waits for are added to `waiting`.
  Expr expand_for_registration(const CellCoord& cell, const Expr& formula,
                               std::vector<std::string>& waiting) const;
  // Checks shared by the name operations.
  std::optional<EngineError> check_scope(const NameScope& scope) const;
  // The names of the live sheets in tab order.
  std::vector<std::string> order_names() const;
  // The name of a scope's sheet, empty for the workbook.
  std::string scope_sheet_name(const NameScope& scope) const;
  // Formulas waiting for a sheet of this name, and formulas with 3-D spans,
  // registered again; the cells.
  std::vector<CellCoord> reresolve(std::string_view name);
  std::vector<CellCoord> reregister_3d();
  // Recalculates the cells and reports them with the values that changed, or
  // appends them to the open batch.
  Recalc settle(std::vector<CellCoord> cells);
  // Recalculates cells registered again with unchanged texts (a sheet
  // appearing, moving or taking a name) and reports only the cells whose
  // values changed, or appends them to the open batch.
  Recalc settle_values(std::vector<CellCoord> cells);

  std::vector<Sheet> sheets_;
  SheetNameIndex sheet_index_;
  std::vector<SheetId> sheet_order_;
  // Cells freed from a spill outside a pass, reported by the next run.
  std::vector<CellCoord> changed_;
  // The constant (Empty for none) a single-cell edit replaced with another
  // constant or with nothing, kept for the recalculation that edit starts.
  struct EditedConstant {
    CellCoord cell;
    Value was;
  };
  std::optional<EditedConstant> edited_;
  // What the readers of edited constants are, kept between edits.
  mutable std::unique_ptr<engine::LookupNotes> lookup_notes_;
  // Dense columns' values by row, for bulk reads, kept while their stamps
  // hold (or followed through the line log).
  mutable std::unique_ptr<engine::ColumnViews> column_views_;
  // The view of a dense column with a stamp, brought up to date; null when
  // there is none to give.
  const std::vector<const Value*>* column_view(const Sheet& sheet, SheetId id,
                                               std::uint32_t col) const;
  // The formulas reading the edited cell that must run again: all but the
  // exact lookups sure to keep their answer. None when none is left out.
  std::optional<std::vector<CellCoord>> readers_to_run(const EditedConstant& edit) const;
  std::optional<std::vector<CellCoord>> batch_;
  // The area of moves_within, while the batch lasts.
  struct MovedArea {
    SheetId sheet;
    CellRect area;
  };
  std::optional<MovedArea> moved_area_;
  // Whether a landed or vacated constant goes to the batch's list.
  bool lists_moved(const CellCoord& cell) const noexcept;
  std::vector<NameEntry> names_;
  mutable NameIndex name_index_;
  std::uint64_t next_name_id_ = 1;
  std::vector<TableDef> tables_;
  DependencyGraph graph_;
  std::unique_ptr<FunctionRegistry> registry_;
  std::unordered_set<CellCoord> volatile_;
  // Formula cells whose stored formula reads row visibility.
  std::unordered_set<CellCoord> visibility_readers_;
  // Formula cells whose stored formula held a 3-D span when last registered:
  // what sheet operations re-register, without walking every formula. A
  // rename may rewrite a span into a plain reference without registering
  // the cell again, so the users check each member's stored formula.
  std::unordered_set<CellCoord> spanning_;
  double (*clock_)();
  // The shared programs of the formulas entered as plain text.
  std::unique_ptr<eval::ProgramTable> programs_;
  // Reused by register_stored for a shared formula's precedents.
  std::vector<CellCoord> step_precedents_;
  std::unordered_map<SheetId, std::vector<PivotData>> pivots_;
  std::unordered_set<CellCoord> pending_;
  // Each sheet's used range as the last run saw it, by sheet id: a run that
  // finds it moved runs the formulas reading whole columns or rows again.
  std::vector<std::optional<UsedRange>> seen_used_;
  // Set only while a pass settles the cells of a static cycle: reads are
  // watched for the cells still waiting.
  mutable CycleWatch* watch_ = nullptr;
  // The formula the running pass evaluated last and its entry: the next
  // formula of a chain reads it, and value() then needs no lookup. Set by
  // eval_cell, cleared when the pass ends (no entry is erased while a pass
  // runs, and entries never move).
  CellCoord recent_cell_{};
  const Sheet::Entry* recent_entry_ = nullptr;
  // The entries of the formulas the running pass stored, by a place their
  // cell gives: its column and the evenness of its row, so that a formula
  // finds there the one above it as well as the one to its left (the
  // cells stored between them, the rest of a row and the start of the
  // next, go to other places while rows are under kPassColumns wide).
  // A place counts only while it holds the running pass's number; each pass
  // takes two new ones, one as it starts and one as it ends.
  static constexpr std::size_t kPassColumns = 1024;
  struct PassEntry {
    const Sheet::Entry* entry = nullptr;
    std::uint32_t sheet = 0;
    std::uint32_t pass = 0;
  };
  std::unique_ptr<std::array<PassEntry, 2 * kPassColumns>> pass_entries_;
  std::uint32_t pass_ = 0;
  static std::size_t pass_place(std::uint32_t row, std::uint32_t col) noexcept {
    return (col % kPassColumns) | (std::size_t{row & 1} * kPassColumns);
  }
  void begin_pass_number() noexcept;
  // What kept_places found: for the kept order of that stamp, each cell's
  // entry place (kNoPlace for none) while each sheet keeps its era.
  struct KeptPlaces {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::uint64_t order = 0;
    std::vector<std::uint64_t> eras;
    std::vector<std::uint32_t> places;
  };
  KeptPlaces kept_places_;
  bool visibility_changed_ = false;
  bool general_paths_ = false;
  bool manual_ = false;
  // Some run met a circular reference since the last full recalculation
  // found none: an edit then schedules every dependent, so that the cycle
  // is reported as before however early values stop changing.
  bool cycles_seen_ = false;
  // Some cell may hold a file's result (hold_results): a change looks for
  // the held cells downstream of it.
  bool holds_results_ = false;
  // Column stamps and row stamps of the lines touched since the last
  // touch_all_columns, and the stamp every other column and row has.
  engine::LineStamps column_stamps_;
  engine::LineStamps row_stamps_;
  std::uint64_t base_stamp_ = 0;
  // Set when every line took a new base stamp, cleared when a reader is
  // given a stamp: until then no reader has seen the stamp any line has, so
  // a changed value need not change it (the first calculation of a load
  // touches no line).
  mutable bool stamps_unseen_ = false;
  // Lines touched inside the open batch, stamped when it ends (every line,
  // once there are too many to list); no stamps are given out meanwhile.
  // The lines are held as LineStamps keys.
  struct BatchLines {
    std::vector<std::uint64_t> cols;
    std::vector<std::uint64_t> rows;
    bool all = false;
    bool touched = false;
  };
  static constexpr std::size_t kBatchLines = std::size_t{1} << 14;
  BatchLines batch_lines_;
};

}  // namespace engine_formula

// Engine: every cell of a workbook as the calculation engine sees it (sheets
// with their contents, computed values, spills and hidden rows), the
// dependency graph and the function registry, cell input, recalculation with
// spills, manual mode and batches, and the engine as the evaluator's
// CellProvider.
#pragma once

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
#include "engine_formula/engine/recalc.h"
#include "engine_formula/engine/sheet.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/pivot.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/graph/dependency_graph.h"

namespace engine_formula {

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

  // ---- reading (nothing changes; unknown sheets read as empty) ------------
  const CellContent& content(const CellCoord& cell) const;
  // A constant, the computed value of a formula or spilled cell, else Empty.
  const Value& value(const CellCoord& cell) const override;
  // The stored text of a formula cell.
  std::optional<std::string_view> formula_text(const CellCoord& cell) const;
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
  // The circular chain recalculating these cells would meet; changes nothing.
  std::optional<std::vector<CellCoord>> cycle_through(std::span<const CellCoord> cells) const;
  // Switching from manual to automatic calculates the pending cells.
  Recalc set_manual(bool manual);
  bool is_manual() const noexcept { return manual_; }
  // Cells edited in manual mode and not calculated since, ascending.
  std::vector<CellCoord> pending() const;
  // Batches do not nest: the first end closes the batch.
  void begin_batch();
  Recalc end_batch();
  bool in_batch() const noexcept { return batch_.has_value(); }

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
  // Every formula cell whose formula reads row visibility, sheet by sheet.
  std::vector<CellCoord> row_visibility_cells() const;
  // Replaces the sheet's pivot tables (an empty list removes them); nothing
  // is recalculated.
  void set_pivot_data(SheetId sheet, std::vector<PivotData> pivots);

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
  // Changes with every stored or computed value of the column that changes.
  std::optional<std::uint64_t> column_stamp(SheetId sheet, std::uint32_t col) const override;

 private:
  // The sheet resolver the graph registers formulas with: live sheets by
  // case-insensitive name.
  class Names final : public SheetResolver {
   public:
    explicit Names(const std::vector<Sheet>& sheets) : sheets_(sheets) {}
    std::optional<SheetId> sheet_id(std::string_view name) const override;

   private:
    const std::vector<Sheet>& sheets_;
  };

  // Unknown or removed sheet, then the grid limits.
  std::optional<EngineError> check_cell(const CellCoord& cell) const;
  Sheet* sheet_mut(SheetId id) noexcept;

  // The end of every cell edit: blocked spills over the roots are tried
  // again, then the roots are recalculated or added to the open batch.
  Recalc finish_edit(const Sheet& sheet, std::vector<CellCoord> roots);
  // Registers a formula in the graph and in or out of the volatile set.
  void register_(const CellCoord& cell, const Expr& formula);
  // Forgets a formula cell's registration, volatility and computed value.
  void unregister(const CellCoord& cell);

  // Recalculation after changes (automatic or manual mode), the passes over
  // a schedule, and one pass.
  Recalc recalc(std::vector<CellCoord> changed);
  Recalc run(const Schedule& schedule);
  struct PassReport {
    std::optional<std::size_t> first_volatile;
    std::optional<std::size_t> last_change;
  };
  struct RunState;
  PassReport eval_schedule(std::span<const CellCoord> order, RunState& state);
  // Lays an array result out from its anchor; the anchor's own value.
  Value lay_out_spill(const CellCoord& anchor, const Value& array, RunState& state);
  // Removes the anchor's spill; the freed cells (also kept for the next run).
  std::vector<CellCoord> clear_spill(const CellCoord& anchor);
  // The freed cells and the blocked anchors over them go to the next pass.
  void note_freed(SheetId sheet, const std::vector<CellCoord>& freed, RunState& state);
  // A value of the cell's column changed (column_stamp); every operation
  // that changes values must call it, or touch_all_columns for wholesale
  // changes (structural edits, removed sheets).
  void touch_column(const CellCoord& cell);
  void touch_all_columns();

  std::vector<Sheet> sheets_;
  std::vector<SheetId> sheet_order_;
  // Cells freed from a spill outside a pass, reported by the next run.
  std::vector<CellCoord> changed_;
  // Defined names and table definitions are added here by the name and table
  // layers; until then every name and structured reference is unresolved.
  std::optional<std::vector<CellCoord>> batch_;
  DependencyGraph graph_;
  std::unique_ptr<FunctionRegistry> registry_;
  std::unordered_set<CellCoord> volatile_;
  // Formula cells whose stored formula reads row visibility.
  std::unordered_set<CellCoord> visibility_readers_;
  double (*clock_)();
  std::unordered_map<SheetId, std::vector<PivotData>> pivots_;
  std::unordered_set<CellCoord> pending_;
  bool visibility_changed_ = false;
  bool manual_ = false;
  // Column stamps: (sheet << 32 | column) to its last stamp, and the stamp
  // every column has at least.
  std::unordered_map<std::uint64_t, std::uint64_t> column_stamps_;
  std::uint64_t base_stamp_ = 0;
};

}  // namespace engine_formula

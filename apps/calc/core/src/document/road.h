// The road of one command inside the document: what it captures before the
// handler runs, how a failure anywhere on it puts the document back, the
// shape every inverse is brought to before the undo host keeps it, and the
// header synchronisation of tables. Private to the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "calc_core/document/document.h"
#include "document/before_states.h"

namespace calc_core::road {

// The steps of the road at which a test may make it fail: after each member
// of a compound, after the handler, after each follow-up stage, inside
// a filter operation once it has written its rows, and after each step a
// table command folds in.
enum class Point : std::uint8_t {
  CompoundMember,
  Handler,
  Rules,
  Calc,
  HeaderSync,
  Tables,
  Names,
  Annotations,
  Pivots,
  Stale,
  Slicers,
  Marks,
  Cycle,
  FilterRows,
  TableStep,
};

// A test seam: when set, asked at every point; an error given back makes
// that step fail as a handler would (the hook may change the document
// first, as a handler that fails half way does). Unset in the program, and
// then a single pointer test per point.
struct FaultHook {
  std::function<std::optional<CalcError>(CalcDocument&, Point, std::size_t index)> at;
};
extern FaultHook* fault_hook;

inline std::optional<CalcError> fault_at(CalcDocument& doc, Point point, std::size_t index = 0) {
  if (fault_hook == nullptr) [[likely]]
    return std::nullopt;
  return fault_hook->at(doc, point, index);
}

// Runs one step of a command and gives a failure to allocate as the step's
// error, so that it unwinds to the step's caller, which still holds what
// undoes the step's predecessors, rather than past everything that would
// put the document back. A length past what a container can hold is such a
// failure too.
template <class Step>
auto contained(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return std::unexpected(CalcError::out_of_memory());
  } catch (const std::length_error&) {
    return std::unexpected(CalcError::out_of_memory());
  }
}

// Applies `inverse` through the router with its answer dropped, a failure
// to allocate included: a step that could not finish takes back what it did.
void undo_quietly(CalcDocument& doc, const CalcCommand& inverse);

// The rest of a handler once it has changed the document: should the rest
// fail, or run out of memory, `inverse` (what undoes the changes so far,
// kept whole while the rest runs) is applied before the failure is given,
// so that the handler as a whole changes nothing.
template <class Rest>
auto undone_on_failure(CalcDocument& doc, const std::optional<CalcCommand>& inverse, Rest&& rest)
    -> decltype(rest()) {
  auto done = contained(std::forward<Rest>(rest));
  if (!done && inverse) undo_quietly(doc, *inverse);
  return done;
}

// Neighbouring cell inputs (a compound's, one command's list of inputs) are
// written in one engine batch and calculated once, after the last of them:
// each write calculating its readers at once made a compound of chained
// formulas (a running total pasted, the AI assistant's values) cost the
// square of its length, and formulas that refer to the row after them the
// square in memory too, each write's patch listing the whole chain again.
// Commands of other kinds may read calculated values, so the batch ends
// before them. A batch already open around it is left to its owner; one that
// an input ended (an input that grows a table writes in a batch of its own,
// and the first end closes any) is opened again for the next input.
class InputBatch {
 public:
  explicit InputBatch(Workbook& wb) : wb_(wb), outer_(wb.engine.in_batch()) {}
  InputBatch(const InputBatch&) = delete;
  InputBatch& operator=(const InputBatch&) = delete;
  ~InputBatch() { (void)close(); }

  void open() {
    if (outer_ || wb_.engine.in_batch()) return;
    wb_.begin_batch();
    open_ = true;
  }
  // The calculation the batch held back; nothing when none was open here.
  std::expected<Recalc, CalcError> close() {
    if (!open_) return Recalc{};
    open_ = false;
    return contained([&]() -> std::expected<Recalc, CalcError> { return wb_.end_batch(); });
  }
  // Closes the batch and adds the cells it calculated to `patch`.
  std::expected<void, CalcError> close_into(PatchFold& patch, const CalcDocument& doc) {
    return contained([&]() -> std::expected<void, CalcError> {
      auto recalc = close();
      if (!recalc) return std::unexpected(std::move(recalc.error()));
      patch.add(doc.content_patch({}, *recalc));
      return {};
    });
  }

 private:
  Workbook& wb_;
  const bool outer_;
  bool open_ = false;
};

// The batch of one handler's writes: its own, unless a run of inputs holds
// one open around it (a compound's clearRange between its setInputs, as
// their undo is), whose close then calculates what these writes change;
// ending a batch ends any, so the handler must not end that one.
class HandlerBatch {
 public:
  explicit HandlerBatch(Workbook& wb) : wb_(wb), own_(!wb.engine.in_batch()) {
    if (own_) wb_.begin_batch();
  }
  HandlerBatch(const HandlerBatch&) = delete;
  HandlerBatch& operator=(const HandlerBatch&) = delete;
  // The calculation of the writes: none yet inside an outer batch.
  Recalc end() { return own_ ? wb_.end_batch() : Recalc{}; }

 private:
  Workbook& wb_;
  const bool own_;
};

// The slicer caches and every sheet's slicers (sheets with slicers only, in
// tab order).
using SlicerState = model_sheet::slicer::SlicerState;
SlicerState slicer_state(const CalcDocument& doc);

// What the road takes before the handler: the states its stages compare and
// everything a failure must put back that the handler's own inverse does not
// cover (object lists, calculation settings, the cycle reported last).
struct Before {
  std::vector<model_sheet::DefinedName> names;
  before::AnnotationsState annotations;
  std::optional<before::PivotState> pivots;
  // The stale pivot tables, and the ids of the caches marked stale.
  std::vector<std::uint32_t> stale;
  std::vector<std::uint32_t> stale_caches;
  std::vector<before::SheetTables> tables;
  std::optional<SlicerState> slicers;
  calc_tools::CalcState calc;
  model_sheet::CalcSettings settings;
  std::optional<std::vector<before::SheetRules>> rules;
  std::optional<std::vector<CellCoord>> last_cycle;
  // The style table only grows: what a failed command interned goes again.
  std::size_t styles = 0;
};
Before capture(const CalcDocument& doc, const CalcCommand& command);

// Puts the document back after a failure: the steps of `undo` (the inverse
// of what was applied, taken flat) are applied newest-built last, each
// through the router with its answer dropped, then every captured list that
// still differs is put back whole.
void roll_back(CalcDocument& doc, std::optional<CalcCommand> undo, Before& was);

// The shape an inverse is kept in: nested compounds taken flat, empty
// compounds dropped, a whole-list restore dropped when an identical one is
// applied later in the same list (the later one decides the list), and a
// compound of one command replaced by that command. An empty compound at
// the top stays: it undoes a step that changed nothing.
void normalise(std::optional<CalcCommand>& inverse);
// The number of commands an inverse holds, compounds counted with their
// members; the measure that repeated undo and redo must not grow.
std::size_t command_count(const CalcCommand& command);

// One table as the header synchronisation sees it.
struct HeaderTable {
  std::uint32_t id = 0;
  SheetId sheet;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  bool header_row = true;
  std::vector<std::string> columns;
};
// What the synchronisation needs of the table model: every table in tab
// order and stored order, one table as the workbook holds it now, the input
// that writes a column name into its header cell as text, and the nested
// rename command.
struct TableFacts {
  std::function<std::vector<HeaderTable>()> tables;
  std::function<std::optional<HeaderTable>(std::uint32_t id)> table;
  std::function<std::string(const std::string& name)> header_input;
  std::function<CalcCommand(std::uint32_t id, std::uint32_t index, const std::string& name)> rename;
};
// The facts of the workbook's own table records.
TableFacts model_table_facts(const CalcDocument& doc);
// The same, listing only the tables a command may have put out of line:
// those whose definition differs from `before` and those whose header row
// holds a cell of `patch`.
TableFacts touched_table_facts(const CalcDocument& doc, const std::vector<before::SheetTables>& before,
                               const CalcPatch& patch);
// A header cell that no longer shows its column's name as plain text
// renames the column after the cell (made unique in its table, ASCII case
// ignored), and the cell is rewritten with that name. Nested steps go
// through the router; the first failure (or a table gone) ends the
// synchronisation, and what it applied before stays applied and is kept:
// the result's inverse undoes exactly those steps (absent when none ran).
Applied sync_headers(CalcDocument& doc, const TableFacts& facts);
// The column name `base` made unique among the columns of `table` other
// than `except`: base itself, else base2, base3, ...
std::string unique_column_name(const HeaderTable& table, const std::string& base, std::size_t except);

}  // namespace calc_core::road

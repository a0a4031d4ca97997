// The data-tool family's shared pieces: the steps of a command that runs
// several nested commands (chained, and taken back whole when a later step
// fails), the outline writer, and the handler of each kind.
#pragma once

#include "calc_core/command/data_tools.h"
#include "calc_core/command/outline.h"
#include "document/handlers.h"
#include "document/inverse.h"

namespace calc_core::handlers::data {

// A command of several nested steps. Each step goes through apply_cmd and
// is chained (its inverse put in front); fail() runs the collected inverse,
// so a refused command leaves the document as it found it.
class Steps {
 public:
  explicit Steps(CalcDocument& doc) : doc_(doc) {}
  // Runs one nested command; on its failure takes back the earlier steps.
  [[nodiscard]] std::expected<void, CalcError> run(const CalcCommand& command);
  // Chains a step the caller ran itself, or takes back on its failure.
  [[nodiscard]] std::expected<void, CalcError> take(Result step);
  // Takes back every step so far and gives the error.
  [[nodiscard]] std::unexpected<CalcError> fail(CalcError error);
  CalcPatch& patch() noexcept { return out_.patch; }
  // The result: an empty compound as inverse when no step changed anything.
  [[nodiscard]] Applied done();

 private:
  CalcDocument& doc_;
  Applied out_;
};

// The outline states of the plan written as one restoreRows or restoreCols
// (the lines' other settings as they are); the patch lists every sheet. An
// empty plan changes nothing and gives an empty compound and patch.
Result outline_apply(CalcDocument& doc, SheetId sheet, model_sheet::outline::Axis axis,
                     const model_sheet::OutlinePlan& plan);

// The inputs and own styles as one restoreCells on `sheet`.
Result restore_cells(CalcDocument& doc, SheetId sheet, std::vector<RestoredCell> cells);

Result remove_duplicates(CalcDocument& doc, const RemoveDuplicates& cmd);
Result text_to_columns(CalcDocument& doc, const TextToColumns& cmd);
Result consolidate(CalcDocument& doc, const Consolidate& cmd);
Result flash_fill(CalcDocument& doc, const FlashFill& cmd);
Result subtotal(CalcDocument& doc, const Subtotal& cmd);
Result remove_subtotals(CalcDocument& doc, SheetId sheet, const Rect& rect);

Result group_outline(CalcDocument& doc, const GroupOutline& cmd);
Result set_outline_collapsed(CalcDocument& doc, const SetOutlineCollapsed& cmd);
Result show_outline_level(CalcDocument& doc, const ShowOutlineLevel& cmd);
Result clear_outline(CalcDocument& doc, const ClearOutline& cmd);
Result set_outline_props(CalcDocument& doc, const SetOutlineProps& cmd);
Result auto_outline(CalcDocument& doc, const AutoOutline& cmd);
Result set_page_breaks(CalcDocument& doc, const SetPageBreaks& cmd);
// The six picture kinds (pictures.cpp).
Result picture_cmd(CalcDocument& doc, const CalcCommand& command);

}  // namespace calc_core::handlers::data

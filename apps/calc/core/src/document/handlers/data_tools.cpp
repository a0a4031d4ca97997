// Data-tool, outline, page-break and picture commands, with the pictures'
// restore. The family receives the whole command.
#include <ranges>

#include "calc_core/command/cells.h"
#include "calc_core/command/restore.h"
#include "document/handlers/data_family.h"
#include "document/handlers/pending.h"

namespace calc_core::handlers {

namespace data {

// The step's result goes straight to take(), so a nested command and a step the caller ran itself
// share one path for chaining and for roll-back.
std::expected<void, CalcError> Steps::run(const CalcCommand& command) { return take(apply_cmd(doc_, command)); }

std::expected<void, CalcError> Steps::take(Result step) {
  // The failed step never reached out_, so only the steps before it are undone.
  if (!step) return fail(std::move(step.error()));
  inverse::chain(out_, std::move(*step));
  return {};
}

std::unexpected<CalcError> Steps::fail(CalcError error) {
  // With no step chained yet there is no inverse and nothing to run. The result of the roll-back
  // is dropped, because the caller has to see the error that caused it.
  if (out_.inverse) (void)apply_cmd(doc_, *out_.inverse);
  // The collected patch describes edits that were just taken back, so it goes together with the
  // inverse.
  out_ = Applied{};
  return std::unexpected(std::move(error));
}

Applied Steps::done() {
  // The inverse is still unset when no step was chained; filling it in means callers can rely on
  // one being there.
  if (!out_.inverse) out_.inverse = inverse::compound({});
  // The collected state is moved out, so done() is the last call on a Steps object.
  return std::move(out_);
}

Result restore_cells(CalcDocument& doc, SheetId sheet, std::vector<RestoredCell> cells) {
  return apply_cmd(doc, CalcCommand{RestoreCells{sheet.id, std::move(cells)}});
}

}  // namespace data

Result data_cmd(CalcDocument& doc, const CalcCommand& command) {
  using Kind = CommandKind;
  switch (command.kind()) {
    case Kind::RemoveDuplicates: return data::remove_duplicates(doc, command.get<RemoveDuplicates>());
    case Kind::TextToColumns: return data::text_to_columns(doc, command.get<TextToColumns>());
    case Kind::Consolidate: return data::consolidate(doc, command.get<Consolidate>());
    case Kind::FlashFill: return data::flash_fill(doc, command.get<FlashFill>());
    case Kind::Subtotal: return data::subtotal(doc, command.get<Subtotal>());
    case Kind::RemoveSubtotals: {
      // remove_subtotals takes a sheet and a rectangle instead of the command, so the fields are
      // unpacked here.
      const RemoveSubtotals& c = command.get<RemoveSubtotals>();
      return data::remove_subtotals(doc, SheetId{c.sheet}, Rect{c.r0, c.c0, c.r1, c.c1});
    }
    case Kind::GroupOutline: return data::group_outline(doc, command.get<GroupOutline>());
    case Kind::SetOutlineCollapsed: return data::set_outline_collapsed(doc, command.get<SetOutlineCollapsed>());
    case Kind::ShowOutlineLevel: return data::show_outline_level(doc, command.get<ShowOutlineLevel>());
    case Kind::ClearOutline: return data::clear_outline(doc, command.get<ClearOutline>());
    case Kind::SetOutlineProps: return data::set_outline_props(doc, command.get<SetOutlineProps>());
    case Kind::AutoOutline: return data::auto_outline(doc, command.get<AutoOutline>());
    case Kind::SetPageBreaks: return data::set_page_breaks(doc, command.get<SetPageBreaks>());
    case Kind::AddPicture:
    case Kind::SetPictureAnchor:
    case Kind::RemovePicture:
    case Kind::SetPictureFormat:
    case Kind::ReorderPicture:
    // The picture kinds share one handler, which receives the whole command and has to tell the
    // kinds apart itself.
    case Kind::RestorePictures: return data::picture_cmd(doc, command);
    default: return refuse(command);
  }
}

}  // namespace calc_core::handlers

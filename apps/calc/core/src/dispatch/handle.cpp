// The frame of every request: one case per kind, one call on the host or its
// document, the result wrapped in the kind's reply or the failure converted.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "calc_core/dispatch/dispatch.h"
#include "cell_queries.h"
#include "chart_queries.h"
#include "document/inverse.h"
#include "file_requests.h"
#include "rule_queries.h"
#include "snapshot_requests.h"
#include "steps.h"
#include "tool_queries.h"

namespace calc_core::dispatch {

namespace {

using Outcome = std::expected<Response, DispatchError>;

// An undo or redo: the host's envelope, or the current state when the stack
// was empty. A failed step ended its history (`depth` steps, the failed one
// among them, are gone), and the error says so.
Outcome step_reply(std::expected<std::optional<Envelope>, CalcError> done, const CalcHost& host, bool undo,
                   std::size_t depth) {
  if (!done) return std::unexpected(history_ended(DispatchError::from(done.error()), undo, depth));
  return reply::Patch{envelope_or_current(std::move(*done), host)};
}

// The kinds that only the document makes, as the inverses that undo and
// redo run: they skip the checks that edits pass and install whatever they
// carry, so an "apply" request may not hold one, at its top or inside a
// compound. A feature that adds a restore kind adds its row here.
constexpr CommandKind kInverseOnlyKinds[] = {
    CommandKind::RestoreSheetProtection,
    CommandKind::RestoreWorkbookProtection,
    CommandKind::RestorePictures,
    CommandKind::RestoreTables,
    CommandKind::ShiftTableCells,
    CommandKind::RestoreSlicers,
    CommandKind::RestorePivots,
    CommandKind::RestoreAnnotations,
    CommandKind::RestorePersons,
    CommandKind::RestoreNames,
    CommandKind::RestoreFilterState,
    CommandKind::RestoreCells,
    CommandKind::RestoreStyles,
    CommandKind::RestoreCols,
    CommandKind::RestoreRows,
    CommandKind::RestoreSheet,
    CommandKind::RestoreMerges,
    CommandKind::RestoreCfRules,
    CommandKind::RestoreValidations,
    CommandKind::RestoreCharts,
    // Made only by the header synchronisation; it passes the gate, so a
    // request must not send it to rename a column of a protected sheet.
    CommandKind::RenameTableColumn,
};

bool is_inverse_only(CommandKind kind) {
  return std::ranges::find(kInverseOnlyKinds, kind) != std::ranges::end(kInverseOnlyKinds);
}

// The first inverse-only command of `command` and its compounds, depth
// first in order; none when it holds none. Walked with a list of its own,
// so deep nesting takes no stack.
std::optional<CommandKind> inverse_only_in(const CalcCommand& command) {
  std::vector<const CalcCommand*> pending{&command};
  while (!pending.empty()) {
    const CalcCommand* c = pending.back();
    pending.pop_back();
    if (is_inverse_only(c->kind())) return c->kind();
    if (const std::vector<CalcCommand>* steps = inverse::compound_commands(*c))
      for (auto it = steps->rbegin(); it != steps->rend(); ++it) pending.push_back(&*it);
  }
  return std::nullopt;
}

struct Handler {
  CalcHost& host;

  const CalcDocument& doc() const { return host.document(); }

  // ---- edits and document state -------------------------------------------------
  Outcome operator()(request::Apply&& r) {
    if (auto kind = inverse_only_in(r.command)) return std::unexpected(inverse_only(*kind));
    auto applied = host.apply(std::move(r.command));
    if (!applied) return fail(applied.error());
    return reply::Patch{envelope_or_current(std::move(*applied), host)};
  }
  Outcome operator()(request::Undo&&) {
    const std::size_t depth = host.undo_depth();
    return step_reply(host.undo(), host, true, depth);
  }
  Outcome operator()(request::Redo&&) {
    const std::size_t depth = host.redo_depth();
    return step_reply(host.redo(), host, false, depth);
  }
  Outcome operator()(request::Snapshot&& r) {
    // The reply is written before the document can change, so its cells
    // go straight from the sheet into the reply.
    auto snap = doc().snapshot_to_write(r.sheet, r.r0, r.c0, r.r1, r.c1);
    if (!snap) return fail(snap.error());
    return reply::Snapshot{std::move(*snap)};
  }
  Outcome operator()(request::Info&&) { return info_reply(host); }
  Outcome operator()(request::DocumentState&&) { return document_state_reply(host); }
  Outcome operator()(request::MarkSaved&& r) {
    if (r.name) host.document().name = std::move(*r.name);
    host.mark_saved();
    return document_state_reply(host);
  }

  // ---- files, snapshots and recovery: in their own units -------------------------------
  Outcome operator()(request::NewDocument&&) { return file_requests::new_document(host); }
  Outcome operator()(request::LoadSnapshotJson&& r) {
    return snapshot_requests::load_snapshot_json(host, std::move(r));
  }
  Outcome operator()(request::RestoreRecovery&& r) { return snapshot_requests::restore_recovery(host, std::move(r)); }
  Outcome operator()(request::SaveSnapshotJson&&) { return snapshot_requests::save_snapshot_json(host); }
  Outcome operator()(request::RecoverySnapshot&&) { return snapshot_requests::recovery_snapshot(host); }
  Outcome operator()(request::OpenXlsx&& r) { return file_requests::open_xlsx(host, std::move(r)); }
  Outcome operator()(request::SaveXlsx&& r) { return file_requests::save_xlsx(host, std::move(r)); }
  Outcome operator()(request::DecodeText&& r) { return file_requests::decode_text(std::move(r)); }
  Outcome operator()(request::SplitPreview&& r) { return file_requests::split_preview(r); }
  Outcome operator()(request::OpenText&& r) { return file_requests::open_text(host, std::move(r)); }
  Outcome operator()(request::SaveCsv&& r) { return file_requests::save_csv(doc(), r); }

  // ---- cell, range and annotation queries: in their own unit --------------------------
  Outcome operator()(request::FindCells&& r) { return cell_queries::find_cells(doc(), r); }
  Outcome operator()(request::FormatPreview&& r) { return cell_queries::format_preview(r); }
  Outcome operator()(request::UsedRange&& r) { return cell_queries::used_range(doc(), r); }
  Outcome operator()(request::FilterValues&& r) { return cell_queries::filter_values(doc(), r); }
  Outcome operator()(request::TableFilterValues&& r) { return cell_queries::table_filter_values(doc(), r); }
  Outcome operator()(request::LineColors&& r) { return cell_queries::line_colors(doc(), r); }
  Outcome operator()(request::FillPreview&& r) { return cell_queries::fill_preview(doc(), r); }
  Outcome operator()(request::CellAnnotations&& r) { return cell_queries::cell_annotations(doc(), r); }
  Outcome operator()(request::AllComments&& r) { return cell_queries::all_comments(doc(), r); }

  // ---- names and formula tools: in their own unit -------------------------------------
  Outcome operator()(request::Names&& r) { return tool_queries::names(doc(), r); }
  Outcome operator()(request::NameAt&& r) { return tool_queries::name_at(doc(), r); }
  Outcome operator()(request::Precedents&& r) { return tool_queries::precedents(doc(), r); }
  Outcome operator()(request::Dependents&& r) { return tool_queries::dependents(doc(), r); }
  Outcome operator()(request::ErrorChecks&& r) { return tool_queries::error_checks(doc(), r); }
  Outcome operator()(request::EvaluateFormula&& r) { return tool_queries::evaluate_formula(doc(), r); }
  Outcome operator()(request::WatchCells&& r) { return tool_queries::watch_cells(doc(), r); }
  Outcome operator()(request::GoToSpecial&& r) { return tool_queries::go_to_special(doc(), r); }
  Outcome operator()(request::GoalSeek&& r) { return tool_queries::goal_seek(host.document(), r); }

  // ---- rules: each in its own unit ---------------------------------------------------
  Outcome operator()(request::ValidateInput&& r) { return rule_queries::validate_input(doc(), r); }
  Outcome operator()(request::ListValues&& r) { return rule_queries::list_values(doc(), r); }
  Outcome operator()(request::InvalidCells&& r) { return rule_queries::invalid_cells(doc(), r); }
  Outcome operator()(request::SheetRules&& r) { return rule_queries::sheet_rules(doc(), r); }

  // ---- charts: in their own unit ---------------------------------------------------
  Outcome operator()(request::SheetCharts&& r) { return chart_queries::sheet_charts(doc(), r); }
  Outcome operator()(request::ChartData&& r) { return chart_queries::chart_data(doc(), r); }
  Outcome operator()(request::PreviewChartData&& r) { return chart_queries::preview_chart_data(doc(), r); }
  Outcome operator()(request::RecommendedChart&& r) { return chart_queries::recommended_chart(doc(), r); }

  // ---- objects the workbook cannot hold yet -------------------------------------------
  // The sheet test comes first, then the answer for a sheet without such
  // objects.
  Outcome operator()(request::SheetSparklines&& r) { return after_sheet(r.sheet, reply::Sparklines{}); }
  Outcome operator()(request::SheetPictures&& r) { return after_sheet(r.sheet, reply::Pictures{}); }
  Outcome operator()(request::PivotInfo&& r) { return fail_model(model_sheet::Error::Kind::UnknownPivot, r.id); }
  Outcome operator()(request::PivotItems&& r) { return fail_model(model_sheet::Error::Kind::UnknownPivot, r.id); }
  Outcome operator()(request::PivotAt&& r) { return after_sheet(r.sheet, reply::PivotAt{}); }

  // Every other kind: its back end is not built yet.
  template <class K>
  Outcome operator()(K&&) {
    constexpr auto kind = static_cast<RequestKind>(index_of<std::remove_cvref_t<K>>());
    return std::unexpected(not_available(kind));
  }

 private:
  Outcome after_sheet(SheetId sheet, Response answer) {
    if (auto s = doc().sheet(sheet); !s) return fail(s.error());
    return answer;
  }

  template <class K, std::size_t I = 0>
  static constexpr std::size_t index_of() {
    if constexpr (std::is_same_v<K, std::variant_alternative_t<I, RequestVariant>>)
      return I;
    else
      return index_of<K, I + 1>();
  }
};

}  // namespace

std::optional<Standing> pending_answer(RequestKind kind) noexcept {
  for (const PendingKind& row : kPendingKinds)
    if (row.kind == kind) return row.answer;
  return std::nullopt;
}

std::expected<Response, DispatchError> handle(CalcHost& host, Request request) {
  return std::visit(Handler{host}, std::move(static_cast<RequestVariant&>(request)));
}

}  // namespace calc_core::dispatch

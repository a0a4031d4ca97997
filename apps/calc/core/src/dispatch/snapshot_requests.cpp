// The request arms of workbook snapshots and recovery copies: one call on
// the host or its document each, the result wrapped in the kind's reply or
// the failure converted.
#include "snapshot_requests.h"

#include <utility>

#include "model_sheet/snapshot/snapshot.h"
#include "steps.h"

namespace calc_core::dispatch::snapshot_requests {

namespace {

// The document of a workbook snapshot text: read as one snapshot object
// (only whitespace may follow it), built by the model, no name and no XLSX
// context. The text is released as soon as it is read.
std::expected<CalcDocument, DispatchError> document_from_snapshot(std::string text) {
  auto snap = model_sheet::snapshot::read(text);
  std::string().swap(text);
  if (!snap) return std::unexpected(snapshot_read_error(snap.error()));
  auto workbook = Workbook::from_snapshot(*snap);
  if (!workbook)
    return std::unexpected(DispatchError::from(CalcError(std::move(workbook.error()))));
  return CalcDocument::from_workbook(std::move(*workbook));
}

// The compact snapshot text of the whole workbook, written once.
std::string snapshot_text(const CalcDocument& doc) {
  return model_sheet::snapshot::write(doc.workbook.to_snapshot());
}

}  // namespace

Outcome load_snapshot_json(CalcHost& host, request::LoadSnapshotJson&& r) {
  auto loaded = document_from_snapshot(std::move(r.json_text));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  host.replace(std::move(*loaded));
  return info_reply(host);
}
// A recovery copy starts dirty: no depth gives a saved state.
Outcome restore_recovery(CalcHost& host, request::RestoreRecovery&& r) {
  auto loaded = document_from_snapshot(std::move(r.json_text));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  loaded->name = std::move(r.name);
  host.replace(std::move(*loaded));
  host.clear_saved();
  return info_reply(host);
}
Outcome save_snapshot_json(const CalcHost& host) {
  return reply::SnapshotJson{snapshot_text(host.document())};
}
Outcome recovery_snapshot(const CalcHost& host) {
  return reply::RecoverySnapshot{snapshot_text(host.document()), host.revision(), host.dirty(),
                                 host.document().name};
}
}  // namespace calc_core::dispatch::snapshot_requests

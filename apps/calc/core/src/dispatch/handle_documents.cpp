// The request frame's document family: the region snapshot, the workbook
// info and document state, and files, snapshots and recovery (one call each
// into their own units); the result wrapped in the kind's reply or the
// failure converted.
#include <utility>

#include "file_requests.h"
#include "handle_arms.h"
#include "snapshot_requests.h"
#include "steps.h"

namespace calc_core::dispatch {

namespace {

struct Handler {
  CalcHost& host;

  const CalcDocument& doc() const { return host.document(); }

  // ---- document state -------------------------------------------------------------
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

  // Every other kind: another family's.
  template <class K>
  arms::NotMine operator()(K&&) {
    return {};
  }
};

}  // namespace

std::optional<Outcome> handle_documents(CalcHost& host, Request& request) { return arms::run(Handler{host}, request); }

}  // namespace calc_core::dispatch

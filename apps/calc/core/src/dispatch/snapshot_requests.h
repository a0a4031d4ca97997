// The request arms of workbook snapshots and recovery copies: each reads
// or writes the whole workbook's snapshot, so each is compiled here, apart
// from the request frame and from the snapshot record's own units.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::snapshot_requests {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome load_snapshot_json(CalcHost& host, request::LoadSnapshotJson&& r);
[[nodiscard]] Outcome restore_recovery(CalcHost& host, request::RestoreRecovery&& r);
[[nodiscard]] Outcome save_snapshot_json(const CalcHost& host);
[[nodiscard]] Outcome recovery_snapshot(const CalcHost& host);

}  // namespace calc_core::dispatch::snapshot_requests

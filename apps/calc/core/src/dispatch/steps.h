// The small reply-building steps that several request kinds share.
#pragma once

#include <string>
#include <string_view>

#include "calc_core/dispatch/dispatch.h"
#include "codec/json/error.h"
#include "file_names.h"

namespace calc_core::dispatch {

// A document failure as the reply's error; a model failure of one kind
// naming an id (an unknown table, chart or pivot) the same way.
[[nodiscard]] std::unexpected<DispatchError> fail(const CalcError& error);
[[nodiscard]] std::unexpected<DispatchError> fail_model(model_sheet::Error::Kind kind, std::uint32_t id);
// The host's envelope, or when the host did nothing (an empty stack) the
// empty patch with the host's current state, revision unchanged.
[[nodiscard]] Envelope envelope_or_current(std::optional<Envelope> done, const CalcHost& host);
// The document's workbook info carrying the host's revision.
[[nodiscard]] WorkbookInfo info_with_revision(const CalcHost& host);
[[nodiscard]] Response info_reply(const CalcHost& host);
// Dirty, the revision and a copy of the document's name.
[[nodiscard]] Response document_state_reply(const CalcHost& host);
// A workbook snapshot text that cannot be read ("invalid_snapshot"), or a
// snapshot that cannot be written ("internal"), with the JSON error's text.
[[nodiscard]] DispatchError snapshot_read_error(const codec::json::JsonError& error);
[[nodiscard]] DispatchError snapshot_write_error(const codec::json::JsonError& error);
// "invalid base64: {}" with the decoder's description.
[[nodiscard]] DispatchError base64_error(std::string_view description);
// "request `x` is not available yet".
[[nodiscard]] DispatchError not_available(RequestKind kind);
// A command kind that only undo and redo run, in an "apply" request
// ("bad_request").
[[nodiscard]] DispatchError inverse_only(CommandKind kind);
// The error of a failed undo (or redo) with what the host did about it: the
// failed step and the `dropped - 1` before it are gone from the history.
[[nodiscard]] DispatchError history_ended(DispatchError error, bool undo, std::size_t dropped);
// The reply to a request that does not read: "not_implemented" when a
// command in it is of a kind not built yet, else "bad_request".
[[nodiscard]] DispatchError read_failure(const codec::json::JsonError& error);

}  // namespace calc_core::dispatch

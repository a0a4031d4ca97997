/*
 * Builds the Response, Envelope and DispatchError values that request arms give back, out of
 * document failures, JSON errors and the host's current state. The host is taken by const
 * reference, and no state is kept between calls. fail_model reports through fail, and info_reply
 * wraps info_with_revision, so each pair shares one conversion.
 */
#include "steps.h"

#include <fmt/format.h>

#include <algorithm>

namespace calc_core::dispatch {

std::unexpected<DispatchError> fail(const CalcError& error) { return std::unexpected(DispatchError::from(error)); }

std::unexpected<DispatchError> fail_model(model_sheet::Error::Kind kind, std::uint32_t id) {
  return fail(CalcError(model_sheet::Error::with_id(kind, id)));
}

Envelope envelope_or_current(std::optional<Envelope> done, const CalcHost& host) {
  if (done) return std::move(*done);
  return host.current();
}

WorkbookInfo info_with_revision(const CalcHost& host) {
  WorkbookInfo info = host.document().info();
  info.revision = host.revision();
  return info;
}

Response info_reply(const CalcHost& host) { return reply::Info{info_with_revision(host)}; }

Response document_state_reply(const CalcHost& host) {
  return reply::DocumentState{host.dirty(), host.revision(), host.document().name};
}

DispatchError snapshot_read_error(const codec::json::JsonError& error) {
  return {"invalid_snapshot", error.text()};
}

DispatchError snapshot_write_error(const codec::json::JsonError& error) { return {"internal", error.text()}; }

// Cuts at the last dot only: "a.b.xlsx" gives "a.b", "Book1" stays whole, and ".xlsx" gives an
// empty stem.
std::string name_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

DispatchError base64_error(std::string_view description) {
  return DispatchError::bad_request(fmt::format("invalid base64: {}", description));
}

DispatchError not_available(RequestKind kind) {
  return {"not_implemented", fmt::format("request `{}` is not available yet", request_name(kind))};
}

// The kind's numeric value indexes kCommandNames, so the names must stand in the enum's order.
DispatchError inverse_only(CommandKind kind) {
  return DispatchError::bad_request(
      fmt::format("command `{}` only undoes a step and cannot be applied", kCommandNames[static_cast<std::size_t>(kind)]));
}

DispatchError history_ended(DispatchError error, bool undo, std::size_t dropped) {
  // Only the message changes: an undo with `dropped` 1 gains "; the undo history ends here (1 step
  // dropped)".
  error.message += fmt::format("; the {} history ends here ({} {} dropped)", undo ? "undo" : "redo", dropped,
                               dropped == 1 ? "step" : "steps");
  return error;
}

DispatchError read_failure(const codec::json::JsonError& error) {
  // The command reader's one refusal of kinds not built yet; the text is
  // its whole message, never a part of another.
  constexpr std::string_view kHead = "command `", kTail = "` is not available yet";
  const std::string_view m = error.message;
  // The strict size test leaves at least one character for the name. Without it, a text where one
  // backtick both ends the head and starts the tail would pass, and the length below would wrap.
  if (m.size() > kHead.size() + kTail.size() && m.starts_with(kHead) && m.ends_with(kTail)) {
    const std::string_view name = m.substr(kHead.size(), m.size() - kHead.size() - kTail.size());
    if (std::ranges::find(kCommandNames, name) != kCommandNames.end()) return {"not_implemented", error.message};
  }
  return DispatchError::bad_request(error.text());
}

}  // namespace calc_core::dispatch

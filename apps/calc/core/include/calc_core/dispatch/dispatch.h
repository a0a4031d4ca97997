// The one door between a document window's front end and its document:
// dispatch reads one request text, runs it against the document's undo host
// and gives one compact reply text, {"ok":…} or {"err":{"code","message"}}.
// It never fails and keeps nothing between calls; the caller holds the
// host's lock for the whole call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "calc_core/dispatch/entry.h"
#include "calc_core/dispatch/error.h"
#include "calc_core/dispatch/request.h"
#include "calc_core/dispatch/response.h"
#include "calc_core/document/document.h"

namespace calc_core::dispatch {

// Runs one read request against the host: exactly one call on the host or
// on its document. A failure leaves the host as it was.
[[nodiscard]] std::expected<Response, DispatchError> handle(CalcHost& host, Request request);

// The reply text of an outcome; the fixed "internal" reply when a payload
// cannot be written.
[[nodiscard]] std::string write_reply(const std::expected<Response, DispatchError>& outcome);
// The same text, written in one pass where a patch's long group of written
// views can become the reply's own buffer: what goes before the group is
// put in the room at the group's head and the rest after it, so the views
// are neither copied into fresh memory nor held twice. The outcome is
// consumed.
[[nodiscard]] std::string write_reply(std::expected<Response, DispatchError>&& outcome);

// ---- kinds whose back end is not built yet ---------------------------------------
// What such a kind answers meanwhile: "not_implemented", or the answer the
// workbook gives while it cannot hold the objects asked about (after the
// sheet check where the kind names a sheet).
enum class Standing : std::uint8_t {
  NotImplemented,  // "request `x` is not available yet"
  NoObjects,       // an empty list (charts, sparklines)
  NoChart,         // "unknown_chart" for any id
  NoPivot,         // "unknown_pivot" for any id
  NoPivotAt,       // "pivot": null
};

struct PendingKind {
  RequestKind kind;
  Standing answer;
};

// Every such kind, in kind order. An area that builds a kind's back end
// removes its row and gives the kind its handler.
inline constexpr std::array<PendingKind, 0> kPendingKinds = {};

// The row of a kind, or none when its back end is built.
[[nodiscard]] std::optional<Standing> pending_answer(RequestKind kind) noexcept;

}  // namespace calc_core::dispatch

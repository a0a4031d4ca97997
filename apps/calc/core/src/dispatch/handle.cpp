// The frame of every request: each family (handle_arms.h) answers the kinds
// it has arms for; a kind no family answers is not built yet.
#include <utility>

#include "calc_core/dispatch/dispatch.h"
#include "handle_arms.h"
#include "steps.h"

namespace calc_core::dispatch {

std::optional<Standing> pending_answer(RequestKind kind) noexcept {
  for (const PendingKind& row : kPendingKinds)
    if (row.kind == kind) return row.answer;
  return std::nullopt;
}

std::expected<Response, DispatchError> handle(CalcHost& host, Request request) {
  // Every patch made here is written as the reply and never read again.
  host.document().text_patches = true;
  if (auto done = handle_edits(host, request)) return std::move(*done);
  if (auto done = handle_documents(host, request)) return std::move(*done);
  if (auto done = handle_queries(host, request)) return std::move(*done);
  if (auto done = handle_pivots(host, request)) return std::move(*done);
  // Every other kind: its back end is not built yet.
  return std::unexpected(not_available(request.kind()));
}

}  // namespace calc_core::dispatch

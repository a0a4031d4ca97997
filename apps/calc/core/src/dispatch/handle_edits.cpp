// The request frame's edit family: an edit, undo and redo run on the undo
// host (host_steps.cpp), the result wrapped in the patch reply or the
// failure converted.
#include <utility>

#include "apply_gate.h"
#include "handle_arms.h"
#include "host_steps.h"
#include "steps.h"

namespace calc_core::dispatch {

namespace {

// An undo or redo: the host's envelope, or the current state when the stack
// was empty. A failed step ended its history (`depth` steps, the failed one
// among them, are gone), and the error says so.
Outcome step_reply(std::expected<std::optional<Envelope>, CalcError> done, const CalcHost& host, bool undo,
                   std::size_t depth) {
  if (!done) return std::unexpected(history_ended(DispatchError::from(done.error()), undo, depth));
  return reply::Patch{envelope_or_current(std::move(*done), host)};
}

struct Handler {
  CalcHost& host;

  const CalcDocument& doc() const { return host.document(); }

  // ---- edits, undo and redo ------------------------------------------------------
  Outcome operator()(request::Apply&& r) {
    if (auto kind = inverse_only_in(r.command)) return std::unexpected(inverse_only(*kind));
    auto applied = host_steps::apply(host, std::move(r.command), r.follows);
    if (!applied) return fail(applied.error());
    return reply::Patch{envelope_or_current(std::move(*applied), host)};
  }
  Outcome operator()(request::Undo&&) {
    const std::size_t depth = host.undo_depth();
    return step_reply(host_steps::undo(host), host, true, depth);
  }
  Outcome operator()(request::Redo&&) {
    const std::size_t depth = host.redo_depth();
    return step_reply(host_steps::redo(host), host, false, depth);
  }

  // Every other kind: another family's.
  template <class K>
  arms::NotMine operator()(K&&) {
    return {};
  }
};

}  // namespace

std::optional<Outcome> handle_edits(CalcHost& host, Request& request) { return arms::run(Handler{host}, request); }

}  // namespace calc_core::dispatch

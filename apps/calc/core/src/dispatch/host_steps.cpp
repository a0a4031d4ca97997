/*
 * Forwards an edit, undo or redo to the host and returns its result unchanged; wrapping it in a
 * reply or converting the error is left to the caller.
 */
#include "host_steps.h"

#include <utility>

namespace calc_core::dispatch::host_steps {

std::expected<CalcHost::Env, CalcError> apply(CalcHost& host, CalcCommand command,
                                              std::optional<std::uint64_t> follows) {
  return host.apply(std::move(command), follows);
}
std::expected<std::optional<CalcHost::Env>, CalcError> undo(CalcHost& host) { return host.undo(); }
std::expected<std::optional<CalcHost::Env>, CalcError> redo(CalcHost& host) { return host.redo(); }

}  // namespace calc_core::dispatch::host_steps

// The undo host's edit, undo and redo for the request frame, instantiated in
// host_steps.cpp alone: that unit needs only the host and the document, not
// every request and reply record.
#pragma once

#include <expected>
#include <optional>

#include "calc_core/dispatch/entry.h"

namespace calc_core::dispatch::host_steps {

// `follows`: see request::Apply.
[[nodiscard]] std::expected<CalcHost::Env, CalcError> apply(
    CalcHost& host, CalcCommand command, std::optional<std::uint64_t> follows = std::nullopt);
[[nodiscard]] std::expected<std::optional<CalcHost::Env>, CalcError> undo(CalcHost& host);
[[nodiscard]] std::expected<std::optional<CalcHost::Env>, CalcError> redo(CalcHost& host);

}  // namespace calc_core::dispatch::host_steps

// calc_shell::connectors: the twelve connector commands of the invoke
// channel over the process's one ConnectorState (the stored connections,
// the desktop secret store and the shared HTTP client). Each runs its
// network, file or D-Bus work on the pool for blocking work; every failure
// is rejected with the error's object {"kind","message","status"}.
#pragma once

#include "calc_shell/invoke.h"

namespace calc_shell {

[[nodiscard]] Reply connector_list(Call& call);
[[nodiscard]] Reply connector_stat(Call& call);
[[nodiscard]] Reply connector_read(Call& call);
[[nodiscard]] Reply connector_write(Call& call);
[[nodiscard]] Reply connector_mkdir(Call& call);
[[nodiscard]] Reply connector_delete(Call& call);
[[nodiscard]] Reply connector_rename(Call& call);
[[nodiscard]] Reply connector_store_load(Call& call);
[[nodiscard]] Reply connector_store_save(Call& call);
[[nodiscard]] Reply connector_secret_get(Call& call);
[[nodiscard]] Reply connector_secret_set(Call& call);
[[nodiscard]] Reply connector_secret_delete(Call& call);

}  // namespace calc_shell

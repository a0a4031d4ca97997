// The operations of the protection kinds and the spin-count bound their
// restores read under.
#include "calc_core/command/protection.h"

#include <string>

#include "command/kinds/payload_ops.h"

namespace calc_core::detail {

codec::json::Status check_spin_count(const model_sheet::Password& password) {
  using model_sheet::protection::kMaxSpinCount;
  if (!password.hashed || password.hashed->spin_count <= kMaxSpinCount) return {};
  return std::unexpected(codec::json::errors::custom(
      "spin count " + std::to_string(password.hashed->spin_count) + " is above the limit of " +
      std::to_string(kMaxSpinCount)));
}

}  // namespace calc_core::detail

CALC_COMMAND_DEFINE_OPS(ProtectSheet)
CALC_COMMAND_DEFINE_OPS(UnprotectSheet)
CALC_COMMAND_DEFINE_OPS(ProtectWorkbook)
CALC_COMMAND_DEFINE_OPS(UnprotectWorkbook)
CALC_COMMAND_DEFINE_OPS(RestoreSheetProtection)
CALC_COMMAND_DEFINE_OPS(RestoreWorkbookProtection)

// The two kinds the command list keeps for itself: calculateNow, which has
// no members, and compound, the steps of one edit.
#pragma once

#include <vector>

#include "calc_core/command/command.h"
#include "codec/json/record.h"

namespace calc_core {

// Recalculates every formula now; the only kind without members.
struct CalculateNow {
  friend bool operator==(const CalculateNow&, const CalculateNow&) = default;
};

// Steps applied in order as one edit.
struct Compound {
  std::vector<CalcCommand> commands;
  friend bool operator==(const Compound&, const Compound&) = default;
  static constexpr auto json =
      codec::json::members("Compound", codec::json::required("commands", &Compound::commands));
};

}  // namespace calc_core

// The display texts of the document's errors, each written once.
#include "calc_core/document/errors.h"

#include <fmt/format.h>

namespace calc_core {

std::string CalcError::to_string() const {
  switch (kind_) {
    case Kind::Model: return std::get<model_sheet::Error>(payload_).to_string();
    case Kind::UnknownSheet: return fmt::format("unknown sheet {}", std::get<std::uint32_t>(payload_));
    case Kind::InvalidRange: return "invalid range";
    case Kind::TooLarge: {
      const auto* limit = std::get_if<std::uint32_t>(&payload_);
      return fmt::format("range has more than {} cells", limit ? std::uint64_t{*limit} : kMaxRangeCells);
    }
    case Kind::ReadXlsx: return "cannot read xlsx: " + std::get<std::string>(payload_);
    case Kind::WriteXlsx: return "cannot write xlsx: " + std::get<std::string>(payload_);
    case Kind::NoNames: return "no names to create from the selection";
    case Kind::GoalSeek: return "goal seek: " + std::get<std::string>(payload_);
    case Kind::NotAvailable: return fmt::format("command `{}` is not available yet", std::get<std::string>(payload_));
    case Kind::OutOfMemory: return "out of memory";
    case Kind::SheetName: return "a sheet name cannot hold control characters";
  }
  std::unreachable();
}

}  // namespace calc_core

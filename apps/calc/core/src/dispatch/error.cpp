#include "calc_core/dispatch/error.h"

namespace calc_core::dispatch {

std::string_view error_code(const CalcError& error) noexcept {
  using K = CalcError::Kind;
  switch (error.kind()) {
    case K::Model: return error.model()->code();
    case K::UnknownSheet: return "unknown_sheet";
    case K::InvalidRange: return "invalid_range";
    case K::TooLarge: return "range_too_large";
    case K::ReadXlsx: return "invalid_file";
    case K::WriteXlsx: return "internal";
    case K::NoNames: return "no_names";
    case K::GoalSeek: return "goal_seek";
    case K::NotAvailable: return "not_implemented";
    case K::OutOfMemory: return "internal";
    case K::SheetName: return "invalid_name";
  }
  return "internal";
}

DispatchError DispatchError::from(const CalcError& error) { return {error_code(error), error.to_string()}; }

}  // namespace calc_core::dispatch

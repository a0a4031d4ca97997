// The calculation options' conversions to and from the workbook's settings.
#include "calc_core/tools/calc_options.h"

namespace calc_core::calc_tools {
namespace {

model_sheet::CalcMode to_mode(CalcModeWire m) noexcept {
  switch (m) {
    case CalcModeWire::Automatic: return model_sheet::CalcMode::Automatic;
    case CalcModeWire::AutomaticNoTables: return model_sheet::CalcMode::AutomaticNoTables;
    case CalcModeWire::Manual: return model_sheet::CalcMode::Manual;
  }
  return model_sheet::CalcMode::Automatic;
}

CalcModeWire to_wire(model_sheet::CalcMode m) noexcept {
  switch (m) {
    case model_sheet::CalcMode::Automatic: return CalcModeWire::Automatic;
    case model_sheet::CalcMode::AutomaticNoTables: return CalcModeWire::AutomaticNoTables;
    case model_sheet::CalcMode::Manual: return CalcModeWire::Manual;
  }
  return CalcModeWire::Automatic;
}

}  // namespace

model_sheet::CalcSettings CalcOptions::to_model() const noexcept {
  return model_sheet::CalcSettings{to_mode(mode), full_calc_on_load, r1c1};
}

CalcOptions CalcOptions::from_model(const model_sheet::CalcSettings& s) noexcept {
  return CalcOptions{to_wire(s.mode), s.full_calc_on_load, s.r1c1};
}

}  // namespace calc_core::calc_tools

// The calculation options as the Formulas options dialog sends them
// (CalcOptions with its CalcModeWire) and their conversions to and from the
// workbook's CalcSettings; the calculation state that patches and the
// document information carry writes its options in this form.
#pragma once

#include <cstdint>

#include "codec/json/record.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core::calc_tools {

enum class CalcModeWire : std::uint8_t { Automatic = 0, AutomaticNoTables, Manual };

constexpr auto json_description(codec::json::type_t<CalcModeWire>) {
  return codec::json::enumeration<CalcModeWire>("CalcModeWire", "automatic", "automaticNoTables", "manual")
      .strings_only();
}

// The three settings of the calculation section; all three are required on
// read and always written.
struct CalcOptions {
  CalcModeWire mode = CalcModeWire::Automatic;
  bool full_calc_on_load = true;
  bool r1c1 = false;

  // Member for member, each mode to the mode of the same wire name.
  [[nodiscard]] model_sheet::CalcSettings to_model() const noexcept;
  [[nodiscard]] static CalcOptions from_model(const model_sheet::CalcSettings& settings) noexcept;

  friend bool operator==(const CalcOptions&, const CalcOptions&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using O = CalcOptions;
    return members("CalcOptions", required("mode", &O::mode), required("fullCalcOnLoad", &O::full_calc_on_load),
                   required("r1c1", &O::r1c1));
  }();
};

namespace detail {
// The workbook's settings written (and read) as CalcOptions.
struct SettingsAsOptions {
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v,
                                  model_sheet::CalcSettings& out) {
    CalcOptions o;
    if (codec::json::Status s = codec::json::Codec<CalcOptions>::read(r, v, o); !s) return s;
    out = o.to_model();
    return {};
  }
  static void write(codec::json::Writer& w, const model_sheet::CalcSettings& s) {
    codec::json::write_value(w, CalcOptions::from_model(s));
  }
  static std::string expecting() { return codec::json::expecting<CalcOptions>(); }
};
}  // namespace detail

// The calculation state: the workbook's options and whether manual mode
// holds cells that wait for calculation.
struct CalcState {
  model_sheet::CalcSettings options;
  bool needs_calc = false;
  friend bool operator==(const CalcState&, const CalcState&) = default;
  static constexpr auto json = codec::json::members(
      "CalcState", codec::json::required("options", &CalcState::options).with<detail::SettingsAsOptions>(),
      codec::json::required("needsCalc", &CalcState::needs_calc));
};

}  // namespace calc_core::calc_tools

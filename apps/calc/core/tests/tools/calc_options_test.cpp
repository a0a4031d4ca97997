// The calculation options: the reader's refusals, the written form, the
// conversions with the workbook's settings and the calculation state.
#include "calc_core/tools/calc_options.h"

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"

namespace calc_core::calc_tools {
namespace {

using codec::json::testing::read_as;

// Checks that the calculation options survive each form they take: JSON text, the wire record and
// the workbook's settings. A table first fixes what the reader takes and refuses, then every
// combination of values goes to the model and back and through JSON and back. The last test does
// the same for the state record, which nests the options.
TEST(CalcOptions, ReadsAllThreeOrRefuses) {
  struct Case {
    const char* input;
    const char* want;
  };
  // No member has a default, and the error names the first one missing in the order mode,
  // fullCalcOnLoad, r1c1, so {"r1c1":true} complains about mode. That order also serves the array
  // form. Mode names are matched by case.
  const Case cases[] = {
      {R"({"mode":"manual","fullCalcOnLoad":false,"r1c1":true,"extra":1})",
       R"({"mode":"manual","fullCalcOnLoad":false,"r1c1":true})"},
      {R"(["automaticNoTables",true,false])", R"({"mode":"automaticNoTables","fullCalcOnLoad":true,"r1c1":false})"},
      {"{}", "error: missing field `mode`"},
      {R"({"r1c1":true})", "error: missing field `mode`"},
      {R"({"mode":"automatic","r1c1":true})", "error: missing field `fullCalcOnLoad`"},
      {R"({"mode":"automatic","fullCalcOnLoad":true})", "error: missing field `r1c1`"},
      {R"({"mode":"automatic","mode":"manual","fullCalcOnLoad":true,"r1c1":true})", "error: duplicate field `mode`"},
      {R"({"mode":"Manual","fullCalcOnLoad":true,"r1c1":true})",
       "error: unknown variant `Manual`, expected one of `automatic`, `automaticNoTables`, `manual`"},
      {R"({"mode":{"manual":null},"fullCalcOnLoad":true,"r1c1":true})",
       "error: invalid type: map, expected a string"},
      {R"({"mode":2,"fullCalcOnLoad":true,"r1c1":true})", "error: invalid type: integer `2`, expected a string"},
      {R"({"mode":"manual","fullCalcOnLoad":1,"r1c1":true})", "error: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_as<CalcOptions>(c.input, true), c.want) << c.input;
}

TEST(CalcOptions, ConversionsKeepEveryValue) {
  using model_sheet::CalcMode;
  // The pairs are spelled out by name, so a conversion that mixes up two modes fails here. A new
  // mode needs a row of its own to be covered.
  const std::pair<CalcModeWire, CalcMode> modes[] = {{CalcModeWire::Automatic, CalcMode::Automatic},
                                                     {CalcModeWire::AutomaticNoTables, CalcMode::AutomaticNoTables},
                                                     {CalcModeWire::Manual, CalcMode::Manual}};
  // Three modes and two flags give 12 combinations.
  for (const auto& [wire, mode] : modes)
    for (bool full : {false, true})
      for (bool r1c1 : {false, true}) {
        const CalcOptions o{wire, full, r1c1};
        const model_sheet::CalcSettings s = o.to_model();
        EXPECT_EQ(s, (model_sheet::CalcSettings{mode, full, r1c1}));
        EXPECT_EQ(CalcOptions::from_model(s), o);
        auto back = codec::json::read<CalcOptions>(*codec::json::write(o));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, o);
      }
}

TEST(CalcState, WritesItsOptionsAsCalcOptions) {
  // The state is built from the model's settings, yet its options must be written with the same
  // keys and mode names as CalcOptions.
  const CalcState state{model_sheet::CalcSettings{model_sheet::CalcMode::AutomaticNoTables, false, true}, true};
  EXPECT_EQ(*codec::json::write(state),
            R"({"options":{"mode":"automaticNoTables","fullCalcOnLoad":false,"r1c1":true},"needsCalc":true})");
  auto back = codec::json::read<CalcState>(*codec::json::write(state));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, state);
  // The nested options are read as strictly as on their own, and the message names the inner field
  // without its parent.
  EXPECT_EQ(read_as<CalcState>(R"({"options":{"mode":"manual"},"needsCalc":false})", true),
            "error: missing field `fullCalcOnLoad`");
}

}  // namespace
}  // namespace calc_core::calc_tools

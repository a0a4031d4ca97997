// The conditional formats a region's snapshot carries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc_basics.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;

using engine_formula::CellCoord;
using engine_formula::NameScope;

// A region's snapshot carries the conditional formats of its cells in the
// evaluation's order, row and column without the sheet, written as the
// model writes them; a sheet without rules carries none.
TEST(RegionCf, SnapshotsCarryTheEvaluatedFormats) {
  CalcDocument doc;
  for (std::uint32_t r = 0; r < 3; ++r) input(doc, at(0, r, 1), std::to_string(r * 50));
  auto none = doc.snapshot(SheetId{0}, 0, 0, 9, 9);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->cf.empty());
  EXPECT_EQ(json(*none).find("\"cf\""), std::string::npos);

  model_sheet::CfRule scale;
  scale.ranges = {{0, 1, 1048575, 1}};
  scale.kind = model_sheet::cf_kind::ColorScale{
      {model_sheet::ColorPoint{model_sheet::CfValue{model_sheet::CfValue::Min{}}, core_model::Color::rgb(255, 0, 0)},
       model_sheet::ColorPoint{model_sheet::CfValue{model_sheet::CfValue::Max{}}, core_model::Color::rgb(0, 255, 0)}}};
  ASSERT_TRUE(doc.workbook.set_cf_rules(SheetId{0}, {scale}));
  auto region = doc.snapshot(SheetId{0}, 1, 0, 9, 9);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->cf.size(), 2u);
  EXPECT_EQ(region->cf[0].row, 1u);
  EXPECT_EQ(region->cf[0].col, 1u);
  EXPECT_EQ(region->cf[0].cf.color, core_model::Color::rgb(128, 128, 0));
  EXPECT_EQ(region->cf, doc.region_cf(SheetId{0}, 1, 0, 9, 9));
  const std::string text = json(*doc.snapshot_to_write(SheetId{0}, 1, 0, 9, 9));
  EXPECT_NE(text.find(R"("cf":[{"row":1,"col":1,"cf":{"color":{"kind":"rgb","value":"808000"}}},)"
                      R"({"row":2,"col":1,"cf":{"color":{"kind":"rgb","value":"00FF00"}}}])"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace calc_core

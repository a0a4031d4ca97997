// The stacking order a sheet's charts, pictures and slicers share: ties
// between kinds, the four moves across kinds with the renumbering and list
// order they leave, the position a new object takes, and the workbook's
// adds and moves on top of it.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/stacking.h"
#include "model_sheet/workbook/sheet_data.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::chart {
namespace {

using picture::ZOrder;

// A sheet's objects: "c"/"p"/"s" for a chart, picture or slicer, then its id;
// each given its position.
struct Object {
  char kind;
  std::uint32_t id;
  std::uint32_t z;
};

SheetData sheet_of(const std::vector<Object>& objects) {
  SheetData d;
  for (const Object& o : objects) {
    if (o.kind == 'c') {
      ChartObject c;
      c.id = o.id;
      c.z_index = o.z;
      d.charts.push_back(c);
    } else if (o.kind == 'p') {
      Picture p;
      p.id = o.id;
      p.z_index = o.z;
      d.pictures.push_back(p);
    } else {
      Slicer s;
      s.id = o.id;
      s.z_index = o.z;
      d.slicers.push_back(s);
    }
  }
  return d;
}

std::string name_of(const SheetData& d, DrawingRef r) {
  switch (r.kind) {
    case DrawingKind::Chart: return "c" + std::to_string(d.charts[r.index].id);
    case DrawingKind::Picture: return "p" + std::to_string(d.pictures[r.index].id);
    case DrawingKind::Slicer: return "s" + std::to_string(d.slicers[r.index].id);
  }
  return "?";
}

// The objects bottom first, as "p1 c1 …".
std::string stack(const SheetData& d) {
  std::string out;
  for (const DrawingRef& r : stacking_order(d)) out += (out.empty() ? "" : " ") + name_of(d, r);
  return out;
}

// Each kind's list, as "c: … p: … s: …" with the positions.
std::string lists(const SheetData& d) {
  std::string out;
  for (const auto& c : d.charts) out += "c" + std::to_string(c.id) + "@" + std::to_string(c.z_index) + " ";
  for (const auto& p : d.pictures) out += "p" + std::to_string(p.id) + "@" + std::to_string(p.z_index) + " ";
  for (const auto& s : d.slicers) out += "s" + std::to_string(s.id) + "@" + std::to_string(s.z_index) + " ";
  return out;
}

TEST(Stacking, ByPositionThenChartsPicturesSlicers) {
  const SheetData d = sheet_of({{'p', 1, 1}, {'c', 1, 2}, {'s', 1, 0}, {'p', 2, 0}, {'c', 2, 0}, {'p', 3, 0}});
  EXPECT_EQ(stack(d), "c2 p2 p3 s1 p1 c1");
  EXPECT_EQ(stack(SheetData{}), "");
}

TEST(Stacking, MovesCrossKinds) {
  // Bottom first: p1 c1 p2 s1, as a file stacks them.
  const std::vector<Object> base{{'c', 1, 1}, {'p', 1, 0}, {'p', 2, 2}, {'s', 1, 3}};
  const struct {
    DrawingRef object;
    ZOrder move;
    bool moved;
    const char* stack;
    const char* lists;
  } cases[] = {
      {{DrawingKind::Picture, 0}, ZOrder::Forward, true, "c1 p1 p2 s1", "c1@0 p1@1 p2@2 s1@3 "},
      {{DrawingKind::Picture, 0}, ZOrder::Front, true, "c1 p2 s1 p1", "c1@0 p2@1 p1@3 s1@2 "},
      {{DrawingKind::Slicer, 0}, ZOrder::Back, true, "s1 p1 c1 p2", "c1@2 p1@1 p2@3 s1@0 "},
      {{DrawingKind::Chart, 0}, ZOrder::Backward, true, "c1 p1 p2 s1", "c1@0 p1@1 p2@2 s1@3 "},
      {{DrawingKind::Picture, 1}, ZOrder::Forward, true, "p1 c1 s1 p2", "c1@1 p1@0 p2@3 s1@2 "},
      {{DrawingKind::Picture, 1}, ZOrder::Backward, true, "p1 p2 c1 s1", "c1@2 p1@0 p2@1 s1@3 "},
      {{DrawingKind::Slicer, 0}, ZOrder::Forward, false, "p1 c1 p2 s1", "c1@1 p1@0 p2@2 s1@3 "},
      {{DrawingKind::Slicer, 0}, ZOrder::Front, false, "p1 c1 p2 s1", "c1@1 p1@0 p2@2 s1@3 "},
      {{DrawingKind::Picture, 0}, ZOrder::Back, false, "p1 c1 p2 s1", "c1@1 p1@0 p2@2 s1@3 "},
      {{DrawingKind::Chart, 1}, ZOrder::Front, false, "p1 c1 p2 s1", "c1@1 p1@0 p2@2 s1@3 "},
  };
  for (const auto& c : cases) {
    SheetData d = sheet_of(base);
    const std::string what = std::to_string(static_cast<int>(c.object.kind)) + "/" + std::to_string(c.object.index) +
                             " move " + std::to_string(static_cast<int>(c.move));
    EXPECT_EQ(restack(d, c.object, c.move), c.moved) << what;
    EXPECT_EQ(stack(d), c.stack) << what;
    EXPECT_EQ(lists(d), c.lists) << what;
  }
}

TEST(Stacking, NewObjectsGoOnTop) {
  EXPECT_EQ(top_z_index(SheetData{}), 0u);
  EXPECT_EQ(top_z_index(sheet_of({{'s', 1, 0}})), 1u);
  EXPECT_EQ(top_z_index(sheet_of({{'p', 1, 4}, {'c', 1, 9}, {'s', 1, 2}})), 10u);
  // At the end of the positions a new object ties with the top one.
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(top_z_index(sheet_of({{'c', 1, kTop}})), kTop);

  Workbook wb;
  const engine_formula::SheetId sheet{0};
  ChartObject chart;
  chart.anchor = ChartAnchor{ChartAnchor::Absolute{0, 0, 9525, 9525}};
  chart.chart.kind.value = core_model::chart::ChartKind::Pie{};
  Picture picture;
  picture.anchor = chart.anchor;
  picture.media = core_model::Media("image/png", {1, 2, 3});
  picture.z_index = 77;  // whatever a new object carries, it goes on top
  ASSERT_TRUE(wb.add_picture(sheet, picture));
  ASSERT_TRUE(wb.add_chart(sheet, chart));
  ASSERT_TRUE(wb.add_picture(sheet, picture));
  EXPECT_EQ(stack(wb.sheet_data(sheet)), "p1 c1 p2");
  // A picture's move crosses the chart; a chart moves by its own id.
  EXPECT_EQ(wb.reorder_picture(sheet, 2, ZOrder::Backward), true);
  EXPECT_EQ(stack(wb.sheet_data(sheet)), "p1 p2 c1");
  EXPECT_EQ(wb.reorder_object(sheet, DrawingKind::Chart, 1, ZOrder::Back), true);
  EXPECT_EQ(stack(wb.sheet_data(sheet)), "c1 p1 p2");
  EXPECT_EQ(wb.reorder_object(sheet, DrawingKind::Slicer, 1, ZOrder::Front), false);
  EXPECT_EQ(wb.reorder_object(sheet, DrawingKind::Chart, 9, ZOrder::Front), false);
  EXPECT_EQ(wb.reorder_object(engine_formula::SheetId{9}, DrawingKind::Chart, 1, ZOrder::Front).error().to_string(),
            "unknown sheet SheetId(9)");
}

}  // namespace
}  // namespace model_sheet::chart

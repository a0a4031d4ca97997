// The chart queries as text: a sheet's charts, the data of a stored chart
// and of a preview, the chart proposed for a range, and the region
// snapshot's charts, each reply pinned; the checks in their order and the
// size limits of a proposal and of a preview.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::set_input;

#define ANCHOR R"({"type":"twoCell","from":{"col":4,"row":1},"to":{"col":9,"row":12}})"
#define ANCHOR_OUT R"({"type":"twoCell","from":{"col":4,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":9,"row":12,"colOffset":0,"rowOffset":0}})"
#define BAR R"({"type":"bar","direction":"column","grouping":"clustered"})"
#define SERIES R"({"name":{"type":"ref","formula":"Sheet1!$B$1"},"values":{"type":"ref","formula":"Sheet1!$B$2:$B$3"}})"

// Sales 10 and 20 under a header in B, North and South in A; chart 1 on
// Sheet1 over them; a second sheet "Two".
CalcHost charted_host() {
  CalcHost host = fresh_host();
  for (const std::string& r :
       {set_input(0, 1, "Sales"), set_input(1, 0, "North"), set_input(2, 0, "South"), set_input(1, 1, "10"),
        set_input(2, 1, "20"), std::string(R"({"type":"apply","command":{"type":"addSheet","name":"Two"}})"),
        std::string(R"({"type":"apply","command":{"type":"addChart","sheet":0,"anchor":)" ANCHOR
                    R"(,"chart":{"kind":)" BAR R"(,"series":[)" SERIES
                    R"(],"categories":{"type":"ref","formula":"Sheet1!$A$2:$A$3"}}}})")}) {
    const std::string reply = dispatch(host, r);
    EXPECT_EQ(testing::error_code_of(reply), "") << r << " -> " << reply;
  }
  return host;
}

std::string many_series(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + SERIES;
  return out + "]";
}

struct Exchange {
  std::string request;
  std::string reply;  // the whole reply, or its start when it ends with "…"
};

TEST(DispatchCharts, RepliesPinned) {
  const Exchange cases[] = {
      {R"({"type":"sheetCharts","sheet":1})", R"({"ok":{"type":"charts","charts":[]}})"},
      {R"({"type":"sheetCharts","sheet":0})",
       R"({"ok":{"type":"charts","charts":[{"id":1,"name":"Chart 1","anchor":)" ANCHOR_OUT "…"},
      {R"({"type":"sheetCharts","sheet":5})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 5"}})"},
      {R"({"type":"chartData","sheet":0,"id":1})", R"({"ok":{"type":"chartData","data":{"series":[{"name":"Sales","categories":["North","South"],"values":[10.0,20.0]}]}}})"},
      {R"({"type":"chartData","sheet":1,"id":1})", R"({"err":{"code":"unknown_chart","message":"unknown chart 1"}})"},
      {R"({"type":"chartData","sheet":4,"id":1})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 4"}})"},
      {R"({"type":"previewChartData","sheet":0,"chart":{"kind":)" BAR R"(,"series":[)" SERIES "]}}", R"({"ok":{"type":"chartData","data":{"series":[{"name":"Sales","categories":["1","2"],"values":[10.0,20.0]}]}}})"},
      // Unqualified references are read on the request's sheet.
      {R"({"type":"previewChartData","sheet":1,"chart":{"kind":)" BAR
       R"(,"series":[{"values":{"type":"ref","formula":"B2:B3"}}]}})",
       R"({"ok":{"type":"chartData","data":{"series":[{"name":"Series1","categories":["1"],"values":[null]}]}}})"},
      {R"({"type":"previewChartData","sheet":0,"chart":{"kind":)" BAR R"(,"series":)" + many_series(256) + "}}",
       R"({"err":{"code":"invalid_chart","message":"invalid chart: more than 255 series"}})"},
      {R"({"type":"previewChartData","sheet":0,"chart":{"series":[]}})",
       R"({"err":{"code":"bad_request","message":"missing field `kind`"}})"},
      {R"({"type":"previewChartData","sheet":9,"chart":{"series":[]}})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 9"}})"},
      {R"({"type":"recommendedChart","sheet":1,"r0":0,"c0":0,"r1":9,"c1":9})",
       R"({"ok":{"type":"recommendedChart","chart":null}})"},
      {R"({"type":"recommendedChart","sheet":0,"r0":1,"c0":1,"r1":1,"c1":1})", R"({"ok":{"type":"recommendedChart","chart":{"title":{},"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[{"name":{"type":"ref","formula":"Sheet1!$B$1"},"values":{"type":"ref","formula":"Sheet1!$B$2:$B$3"}}],"categories":{"type":"ref","formula":"Sheet1!$A$2:$A$3"},"axes":{"cat":{},"val":{"majorGridlines":true}},"gapWidth":219,"overlap":-27}}})"},
      {R"({"type":"recommendedChart","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":16383})",
       R"({"err":{"code":"range_too_large","message":"range has more than 4194304 cells"}})"},
      {R"({"type":"recommendedChart","sheet":0,"r0":3,"c0":0,"r1":2,"c1":0})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"recommendedChart","sheet":0,"r0":0,"c0":0,"r1":0,"c1":16384})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"recommendedChart","sheet":3,"r0":0,"c0":0,"r1":0,"c1":0})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 3"}})"},
      // Past the used range there is nothing to propose.
      {R"({"type":"recommendedChart","sheet":0,"r0":10,"c0":10,"r1":20,"c1":20})",
       R"({"ok":{"type":"recommendedChart","chart":null}})"},
  };
  for (const Exchange& c : cases) {
    CalcHost host = charted_host();
    const std::string reply = dispatch(host, c.request);
    if (c.reply.ends_with("…"))
      EXPECT_TRUE(reply.starts_with(c.reply.substr(0, c.reply.size() - 3))) << c.request << " -> " << reply;
    else
      EXPECT_EQ(reply, c.reply) << c.request.substr(0, 200);
    EXPECT_EQ(host.revision(), 7u) << c.request.substr(0, 200);
  }
}

// The proposal's region may hold 65,536 cells and no more, although the
// range asked for may hold 4,194,304.
TEST(DispatchCharts, RecommendedRegionLimit) {
  CalcHost host = fresh_host();
  (void)dispatch(host, set_input(0, 0, "Head"));
  (void)dispatch(host, set_input(1, 1, "5"));
  (void)dispatch(host, set_input(256, 255, "9"));
  const std::string fits = dispatch(host, R"({"type":"recommendedChart","sheet":0,"r0":0,"c0":0,"r1":255,"c1":255})");
  EXPECT_TRUE(fits.starts_with(R"({"ok":{"type":"recommendedChart","chart":{)")) << fits.substr(0, 300);
  EXPECT_EQ(dispatch(host, R"({"type":"recommendedChart","sheet":0,"r0":0,"c0":0,"r1":256,"c1":255})"),
            R"({"err":{"code":"range_too_large","message":"range has more than 65536 cells"}})");
}

// The region snapshot carries the sheet's charts as the records they are.
TEST(DispatchCharts, RegionSnapshotCarriesTheCharts) {
  CalcHost host = charted_host();
  const std::string reply = dispatch(host, R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":5,"c1":5})");
  EXPECT_NE(reply.find(R"("charts":[{"id":1,"name":"Chart 1","anchor":)" ANCHOR_OUT R"(,"chart":{"kind":)" BAR),
            std::string::npos)
      << reply;
  EXPECT_EQ(dispatch(host, R"({"type":"snapshot","sheet":1,"r0":0,"c0":0,"r1":5,"c1":5})").find("\"charts\""),
            std::string::npos);
}

#undef ANCHOR
#undef ANCHOR_OUT
#undef BAR
#undef SERIES

}  // namespace
}  // namespace calc_core::dispatch

// Fuzz target of the chart sheets of a load: a bundle (see fuzz/bundle.h)
// whose seeds hold chart sheets beside worksheets. A chart sheet's part
// leads to its drawing and chart; saved and loaded again, the same sheets
// are chart sheets and each sheet has as many charts.
#include <cstddef>
#include <cstdint>

#include "model_sheet/chart/chart_object.h"
#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  molvane::fuzz::each_sheet_reloaded(data, size, [](const auto& a, const auto& b, auto sa, auto sb) {
    if (a.is_chart_sheet(sa) != b.is_chart_sheet(sb)) __builtin_trap();
    if (a.charts(sa).size() != b.charts(sb).size()) __builtin_trap();
  });
  return 0;
}

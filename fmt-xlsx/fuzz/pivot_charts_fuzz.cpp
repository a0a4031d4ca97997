// Fuzz target of the pivot-chart binding of a load: a bundle (see
// fuzz/bundle.h) whose seeds hold charts naming pivot tables by
// "Sheet!Table" and by bare name. After the load each chart that names a
// table is bound to it; saved and loaded again, every sheet has as many
// charts, bound to tables of the same names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model_sheet/chart/chart_object.h"
#include "reload.h"

namespace {

// The name of the table a chart is bound to; none for a plain chart or a
// table that is gone.
std::optional<std::string> bound_name(const model_sheet::Workbook& wb, const model_sheet::chart::ChartObject& c) {
  if (!c.pivot) return std::nullopt;
  const auto hit = wb.pivot(*c.pivot);
  if (!hit) return std::nullopt;
  return hit->second->name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  molvane::fuzz::each_sheet_reloaded(data, size, [](const auto& a, const auto& b, auto sa, auto sb) {
    const auto& ca = a.charts(sa);
    const auto& cb = b.charts(sb);
    if (ca.size() != cb.size()) __builtin_trap();
    for (std::size_t k = 0; k < ca.size(); ++k)
      if (bound_name(a, ca[k]) != bound_name(b, cb[k])) __builtin_trap();
  });
  return 0;
}

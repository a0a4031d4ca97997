// Fuzz target of the pivot load's wiring: a bundle (see fuzz/bundle.h) whose
// seeds hold pivot caches with and without records and pivot tables on
// several sheets. The workbook's cache entries are followed to their parts,
// each sheet's tables to their caches; what is installed is saved and loaded
// again to, sheet by sheet, the same tables (names, places) on caches with
// the same fields. (A cache no table or slicer uses is not saved.)
#include <cstddef>
#include <cstdint>

#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  molvane::fuzz::each_sheet_reloaded(data, size, [](const auto& a, const auto& b, auto sa, auto sb) {
    const auto pa = a.pivots(sa);
    const auto pb = b.pivots(sb);
    if (pa.size() != pb.size()) __builtin_trap();
    for (std::size_t k = 0; k < pa.size(); ++k) {
      if (pa[k].name != pb[k].name || !(pa[k].location == pb[k].location)) __builtin_trap();
      const auto* ca = a.pivot_cache(pa[k].cache_id);
      const auto* cb = b.pivot_cache(pb[k].cache_id);
      if (!ca != !cb) __builtin_trap();
      if (!ca) continue;
      if (ca->fields.size() != cb->fields.size()) __builtin_trap();
      for (std::size_t f = 0; f < ca->fields.size(); ++f)
        if (ca->fields[f].name != cb->fields[f].name) __builtin_trap();
    }
  });
  return 0;
}

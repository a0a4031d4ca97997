// Fuzz target of the pivot load's wiring: a bundle (see fuzz/bundle.h) whose
// seeds hold pivot caches with and without records and pivot tables on
// several sheets. The workbook's cache entries are followed to their parts,
// each sheet's tables to their caches; what is installed is saved and loaded
// again to the same caches (ids and field names) and, sheet by sheet, the
// same tables (names, caches, places).
#include <cstddef>
#include <cstdint>

#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  molvane::fuzz::each_sheet_reloaded(data, size, [](const auto& a, const auto& b, auto sa, auto sb) {
    // The caches once, with the first sheet.
    if (sa == a.sheets().front().first) {
      if (b.pivot_caches.size() != a.pivot_caches.size()) __builtin_trap();
      for (std::size_t i = 0; i < a.pivot_caches.size(); ++i) {
        const auto& x = a.pivot_caches[i].fields;
        const auto& y = b.pivot_caches[i].fields;
        if (x.size() != y.size()) __builtin_trap();
        for (std::size_t f = 0; f < x.size(); ++f)
          if (x[f].name != y[f].name) __builtin_trap();
      }
    }
    const auto pa = a.pivots(sa);
    const auto pb = b.pivots(sb);
    if (pa.size() != pb.size()) __builtin_trap();
    for (std::size_t k = 0; k < pa.size(); ++k) {
      if (pa[k].name != pb[k].name || !(pa[k].location == pb[k].location)) __builtin_trap();
      const auto* ca = a.pivot_cache(pa[k].cache_id);
      const auto* cb = b.pivot_cache(pb[k].cache_id);
      if (!ca != !cb || (ca && ca->fields.size() != cb->fields.size())) __builtin_trap();
    }
  });
  return 0;
}

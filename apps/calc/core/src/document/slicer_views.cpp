// Slicer views: each slicer with its cache's source and order, its buttons,
// and the pivot tables its pivot cache offers.
#include "document/slicer_views.h"

namespace calc_core {

std::vector<SlicerView> slicer_views(const model_sheet::Workbook& wb,
                                     std::span<const model_sheet::slicer::Slicer> slicers) {
  std::vector<SlicerView> out;
  out.reserve(slicers.size());
  for (const model_sheet::slicer::Slicer& s : slicers) {
    const model_sheet::slicer::SlicerCache* cache = wb.slicer_cache(s.cache);
    if (!cache) continue;
    SlicerView v;
    if (const auto* p = cache->source.as_pivot()) {
      for (const auto& [sheet, name] : wb.sheets())
        for (const model_sheet::PivotTable& t : wb.pivots(sheet))
          if (t.cache_id == p->cache && !t.raw) v.pivot_tables.push_back(SlicerPivot{t.id, t.name, sheet.id});
    }
    v.slicer = s;
    v.source = cache->source;
    v.sort = cache->sort;
    v.items = wb.slicer_items(cache->name);
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace calc_core

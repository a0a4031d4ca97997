// Fuzz target of the slicer caches and slicers of a load: a bundle (see
// fuzz/bundle.h) whose seeds hold pivot and table slicers with their frames.
// What the load installs is saved and loaded again to the same slicer state:
// caches (source, hidden items, sort) and each sheet's slicers. Slicer ids
// are numbered on each load and keep the gaps of slicers a load dropped, so
// they are left out of the comparison.
#include <cstddef>
#include <cstdint>

#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = molvane::fuzz::load_save_load(data, size);
  if (!r) return 0;
  auto without_ids = [](model_sheet::slicer::SlicerState state) {
    for (auto& [sheet, list] : state.sheets)
      for (auto& s : list) s.id = 0;
    return state;
  };
  if (!(without_ids(r->again.workbook.slicer_state()) == without_ids(r->first.workbook.slicer_state())))
    __builtin_trap();
  return 0;
}

// The views of a sheet's slicers, built from the workbook alone so that the
// sheet information and the document share one builder.
#pragma once

#include <span>
#include <vector>

#include "calc_core/document/feature_views.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {

std::vector<SlicerView> slicer_views(const model_sheet::Workbook& wb,
                                     std::span<const model_sheet::slicer::Slicer> slicers);

}  // namespace calc_core

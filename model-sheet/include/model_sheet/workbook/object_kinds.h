// The records of the sheet objects and workbook-wide records that feature
// areas own (rules, validations, tables, filter and sort state, notes and
// threads, pivots, charts, pictures, slicers, sparklines, comment authors,
// caches), each from its area's header, named here for the workbook.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/json/record.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/annotations/thread.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"
#include "model_sheet/picture/picture.h"
#include "model_sheet/pivot/book.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/slicer/slicer.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/sortfilter/sort_state.h"
#include "model_sheet/sparkline/sparkline.h"
#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"

namespace model_sheet {

// A chart object holds a whole chart model, the heaviest of these records:
// it is named here only, and the units that read or build chart objects
// include model_sheet/chart/chart_object.h.
namespace chart {
struct ChartObject;
}  // namespace chart

using annotations::Person;
using annotations::Thread;
using pivot::PivotCache;
using pivot::PivotJournal;
using pivot::PivotOutput;
using pivot::PivotTable;

using chart::ChartAnchor;
using chart::ChartObject;
using picture::Picture;
using sparkline::SparklineGroup;

// Sheet objects, one list (or optional record) per kind in SheetData; every
// kind is built.
using slicer::Slicer;
using slicer::SlicerCache;


}  // namespace model_sheet

// Reading and writing of a snapshot's pivot tables and the workbook's pivot
// caches.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/table.h"

namespace pv = model_sheet::pivot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<pv::PivotTable>>>;
template struct codec::json::Apart<Streamed<std::vector<pv::PivotCache>>>;

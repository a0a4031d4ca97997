// Reading and writing of a snapshot's pivot tables and the workbook's pivot
// caches.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using W = model_sheet::snapshot::WorkbookSnapshot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<decltype(S::pivots)>>;
template struct codec::json::Apart<Streamed<decltype(W::pivot_caches)>>;

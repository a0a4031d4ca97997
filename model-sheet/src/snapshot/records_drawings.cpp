// Reading and writing of a snapshot's charts, pictures with their media,
// slicers with their caches and sparklines.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using W = model_sheet::snapshot::WorkbookSnapshot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<decltype(S::charts)>>;
template struct codec::json::Apart<Streamed<decltype(S::pictures)>>;
template struct codec::json::Apart<Streamed<decltype(S::slicers)>>;
template struct codec::json::Apart<Streamed<decltype(S::sparklines)>>;
template struct codec::json::Apart<Streamed<decltype(W::slicer_caches)>>;
template struct codec::json::Apart<Streamed<decltype(W::media)>>;

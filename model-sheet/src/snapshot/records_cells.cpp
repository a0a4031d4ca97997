// Reading and writing of the snapshot's cells, columns, rows and styles (the
// bulk of every snapshot), compiled apart from the sheet objects.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using W = model_sheet::snapshot::WorkbookSnapshot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<decltype(S::cells)>>;
template struct codec::json::Apart<Streamed<decltype(S::cols)>>;
template struct codec::json::Apart<Streamed<decltype(S::rows)>>;
template struct codec::json::Apart<Streamed<decltype(W::styles)>>;

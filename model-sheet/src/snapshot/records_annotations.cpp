// Reading and writing of a snapshot's notes, comment threads, hyperlinks
// and the workbook's persons.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using W = model_sheet::snapshot::WorkbookSnapshot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<decltype(S::notes)>>;
template struct codec::json::Apart<Streamed<decltype(S::threads)>>;
template struct codec::json::Apart<Streamed<decltype(S::hyperlinks)>>;
template struct codec::json::Apart<Streamed<decltype(W::persons)>>;

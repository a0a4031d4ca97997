// Reading and writing of the sheet and workbook protection records.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using W = model_sheet::snapshot::WorkbookSnapshot;
using codec::json::Codec;

template struct codec::json::Apart<Codec<decltype(S::protection)>>;
template struct codec::json::Apart<Codec<decltype(W::protection)>>;

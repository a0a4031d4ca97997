// Reading and writing of a snapshot's AutoFilter and sort state.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using codec::json::Codec;

template struct codec::json::Apart<Codec<decltype(S::auto_filter)>>;
template struct codec::json::Apart<Codec<decltype(S::sort_state)>>;

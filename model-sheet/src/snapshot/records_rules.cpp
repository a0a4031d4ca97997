// Reading and writing of a snapshot's conditional formats and data
// validations.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json/apart.h"

using S = model_sheet::snapshot::SheetSnapshot;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<decltype(S::conditional_formats)>>;
template struct codec::json::Apart<Streamed<decltype(S::validations)>>;

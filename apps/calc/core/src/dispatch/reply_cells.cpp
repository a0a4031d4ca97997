// Writing of the replies' cells: a region's snapshot, the workbook's info and
// the cells found.
// response.h marks these members apart(); a member added to one of their
// records needs nothing here. Replies are only ever written.
#include "calc_core/dispatch/response.h"

#include "codec/json/apart.h"

namespace reply = calc_core::dispatch::reply;
using codec::json::Codec;
using codec::json::Writer;

using SnapshotSnapshot = decltype(reply::Snapshot::snapshot);
template void codec::json::Apart<Codec<SnapshotSnapshot>>::write(Writer&, const SnapshotSnapshot&);
using InfoInfo = decltype(reply::Info::info);
template void codec::json::Apart<Codec<InfoInfo>>::write(Writer&, const InfoInfo&);
using FoundCells = decltype(reply::Found::cells);
template void codec::json::Apart<Codec<FoundCells>>::write(Writer&, const FoundCells&);

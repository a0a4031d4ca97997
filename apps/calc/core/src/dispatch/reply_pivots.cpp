// Writing of the pivot replies' records: a pivot table's field list and a
// field's items, the recommended layouts. response.h marks these members apart(); replies are only
// ever written.
#include "calc_core/dispatch/response.h"

#include "codec/json/apart.h"

namespace reply = calc_core::dispatch::reply;
using codec::json::Codec;
using codec::json::Writer;

using PivotInfoInfo = decltype(reply::PivotInfo::info);
template void codec::json::Apart<Codec<PivotInfoInfo>>::write(Writer&, const PivotInfoInfo&);
using PivotItemsItems = decltype(reply::PivotItems::items);
template void codec::json::Apart<Codec<PivotItemsItems>>::write(Writer&, const PivotItemsItems&);
using RecommendationItems = decltype(reply::PivotRecommendations::items);
template void codec::json::Apart<Codec<RecommendationItems>>::write(Writer&, const RecommendationItems&);

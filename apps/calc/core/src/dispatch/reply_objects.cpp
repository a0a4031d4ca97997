// Writing of the replies' sheet objects: charts, pictures, sparklines, comment
// threads, filter values and line colours.
// response.h marks these members apart(); a member added to one of their
// records needs nothing here. Replies are only ever written.
#include "calc_core/dispatch/response.h"

#include "codec/json/apart.h"

namespace reply = calc_core::dispatch::reply;
using codec::json::Codec;
using codec::json::Writer;

using ChartsCharts = decltype(reply::Charts::charts);
template void codec::json::Apart<Codec<ChartsCharts>>::write(Writer&, const ChartsCharts&);
using PicturesPictures = decltype(reply::Pictures::pictures);
template void codec::json::Apart<Codec<PicturesPictures>>::write(Writer&, const PicturesPictures&);
using SparklinesGroups = decltype(reply::Sparklines::groups);
template void codec::json::Apart<Codec<SparklinesGroups>>::write(Writer&, const SparklinesGroups&);
using CommentsSheets = decltype(reply::Comments::sheets);
template void codec::json::Apart<Codec<CommentsSheets>>::write(Writer&, const CommentsSheets&);
using FilterValuesValues = decltype(reply::FilterValues::values);
template void codec::json::Apart<Codec<FilterValuesValues>>::write(Writer&, const FilterValuesValues&);
using LineColorsColors = decltype(reply::LineColors::colors);
template void codec::json::Apart<Codec<LineColorsColors>>::write(Writer&, const LineColorsColors&);

// Writing of the replies' sheet objects: charts and their data, pictures, sparklines, comment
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
using ChartDataData = decltype(reply::ChartData::data);
template void codec::json::Apart<Codec<ChartDataData>>::write(Writer&, const ChartDataData&);
using ChartDataExtras = decltype(reply::ChartData::extras);
template void codec::json::Apart<Codec<ChartDataExtras>>::write(Writer&, const ChartDataExtras&);
using RecommendedChartChart = decltype(reply::RecommendedChart::chart);
template void codec::json::Apart<Codec<RecommendedChartChart>>::write(Writer&, const RecommendedChartChart&);
using PicturesPictures = decltype(reply::Pictures::pictures);
template void codec::json::Apart<Codec<PicturesPictures>>::write(Writer&, const PicturesPictures&);
using PicturesMedia = decltype(reply::Pictures::media);
template void codec::json::Apart<Codec<PicturesMedia>>::write(Writer&, const PicturesMedia&);
using PictureMediaMedia = decltype(reply::PictureMedia::media);
template void codec::json::Apart<Codec<PictureMediaMedia>>::write(Writer&, const PictureMediaMedia&);
using SparklinesGroups = decltype(reply::Sparklines::groups);
template void codec::json::Apart<Codec<SparklinesGroups>>::write(Writer&, const SparklinesGroups&);
using CommentsSheets = decltype(reply::Comments::sheets);
template void codec::json::Apart<Codec<CommentsSheets>>::write(Writer&, const CommentsSheets&);
using FilterValuesValues = decltype(reply::FilterValues::values);
template void codec::json::Apart<Codec<FilterValuesValues>>::write(Writer&, const FilterValuesValues&);
using LineColorsColors = decltype(reply::LineColors::colors);
template void codec::json::Apart<Codec<LineColorsColors>>::write(Writer&, const LineColorsColors&);

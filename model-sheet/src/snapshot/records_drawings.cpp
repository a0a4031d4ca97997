// Reading and writing of a snapshot's pictures with their media, slicers
// with their caches and sparklines.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/picture/media_table.h"
#include "model_sheet/slicer/slicer.h"
#include "model_sheet/sparkline/sparkline.h"

namespace ms = model_sheet;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<ms::picture::NamedPicture>>>;
template struct codec::json::Apart<Streamed<std::vector<ms::slicer::Slicer>>>;
template struct codec::json::Apart<Streamed<std::vector<ms::sparkline::SparklineGroup>>>;
template struct codec::json::Apart<Streamed<std::vector<ms::slicer::SlicerCache>>>;
template struct codec::json::Apart<Streamed<std::vector<ms::picture::MediaEntry>>>;

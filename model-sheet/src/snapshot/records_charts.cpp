// Reading and writing of a snapshot's charts (the chart model is the largest
// record family, so it has a unit of its own).
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/chart/chart_object.h"

using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<model_sheet::chart::ChartObject>>>;

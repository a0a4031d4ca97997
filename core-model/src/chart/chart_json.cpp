// The JSON reader and writer of the chart record, compiled once here: the
// records that hold a chart read and write it through these (Field::apart),
// so their units do not instantiate the whole family again.
#include "codec/json/apart.h"
#include "core_model/chart/chart.h"

template struct codec::json::Apart<codec::json::Codec<core_model::chart::Chart>>;

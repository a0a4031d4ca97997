// The one unit that compiles the members json_apart.h marks apart().
#include "codec/json/apart.h"
#include "json_apart.h"

using Split = codec::json::apart_test::Split;

template struct codec::json::Apart<codec::json::Streamed<decltype(Split::items)>>;
template struct codec::json::Apart<codec::json::Codec<decltype(Split::best)>>;

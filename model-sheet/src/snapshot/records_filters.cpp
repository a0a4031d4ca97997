// Reading and writing of a snapshot's AutoFilter and sort state.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <optional>

#include "codec/json/apart.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/sortfilter/sort_state.h"

namespace sf = model_sheet::sortfilter;
using codec::json::Codec;

template struct codec::json::Apart<Codec<std::optional<sf::AutoFilter>>>;
template struct codec::json::Apart<Codec<std::optional<sf::SortState>>>;

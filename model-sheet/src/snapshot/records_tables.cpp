// Reading and writing of a snapshot's tables and the workbook's table
// styles.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"

namespace ms = model_sheet;
using codec::json::Codec;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<ms::tables::Table>>>;
template struct codec::json::Apart<Codec<ms::TableStyles>>;

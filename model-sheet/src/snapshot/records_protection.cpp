// Reading and writing of the sheet and workbook protection records.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <optional>

#include "codec/json/apart.h"
#include "model_sheet/protection/protection.h"

namespace ms = model_sheet;
using codec::json::Codec;

template struct codec::json::Apart<Codec<std::optional<ms::SheetProtection>>>;
template struct codec::json::Apart<Codec<std::optional<ms::WorkbookProtection>>>;

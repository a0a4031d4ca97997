// Reading and writing of a snapshot's conditional formats and data
// validations, and of one rule or validation alone (for the tests that show
// records as JSON).
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"

namespace ms = model_sheet;
using codec::json::Codec;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<ms::CfRule>>>;
template struct codec::json::Apart<Streamed<std::vector<ms::DataValidation>>>;
template struct codec::json::Apart<Codec<ms::CfRule>>;
template struct codec::json::Apart<Codec<ms::DataValidation>>;

// Writing of the rule replies' lists: a sheet's conditional formats and
// validations. response.h marks these members apart(); a member added to
// one of their records needs nothing here. Replies are only ever written.
#include "calc_core/dispatch/response.h"

#include "codec/json/apart.h"

namespace reply = calc_core::dispatch::reply;
using codec::json::Codec;
using codec::json::Writer;

using SheetRulesRules = decltype(reply::SheetRules::rules);
template void codec::json::Apart<Codec<SheetRulesRules>>::write(Writer&, const SheetRulesRules&);
using SheetRulesValidations = decltype(reply::SheetRules::validations);
template void codec::json::Apart<Codec<SheetRulesValidations>>::write(Writer&, const SheetRulesValidations&);

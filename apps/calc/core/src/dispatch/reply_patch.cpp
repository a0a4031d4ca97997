// Writing of the replies' patch envelopes ("patch", "opened"), the largest
// payload a reply carries.
// response.h marks these members apart(); a member added to one of their
// records needs nothing here. Replies are only ever written.
#include "calc_core/dispatch/response.h"

#include "codec/json/apart.h"

namespace reply = calc_core::dispatch::reply;
using codec::json::Codec;
using codec::json::Writer;

using PatchEnvelope = decltype(reply::Patch::envelope);
template void codec::json::Apart<Codec<PatchEnvelope>>::write(Writer&, const PatchEnvelope&);
using OpenedEnvelope = decltype(reply::Opened::envelope);
template void codec::json::Apart<Codec<OpenedEnvelope>>::write(Writer&, const OpenedEnvelope&);

// Writing of the replies' patch envelopes ("patch", "opened"), the largest
// payload a reply carries.
// response.h marks these members apart(); a member added to one of their
// records needs nothing here. Replies are only ever written. Only the
// envelope's own headers are included, not the other replies' records;
// response.cpp checks that these are the members' types.
#include <memory>

#include "app_common/undo/host.h"
#include "calc_core/document/patch.h"
#include "codec/json/apart.h"

using codec::json::Codec;
using codec::json::Writer;

using PatchEnvelope = app_common::Envelope<calc_core::CalcPatch>;
template void codec::json::Apart<Codec<PatchEnvelope>>::write(Writer&, const PatchEnvelope&);
using OpenedEnvelope = std::unique_ptr<PatchEnvelope>;
template void codec::json::Apart<Codec<OpenedEnvelope>>::write(Writer&, const OpenedEnvelope&);

// The special members of Response, compiled once (see response.h).
#include "calc_core/dispatch/response.h"

#include <memory>
#include <type_traits>

namespace calc_core::dispatch {

// reply_patch.cpp writes the envelopes under these types without the
// replies' header.
static_assert(std::is_same_v<decltype(reply::Patch::envelope), app_common::Envelope<CalcPatch>>);
static_assert(std::is_same_v<decltype(reply::Opened::envelope), std::unique_ptr<app_common::Envelope<CalcPatch>>>);

Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

}  // namespace calc_core::dispatch

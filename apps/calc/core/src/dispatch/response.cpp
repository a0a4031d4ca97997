// The special members of Response, compiled once (see response.h).
#include "calc_core/dispatch/response.h"

namespace calc_core::dispatch {

Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

}  // namespace calc_core::dispatch

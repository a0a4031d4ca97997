// The per-thread cache of parsed format codes: rendering a block of cells that
// share a code parses it once. Bounded; each thread keeps its own, so no lock.
#pragma once

#include <memory>
#include <string_view>

#include "engine_formula/numfmt/code.h"

namespace engine_formula::numfmt::detail {

// The parsed form of `code`, from this thread's cache or freshly parsed.
std::shared_ptr<const Format> cached_parse(std::string_view code);

}  // namespace engine_formula::numfmt::detail

// The financial worksheet functions as table entries, and the reading of their
// number arguments, shared by the files beside this one.
#pragma once

#include <array>
#include <cstddef>
#include <expected>

#include "functions/args.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::financial {

// Every argument position up to N as a number, left to right, `defaults[i]`
// for an optional argument that is absent or written empty; the first error
// ends the reading.
template <std::size_t N>
std::expected<std::array<double, N>, ErrorKind> read_numbers(Args args, const CallContext& ctx,
                                                             std::array<double, N> defaults) {
  for (std::size_t i = 0; i < N; ++i) {
    auto x = functions::number_or(args, i, ctx, defaults[i]);
    if (!x) return std::unexpected(x.error());
    defaults[i] = *x;
  }
  return defaults;
}

using functions::result;

Value pmt(Args args, const CallContext& ctx);
Value ipmt(Args args, const CallContext& ctx);
Value ppmt(Args args, const CallContext& ctx);
Value fv(Args args, const CallContext& ctx);
Value pv(Args args, const CallContext& ctx);
Value npv(Args args, const CallContext& ctx);
Value irr(Args args, const CallContext& ctx);
Value rate(Args args, const CallContext& ctx);
Value nper(Args args, const CallContext& ctx);
Value sln(Args args, const CallContext& ctx);
Value syd(Args args, const CallContext& ctx);
Value db(Args args, const CallContext& ctx);
Value ddb(Args args, const CallContext& ctx);
Value effect(Args args, const CallContext& ctx);
Value nominal(Args args, const CallContext& ctx);
Value mirr(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::financial

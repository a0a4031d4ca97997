// Numeric argument helpers shared by the aggregate and statistical
// functions: flat value lists, number lists, number pairs and the Aggregator
// that streams the numbers of a variadic argument list.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "engine_formula/functions/function.h"

namespace engine_formula {

namespace functions::helpers {

// Every value of the argument as a range or an array, in order. Only an error
// of the argument as a whole fails; error values inside stay in the list.
std::expected<std::vector<Value>, ErrorKind> flat_values(const CallContext& ctx, const Expr& arg);
// The numbers of the argument, skipping Empty, text and booleans (also when
// given directly); the first Error value met fails. A union gives the numbers
// of its areas one after the other.
std::expected<std::vector<double>, ErrorKind> range_numbers(const CallContext& ctx,
                                                            const Expr& arg);
// range_numbers of an argument evaluated already (array mode).
std::expected<std::vector<double>, ErrorKind> operand_numbers(const CallContext& ctx,
                                                              Operand op);
// Position-wise pairs where both sides are numbers; "#N/A" for lists of
// different lengths; an Error on the first side, then the second, fails.
std::expected<std::vector<std::pair<double, double>>, ErrorKind> range_pairs(
    const CallContext& ctx, const Expr& first, const Expr& second);

}  // namespace functions::helpers

// Streams every number and error of a variadic argument list (SUM-like
// functions): inside ranges and arrays only numbers and errors count; a
// value given directly is converted (a text that does not convert gives
// "#VALUE!"); Empty arguments add nothing. Never builds a list of values.
// With `direct_text` false a text given directly is "#VALUE!" even when it
// reads as a number (MODE).
class Aggregator {
 public:
  Aggregator(Args args, const CallContext& ctx, bool direct_text = true) noexcept
      : args_(args), ctx_(&ctx), direct_text_(direct_text) {}

  // A Number or an Error value; none when every argument is used up.
  std::optional<Value> next();

 private:
  Args args_;
  std::size_t next_arg_ = 0;
  const CallContext* ctx_;
  bool direct_text_;
  RangeValues current_;
  std::shared_ptr<const Array> keep_;  // keeps an evaluated array alive
};

}  // namespace engine_formula

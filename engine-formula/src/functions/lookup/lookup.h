// The lookup and reference functions and the argument reading they share:
// omitted optional arguments and index-like numbers truncated toward zero.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"
#include "functions/args.h"

namespace engine_formula::functions::lookup {

using functions::is_omitted;
using functions::truncate;

// Truncated toward zero and clamped to the 32-bit signed range.
inline std::int32_t truncate32(double x) noexcept {
  const std::int64_t t = truncate(x);
  if (t < INT32_MIN) return INT32_MIN;
  if (t > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

// An array of rows x cols built element by element; "#NUM!" past the array
// cap.
template <class Get>
Value build_array(std::uint64_t rows, std::uint64_t cols, Get get) {
  if (rows == 0 || cols == 0 || rows > kMaxArrayElements || cols > kMaxArrayElements ||
      rows * cols > kMaxArrayElements) {
    return Value::from_error(ErrorKind::Num);
  }
  std::vector<Value> data;
  data.reserve(static_cast<std::size_t>(rows * cols));
  for (std::uint64_t i = 0; i < rows; ++i) {
    for (std::uint64_t j = 0; j < cols; ++j) data.push_back(get(i, j));
  }
  auto a = Array::make(static_cast<std::size_t>(rows), static_cast<std::size_t>(cols),
                       std::move(data));
  if (!a) return Value::from_error(ErrorKind::Num);
  return Value::from_array(std::move(*a));
}

// Whether `f` is the built-in of this name from the lookup table (not one
// registered in its place).
bool is_builtin(const Function* f, std::string_view name) noexcept;

Value areas(Args args, const CallContext& ctx);
Value choose(Args args, const CallContext& ctx);
std::optional<Operand> choose_ref(Args args, const CallContext& ctx);
Value column(Args args, const CallContext& ctx);
Value hlookup(Args args, const CallContext& ctx);
Value index(Args args, const CallContext& ctx);
std::optional<Operand> index_ref(Args args, const CallContext& ctx);
Value match(Args args, const CallContext& ctx);
Value row(Args args, const CallContext& ctx);
Value vlookup(Args args, const CallContext& ctx);
Value rows(Args args, const CallContext& ctx);
Value columns(Args args, const CallContext& ctx);
Value lookup(Args args, const CallContext& ctx);
Value xmatch_(Args args, const CallContext& ctx);
Value xlookup(Args args, const CallContext& ctx);
std::optional<Operand> xlookup_ref(Args args, const CallContext& ctx);
Value indirect_(Args args, const CallContext& ctx);
std::optional<Operand> indirect_ref(Args args, const CallContext& ctx);
Value offset_(Args args, const CallContext& ctx);
std::optional<Operand> offset_ref(Args args, const CallContext& ctx);
Value address_(Args args, const CallContext& ctx);
Value transpose(Args args, const CallContext& ctx);
Value hyperlink(Args args, const CallContext& ctx);
Value getpivotdata(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::lookup

// Helpers shared by the evaluator's files.
#pragma once

#include <cstddef>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/value.h"

namespace engine_formula::eval {

// Whether an array of rows x cols stays within kMaxArrayElements.
inline bool fits_array(std::size_t rows, std::size_t cols) noexcept {
  return rows == 0 || cols == 0 || (rows <= kMaxArrayElements && cols <= kMaxArrayElements / rows);
}

inline Value make_array(std::size_t rows, std::size_t cols, std::vector<Value> data) {
  auto a = Array::make(rows, cols, std::move(data));
  if (!a) return Value::from_error(ErrorKind::Value);
  return Value::from_array(std::move(*a));
}

// Both operands of a binary operator evaluated element by element.
Value broadcast(BinaryOp op, const Value& left, const Value& right);

}  // namespace engine_formula::eval

// Operand: an evaluated formula argument, a Value or a reference to one
// rectangle; a union of areas is never an operand.
#pragma once

#include <utility>
#include <variant>

#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

class Operand {
 public:
  Operand() = default;
  Operand(Value v) noexcept : v_(std::move(v)) {}
  Operand(const RangeRef& r) noexcept : v_(r) {}
  static Operand error(ErrorKind k) noexcept { return Operand(Value::from_error(k)); }

  bool is_range() const noexcept { return v_.index() == 1; }
  bool is_value() const noexcept { return v_.index() == 0; }
  const RangeRef* if_range() const noexcept { return std::get_if<RangeRef>(&v_); }
  const Value* if_value() const noexcept { return std::get_if<Value>(&v_); }
  Value* if_value() noexcept { return std::get_if<Value>(&v_); }
  // The error kind when this is an Error value.
  const ErrorKind* if_error() const noexcept {
    const Value* v = if_value();
    return v ? v->if_error() : nullptr;
  }

  friend bool operator==(const Operand&, const Operand&) = default;

 private:
  std::variant<Value, RangeRef> v_;
};

}  // namespace engine_formula

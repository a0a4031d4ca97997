// FunctionRegistry: the worksheet functions by ASCII-upper-cased name, and the
// built-in set every engine starts with.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine_formula/functions/function.h"

namespace engine_formula {

class FunctionRegistry {
 public:
  FunctionRegistry();
  ~FunctionRegistry();
  FunctionRegistry(FunctionRegistry&&) noexcept;
  FunctionRegistry& operator=(FunctionRegistry&&) noexcept;

  // Every built-in: the families (math, statistical, financial, logical,
  // text, info, datetime, lookup, array), then LET, LAMBDA, ISOMITTED, MAP,
  // REDUCE, SCAN, BYROW, BYCOL, MAKEARRAY.
  static FunctionRegistry with_builtins();

  // Takes ownership; stored under its name with a-z upper-cased. A later
  // function of the same name replaces the earlier one in its place.
  void register_(std::unique_ptr<Function> function);
  void register_(const Builtin& row) { register_(make_function(row)); }
  // Looks the name up with a-z upper-cased (other characters as written);
  // null for an unknown name.
  const Function* get(std::string_view name) const noexcept;

  std::size_t size() const noexcept { return order_.size(); }
  // The functions in registration order.
  const std::vector<const Function*>& functions() const noexcept { return order_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::unordered_map<std::string, std::unique_ptr<Function>, Hash, Eq> by_name_;
  std::vector<const Function*> order_;
};

}  // namespace engine_formula

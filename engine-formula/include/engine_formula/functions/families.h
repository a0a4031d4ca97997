// The registration operations of the worksheet-function families, called by
// FunctionRegistry::with_builtins in this order. Each family lists its
// functions in src/functions/<family>/table.cpp.
#pragma once

namespace engine_formula {
class FunctionRegistry;
}

namespace engine_formula::functions {
namespace math { void register_(FunctionRegistry& r); }
namespace statistical { void register_(FunctionRegistry& r); }
namespace financial { void register_(FunctionRegistry& r); }
namespace logical { void register_(FunctionRegistry& r); }
namespace text { void register_(FunctionRegistry& r); }
namespace info { void register_(FunctionRegistry& r); }
namespace datetime { void register_(FunctionRegistry& r); }
namespace lookup { void register_(FunctionRegistry& r); }
namespace array { void register_(FunctionRegistry& r); }
// LET, LAMBDA, ISOMITTED, MAP, REDUCE, SCAN, BYROW, BYCOL, MAKEARRAY.
namespace lambda { void register_(FunctionRegistry& r); }
}  // namespace engine_formula::functions

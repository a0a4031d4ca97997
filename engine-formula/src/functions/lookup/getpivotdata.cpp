// GETPIVOTDATA: one value of a pivot table, found through the provider's
// pivot data by data field and (field, item) pairs.
#include <vector>

#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/lookup/reference.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace {
std::expected<std::string, ErrorKind> text_arg(const Expr& arg, const CallContext& ctx) {
  const Value v = ctx.scalar(arg);
  if (const ErrorKind* e = v.if_error()) return std::unexpected(*e);
  return value::to_text(v);
}
}  // namespace

// GETPIVOTDATA(data_field, pivot_table, [field1, item1], ...)
Value getpivotdata(Args args, const CallContext& ctx) {
  auto field = text_arg(args[0], ctx);
  if (!field) return Value::from_error(field.error());
  // Whatever is wrong with the pivot argument, no pivot cell can be named.
  auto pivot = util::reference_arg(args[1], ctx);
  if (!pivot || args.size() % 2 != 0) return Value::from_error(ErrorKind::Ref);
  std::vector<PivotPair> pairs;
  pairs.reserve((args.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    auto name = text_arg(args[i], ctx);
    if (!name) return Value::from_error(name.error());
    Value item = ctx.scalar(args[i + 1]);
    if (item.is_error()) return item;
    pairs.emplace_back(std::move(*name), std::move(item));
  }
  auto found = ctx.provider().pivot_data(pivot->top_left(), *field, pairs);
  if (!found) return Value::from_error(ErrorKind::Ref);
  return std::move(*found);
}

}  // namespace engine_formula::functions::lookup

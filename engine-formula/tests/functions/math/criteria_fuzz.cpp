// Fuzz target for the criterion language: any bytes as a criterion text,
// and as a pattern and a text for the wildcard match (split at the first
// line feed). Nothing may crash, and a criterion must agree with itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine_formula/functions/criteria.h"

namespace criteria = engine_formula::functions::criteria;
using engine_formula::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  (void)criteria::wildcard_match(pattern, text);
  (void)criteria::fold_text(input);
  auto c = criteria::Criteria::parse(Value::from_text(std::string(pattern)));
  if (!c) return 0;
  const Value cells[] = {Value(), Value::from_text(std::string(text)), Value::number(1.5),
                         Value::from_bool(true), Value::from_error(engine_formula::ErrorKind::NA)};
  for (const Value& v : cells) (void)c->matches(v);
  if (c->matches(Value()) != c->matches_empty()) __builtin_trap();
  if (c->exact_text() && c->matches(Value::from_text(std::string(text))) !=
                             (criteria::fold_text(text) == *c->exact_text())) {
    __builtin_trap();
  }
  return 0;
}

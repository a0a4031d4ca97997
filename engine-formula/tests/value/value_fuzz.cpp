// Fuzz target for number text and the text helpers: any bytes are read as a
// number and mapped, trimmed and compared, with the properties that must hold
// for every input checked on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine_formula/value/text.h"
#include "engine_formula/value/value.h"

namespace ev = engine_formula::value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), data ? size : 0);

  if (auto x = ev::parse_number_text(in)) {
    // Every number's General text reads back as its 15-digit rounding.
    const std::string text = ev::format_general(*x);
    auto back = ev::parse_number_text(text);
    if (!back || *back != ev::round_15(*x)) std::abort();
  }

  // Split the input in two texts to compare.
  const std::string_view a = in.substr(0, in.size() / 2);
  const std::string_view b = in.substr(in.size() / 2);
  const auto ab = ev::compare_upper(a, b);
  const auto ba = ev::compare_upper(b, a);
  if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
  if (ev::name_eq(a, b) != (ev::fold_name(a) == ev::fold_name(b))) std::abort();
  if (!ev::name_eq(in, ev::to_upper_full(in)) && ev::is_ascii(in)) std::abort();

  const std::string_view t = ev::trim_unicode(in);
  if (t.size() > in.size() || ev::trim_unicode(t) != t) std::abort();
  (void)ev::to_lower_full(in);

  const engine_formula::Value v = engine_formula::Value::from_text(std::string(in));
  (void)ev::to_number(v);
  (void)ev::to_bool(v);
  (void)ev::compare(v, engine_formula::Value::number(1));
  return 0;
}

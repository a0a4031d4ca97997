// Fuzz target of the cell display services: the first eight bytes are a
// number, the rest a number-format code. Every value kind is shown under the
// code, the editor text must type back to the same number, and fitting must
// give a text within the width whenever it says the text fits.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine_formula/numfmt/entry.h"
#include "model_sheet/numfmt/numfmt.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  double x = 0;
  std::memcpy(&x, data, 8);
  const std::string_view code(reinterpret_cast<const char*>(data) + 8, size - 8);
  namespace nf = model_sheet::numfmt;
  using engine_formula::Value;

  const Value number = Value::number(x);  // a non-finite x becomes #NUM!
  const model_sheet::CellText shown = nf::format_cell(number, code);
  check(!shown.overflow || shown.text == "#####");
  check(nf::display_value(number, code) == shown.text);
  nf::format_cell(Value::from_text(std::string(code)), code);
  nf::format_cell(Value::from_bool(true), code);
  nf::builtin_id(code);
  nf::is_date_format(code);

  if (auto edit = nf::edit_input(code, x)) {
    auto typed = engine_formula::entry::recognize(*edit);
    check(typed && std::bit_cast<std::uint64_t>(typed->value) == std::bit_cast<std::uint64_t>(x));
  }

  const double width = static_cast<double>(data[0] % 16);
  const double font = static_cast<double>(data[1] % 40);
  const model_sheet::FittedText fitted =
      nf::fit_number(std::isfinite(x) ? x : 0, shown, width, font);
  if (!fitted.overflows) {
    const double scale = font / 11 >= 0.1 ? font / 11 : 0.1;
    check(nf::text_units(fitted.text) * scale <= width + 0.01);
  }
  return 0;
}

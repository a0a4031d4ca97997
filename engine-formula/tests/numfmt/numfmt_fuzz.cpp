// Fuzz target for number-format codes: the first 8 bytes are the number (raw
// IEEE bits, so NaN, infinities and subnormals occur), the rest is the code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine_formula/numfmt/code.h"
#include "engine_formula/numfmt/format.h"

using namespace engine_formula;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double x = 0;
  if (size >= sizeof x) {
    std::memcpy(&x, data, sizeof x);
    data += sizeof x;
    size -= sizeof x;
  }
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  (void)numfmt::format_cell(code, x);
  (void)numfmt::format_cell_text(code, code);
  (void)numfmt::is_date_code(code);
  (void)numfmt::has_text_section(code);
  (void)numfmt::general_fit(x, size % 12);
  const numfmt::Format f = numfmt::parse(code);
  for (const numfmt::Section& s : f.sections) {
    (void)numfmt::format_section(s, true, x);
    (void)numfmt::format_section(s, false, -x);
  }
  return 0;
}

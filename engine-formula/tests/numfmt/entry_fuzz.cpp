// Fuzz target for typed input: the first 2 bytes choose the current year,
// the rest is the typed text; the date-argument texts are tried as well.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine_formula/functions/datetime/serial.h"
#include "engine_formula/numfmt/entry.h"

using namespace engine_formula;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::int32_t year = 2024;
  if (size >= 2) {
    year = 1900 + (data[0] | (data[1] << 8)) % 8200;
    data += 2;
    size -= 2;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)entry::recognize_in_year(text, year);
  (void)entry::time(text);
  (void)entry::date(text, year);
  (void)functions::datetime::serial::parse_date_text(text);
  return 0;
}

// Fuzz target of text import: any bytes decoded in every encoding, split
// under options taken from the first bytes, detected and planned. The text
// must be valid UTF-8, the record store must give what the splitter gives
// and stay within three times the text, and the preview must be the store's
// first records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/utf8.h"
#include "engine_formula/value/text.h"
#include "model_sheet/textio/textio.h"

namespace {

using namespace model_sheet::textio;

void check(bool ok) {
  if (!ok) std::abort();
}

TextImportOptions options_from(std::uint8_t a, std::uint8_t b) {
  TextImportOptions o;
  if (a & 0x80) {
    o.split = FixedWidth{{static_cast<std::uint32_t>(b % 7), static_cast<std::uint32_t>(a % 11), 0}};
  } else {
    Delimited d;
    d.tab = a & 1, d.semicolon = a & 2, d.comma = a & 4, d.space = a & 8, d.consecutive = a & 16;
    if (a & 32) d.other = b & 1 ? U'|' : U'\u00A7';
    o.split = d;
  }
  if (a & 64) o.qualifier = b & 2 ? std::optional<char32_t>() : std::optional<char32_t>(U'\u00AB');
  o.formats = {column_format::General{}, column_format::Text{}, column_format::Date{DateOrder::Dmy},
               column_format::Skip{}};
  if (b & 4) o.decimal = U',', o.thousands = U'.';
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const TextImportOptions o = options_from(data[0], data[1]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (const auto e : {std::optional<TextEncoding>{}, std::optional(TextEncoding::Utf8),
                       std::optional(TextEncoding::Windows1252), std::optional(TextEncoding::Utf16Le),
                       std::optional(TextEncoding::Utf16Be)}) {
    const Decoded d = decode_text(bytes, e);
    check(codec::utf8::is_valid(d.text));
    const char32_t sep = detect_separator(d.text);
    (void)detect_decimal(d.text, sep);
    const Records records = split_records(d.text, o);
    check(records.memory_bytes() <= 3 * d.text.size() + (std::size_t{1} << 17));
    std::vector<std::vector<std::string>> direct;
    RecordSplitter splitter(d.text, o);
    std::vector<std::string_view> fields;
    while (splitter.next(fields)) direct.emplace_back(fields.begin(), fields.end());
    const auto stored = records.lists();
    check(stored == direct);
    const auto preview = split_preview(d.text, o, 8, 1'000'000);
    check(preview.size() == std::min<std::size_t>(8, stored.size()));
    // Fixed-width records keep their padding for text-formatted cells; the
    // preview shows each field trimmed.
    const bool fixed = std::holds_alternative<FixedWidth>(o.split);
    for (std::size_t i = 0; i < preview.size(); ++i) {
      check(preview[i].size() == stored[i].size());
      for (std::size_t f = 0; f < preview[i].size(); ++f)
        check(preview[i][f] == (fixed ? engine_formula::value::trim_unicode(stored[i][f]) : stored[i][f]));
    }
    const auto plan = import_plan(records, o);
    for (const PlanEntry& p : plan)
      if (const auto* in = std::get_if<imported::Input>(&p.value)) check(codec::utf8::is_valid(in->text));
  }
  return 0;
}

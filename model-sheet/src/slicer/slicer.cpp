// The slicer records' helpers: the built-in style names, the text of a pivot
// item's button, the selection key and the stem of a generated cache name.
#include "model_sheet/slicer/slicer.h"

#include <charconv>
#include <limits>

#include "engine_formula/ast/lexer.h"
#include "engine_formula/numfmt/format.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/value.h"

namespace model_sheet::slicer {
namespace {

// The numbered suffix of a style name: digits with an optional "+", no
// leading 0, an unsigned 32-bit value within 1..max.
bool is_style_number(std::string_view rest, std::uint32_t max) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() || rest.front() == '0') return false;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec != std::errc() || end != rest.data() + rest.size()) return false;
  return n >= 1 && n <= max;
}

// "Slicer_" (7 characters) and the longest number a workbook can need
// (20 digits) fit with the stem in a defined name's 255 characters.
constexpr std::size_t kMaxStemChars = 255 - 7 - 20;

}  // namespace

bool is_builtin_slicer_style(std::string_view name) {
  struct Family {
    std::string_view prefix;
    std::uint32_t max;
  };
  constexpr Family kFamilies[] = {{"SlicerStyleLight", 6}, {"SlicerStyleDark", 6}, {"SlicerStyleOther", 2}};
  for (const Family& f : kFamilies) {
    if (name.starts_with(f.prefix)) return is_style_number(name.substr(f.prefix.size()), f.max);
  }
  return false;
}

std::string item_text(const pivot::Item& item, std::optional<std::string_view> number_format) {
  return std::visit(
      [&](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, pivot::item::Blank>) {
          return {};
        } else if constexpr (std::is_same_v<V, pivot::item::Number>) {
          if (number_format) {
            if (auto shown = engine_formula::format_number(*number_format, v.value)) return std::move(*shown);
          }
          return engine_formula::value::format_general(v.value);
        } else if constexpr (std::is_same_v<V, pivot::item::Bool>) {
          return v.value ? "TRUE" : "FALSE";
        } else {
          return v.value;
        }
      },
      static_cast<const pivot::Item::variant&>(item));
}

std::string selection_key(std::string_view text) { return engine_formula::value::to_lower_full(text); }

std::string cache_name_stem(std::string_view source_name) {
  namespace lexer = engine_formula::lexer;
  std::string out;
  std::size_t chars = 0;
  for (std::size_t p = 0; p < source_name.size() && chars < kMaxStemChars; ++chars) {
    const lexer::Decoded d = lexer::decode_utf8(source_name, p);
    // The same predicate as the defined-name check, so that every mapped
    // character is one that check accepts after "Slicer_".
    if (lexer::is_alphanumeric(d.cp)) {
      out.append(source_name.substr(p, d.len));
    } else {
      out.push_back('_');
    }
    p += d.len;
  }
  if (out.empty()) out = "Field";
  return out;
}

}  // namespace model_sheet::slicer

// The text the cell editor shows for a number constant under a date, time or
// percent code: offered only when typing it back gives the same number.
#include "model_sheet/numfmt/numfmt.h"

#include <bit>
#include <cmath>

#include "engine_formula/numfmt/code.h"
#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/utf8.h"

namespace model_sheet::numfmt {
namespace {

namespace ef = engine_formula;

// The code's format letters: quoted text, escaped, padding and fill
// characters and non-time brackets removed, ASCII lower-cased; an
// elapsed-time bracket ([h], [mm], [s]) leaves a single "[".
std::string code_letters(std::string_view code) {
  std::string out;
  std::size_t i = 0;
  auto skip_one = [&] {
    if (i < code.size()) ef::value::utf8::next(code, i);
  };
  while (i < code.size()) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      i = close == std::string_view::npos ? code.size() : close + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
      skip_one();
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      const std::size_t end = close == std::string_view::npos ? code.size() : close;
      const std::string_view inner = code.substr(i + 1, end - i - 1);
      if (!inner.empty() &&
          std::string_view("HMShms").find(inner.front()) != std::string_view::npos) {
        out.push_back('[');
      }
      i = close == std::string_view::npos ? code.size() : close + 1;
    } else {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      ++i;
    }
  }
  return out;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::optional<std::string> candidate_text(std::string_view code, double value) {
  const std::string letters = code_letters(code);
  if (ef::numfmt::is_date_code(code)) {
    if (contains(letters, "[")) return std::nullopt;
    if (!(value >= 0 && value <= 2958465.999999)) return std::nullopt;
    std::string_view use;
    if (!contains(letters, "d") && !contains(letters, "y") && value < 1 &&
        !contains(letters, "mmm")) {
      use = "h:mm:ss AM/PM";
    } else if (value == std::floor(value)) {
      use = "m/d/yyyy";
    } else {
      use = "m/d/yyyy h:mm:ss AM/PM";
    }
    auto text = ef::numfmt::format_number(use, value);
    if (!text) return std::nullopt;
    return std::move(*text);
  }
  if (contains(letters, "%")) {
    return ef::value::format_general(ef::value::round_15(value * 100)) + "%";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> edit_input(std::optional<std::string_view> code, double value) {
  if (!code) return std::nullopt;
  auto text = candidate_text(*code, value);
  if (!text) return std::nullopt;
  // Offered only when typing the text back stores exactly this number.
  const auto typed = ef::entry::recognize(*text);
  if (!typed || std::bit_cast<std::uint64_t>(typed->value) != std::bit_cast<std::uint64_t>(value)) {
    return std::nullopt;
  }
  return text;
}

}  // namespace model_sheet::numfmt

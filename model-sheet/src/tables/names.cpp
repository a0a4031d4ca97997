// The name helpers of tables: the quoted form of names in messages, header
// cell inputs, and unique names kept in a set of folded names.
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "engine_formula/engine/input.h"
#include "engine_formula/value/text.h"
#include "model_sheet/tables/table.h"

namespace model_sheet::tables {
namespace {

// Control characters of both ranges and the invisible format characters
// (soft hyphen, zero-width and direction marks, separators, byte-order mark),
// which a message would otherwise hide.
bool is_unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

}  // namespace

// The text between double quotes, with a backslash before '"' and '\',
// \0 \t \n \r for those four and \u{hex} for other unprintable
// characters; bytes that are not UTF-8 are copied as they are.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 1;
    if (i + len > text.size()) {
      out.append(text.substr(i));
      break;
    }
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    bool valid = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      valid = valid && (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid || (b >= 0x80 && len == 1)) {
      out.push_back(text[i++]);
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (is_unprintable(c))
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          out.append(text.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}


Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidTable, std::move(detail)); }

std::string header_input(std::string_view name) {
  auto content = engine_formula::engine::parse_input(name);
  if (content) {
    if (const engine_formula::Value* v = content->if_value()) {
      if (const std::string* text = v->if_text(); text && *text == name) return std::string(name);
    }
  }
  return fmt::format("'{}", name);
}

void UniqueNames::add(std::string_view name) { folded_.insert(engine_formula::value::ascii_lower(name)); }

bool UniqueNames::taken(std::string_view name) const {
  return folded_.contains(engine_formula::value::ascii_lower(name));
}

std::string UniqueNames::unique(std::string_view wanted) {
  std::string base = engine_formula::value::ascii_lower(wanted);
  if (!folded_.contains(base)) return std::string(wanted);
  std::uint64_t& n = next_number_.try_emplace(base, 2).first->second;
  for (;; ++n) {
    std::string candidate = fmt::format("{}{}", base, n);
    if (!folded_.contains(candidate)) return fmt::format("{}{}", wanted, n);
  }
}

std::string UniqueNames::take(std::string_view wanted) {
  std::string name = unique(wanted);
  add(name);
  return name;
}

}  // namespace model_sheet::tables

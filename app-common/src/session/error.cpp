// The session store's error texts, each written once.
#include "app_common/session/error.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include "codec/utf8.h"

namespace app_common::session {

SessionError SessionError::invalid_id(std::string_view id) {
  return {SessionErrorKind::InvalidId, std::string(id), {}};
}

SessionError SessionError::invalid_name(std::string_view name) {
  return {SessionErrorKind::InvalidName, std::string(name), {}};
}

SessionError SessionError::io(std::string text) { return {SessionErrorKind::Io, std::move(text), {}}; }

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::generic_category().message(error_number), error_number);
}

SessionError SessionError::os(int error_number) { return io(os_error_text(error_number)); }

SessionError SessionError::corrupt(std::string_view name, std::string message) {
  return {SessionErrorKind::Corrupt, std::string(name), std::move(message)};
}

std::string SessionError::text() const {
  switch (kind) {
    case SessionErrorKind::InvalidId:
      return "invalid document id " + quote_text(subject);
    case SessionErrorKind::InvalidName:
      return "invalid storage name " + quote_text(subject);
    case SessionErrorKind::Io:
      return "storage error: " + subject;
    case SessionErrorKind::Corrupt:
      return fmt::format("corrupt {}: {}", subject, message);
  }
  std::unreachable();
}

namespace {

// Characters a message would not show visibly: controls, format characters,
// separators other than the space, surrogates, private use and unassigned
// code points.
bool is_unprintable(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != ' ';
    default:
      return false;
  }
}

}  // namespace

std::string quote_text(std::string_view text, QuoteStyle style) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = codec::utf8::next(text, i);
    if (c == codec::utf8::kReplacement && i - start == 1) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[start]));
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (style == QuoteStyle::Unprintable ? is_unprintable(c) : u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR)
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

}  // namespace app_common::session

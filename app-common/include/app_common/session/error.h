// app_common::session::SessionError: the failure of the per-user session
// store (refused names and ids, I/O failures, unreadable recovery entries),
// with the display text the shell passes on to the front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app_common::session {

enum class SessionErrorKind : std::uint8_t { InvalidId, InvalidName, Io, Corrupt };

struct SessionError {
  SessionErrorKind kind = SessionErrorKind::Io;
  // The refused id or name, the I/O failure's text, or the storage name of
  // a corrupt entry.
  std::string subject;
  // Corrupt only: the JSON reader's message.
  std::string message;

  [[nodiscard]] static SessionError invalid_id(std::string_view id);
  [[nodiscard]] static SessionError invalid_name(std::string_view name);
  [[nodiscard]] static SessionError io(std::string text);
  // An operating-system failure: the system's description and its number,
  // "Permission denied (os error 13)".
  [[nodiscard]] static SessionError os(int error_number);
  [[nodiscard]] static SessionError corrupt(std::string_view name, std::string message);

  // "invalid document id \"a.b\"", "invalid storage name \"\"",
  // "storage error: ...", "corrupt recovery-x.json: ...".
  [[nodiscard]] std::string text() const;

  friend bool operator==(const SessionError&, const SessionError&) = default;
};

// The operating system's description of an error number and the number:
// "Permission denied (os error 13)", the form every I/O failure shows.
[[nodiscard]] std::string os_error_text(int error_number);

// Which characters beyond the named escapes quote_text writes as \u{hex}.
enum class QuoteStyle : std::uint8_t {
  Unprintable,  // controls and other characters a message would not show (format, separators, unassigned)
  Controls,     // control characters only
};

// `text` between double quotes, with quotes and backslashes escaped, line
// feed, carriage return, tab and the zero character as \n \r \t \0, other
// characters of `style` as \u{hex}, and bytes that are not UTF-8 as \xNN:
// the form messages use to show a refused text exactly.
[[nodiscard]] std::string quote_text(std::string_view text, QuoteStyle style = QuoteStyle::Unprintable);

}  // namespace app_common::session

// calc_shell::bridge: the lines calc-bridge reads, one JSON object a line,
// and the reply line it writes for each. A line is a call from a window's
// page, a close or open of a window, or answers for the next file dialogs;
// anything else is refused with the text the reply carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace calc_shell::bridge {

// A call from the page of window `label`: `message` is what the page would
// send, {"cmd":…,"args":…} (an empty object when the line has no args).
struct Call {
  std::string label;
  std::string message;
  friend bool operator==(const Call&, const Call&) = default;
};
struct Close {
  std::string label;
  friend bool operator==(const Close&, const Close&) = default;
};
struct Open {
  std::string label;
  friend bool operator==(const Open&, const Open&) = default;
};
// Answers for the next file dialogs, in order (none: cancelled).
struct DialogAnswers {
  std::vector<std::optional<std::string>> answers;
  friend bool operator==(const DialogAnswers&, const DialogAnswers&) = default;
};
// A line that asks for nothing the bridge does; `error` is the reply's text.
struct Refused {
  std::string error;
  friend bool operator==(const Refused&, const Refused&) = default;
};

struct Line {
  std::optional<std::uint64_t> id;  // none when the line gave none or did not read
  std::variant<Call, Close, Open, DialogAnswers, Refused> request;
  friend bool operator==(const Line&, const Line&) = default;
};

// One input line. When a line holds several requests, dialog answers come
// first, then close, open and cmd.
Line read_line(std::string_view text);

// {"id":<id or null>,"reply":<reply_json>}; `reply_json` is written as given.
std::string reply_line(std::optional<std::uint64_t> id, std::string_view reply_json);
// The reply object of a refusal: {"err":"<text>"}.
std::string error_reply(std::string_view text);

}  // namespace calc_shell::bridge

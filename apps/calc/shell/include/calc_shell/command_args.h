// calc_shell: the argument records of the named commands that the shell
// itself reads (file dialogs' texts, the self-test's report); the others come from the components
// that own them (the paper from the PDF plug-in, recovery entries from the
// session store).
#pragma once

#include <optional>
#include <string>

#include "codec/json/record.h"

namespace calc_shell {

// The optional texts of a file dialog.
struct DialogText {
  std::optional<std::string> title;
  std::optional<std::string> filterName;
  // A save dialog's refusal of a name whose extension is another type's, in
  // the page's language; "{name}" stands for the name chosen.
  std::optional<std::string> wrongType;

  static constexpr auto json =
      codec::json::members("DialogText", codec::json::optional_trailing("title", &DialogText::title),
                           codec::json::optional_trailing("filterName", &DialogText::filterName),
                           codec::json::optional_trailing("wrongType", &DialogText::wrongType));
};

// The self-test page script's report: the `ping` answer, the raw reply text
// of `dispatch`, or the error it met; each absent or null when there is none.
struct SmokeReport {
  std::optional<std::string> ping;
  std::optional<std::string> reply;
  std::optional<std::string> error;

  static constexpr auto json =
      codec::json::members("SmokeReport", codec::json::optional_trailing("ping", &SmokeReport::ping),
                           codec::json::optional_trailing("reply", &SmokeReport::reply),
                           codec::json::optional_trailing("error", &SmokeReport::error));
};

}  // namespace calc_shell

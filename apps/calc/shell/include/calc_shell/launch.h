// calc_shell launch documents: the files routed to a window from outside its
// page (the command line, a later launch, a drop) wait in the window's
// launch queue until its page asks whether something openable waits and
// takes the queue: at most one file is opened in the window, the other
// openable ones go to the recent list, and the names of what was not opened
// are reported.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc_shell/files.h"

namespace calc_shell {

// The reply of `take_launch_documents`.
struct LaunchDocuments {
  std::optional<OpenedFile> file;
  std::vector<std::string> notOpened;
  std::vector<std::string> unsupported;

  static constexpr auto json = codec::json::members(
      "LaunchDocuments", codec::json::optional("file", &LaunchDocuments::file),
      codec::json::required("notOpened", &LaunchDocuments::notOpened),
      codec::json::required("unsupported", &LaunchDocuments::unsupported));
};

// The bodies of `launch_pending` and `take_launch_documents`.
[[nodiscard]] Reply launch_pending(Call& call);
[[nodiscard]] Reply take_launch_documents(Call& call);

}  // namespace calc_shell

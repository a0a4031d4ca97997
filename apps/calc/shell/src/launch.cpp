// The launch-document commands.
#include "calc_shell/launch.h"

#include "app_common/launch/queue.h"
#include "calc_shell/app.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"

namespace calc_shell {

namespace json = codec::json;
namespace launch = app_common::launch;

Reply launch_pending(Call& call) {
  return codec::json::Value(windows::desktop::current_doc(call).doc->queue.has_openable(launch::kOpenableExtensions));
}

Reply take_launch_documents(Call& call) {
  App& app = *call.app;
  const bool open = Args(call.command, call.args).required<bool>("open").value_or(false);
  const auto current = windows::desktop::current_doc(call);
  auto session = app.get<SessionState>();
  // From here on the queue is empty, whatever happens next.
  launch::Taken taken = current.doc->queue.take(launch::kOpenableExtensions, open);
  // Files not opened now can be opened later from the recent list.
  if (session)
    for (const Path& p : taken.rest) (void)session->record(p);
  LaunchDocuments reply;
  // Without the bytes the file is checked as the read would check it, and
  // the window reads it when the page asks (open_picked).
  std::optional<HandedFile> file;
  if (taken.first) {
    const Path first = *taken.first;
    auto handed = hand_file(app.runtime(), first, with_bytes_argument(call));
    if (!handed) return handed.error().reply();
    if (session) (void)session->record(first);
    current.doc->binding.opening(first.native());
    file = std::move(*handed);
  }
  for (const Path& p : taken.rest) reply.notOpened.push_back(file_name_text(p));
  for (const Path& p : taken.unsupported) reply.unsupported.push_back(file_name_text(p));
  // The file's contents go into the reply as they are.
  json::Value value = to_json(reply);
  if (file && value.is_object())
    for (json::Member& m : value.as_object())
      if (m.key == "file") m.value = to_json(std::move(*file));
  return value;
}

}  // namespace calc_shell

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
  std::optional<OpenedFile> file;
  if (taken.first) {
    const Path first = *taken.first;
    auto opened = blocking_file<OpenedFile>(app.runtime(), [&first] { return read_file(first); });
    if (!opened) return opened.error().reply();
    if (session) (void)session->record(first);
    current.doc->binding.opening(first.native());
    file = std::move(*opened);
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

// The launch-document commands.
#include "calc_shell/launch.h"

#include "app_common/launch/launch.h"
#include "calc_shell/app.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"

namespace calc_shell {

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
  if (taken.first) {
    const Path first = *taken.first;
    auto opened = blocking_file<OpenedFile>(app.runtime(), [&first] { return read_file(first); });
    if (!opened) return opened.error().reply();
    if (session) (void)session->record(first);
    current.doc->binding.opening(first.native());
    reply.file = std::move(*opened);
  }
  for (const Path& p : taken.rest) reply.notOpened.push_back(file_name_text(p));
  for (const Path& p : taken.unsupported) reply.unsupported.push_back(file_name_text(p));
  return to_json(reply);
}

}  // namespace calc_shell

// The PDF commands: the save dialog and the print into the chosen file, the
// mobile sharing commands this desktop lacks, and the print dialog.
#include "calc_shell/pdf.h"

#include "calc_shell/app.h"
#include "calc_shell/command_args.h"

namespace calc_shell::pdf {

namespace json = codec::json;
using mobile_plugin::MobilePluginError;
using mobile_plugin::pdf::Paper;

std::expected<void, MobilePluginError> print_window(App& app, const std::string& label, const Path& path,
                                                    const Paper& paper, std::chrono::milliseconds limit) {
  const auto start = [&app, label](const mobile_plugin::pdf::PrintSetup& setup,
                                   mobile_plugin::pdf::PrintReport report) -> std::expected<void, std::string> {
    if (app.ending()) return std::unexpected(std::string("the event loop has ended"));
    const PdfJob job{setup.path.string(), setup.width_mm, setup.height_mm, setup.landscape};
    // A job posted after the loop ended never runs; its report is then
    // dropped unsent and the wait ends at once.
    app.platform().post([&app, label, job, report = std::move(report)]() mutable {
      app.platform().print_to_pdf(label, job, std::move(report));
    });
    return {};
  };
  return mobile_plugin::pdf::print_to_pdf(start, path, paper, limit);
}

std::expected<void, MobilePluginError> smoke_pdf(App& app, const std::string& label, const Path& path) {
  return print_window(app, label, path, Paper{210, 297, false});
}

Reply export_pdf(Call& call) {
  App& app = *call.app;
  const Args args(call.command, call.args);
  // The channel has checked the arguments before the body runs.
  auto suggested = args.required<std::string>("suggestedName");
  auto paper = args.required<Paper>("paper");
  auto dialog = args.optional<DialogText>("dialog");
  if (!suggested) return reject(suggested.error());
  if (!paper) return reject(paper.error());
  if (!dialog) return reject(dialog.error());

  FileDialogSpec spec;
  if (*dialog && (*dialog)->title) spec.title = *(*dialog)->title;
  spec.suggested_name = mobile_plugin::pdf::pdf_file_name(*suggested);
  spec.filters.push_back({"PDF", {"pdf"}});
  const std::string label = call.label;

  auto picked = blocking_file<std::optional<Path>>(app.runtime(), [&]() -> std::expected<std::optional<Path>, FileError> {
    auto answer = show_file_dialog(app, label, spec, true);
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (!*answer) return std::optional<Path>();
    auto path = into_path(**answer);
    if (!path) return std::unexpected(std::move(path.error()));
    return std::optional<Path>(std::move(*path));
  });
  if (!picked) return picked.error().reply();
  if (!*picked) return json::Value(nullptr);
  const Path path = std::move(**picked);

  // The paper is checked only now, so an invalid one shows the dialog first.
  auto printed = blocking_file<bool>(app.runtime(), [&]() -> std::expected<bool, FileError> {
    auto done = print_window(app, label, path, *paper);
    if (!done) return std::unexpected(FileError::plugin(done.error().text()));
    return true;
  });
  if (!printed) return printed.error().reply();
  return json::Value(file_name_text(path));
}

namespace {

// The sharing commands of mobile shells: the plug-in is looked up and the
// paper checked as there, and then the platform has nothing to offer.
Reply mobile_pdf(Call& call) {
  App& app = *call.app;
  const Args args(call.command, call.args);
  auto suggested = args.required<std::string>("suggestedName");
  auto paper = args.required<Paper>("paper");
  if (!suggested) return reject(suggested.error());
  if (!paper) return reject(paper.error());
  auto answer = blocking_file<bool>(app.runtime(), [&]() -> std::expected<bool, FileError> {
    (void)app.get<mobile_plugin::MolvaneMobile>();
    (void)mobile_plugin::pdf::pdf_file_name(*suggested);
    if (auto valid = Paper::validated(*paper); !valid) return std::unexpected(FileError::plugin(valid.error().text()));
    return std::unexpected(FileError::plugin(MobilePluginError::unsupported().text()));
  });
  if (!answer) return answer.error().reply();
  return json::Value(nullptr);
}

}  // namespace

Reply share_pdf(Call& call) { return mobile_pdf(call); }
Reply print_pdf(Call& call) { return mobile_pdf(call); }

}  // namespace calc_shell::pdf

namespace calc_shell {

Reply print_webview(Call& call) {
  if (!call.app->platform().print_dialog(call.label)) return reject("no window " + call.label + " to print");
  return codec::json::Value(nullptr);
}

}  // namespace calc_shell

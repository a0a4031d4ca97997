// The PDF commands: the save dialog and the print into the chosen file, the
// mobile sharing commands this desktop lacks, and the print dialog.
//
// The page's pages are usually ready long before the user has picked a file:
// once the page says so, the print runs into a private file while the dialog
// is still open, and the answer of the dialog only moves that file into
// place. Whatever goes wrong on that way, the export falls back to the print
// into the chosen file, so its failures read as they always have.
#include "calc_shell/pdf.h"

#include <stdlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "app_common/session/replace.h"
#include "calc_shell/app.h"
#include "calc_shell/command_args.h"

namespace calc_shell::pdf {

namespace json = codec::json;
using mobile_plugin::MobilePluginError;
using mobile_plugin::pdf::Paper;
using mobile_plugin::pdf::PendingPrint;

namespace {

// Hands a print of window `label` to the main thread.
mobile_plugin::pdf::StartPrint on_main_thread(App& app, const std::string& label) {
  return [&app, label](const mobile_plugin::pdf::PrintSetup& setup,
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
}

// A folder of our own (0700) for one print: under the user's runtime folder
// when there is one, else under the temporary folder.
std::optional<Path> private_folder() {
  std::error_code ec;
  Path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/' &&
                                                             std::filesystem::is_directory(runtime, ec))
    base = runtime;
  else
    base = std::filesystem::temp_directory_path(ec);
  if (ec || base.empty()) return std::nullopt;
  std::string name = (base / "molvane-pdf-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
  return Path(name);
}

// The print of an export's pages into its private folder, started while the
// save dialog is open. The folder goes with it, whatever became of the print.
class AheadPrint {
 public:
  AheadPrint(App& app, Path folder, PendingPrint print)
      : app_(app), folder_(std::move(folder)), print_(std::move(print)) {}
  AheadPrint(const AheadPrint&) = delete;
  AheadPrint& operator=(const AheadPrint&) = delete;
  // The folder is removed only once the print has ended (or its wait has),
  // so that nothing writes into it afterwards and the page keeps its pages
  // until then.
  ~AheadPrint() {
    if (!ended_) (void)wait();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Waits for the print and puts the PDF at `target` as a whole new file;
  // false when either failed (the target is then untouched).
  bool move_into(const Path& target) {
    ended_ = true;
    if (!wait()) return false;
    auto bytes = read_bytes(print_.path());
    return bytes && app_common::session::replace_file(target, *bytes).has_value();
  }

 private:
  // A program that ends stops waiting: its loop will not finish the print.
  std::expected<void, MobilePluginError> wait() {
    return print_.wait(mobile_plugin::pdf::kPrintLimit, [this] { return app_.ending(); });
  }

  App& app_;
  Path folder_;
  PendingPrint print_;
  bool ended_ = false;
};

// The exports whose save dialog is open, by calling window. The page's word
// that the pages are ready starts the print ahead, once per export.
class OpenExports {
 public:
  struct Open {
    Paper paper;
    std::unique_ptr<AheadPrint> ahead;
  };

  // The export's entry, or null when the window has one open already (that
  // one keeps the page's word).
  std::shared_ptr<Open> open(const std::string& label, const Paper& paper) {
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Open>(Open{paper, nullptr});
    return by_label_.try_emplace(label, entry).second ? entry : nullptr;
  }

  // Starts the print ahead for the open export of `label`; nothing when there
  // is none, its print has started, or the paper or the folder are refused.
  void start(App& app, const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = by_label_.find(label);
    if (it == by_label_.end() || it->second->ahead) return;
    auto folder = private_folder();
    if (!folder) return;
    auto print = mobile_plugin::pdf::begin_print(on_main_thread(app, label), *folder / "pages.pdf", it->second->paper);
    if (!print) {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
      return;
    }
    it->second->ahead = std::make_unique<AheadPrint>(app, std::move(*folder), std::move(*print));
  }

  // Ends the export `entry` of `label`: its print ahead, when one started.
  std::unique_ptr<AheadPrint> close(const std::string& label, const std::shared_ptr<Open>& entry) {
    std::lock_guard lock(mutex_);
    if (!entry) return nullptr;
    auto it = by_label_.find(label);
    if (it != by_label_.end() && it->second == entry) by_label_.erase(it);
    return std::move(entry->ahead);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Open>> by_label_;
};

std::shared_ptr<OpenExports> open_exports(App& app) {
  // Registered on first use; the first registration wins.
  app.state().manage(std::make_shared<OpenExports>());
  return app.get<OpenExports>();
}

}  // namespace

std::expected<void, MobilePluginError> print_window(App& app, const std::string& label, const Path& path,
                                                    const Paper& paper, std::chrono::milliseconds limit) {
  return mobile_plugin::pdf::print_to_pdf(on_main_thread(app, label), path, paper, limit);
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
  auto pages = args.optional<std::uint32_t>("pages");
  if (!suggested) return reject(suggested.error());
  if (!paper) return reject(paper.error());
  if (!dialog) return reject(dialog.error());
  if (!pages) return reject(pages.error());

  FileDialogSpec spec;
  if (*dialog && (*dialog)->title) spec.title = *(*dialog)->title;
  spec.suggested_name = mobile_plugin::pdf::pdf_file_name(*suggested);
  spec.filters.push_back({"PDF", {"pdf"}});

  const std::string label = call.label;
  // What the print needs starts while the page draws its pages; whatever it
  // left goes once the export has ended, printed or not.
  if (*pages && **pages > 0)
    app.platform().post(
        [&app, label, count = **pages] { app.platform().prepare_pdf_print(label, count); });
  struct Ended {
    App& app;
    const std::string& label;
    ~Ended() {
      app.platform().post([&app = app, label = label] { app.platform().end_pdf_print(label); });
    }
  } ended{app, label};
  auto exports = open_exports(app);
  auto entry = exports->open(label, *paper);
  auto picked = blocking_file<std::optional<Path>>(app.runtime(), [&]() -> std::expected<std::optional<Path>, FileError> {
    auto answer = show_file_dialog(app, label, spec, true);
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (!*answer) return std::optional<Path>();
    auto path = into_path(**answer);
    if (!path) return std::unexpected(std::move(path.error()));
    return std::optional<Path>(std::move(*path));
  });
  std::shared_ptr<AheadPrint> ahead = exports->close(label, entry);
  if (!picked || !*picked) {
    // A print ahead is waited for and removed on the pool, never here.
    if (ahead) (void)blocking_file<bool>(app.runtime(), [&ahead]() -> std::expected<bool, FileError> {
      ahead.reset();
      return true;
    });
    if (!picked) return picked.error().reply();
    return json::Value(nullptr);
  }
  const Path path = std::move(**picked);

  // The paper is checked only now, so an invalid one shows the dialog first.
  auto printed = blocking_file<bool>(app.runtime(), [&]() -> std::expected<bool, FileError> {
    // Neither the move nor the print may put a file where a named pipe or a
    // device is.
    if (auto refused = refuse_special_target(path)) {
      ahead.reset();
      return std::unexpected(std::move(*refused));
    }
    const bool moved = ahead && ahead->move_into(path);
    ahead.reset();
    if (moved) return true;
    auto done = print_window(app, label, path, *paper);
    if (!done) return std::unexpected(FileError::plugin(done.error().text()));
    return true;
  });
  if (!printed) return printed.error().reply();
  return json::Value(file_name_text(path));
}

Reply export_pdf_ready(Call& call) {
  open_exports(*call.app)->start(*call.app, call.label);
  return json::Value(nullptr);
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

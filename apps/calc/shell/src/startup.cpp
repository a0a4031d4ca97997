// The start-up sequence and the set-up and page-load hooks.
#include "calc_shell/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "app_common/connector/state.h"
#include "app_common/launch/paths.h"
#include "app_common/session/data_dir.h"
#include "calc_shell/ai_origins.h"
#include "calc_shell/app.h"
#include "calc_shell/assets.h"
#include "calc_shell/commands.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "calc_shell/windows/menu.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {

namespace {

// The configuration and a check of the embedded page, built on a thread of
// its own with an 8 MiB stack.
struct BuiltConfig {
  AppConfig config;
  // Empty means success; otherwise it holds the exception text or the note about the missing page,
  // and run stops with 101.
  std::string failure;
};

// Has the signature pthread_create wants and gives its result through the pointer. Exceptions
// become text here, because one that left the thread function would end the program.
void* build_config(void* out) {
  auto* built = static_cast<BuiltConfig*>(out);
  try {
    built->config = app_config();
    if (resolve(embedded_files(), "index.html") == nullptr) built->failure = "the page index.html is not embedded";
  } catch (const std::exception& e) {
    built->failure = e.what();
  }
  return nullptr;
}

std::expected<BuiltConfig, std::string> build_config_on_large_stack() {
  BuiltConfig built;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 8u << 20 is 8,388,608 bytes, set explicitly because the default stack size of a thread varies
  // between platforms.
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_config, &built);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code instead of setting errno, so rc goes straight to
  // strerror.
  if (rc != 0) return std::unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // The thread writes into built on this stack frame, so the join must come before built is read
  // or returned.
  pthread_join(thread, nullptr);
  return built;
}

Plugin file_dialog_plugin() { return Plugin{"dialog", {}, {}}; }

Plugin pdf_document_plugin() {
  return Plugin{std::string(mobile_plugin::kPluginName),
                {std::string(mobile_plugin::page_script())},
                [](App& app) -> std::expected<void, std::string> {
                  app.state().manage(std::make_shared<mobile_plugin::MolvaneMobile>());
                  return {};
                }};
}

// Only the main window's finished load starts the self-test, and started lets it through once, so
// a reload does not run the script again.
void page_load_hook(App& app, const std::string& label, LoadPhase phase, const std::string&) {
  if (phase != LoadPhase::Finished || label != "main") return;
  auto smoke = app.get<Smoke>();
  if (!smoke || !smoke->enabled) return;
  if (smoke->started.exchange(true)) return;
  // Started before the script, so that a page that never answers is still timed.
  smoke->watchdog(smoke);
  (void)app.platform().eval_script(label, std::string(smoke_page_script()));
}

void setup_hook(App& app) {
  auto dir = app_common::session::data_directory(app.config().identifier);
  // If no data directory is found the stores are still registered, with an empty path, so later
  // lookups of them succeed.
  const std::filesystem::path directory = dir ? *dir : std::filesystem::path();
  app.state().manage(std::make_shared<StoreDirectory>(StoreDirectory{directory}));
  app.state().manage(std::make_shared<app_common::connector::ConnectorState>(directory));
  app.state().manage(std::make_shared<SessionState>(directory));
  app.state().manage(std::make_shared<AiOriginStore>(directory));
  app.state().manage(std::make_shared<windows::desktop::MenuState>());
  // Comes last so that the stores and the menu state are registered before the windows are
  // started.
  windows::desktop::start(app);
}

// A later launch is another process: its list is cut to what a person could
// have typed or dropped before any of it is looked at, and it is only ever
// read as file names.
constexpr std::size_t kMaxForwardedArgs = 1024;
constexpr std::size_t kMaxForwardedArgBytes = 4096;

// Cuts the number first, so the length test runs over at most 1024 entries: of 1500 arguments the
// last 476 go unseen. An argument of 4096 bytes stays, one of 4097 is dropped.
std::vector<std::string> bounded(std::vector<std::string> args) {
  if (args.size() > kMaxForwardedArgs) args.resize(kMaxForwardedArgs);
  std::erase_if(args, [](const std::string& a) { return a.size() > kMaxForwardedArgBytes; });
  return args;
}

// Receives the arguments of a second launch. With files it opens them; without any it calls
// reopen, but only once the registry has started.
void later_launch(App& app, std::vector<std::string> args, std::string cwd) {
  if (cwd.size() > kMaxForwardedArgBytes) cwd.clear();
  auto paths = app_common::launch::paths_from_args(bounded(std::move(args)), cwd);
  if (paths.empty()) {
    auto docs = app.get<windows::Docs>();
    if (docs && docs->started()) windows::desktop::reopen(app, false);
    return;
  }
  (void)windows::desktop::open(app, std::move(paths), std::nullopt);
}

// The process's own arguments that name no file are said once on standard
// error (a later launch's are dropped silently: nobody would read them).
void report_dropped(const std::vector<std::string>& args, const std::string& cwd) {
  // Starts at 1 because the first entry is the program itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty() || a.front() == '-') continue;
    // Each argument is tried alone behind the program name, the same shape as the full list, so an
    // empty result can be blamed on that one argument.
    const std::vector<std::string> one{args.front(), a};
    if (app_common::launch::paths_from_args(one, cwd).empty())
      std::fprintf(stderr, "molvane-calc: not a file, skipped: %s\n", a.c_str());
  }
}

}  // namespace

int run(Platform& platform, const std::vector<std::string>& args, const std::string& cwd) {
  Builder builder;
  // A self-test must not hand its launch to a running instance: it would leave with 0 without
  // having tested anything.
  if (!Smoke::requested(args)) {
    builder.single_instance(later_launch);
  }
  builder.on_menu_event(windows::desktop::with_menu);
  builder.plugin(file_dialog_plugin());
  builder.plugin(pdf_document_plugin());
  builder.manage(Smoke::from_args(args, cwd));
  builder.on_page_load(page_load_hook);
  auto docs = std::make_shared<windows::Docs>(windows::calc_document_host);
  builder.manage(docs);
  builder.on_window_event(windows::desktop::on_window_event);
  builder.on_setup(setup_hook);
  builder.invoke_handler(command_handler());

  auto built = build_config_on_large_stack();
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().c_str());
    return 101;
  }
  if (!built->failure.empty()) {
    std::fprintf(stderr, "the generated context panicked during its creation: %s\n", built->failure.c_str());
    return 101;
  }

  auto app = builder.build(platform, std::move(built->config), args, cwd);
  if (!app) {
    // Another instance has taken over the files, so this process ends as a success.
    if (app.error().handed_over) return 0;
    std::fprintf(stderr, "error while building Molvane Calc: %s\n", app.error().message.c_str());
    return 101;
  }
  // Said only after the build, so a launch that was handed over prints nothing here.
  report_dropped(args, cwd);
  // Held by the registry until the set-up hook routes them.
  (void)windows::desktop::open(**app, app_common::launch::paths_from_args(args, cwd), std::nullopt);
  return (*app)->run();
}

}  // namespace calc_shell

// The start-up sequence and the set-up and page-load hooks.
#include "calc_shell/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "app_common/launch/paths.h"
#include "app_common/session/data_dir.h"
#include "calc_shell/app.h"
#include "calc_shell/assets.h"
#include "calc_shell/commands.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "calc_shell/windows/menu.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {

bool Smoke::requested(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--smoke") return true;
  return false;
}

namespace {

// The configuration and a check of the embedded page, built on a thread of
// its own with an 8 MiB stack.
struct BuiltConfig {
  AppConfig config;
  std::string failure;
};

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
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_config, &built);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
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

void page_load_hook(App& app, const std::string& label, LoadPhase phase, const std::string&) {
  if (phase != LoadPhase::Finished || label != "main") return;
  auto smoke = app.get<Smoke>();
  if (!smoke || !smoke->enabled) return;
  if (smoke->started.exchange(true)) return;
  // The self-test's watchdog and page script start here once the self-test
  // mode exists.
}

void setup_hook(App& app) {
  auto dir = app_common::session::data_directory(app.config().identifier);
  app.state().manage(std::make_shared<StoreDirectory>(StoreDirectory{dir ? *dir : std::filesystem::path()}));
  app.state().manage(std::make_shared<SessionState>(dir ? *dir : std::filesystem::path()));
  app.state().manage(std::make_shared<windows::desktop::MenuState>());
  if (auto docs = app.get<windows::Docs>()) {
    // The held paths go to the routing of opened files once it exists.
    (void)docs->finish_startup();
  }
}

}  // namespace

int run(Platform& platform, const std::vector<std::string>& args, const std::string& cwd) {
  Builder builder;
  if (!Smoke::requested(args)) {
    builder.single_instance([](App& app, std::vector<std::string> later, std::string later_cwd) {
      auto docs = app.get<windows::Docs>();
      if (!docs) return;
      auto paths = app_common::launch::paths_from_args(later, later_cwd);
      const bool had_paths = !paths.empty();
      // Once started, the paths go to the routing of opened files (when it
      // exists); a launch without paths brings the last focused window forward.
      if (docs->hold(std::move(paths)) && !had_paths) {
        if (auto label = docs->focused()) app.platform().focus_window(*label);
      }
    });
  }
  builder.on_menu_event(windows::desktop::with_menu);
  builder.plugin(file_dialog_plugin());
  builder.plugin(pdf_document_plugin());
  auto smoke = std::make_shared<Smoke>();
  smoke->enabled = Smoke::requested(args);
  builder.manage(smoke);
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
    if (app.error().handed_over) return 0;
    std::fprintf(stderr, "error while building Molvane Calc: %s\n", app.error().message.c_str());
    return 101;
  }
  (void)docs->hold(app_common::launch::paths_from_args(args, cwd));
  return (*app)->run();
}

}  // namespace calc_shell

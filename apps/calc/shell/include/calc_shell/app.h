// calc_shell::App and Builder: the application assembled on the platform
// layer. The builder takes plug-ins (each may bring scripts run before the
// page's own), managed state, the hooks and the invoke handler; building
// claims the single instance and sets the plug-ins up; running creates the
// configured windows and then runs the set-up hook in one step of the loop.
// The application also answers the shell's own "plugin:" calls (events and
// the page's own window) and sends events to the windows by label.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calc_shell/config.h"
#include "calc_shell/invoke.h"
#include "calc_shell/platform.h"
#include "calc_shell/runtime.h"
#include "calc_shell/state.h"

namespace calc_shell {

class App;

struct Plugin {
  std::string name;
  std::vector<std::string> page_scripts;
  std::function<std::expected<void, std::string>(App&)> setup;
};

using PageLoadHook = std::function<void(App&, const std::string& label, LoadPhase, const std::string& uri)>;
using WindowEventHook = std::function<void(App&, const std::string& label, WindowEvent&)>;
using SetupHook = std::function<void(App&)>;
using MenuHook = std::function<void(App&, const std::string& id)>;
using LaunchHook = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;
// Answers one call of the program's own commands (every name not beginning
// with "plugin:"); must call the responder exactly once.
using InvokeHandler = std::function<void(Call, Responder)>;

// Why building ended without an application: a later launch handed its
// arguments to the running instance (the process ends with status 0), or a
// failure with its text.
struct BuildStop {
  bool handed_over = false;
  std::string message;
};

// What the builder collects and the application keeps.
struct AppParts {
  std::vector<Plugin> plugins;
  std::optional<LaunchHook> single_instance;
  PageLoadHook page_load;
  WindowEventHook window_event;
  SetupHook setup;
  MenuHook menu;
  InvokeHandler invoke;
};

class Builder {
 public:
  Builder();

  // Claims the single instance when built; `on_launch` receives a later
  // launch's arguments and working directory on the main thread.
  Builder& single_instance(LaunchHook on_launch);
  Builder& plugin(Plugin p);
  template <class T>
  Builder& manage(std::shared_ptr<T> object) {
    state_->manage<T>(std::move(object));
    return *this;
  }
  Builder& on_page_load(PageLoadHook hook);
  Builder& on_window_event(WindowEventHook hook);
  Builder& on_setup(SetupHook hook);
  Builder& on_menu_event(MenuHook hook);
  Builder& invoke_handler(InvokeHandler handler);

  // The names of the plug-ins in the order added.
  [[nodiscard]] std::vector<std::string> plugin_names() const;

  [[nodiscard]] std::expected<std::unique_ptr<App>, BuildStop> build(Platform& platform, AppConfig config,
                                                                     const std::vector<std::string>& args,
                                                                     const std::string& cwd);

 private:
  std::shared_ptr<StateRegistry> state_;
  AppParts parts_;
  // Declared last, so it is destroyed first; the destructor also stops it
  // explicitly before anything else.
  Runtime runtime_{4, 4};
};

class App final : public PlatformSink {
 public:
  App(Platform& platform, AppConfig config, std::shared_ptr<StateRegistry> state, AppParts parts);
  ~App() override;

  [[nodiscard]] Platform& platform() noexcept { return platform_; }
  [[nodiscard]] const AppConfig& config() const noexcept { return config_; }
  [[nodiscard]] StateRegistry& state() noexcept { return *state_; }
  // Where task commands and their blocking work run.
  [[nodiscard]] Runtime& runtime() noexcept { return runtime_; }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get() const {
    return state_->get<T>();
  }

  // Runs the loop: when ready, the windows marked for start-up, then the
  // set-up hook. Returns the exit status. A window that cannot be created
  // ends the process with status 101 after "Failed to setup app: {error}".
  int run();

  // Builds a window from `window` (its page, size and label) with the
  // shell's scripts: the invoke interface first, then each plug-in's.
  [[nodiscard]] std::expected<void, std::string> create_window(const WindowConfig& window,
                                                               std::optional<int> x = std::nullopt,
                                                               std::optional<int> y = std::nullopt);

  // The scripts a window labelled `label` runs before its page.
  [[nodiscard]] std::vector<std::string> page_scripts(const std::string& label) const;

  // Sends `event` with an empty payload to the listeners registered for
  // `label`; answers how many were called.
  std::size_t emit_to(const std::string& label, const std::string& event);

  void exit(int status) { platform_.exit(status); }

  // Runs `work` on the main thread and answers its result: from a pool
  // thread it is posted there and awaited (dialogs, printing and windows
  // belong to the main thread); on the main thread it runs at once, so the
  // main thread never waits for itself. Fails when the program ends first.
  template <class T>
  std::expected<T, std::string> on_main(std::function<T()> work) {
    if (std::this_thread::get_id() == main_thread_) return work();
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> result = promise->get_future();
    platform_.post([promise, work = std::move(work)] { promise->set_value(work()); });
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (ending_.load()) return std::unexpected(std::string("the program is ending"));
    }
    return result.get();
  }
  [[nodiscard]] bool on_main_thread() const noexcept { return std::this_thread::get_id() == main_thread_; }
  // Whether the loop has ended: work waiting on the main thread gives up.
  [[nodiscard]] bool ending() const noexcept { return ending_.load(); }

  // PlatformSink.
  void on_invoke(const std::string& label, const std::string& page_uri, const std::string& message,
                 InvokeResponder respond) override;
  void on_page_load(const std::string& label, LoadPhase phase, const std::string& uri) override;
  void on_window_event(const std::string& label, WindowEvent& event) override;
  void on_forwarded_launch(std::vector<std::string> args, std::string cwd) override;
  void on_menu_event(const std::string& id) override;

 private:
  friend class Builder;
  struct Listener {
    std::uint32_t id = 0;
    std::string event;
    std::string target_kind;
    std::optional<std::string> target_label;
    std::uint32_t handler = 0;
  };

  Reply shell_call(const std::string& label, const std::string& command, const codec::json::Value& args);
  void forget_listeners(const std::string& label);

  Platform& platform_;
  AppConfig config_;
  std::shared_ptr<StateRegistry> state_;
  AppParts parts_;
  // Declared last, so it is destroyed first; the destructor also stops it
  // explicitly before anything else.
  Runtime runtime_{4, 4};
  // By the label of the window whose page registered them.
  std::map<std::string, std::vector<Listener>> listeners_;
  std::uint32_t next_listener_ = 1;
  std::thread::id main_thread_ = std::this_thread::get_id();
  // Set once the loop has ended: work posted to it will never run.
  std::atomic<bool> ending_{false};
};

}  // namespace calc_shell

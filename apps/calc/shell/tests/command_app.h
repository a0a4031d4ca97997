// The application with the program's command table over a FakePlatform and
// its main window, with the managed state a test gives it; calls go through
// the invoke channel as a page's would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "calc_shell/app.h"
#include "calc_shell/commands.h"
#include "fake_platform.h"

namespace calc_shell::testing {

struct CommandApp {
  FakePlatform platform;
  std::unique_ptr<App> app;

  // Builds the application; `manage` registers the test's state first.
  void build(const std::function<void(Builder&)>& manage) {
    Builder b;
    manage(b);
    b.invoke_handler(command_handler());
    auto built = b.build(platform, app_config(), {"molvane-calc"}, "/");
    ASSERT_TRUE(built);
    app = std::move(*built);
    ASSERT_TRUE(app->create_window(main_window_config()));
  }

  std::string call(std::string_view cmd, std::string_view args = "{}") {
    return platform.call("main", R"({"cmd":")" + std::string(cmd) + R"(","args":)" + std::string(args) + "}");
  }
};

}  // namespace calc_shell::testing

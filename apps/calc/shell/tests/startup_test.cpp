// The start-up sequence over a fake platform: order, the single-instance
// switch, the window "main", the set-up hook, and the exit statuses.
#include "calc_shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "calc_shell/app.h"
#include "calc_shell/origin.h"
#include "calc_shell/windows/docs.h"
#include "fake_platform.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {
namespace {

using testing::FakePlatform;

// The platform knows its sink only through the interface; the cast gives null when no sink is set,
// so the tests call this from hooks that fire while run() is going.
App* app_of(FakePlatform& p) { return dynamic_cast<App*>(p.sink); }

TEST(Startup, CreatesMainThenRunsSetUpAndEndsWithTheLastWindow) {
  FakePlatform platform;
  // Starts as true so that the check after the run also fails if on_create is never called.
  bool store_at_creation = true;
  platform.on_create = [&](const WindowSpec&) {
    store_at_creation = app_of(platform)->get<StoreDirectory>() != nullptr;
  };
  std::optional<std::filesystem::path> store;
  bool plugin_state = false;
  bool started = false;
  // The App is looked at from inside the loop and the findings are copied to locals, which the
  // assertions read once run() has returned.
  platform.in_loop = [&](FakePlatform& p) {
    App* app = app_of(p);
    store = app->get<StoreDirectory>()->path;
    plugin_state = app->get<mobile_plugin::MolvaneMobile>() != nullptr;
    started = app->get<windows::Docs>()->started();
    EXPECT_EQ(p.call("main", R"({"cmd":"ping","args":{}})"), R"({"ok":"Molvane Calc 3.14159.0"})");
    p.close_window("main");
  };
  // The expected store path is this directory plus org.molvane.calc. The variable stays set for
  // later tests in the same process.
  setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
  EXPECT_EQ(run(platform, {"molvane-calc", "book.xlsx", "-v", ""}, "/home/u"), 0);
  // The claim comes before the loop, and the window is made inside the loop.
  EXPECT_EQ(platform.trace, (std::vector<std::string>{"claim", "loop", "window main", "exit 0"}));
  // An assertion rather than an expectation, because created[0] is read next.
  ASSERT_EQ(platform.created.size(), 1u);
  const WindowSpec& main = platform.created[0];
  EXPECT_EQ(main.config.label, "main");
  EXPECT_EQ(main.config.title, "Molvane Calc");
  EXPECT_EQ(main.config.width, 1200);
  EXPECT_EQ(main.config.height, 800);
  EXPECT_EQ(main.config.min_width, 800);
  EXPECT_EQ(main.config.min_height, 600);
  EXPECT_EQ(main.url, "molvane://localhost/index.html");
  ASSERT_EQ(main.page_scripts.size(), 2u);
  EXPECT_EQ(main.page_scripts[1], mobile_plugin::page_script());
  // Absent while the window is being made but present in the loop: the store directory is set up
  // between the two.
  EXPECT_FALSE(store_at_creation);
  EXPECT_EQ(store, std::filesystem::path("/home/u/.local/share/org.molvane.calc"));
  EXPECT_TRUE(plugin_state);
  EXPECT_TRUE(started);
}

TEST(Startup, SmokeAnywhereLeavesOutTheSingleInstance) {
  // The flag counts at any position, even as the very first argument where the program name
  // normally stands.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"molvane-calc", "--smoke"}, std::vector<std::string>{"--smoke"},
        std::vector<std::string>{"molvane-calc", "a.xlsx", "--smoke"}}) {
    FakePlatform platform;
    platform.in_loop = [](FakePlatform& p) { p.close_window("main"); };
    EXPECT_EQ(run(platform, args, "/"), 0);
    EXPECT_EQ(platform.claims, 0);
  }
  // Only the exact word switches the mode: with "--smoke=1" and "-smoke" the instance is still
  // claimed once.
  FakePlatform platform;
  platform.in_loop = [](FakePlatform& p) { p.close_window("main"); };
  EXPECT_EQ(run(platform, {"molvane-calc", "--smoke=1", "-smoke"}, "/"), 0);
  EXPECT_EQ(platform.claims, 1);
}

TEST(Startup, TheSelfTestStartsOnceOnTheFirstLoadOfMain) {
  for (const bool smoke : {false, true}) {
    FakePlatform platform;
    std::vector<bool> started;
    platform.in_loop = [&](FakePlatform& p) {
      App* app = app_of(p);
      // Smoke is dereferenced in both modes, so the state must exist even without --smoke; only
      // its flag differs.
      auto flag = [&] { return app->get<Smoke>()->started.load(); };
      // Neither the Started phase of main nor a finished load of another window may set the flag.
      app->on_page_load("main", LoadPhase::Started, "molvane://localhost/index.html");
      started.push_back(flag());
      app->on_page_load("doc-1", LoadPhase::Finished, "molvane://localhost/index.html");
      started.push_back(flag());
      app->on_page_load("main", LoadPhase::Finished, "molvane://localhost/index.html");
      started.push_back(flag());
      app->on_page_load("main", LoadPhase::Finished, "molvane://localhost/index.html");  // a reload
      started.push_back(flag());
      p.close_window("main");
    };
    std::vector<std::string> args{"molvane-calc"};
    if (smoke) args.push_back("--smoke");
    EXPECT_EQ(run(platform, args, "/"), 0);
    // Without --smoke all four samples are false; with it they are false, false, true, true.
    EXPECT_EQ(started, (std::vector<bool>{false, false, smoke, smoke})) << smoke;
    // The flag alone cannot show a second start on the reload, so the scripts sent to main are
    // counted as well.
    const auto self_test_scripts = std::ranges::count_if(platform.scripts, [](const auto& s) {
      return s.first == "main" && s.second == smoke_page_script();
    });
    EXPECT_EQ(self_test_scripts, smoke ? 1 : 0) << "the page script runs once, in main";
  }
}

TEST(Startup, ExitStatuses) {
  {
    // A later launch handed its files over: status 0 before any window.
    FakePlatform platform;
    platform.claim_result = false;
    EXPECT_EQ(run(platform, {"molvane-calc", "a.xlsx"}, "/"), 0);
    EXPECT_TRUE(platform.created.empty());
  }
  {
    FakePlatform platform;
    // A failed claim, unlike a claim answered with false, is an error: status 101 and a message on
    // stderr.
    platform.claim_result = std::unexpected(std::string("the bus refused the hand-over"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(platform, {"molvane-calc"}, "/"), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error while building Molvane Calc: the bus refused the hand-over\n");
    EXPECT_TRUE(platform.created.empty());
  }
  {
    FakePlatform platform;
    // This failure happens inside the loop, so the message differs from the one above and the
    // trace still shows the claim, the loop and the attempted window.
    platform.create_failure = "no display";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(platform, {"molvane-calc"}, "/"), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: no display\n");
    EXPECT_EQ(platform.trace, (std::vector<std::string>{"claim", "loop", "window main", "exit 101"}));
  }
}

TEST(Startup, PathsAreHeldUntilTheSetUpHook) {
  // A folder of this process's own: copies of the tests built elsewhere may
  // run at the same time.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("startup_hold-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so both files are on disk before
  // run() starts. missing.xlsx is deliberately not among them.
  for (const char* name : {"a.xlsx", "b.csv"}) std::ofstream(dir / name) << "x";
  FakePlatform platform;
  std::vector<std::string> created;
  platform.on_create = [&](const WindowSpec& spec) {
    // Recorded before the early return below, since the loop hook waits for the second label to
    // appear here.
    created.push_back(spec.config.label);
    // The windows made for the held paths come after start-up, from a
    // worker thread: only "main" is made while the paths are held.
    if (spec.config.label != "main") return;
    // Docs is already available while main is being made, unlike the store directory in the first
    // test.
    auto docs = app_of(platform)->get<windows::Docs>();
    EXPECT_FALSE(docs->started());
    // A later launch while the loop starts is held as well.
    app_of(platform)->on_forwarded_launch({"molvane-calc", "b.csv"}, dir.string());
    // An empty result means the paths were kept; after start-up the same call hands them back.
    EXPECT_FALSE(docs->hold({dir / "a.xlsx"}));
  };
  platform.in_loop = [&](FakePlatform& p) {
    auto docs = app_of(p)->get<windows::Docs>();
    EXPECT_TRUE(docs->started());
    // The routed paths' new window is made once the worker asks for it.
    for (int i = 0; i < 10 && created.size() < 2; ++i) p.wait_and_drain();
    // a.xlsx and b.csv each arrive twice and missing.xlsx does not exist, yet one window besides
    // main is expected.
    EXPECT_EQ(created, (std::vector<std::string>{"main", "doc-1"}));
    // After start-up nothing is held: the paths come back to be routed.
    auto back = docs->hold({dir / "c.xlsx"});
    // ASSERT_TRUE returns from the enclosing function, so this lambda has to return void.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 1u);
    // The program ends with its last window.
    for (const std::string& label : created) p.close_window(label);
  };
  // The names are relative and are found through the working directory passed as the last
  // argument.
  EXPECT_EQ(run(platform, {"molvane-calc", "a.xlsx", "missing.xlsx", "b.csv"}, dir.string()), 0);
  // With an error code, a failed clean-up does not throw and so cannot fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace calc_shell

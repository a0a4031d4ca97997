// Document windows against the fake platform: routing opened files (start-up,
// later launches, drops, the open dialog), placing new windows, and the quit
// sequence over guarded and unguarded windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "calc_shell/commands.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "calc_shell/windows/menu.h"
#include "fake_platform.h"
#include "support/temp_dir.h"

namespace calc_shell::windows {
namespace {

using app_common::testing::TempDir;
using app_common::testing::write_file;
namespace rw = app_common::windows;

// The program with its main window after start-up; members in this order
// so the application goes before the platform it uses.
struct World {
  // Members are destroyed in reverse order, so the folder goes last, after the application, the
  // documents and the platform that may still name files in it.
  TempDir dir;
  testing::FakePlatform platform;
  // Shared with the builder below, so a guard or binding that a test sets here is the one routing
  // and quitting read.
  std::shared_ptr<Docs> docs = std::make_shared<Docs>();
  std::unique_ptr<App> app;

  World() {
    for (const char* name : {"a.xlsx", "b.csv", "c.pdf", "d.xlsx"}) write_file(dir / name, "x");
    Builder b;
    b.manage(docs);
    b.on_window_event(desktop::on_window_event);
    b.on_menu_event(desktop::with_menu);
    b.invoke_handler(command_handler());
    auto built = b.build(platform, app_config(), {"molvane-calc"}, "/");
    // The fatal ASSERT_ macros of gtest cannot be used in a constructor, hence EXPECT_TRUE.
    EXPECT_TRUE(built);
    app = std::move(*built);
    EXPECT_TRUE(app->create_window(main_window_config()));
    // Position, size and monitor of the window that new ones are placed from: the tests below
    // count on 100 + 24 = 124 and 50 + 24 = 74.
    platform.geometry["main"] = {100, 50, 1200, 800, Rect{0, 0, 1920, 1080}};
    (void)docs->finish_startup();
    listen("main");
  }

  // Enters through the platform's sink, so the item takes the way of a real menu click to
  // `desktop::with_menu`.
  void menu(std::string_view item) { platform.sink->on_menu_event(std::string(item)); }
  // Sent in the name of `label`, because the quit sequence heeds a cancel only from the window it
  // has asked.
  std::string cancel(const std::string& label) {
    return platform.call(label, R"({"cmd":"close_cancelled","args":{}})");
  }

  // The page of `label` listens for both events, as the real page does.
  void listen(const std::string& label) {
    for (const char* event : {"molvane://open-document", "molvane://close-requested"})
      platform.call(label, std::string(R"({"cmd":"plugin:event|listen","args":{"event":")") + event +
                               R"(","target":{"kind":"AnyLabel","label":")" + label + R"("},"handler":7}})");
  }

  // Runs main-thread work until `done` holds (window creation runs in a
  // task that carries its window work to the main thread and waits).
  void settle(const std::function<bool()>& done = [] { return false; }) {
    // At most 200 rounds of 5 ms, about a second. Running out is no failure here, so the caller
    // has to check the outcome itself; the default `done` never holds and uses up the whole time.
    for (int i = 0; i < 200 && !done(); ++i) {
      platform.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Runs what was still posted when `done` turned true, and is the one drain if it held from the
    // start.
    platform.drain();
  }
  void settle_windows(std::size_t n) {
    // At least `n`, so a window too many does not show here; tests that care compare the exact
    // labels or count afterwards.
    settle([&] { return platform.window_labels().size() >= n; });
  }

  // Counts from the start of the test, not since the last call: a second event makes the count 2.
  std::size_t events(const std::string& label, std::string_view event) const {
    std::size_t n = 0;
    for (const auto& [l, script] : platform.scripts)
      if (l == label && script.find(event) != std::string::npos) ++n;
    return n;
  }
  std::vector<Path> queued(const std::string& label) {
    auto doc = docs->get(label);
    if (!doc) return {};
    // The list below is flattened in a fixed order: the first openable file, the other openable
    // ones, then the unsupported ones.
    auto taken = doc->queue.take(app_common::launch::kOpenableExtensions, true);
    std::vector<Path> all;
    if (taken.first) all.push_back(*taken.first);
    all.insert(all.end(), taken.rest.begin(), taken.rest.end());
    all.insert(all.end(), taken.unsupported.begin(), taken.unsupported.end());
    return all;
  }
  std::optional<Path> first_queued(const std::string& label) {
    auto doc = docs->get(label);
    // An unknown label gives nullopt, so a comparison with a path fails instead of reaching
    // through a null document.
    return doc ? doc->queue.first_openable(app_common::launch::kOpenableExtensions) : std::nullopt;
  }
  std::string targets(const desktop::Routed& routed) const {
    std::string out;
    // Each entry ends in a space, which is why the expected texts do too; nothing routed gives an
    // empty text.
    for (const auto& [path, target] : routed) out += path.filename().string() + ">" + rw::to_string(target) + " ";
    return out;
  }
};

struct Desk : ::testing::Test, World {};

TEST_F(Desk, TwoStartUpFilesOpenInMainAndACascadedNewWindow) {
  // No origin stands for files that were not dropped on a window. The empty main window takes the
  // first file, and the second needs a window of its own.
  const auto routed = desktop::open(*app, {dir / "a.xlsx", dir / "d.xlsx"}, std::nullopt);
  EXPECT_EQ(targets(routed), R"(a.xlsx>Window("main") d.xlsx>New )");
  settle_windows(2);
  ASSERT_EQ(platform.window_labels(), (std::vector<std::string>{"main", "doc-1"}));
  EXPECT_EQ(first_queued("main"), dir / "a.xlsx");
  EXPECT_EQ(first_queued("doc-1"), dir / "d.xlsx");
  EXPECT_EQ(events("main", "molvane://open-document"), 1u);
  const WindowSpec& made = platform.created.back();
  // One step of 24 from main at (100, 50), with main's size taken over.
  EXPECT_EQ(made.x, 124);
  EXPECT_EQ(made.y, 74);
  EXPECT_EQ(made.config.width, 1200);
  EXPECT_EQ(made.config.height, 800);
  EXPECT_EQ(docs->focused(), "doc-1");
}

// Plain TEST with a World for each case, since files queued or windows made by one case would
// change the routing of the next.
TEST(Routing, Table) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::optional<std::string> origin;
    bool main_dirty = false;
    std::string routed;
    std::size_t windows;
  } cases[] = {
      {"one file twice, relative and absolute", {"a.xlsx", "./a.xlsx"}, std::nullopt, false, R"(a.xlsx>Window("main") )", 1},
      {"drop onto an empty window", {"a.xlsx", "b.csv", "c.pdf"}, "main", false,
       R"(a.xlsx>Window("main") b.csv>New )", 2},
      {"drop onto a modified window", {"a.xlsx"}, "main", true, "a.xlsx>New ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // Set before the files are routed: a guarded window counts as modified, so its document is not
    // replaced and the file goes to a new window.
    w.docs->doc("main")->close_guard.store(c.main_dirty);
    std::vector<Path> paths;
    // `./a.xlsx` keeps its dot when joined to the folder, so the first case hands over two
    // different path texts for one file and expects one entry.
    for (const std::string& p : c.paths) paths.push_back(w.dir / p);
    EXPECT_EQ(w.targets(desktop::open(*w.app, paths, c.origin)), c.routed);
    w.settle_windows(c.windows);
    EXPECT_EQ(w.platform.window_labels().size(), c.windows);
    if (c.main_dirty) {
      EXPECT_EQ(w.events("main", "molvane://open-document"), 0u);
    }
  }
}

TEST_F(Desk, UnsupportedFilesGoToTheDropWindowWithOneEventPerDelivery) {
  (void)desktop::open(*app, {dir / "a.xlsx", dir / "b.csv", dir / "c.pdf"}, "main");
  settle_windows(2);
  // The new window took `b.csv`. The two files left in main arrived in two deliveries, one for the
  // openable file and one for the unsupported one, hence two events.
  EXPECT_EQ(queued("main"), (std::vector<Path>{dir / "a.xlsx", dir / "c.pdf"}));
  EXPECT_EQ(events("main", "molvane://open-document"), 2u);
  EXPECT_EQ(first_queued("doc-1"), dir / "b.csv");
  // Delivering a path already queued sends nothing.
  desktop::deliver(*app, "doc-1", {dir / "b.csv"});
  platform.drain();
  EXPECT_EQ(events("doc-1", "molvane://open-document"), 0u);
}

TEST_F(Desk, AFileAWindowHoldsBringsThatWindowForward) {
  // A file that is merely being opened already counts as held, so a second request for it must not
  // start another window.
  docs->doc("main")->binding.opening((dir / "a.xlsx").string());
  // Drops focus calls left from start-up, so that the list compared below holds just what routing
  // asked for.
  platform.focuses.clear();
  EXPECT_EQ(targets(desktop::open(*app, {dir / "a.xlsx"}, std::nullopt)), R"(a.xlsx>Focus("main") )");
  platform.drain();
  EXPECT_EQ(platform.focuses, std::vector<std::string>{"main"});
  EXPECT_EQ(platform.window_labels().size(), 1u);
  // The open dialog of that window picking the same file: not read again.
  EXPECT_FALSE(desktop::open_here(*app, "main", dir / "a.xlsx"));
  // Another file from a window holding a document: a new window with it queued.
  EXPECT_FALSE(desktop::open_here(*app, "main", dir / "d.xlsx"));
  settle_windows(2);
  EXPECT_EQ(first_queued("doc-1"), dir / "d.xlsx");
}

TEST_F(Desk, LaterLaunchWithoutPaths) {
  platform.focuses.clear();
  desktop::reopen(*app, false);
  platform.drain();
  EXPECT_EQ(platform.focuses, std::vector<std::string>{"main"});
  EXPECT_EQ(platform.window_labels().size(), 1u);

  // During a quit nothing happens.
  docs->doc("main")->close_guard.store(true);
  // The guard set above keeps this quit waiting for an answer. Without it main would close at once
  // and the program would end, leaving no quit in progress to test.
  desktop::quit(*app);
  // Cleared after the quit began, so a focus made by the quit itself is not taken for one made by
  // `reopen`.
  platform.focuses.clear();
  desktop::reopen(*app, false);
  platform.drain();
  EXPECT_TRUE(platform.focuses.empty());
  EXPECT_EQ(cancel("main"), R"({"ok":null})");
}

TEST_F(Desk, NewWindowsCascadeAndMoveToTheMonitorCornerAtTheEdge) {
  EXPECT_EQ(platform.call("main", R"({"cmd":"window_new","args":{}})"), R"({"ok":null})");
  // No settling is needed: the command's reply comes after the window is made.
  ASSERT_EQ(platform.window_labels().size(), 2u);
  EXPECT_EQ(platform.created.back().x, 124);
  // The calling window is the reference, so doc-1 gets a geometry of its own: 124 + 24 = 148 and
  // 74 + 24 = 98.
  platform.geometry["doc-1"] = {124, 74, 1200, 800, Rect{0, 0, 1920, 1080}};
  EXPECT_EQ(platform.call("doc-1", R"({"cmd":"window_new","args":{}})"), R"({"ok":null})");
  EXPECT_EQ(platform.created.back().x, 148);
  EXPECT_EQ(platform.created.back().y, 98);

  // The candidate is the reference moved by (24, 24); if it passes the monitor's right or bottom
  // edge, the monitor's corner plus 24 is used. From x 696 the right edge is 720 + 1200 = 1920 and
  // fits, from 697 it is 1921 and does not. From y 300 the bottom is 324 + 800 = 1124, past 1080.
  // On the second monitor 2524 + 800 = 3324 passes 1920 + 1280 = 3200, giving 1944. Without a
  // monitor there is no edge to check.
  struct Case {
    WindowGeometry reference;
    Rect placed;
  } cases[] = {
      {{100, 50, 1200, 800, Rect{0, 0, 1920, 1080}}, {124, 74, 1200, 800}},
      // Ends exactly at the right edge: stays at the candidate.
      {{696, 50, 1200, 800, Rect{0, 0, 1920, 1080}}, {720, 74, 1200, 800}},
      {{697, 50, 1200, 800, Rect{0, 0, 1920, 1080}}, {24, 24, 1200, 800}},
      {{100, 300, 1200, 800, Rect{0, 0, 1920, 1080}}, {24, 24, 1200, 800}},
      // A second monitor to the right.
      {{2500, 100, 800, 600, Rect{1920, 0, 1280, 1024}}, {1944, 24, 800, 600}},
      {{10, 10, 800, 600, std::nullopt}, {34, 34, 800, 600}},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::placement_after(c.reference), c.placed) << c.reference.x;

  platform.create_failure = "no display";
  EXPECT_EQ(platform.call("main", R"({"cmd":"window_new","args":{}})"), R"({"err":"no display"})");
  // Main and the two windows made above: the failed creation leaves no document behind.
  EXPECT_EQ(docs->windows().size(), 3u);
}

// Three windows, none guarded yet; each test sets the guards that decide which windows are asked.
struct Quit : Desk {
  void SetUp() override {
    Desk::SetUp();
    for (const char* label : {"doc-1", "doc-2"}) {
      ASSERT_TRUE(app->create_window([&] {
        WindowConfig w = main_window_config();
        w.label = label;
        return w;
      }()));
      listen(label);
    }
    (void)desktop::registry(*app);
  }
  void close_after_answer(const std::string& label) {
    // The guard has to drop before the close, as a guarded window is asked instead of closed.
    docs->doc(label)->close_guard.store(false);
    (void)platform.close_window(label);
  }
};

TEST_F(Quit, CleanWindowsCloseAtOnceAndGuardedOnesAreAskedFocusedFirst) {
  docs->doc("main")->close_guard.store(true);   // modified, in the background
  docs->doc("doc-2")->close_guard.store(true);  // modified, focused
  // Focus decides who is asked first; main, guarded as well, has to wait although it was made
  // earlier.
  docs->focus("doc-2");
  menu(desktop::kQuitItem);
  // Only doc-1 had no guard, so it is gone before any question is answered.
  EXPECT_EQ(platform.window_labels(), (std::vector<std::string>{"main", "doc-2"}));
  EXPECT_EQ(events("doc-2", "molvane://close-requested"), 1u);
  EXPECT_EQ(events("main", "molvane://close-requested"), 0u);
  EXPECT_FALSE(platform.exit_status);

  // The close of the asked window is what moves the sequence on to main; the exit follows when the
  // last one is gone.
  close_after_answer("doc-2");
  EXPECT_EQ(events("main", "molvane://close-requested"), 1u);
  EXPECT_FALSE(platform.exit_status);
  close_after_answer("main");
  EXPECT_EQ(platform.exit_status, 0);
}

TEST_F(Quit, NoModifiedWindowEndsWithoutAQuestion) {
  menu(desktop::kQuitItem);
  EXPECT_TRUE(platform.window_labels().empty());
  EXPECT_EQ(platform.exit_status, 0);
  EXPECT_EQ(events("main", "molvane://close-requested"), 0u);
}

TEST_F(Quit, CancelStopsTheSequenceAndOnlyTheAskedWindowCanCancel) {
  for (const char* label : {"main", "doc-1", "doc-2"}) docs->doc(label)->close_guard.store(true);
  docs->focus("doc-1");
  desktop::quit(*app);
  EXPECT_EQ(events("doc-1", "molvane://close-requested"), 1u);
  // A cancel from a window waiting its turn changes nothing.
  EXPECT_EQ(cancel("doc-2"), R"({"ok":null})");
  EXPECT_TRUE(docs->quitting());
  // The user closes a waiting window with Don't save: it leaves the queue.
  close_after_answer("main");
  // Main was not the asked window, so its close does not move the sequence on: doc-1 still owes
  // its answer.
  EXPECT_EQ(events("doc-2", "molvane://close-requested"), 0u);
  // Now the asked window cancels, which ends the quit for the waiting doc-2 too.
  EXPECT_EQ(cancel("doc-1"), R"({"ok":null})");
  EXPECT_FALSE(docs->quitting());
  EXPECT_EQ(platform.window_labels(), (std::vector<std::string>{"doc-1", "doc-2"}));
  EXPECT_FALSE(platform.exit_status);
  // The menu's new window works again once the quit ended.
  menu(desktop::kNewWindowItem);
  // The two windows that survived the cancel and the new one.
  settle_windows(3);
  EXPECT_EQ(platform.window_labels().size(), 3u);
}

}  // namespace
}  // namespace calc_shell::windows

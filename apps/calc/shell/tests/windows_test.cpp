// The document record's file binding, the request type it reads, the window
// registry, and the close guard through the invoke channel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "calc_shell/commands.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "fake_platform.h"

namespace calc_shell::windows {
namespace {

TEST(RequestType, ObjectTypeOrSingleArrayElementOnly) {
  struct Case {
    std::string_view request;
    std::optional<std::string> type;
  } cases[] = {
      {R"({"type":"openXlsx","bytesBase64":"UEsDBA==","name":"a.xlsx"})", "openXlsx"},
      {R"(  {"name":"a","type":"newDocument"}  )", "newDocument"},
      {R"(["openXlsx"])", "openXlsx"},
      {R"({"type":"openXlsx","type":"openText"})", std::nullopt},
      {R"({"type":5})", std::nullopt},
      {R"({"Type":"openXlsx"})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["openXlsx","x"])", std::nullopt},
      {R"("openXlsx")", std::nullopt},
      {R"({"type":"openXlsx"} x)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(request_type(c.request), c.type) << c.request;
}

// The bound file is held to its stamp as the window read it or last wrote
// it, so that a save in place can tell when another program changed it.
TEST(DocPath, TheBoundFileIsHeldToItsStampAsReadOrWritten) {
  const std::string ok = R"({"ok":{"type":"opened"}})";
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("docpath-stamp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string a = (dir / "a.xlsx").string();
  std::ofstream(a) << "as read";
  DocPath b;
  b.opening(a);
  EXPECT_FALSE(b.guard_stamp());
  b.observe(R"({"type":"openXlsx"})", ok);
  ASSERT_TRUE(b.guard_stamp());
  EXPECT_EQ(b.guard_stamp(), file_stamp(a));
  std::ofstream(a) << "changed by another program";
  EXPECT_NE(b.guard_stamp(), file_stamp(a));
  b.set(a);
  EXPECT_EQ(b.guard_stamp(), file_stamp(a));
  b.observe(R"(["newDocument"])", ok);
  EXPECT_FALSE(b.guard_stamp());
  std::filesystem::remove_all(dir);
}

TEST(DocPath, RequestsMoveTheBindingOnlyWhenTheySucceed) {
  const std::string ok = R"({"ok":{"type":"opened"}})";
  const std::string err = R"({"err":{"code":"invalid_file","message":"x"}})";
  DocPath b;
  EXPECT_TRUE(b.untouched());
  b.opening("/w/a.xlsx");
  EXPECT_EQ(b.bound(), "/w/a.xlsx");
  EXPECT_FALSE(b.current());

  // A failed open keeps the file being opened as the window's.
  b.observe(R"({"type":"openXlsx"})", err);
  EXPECT_FALSE(b.current());
  EXPECT_EQ(b.bound(), "/w/a.xlsx");
  // A reply with a blank before {"ok" is not a success reply.
  b.observe(R"({"type":"openXlsx"})", " " + ok);
  EXPECT_FALSE(b.current());

  b.observe(R"({"type":"openXlsx"})", ok);
  EXPECT_EQ(b.current(), "/w/a.xlsx");
  EXPECT_TRUE(b.loaded());
  b.observe(R"({"type":"apply"})", ok);
  EXPECT_EQ(b.current(), "/w/a.xlsx");

  b.observe(R"({"type":"openText"})", ok);
  EXPECT_FALSE(b.bound());
  EXPECT_TRUE(b.loaded());
  EXPECT_FALSE(b.untouched());

  b.set("/w/b.xlsx");
  EXPECT_EQ(b.current(), "/w/b.xlsx");
  b.observe(R"(["newDocument"])", ok);
  EXPECT_TRUE(b.untouched());

  // An open without a recorded path leaves the document loaded but unbound.
  b.observe(R"({"type":"openXlsx"})", ok);
  EXPECT_FALSE(b.current());
  EXPECT_TRUE(b.loaded());
  b.observe(R"({"type":"openXlsx","type":"newDocument"})", ok);
  EXPECT_TRUE(b.loaded());
}

std::vector<std::string> labels_of(const Docs& docs) {
  std::vector<std::string> out;
  for (const auto& w : docs.windows()) out.push_back(w.label);
  return out;
}

TEST(Docs, FocusOrderAndRecoveryOwners) {
  Docs docs;
  EXPECT_FALSE(docs.focused());
  auto main = docs.doc("main");
  EXPECT_EQ(docs.doc("main"), main);
  EXPECT_EQ(docs.get("doc-9"), nullptr);
  docs.focus("main");
  (void)docs.doc("doc-1");  // never focused: ranks below every focused window
  docs.focus("doc-2");      // focused without a record: not listed
  (void)docs.doc("doc-2");
  (void)docs.doc("other");  // not a document label: never in the order
  EXPECT_EQ(labels_of(docs), (std::vector<std::string>{"doc-1", "main", "doc-2"}));
  EXPECT_EQ(docs.focused(), "doc-2");
  docs.remove("doc-2");
  EXPECT_EQ(docs.focused(), "main");

  docs.own_recovery("r1", "main");
  docs.own_recovery("r2", "doc-1");
  docs.own_recovery("r3", "doc-1");
  docs.own_recovery("r1", "doc-1");  // a later store takes the entry over
  EXPECT_EQ(docs.recovery_of_others("main"), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_TRUE(docs.recovery_of_others("doc-1").empty());
  docs.remove("doc-1");
  EXPECT_TRUE(docs.recovery_of_others("main").empty());
  // A record still held by a running command outlives its removal.
  auto held = docs.doc("doc-3");
  docs.remove("doc-3");
  held->close_guard = true;
  EXPECT_EQ(docs.get("doc-3"), nullptr);
}

TEST(Docs, RoutingViewOfEachWindow) {
  Docs docs;
  auto fresh = docs.doc("main");
  auto bound = docs.doc("doc-1");
  bound->binding.opening("/w/a.xlsx");
  auto queued = docs.doc("doc-2");
  ASSERT_TRUE(queued->queue.push({"/w/notes.pdf", "/w/report.XLSX"}));
  auto guarded = docs.doc("doc-3");
  guarded->close_guard = true;
  auto text = docs.doc("doc-4");
  text->binding.observe(R"({"type":"openText"})", R"({"ok":{}})");

  std::map<std::string, std::pair<std::optional<Path>, bool>> seen;
  for (const auto& w : docs.windows()) seen[w.label] = {w.path, w.reusable};
  EXPECT_EQ(seen["main"], std::make_pair(std::optional<Path>(), true));
  EXPECT_EQ(seen["doc-1"], std::make_pair(std::optional<Path>("/w/a.xlsx"), false));
  EXPECT_EQ(seen["doc-2"], std::make_pair(std::optional<Path>("/w/report.XLSX"), false));
  EXPECT_EQ(seen["doc-3"], std::make_pair(std::optional<Path>(), false));
  EXPECT_EQ(seen["doc-4"], std::make_pair(std::optional<Path>(), false));

  // A new document makes the window reusable again.
  text->binding.observe(R"({"type":"newDocument"})", R"({"ok":{}})");
  for (const auto& w : docs.windows()) {
    if (w.label == "doc-4") {
      EXPECT_TRUE(w.reusable);
    }
  }
}

TEST(Docs, LabelsAreNeverHandedOutTwice) {
  Docs docs;
  std::set<std::string> open;
  auto exists = [&](const std::string& l) { return open.count(l) != 0; };
  EXPECT_EQ(docs.next_label(exists), "main");
  open.insert("main");
  EXPECT_EQ(docs.next_label(exists), "doc-1");
  open.insert("doc-1");
  open.insert("doc-2");  // a window made elsewhere with the next number
  EXPECT_EQ(docs.next_label(exists), "doc-3");
  open.clear();
  EXPECT_EQ(docs.next_label(exists), "doc-4");  // "main" is not handed out once the counter moved
}

TEST(Docs, QuitBookkeepingFollowsDestroyedWindows) {
  Docs docs;
  (void)docs.doc("main");
  (void)docs.doc("doc-1");
  (void)docs.doc("doc-2");
  docs.focus("doc-1");
  const app_common::windows::QuitWindow windows[] = {{"main", false}, {"doc-1", true}, {"doc-2", true}};
  auto started = docs.quit_start(windows);
  EXPECT_TRUE(docs.quitting());
  EXPECT_EQ(started.close, std::vector<std::string>{"main"});
  EXPECT_EQ(started.ask, "doc-1");
  EXPECT_EQ(docs.remove("main").kind, app_common::windows::Quit::Closed::Kind::NoChange);
  auto next = docs.remove("doc-1");
  EXPECT_EQ(next.kind, app_common::windows::Quit::Closed::Kind::Ask);
  EXPECT_EQ(next.label, "doc-2");
  docs.close_cancelled("doc-2");
  EXPECT_FALSE(docs.quitting());
  EXPECT_EQ(docs.remove("other").kind, app_common::windows::Quit::Closed::Kind::NoChange);
}

TEST(CloseGuard, HeldCloseAsksThePageAndAnOffGuardCloses) {
  testing::FakePlatform platform;
  Builder b;
  b.manage(std::make_shared<Docs>());
  b.on_window_event(desktop::on_window_event);
  b.invoke_handler(command_handler());
  auto built = b.build(platform, app_config(), {"molvane-calc"}, "/");
  ASSERT_TRUE(built);
  App& app = **built;
  ASSERT_TRUE(app.create_window(main_window_config()));
  auto call = [&](std::string_view cmd, std::string_view args) {
    return platform.call("main", R"({"cmd":")" + std::string(cmd) + R"(","args":)" + std::string(args) + "}");
  };
  ASSERT_EQ(call("plugin:event|listen",
                 R"({"event":"molvane://close-requested","target":{"kind":"AnyLabel","label":"main"},"handler":3})"),
            R"({"ok":1})");

  EXPECT_EQ(call("set_close_guard", R"({"on":true})"), R"({"ok":null})");
  EXPECT_EQ(call("set_close_guard", R"({"on":"false"})"),
            R"({"err":"invalid args `on` for command `set_close_guard`: invalid type: string \"false\", expected a boolean"})");
  platform.close_window("main");
  EXPECT_EQ(platform.window_labels(), std::vector<std::string>{"main"});
  ASSERT_EQ(platform.scripts.size(), 1u);
  EXPECT_NE(platform.scripts[0].second.find("molvane://close-requested"), std::string::npos);

  // The page kept the window: a running quit ends.
  auto docs = app.get<Docs>();
  const app_common::windows::QuitWindow quit[] = {{"main", true}};
  EXPECT_EQ(docs->quit_start(quit).ask, "main");
  EXPECT_EQ(call("close_cancelled", "{}"), R"({"ok":null})");
  EXPECT_FALSE(docs->quitting());

  EXPECT_EQ(call("set_close_guard", R"({"on":true})"), R"({"ok":null})");
  EXPECT_EQ(call("set_close_guard", R"({"on":false})"), R"({"ok":null})");
  platform.close_window("main");
  EXPECT_TRUE(platform.window_labels().empty());
  EXPECT_EQ(platform.exit_status, 0);
  EXPECT_EQ(app.get<Docs>()->get("main"), nullptr);
}

}  // namespace
}  // namespace calc_shell::windows

namespace calc_shell::windows {
namespace {

// A host that answers every request with success and records what it saw.
class EchoHost final : public DocumentHost {
 public:
  explicit EchoHost(std::vector<std::string>* seen) : seen_(seen) {}
  std::string dispatch(std::string_view request) override {
    seen_->emplace_back(request);
    return request.find("fail") != std::string_view::npos ? R"({"err":{"code":"bad_request","message":"x"}})"
                                                          : R"({"ok":{"type":"done"}})";
  }

 private:
  std::vector<std::string>* seen_;
};

TEST(Dispatch, RunsThroughTheWindowsHostThenTheBindingObserves) {
  std::vector<std::string> seen;
  testing::FakePlatform platform;
  Builder b;
  b.manage(std::make_shared<Docs>([&seen] { return std::make_unique<EchoHost>(&seen); }));
  b.invoke_handler(command_handler());
  auto built = b.build(platform, app_config(), {"molvane-calc"}, "/");
  ASSERT_TRUE(built);
  App& app = **built;
  ASSERT_TRUE(app.create_window(main_window_config()));
  auto doc = app.get<Docs>()->doc("main");
  doc->binding.opening("/w/a.xlsx");

  auto dispatch_text = [&](std::string_view request) {
    std::string args = R"({"cmd":"dispatch","args":{"request":)";
    codec::json::append_quoted(args, request);
    args += "}}";
    return platform.call("main", args);
  };
  EXPECT_EQ(dispatch_text(R"({"type":"openXlsx","fail":1})"),
            R"({"ok":"{\"err\":{\"code\":\"bad_request\",\"message\":\"x\"}}"})");
  EXPECT_FALSE(doc->binding.current());
  EXPECT_EQ(dispatch_text(R"({"type":"openXlsx"})"), R"({"ok":"{\"ok\":{\"type\":\"done\"}}"})");
  EXPECT_EQ(doc->binding.current(), "/w/a.xlsx");
  EXPECT_EQ(seen.size(), 2u);

  // A workbook the shell read itself reaches a host without an entry for
  // bytes as the same request, base64 and all, and binds the file alike.
  doc->binding.opening("/w/b.xlsx");
  EXPECT_EQ(open_workbook(*doc, "PK", "b.xlsx"), R"({"ok":{"type":"done"}})");
  EXPECT_EQ(seen.back(), R"({"type":"openXlsx","bytesBase64":"UEs=","name":"b.xlsx"})");
  EXPECT_EQ(doc->binding.current(), "/w/b.xlsx");

  // Without a host of its own a window answers the unavailable reply.
  EXPECT_EQ(unavailable_host()->dispatch("{}"),
            R"({"err":{"code":"internal","message":"document requests are not available yet"}})");
}

}  // namespace
}  // namespace calc_shell::windows

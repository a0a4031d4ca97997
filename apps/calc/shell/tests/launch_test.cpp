// The launch-document commands on a window's queue: what is opened, what is
// only recorded, what is reported, and that the queue is empty afterwards
// whatever happened.
#include "calc_shell/launch.h"

#include <gtest/gtest.h>

#include "calc_shell/session.h"
#include "calc_shell/windows/docs.h"
#include "codec/base64.h"
#include "command_app.h"
#include "support/temp_dir.h"

namespace calc_shell {
namespace {

using app_common::testing::TempDir;
using app_common::testing::write_file;

// The test and the app share the same Docs and SessionState objects, so a test can queue paths
// directly and see in the recent list and the binding what the commands did.
struct LaunchFixture : ::testing::Test, testing::CommandApp {
  TempDir data;
  TempDir files;
  std::shared_ptr<windows::Docs> docs = std::make_shared<windows::Docs>();
  std::shared_ptr<SessionState> session;

  void SetUp() override {
    session = std::make_shared<SessionState>(data.path());
    build([this](Builder& b) {
      b.manage(docs);
      b.manage(session);
    });
  }

  // Only paths are queued and no file is created, which lets a test queue a name that does not
  // exist.
  void queue(const std::vector<std::string>& names) {
    std::vector<Path> paths;
    for (const std::string& n : names) paths.push_back(files / n);
    (void)docs->doc("main")->queue.push(std::move(paths));
  }
  // Names come in the order the session keeps them, so comparisons cover order too. A list that
  // cannot be read counts as empty.
  std::vector<std::string> recent() {
    std::vector<std::string> out;
    auto list = session->with([](auto& s) { return s.recent(); });
    if (list)
      for (const auto& e : *list) out.push_back(e.name);
    return out;
  }
  // The path and name go in without JSON escaping, so test names must not contain quotes or
  // backslashes.
  std::string file_json(const std::string& name, const std::string& bytes) {
    const std::string path = (files / name).string();
    return R"({"path":")" + path + R"(","name":")" + name + R"(","bytesBase64":")" + codec::base64::encode(bytes) +
           R"("})";
  }
};

// An empty queue is not an error: taking from it answers a record with no file and two empty
// lists.
TEST_F(LaunchFixture, EmptyQueue) {
  EXPECT_EQ(call("launch_pending"), R"({"ok":false})");
  EXPECT_EQ(call("take_launch_documents", R"({"open":true})"),
            R"({"ok":{"file":null,"notOpened":[],"unsupported":[]}})");
}

TEST_F(LaunchFixture, TakeOpensTheFirstRecordsTheRestAndNamesWhatWasNotOpened) {
  // With open set, a.xlsx becomes the file, b.csv is named in notOpened, and both enter the recent
  // list; notes.pdf is only reported. Without open, nothing is opened or recorded, and just the
  // unsupported names are told. In the last case README has no extension, so REPORT.XLSX is opened
  // although it is second, and its upper-case extension counts.
  struct Case {
    std::vector<std::string> queued;
    bool open;
    bool pending;
    std::string reply;  // with FILE standing for the first file's record
    std::vector<std::string> recent;
  } cases[] = {
      {{"a.xlsx", "b.csv", "notes.pdf"}, true, true,
       R"({"ok":{"file":FILE,"notOpened":["b.csv"],"unsupported":["notes.pdf"]}})", {"a.xlsx", "b.csv"}},
      {{"a.xlsx", "b.csv", "notes.pdf"}, false, true,
       R"({"ok":{"file":null,"notOpened":[],"unsupported":["notes.pdf"]}})", {}},
      {{"notes.pdf"}, true, false, R"({"ok":{"file":null,"notOpened":[],"unsupported":["notes.pdf"]}})", {}},
      {{"README", "REPORT.XLSX"}, true, true, R"({"ok":{"file":FILE,"notOpened":[],"unsupported":["README"]}})",
       {"REPORT.XLSX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued.back() + (c.open ? " open" : " drop"));
    // Each case on an empty recent list and a fresh binding.
    (void)app->get<SessionState>()->with([](auto& s) { return s.write_recent({}); });
    std::string first_openable;
    for (const std::string& n : c.queued) {
      write_file(files / n, "bytes of " + n);
      // The test's own rule for the file to expect: the first name with a dot that does not end in
      // .pdf. It stays empty for the case with notes.pdf alone.
      if (first_openable.empty() && n.find('.') != std::string::npos && !n.ends_with(".pdf")) first_openable = n;
    }
    queue(c.queued);
    EXPECT_EQ(call("launch_pending"), c.pending ? R"({"ok":true})" : R"({"ok":false})");
    std::string want = c.reply;
    // The search is case-sensitive, so the "file" key is left alone and replies without the
    // placeholder stay as written.
    if (auto at = want.find("FILE"); at != std::string::npos)
      want.replace(at, 4, file_json(first_openable, "bytes of " + first_openable));
    EXPECT_EQ(call("take_launch_documents", c.open ? R"({"open":true})" : R"({"open":false})"), want);
    EXPECT_EQ(recent(), c.recent);
    EXPECT_EQ(call("launch_pending"), R"({"ok":false})");
    // launch_pending also answers false when only unsupported files wait, so its reply cannot
    // prove the queue empty; the queue itself is asked.
    EXPECT_TRUE(docs->doc("main")->queue.is_empty());
    if (c.open && !first_openable.empty()) {
      EXPECT_EQ(docs->doc("main")->binding.bound(), (files / first_openable).string());
    }
  }
}

TEST_F(LaunchFixture, AVanishedFirstFileFailsAndEmptiesTheQueue) {
  write_file(files / "b.csv", "b");
  // The missing file is queued first so that it is the one chosen to be opened.
  queue({"gone.xlsx", "b.csv"});
  EXPECT_EQ(call("take_launch_documents", R"({"open":true})"),
            R"j({"err":"i/o error: No such file or directory (os error 2)"})j");
  // The other file was recorded before the read failed.
  EXPECT_EQ(recent(), std::vector<std::string>{"b.csv"});
  // A second take finds nothing: the failed file is not kept for another try.
  EXPECT_EQ(call("take_launch_documents", R"({"open":true})"),
            R"({"ok":{"file":null,"notOpened":[],"unsupported":[]}})");
  // The window must not stay bound to a file whose bytes were never read.
  EXPECT_FALSE(docs->doc("main")->binding.bound());
}

}  // namespace
}  // namespace calc_shell

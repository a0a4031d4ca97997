// The self-test's checks and its result line: the report, the opened file,
// the quoted forms of the messages, and `smoke_report` ending the test.
#include "calc_shell/smoke.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "command_app.h"
#include "mobile_plugin/plugin.h"
#include "support/temp_dir.h"

namespace calc_shell {
namespace {

// The error comes last with a default, as most cases concern the ping or the reply.
SmokeReport report(std::optional<std::string> ping, std::optional<std::string> reply,
                   std::optional<std::string> error = std::nullopt) {
  return SmokeReport{std::move(ping), std::move(reply), std::move(error)};
}

// The cases follow the order of the checks: the page's own error, the ping, the reply, its
// document state, the window title. The second case has a good ping and reply, yet its error is
// the result.
TEST(SmokeCheck, FirstFailureWins) {
  // Has to equal the name and version handed to `check` below, joined by a space.
  const std::string ping = "Molvane Calc 3.14159.0";
  const std::string clean = R"({"ok":{"dirty":false,"revision":0}})";
  struct Case {
    SmokeReport report;
    std::string title;
    // A text ending in ": " is compared as a prefix only.
    std::string result;  // "ok …" for a pass
  } cases[] = {
      {report(ping, clean), "Untitled – Molvane Calc", "ok Molvane Calc 3.14159.0 | Untitled – Molvane Calc"},
      {report(ping, clean, "Error: the UI did not render within 60 s"), "Molvane Calc",
       "page script: Error: the UI did not render within 60 s"},
      {report(std::nullopt, clean), "Molvane Calc", "no ping reply"},
      {report("Molvane Calc 1.0", clean), "Molvane Calc",
       R"(ping answered "Molvane Calc 1.0", expected "Molvane Calc 3.14159.0")"},
      {report(ping, std::nullopt), "Molvane Calc", "no dispatch reply"},
      {report(ping, "{nope"), "Molvane Calc", "dispatch reply is not JSON: "},
      {report(ping, R"({"err": {"code":"internal"}})"), "Molvane Calc",
       R"(dispatch failed: {"err":{"code":"internal"}})"},
      {report(ping, R"({"ok":{"dirty":true}})"), "Molvane Calc", R"(unexpected documentState: {"dirty":true})"},
      {report(ping, R"({"ok":{"dirty":0}})"), "Molvane Calc", R"(unexpected documentState: {"dirty":0})"},
      {report(ping, R"({"ok":{}})"), "Molvane Calc", R"(unexpected documentState: {})"},
      {report(ping, clean), "Untitled \"x\"\n", R"(window title "Untitled \"x\"\n" lacks "Molvane Calc")"},
  };
  for (const Case& c : cases) {
    auto r = check("Molvane Calc", "3.14159.0", c.title, c.report);
    // Folds both outcomes into one text, so a pass where a failure is expected shows up as a
    // difference.
    const std::string got = r ? "ok " + *r : r.error();
    if (c.result.ends_with(": ")) {
      EXPECT_EQ(got.rfind(c.result, 0), 0u) << got;  // the reader's own wording follows
      // Something must follow the prefix, or the message would not say what the reader objected
      // to.
      EXPECT_GT(got.size(), c.result.size());
    } else {
      EXPECT_EQ(got, c.result);
    }
  }
}

TEST(SmokeCheck, OpenedFile) {
  // The file need not exist, since the check works on the paths it is given.
  const std::filesystem::path file = "/home/u/Budget 2026.xlsx";
  const std::vector<std::string> recent{"/home/u/other.xlsx", "/home/u/Budget 2026.xlsx"};
  struct Case {
    std::string title;
    // Compared as written: `/home/u/./Budget 2026.xlsx` names the same file but is refused, so the
    // binding must hold the very path that was opened. No binding reads None in the message.
    std::optional<std::filesystem::path> bound;
    // The opened file may stand anywhere on the list; in the passing case it is second.
    std::vector<std::string> recent;
    std::string result;  // empty: passes
  } cases[] = {
      {"Budget 2026.xlsx – Molvane Calc", file, recent, ""},
      {"Budget 2026.xlsx", std::filesystem::path("/home/u/./Budget 2026.xlsx"), recent,
       R"(document bound to Some("/home/u/./Budget 2026.xlsx"), expected "/home/u/Budget 2026.xlsx")"},
      {"Untitled – Molvane Calc", file, recent,
       R"(window title "Untitled – Molvane Calc" lacks the opened file "Budget 2026.xlsx")"},
      {"Budget 2026.xlsx", std::nullopt, recent, R"(document bound to None, expected "/home/u/Budget 2026.xlsx")"},
      {"Budget 2026.xlsx", file, {"/home/u/other.xlsx", "a\\b"},
       R"(/home/u/Budget 2026.xlsx is not on the recent list ["/home/u/other.xlsx", "a\\b"])"},
      {"Budget 2026.xlsx", file, {}, "/home/u/Budget 2026.xlsx is not on the recent list []"},
  };
  for (const Case& c : cases) {
    auto r = check_opened(file, c.title, c.bound, c.recent);
    // A pass becomes the empty text, which no failure message equals.
    EXPECT_EQ(r ? std::string() : r.error(), c.result) << c.title;
  }
}

TEST(SmokeCheck, QuotedForms) {
  EXPECT_EQ(quote_text("plain"), "\"plain\"");
  EXPECT_EQ(quote_text("a\"b\\c\td\x01"), "\"a\\\"b\\\\c\\td\\u{1}\"");
  EXPECT_EQ(quote_text("\x1b"), "\"\\u{1b}\"");
  // Letters outside ASCII pass through unescaped, which keeps titles and file names readable.
  EXPECT_EQ(quote_text("Übersicht"), "\"Übersicht\"");
}

TEST(SmokeArgs, OnlyTheExactSwitch) {
  app_common::testing::TempDir dir;
  // Only this file exists. Of `a.xlsx` and `/nowhere/b.xlsx` the second is dropped, hence one file
  // in that case.
  app_common::testing::write_file(dir / "a.xlsx", "PK");
  struct Case {
    std::vector<std::string> args;
    bool enabled;
    std::size_t files;
  } cases[] = {
      {{"molvane-calc", "--smoke"}, true, 0},
      {{"molvane-calc", "--smoke", "a.xlsx", "/nowhere/b.xlsx"}, true, 1},
      {{"molvane-calc", "--smoke=1", "--SMOKE", "-smoke", "--smokey"}, false, 0},
      {{"molvane-calc"}, false, 0},
  };
  for (const Case& c : cases) {
    // The folder is what relative names such as `a.xlsx` are resolved against.
    auto s = Smoke::from_args(c.args, dir.path());
    EXPECT_EQ(s->enabled, c.enabled) << c.args.size();
    EXPECT_EQ(s->files.size(), c.files) << c.args.size();
  }
}

// `smoke_report` in the self-test mode: the checks run and the process
// "ends" through the test's stand-in, with the line on standard output or
// error and in the result file.
struct SmokeFixture : ::testing::Test, testing::CommandApp {
  app_common::testing::TempDir dir;
  // Kept here as well as in the application, so tests can still change the mode and the files
  // after the build.
  std::shared_ptr<Smoke> smoke = std::make_shared<Smoke>();
  std::vector<int> statuses;

  void SetUp() override {
    smoke->enabled = true;
    // Returns instead of ending the process, so the test can go on to look at the status; the list
    // also shows if the end was called twice.
    smoke->end_process = [this](int status) { statuses.push_back(status); };
    build([this](Builder& b) {
      b.manage(smoke);
      b.manage(std::make_shared<mobile_plugin::MolvaneMobile>());
      b.manage(std::make_shared<windows::Docs>());
      // The session lives in the temporary folder, which gives each test an empty recent list of
      // its own.
      b.manage(std::make_shared<SessionState>(dir.path()));
    });
    // The title the check wants to see; a test with an opened file replaces it.
    platform.titles["main"] = "Untitled – Molvane Calc";
    ::setenv("MOLVANE_SMOKE_OUT", (dir / "out.txt").c_str(), 1);
    ::unsetenv("MOLVANE_SMOKE_PDF");
  }
  // The environment belongs to the whole process, so values left set would reach the tests that
  // run later.
  void TearDown() override {
    ::unsetenv("MOLVANE_SMOKE_OUT");
    ::unsetenv("MOLVANE_SMOKE_PDF");
  }
  // A file that was not written reads as empty text.
  std::string out_file() {
    std::ifstream in(dir / "out.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string report_call(std::string_view report) {
    // The report is pasted in as it is and so has to be valid JSON already.
    return call("smoke_report", R"({"report":)" + std::string(report) + "}");
  }
};

// The reply is JSON text inside a JSON string, hence the escaped quotes: it is parsed once with
// the report and again by the check.
constexpr std::string_view kGood =
    R"({"ping":"Molvane Calc 3.14159.0","reply":"{\"ok\":{\"dirty\":false}}","error":null})";

TEST_F(SmokeFixture, PassingReportEndsWithZero) {
  ::testing::internal::CaptureStdout();
  (void)report_call(kGood);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(statuses, std::vector<int>{0});
  EXPECT_EQ(printed, "ok Molvane Calc 3.14159.0 | Untitled – Molvane Calc\n");
  // The file repeats the printed line exactly, line end included.
  EXPECT_EQ(out_file(), printed);
}

TEST_F(SmokeFixture, FailuresEndWithOne) {
  struct Case {
    std::string report;
    // The value of `MOLVANE_SMOKE_PDF`, or nullopt to leave it unset. The relative path fails an
    // otherwise good report, and its message comes out as a page script error.
    std::optional<std::string> pdf;
    std::string line;
  } cases[] = {
      {R"({"ping":null,"reply":null,"error":"Error: the UI did not render within 60 s"})", std::nullopt,
       "smoke: FAIL page script: Error: the UI did not render within 60 s"},
      {std::string(kGood), "relative/out.pdf", "smoke: FAIL page script: PDF: not an absolute path: relative/out.pdf"},
      {R"({"ping":"Molvane Calc 3.14159.0","reply":"{\"ok\":{\"dirty\":true}}"})", std::nullopt,
       R"(smoke: FAIL unexpected documentState: {"dirty":true})"},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so the status of the case before has to go.
    statuses.clear();
    // Both branches are needed: without the unset, the relative path of the second case would
    // still fail the third.
    if (c.pdf) ::setenv("MOLVANE_SMOKE_PDF", c.pdf->c_str(), 1);
    else ::unsetenv("MOLVANE_SMOKE_PDF");
    ::testing::internal::CaptureStderr();
    (void)report_call(c.report);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(statuses, std::vector<int>{1}) << c.line;
    EXPECT_EQ(printed, c.line + "\n");
    // Just this case's line, so the result file is written anew by each report and not appended
    // to.
    EXPECT_EQ(out_file(), c.line + "\n");
  }
}

TEST_F(SmokeFixture, PrintsTheWindowIntoThePdfOnA4) {
  const auto target = dir / "smoke.pdf";
  ::setenv("MOLVANE_SMOKE_PDF", target.c_str(), 1);
  ::testing::internal::CaptureStdout();
  (void)report_call(kGood);
  (void)::testing::internal::GetCapturedStdout();
  // A print that works leaves the verdict to the other checks, which pass here.
  EXPECT_EQ(statuses, std::vector<int>{0});
  ASSERT_EQ(platform.pdf_jobs.size(), 1u);
  EXPECT_EQ(platform.pdf_jobs[0].path, target.string());
  // A4 upright, in millimetres.
  EXPECT_EQ(platform.pdf_jobs[0].width_mm, 210);
  EXPECT_EQ(platform.pdf_jobs[0].height_mm, 297);
  EXPECT_FALSE(platform.pdf_jobs[0].landscape);
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
}

TEST_F(SmokeFixture, OpenedFileIsWaitedForAndChecked) {
  const auto file = dir / "book.xlsx";
  // The application holds this same object, so the file counts although it is set after the build.
  smoke->files = {file};
  auto docs = app->get<windows::Docs>();
  // The binding, the recent list and the title are what the check of an opened file reads. All
  // three are in place before the report is sent, so the wait for the file has nothing left to
  // wait for.
  docs->doc("main")->binding.set(file.native());
  (void)app->get<SessionState>()->record(file);
  platform.titles["main"] = "book.xlsx – Molvane Calc";
  ::testing::internal::CaptureStdout();
  (void)report_call(kGood);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ok Molvane Calc 3.14159.0 | book.xlsx – Molvane Calc\n");
  EXPECT_EQ(statuses, std::vector<int>{0});
}

TEST_F(SmokeFixture, OutsideTheModeNothingHappens) {
  // The result path is still set in the environment, so the missing file below shows that the mode
  // alone decides.
  smoke->enabled = false;
  // The page gets a normal answer even so, not an error.
  EXPECT_EQ(report_call(kGood), R"({"ok":null})");
  EXPECT_TRUE(statuses.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

}  // namespace
}  // namespace calc_shell

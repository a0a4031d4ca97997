// The paper check, the offered file name, and the wait for a print that
// another thread carries out.
#include "mobile_plugin/pdf.h"

#include <gtest/gtest.h>

#include "codec/json.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <unistd.h>

namespace mobile_plugin::pdf {
namespace {

using namespace std::chrono_literals;

TEST(Paper, SidesOverOneUpToFiveThousand) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double w, h;
    const char* error;  // null: accepted
  } cases[] = {
      {210, 297, nullptr},
      {1.01, 297, nullptr},
      {5000, 5000, nullptr},
      {1, 297, "invalid paper size 1 × 297 mm"},
      {5000.5, 297, "invalid paper size 5000.5 × 297 mm"},
      {210, 0, "invalid paper size 210 × 0 mm"},
      {-3.25, 297, "invalid paper size -3.25 × 297 mm"},
      {nan, 297, "invalid paper size NaN × 297 mm"},
      {210, inf, "invalid paper size 210 × inf mm"},
  };
  for (const Case& c : cases) {
    auto r = Paper::validated(Paper{c.w, c.h, false});
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << c.w << "×" << c.h;
      EXPECT_EQ(r->widthMm, c.w);
    } else {
      ASSERT_FALSE(r) << c.w << "×" << c.h;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // Both sides are shown in full decimal form, never with an exponent.
  auto big = Paper::validated(Paper{0.1, 1e300, false});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().text().rfind("invalid paper size 0.1 × 1", 0), 0u);
  EXPECT_EQ(big.error().text().find("e+"), std::string::npos) << "no exponent";
  EXPECT_EQ(millimetres_text(1e-7), "0.0000001");
}

TEST(Paper, ReadsObjectsAndArrays) {
  struct Case {
    const char* json;
    bool ok;
    double w, h;
    bool landscape;
  } cases[] = {
      {R"({"widthMm":210,"heightMm":297})", true, 210, 297, false},
      {R"({"heightMm":210.5,"widthMm":297,"landscape":true,"x":1})", true, 297, 210.5, true},
      {R"([297,210,false])", true, 297, 210, false},
      {R"([297,210])", true, 297, 210, false},
      {R"({"widthMm":210,"heightMm":297,"landscape":null})", false, 0, 0, false},
      {R"({"widthMm":210})", false, 0, 0, false},
      {R"({"widthMm":210,"widthMm":211,"heightMm":297})", false, 0, 0, false},
      {R"({"widthMm":"210","heightMm":297})", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    auto v = codec::json::parse(c.json);
    ASSERT_TRUE(v) << c.json;
    auto p = codec::json::read_value<Paper>(*v);
    ASSERT_EQ(bool(p), c.ok) << c.json;
    if (!c.ok) continue;
    EXPECT_EQ(p->widthMm, c.w) << c.json;
    EXPECT_EQ(p->heightMm, c.h) << c.json;
    EXPECT_EQ(p->landscape, c.landscape) << c.json;
  }
}

TEST(PdfFileName, OffersASafeNameEndingInPdf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Report", "Report.pdf"},           {"Report.PDF", "Report.PDF"},
      {"   ", "document.pdf"},            {"", "document.pdf"},
      {"a/b\\c", "a_b_c.pdf"},            {"\u00a0 Budget 2026 \u3000", "Budget 2026.pdf"},
      {"../../etc/passwd", ".._.._etc_passwd.pdf"}, {"x.pdf", "x.pdf"},
      {"pdf", "pdf.pdf"},                 {"notes.xlsx", "notes.xlsx.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_file_name(c.in), c.out) << c.in;
}

TEST(PrintSetup, PortraitSizeWithOrientationApart) {
  struct Case {
    Paper paper;
    double w, h;
    bool landscape;
  } cases[] = {
      {{210, 297, false}, 210, 297, false},
      {{297, 210, false}, 210, 297, true},
      {{210, 297, true}, 210, 297, true},
      {{215.9, 279.4, false}, 215.9, 279.4, false},
  };
  for (const Case& c : cases) {
    const PrintSetup s = print_setup("/tmp/x.pdf", c.paper);
    EXPECT_EQ(s.width_mm, c.w);
    EXPECT_EQ(s.height_mm, c.h);
    EXPECT_EQ(s.landscape, c.landscape);
  }
}

// A private folder for written files, removed at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pdf_test_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

TEST(PrintToPdf, OutcomesOfThePrint) {
  TempDir dir;
  const Paper a4{210, 297, false};
  const auto target = dir.path / "out.pdf";
  std::vector<std::thread> threads;

  // The main thread's part, played by a thread of the test.
  auto later = [&threads](std::function<void()> work) {
    threads.emplace_back([work = std::move(work)] {
      std::this_thread::sleep_for(10ms);
      work();
    });
  };
  struct Case {
    const char* what;
    StartPrint start;
    std::filesystem::path path;
    Paper paper;
    std::chrono::milliseconds limit;
    const char* error;  // null: success
  };
  std::vector<Case> cases;
  cases.push_back({"written",
                   [&](const PrintSetup& s, PrintReport report) -> std::expected<void, std::string> {
                     later([s, report] {
                       std::ofstream(s.path) << "%PDF-1.5";
                       report(std::nullopt);
                     });
                     return {};
                   },
                   target, a4, 5s, nullptr});
  cases.push_back({"failed, then finished",
                   [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
                     later([report] {
                       report(std::string("Error printing: no space"));
                       report(std::nullopt);
                     });
                     return {};
                   },
                   dir.path / "f.pdf", a4, 5s, "Error printing: no space"});
  cases.push_back({"finished without a file",
                   [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
                     later([report] { report(std::nullopt); });
                     return {};
                   },
                   dir.path / "missing.pdf", a4, 5s, "the PDF was not written"});
  cases.push_back({"a folder is no PDF",
                   [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
                     report(std::nullopt);
                     return {};
                   },
                   dir.path, a4, 5s, "the PDF was not written"});
  cases.push_back({"never signals",
                   [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
                     static PrintReport kept;
                     kept = std::move(report);  // held, never called
                     return {};
                   },
                   dir.path / "never.pdf", a4, 50ms, "printing to PDF timed out"});
  cases.push_back({"report dropped unsent",
                   [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
                     later([report = std::move(report)]() mutable { report = nullptr; });
                     return {};
                   },
                   dir.path / "dropped.pdf", a4, 60s, "printing to PDF timed out"});
  cases.push_back({"hand-over failed",
                   [](const PrintSetup&, PrintReport) -> std::expected<void, std::string> {
                     return std::unexpected(std::string("the event loop has ended"));
                   },
                   target, a4, 5s, "the event loop has ended"});
  bool started = false;
  cases.push_back({"relative path",
                   [&](const PrintSetup&, PrintReport) -> std::expected<void, std::string> {
                     started = true;
                     return {};
                   },
                   "out.pdf", a4, 5s, "not an absolute path: out.pdf"});
  cases.push_back({"bad paper",
                   [&](const PrintSetup&, PrintReport) -> std::expected<void, std::string> {
                     started = true;
                     return {};
                   },
                   target, Paper{1, 297, false}, 5s, "invalid paper size 1 × 297 mm"});

  for (const Case& c : cases) {
    auto r = print_to_pdf(c.start, c.path, c.paper, c.limit);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.what << ": " << (r ? "" : r.error().text());
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
  }
  EXPECT_FALSE(started) << "a refused path or paper starts no print";
  for (std::thread& t : threads) t.join();
}

// A print begun and awaited later: an outcome that came while nobody waited
// is kept, success (with the file checked then) and failure alike.
TEST(PdfPrint, BegunNowAwaitedLater) {
  TempDir dir;
  struct Case {
    const char* what;
    std::optional<std::string> failure;
    bool write;
    const char* error;
  } cases[] = {
      {"written", std::nullopt, true, nullptr},
      {"failed", "Error printing: no space", false, "Error printing: no space"},
      {"finished without a file", std::nullopt, false, "the PDF was not written"},
  };
  for (const Case& c : cases) {
    const auto path = dir.path / (std::string(c.what) + ".pdf");
    auto pending = begin_print(
        [&](const PrintSetup& s, PrintReport report) -> std::expected<void, std::string> {
          if (c.write) std::ofstream(s.path) << "%PDF-1.5";
          report(c.failure);
          return {};
        },
        path, Paper{210, 297, false});
    ASSERT_TRUE(pending) << c.what;
    EXPECT_EQ(pending->path(), path);
    auto r = pending->wait();
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
  }

  // A print that never reports, awaited by a program that is ending: the
  // wait gives up long before its limit, as a timeout.
  PrintReport kept;
  auto silent = begin_print(
      [&](const PrintSetup&, PrintReport report) -> std::expected<void, std::string> {
        kept = std::move(report);
        return {};
      },
      dir.path / "silent.pdf", Paper{210, 297, false});
  ASSERT_TRUE(silent);
  int asked = 0;
  auto r = silent->wait(std::chrono::hours(1), [&] { return ++asked == 3; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "printing to PDF timed out");
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace mobile_plugin::pdf

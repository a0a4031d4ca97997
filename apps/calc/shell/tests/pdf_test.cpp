// The PDF commands over the fake platform: the save dialog they show, the
// print they ask for, and the texts of each failure.
#include "calc_shell/pdf.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "calc_shell/pdf_join.h"
#include "command_app.h"
#include "mobile_plugin/plugin.h"
#include "support/temp_dir.h"

namespace calc_shell {
namespace {

struct PdfFixture : ::testing::Test, testing::CommandApp {
  app_common::testing::TempDir dir;
  void SetUp() override {
    build([](Builder& b) { b.manage(std::make_shared<mobile_plugin::MolvaneMobile>()); });
  }
  std::string export_pdf(std::string_view name, std::string_view paper, std::string_view dialog = "") {
    std::string args = R"({"suggestedName":")" + std::string(name) + R"(","paper":)" + std::string(paper);
    if (!dialog.empty()) args += R"(,"dialog":)" + std::string(dialog);
    return call("export_pdf", args + "}");
  }
};

TEST_F(PdfFixture, ExportShowsTheSaveDialogAndPrintsIntoTheChosenFile) {
  const auto target = dir / "Budget";  // typed without an extension: kept so
  platform.dialog_answer = target.string();
  EXPECT_EQ(export_pdf(" Q1/Q2 budget ", R"({"widthMm":297,"heightMm":210})", R"({"title":"Export PDF","filterName":"x"})"),
            R"({"ok":"Budget"})");
  ASSERT_EQ(platform.save_dialogs.size(), 1u);
  const FileDialogSpec& spec = platform.save_dialogs[0];
  EXPECT_EQ(spec.title, "Export PDF");
  EXPECT_EQ(spec.suggested_name, "Q1_Q2 budget.pdf");
  EXPECT_FALSE(spec.start_directory);
  ASSERT_EQ(spec.filters.size(), 1u);
  EXPECT_EQ(spec.filters[0].first, "PDF");
  EXPECT_EQ(spec.filters[0].second, std::vector<std::string>{"pdf"});
  ASSERT_EQ(platform.pdf_jobs.size(), 1u);
  const PdfJob& job = platform.pdf_jobs[0];
  EXPECT_EQ(job.path, target.string());
  EXPECT_EQ(job.width_mm, 210);  // the smaller side, turned by the orientation
  EXPECT_EQ(job.height_mm, 297);
  EXPECT_TRUE(job.landscape);
  EXPECT_TRUE(std::filesystem::is_regular_file(target));

  // A file URL is a path too; landscape asked for on a portrait paper.
  platform.dialog_answer = "file://" + (dir / "b.pdf").string();
  EXPECT_EQ(export_pdf("b", R"({"widthMm":210,"heightMm":297,"landscape":true})"), R"({"ok":"b.pdf"})");
  EXPECT_TRUE(platform.pdf_jobs.back().landscape);
  EXPECT_EQ(platform.save_dialogs.back().title, "");
}

TEST_F(PdfFixture, ExportFailuresAndCancel) {
  const std::string a4 = R"({"widthMm":210,"heightMm":297})";
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    std::optional<std::string> print_failure;
    std::string paper;
    std::string reply;
    std::size_t prints;  // print jobs this case adds
  } cases[] = {
      {"cancelled", std::nullopt, std::nullopt, a4, R"({"ok":null})", 0},
      {"not a local file", "https://example.com/a.pdf", std::nullopt, a4,
       R"({"err":"the dialog returned a non-file path"})", 0},
      {"the print failed", (dir / "f.pdf").string(), "Error printing: disk full", a4,
       R"({"err":"Error printing: disk full"})", 1},
      {"invalid paper, after the dialog", (dir / "p.pdf").string(), std::nullopt,
       R"({"widthMm":1,"heightMm":297})", R"({"err":"invalid paper size 1 × 297 mm"})", 0},
      {"a named pipe, neither printed into nor replaced", (dir / "pipe.pdf").string(), std::nullopt, a4,
       R"({"err":"i/o error: “pipe.pdf” is a named pipe, not a file: nothing was written"})", 0},
  };
  for (const Case& c : cases) {
    platform.dialog_answer = c.answer;
    platform.pdf_failure = c.print_failure;
    const std::size_t dialogs = platform.save_dialogs.size();
    const std::size_t prints = platform.pdf_jobs.size();
    EXPECT_EQ(export_pdf("a", c.paper), c.reply) << c.what;
    EXPECT_EQ(platform.save_dialogs.size(), dialogs + 1) << c.what << ": the dialog shows first";
    EXPECT_EQ(platform.pdf_jobs.size(), prints + c.prints) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "p.pdf"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.pdf"));
}

// The page's word that its pages are ready, given while the dialog is open,
// starts the print into a private folder; the answer moves that file into
// place, a cancel removes it, and a print or a move that fails falls back to
// the print into the chosen file, whose failure is the answer.
TEST_F(PdfFixture, PagesReadyWhileTheDialogIsOpenPrintAheadIntoAPrivateFile) {
  const auto runtime = dir / "runtime";
  std::filesystem::create_directory(runtime);
  // The runtime folder of this test, the one before given back at the end.
  struct RuntimeFolder {
    std::optional<std::string> kept;
    explicit RuntimeFolder(const std::filesystem::path& folder) {
      if (const char* before = std::getenv("XDG_RUNTIME_DIR")) kept = before;
      ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
      if (kept) ::setenv("XDG_RUNTIME_DIR", kept->c_str(), 1);
      else ::unsetenv("XDG_RUNTIME_DIR");
    }
  } runtime_folder(runtime);

  const std::string a4 = R"({"widthMm":210,"heightMm":297})";
  enum class Into { Ahead, Target };
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    std::optional<std::string> print_failure;
    std::string paper;
    int words;  // how often the page says its pages are ready
    std::string reply;
    std::vector<Into> prints;
  } cases[] = {
      {"a chosen file", (dir / "a.pdf").string(), std::nullopt, a4, 1, R"({"ok":"a.pdf"})", {Into::Ahead}},
      {"the word twice", (dir / "b.pdf").string(), std::nullopt, a4, 2, R"({"ok":"b.pdf"})", {Into::Ahead}},
      {"cancelled", std::nullopt, std::nullopt, a4, 1, R"({"ok":null})", {Into::Ahead}},
      {"not a local file", "https://example.com/a.pdf", std::nullopt, a4, 1,
       R"({"err":"the dialog returned a non-file path"})", {Into::Ahead}},
      {"the print failed", (dir / "c.pdf").string(), "Error printing: disk full", a4, 1,
       R"({"err":"Error printing: disk full"})", {Into::Ahead, Into::Target}},
      {"a folder that is not there", (dir / "none" / "d.pdf").string(), std::nullopt, a4, 1,
       R"({"err":"the PDF was not written"})", {Into::Ahead, Into::Target}},
      {"invalid paper", (dir / "e.pdf").string(), std::nullopt, R"({"widthMm":1,"heightMm":297})", 1,
       R"({"err":"invalid paper size 1 × 297 mm"})", {}},
      {"no word", (dir / "f.pdf").string(), std::nullopt, a4, 0, R"({"ok":"f.pdf"})", {Into::Target}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.dialog_answer = c.answer;
    platform.pdf_failure = c.print_failure;
    platform.while_saving = [&] {
      for (int i = 0; i < c.words; ++i) EXPECT_EQ(call("export_pdf_ready"), R"({"ok":null})");
    };
    std::vector<std::filesystem::perms> folders;
    platform.on_print = [&](const PdfJob& job) {
      const std::filesystem::path folder = std::filesystem::path(job.path).parent_path();
      if (folder.parent_path() == runtime) folders.push_back(std::filesystem::status(folder).permissions());
    };
    const std::size_t first = platform.pdf_jobs.size();
    EXPECT_EQ(export_pdf("a", c.paper), c.reply);
    ASSERT_EQ(platform.pdf_jobs.size() - first, c.prints.size());
    for (std::size_t i = 0; i < c.prints.size(); ++i) {
      const std::filesystem::path printed = platform.pdf_jobs[first + i].path;
      if (c.prints[i] == Into::Target) {
        EXPECT_EQ(printed, *c.answer);
        continue;
      }
      EXPECT_EQ(printed.parent_path().parent_path(), runtime);
      EXPECT_EQ(printed.filename(), "pages.pdf");
    }
    EXPECT_EQ(folders.size(), std::ranges::count(c.prints, Into::Ahead));
    for (auto p : folders) EXPECT_EQ(p, std::filesystem::perms::owner_all) << "the private folder is the user's alone";
    // The chosen file holds what the print ahead wrote, the folder is gone.
    if (c.reply.starts_with(R"({"ok":")")) {
      std::ifstream in(*c.answer);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "%PDF-1.5\n%" + platform.pdf_jobs.back().path + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "a private folder is left";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "e.pdf"));

  // Without an open export the word changes nothing.
  const std::size_t jobs = platform.pdf_jobs.size();
  EXPECT_EQ(call("export_pdf_ready"), R"({"ok":null})");
  platform.drain();
  EXPECT_EQ(platform.pdf_jobs.size(), jobs);
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

// An export that says how many pages it holds has what their print needs
// started before the dialog shows; whatever that print left is let go once
// the export has ended, however it ended. A page count that is no count is
// refused before anything starts.
TEST_F(PdfFixture, AnExportOfKnownPagesPreparesItsPrintAndEndsIt) {
  const std::string a4 = R"({"suggestedName":"a","paper":{"widthMm":210,"heightMm":297})";
  struct Case {
    const char* what;
    std::string pages;  // the member as sent, or nothing
    std::optional<std::string> answer;
    std::string reply;
    std::vector<std::string> events;
  } cases[] = {
      {"printed", R"(,"pages":209)", (dir / "a.pdf").string(), R"({"ok":"a.pdf"})",
       {"prepare main 209", "dialog", "print", "end main"}},
      {"cancelled", R"(,"pages":40)", std::nullopt, R"({"ok":null})", {"prepare main 40", "dialog", "end main"}},
      {"no page count", "", (dir / "b.pdf").string(), R"({"ok":"b.pdf"})", {"dialog", "print", "end main"}},
      {"no pages", R"(,"pages":0)", (dir / "c.pdf").string(), R"({"ok":"c.pdf"})", {"dialog", "print", "end main"}},
      {"negative", R"(,"pages":-1)", (dir / "d.pdf").string(), "", {}},
      {"a fraction", R"(,"pages":1.5)", (dir / "d.pdf").string(), "", {}},
      {"a text", R"(,"pages":"209")", (dir / "d.pdf").string(), "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.dialog_answer = c.answer;
    platform.print_events.clear();
    const std::string reply = call("export_pdf", a4 + c.pages + "}");
    platform.drain();
    if (c.reply.empty()) EXPECT_TRUE(reply.starts_with(R"({"err":"invalid args `pages` for command `export_pdf`: )")) << reply;
    else EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(platform.print_events, c.events);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "d.pdf"));
}

TEST_F(PdfFixture, SharingCommandsAreUnsupportedOnceThePaperIsGood) {
  struct Case {
    const char* cmd;
    const char* paper;
    const char* reply;
  } cases[] = {
      {"share_pdf", R"({"widthMm":210,"heightMm":297})", R"({"err":"not supported on this platform"})"},
      {"print_pdf", R"([210,297,true])", R"({"err":"not supported on this platform"})"},
      {"share_pdf", R"({"widthMm":5000.5,"heightMm":297})", R"({"err":"invalid paper size 5000.5 × 297 mm"})"},
      {"print_pdf", R"({"widthMm":210,"heightMm":0})", R"({"err":"invalid paper size 210 × 0 mm"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.cmd, std::string(R"({"suggestedName":"a","paper":)") + c.paper + "}"), c.reply) << c.cmd;
  EXPECT_TRUE(platform.save_dialogs.empty());
  EXPECT_TRUE(platform.pdf_jobs.empty());
}

TEST_F(PdfFixture, PrintDialogOfTheCallingWindow) {
  EXPECT_EQ(call("print_webview"), R"({"ok":null})");
  EXPECT_EQ(platform.print_dialogs, 1);
  EXPECT_EQ(platform.call("gone", R"({"cmd":"print_webview","args":{}})"), R"({"err":"no window gone to print"})");
}

TEST_F(PdfFixture, PrintWindowGivesUpWhenThePrintNeverAnswers) {
  // A platform that takes the job and never reports: the wait ends at its limit.
  struct Silent : testing::FakePlatform {
    std::function<void(std::optional<std::string>)> kept;
    void print_to_pdf(const std::string&, const PdfJob&, std::function<void(std::optional<std::string>)> done) override {
      kept = std::move(done);
    }
  };
  Silent silent;
  Builder b;
  b.invoke_handler(command_handler());
  auto built = b.build(silent, app_config(), {"molvane-calc"}, "/");
  ASSERT_TRUE(built);
  App& a = **built;
  ASSERT_TRUE(a.create_window(main_window_config()));
  std::expected<void, mobile_plugin::MobilePluginError> result;
  std::thread waiter([&] { result = pdf::print_window(a, "main", dir / "x.pdf", {210, 297, false}, std::chrono::milliseconds(300)); });
  silent.wait_and_drain();
  waiter.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "printing to PDF timed out");
}

// A PDF of one page a text, each page's content "BT (text) Tj ET" in a font
// whose embedded file holds `font` (one file, shared by the pages), the
// offsets of its objects counted as it is written.
std::string tiny_pdf(const std::vector<std::string>& texts, const std::string& font = "font bytes") {
  std::vector<std::string> objects;
  std::string kids;
  const std::size_t n = texts.size();
  const std::size_t descriptor = 3 + 2 * n;
  for (std::size_t i = 0; i < n; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (std::size_t i = 0; i < n; ++i) {
    const std::string content = "BT /F1 12 Tf 72 720 Td (" + texts[i] + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(4 + 2 * i) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /Tiny /FontDescriptor " +
                      std::to_string(descriptor) + " 0 R >> >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects.push_back("<< /Type /FontDescriptor /FontName /Tiny /FontFile2 " + std::to_string(descriptor + 1) + " 0 R >>");
  objects.push_back("<< /Length " + std::to_string(font.size()) + " >>\nstream\n" + font + "\nendstream");
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The text each page of `path` shows, in page order, and how many distinct
// font files its pages' fonts embed.
struct Joined {
  std::vector<std::string> texts;
  std::size_t font_files = 0;
};
Joined joined_pages(const Path& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  Joined out;
  std::set<QPDFObjGen> files;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    const auto data = page.getObjectHandle().getKey("/Contents").getStreamData(qpdf_dl_generalized);
    const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    const auto open = content.find('('), close = content.find(')');
    out.texts.push_back(open == std::string::npos || close == std::string::npos ? "" : content.substr(open + 1, close - open - 1));
    auto font = page.getObjectHandle().getKey("/Resources").getKey("/Font").getKey("/F1");
    files.insert(font.getKey("/FontDescriptor").getKey("/FontFile2").getObjGen());
  }
  out.font_files = files.size();
  return out;
}

TEST(PdfJoin, JoinsThePartsPagesInOrderOrLeavesTheTargetAsItWas) {
  app_common::testing::TempDir dir;
  app_common::testing::write_file(dir / "a.pdf", tiny_pdf({"a1"}));
  app_common::testing::write_file(dir / "b.pdf", tiny_pdf({"b1", "b2", "b3"}));
  app_common::testing::write_file(dir / "c.pdf", tiny_pdf({"c1"}));
  app_common::testing::write_file(dir / "broken.pdf", "%PDF-1.4\nnot a PDF after all\n");
  app_common::testing::write_file(dir / "d.pdf", tiny_pdf({"d1"}, "another font"));
  const Path target = dir / "out.pdf";

  // The pages in order; the parts' one font file embedded once, a font
  // file of other bytes beside it.
  ASSERT_TRUE(pdf::join_pdfs({dir / "a.pdf", dir / "b.pdf", dir / "c.pdf"}, target));
  auto joined = joined_pages(target);
  EXPECT_EQ(joined.texts, (std::vector<std::string>{"a1", "b1", "b2", "b3", "c1"}));
  EXPECT_EQ(joined.font_files, 1u);
  // made as the program makes files, not private as a temporary one
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(app_common::testing::mode_of(target), 0666u & ~mask);
  ASSERT_TRUE(pdf::join_pdfs({dir / "a.pdf", dir / "d.pdf", dir / "c.pdf"}, dir / "two-fonts.pdf"));
  joined = joined_pages(dir / "two-fonts.pdf");
  EXPECT_EQ(joined.texts, (std::vector<std::string>{"a1", "d1", "c1"}));
  EXPECT_EQ(joined.font_files, 2u);
  // One part alone is that part.
  ASSERT_TRUE(pdf::join_pdfs({dir / "b.pdf"}, dir / "one.pdf"));
  EXPECT_EQ(joined_pages(dir / "one.pdf").texts, (std::vector<std::string>{"b1", "b2", "b3"}));

  // A part that cannot be read, one that is missing, none at all, a target
  // that cannot be made: an error, the target as it was, nothing left beside it.
  const std::string before = app_common::testing::read_file(target);
  const auto listed = [&] { return app_common::testing::listing(dir.path()); };
  const auto files = listed();
  struct Case {
    std::vector<Path> parts;
    Path target;
  };
  for (const Case& c : std::vector<Case>{{{dir / "a.pdf", dir / "broken.pdf"}, target},
                                         {{dir / "a.pdf", dir / "gone.pdf"}, target},
                                         {{}, target},
                                         {{dir / "a.pdf"}, dir / "no-folder" / "out.pdf"}}) {
    auto failed = pdf::join_pdfs(c.parts, c.target);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
    EXPECT_EQ(app_common::testing::read_file(target), before);
    EXPECT_EQ(listed(), files);
  }
}

}  // namespace
}  // namespace calc_shell

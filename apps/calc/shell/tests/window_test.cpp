// The program's real window under a virtual display: the page comes from the
// program's own scheme with its security policy, the invoke interface
// answers and is frozen, navigation away is refused, events reach the page,
// the page prints into an A4 PDF without a dialog, a second copy of the
// program hands its files over and ends with status 0,
// and closing the window ends the loop with status 0; the desktop's own file
// dialogs open and save a file for the page.
#include <gtest/gtest.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "calc_shell/app.h"
#include "calc_shell/assets.h"
#include "calc_shell/files.h"
#include "calc_shell/smoke.h"
#include "calc_shell/startup.h"
#include "gtk/gtk_platform.h"

namespace calc_shell {
namespace {

// The real platform, with a probe that runs checks in the page once it has
// loaded and then closes the window.
class ProbePlatform : public GtkPlatform {
 public:
  struct Step {
    std::string name;
    std::string body;
  };
  std::vector<Step> steps;
  std::map<std::string, std::string> results;
  std::vector<std::string> loads;
  std::function<void(App&)> before_last;
  // Without the single instance a second copy would run on its own.
  bool launch_second_copy = true;

  // Answers the desktop's file dialogs as they appear: the first handler
  // gets each dialog shown and answers true once it has responded to it.
  std::deque<std::function<bool(GtkWidget*)>> dialog_handlers;

  int run(std::function<void()> ready) override {
    // A hang fails the test rather than the whole run.
    // Both sources go with this run: the main context outlives the platform.
    const guint watchdog = g_timeout_add_seconds(90, +[](gpointer self) -> gboolean {
      static_cast<ProbePlatform*>(self)->exit(3);
      return G_SOURCE_CONTINUE;
    }, this);
    const guint dialogs = g_timeout_add(100, +[](gpointer self) -> gboolean {
      auto* me = static_cast<ProbePlatform*>(self);
      if (me->dialog_handlers.empty()) return G_SOURCE_CONTINUE;
      // A handler's answer can destroy windows further down the list, which
      // holds no references of its own: each is held until the look is over.
      GList* windows = gtk_window_list_toplevels();
      g_list_foreach(windows, reinterpret_cast<GFunc>(+[](gpointer w, gpointer) { g_object_ref(w); }), nullptr);
      for (GList* w = windows; w != nullptr; w = w->next) {
        auto* widget = GTK_WIDGET(w->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget) && me->dialog_handlers.front()(widget)) {
          me->dialog_handlers.pop_front();
          break;
        }
      }
      g_list_free_full(windows, g_object_unref);
      return G_SOURCE_CONTINUE;
    }, this);
    const int status = GtkPlatform::run(std::move(ready));
    g_source_remove(watchdog);
    g_source_remove(dialogs);
    return status;
  }

  void set_sink(PlatformSink* sink) override {
    GtkPlatform::set_sink(sink == nullptr ? nullptr : &relay_);
    relay_.inner = sink;
    relay_.owner = this;
  }

  App* app() const { return dynamic_cast<App*>(relay_.inner); }

 private:
  void next(std::size_t i) {
    if (i == steps.size()) {
      print_then_launch_second();
      return;
    }
    if (i + 1 == steps.size() && before_last) before_last(*app());
    evaluate("main", steps[i].body, [this, i](bool ok, std::string result) {
      results[steps[i].name] = ok ? result : "failed: " + result;
      // Give navigations and queued events a moment between steps.
      g_timeout_add(150, +[](gpointer data) -> gboolean {
        auto* pair = static_cast<std::pair<ProbePlatform*, std::size_t>*>(data);
        pair->first->next(pair->second);
        delete pair;
        return G_SOURCE_REMOVE;
      }, new std::pair<ProbePlatform*, std::size_t>(this, i + 1));
    });
  }

  // The page printed into a PDF file without a dialog.
  void print_then_launch_second() {
    pdf_path = std::filesystem::path(std::getenv("HOME")) / "page.pdf";
    std::filesystem::remove(pdf_path);
    print_to_pdf("main", PdfJob{pdf_path.string(), 210, 297, false}, [this](std::optional<std::string> failure) {
      pdf_failure = failure.value_or("");
      if (launch_second_copy)
        launch_second();
      else
        close_window("main");
    });
  }

  // A second copy of the program started now hands its arguments to this
  // process over the session bus and ends with status 0.
  void launch_second() {
    char program[] = MOLVANE_CALC_PROGRAM;
    char file[] = "second.xlsx";
    char* argv[] = {program, file, nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
      second_status = -1;
      g_clear_error(&error);
      close_window("main");
      return;
    }
    g_child_watch_add(pid, +[](GPid child, gint status, gpointer self) {
      auto* me = static_cast<ProbePlatform*>(self);
      me->second_status = g_spawn_check_wait_status(status, nullptr) ? 0 : status;
      g_spawn_close_pid(child);
      // The hand-over reaches this process before the second one ends.
      me->close_window("main");
    }, this);
  }

 public:
  std::optional<int> second_status;
  std::filesystem::path pdf_path;
  std::optional<std::string> pdf_failure;
  std::vector<std::vector<std::string>> forwarded;
  // How the self-test ended, when it did (-1 while it has not).
  std::atomic<int> smoke_status{-1};

 private:
  struct Relay : PlatformSink {
    PlatformSink* inner = nullptr;
    ProbePlatform* owner = nullptr;
    bool probing = false;
    void on_invoke(const std::string& l, const std::string& u, const std::string& m, InvokeResponder r) override {
      inner->on_invoke(l, u, m, std::move(r));
    }
    void on_page_load(const std::string& l, LoadPhase p, const std::string& u) override {
      // The self-test ends its process once its report is in, which here
      // would end the test program before the probe's steps and assertions
      // (with status 0): the probe ends the run, and the self-test only
      // says how it ended.
      if (App* app = owner->app(); app != nullptr && p == LoadPhase::Started)
        if (auto smoke = app->get<Smoke>(); smoke && !smoke->end_process)
          smoke->end_process = [me = owner](int status) { me->smoke_status.store(status); };
      inner->on_page_load(l, p, u);
      if (p == LoadPhase::Finished) owner->loads.push_back(u);
      if (p == LoadPhase::Finished && l == "main" && !probing) {
        probing = true;
        owner->next(0);
      }
    }
    void on_window_event(const std::string& l, WindowEvent& e) override { inner->on_window_event(l, e); }
    void on_forwarded_launch(std::vector<std::string> a, std::string c) override {
      owner->forwarded.push_back(a);
      inner->on_forwarded_launch(std::move(a), std::move(c));
    }
    void on_menu_event(const std::string& id) override { inner->on_menu_event(id); }
  } relay_;
};

TEST(Window, ThePageLoadsAnswersStaysInItsOriginAndTakesLaterLaunches) {
  ProbePlatform platform;
  platform.steps = {
      {"href", "return location.href;"},
      {"ping", "return await window.__MOLVANE_IPC__.invoke('ping');"},
      {"unknown", "try { await window.__MOLVANE_IPC__.invoke('pong'); return 'resolved'; } catch (e) { return e; }"},
      {"dispatch", "return await window.__MOLVANE_IPC__.invoke('dispatch', {request: '{\"type\":\"documentState\"}'});"},
      {"label", "return window.__MOLVANE_IPC__.metadata.currentWindow.label;"},
      {"frozen",
       "try { window.__MOLVANE_IPC__ = null; } catch (e) {} try { delete window.__MOLVANE_IPC__; } catch (e) {}"
       "try { window.__MOLVANE_PDF__ = false; } catch (e) {} try { delete window.__MOLVANE_PDF__; } catch (e) {}"
       "return [typeof window.__MOLVANE_IPC__.invoke, window.__MOLVANE_PDF__, Object.isFrozen(window.__MOLVANE_IPC__)];"},
      {"size", "return [window.innerWidth, window.innerHeight];"},
      {"fallback",
       "const r = await fetch('/no/such/page'); const t = await r.text();"
       "return [r.headers.get('content-type'), t.includes('id=\"root\"')];"},
      {"csp", "const r = await fetch('/index.html'); return r.headers.get('content-security-policy');"},
      // Servers the AI settings name reach the policy of pages served from then on.
      {"ai_set",
       "return await window.__MOLVANE_IPC__.invoke('ai_origins_set',"
       " {origins: [{url: 'http://192.168.7.9:8000/v1', keyed: false}]});"},
      {"csp_after", "const r = await fetch('/index.html?after'); return r.headers.get('content-security-policy');"},
      {"ai_keyed",
       "try { await window.__MOLVANE_IPC__.invoke('ai_origins_set',"
       " {origins: [{url: 'http://192.168.7.9:8000', keyed: true}]}); return 'stored'; } catch (e) { return e; }"},
      {"ai_reset",
       "return (await window.__MOLVANE_IPC__.invoke('ai_origins_set', {origins: [{url: 'https://api.anthropic.com',"
       " keyed: true}, {url: 'https://api.openai.com', keyed: true}]})).origins;"},
      {"inline",
       "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
       "document.head.appendChild(s); await new Promise(r => setTimeout(r, 50)); return window.__inlineRan === true;"},
      {"listen",
       "window.__events = 0; const ipc = window.__MOLVANE_IPC__;"
       "const handler = ipc.transformCallback(() => { window.__events += 1; });"
       "return await ipc.invoke('plugin:event|listen', {event: 'molvane://open-document',"
       " target: {kind: 'AnyLabel', label: 'main'}, handler});"},
      {"navigate", "window.__marker = 42; location.href = 'https://example.com/'; return true;"},
      {"stayed", "return [location.href, window.__marker];"},
      {"own_page", "const e = document.getElementById('ping'); return e ? e.textContent : null;"},
      {"events", "await new Promise(r => setTimeout(r, 100)); return window.__events;"},
  };
  platform.before_last = [](App& app) { app.emit_to("main", "molvane://open-document"); };
  const int status = run(platform, {"molvane-calc"}, "/");
  EXPECT_EQ(status, 0);
  auto& r = platform.results;
  EXPECT_EQ(r["href"], "\"molvane://localhost/index.html\"");
  EXPECT_EQ(r["ping"], "\"Molvane Calc 3.14159.0\"");
  EXPECT_EQ(r["unknown"], "\"Command pong not found\"");
  // The window's own document answers; the revision is 0, or 1 once the
  // embedded page has started its new document.
  EXPECT_TRUE(r["dispatch"].starts_with(R"("{\"ok\":{\"type\":\"documentState\",\"dirty\":false,)")) << r["dispatch"];
  EXPECT_EQ(r["label"], "\"main\"");
  EXPECT_EQ(r["size"], "[1200,800]");
  EXPECT_EQ(r["fallback"], "[\"text/html\",true]");
  EXPECT_EQ(r["frozen"], "[\"function\",true,true]");
  EXPECT_NE(r["csp"].find("script-src 'self'"), std::string::npos) << r["csp"];
  EXPECT_NE(r["csp"].find("frame-src 'none'"), std::string::npos) << r["csp"];
  EXPECT_NE(r["ai_set"].find(R"("added":["http://192.168.7.9:8000"])"), std::string::npos) << r["ai_set"];
  EXPECT_NE(r["csp_after"].find("; connect-src 'self' http://192.168.7.9:8000 http://127.0.0.1:* http://localhost:*; "),
            std::string::npos)
      << r["csp_after"];
  EXPECT_EQ(r["csp_after"].find("https://api.openai.com"), std::string::npos) << r["csp_after"];
  EXPECT_EQ(r["ai_keyed"], R"("AI server 1: an API key goes over plain http:// only to this machine; use https://")");
  EXPECT_EQ(r["ai_reset"], R"(["https://api.anthropic.com","https://api.openai.com"])");
  EXPECT_EQ(r["inline"], "false");
  EXPECT_TRUE(!r["listen"].empty() && r["listen"].find_first_not_of("0123456789") == std::string::npos) << r["listen"];
  EXPECT_EQ(r["stayed"], "[\"molvane://localhost/index.html\",42]");
  EXPECT_EQ(r["events"], "1");
  EXPECT_EQ(platform.loads.size(), 1u);
  EXPECT_EQ(platform.second_status, 0);
  EXPECT_EQ(platform.pdf_failure, "");
  std::ifstream pdf(platform.pdf_path, std::ios::binary);
  std::string head(5, '\0');
  pdf.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-") << platform.pdf_path;
  // A4 portrait in points.
  const std::string body((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  EXPECT_NE(body.find("/MediaBox [0 0 595 842]"), std::string::npos);
  ASSERT_EQ(platform.forwarded.size(), 1u);
  EXPECT_EQ(platform.forwarded[0].back(), "second.xlsx");
  // The placeholder page's own module script ran and reached the shell.
  if (embedded_source() == "placeholder") {
    EXPECT_EQ(r["own_page"], "\"Molvane Calc 3.14159.0\"");
  }
}

TEST(Window, TheSelfTestModeStartsWithoutTheSingleInstance) {
  ProbePlatform platform;
  platform.launch_second_copy = false;
  platform.steps = {
      {"ping", "return await window.__MOLVANE_IPC__.invoke('ping');"},
      {"pdf", "return window.__MOLVANE_PDF__;"},
  };
  EXPECT_EQ(run(platform, {"molvane-calc", "--smoke"}, "/"), 0);
  EXPECT_EQ(platform.results["ping"], "\"Molvane Calc 3.14159.0\"");
  EXPECT_EQ(platform.results["pdf"], "true");
  EXPECT_EQ(platform.loads.size(), 1u);
}

// The names of a chooser's filters and, for each, whether it shows a file
// of the given name.
std::string filters_showing(GtkFileChooser* chooser, const char* name) {
  std::string out;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* f = filters; f != nullptr; f = f->next) {
    auto* filter = GTK_FILE_FILTER(f->data);
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    out += std::string(out.empty() ? "" : "|") + gtk_file_filter_get_name(filter) + "=" +
           (gtk_file_filter_filter(filter, &info) ? "shown" : "hidden");
  }
  g_slist_free(filters);
  return out;
}

TEST(Window, TheFileDialogsAreTheDesktopsOwn) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "dialogs";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path report = folder / "REPORT.XLSX";
  const std::filesystem::path saved = folder / "Saved.xlsx";
  std::ofstream(report, std::ios::binary) << "hello";

  ProbePlatform platform;
  platform.launch_second_copy = false;
  platform.steps = {
      {"open", "return await window.__MOLVANE_IPC__.invoke('open_file_dialog', {dialog: {title: 'Pick one'}});"},
      {"save",
       "return await window.__MOLVANE_IPC__.invoke('save_file',"
       " {suggestedName: 'Suggested.xlsx', bytesBase64: 'c2F2ZWQ=', saveAs: true});"},
  };
  std::map<std::string, std::string> seen;
  // The open dialog: its title and filters (the kind tells it from the
  // save dialog); the file is accepted once the chooser has selected it.
  bool picked = false;
  platform.dialog_handlers.push_back([&](GtkWidget* w) {
    auto* chooser = GTK_FILE_CHOOSER(w);
    if (gtk_file_chooser_get_action(chooser) != GTK_FILE_CHOOSER_ACTION_OPEN) return false;
    if (!picked) {
      seen["open.title"] = gtk_window_get_title(GTK_WINDOW(w)) ? gtk_window_get_title(GTK_WINDOW(w)) : "";
      seen["open.upper"] = filters_showing(chooser, "REPORT.XLSX");
      seen["open.pdf"] = filters_showing(chooser, "notes.pdf");
      gtk_file_chooser_select_filename(chooser, report.c_str());
      picked = true;
    }
    char* chosen = gtk_file_chooser_get_filename(chooser);
    const bool ready = chosen != nullptr && report == chosen;
    g_free(chosen);
    if (ready) gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    return ready;
  });
  // The save dialog: the suggested name, one filter, overwrite confirmation.
  // The chooser takes a new folder in its own time: it is answered once it
  // names the file, and again at each look while it is still shown.
  bool named = false;
  platform.dialog_handlers.push_back([&](GtkWidget* w) {
    auto* chooser = GTK_FILE_CHOOSER(w);
    // The open dialog may still be on its way out.
    if (gtk_file_chooser_get_action(chooser) != GTK_FILE_CHOOSER_ACTION_SAVE) return false;
    if (!named) {
      char* name = gtk_file_chooser_get_current_name(chooser);
      seen["save.name"] = name ? name : "";
      g_free(name);
      seen["save.confirm"] = gtk_file_chooser_get_do_overwrite_confirmation(chooser) ? "yes" : "no";
      seen["save.filters"] = filters_showing(chooser, "Book.xlsx");
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      gtk_file_chooser_set_current_name(chooser, "Saved.xlsx");
      named = true;
    }
    char* chosen = gtk_file_chooser_get_filename(chooser);
    if (chosen != nullptr && saved == chosen) gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    g_free(chosen);
    return false;
  });
  EXPECT_EQ(run(platform, {"molvane-calc", "--smoke"}, "/"), 0);
  EXPECT_EQ(seen["open.title"], "Pick one");
  EXPECT_EQ(seen["open.upper"], "Excel workbook, CSV, TXT=shown|Excel workbook=shown|CSV / TXT=hidden");
  EXPECT_EQ(seen["open.pdf"], "Excel workbook, CSV, TXT=hidden|Excel workbook=hidden|CSV / TXT=hidden");
  // The page's own serialisation of the reply; members compared by name.
  auto file = codec::json::read<OpenedFile>(platform.results["open"]);
  ASSERT_TRUE(file) << platform.results["open"];
  EXPECT_EQ(file->path, report.string());
  EXPECT_EQ(file->name, "REPORT.XLSX");
  EXPECT_EQ(file->bytesBase64, "aGVsbG8=");
  EXPECT_EQ(seen["save.name"], "Suggested.xlsx");
  EXPECT_EQ(seen["save.confirm"], "yes");
  EXPECT_EQ(seen["save.filters"], "Excel workbook=shown");
  auto written = codec::json::read<SavedFile>(platform.results["save"]);
  ASSERT_TRUE(written) << platform.results["save"];
  EXPECT_EQ(written->path, saved.string());
  EXPECT_EQ(written->name, "Saved.xlsx");
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "saved");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace calc_shell

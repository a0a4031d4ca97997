// The self-test mode: its settings, the page script, the checks of the
// report, the opened file and the document windows, the result line and the
// watchdog.
#include "calc_shell/smoke.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app_common/launch/paths.h"
#include "app_common/windows/windows.h"
#include "calc_shell/app.h"
#include "calc_shell/config.h"
#include "calc_shell/files.h"
#include "calc_shell/pdf.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"
#include "codec/json.h"

namespace calc_shell {

namespace json = codec::json;
using std::filesystem::path;
using namespace std::chrono_literals;

// Runs the self-test that the --smoke argument asks for and ends the process with its verdict. The
// page-load hook starts the watchdog and then runs the page script, which waits for the UI, sends
// a ping and a document request, and hands both replies to smoke_report. That command adds the
// PDF, opened-file and window checks, skipping the later ones once an error is set, and passes the
// report to finish. The verdict is one line on standard output or standard error, repeated in a
// file on request, with status 0 for success, 1 for a failed check and 2 for no report in time.
bool Smoke::requested(const std::vector<std::string>& args) {
  return std::ranges::any_of(args, [](const std::string& a) { return a == "--smoke"; });
}

// The object is returned even without the flag, so its presence proves nothing: users must test
// enabled before they act on it.
std::shared_ptr<Smoke> Smoke::from_args(const std::vector<std::string>& args, const path& cwd) {
  auto smoke = std::make_shared<Smoke>();
  smoke->enabled = requested(args);
  smoke->files = app_common::launch::paths_from_args(args, cwd);
  return smoke;
}

// Polls every 100 ms until the root element has a child, for up to 60 s. Errors thrown on the way
// are caught and sent as a report of their own, so a broken page normally fails with its message
// instead of waiting for the watchdog.
std::string_view smoke_page_script() {
  return R"JS((async () => {
  const invoke = window.__MOLVANE_IPC__.invoke;
  try {
    const start = Date.now();
    for (;;) {
      const root = document.getElementById("root");
      if (root && root.firstElementChild) break;
      if (Date.now() - start >= 60000) throw new Error("the UI did not render within 60 s");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const ping = await invoke("ping");
    const reply = await invoke("dispatch", { request: JSON.stringify({ type: "documentState" }) });
    await invoke("smoke_report", { report: { ping, reply, error: null } });
  } catch (e) {
    await invoke("smoke_report", { report: { ping: null, reply: null, error: String(e) } });
  }
})();)JS";
}

// Does nothing unless MOLVANE_SMOKE_OUT names a file. The file is truncated on each call, so it
// holds just the last line written.
void write_out(std::string_view line) {
  const char* target = std::getenv("MOLVANE_SMOKE_OUT");
  if (target == nullptr) return;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << line << '\n';
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would pass the test for
    // values below 0x20; the unsigned copy prevents that.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u{";
          if (u >= 0x10) out += kHex[u >> 4];
          out += kHex[u & 15];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {

// A value that cannot be written shows as null, so building an error message cannot itself fail.
std::string compact(const json::Value& v) {
  auto text = json::write(v);
  return text ? *text : std::string("null");
}

std::string quote_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quote_text(items[i]);
  return out + "]";
}

std::string routed_text(const windows::desktop::Routed& routed) {
  std::string out = "[";
  for (std::size_t i = 0; i < routed.size(); ++i)
    out += (i ? ", " : "") + std::string("(") + quote_text(path_text(routed[i].first)) + ", " +
           app_common::windows::to_string(routed[i].second) + ")";
  return out + "]";
}

}  // namespace

// Tests run from the page's own error to the window title, and the first failure is returned. For
// product "P" and version "1.2" the ping must be exactly "P 1.2"; with the title "Book - P" the
// result is "P 1.2 | Book - P".
std::expected<std::string, std::string> check(std::string_view product, std::string_view version,
                                              std::string_view title, const SmokeReport& report) {
  if (report.error) return std::unexpected("page script: " + *report.error);
  if (!report.ping) return std::unexpected(std::string("no ping reply"));
  const std::string expected = std::string(product) + " " + std::string(version);
  if (*report.ping != expected)
    return std::unexpected("ping answered " + quote_text(*report.ping) + ", expected " + quote_text(expected));
  if (!report.reply) return std::unexpected(std::string("no dispatch reply"));
  auto reply = json::parse(*report.reply);
  if (!reply) return std::unexpected("dispatch reply is not JSON: " + reply.error().text());
  const json::Value* ok = reply->is_object() ? reply->find("ok") : nullptr;
  if (ok == nullptr) return std::unexpected("dispatch failed: " + compact(*reply));
  const json::Value* dirty = ok->is_object() ? ok->find("dirty") : nullptr;
  // The document must report itself unchanged: a missing dirty, one that is not a boolean, and
  // true all fail. The type is tested before the value is read.
  if (dirty == nullptr || !dirty->is_bool() || dirty->as_bool())
    return std::unexpected("unexpected documentState: " + compact(*ok));
  if (title.find(product) == std::string_view::npos)
    return std::unexpected("window title " + quote_text(title) + " lacks " + quote_text(product));
  return *report.ping + " | " + std::string(title);
}

// Three places must agree on the file: the title contains its name, the binding equals its full
// path, and the recent list has that path as text.
std::expected<void, std::string> check_opened(const path& file, std::string_view title,
                                              const std::optional<path>& bound, std::span<const std::string> recent) {
  const std::string name = file_name_text(file);
  if (title.find(name) == std::string_view::npos)
    return std::unexpected("window title " + quote_text(title) + " lacks the opened file " + quote_text(name));
  if (!bound || *bound != file)
    return std::unexpected("document bound to " +
                           (bound ? "Some(" + quote_text(path_text(*bound)) + ")" : std::string("None")) + ", expected " +
                           quote_text(path_text(file)));
  const std::string text = path_text(file);
  // This compares strings, not paths, so another spelling of the same file does not count.
  if (std::ranges::find(recent, text) == recent.end())
    return std::unexpected(text + " is not on the recent list " + quote_list(recent));
  return {};
}

// Tries the condition at least once and returns its first success or, after the limit, its last
// error, so the caller reports the latest state. The limit is looked at only between tries; a slow
// condition can therefore overrun it. The calling thread is blocked meanwhile.
std::expected<std::string, std::string> wait_for(
    std::chrono::milliseconds limit, const std::function<std::expected<std::string, std::string>()>& condition) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto r = condition();
    if (r) return r;
    if (std::chrono::steady_clock::now() - start > limit) return r;
    std::this_thread::sleep_for(200ms);
  }
}

// With end_process set this can return, so callers must not rely on the process being gone
// afterwards.
void Smoke::end(int status) const {
  if (end_process) {
    end_process(status);
    return;
  }
  // _Exit runs no destructors or exit handlers and need not flush C streams, which is why the
  // callers flush their output and write the file first.
  std::_Exit(status);
}

void Smoke::fail(int status, std::string_view message) const {
  const std::string line = "smoke: FAIL " + std::string(message);
  std::fprintf(stderr, "%s\n", line.c_str());
  (void)std::fflush(stderr);
  write_out(line);
  end(status);
}

void Smoke::finish(std::string_view product, std::string_view title, const SmokeReport& report) const {
  if (!enabled) return;
  auto checked = check(product, kVersion, title, report);
  if (!checked) {
    fail(1, checked.error());
    // Needed because fail returns when end_process does; going on would read a value that checked
    // does not hold.
    return;
  }
  const std::string line = "ok " + *checked;
  std::fprintf(stdout, "%s\n", line.c_str());
  (void)std::fflush(stdout);
  write_out(line);
  end(0);
}

void Smoke::watchdog(std::shared_ptr<const Smoke> self) const {
  // The detached thread owns a share of the settings, so they outlive the registry if need be.
  // Nothing wakes it early; the end of the process is what stops it.
  std::thread([self = std::move(self)] {
    std::this_thread::sleep_for(self->watchdog_limit);
    self->fail(2, "no report within " + std::to_string(self->watchdog_limit.count()) + " s");
  }).detach();
}

namespace {

// A failed hop to the main thread and a window without a title both give an empty string, which
// then fails the caller's title check.
std::string title_of(App& app, const std::string& label) {
  auto title = app.on_main<std::optional<std::string>>([&app, label] { return app.platform().window_title(label); });
  return title && *title ? **title : std::string();
}

std::vector<std::string> document_windows(App& app) {
  auto labels = app.on_main<std::vector<std::string>>([&app] { return app.platform().window_labels(); });
  std::vector<std::string> out;
  // A failed query counts as no windows, so the callers' comparisons of the count fail rather than
  // pass.
  if (!labels) return out;
  for (std::string& l : *labels)
    if (app_common::windows::is_document_label(l)) out.push_back(std::move(l));
  return out;
}

// The first document window holding `file` whose title names it.
std::expected<std::string, std::string> window_of(App& app, const path& file) {
  auto docs = app.get<windows::Docs>();
  for (const std::string& label : document_windows(app)) {
    auto doc = docs ? docs->get(label) : nullptr;
    if (!doc) continue;
    auto bound = doc->binding.current();
    // Only the settled binding counts. While a file is still being opened current() does not name
    // it yet, and the window is passed over.
    if (!bound || path(*bound) != file) continue;
    const std::string title = title_of(app, label);
    const std::string name = file_name_text(file);
    // The right file under the wrong title ends the search with an error. Inside wait_for that
    // leads to another try, which gives the title time to catch up.
    if (title.find(name) == std::string::npos)
      return std::unexpected("window " + label + " has title " + quote_text(title) + ", expected " + quote_text(name));
    return label;
  }
  return std::unexpected("no window holds " + path_text(file));
}

}  // namespace

// Needs at least two files, since files[0] and files[1] are read without a test; smoke_report
// checks the number first. The steps build on each other: all files open, the second is opened
// again, then its window is closed while the first must stay.
std::expected<std::string, std::string> check_windows(App& app, std::span<const path> files) {
  auto all_open = wait_for(60s, [&]() -> std::expected<std::string, std::string> {
    const std::size_t count = document_windows(app).size();
    if (count != files.size())
      return std::unexpected(std::to_string(count) + " windows open for " + std::to_string(files.size()) + " documents");
    for (const path& f : files)
      if (auto w = window_of(app, f); !w) return w;
    return std::string();
  });
  if (!all_open) return all_open;
  auto w0 = window_of(app, files[0]);
  if (!w0) return w0;
  auto w1 = window_of(app, files[1]);
  if (!w1) return w1;
  if (*w0 == *w1) return std::unexpected(std::string("two documents in one window"));
  if (*w0 != "main") return std::unexpected("the first document opened in " + *w0 + ", not in the configured window");

  // This condition fails each time, which turns wait_for into a plain pause of about a second. A
  // surplus window gets that long to appear before the windows are counted again.
  const auto never = []() -> std::expected<std::string, std::string> { return std::unexpected(std::string()); };
  (void)wait_for(1s, never);
  std::vector<std::string> labels = document_windows(app);
  if (labels.size() != files.size())
    return std::unexpected(std::to_string(labels.size()) + " windows for " + std::to_string(files.size()) +
                           " documents after starting");
  // Sorted so that the summary line does not depend on the order in which the platform lists its
  // windows.
  std::ranges::sort(labels);

  // Opens the second file again as if from the first window. The only accepted answer is a single
  // route that focuses the window already holding it.
  auto routed = app.on_main<windows::desktop::Routed>(
      [&app, second = files[1], origin = *w0] { return windows::desktop::open(app, {second}, origin); });
  const app_common::windows::Target focus{app_common::windows::Target::Focus{*w1}};
  if (!routed || routed->size() != 1 || (*routed)[0].second != focus)
    return std::unexpected("opening " + path_text(files[1]) + " again routed " +
                           (routed ? routed_text(*routed) : std::string("[]")));
  (void)wait_for(1s, never);
  if (document_windows(app).size() != files.size())
    return std::unexpected(std::string("opening an open document again made a new window"));

  auto docs = app.get<windows::Docs>();
  auto doc = docs ? docs->get(*w1) : nullptr;
  if (!doc) return std::unexpected(std::string("no document for the second window"));
  (void)doc->close_guard.exchange(true);
  // The guard was just set, so the close request should be turned into an event for the page and
  // the window should survive it. The window goes only when the page answers.
  auto closed = app.on_main<bool>([&app, label = *w1] { return app.platform().close_window(label); });
  if (!closed || !*closed) return std::unexpected(closed ? "no window " + *w1 + " to close" : closed.error());
  const auto exists = [&app](const std::string& label) {
    auto l = document_windows(app);
    return std::ranges::find(l, label) != l.end();
  };
  // Looked at once and without waiting: a window already gone here was closed in spite of its
  // guard.
  if (!exists(*w1)) return std::unexpected(std::string("the close guard did not hold the close"));
  auto gone = wait_for(30s, [&]() -> std::expected<std::string, std::string> {
    if (exists(*w1)) return std::unexpected("window " + *w1 + " did not close after its page answered");
    return std::string();
  });
  if (!gone) return gone;
  // The Destroyed event removes the record from the registry, so a record still found here means
  // that step did not happen.
  if (docs->get(*w1)) return std::unexpected("the document of closed window " + *w1 + " is still kept");
  auto kept = window_of(app, files[0]);
  if (!kept) return std::unexpected("after closing " + *w1 + ": " + kept.error());
  std::string joined;
  for (std::size_t i = 0; i < labels.size(); ++i) joined += (i ? "+" : "") + labels[i];
  // With windows main and x this reads "windows main+x → x closed, main kept".
  return "windows " + joined + " \u2192 " + *w1 + " closed, " + *kept + " kept";
}

// Outside a self-test the command answers null and does nothing. Otherwise the stages write their
// failure into report.error, and finish turns the report into the verdict whether or not one
// failed.
Reply smoke_report(Call& call) {
  App& app = *call.app;
  auto smoke = app.get<Smoke>();
  if (!smoke || !smoke->enabled) return json::Value(nullptr);
  auto read = Args(call.command, call.args).required<SmokeReport>("report");
  if (!read) return reject(read.error());
  SmokeReport report = std::move(*read);
  const std::string label = call.label;

  if (!report.error) {
    if (const char* target = std::getenv("MOLVANE_SMOKE_PDF")) {
      // There are two levels of failure: printed itself fails when the job could not be run, and
      // the text inside it is the error of the PDF step.
      auto printed = blocking<std::optional<std::string>>(app.runtime(), [&app, label, p = path(target)] {
        auto done = pdf::smoke_pdf(app, label, p);
        return done ? std::nullopt : std::optional<std::string>(done.error().text());
      });
      if (!printed) report.error = "PDF: " + printed.error();
      else if (*printed) report.error = "PDF: " + **printed;
    }
  }
  if (!report.error && !smoke->files.empty()) {
    const path& first = smoke->files.front();
    auto session = app.get<SessionState>();
    const auto current = windows::desktop::current_doc(call);
    // The title, binding and recent list are read afresh on each try, because the file may still
    // be loading when the page reports.
    auto opened = wait_for(60s, [&]() -> std::expected<std::string, std::string> {
      std::vector<std::string> recent;
      if (session) {
        auto list = session->with([](app_common::session::Session& s) { return s.recent(); });
        if (list)
          for (const auto& entry : *list)
            if (entry.path) recent.push_back(*entry.path);
      }
      std::optional<path> bound;
      if (auto b = current.doc->binding.current()) bound = path(*b);
      auto r = check_opened(first, title_of(app, label), bound, recent);
      if (!r) return std::unexpected(r.error());
      return std::string();
    });
    if (!opened) report.error = "open with a file: " + opened.error();
  }
  // check_windows reads the first two files, so it must not run with fewer.
  if (!report.error && smoke->files.size() >= 2) {
    auto windows = check_windows(app, smoke->files);
    if (!windows) {
      report.error = "one window per document: " + windows.error();
    } else {
      std::fprintf(stdout, "%s\n", windows->c_str());
      (void)std::fflush(stdout);
    }
  }
  // The title is read again here, so the final check sees it as it stands after the stages above.
  smoke->finish(kProductName, title_of(app, label), report);
  return json::Value(nullptr);
}

}  // namespace calc_shell

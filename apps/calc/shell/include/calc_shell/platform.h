// calc_shell::Platform: the small layer the program needs of the desktop:
// an event loop, windows with web views by label, scripts in them, the
// single-instance claim and the desktop's opener. The GTK and
// WebKitGTK implementation lives in src/gtk; tests drive a fake. Platform
// events (invoke calls, page loads, window events, later launches) go to the
// PlatformSink the application installs.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc_shell/config.h"

namespace calc_shell {

// What a window is built from: its configuration (label, size, title), the
// URL its web view loads and the scripts run before the page's own, in order.
struct WindowSpec {
  WindowConfig config;
  std::string url;
  std::vector<std::string> page_scripts;
  std::optional<int> x;  // logical position; none lets the window manager place it
  std::optional<int> y;
};

enum class LoadPhase { Started, Finished };

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a window is, in logical pixels: its outer position, its inner size
// and the whole rectangle of the monitor it is on (none when unknown).
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::optional<Rect> monitor;
};

// A file dialog for one file: its title, the folder it starts in, the name
// it suggests (save dialogs) and named filters, each with its extensions
// (matched without regard to letter case).
struct FileDialogSpec {
  std::string title;  // empty: the platform's default title
  std::optional<std::string> start_directory;
  std::optional<std::string> suggested_name;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

// The file-name pattern of a filter for `extension` in which every letter
// matches either case and pattern characters stand for themselves:
// "xlsx" -> "*.[xX][lL][sS][xX]", so REPORT.XLSX shows too.
[[nodiscard]] std::string any_case_pattern(std::string_view extension);

// A print of a window's page into a PDF file without a dialog: paper in
// millimetres, no margins.
struct PdfJob {
  std::string path;
  double width_mm = 210;
  double height_mm = 297;
  bool landscape = false;
};

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Focused, Unfocused, FilesDropped };
  Kind kind = Kind::CloseRequested;
  std::vector<std::string> paths;  // FilesDropped
  bool prevent_close = false;      // CloseRequested: set by the hook to keep the window
};

// The answer of one invoke call: exactly one of {"ok":value} or {"err":value}
// as JSON text. Called once, on the main thread.
using InvokeResponder = std::function<void(std::string reply_json)>;

class PlatformSink {
 public:
  virtual ~PlatformSink() = default;
  // A page called the shell: `page_uri` is the calling web view's address,
  // `message` the JSON text {"cmd":…, "args":…} the page's shim sent.
  virtual void on_invoke(const std::string& label, const std::string& page_uri, const std::string& message,
                         InvokeResponder respond) = 0;
  virtual void on_page_load(const std::string& label, LoadPhase phase, const std::string& uri) = 0;
  virtual void on_window_event(const std::string& label, WindowEvent& event) = 0;
  // A later launch handed over its arguments and working directory (called
  // on the main thread).
  virtual void on_forwarded_launch(std::vector<std::string> args, std::string cwd) = 0;
  virtual void on_menu_event(const std::string& id) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual void set_sink(PlatformSink* sink) = 0;

  // Claims the single instance under `identifier` on the session bus: true
  // when this process is the first; false when `args` and `cwd` were handed
  // to the running instance (this process should end with status 0). Without
  // a usable bus the process runs on its own (true). An error when the
  // hand-over failed.
  [[nodiscard]] virtual std::expected<bool, std::string> claim_single_instance(
      const std::string& identifier, const std::vector<std::string>& args, const std::string& cwd) = 0;

  // Runs the event loop; `ready` is called once inside it on the main thread.
  // Returns the status passed to exit().
  virtual int run(std::function<void()> ready) = 0;
  // Ends the event loop with `status` (main thread).
  virtual void exit(int status) = 0;
  // Runs `job` on the main thread; callable from any thread.
  virtual void post(std::function<void()> job) = 0;

  [[nodiscard]] virtual std::expected<void, std::string> create_window(const WindowSpec& spec) = 0;
  [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
  // Each answers false when no window has the label.
  virtual bool set_title(const std::string& label, const std::string& title) = 0;
  // The window's title; none when there is no such window (main thread).
  [[nodiscard]] virtual std::optional<std::string> window_title(const std::string&) const { return std::nullopt; }
  virtual bool close_window(const std::string& label) = 0;  // a close request, seen by the window-event hook
  virtual bool destroy_window(const std::string& label) = 0;
  virtual bool focus_window(const std::string& label) = 0;
  // None when there is no such window or the platform cannot tell (main thread).
  [[nodiscard]] virtual std::optional<WindowGeometry> window_geometry(const std::string&) const {
    return std::nullopt;
  }
  virtual bool eval_script(const std::string& label, const std::string& script) = 0;

  // File dialogs over the window `parent`: `done` receives the chosen path,
  // or none when the dialog was cancelled (main thread).
  virtual void open_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                                std::function<void(std::optional<std::string>)> done) = 0;
  // Before a print to PDF of about `pages` pages, while its pages are still
  // being drawn: starts what that print takes long to start, which the
  // window's next print_to_pdf takes; end_pdf_print lets go of what it left
  // (main thread).
  virtual void prepare_pdf_print(const std::string& label, std::uint32_t pages) {
    (void)label;
    (void)pages;
  }
  virtual void end_pdf_print(const std::string& label) { (void)label; }
  virtual void save_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                                std::function<void(std::optional<std::string>)> done) = 0;
  // The system print dialog for the window's page; false without such a window.
  virtual bool print_dialog(const std::string& label) = 0;
  // Prints the window's page into a PDF file; `done` receives none on
  // success or the failure's text (main thread).
  virtual void print_to_pdf(const std::string& label, const PdfJob& job,
                            std::function<void(std::optional<std::string>)> done) = 0;

  // Hands an external link to the desktop's opener.
  virtual void open_external(const std::string& uri) = 0;
};

}  // namespace calc_shell

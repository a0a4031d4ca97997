// calc_shell::GtkPlatform: the platform layer over GTK 3 and WebKitGTK 4.1:
// a GtkApplication (single instance on the session bus), one window with one
// web view per label, the program's URL scheme serving the embedded page with
// its security policy, the invoke channel as a script-message handler with
// reply, and the navigation, new-window and clipboard policies. The only
// code of the program that includes GTK, GDK or WebKit headers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "calc_shell/platform.h"

namespace calc_shell {

class GtkPlatform : public Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;

  void set_sink(PlatformSink* sink) override { sink_ = sink; }
  std::expected<bool, std::string> claim_single_instance(const std::string& identifier,
                                                         const std::vector<std::string>& args,
                                                         const std::string& cwd) override;
  int run(std::function<void()> ready) override;
  void exit(int status) override;
  void post(std::function<void()> job) override;

  std::expected<void, std::string> create_window(const WindowSpec& spec) override;
  std::vector<std::string> window_labels() const override;
  bool set_title(const std::string& label, const std::string& title) override;
  std::optional<std::string> window_title(const std::string& label) const override;
  bool close_window(const std::string& label) override;
  bool destroy_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  std::optional<WindowGeometry> window_geometry(const std::string& label) const override;
  bool eval_script(const std::string& label, const std::string& script) override;
  void open_external(const std::string& uri) override;
  void open_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                        std::function<void(std::optional<std::string>)> done) override;
  void prepare_pdf_print(const std::string& label, std::uint32_t pages) override;
  void end_pdf_print(const std::string& label) override;
  void save_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                        std::function<void(std::optional<std::string>)> done) override;
  bool print_dialog(const std::string& label) override;
  void print_to_pdf(const std::string& label, const PdfJob& job,
                    std::function<void(std::optional<std::string>)> done) override;


  // Runs `body` as the body of an async script function in the window's
  // page and hands its result as JSON text (or the failure text) to `done`.
  // For the program's own checks of a running window.
  void evaluate(const std::string& label, const std::string& body,
                std::function<void(bool ok, std::string result)> done);

  [[nodiscard]] PlatformSink* sink() const noexcept { return sink_; }
  // Keeps the answer of a call that ended after its message's handler had
  // returned and asks the window's page to collect it (main thread only).
  void answer_later(const std::string& label, std::uint64_t ticket, std::string answer);

  struct Window;
  struct Impl;

 private:
  void install_quit_action();

  std::unique_ptr<Impl> impl_;
  PlatformSink* sink_ = nullptr;
};

}  // namespace calc_shell

// calc_shell::HeadlessPlatform: the platform layer without a display, for the
// bridge program: windows are labels, the loop runs jobs posted to it, and
// what would be run in a page (event callbacks) is handed to a writer.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calc_shell/platform.h"

namespace calc_shell {

class HeadlessPlatform : public Platform {
 public:
  // `write_script` receives (label, script) for every script meant for a page.
  explicit HeadlessPlatform(std::function<void(const std::string&, const std::string&)> write_script)
      : write_script_(std::move(write_script)) {}

  void set_sink(PlatformSink* sink) override { sink_ = sink; }
  [[nodiscard]] PlatformSink* sink() const noexcept { return sink_; }
  std::expected<bool, std::string> claim_single_instance(const std::string&, const std::vector<std::string>&,
                                                         const std::string&) override {
    return true;
  }
  int run(std::function<void()> ready) override;
  void exit(int status) override;
  void post(std::function<void()> job) override;

  std::expected<void, std::string> create_window(const WindowSpec& spec) override;
  std::vector<std::string> window_labels() const override;
  bool set_title(const std::string& label, const std::string& title) override;
  bool close_window(const std::string& label) override;
  bool destroy_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  bool eval_script(const std::string& label, const std::string& script) override;
  void open_external(const std::string&) override {}
  // File dialogs take their answers, in order, from the scripted queue
  // (a path or URL, or none for "cancelled"); with nothing queued a dialog
  // is cancelled. Each dialog shown is reported with its answer.
  void open_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                        std::function<void(std::optional<std::string>)> done) override {
    answer_dialog("open", parent, spec, std::move(done));
  }
  void save_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                        std::function<void(std::optional<std::string>)> done) override {
    answer_dialog("save", parent, spec, std::move(done));
  }
  // Queues answers for the next dialogs; answers how many wait.
  std::size_t script_dialogs(std::vector<std::optional<std::string>> answers);
  // Receives (kind, parent, spec, answer) for every dialog shown.
  std::function<void(std::string_view, const std::string&, const FileDialogSpec&, const std::optional<std::string>&)>
      on_dialog;
  // No printing without a display.
  bool print_dialog(const std::string&) override { return false; }
  void print_to_pdf(const std::string&, const PdfJob&, std::function<void(std::optional<std::string>)> done) override {
    done(std::string("printing needs a display"));
  }

 private:
  void answer_dialog(std::string_view kind, const std::string& parent, const FileDialogSpec& spec,
                     std::function<void(std::optional<std::string>)> done);

  std::function<void(const std::string&, const std::string&)> write_script_;
  std::deque<std::optional<std::string>> dialog_answers_;
  PlatformSink* sink_ = nullptr;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  std::set<std::string> windows_;
  bool running_ = false;
  int status_ = 0;
};

}  // namespace calc_shell

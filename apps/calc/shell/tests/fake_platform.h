// A platform without windows for the shell's tests: it records what the
// program asks of it, runs posted jobs in order, and lets a test script what
// happens once the loop is running.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calc_shell/platform.h"

namespace calc_shell::testing {

class FakePlatform : public Platform {
 public:
  // Scripted outcome of the single-instance claim.
  std::expected<bool, std::string> claim_result = true;
  int claims = 0;
  // When set, window creation fails with this text.
  std::string create_failure;
  // Called inside the loop after the ready sequence and its posted jobs.
  std::function<void(FakePlatform&)> in_loop;
  // Called at each window creation (to look at the state at that moment).
  std::function<void(const WindowSpec&)> on_create;

  std::vector<WindowSpec> created;
  std::map<std::string, std::string> titles;
  std::vector<std::pair<std::string, std::string>> scripts;  // label, script
  std::vector<std::string> closes;
  std::vector<std::string> opened_externally;
  std::vector<std::string> trace;
  std::optional<int> exit_status;

  PlatformSink* sink = nullptr;

  void set_sink(PlatformSink* s) override { sink = s; }

  std::expected<bool, std::string> claim_single_instance(const std::string&, const std::vector<std::string>&,
                                                         const std::string&) override {
    ++claims;
    trace.push_back("claim");
    return claim_result;
  }

  int run(std::function<void()> ready) override {
    trace.push_back("loop");
    ready();
    drain();
    if (in_loop && !exit_status) in_loop(*this);
    drain();
    return exit_status.value_or(-1);
  }

  void exit(int status) override {
    trace.push_back("exit " + std::to_string(status));
    if (!exit_status) exit_status = status;
  }

  void post(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    posted_.notify_all();
  }

  // Runs posted jobs until none is left.
  void drain() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  // Waits (bounded) until a job has been posted from another thread, then runs all.
  void wait_and_drain() {
    {
      std::unique_lock lock(mutex_);
      posted_.wait_for(lock, std::chrono::seconds(10), [this] { return !jobs_.empty(); });
    }
    drain();
  }

  std::expected<void, std::string> create_window(const WindowSpec& spec) override {
    trace.push_back("window " + spec.config.label);
    if (on_create) on_create(spec);
    if (!create_failure.empty()) return std::unexpected(create_failure);
    created.push_back(spec);
    labels_.push_back(spec.config.label);
    return {};
  }

  std::vector<std::string> window_labels() const override { return labels_; }

  bool set_title(const std::string& label, const std::string& title) override {
    if (!has(label)) return false;
    titles[label] = title;
    return true;
  }

  std::optional<std::string> window_title(const std::string& label) const override {
    if (!has(label)) return std::nullopt;
    auto it = titles.find(label);
    return it == titles.end() ? std::string() : it->second;
  }

  bool close_window(const std::string& label) override {
    if (!has(label)) return false;
    closes.push_back(label);
    WindowEvent e{WindowEvent::Kind::CloseRequested, {}, false};
    if (sink) sink->on_window_event(label, e);
    if (!e.prevent_close) destroy_window(label);
    return true;
  }

  bool destroy_window(const std::string& label) override {
    if (!has(label)) return false;
    std::erase(labels_, label);
    WindowEvent e{WindowEvent::Kind::Destroyed, {}, false};
    if (sink) sink->on_window_event(label, e);
    return true;
  }

  bool focus_window(const std::string& label) override {
    if (!has(label)) return false;
    focuses.push_back(label);
    return true;
  }

  // Scripted window places; a created window with a position gets its spec's.
  std::map<std::string, WindowGeometry> geometry;
  std::vector<std::string> focuses;
  std::optional<WindowGeometry> window_geometry(const std::string& label) const override {
    auto it = geometry.find(label);
    if (it == geometry.end()) return std::nullopt;
    return it->second;
  }

  bool eval_script(const std::string& label, const std::string& script) override {
    if (!has(label)) return false;
    scripts.emplace_back(label, script);
    return true;
  }

  void open_external(const std::string& uri) override { opened_externally.push_back(uri); }
  // Scripted answers of dialogs and printing.
  std::optional<std::string> dialog_answer;
  std::optional<std::string> pdf_failure;
  void open_file_dialog(const std::string&, const FileDialogSpec&,
                        std::function<void(std::optional<std::string>)> done) override {
    done(dialog_answer);
  }
  // Called while a save dialog is open, before it answers (what the page
  // does meanwhile).
  std::function<void()> while_saving;
  void save_file_dialog(const std::string&, const FileDialogSpec& spec,
                        std::function<void(std::optional<std::string>)> done) override {
    save_dialogs.push_back(spec);
    print_events.push_back("dialog");
    if (while_saving) while_saving();
    done(dialog_answer);
  }
  bool print_dialog(const std::string& label) override {
    if (!has(label)) return false;
    ++print_dialogs;
    return true;
  }
  // Each print into a PDF; a successful one writes a small file at the path
  // that names the path it was printed into.
  std::vector<PdfJob> pdf_jobs;
  std::vector<FileDialogSpec> save_dialogs;
  int print_dialogs = 0;
  // Called at each print, before the file is written.
  std::function<void(const PdfJob&)> on_print;
  // What happened around prints, in order: "prepare LABEL PAGES", "dialog",
  // "print", "end LABEL".
  std::vector<std::string> print_events;
  void prepare_pdf_print(const std::string& label, std::uint32_t pages) override {
    print_events.push_back("prepare " + label + " " + std::to_string(pages));
  }
  void end_pdf_print(const std::string& label) override { print_events.push_back("end " + label); }
  void print_to_pdf(const std::string&, const PdfJob& job, std::function<void(std::optional<std::string>)> done) override {
    print_events.push_back("print");
    pdf_jobs.push_back(job);
    if (on_print) on_print(job);
    if (!pdf_failure) std::ofstream(job.path) << "%PDF-1.5\n%" << job.path << "\n";
    done(pdf_failure);
  }

  // Sends a call from a page of `label` at `uri` and answers the reply text
  // once it has arrived (running posted jobs; waiting for task commands).
  std::string call(const std::string& label, const std::string& message,
                   const std::string& uri = "molvane://localhost/index.html") {
    std::optional<std::string> reply;
    sink->on_invoke(label, uri, message, [&reply](std::string r) { reply = std::move(r); });
    drain();
    for (int i = 0; i < 100 && !reply; ++i) wait_and_drain();
    return reply.value_or("<no reply>");
  }

 private:
  bool has(const std::string& label) const {
    for (const std::string& l : labels_)
      if (l == label) return true;
    return false;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::string> labels_;
};

}  // namespace calc_shell::testing

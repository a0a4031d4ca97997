// The platform layer without a display.
#include "bridge/headless_platform.h"

namespace calc_shell {

int HeadlessPlatform::run(std::function<void()> ready) {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  ready();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !running_ || !jobs_.empty(); });
      if (!running_) return status_;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void HeadlessPlatform::exit(int status) {
  std::lock_guard lock(mutex_);
  if (running_) status_ = status;
  running_ = false;
  posted_.notify_all();
}

void HeadlessPlatform::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  posted_.notify_all();
}

std::expected<void, std::string> HeadlessPlatform::create_window(const WindowSpec& spec) {
  if (!windows_.insert(spec.config.label).second)
    return std::unexpected("a window labelled " + spec.config.label + " already exists");
  return {};
}

std::vector<std::string> HeadlessPlatform::window_labels() const { return {windows_.begin(), windows_.end()}; }

bool HeadlessPlatform::set_title(const std::string& label, const std::string&) { return windows_.count(label) != 0; }

bool HeadlessPlatform::close_window(const std::string& label) {
  if (windows_.count(label) == 0) return false;
  WindowEvent e{WindowEvent::Kind::CloseRequested, {}, false};
  if (sink_ != nullptr) sink_->on_window_event(label, e);
  if (!e.prevent_close) destroy_window(label);
  return true;
}

bool HeadlessPlatform::destroy_window(const std::string& label) {
  if (windows_.erase(label) == 0) return false;
  WindowEvent e{WindowEvent::Kind::Destroyed, {}, false};
  if (sink_ != nullptr) sink_->on_window_event(label, e);
  return true;
}

bool HeadlessPlatform::focus_window(const std::string& label) {
  if (windows_.count(label) == 0) return false;
  WindowEvent e{WindowEvent::Kind::Focused, {}, false};
  if (sink_ != nullptr) sink_->on_window_event(label, e);
  return true;
}

bool HeadlessPlatform::eval_script(const std::string& label, const std::string& script) {
  if (windows_.count(label) == 0) return false;
  write_script_(label, script);
  return true;
}

std::size_t HeadlessPlatform::script_dialogs(std::vector<std::optional<std::string>> answers) {
  std::lock_guard lock(mutex_);
  for (auto& a : answers) dialog_answers_.push_back(std::move(a));
  return dialog_answers_.size();
}

void HeadlessPlatform::answer_dialog(std::string_view kind, const std::string& parent, const FileDialogSpec& spec,
                                     std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> answer;
  {
    std::lock_guard lock(mutex_);
    if (!dialog_answers_.empty()) {
      answer = std::move(dialog_answers_.front());
      dialog_answers_.pop_front();
    }
  }
  if (on_dialog) on_dialog(kind, parent, spec, answer);
  done(std::move(answer));
}

}  // namespace calc_shell

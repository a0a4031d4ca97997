// The paper check, the offered file name and the wait for a print that runs
// on the main thread.
#include "mobile_plugin/pdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine_formula/value/text.h"

namespace mobile_plugin::pdf {

// One job's result channel: the first outcome sent, and whether every
// sending end has gone.
struct PrintChannel {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::optional<std::string>> outcome;
  bool closed = false;
};

namespace {

bool side_ok(double mm) { return std::isfinite(mm) && mm > 1 && mm <= 5000; }

// The sending end the report holds; when the last copy of the report goes
// unsent, the waiting side stops waiting.
struct Sender {
  std::shared_ptr<PrintChannel> channel;
  explicit Sender(std::shared_ptr<PrintChannel> c) : channel(std::move(c)) {}
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    std::lock_guard lock(channel->mutex);
    channel->closed = true;
    channel->changed.notify_all();
  }
  void send(std::optional<std::string> failure) {
    std::lock_guard lock(channel->mutex);
    if (channel->outcome) return;  // "finished" follows "failed": the first counts
    channel->outcome = std::move(failure);
    channel->changed.notify_all();
  }
};

}  // namespace

std::string millimetres_text(double mm) {
  if (std::isnan(mm)) return "NaN";
  if (std::isinf(mm)) return mm < 0 ? "-inf" : "inf";
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, mm, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

std::expected<Paper, MobilePluginError> Paper::validated(const Paper& paper) {
  if (side_ok(paper.widthMm) && side_ok(paper.heightMm)) return paper;
  return std::unexpected(MobilePluginError::message("invalid paper size " + millimetres_text(paper.widthMm) +
                                                    " \u00d7 " + millimetres_text(paper.heightMm) + " mm"));
}

std::string pdf_file_name(std::string_view suggested) {
  std::string name(engine_formula::value::trim_unicode(suggested));
  std::ranges::replace(name, '/', '_');
  std::ranges::replace(name, '\\', '_');
  if (name.empty()) name = "document";
  std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  std::ranges::transform(tail, tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  if (tail != ".pdf") name += ".pdf";
  return name;
}

PrintSetup print_setup(const std::filesystem::path& path, const Paper& paper) {
  PrintSetup setup;
  setup.path = path;
  setup.width_mm = std::min(paper.widthMm, paper.heightMm);
  setup.height_mm = std::max(paper.widthMm, paper.heightMm);
  setup.landscape = paper.widthMm > paper.heightMm || paper.landscape;
  return setup;
}

std::expected<PendingPrint, MobilePluginError> begin_print(const StartPrint& start, const std::filesystem::path& path,
                                                          const Paper& paper) {
  auto valid = Paper::validated(paper);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (!path.is_absolute()) return std::unexpected(MobilePluginError::message("not an absolute path: " + path.string()));

  auto channel = std::make_shared<PrintChannel>();
  const auto started = std::chrono::steady_clock::now();
  {
    auto sender = std::make_shared<Sender>(channel);
    PrintReport report = [sender](std::optional<std::string> failure) { sender->send(std::move(failure)); };
    auto handed = start(print_setup(path, paper), std::move(report));
    if (!handed) return std::unexpected(MobilePluginError::shell(std::move(handed.error())));
  }
  return PendingPrint(std::move(channel), path, started);
}

std::expected<void, MobilePluginError> PendingPrint::wait(std::chrono::milliseconds limit,
                                                          const std::function<bool()>& give_up) {
  const auto deadline = started_ + limit;
  const auto ended = [&] { return channel_->outcome.has_value() || channel_->closed; };
  std::unique_lock lock(channel_->mutex);
  if (!give_up) {
    channel_->changed.wait_until(lock, deadline, ended);
  } else {
    while (!ended() && std::chrono::steady_clock::now() < deadline && !give_up())
      channel_->changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
                                   ended);
  }
  if (!channel_->outcome) return std::unexpected(MobilePluginError::message("printing to PDF timed out"));
  if (*channel_->outcome) return std::unexpected(MobilePluginError::message(std::move(**channel_->outcome)));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path_, ec))
    return std::unexpected(MobilePluginError::message("the PDF was not written"));
  return {};
}

std::expected<void, MobilePluginError> print_to_pdf(const StartPrint& start, const std::filesystem::path& path,
                                                    const Paper& paper, std::chrono::milliseconds limit) {
  auto pending = begin_print(start, path, paper);
  if (!pending) return std::unexpected(std::move(pending.error()));
  return pending->wait(limit);
}

}  // namespace mobile_plugin::pdf

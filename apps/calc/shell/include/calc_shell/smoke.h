// calc_shell::smoke: the self-test mode (`--smoke [files]`). Once the main
// window's page has loaded, a short script in it asks the back end two
// questions and reports the answers through `smoke_report`; the shell then
// checks them, the opened files, the window titles and, with two or more
// files, one window per document and the close guard, optionally prints the
// window into a PDF, writes one result line and ends the process: 0 passed,
// 1 a check failed, 2 no result within 120 s (the watchdog).
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc_shell/command_args.h"
#include "calc_shell/invoke.h"

namespace calc_shell {

class App;

// The self-test settings from the command line.
struct Smoke {
  // The files named on the command line, as the launch rules read them.
  std::vector<std::filesystem::path> files;
  // On when any argument, the program's own name included, is exactly "--smoke".
  bool enabled = false;
  // Set by the first finished load of "main", so a reload starts nothing.
  std::atomic<bool> started{false};
  // Ends the process; tests replace it to see the status instead.
  std::function<void(int status)> end_process;
  // How long the watchdog waits for a result.
  std::chrono::seconds watchdog_limit{120};

  [[nodiscard]] static bool requested(const std::vector<std::string>& args);
  // Reads the arguments and the working directory (empty when unreadable).
  [[nodiscard]] static std::shared_ptr<Smoke> from_args(const std::vector<std::string>& args,
                                                        const std::filesystem::path& cwd);

  // Nothing unless enabled: checks the report, then writes "ok {detail}" on
  // standard output and ends with 0, or fails with 1.
  void finish(std::string_view product, std::string_view title, const SmokeReport& report) const;
  // Writes "smoke: FAIL {message}" on standard error (and the result file)
  // and ends the process with `status`.
  void fail(int status, std::string_view message) const;
  // Starts the detached watchdog thread: after the limit it fails with 2.
  void watchdog(std::shared_ptr<const Smoke> self) const;

 private:
  void end(int status) const;
};

// The script the shell evaluates in the page of "main": waits (at most 60 s)
// for the page to render into #root, asks `ping` and `documentState`, and
// reports through `smoke_report`, or reports the error it met.
[[nodiscard]] std::string_view smoke_page_script();

// Writes `line` and a line feed as the whole content of the file named by
// MOLVANE_SMOKE_OUT, when that is set; errors are ignored.
void write_out(std::string_view line);

// Text in double quotes, with the quote, the backslash and control
// characters escaped by a backslash.
[[nodiscard]] std::string quote_text(std::string_view text);

// The success detail "{ping} | {title}", or the first failure's message.
[[nodiscard]] std::expected<std::string, std::string> check(std::string_view product, std::string_view version,
                                                           std::string_view title, const SmokeReport& report);

// The first opened file's window: its title names the file, its document is
// bound to the path, and the path is on the recent list.
[[nodiscard]] std::expected<void, std::string> check_opened(const std::filesystem::path& path,
                                                            std::string_view title,
                                                            const std::optional<std::filesystem::path>& bound,
                                                            std::span<const std::string> recent);

// Repeats `condition` every 200 ms until it passes or `limit` has passed
// since the first try; answers the last failure then.
[[nodiscard]] std::expected<std::string, std::string> wait_for(
    std::chrono::milliseconds limit, const std::function<std::expected<std::string, std::string>()>& condition);

// With two or more files: one window per document, the first in "main", a
// second opening of an open file focusing its window, and the close guard
// holding a close until the page closes the window. Answers the summary
// "windows {labels} → {closed} closed, {kept} kept".
[[nodiscard]] std::expected<std::string, std::string> check_windows(App& app,
                                                                   std::span<const std::filesystem::path> files);

// The body of `smoke_report`: null outside the self-test mode; in it the
// checks run and the process ends.
[[nodiscard]] Reply smoke_report(Call& call);

}  // namespace calc_shell

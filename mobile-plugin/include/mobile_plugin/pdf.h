// mobile_plugin::pdf: the paper of a PDF job as the page sends it, the file
// name offered for a PDF, and the dialog-less print of a window's page into
// a PDF file. The print itself belongs to the window's main thread: this
// module hands it over through a callback and waits for its outcome, so it
// knows nothing of the shell's window types.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/record.h"
#include "mobile_plugin/plugin.h"

namespace mobile_plugin::pdf {

// Millimetres. The reader takes any numbers; `validated` checks the sides.
struct Paper {
  double widthMm = 0;
  double heightMm = 0;
  // Absent means false; null is refused like any value that is no boolean.
  bool landscape = false;

  // The paper unchanged when both sides are finite, over 1 and at most
  // 5000 mm; otherwise "invalid paper size {w} × {h} mm".
  [[nodiscard]] static std::expected<Paper, MobilePluginError> validated(const Paper& paper);

  static constexpr auto json =
      codec::json::members("Paper", codec::json::required("widthMm", &Paper::widthMm),
                           codec::json::required("heightMm", &Paper::heightMm),
                           codec::json::defaulted("landscape", &Paper::landscape));
};

// The name the save dialog offers for `suggested`: white space trimmed, "/"
// and "\" made "_", "document" when nothing is left, ".pdf" added unless it
// already ends so (in any letter case).
[[nodiscard]] std::string pdf_file_name(std::string_view suggested);

// A side in its shortest decimal form without exponent: 210, 1.01, 5000.5.
[[nodiscard]] std::string millimetres_text(double mm);

// What the main thread prints: the file, and the paper as a portrait size
// (width the smaller side) with the orientation apart.
struct PrintSetup {
  std::filesystem::path path;
  double width_mm = 0;
  double height_mm = 0;
  bool landscape = false;
};

// The paper of a job as printed: landscape when the paper is wider than
// high or asks for it.
[[nodiscard]] PrintSetup print_setup(const std::filesystem::path& path, const Paper& paper);

// Receives the outcome of one print: none for "finished", a text for
// "failed". Only the first call counts; later ones are dropped.
using PrintReport = std::function<void(std::optional<std::string> failure)>;

// Hands the print of `setup` to the main thread, which calls the report when
// printing ends; a failure text when the hand-over itself failed.
using StartPrint = std::function<std::expected<void, std::string>(const PrintSetup& setup, PrintReport report)>;

inline constexpr std::chrono::seconds kPrintLimit{120};

struct PrintChannel;

// A print handed to the main thread whose outcome is awaited later, so that
// the caller may do other work (wait for a dialog) while it runs.
class PendingPrint {
 public:
  PendingPrint(std::shared_ptr<PrintChannel> channel, std::filesystem::path path,
               std::chrono::steady_clock::time_point started)
      : channel_(std::move(channel)), path_(std::move(path)), started_(started) {}

  // Waits until `limit` after the print was handed over for its outcome,
  // with the failures of `print_to_pdf`; an outcome that came while nobody
  // waited is kept. `give_up`, when given, is asked every 50 ms and ends the
  // wait as a timeout once it answers true (the program is ending). Call it
  // once.
  [[nodiscard]] std::expected<void, MobilePluginError> wait(std::chrono::milliseconds limit = kPrintLimit,
                                                            const std::function<bool()>& give_up = {});

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::shared_ptr<PrintChannel> channel_;
  std::filesystem::path path_;
  std::chrono::steady_clock::time_point started_;
};

// Checks the paper and the path as `print_to_pdf` does and hands the print
// to `start` without waiting for it.
[[nodiscard]] std::expected<PendingPrint, MobilePluginError> begin_print(const StartPrint& start,
                                                                        const std::filesystem::path& path,
                                                                        const Paper& paper);

// Prints into `path` through `start` and waits at most `limit` for the
// outcome; call it from a pool thread, never from the main thread that runs
// the print. Fails with the paper error, "not an absolute path: {}", the
// hand-over's text (Shell), WebKit's failure text, "the PDF was not written"
// (finished without a regular file at the path) or "printing to PDF timed
// out" (no outcome within the limit, or every report dropped unsent).
[[nodiscard]] std::expected<void, MobilePluginError> print_to_pdf(const StartPrint& start,
                                                                  const std::filesystem::path& path,
                                                                  const Paper& paper,
                                                                  std::chrono::milliseconds limit = kPrintLimit);

}  // namespace mobile_plugin::pdf

// calc_shell::pdf: the PDF commands of the shell and the print of a window's
// page into a PDF file that they and the self-test share. The printing runs
// on the main thread, handed there through the platform; the commands wait
// for it on the pool for blocking work, so no window stops answering while
// a PDF is written. `print_webview`, the system print dialog, is here too.
#pragma once

#include <expected>
#include <string>

#include "calc_shell/files.h"
#include "calc_shell/invoke.h"
#include "mobile_plugin/pdf.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {
class App;
}

namespace calc_shell::pdf {

// Prints the page of window `label` into `path` without a dialog, waiting at
// most `limit` for the outcome. Call it from a pool thread, never from the
// main thread, which runs the print.
[[nodiscard]] std::expected<void, mobile_plugin::MobilePluginError> print_window(
    App& app, const std::string& label, const Path& path, const mobile_plugin::pdf::Paper& paper,
    std::chrono::milliseconds limit = mobile_plugin::pdf::kPrintLimit);

// The self-test's print: A4 portrait.
[[nodiscard]] std::expected<void, mobile_plugin::MobilePluginError> smoke_pdf(App& app, const std::string& label,
                                                                              const Path& path);

// `export_pdf`: the save dialog (filter "PDF", the offered name, the page's
// title), then the print into the chosen path exactly as chosen; answers the
// file's name, or null when the dialog was cancelled. When the page calls
// `export_pdf_ready` while the dialog is open, the print runs meanwhile into
// a private file that the answer moves into place (a cancel removes it); if
// that print or the move fails, the print into the chosen path runs as
// without it, and its failure is the answer.
[[nodiscard]] Reply export_pdf(Call& call);

// `export_pdf_ready`: the calling window's pages for its open `export_pdf`
// are laid out, so their print may start; null, and nothing happens when no
// export of that window has its dialog open or its print has started.
[[nodiscard]] Reply export_pdf_ready(Call& call);

// `share_pdf` and `print_pdf`: the paper's error when it is invalid, else
// "not supported on this platform".
[[nodiscard]] Reply share_pdf(Call& call);
[[nodiscard]] Reply print_pdf(Call& call);

}  // namespace calc_shell::pdf

namespace calc_shell {

// `print_webview`: the system print dialog for the calling window's page;
// answers null once it has closed, printed or not. It runs on the main
// thread inside the call and holds no lock while the dialog's own loop runs,
// so other windows' commands are served meanwhile.
[[nodiscard]] Reply print_webview(Call& call);

}  // namespace calc_shell

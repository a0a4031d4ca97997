// calc_shell::config: the compiled-in application configuration: names,
// version, identifier, the main window (the template of every document
// window) and the window icon. Nothing of it is read from disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calc_shell {

inline constexpr std::string_view kProductName = "Molvane Calc";
inline constexpr std::string_view kVersion = "3.14159.0";
inline constexpr std::string_view kDescription = "Molvane Calc desktop app";
// Names the per-user data directory and the single-instance bus name.
inline constexpr std::string_view kIdentifier = "org.molvane.calc";

// The address problem reports are posted to, set when the program is built
// (MOLVANE_REPORT_URL); empty by default, and then the page offers no report
// and sends nothing. Only https addresses, or http to this machine, are
// accepted by the build.
[[nodiscard]] std::string_view report_address();

// The page script that hands the report address to the page as the frozen
// global `__MOLVANE_REPORT_URL__`; empty when no address is configured.
[[nodiscard]] std::string report_address_script(std::string_view address);

// One window of the configuration, in logical pixels.
struct WindowConfig {
  std::string label;
  std::string page;  // a path of the embedded files
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool create_at_startup = true;
  bool resizable = true;
  bool accept_file_drops = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
};

// The configuration: exactly one window, "main" (1200 × 800, at least
// 800 × 600, "index.html", title "Molvane Calc").
[[nodiscard]] AppConfig app_config();

// The configured window "main", the template of every document window.
[[nodiscard]] WindowConfig main_window_config();

// The window icon: 32 × 32 pixels, RGBA with 8 bits a channel, row-major
// (4,096 bytes): a green rounded square holding a 2 × 2 grid of rounded
// squares, three translucent white and the bottom-right one opaque.
inline constexpr int kIconSize = 32;
[[nodiscard]] const std::vector<std::uint8_t>& window_icon();

}  // namespace calc_shell

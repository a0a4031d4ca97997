// The compiled-in configuration and the window icon, drawn once in code.
#include "calc_shell/config.h"

#include <algorithm>
#include <cmath>

#include "codec/json/writer.h"

#ifndef MOLVANE_REPORT_URL
#define MOLVANE_REPORT_URL ""
#endif

namespace calc_shell {

std::string_view report_address() {
  return MOLVANE_REPORT_URL;
}

// An empty address gives an empty script, so the page never gets the property at all rather than
// getting one that holds an empty string. Otherwise the address goes through the JSON writer,
// which escapes quotes and backslashes that would end the script's string literal early. The
// property is neither writable nor configurable, so page code that runs later cannot reassign or
// redefine it.
std::string report_address_script(std::string_view address) {
  if (address.empty()) return {};
  std::string s = "Object.defineProperty(window, \"__MOLVANE_REPORT_URL__\", { value: ";
  codec::json::append_quoted(s, address);
  s += ", writable: false, configurable: false });";
  return s;
}

WindowConfig main_window_config() {
  WindowConfig w;
  w.label = "main";
  w.page = "index.html";
  w.title = std::string(kProductName);
  w.width = 1200;
  w.height = 800;
  w.min_width = 800;
  w.min_height = 600;
  return w;
}

AppConfig app_config() {
  AppConfig c;
  c.product_name = std::string(kProductName);
  c.version = std::string(kVersion);
  c.identifier = std::string(kIdentifier);
  c.windows.push_back(main_window_config());
  return c;
}

namespace {

// Coverage of pixel (x, y) by a rounded square [x0, x0+size) with corner
// radius r, sampled 4 × 4 so the edges are smooth.
double rounded_cover(int x, int y, double x0, double y0, double size, double r) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4.0;
      const double py = y + (sy + 0.5) / 4.0;
      if (px < x0 || py < y0 || px >= x0 + size || py >= y0 + size) continue;
      // The clamp finds the nearest point of the inner square, inset by r on every side. Along a
      // straight edge that point is at most r away, so only samples near a corner can fail the
      // distance test. For the icon's base at 32 pixels r is about 7.03: the sample (0.125, 0.125)
      // clamps to (7.03, 7.03), 9.77 away, and is left out.
      const double cx = std::clamp(px, x0 + r, x0 + size - r);
      const double cy = std::clamp(py, y0 + r, y0 + size - r);
      if (std::hypot(px - cx, py - cy) <= r) ++inside;
    }
  }
  return inside / 16.0;
}

std::vector<std::uint8_t> draw_icon() {
  // The page's SVG icon scaled from its 1024 view box to 32 pixels.
  constexpr double kScale = kIconSize / 1024.0;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kIconSize) * kIconSize * 4, 0);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double base = rounded_cover(x, y, 0, 0, 1024 * kScale, 225 * kScale);
      double r = 0x1E, g = 0x7A, b = 0x46;
      double white = 0;
      const double cells[4][3] = {{256, 256, 0.55}, {536, 256, 0.55}, {256, 536, 0.55}, {536, 536, 1.0}};
      for (const auto& c : cells)
        white += rounded_cover(x, y, c[0] * kScale, c[1] * kScale, 232 * kScale, 40 * kScale) * c[2];
      white = std::min(white, 1.0);
      // Mixes the green towards white by the covered share: red 30 under a 0.55 cell becomes 30 +
      // 225 × 0.55 = 153.75, stored as 154. The base's coverage goes into alpha alone, so the
      // colour is not premultiplied and edge pixels keep the full green.
      r += (255 - r) * white;
      g += (255 - g) * white;
      b += (255 - b) * white;
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kIconSize + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(r));
      p[1] = static_cast<std::uint8_t>(std::lround(g));
      p[2] = static_cast<std::uint8_t>(std::lround(b));
      p[3] = static_cast<std::uint8_t>(std::lround(base * 255));
    }
  }
  return px;
}

}  // namespace

const std::vector<std::uint8_t>& window_icon() {
  // Drawn on the first call and kept until the program exits, so the returned reference stays
  // valid between calls. The language makes this initialisation happen once even when threads race
  // to it.
  static const std::vector<std::uint8_t> icon = draw_icon();
  return icon;
}

}  // namespace calc_shell

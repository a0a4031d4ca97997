// The own origin, the navigation and opener policies and the page's security policy.
#include "calc_shell/origin.h"

namespace calc_shell {

namespace {

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool has_blank_or_control(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

std::string app_url(std::string_view page) {
  std::string url(kOrigin);
  if (page.empty() || page.front() != '/') url += '/';
  url += page;
  return url;
}

bool is_own_origin(std::string_view uri) {
  if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_link(std::string_view uri) {
  if (uri.empty() || has_blank_or_control(uri)) return false;
  if (starts_with_nocase(uri, "https://")) return uri.size() > 8;
  if (starts_with_nocase(uri, "http://")) return uri.size() > 7;
  if (starts_with_nocase(uri, "mailto:")) return uri.size() > 7;
  return false;
}

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool link_click) {
  if (!new_window && is_own_origin(uri)) return NavigationVerdict::Allow;
  if (link_click && is_external_link(uri)) return NavigationVerdict::OpenExternally;
  return NavigationVerdict::Refuse;
}

std::string_view content_security_policy() {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
         "worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-src 'none'; "
         "form-action 'none'";
}

}  // namespace calc_shell

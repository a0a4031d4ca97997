// The own origin, the navigation and opener policies and the page's security policy.
#include "calc_shell/origin.h"

#include "calc_shell/config.h"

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

std::string content_security_policy_for(std::string_view connect_origin) {
  std::string csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";
  if (!connect_origin.empty()) {
    csp += ' ';
    csp += connect_origin;
  }
  csp += ' ';
  csp += kAiConnectSources;
  csp +=
      "; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-src 'none'; "
      "form-action 'none'";
  return csp;
}

std::string_view content_security_policy() {
  static const std::string csp = content_security_policy_for(report_origin(report_address()));
  return csp;
}

std::string report_origin(std::string_view url) {
  std::string_view rest;
  std::string scheme;
  if (starts_with_nocase(url, "https://")) {
    scheme = "https://";
    rest = url.substr(8);
  } else if (starts_with_nocase(url, "http://")) {
    scheme = "http://";
    rest = url.substr(7);
  } else {
    return {};
  }
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  if (authority.empty() || has_blank_or_control(url)) return {};
  for (char c : authority) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return {};  // user-info ('@'), quotes, ';' and ',' never reach the policy
  }
  std::string host(authority);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (scheme == "http://") {
    std::string name = host;
    if (name.starts_with('[')) {
      name = name.substr(0, name.find(']') + 1);
    } else if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
      name = name.substr(0, colon);
    }
    if (name != "127.0.0.1" && name != "localhost" && name != "[::1]") return {};
  }
  return scheme + host;
}

}  // namespace calc_shell

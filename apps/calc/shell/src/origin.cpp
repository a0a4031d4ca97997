// The own origin, the navigation and opener policies and the page's security policy.
#include "calc_shell/origin.h"

#include <optional>
#include <utility>

#include "calc_shell/config.h"

#include <algorithm>
#include <charconv>
#include <mutex>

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

// The scheme of an https or http URL, written in lower case, and what
// follows it; none for any other scheme.
std::optional<std::pair<std::string, std::string_view>> split_http_scheme(std::string_view url) {
  if (starts_with_nocase(url, "https://")) return std::pair{std::string("https://"), url.substr(8)};
  if (starts_with_nocase(url, "http://")) return std::pair{std::string("http://"), url.substr(7)};
  return std::nullopt;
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

namespace {

std::string policy(std::string_view connect_origin, std::string_view ai_sources) {
  std::string csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";
  if (!connect_origin.empty()) {
    csp += ' ';
    csp += connect_origin;
  }
  csp += ' ';
  csp += ai_sources;
  csp +=
      "; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-src 'none'; "
      "form-action 'none'";
  return csp;
}

// The AI origins of the saved settings, shared by every window of the process.
std::mutex published_mutex;
std::optional<std::vector<std::string>> published;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '.' || c == '-';
}

// localhost, 127.x.y.z or [::1] (the host already in lower case).
bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t at = 0;
  while (at <= host.size()) {
    const std::size_t dot = std::min(host.find('.', at), host.size());
    const std::string_view part = host.substr(at, dot - at);
    if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, is_digit)) return false;
    if (part.size() == 3 && part > "255") return false;
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::string content_security_policy_for(std::string_view connect_origin) {
  return policy(connect_origin, kAiConnectSources);
}

std::string content_security_policy_for(std::string_view connect_origin, std::span<const std::string> ai_origins) {
  std::string sources;
  for (const std::string& o : ai_origins) {
    sources += o;
    sources += ' ';
  }
  sources += kAiLoopbackSources;
  return policy(connect_origin, sources);
}

std::string content_security_policy() {
  static const std::string report = report_origin(report_address());
  const auto origins = published_ai_connect_origins();
  if (!origins) return content_security_policy_for(report);
  return content_security_policy_for(report, *origins);
}

void publish_ai_connect_origins(std::optional<std::vector<std::string>> origins) {
  std::lock_guard lock(published_mutex);
  published = std::move(origins);
}

std::optional<std::vector<std::string>> published_ai_connect_origins() {
  std::lock_guard lock(published_mutex);
  return published;
}

std::expected<std::string, std::string> ai_connect_origin(std::string_view url, bool keyed) {
  const auto split = split_http_scheme(url);
  if (!split) return std::unexpected("only https:// or http:// servers can be allowed");
  const auto& [scheme, rest] = *split;
  if (has_blank_or_control(url)) return std::unexpected("the address holds blanks or control characters");
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos)
    return std::unexpected("the address must not hold a user name or password");
  std::string lower(authority);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // host: a name or IPv4 address, or an IPv6 address in brackets; then an
  // optional port of digits.
  std::string_view host = lower;
  std::string_view port;
  bool has_port = false;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return std::unexpected("the server's address is not valid");
    if (!std::ranges::all_of(host.substr(1, close - 1),
                             [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || c == ':' || c == '.'; }))
      return std::unexpected("the server's address is not valid");
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::unexpected("the server's address is not valid");
    has_port = !after.empty();
    port = has_port ? after.substr(1) : after;
    host = host.substr(0, close + 1);
  } else {
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
      has_port = true;
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.find("..") != std::string_view::npos ||
        !std::ranges::all_of(host, is_host_char))
      return std::unexpected("the server's address is not valid");
  }
  unsigned number = 0;
  if (has_port) {
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || port.size() > 5 || ec != std::errc() || end != port.data() + port.size() || number == 0 ||
        number > 65535)
      return std::unexpected("the server's port is not valid");
  }
  if (scheme == "http://" && keyed && !is_loopback_host(host))
    return std::unexpected("an API key goes over plain http:// only to this machine; use https://");
  std::string origin = scheme;
  origin += host;
  if (has_port) {
    origin += ':';
    origin += std::to_string(number);  // "0080" and "80" name the same port
  }
  return origin;
}

std::string report_origin(std::string_view url) {
  const auto split = split_http_scheme(url);
  if (!split) return {};
  const auto& [scheme, rest] = *split;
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

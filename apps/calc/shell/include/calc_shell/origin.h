// calc_shell::origin: the program's own URL scheme and origin, and the
// policies that keep the web view to them: which navigations the main frame
// may make, which links go to the desktop's opener, the content security
// policy every served page carries.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calc_shell {

inline constexpr std::string_view kScheme = "molvane";
inline constexpr std::string_view kHost = "localhost";
// The origin of every page the program shows.
inline constexpr std::string_view kOrigin = "molvane://localhost";

// The URL of an embedded page ("index.html" -> "molvane://localhost/index.html").
[[nodiscard]] std::string app_url(std::string_view page);

// Whether `uri` lies in the program's own origin: exactly "molvane://localhost"
// followed by nothing, "/", "?" or "#". User information, ports, other hosts
// and letter-case tricks are refused.
[[nodiscard]] bool is_own_origin(std::string_view uri);

// Whether a link may be handed to the desktop's opener: an http, https or
// mailto URI without blanks or control characters.
[[nodiscard]] bool is_external_link(std::string_view uri);

enum class NavigationVerdict { Allow, Refuse, OpenExternally };

// What to do with a navigation of the web view: within the own origin it is
// allowed; a link the user clicked (in the page or asking for a new window)
// to an external link goes to the opener; everything else is refused. New
// windows are never created.
[[nodiscard]] NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool link_click);

// Where the AI assistant may connect before its settings have named any
// server: the two hosted providers' API origins (the settings' default base
// URLs) and servers on this machine (any port) for local models.
inline constexpr std::string_view kAiDefaultOrigins = "https://api.anthropic.com https://api.openai.com";
// Servers on this machine stay reachable whatever the settings name.
inline constexpr std::string_view kAiLoopbackSources = "http://127.0.0.1:* http://localhost:*";
inline constexpr std::string_view kAiConnectSources =
    "https://api.anthropic.com https://api.openai.com http://127.0.0.1:* http://localhost:*";

// The content security policy header value of a served file: scripts
// only from the own origin, no plug-ins, frames or base changes; styles may be
// inline (the page sets element styles), images also from data: and blob:
// URLs; connections only to the own origin, the AI servers the saved settings
// name (the defaults above until they name any) with this machine's servers,
// and, when the build names a problem-report address, to that address's
// origin. Computed per call: a page served after a save gets the new list.
[[nodiscard]] std::string content_security_policy();

// The policy with connections widened to `connect_origin` as well (none when
// empty), with the default AI sources.
[[nodiscard]] std::string content_security_policy_for(std::string_view connect_origin);

// The same with connections to exactly `ai_origins` (already normalised by
// `ai_connect_origin`) and this machine's servers instead of the defaults.
[[nodiscard]] std::string content_security_policy_for(std::string_view connect_origin,
                                                      std::span<const std::string> ai_origins);

// The AI origins the policy of this process's pages allows from now on; none
// gives the defaults. Safe from any thread.
void publish_ai_connect_origins(std::optional<std::vector<std::string>> origins);
[[nodiscard]] std::optional<std::vector<std::string>> published_ai_connect_origins();

// "scheme://host[:port]" of an AI server's base URL, as the policy names it:
// https to any host; plain http to any host only when no key travels with the
// requests (a key goes over plain http only to this machine: localhost,
// 127.x.y.z, [::1]). Refused with its text: another scheme, user-info, an
// empty or malformed host or port, and any character that could end a policy
// source. The text never repeats the address (it may hold a password).
[[nodiscard]] std::expected<std::string, std::string> ai_connect_origin(std::string_view url, bool keyed);

// "scheme://host[:port]" of an https URL, or of an http URL to this machine
// (127.0.0.1, localhost, [::1]); empty for anything else, including a URL
// with user-info or characters that could end a policy source.
[[nodiscard]] std::string report_origin(std::string_view url);

}  // namespace calc_shell

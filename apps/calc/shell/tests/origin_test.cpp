// The own origin, the opener's schemes, navigation verdicts and the page's policy.
#include "calc_shell/origin.h"
#include "calc_shell/config.h"
#include "calc_shell/platform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace calc_shell {
namespace {

TEST(Origin, OnlyTheExactOwnOriginCounts) {
  struct Case {
    std::string_view uri;
    bool own;
  } cases[] = {
      {"molvane://localhost", true},
      {"molvane://localhost/", true},
      {"molvane://localhost/index.html?x=1#y", true},
      {"molvane://localhost?x", true},
      {"molvane://localhost.evil.com/", false},
      {"molvane://localhost:8080/", false},
      {"molvane://localhost@evil.com/", false},
      {"molvane://evil/", false},
      {"https://localhost/", false},
      {"MOLVANE://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_own_origin(c.uri), c.own) << c.uri;
  // A leading slash in the path makes no difference: the result has exactly one slash after the
  // host.
  EXPECT_EQ(app_url("index.html"), "molvane://localhost/index.html");
  EXPECT_EQ(app_url("/index.html"), "molvane://localhost/index.html");
}

TEST(Origin, ExternalLinksAreHttpHttpsAndMailtoOnly) {
  struct Case {
    std::string_view uri;
    bool external;
  } cases[] = {
      {"https://example.com/a", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"ftp://example.com", false},
      {"https://", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"smb://host/share", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_external_link(c.uri), c.external) << c.uri;
}

TEST(Origin, NavigationVerdicts) {
  using V = NavigationVerdict;
  // The own origin may load in place but not in a new window. An external address never loads in
  // the window: with the link flag it goes to the opener, and without it, it is refused even for a
  // new window. A file address is refused even from a link.
  struct Case {
    std::string_view uri;
    bool new_window, link;
    V verdict;
  } cases[] = {
      {"molvane://localhost/index.html", false, false, V::Allow},
      {"molvane://localhost/index.html", false, true, V::Allow},
      {"molvane://localhost/index.html", true, true, V::Refuse},
      {"https://example.com/", false, false, V::Refuse},
      {"https://example.com/", false, true, V::OpenExternally},
      {"https://example.com/", true, true, V::OpenExternally},
      {"https://example.com/", true, false, V::Refuse},
      {"mailto:a@b.c", false, true, V::OpenExternally},
      {"file:///home/u/a.xlsx", false, true, V::Refuse},
      {"about:blank", false, false, V::Refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation_verdict(c.uri, c.new_window, c.link), c.verdict) << c.uri;
}

TEST(Origin, PolicyKeepsScriptsFramesAndPlugInsToTheOwnOrigin) {
  const std::string csp = content_security_policy();
  // The semicolon in each pattern pins the end of the source list, so adding a source after 'self'
  // or 'none' fails the search.
  for (std::string_view d : {"script-src 'self';", "object-src 'none';", "base-uri 'none';", "frame-src 'none';"})
    EXPECT_NE(csp.find(d), std::string_view::npos) << d;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string_view::npos);
  // The search includes the directive's name because style-src does allow 'unsafe-inline'.
  EXPECT_EQ(csp.find("script-src 'self' 'unsafe-inline'"), std::string_view::npos);
}

using Directives = std::map<std::string, std::vector<std::string>>;

// Splits a policy at semicolons and each part at spaces. The first word becomes the key and the
// rest its sources: "img-src 'self' data:" gives img-src with {"'self'", "data:"}.
Directives directives(const std::string& csp) {
  Directives got;
  std::size_t at = 0;
  while (at < csp.size()) {
    std::size_t end = csp.find(';', at);
    // The last directive may lack a semicolon; it then runs to the end of the text.
    if (end == std::string::npos) end = csp.size();
    std::vector<std::string> words;
    std::size_t w = at;
    while (w < end) {
      while (w < end && csp[w] == ' ') ++w;
      std::size_t e = w;
      while (e < end && csp[e] != ' ') ++e;
      // Spaces at the end of a part leave e equal to w, and no empty word is stored.
      if (e > w) words.emplace_back(csp, w, e - w);
      w = e;
    }
    // An empty part, such as the one after a closing semicolon, has no words and so no name to
    // take.
    if (!words.empty()) {
      const std::string name = words.front();
      words.erase(words.begin());
      // Browsers ignore a repeated directive and keep the first, so a second one would have no
      // effect on the page. The map also keeps the first, and the failed insertion is reported
      // here.
      EXPECT_TRUE(got.emplace(name, words).second) << "directive given twice: " << name;
    }
    at = end + 1;
  }
  return got;
}

// Being a map, this compares without regard to the order of directives, but the sources within
// each one must match in order as well.
const Directives kDefaultPolicy = {
    {"default-src", {"'self'"}},
    {"script-src", {"'self'"}},
    {"style-src", {"'self'", "'unsafe-inline'"}},
    {"img-src", {"'self'", "data:", "blob:"}},
    {"font-src", {"'self'", "data:"}},
    {"connect-src",
     {"'self'", "https://api.anthropic.com", "https://api.openai.com", "http://127.0.0.1:*", "http://localhost:*"}},
    {"worker-src", {"'self'", "blob:"}},
    {"object-src", {"'none'"}},
    {"base-uri", {"'none'"}},
    {"frame-src", {"'none'"}},
    {"form-action", {"'none'"}},
};

// Every directive of the policy and its sources, in full: a widened source
// (connections to any http or https server, say) or a directive gone (the
// default) fails here.
TEST(Origin, PolicyHoldsExactlyTheseDirectives) {
  // This holds only while no AI servers are published and no report address is set, as either
  // would change connect-src.
  const std::string csp(content_security_policy());
  EXPECT_EQ(directives(csp), kDefaultPolicy) << csp;
}

// Once the AI settings name their servers, connections go to exactly those
// and this machine's servers: a hosted provider the settings no longer name
// is dropped, and nothing else of the policy moves.
TEST(Origin, PolicyConnectsToExactlyTheNamedAiServers) {
  // The expected order is 'self', then the named servers as given, then the two loopback sources.
  // An empty list still leaves this machine's servers reachable but no hosted one.
  struct Case {
    std::vector<std::string> named;
    std::vector<std::string> connect;
  } cases[] = {
      {{"https://api.anthropic.com", "http://192.168.1.20:11434"},
       {"'self'", "https://api.anthropic.com", "http://192.168.1.20:11434", "http://127.0.0.1:*", "http://localhost:*"}},
      {{"https://llm.example.org:8443"},
       {"'self'", "https://llm.example.org:8443", "http://127.0.0.1:*", "http://localhost:*"}},
      {{}, {"'self'", "http://127.0.0.1:*", "http://localhost:*"}},
  };
  for (const Case& c : cases) {
    // The published list outlives this call: content_security_policy() takes no argument and reads
    // it from shared state.
    publish_ai_connect_origins(c.named);
    const std::string csp = content_security_policy();
    // Only connect-src is replaced in a copy of the default, so the comparison also fails if
    // publishing moves any other directive.
    Directives want = kDefaultPolicy;
    want["connect-src"] = c.connect;
    EXPECT_EQ(directives(csp), want) << csp;
    // The policy without arguments must be the same text as the one built from the report origin
    // and the list passed in.
    EXPECT_EQ(csp, content_security_policy_for(report_origin(report_address()), c.named));
  }
  // nullopt restores the default sources, whereas an empty list would drop the hosted providers.
  // Without this reset, later tests in the same process would see the last published list.
  publish_ai_connect_origins(std::nullopt);
  EXPECT_EQ(directives(content_security_policy()), kDefaultPolicy);
}

// A report address widens connections to its origin alone; anything that is
// not https (or http to this machine) or that could smuggle a source into the
// policy widens nothing.
TEST(Origin, ReportAddressWidensConnectionsToItsOriginOnly) {
  struct Case {
    std::string_view url, origin;
  } cases[] = {
      {"https://reports.example.org/new?x=1", "https://reports.example.org"},
      {"HTTPS://Reports.Example.org:8443", "https://reports.example.org:8443"},
      {"http://127.0.0.1:8123/r", "http://127.0.0.1:8123"},
      {"http://localhost/r", "http://localhost"},
      {"http://[::1]:9/r", "http://[::1]:9"},
      {"http://example.org/r", ""},
      {"http://127.0.0.1.example.org/r", ""},
      {"https://user:pw@reports.example.org/", ""},
      {"https://a.example.org; script-src *", ""},
      {"https://a.example.org'/", ""},
      {"https:///path", ""},
      {"ftp://example.org/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(report_origin(c.url), c.origin) << c.url;
  EXPECT_EQ(content_security_policy(),
            content_security_policy_for(report_origin(report_address())));
  const std::string ai(kAiConnectSources);
  // The semicolons on both sides pin the whole directive: with no report origin, nothing stands
  // between 'self' and the AI sources.
  EXPECT_NE(content_security_policy_for("").find("; connect-src 'self' " + ai + "; "), std::string::npos);
  const std::string wide = content_security_policy_for("https://reports.example.org");
  EXPECT_NE(wide.find("; connect-src 'self' https://reports.example.org " + ai + "; "), std::string::npos)
      << wide;
  // The position is the same in both policies, so the added origin has shifted nothing ahead of
  // script-src.
  EXPECT_EQ(wide.find("script-src 'self';"), content_security_policy().find("script-src 'self';"));
}

TEST(Config, ReportAddressIsEmptyByDefaultAndReachesThePageFrozen) {
  EXPECT_EQ(report_address(), "");
  // With no address there is no script at all, so the page's property is left undefined, not set
  // to an empty string.
  EXPECT_EQ(report_address_script(""), "");
  // The quote inside the address must come out escaped, or it would end the string literal and the
  // rest would run as script.
  EXPECT_EQ(report_address_script("https://r.example.org/a\"b"),
            "Object.defineProperty(window, \"__MOLVANE_REPORT_URL__\", { value: "
            "\"https://r.example.org/a\\\"b\", "
            "writable: false, configurable: false });");
}

// Each letter becomes a set of its two cases, while digits and dots stay as they are: 7z gives
// *.7[zZ]. A star in the extension is put in brackets so that it matches only itself and is no
// wildcard.
TEST(FileDialog, FilterPatternsMatchEitherCase) {
  struct Case {
    std::string_view extension, pattern;
  } cases[] = {
      {"xlsx", "*.[xX][lL][sS][xX]"},
      {"CSV", "*.[cC][sS][vV]"},
      {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {"a*b", "*.[aA][*][bB]"},
      {"7z", "*.7[zZ]"},
      {"", "*."},
  };
  for (const Case& c : cases) EXPECT_EQ(any_case_pattern(c.extension), c.pattern) << c.extension;
}

}  // namespace
}  // namespace calc_shell

// The connector commands against real peers on loopback: lighttpd with
// WebDAV and Basic authentication for every operation, and the canned
// server for redirects (slow ones against the one deadline), statuses, ETags
// and stalled bodies; the answer of another origin refused.
#include "app_common/connector/commands.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app_common/connector/webdav.h"
#include "codec/base64.h"
#include "codec/json.h"
#include "peer.h"

namespace app_common::connector {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
using K = ConnectorErrorKind;

ConnectorTarget target_of(std::string base, std::string root = "", ConnectorAuth auth = BasicAuth{"alice", {"s3cret"}}) {
  return ConnectorTarget{std::move(base), std::move(root), std::move(auth), true};
}

std::vector<std::string> names(const std::vector<ConnectorEntry>& entries) {
  std::vector<std::string> out;
  for (const ConnectorEntry& e : entries) out.push_back(e.name);
  std::ranges::sort(out);
  return out;
}

class Lighttpd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::clear_proxies(); }
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << "lighttpd did not start";
    std::filesystem::create_directories(server_.root() / "Team Share" / "sub");
    write_file(server_.root() / "Team Share" / "Q1 plan.xlsx", "abc");
    write_file(server_.root() / "Team Share" / "sub" / "x&y.csv", "0123456789");
  }
  ConnectorTarget target(std::string root = "/Team Share") const { return target_of(server_.url(), std::move(root)); }

  testing::Lighttpd server_;
  TempDir data_;
  ConnectorState state_{data_.path(), nullptr};
};

TEST_F(Lighttpd, ListStatAndRead) {
  for (const char* root_path : {"/", "", "."}) {
    auto root = connector_list(state_, target(), root_path);
    ASSERT_TRUE(root) << root.error().message;
    EXPECT_EQ(names(*root), (std::vector<std::string>{"Q1 plan.xlsx", "sub"}));
  }
  auto sub = connector_list(state_, target(), "sub");
  ASSERT_TRUE(sub) << sub.error().message;
  ASSERT_EQ(sub->size(), 1u);
  EXPECT_EQ((*sub)[0].path, "/sub/x&y.csv");
  EXPECT_EQ((*sub)[0].size, 10.0);
  EXPECT_TRUE((*sub)[0].modified && (*sub)[0].etag);

  std::filesystem::create_directory(server_.root() / "Team Share" / "empty");
  auto empty = connector_list(state_, target(), "/empty/");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto file = connector_stat(state_, target(), "Q1 plan.xlsx");
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->name, "Q1 plan.xlsx");
  EXPECT_EQ(file->kind, EntryKind::File);
  EXPECT_EQ(file->size, 3.0);
  auto folder = connector_stat(state_, target(), "/sub");
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(folder->kind, EntryKind::Folder);
  EXPECT_EQ(folder->size, std::nullopt);
  auto missing = connector_stat(state_, target(), "/nope.xlsx");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, K::NotFound);

  auto read = connector_read(state_, target(), "/sub/x&y.csv");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), "0123456789");
  EXPECT_TRUE(codec::json::write(*read)->starts_with(R"({"bytesBase64":"MDEyMzQ1Njc4OQ==","etag":)"));
}

TEST_F(Lighttpd, WriteWithConditions) {
  auto created = connector_write(state_, target(), "/new file.bin", codec::base64::encode(std::string_view("v1")),
                                 std::nullopt, true);
  ASSERT_TRUE(created) << created.error().message;
  ASSERT_TRUE(*created);
  EXPECT_EQ(read_file(server_.root() / "Team Share" / "new file.bin"), "v1");

  auto again = connector_write(state_, target(), "/new file.bin", "djI=", std::nullopt, true);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (ConnectorError{K::Conflict, "PUT failed: HTTP 412", 412}));

  auto stale = connector_write(state_, target(), "/new file.bin", "djI=", std::string("\"stale\""), false);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().status, 412);

  auto matched = connector_write(state_, target(), "/new file.bin", "djI=", **created, false);
  ASSERT_TRUE(matched) << matched.error().message;
  EXPECT_EQ(read_file(server_.root() / "Team Share" / "new file.bin"), "v2");

  auto empty = connector_write(state_, target(), "/empty.bin", "", std::nullopt, false);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(read_file(server_.root() / "Team Share" / "empty.bin"), "");

  auto bad = connector_write(state_, target(), "/x.bin", "ab$=", std::nullopt, false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, K::Invalid);
  EXPECT_TRUE(bad.error().message.starts_with("invalid base64: ")) << bad.error().message;
  EXPECT_FALSE(std::filesystem::exists(server_.root() / "Team Share" / "x.bin"));

  auto unsafe = connector_write(state_, target(), "/x.bin", "", std::string("\"a\"\r\nX-Evil: 1"), false);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().kind, K::Invalid);
  EXPECT_FALSE(std::filesystem::exists(server_.root() / "Team Share" / "x.bin"));
}

TEST_F(Lighttpd, FoldersDeleteAndRename) {
  ASSERT_TRUE(connector_mkdir(state_, target(), "/Reports"));
  EXPECT_TRUE(std::filesystem::is_directory(server_.root() / "Team Share" / "Reports"));
  auto twice = connector_mkdir(state_, target(), "Reports/");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), (ConnectorError{K::Conflict, "a file or folder with this name already exists", 405}));

  write_file(server_.root() / "Team Share" / "Reports" / "a.xlsx", "a");
  write_file(server_.root() / "Team Share" / "b.xlsx", "b");
  auto blocked = connector_rename(state_, target(), "/b.xlsx", "/Reports/a.xlsx", false);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind, K::Conflict);
  EXPECT_EQ(blocked.error().message, "MOVE failed: HTTP 412");
  ASSERT_TRUE(connector_rename(state_, target(), "/b.xlsx", "/Reports/a.xlsx", true));
  EXPECT_EQ(read_file(server_.root() / "Team Share" / "Reports" / "a.xlsx"), "b");
  ASSERT_TRUE(connector_rename(state_, target(), "/Reports/a.xlsx", "/Reports/c d.xlsx", false));
  EXPECT_TRUE(std::filesystem::exists(server_.root() / "Team Share" / "Reports" / "c d.xlsx"));

  ASSERT_TRUE(connector_delete(state_, target(), "/Reports/c d.xlsx"));
  ASSERT_TRUE(connector_delete(state_, target(), "/Reports"));
  EXPECT_FALSE(std::filesystem::exists(server_.root() / "Team Share" / "Reports"));
  auto gone = connector_delete(state_, target(), "/Reports");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, K::NotFound);
  for (const char* root : {"/", "", "./"}) {
    auto refused = connector_delete(state_, target(), root);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (ConnectorError{K::Invalid, "the root folder cannot be deleted", std::nullopt}));
  }
}

TEST_F(Lighttpd, TargetsAndPathsAreCheckedFirst) {
  auto wrong = connector_list(state_, target_of(server_.url(), "/Team Share", BasicAuth{"alice", {"wrong"}}), "/");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), (ConnectorError{K::Auth, "PROPFIND failed: HTTP 401", 401}));
  auto none = connector_read(state_, target_of(server_.url(), "", NoAuth{}), "/Team Share/Q1 plan.xlsx");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, K::Auth);

  ConnectorTarget plain = target();
  plain.allowHttp = false;
  auto insecure = connector_list(state_, plain, "/../bad");
  ASSERT_FALSE(insecure);
  EXPECT_EQ(insecure.error().kind, K::Insecure);
  auto path = connector_list(state_, target(), "/a/../b");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().message, R"(invalid path "/a/../b")");
  auto token = connector_list(state_, target_of(server_.url(), "", BearerAuth{{"abc\r\nX: y"}}), "/");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().kind, K::Invalid);
  EXPECT_EQ(token.error().message.find("abc"), std::string::npos);
}

// An answer that comes from outside the connection's origin is refused
// whatever its status, so nothing of another server reaches the caller.
TEST_F(Lighttpd, AnswersFromAnotherOriginAreRefused) {
  testing::Lighttpd other;
  ASSERT_TRUE(other.ok()) << "the second lighttpd did not start";
  write_file(other.root() / "f.txt", "elsewhere");
  write_file(server_.root() / "f.txt", "here");
  auto http = HttpClient::make();
  ASSERT_TRUE(http);
  auto client = WebDavClient::make(*http, target(""));
  ASSERT_TRUE(client) << client.error().message;
  auto own = client->send(client->request("GET", server_.url() + "/f.txt"), "GET");
  ASSERT_TRUE(own) << own.error().message;
  EXPECT_EQ(own->body, "here");
  auto foreign = client->send(client->request("GET", other.url() + "/f.txt"), "GET");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), (ConnectorError{K::Insecure, "the server redirected to another host", std::nullopt}));
}

class Canned : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::clear_proxies(); }
  void SetUp() override { ASSERT_TRUE(server_.ok()) << "the canned server did not start"; }
  ConnectorTarget target(std::string root) const { return target_of(server_.url(), std::move(root)); }
  codec::json::Value log() const {
    auto client = HttpClient::make();
    auto r = (*client)->perform(HttpRequest{"GET", server_.url() + "/__log", {}, {}, std::nullopt, 1 << 20});
    return *codec::json::parse(r->body);
  }

  testing::CannedServer server_;
  TempDir data_;
  ConnectorState state_{data_.path(), nullptr, HttpClient::Options{std::chrono::milliseconds(2000),
                                                                   std::chrono::milliseconds(1500)}};
};

TEST_F(Canned, RedirectsWithinTheOriginOnly) {
  auto four = connector_read(state_, target("/chain/4"), "/f.xlsx");
  ASSERT_TRUE(four) << four.error().message;
  EXPECT_EQ(std::string(four->bytes.begin(), four->bytes.end()), "done");
  EXPECT_EQ(four->etag, "\"chained\"");
  // The answer of a followed redirect names the address it came from, which
  // lies outside the connection's root.
  auto moved = connector_stat(state_, target("/chain/1"), "/f.xlsx");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind, K::NotFound);

  const std::pair<std::string, std::string> refused[] = {
      {"/chain/5", "PROPFIND: the server redirected to another host or to plain HTTP (HTTP 302)"},
      {"/other-port/" + std::to_string(testing::free_port()),
       "PROPFIND: the server redirected to another host or to plain HTTP (HTTP 302)"},
      {"/other-host", "PROPFIND: the server redirected to another host or to plain HTTP (HTTP 301)"},
      {"/no-location", "PROPFIND: the server redirected to another host or to plain HTTP (HTTP 302)"},
  };
  for (const auto& [root, message] : refused) {
    auto r = connector_stat(state_, target(root), "/f.xlsx");
    ASSERT_FALSE(r) << root;
    EXPECT_EQ(r.error(), (ConnectorError{K::Insecure, message, std::nullopt})) << root;
  }
  // An upper-case host is the same origin.
  ConnectorTarget upper = target("/chain/2");
  upper.baseUrl = "http://LOCALHOST:" + std::to_string(server_.port());
  auto read = connector_read(state_, upper, "/x");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), "done");
}

TEST_F(Canned, StatusesMapToKinds) {
  const std::tuple<int, K> cases[] = {{401, K::Auth},     {403, K::Forbidden}, {404, K::NotFound}, {405, K::Http},
                                      {409, K::Conflict}, {410, K::NotFound},  {412, K::Conflict}, {500, K::Http},
                                      {400, K::Http}};
  for (const auto& [status, kind] : cases) {
    const std::string root = "/status/" + std::to_string(status);
    auto r = connector_list(state_, target(root), "/");
    ASSERT_FALSE(r) << status;
    EXPECT_EQ(r.error(), (ConnectorError{kind, "PROPFIND failed: HTTP " + std::to_string(status),
                                         static_cast<std::uint16_t>(status)}));
    auto d = connector_delete(state_, target(root), "/x");
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "DELETE failed: HTTP " + std::to_string(status));
  }
  auto mkcol = connector_mkdir(state_, target("/status/405"), "/x");
  ASSERT_FALSE(mkcol);
  EXPECT_EQ(mkcol.error(), (ConnectorError{K::Conflict, "a file or folder with this name already exists", 405}));
  for (int ok : {200, 204, 207}) {
    EXPECT_TRUE(connector_mkdir(state_, target("/status/" + std::to_string(ok)), "/x")) << ok;
  }
  auto reply = connector_list(state_, target("/status/207"), "/");
  ASSERT_TRUE(reply) << reply.error().message;  // "status body" is text without markup
  EXPECT_TRUE(reply->empty());
}

TEST_F(Canned, EtagsAsTheServerSentThem) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"odd", std::nullopt}, {"control", std::nullopt}, {"empty", ""}, {"weak", "W/\"w1\""}};
  for (const auto& [kind, etag] : cases) {
    auto r = connector_read(state_, target(std::string("/etag/") + kind), "");
    ASSERT_TRUE(r) << kind << ": " << r.error().message;
    EXPECT_EQ(r->etag, etag) << kind;
  }
  auto no_tag = connector_read(state_, target("/status/200"), "/x");
  ASSERT_TRUE(no_tag);
  EXPECT_EQ(no_tag->etag, std::nullopt);

  auto from_stat = connector_write(state_, target("/noetag"), "/f", "", std::nullopt, false);
  ASSERT_TRUE(from_stat) << from_stat.error().message;
  EXPECT_EQ(*from_stat, "\"from-stat\"");
  auto lost = connector_write(state_, target("/noetag-fail"), "/f", "", std::nullopt, false);
  ASSERT_TRUE(lost) << lost.error().message;
  EXPECT_EQ(*lost, std::nullopt);
}

TEST_F(Canned, RequestsCarryExactlyWhatTheyShould) {
  ASSERT_TRUE(connector_list(state_, target("/dav"), "/a b"));
  ASSERT_TRUE(connector_write(state_, target("/dav"), "/f.xlsx", "YWJj", std::string("\"e1\""), true));
  ASSERT_TRUE(connector_rename(state_, target("/dav"), "/f.xlsx", "/g h.xlsx", false));
  ASSERT_TRUE(connector_rename(state_, target("/dav"), "/f.xlsx", "/g.xlsx", true));
  const auto requests = log().as_array();
  ASSERT_GE(requests.size(), 4u);
  auto header = [](const codec::json::Value& r, const char* name) -> std::string {
    const auto* v = r.find("headers")->find(name);
    return v ? v->as_string() : "<none>";
  };
  const auto& propfind = requests[0];
  EXPECT_EQ(propfind.find("method")->as_string(), "PROPFIND");
  EXPECT_EQ(propfind.find("path")->as_string(), "/dav/a%20b/");
  EXPECT_EQ(header(propfind, "Depth"), "1");
  EXPECT_EQ(header(propfind, "Content-Type"), "application/xml; charset=utf-8");
  EXPECT_EQ(header(propfind, "User-Agent"), "Molvane/3.14159.0");
  EXPECT_EQ(header(propfind, "Authorization"), "Basic YWxpY2U6czNjcmV0");
  EXPECT_EQ(header(propfind, "Accept-Encoding"), "<none>");
  EXPECT_EQ(propfind.find("body")->as_string(), kPropfindBody);
  EXPECT_EQ(kPropfindBody.size(), 182u);
  const auto& put = requests[1];
  EXPECT_EQ(put.find("method")->as_string(), "PUT");
  EXPECT_EQ(header(put, "If-Match"), "\"e1\"");
  EXPECT_EQ(header(put, "If-None-Match"), "*");
  EXPECT_EQ(header(put, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(put.find("body")->as_string(), "abc");
  const auto& move = requests[requests.size() - 2];
  EXPECT_EQ(move.find("method")->as_string(), "MOVE");
  EXPECT_EQ(header(move, "Destination"), server_.url() + "/dav/g%20h.xlsx");
  EXPECT_EQ(header(move, "Overwrite"), "F");
  EXPECT_EQ(header(requests.back(), "Overwrite"), "T");
}

TEST_F(Canned, TransportFailuresAreNetworkErrors) {
  auto stalled = connector_read(state_, target("/stall/4"), "");
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, K::Network);
  EXPECT_EQ(stalled.error().status, std::nullopt);

  auto refused = connector_list(state_, target_of("http://127.0.0.1:" + std::to_string(testing::free_port())), "/");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, K::Network);
  EXPECT_FALSE(refused.error().message.empty());

  auto client = HttpClient::make();
  ASSERT_TRUE(client);
  HttpRequest big{"GET", server_.url() + "/big/5000", {}, {}, std::nullopt, 4096};
  auto capped = (*client)->perform(big);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error(), (ConnectorError{K::Network, "the server's answer is larger than 4096 bytes", std::nullopt}));
  big.body_limit = 5000;
  EXPECT_TRUE((*client)->perform(big));

  // Only http and https are spoken.
  HttpRequest file{"GET", "file:///etc/passwd", {}, {}, std::nullopt, 4096};
  auto other = (*client)->perform(file);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, K::Network);
}

// A body announced past the limit is refused at its header: a server that
// announces 2 GiB (or more than any size) and then stalls is answered at
// once, not at the time-out; a multistatus that is not well-formed is an
// error, never a listing.
TEST_F(Canned, HostileAnswersAreRefusedAtOnce) {
  for (const char* root : {"/huge/2147483648/30", "/huge/99999999999999999999999999/30"}) {
    auto huge = connector_read(state_, target(root), "");
    ASSERT_FALSE(huge) << root;
    EXPECT_EQ(huge.error(), (ConnectorError{K::Network, "the server's answer is larger than 536870912 bytes", std::nullopt}))
        << root;
  }
  auto bad = connector_list(state_, target("/badxml"), "/");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, K::Invalid) << bad.error().message;
  EXPECT_TRUE(bad.error().message.starts_with("bad PROPFIND reply: ")) << bad.error().message;
}

// The total time-out holds for the whole request: a chain of redirects
// whose every hop answers well within it still ends when the sum does not.
TEST_F(Canned, OneDeadlineForTheWholeRedirectChain) {
  auto client = HttpClient::make({std::chrono::milliseconds(2000), std::chrono::milliseconds(1500)});
  ASSERT_TRUE(client);
  auto quick = (*client)->perform(HttpRequest{"GET", server_.url() + "/slow/1/0.3/x", {}, {}, std::nullopt, 1 << 20});
  ASSERT_TRUE(quick) << quick.error().message;
  EXPECT_EQ(quick->body, "done");
  // Four hops of 0.6 s each: every one within 1.5 s, all of them not.
  auto slow = (*client)->perform(HttpRequest{"GET", server_.url() + "/slow/3/0.6/x", {}, {}, std::nullopt, 1 << 20});
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, K::Network);
  EXPECT_EQ(slow.error().status, std::nullopt);
}

TEST(Tls, UntrustedCertificatesAreRefused) {
  testing::clear_proxies();
  TempDir dir;
  const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  testing::CannedServer server({cert, key});
  ASSERT_TRUE(server.ok());
  TempDir data;
  ConnectorState state(data.path(), nullptr);
  const ConnectorTarget target{"https://127.0.0.1:" + std::to_string(server.port()), "/dav",
                               ConnectorAuth(BasicAuth{"alice", {"s3cret"}}), false};
  auto r = connector_list(state, target, "/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::Network);
  EXPECT_NE(r.error().message.find("certificate"), std::string::npos) << r.error().message;
  EXPECT_EQ(r.error().message.find("s3cret"), std::string::npos);
}

TEST(SameOrigin, Table) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"https://host/a", "https://HOST:443/b", true},   {"http://host", "http://host:80/", true},
      {"https://host", "http://host", false},           {"https://host:8443", "https://host", false},
      {"https://a.example", "https://b.example", false}, {"not a url", "https://host", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(same_origin(a, b), same) << a << " " << b;
}

}  // namespace
}  // namespace app_common::connector

// The connector commands through the invoke channel: rejections as the
// connector error object, the connection store and the secrets on the
// registered state, checks made before any request, and one round trip of
// every WebDAV command against lighttpd on loopback.
#include "calc_shell/connectors.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "app_common/connector/state.h"
#include "command_app.h"
#include "connector/peer.h"

namespace calc_shell {
namespace {

namespace connector = app_common::connector;

// Secrets kept in memory, standing in for the desktop keyring.
class MemorySecrets final : public connector::SecretStore {
 public:
  // The id is checked before the lock is taken, and a refused id comes back as that check's error.
  // An id with no secret is a success holding an empty optional, which the round-trip test sees as
  // {"ok":null}, not as an error.
  connector::Result<std::optional<std::string>> get(std::string_view id) const override {
    if (auto ok = connector::check_secret_id(id); !ok) return std::unexpected(ok.error());
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(std::string(id));
    if (it == secrets_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  connector::Result<void> set(std::string_view id, std::string_view secret) const override {
    if (auto ok = connector::check_secret_id(id); !ok) return ok;
    std::lock_guard lock(mutex_);
    // Assigning through the index adds a new id or overwrites the secret already held for it.
    secrets_[std::string(id)] = std::string(secret);
    return {};
  }
  connector::Result<void> delete_(std::string_view id) const override {
    if (auto ok = connector::check_secret_id(id); !ok) return ok;
    std::lock_guard lock(mutex_);
    // Erasing an absent key does nothing, so deleting twice succeeds both times. The round-trip
    // test has a step for exactly this.
    secrets_.erase(std::string(id));
    return {};
  }

 private:
  // The overrides are const, so the lock and the map must be mutable for set and delete_ to change
  // anything.
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> secrets_;
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own directory
// and an empty secret map, and nothing saved by one test can be loaded by another.
struct ConnectorsFixture : ::testing::Test, testing::CommandApp {
  // Runs once, before the first SetUp of this suite, so the proxies are cleared before any
  // connector state is built.
  static void SetUpTestSuite() { app_common::testing::clear_proxies(); }
  void SetUp() override {
    build([this](Builder& b) {
      b.manage(std::make_shared<connector::ConnectorState>(data_.path(), std::make_shared<MemorySecrets>()));
    });
  }
  app_common::testing::TempDir data_;
};

TEST(ConnectorsWithoutState, EveryCommandRejectsWithAStorageError) {
  testing::CommandApp bare;
  // Nothing is managed here, so the commands run without a ConnectorState to find.
  bare.build([](Builder&) {});
  EXPECT_EQ(bare.call("connector_store_load"),
            R"({"err":{"kind":"storage","message":"the connector store is not ready","status":null}})");
  // The target and path are well formed, which leaves the absent state as the only reason to
  // reject. The reply must be the same storage error as for the store command, not one about the
  // network.
  EXPECT_EQ(bare.call("connector_list", R"({"target":{"baseUrl":"https://dav.example","auth":{"kind":"none"}},"path":"/"})"),
            R"({"err":{"kind":"storage","message":"the connector store is not ready","status":null}})");
}

TEST_F(ConnectorsFixture, StoreAndSecretsRoundTrip) {
  // The steps share one app and depend on their order: each load or get shows what the steps
  // before it left. The saved text goes in with "version" first and a password, and comes back
  // with "connections" first, "auth" before "id" and no password. Saving the text null makes the
  // next load answer null, as on a new store.
  struct Step {
    std::string_view cmd, args, reply;
  } steps[] = {
      {"connector_store_load", "{}", R"({"ok":null})"},
      // Secrets never reach the stored text.
      {"connector_store_save",
       R"({"json":"{\"version\":1,\"connections\":[{\"id\":\"c-1\",\"auth\":{\"kind\":\"basic\",\"username\":\"u\",\"password\":\"pw\"}}]}"})",
       R"({"ok":null})"},
      {"connector_store_load", "{}",
       R"({"ok":"{\"connections\":[{\"auth\":{\"kind\":\"basic\",\"username\":\"u\"},\"id\":\"c-1\"}],\"version\":1}"})"},
      {"connector_store_save", R"({"json":"{not json"})", ""},
      {"connector_secret_get", R"({"id":"c-1"})", R"({"ok":null})"},
      {"connector_secret_set", R"({"id":"c-1","secret":"hunter2"})", R"({"ok":null})"},
      {"connector_secret_get", R"({"id":"c-1"})", R"({"ok":"hunter2"})"},
      {"connector_secret_delete", R"({"id":"c-1"})", R"({"ok":null})"},
      {"connector_secret_delete", R"({"id":"c-1"})", R"({"ok":null})"},
      {"connector_secret_get", R"({"id":"c-1"})", R"({"ok":null})"},
      {"connector_store_save", R"({"json":"null"})", R"({"ok":null})"},
      {"connector_store_load", "{}", R"({"ok":null})"},
  };
  for (const Step& s : steps) {
    const std::string reply = call(s.cmd, s.args);
    // An empty reply marks the step whose error text ends in details of the parse failure. Only
    // the fixed start of that message is compared, while the other steps must match in full.
    if (s.reply.empty())
      EXPECT_TRUE(reply.starts_with(R"({"err":{"kind":"invalid","message":"invalid records: )")) << reply;
    else
      EXPECT_EQ(reply, s.reply) << s.cmd << " " << s.args;
  }
}

// Every one of these is refused before a request is made: the addresses
// name no server that answers.
TEST_F(ConnectorsFixture, BadInputIsRefusedBeforeTheNetwork) {
  // The two targets differ only in their scheme. Neither sets allowHttp, so the plain http one
  // must be refused as insecure before its path matters.
  const std::string https = R"({"baseUrl":"https://dav.invalid","auth":{"kind":"none"}})";
  const std::string http = R"({"baseUrl":"http://dav.invalid","auth":{"kind":"none"}})";
  // These are owning strings because most args are joined at run time; a string_view would dangle
  // once the joined temporary was gone. In the raw literals the escapes belong to JSON: "a\\b" is
  // the path a\b, and the token "a\nb" holds a real line break.
  struct Case {
    std::string cmd, args, kind;
  } cases[] = {
      {"connector_list", R"({"target":)" + http + R"(,"path":"/"})", "insecure"},
      {"connector_list", R"({"target":)" + https + R"(,"path":"/a/../b"})", "invalid"},
      {"connector_read", R"({"target":{"baseUrl":"ftp://h","auth":{"kind":"none"}},"path":"/"})", "invalid"},
      {"connector_read", R"({"target":{"baseUrl":"https://u:p@h","auth":{"kind":"none"}},"path":"/"})", "invalid"},
      {"connector_write", R"({"target":)" + https + R"(,"path":"/a.xlsx","bytesBase64":"!!"})", "invalid"},
      {"connector_rename", R"({"target":)" + https + R"(,"from":"/a","to":"/../b"})", "invalid"},
      {"connector_mkdir", R"({"target":)" + https + R"(,"path":"a\\b"})", "invalid"},
      {"connector_secret_set", R"({"id":"bad id","secret":"s"})", "invalid"},
      {"connector_stat",
       R"({"target":{"baseUrl":"https://dav.invalid","auth":{"kind":"bearer","token":"a\nb"}},"path":"/"})",
       "invalid"},
  };
  for (const Case& c : cases) {
    const std::string reply = call(c.cmd, c.args);
    // Only the kind is compared, so the wording of a message may change. The closing quote is part
    // of the prefix, so a longer kind that merely begins the same way does not match. The search
    // after it looks for a backslash and an n, the form a line break takes inside JSON text.
    EXPECT_TRUE(reply.starts_with(R"({"err":{"kind":")" + c.kind + "\"")) << c.cmd << " " << c.args << " → " << reply;
    // A secret never comes back in a message.
    EXPECT_EQ(reply.find("a\\nb"), std::string::npos) << reply;
  }
}

TEST_F(ConnectorsFixture, EveryWebDavCommandAgainstLighttpd) {
  app_common::testing::Lighttpd server;
  // A fatal check, because every later step needs the server's address.
  ASSERT_TRUE(server.ok()) << "lighttpd did not start";
  // The three bytes written here return below as "size":3 in the listing and as YWJj, the base64
  // of abc, in the read.
  app_common::testing::write_file(server.root() / "Book.xlsx", "abc");
  // Without allowHttp a plain http address is refused as insecure, as the test above shows, and no
  // request would be made.
  const std::string target = R"({"baseUrl":")" + server.url() +
                             R"(","allowHttp":true,"auth":{"kind":"basic","username":"alice","password":"s3cret"}})";
  // Same user and address with another password, so an auth error can only come from the
  // credentials.
  const std::string wrong = R"({"baseUrl":")" + server.url() +
                            R"(","allowHttp":true,"auth":{"kind":"basic","username":"alice","password":"nope"}})";

  EXPECT_TRUE(call("connector_list", R"({"target":)" + wrong + R"(,"path":"/"})")
                  .starts_with(R"({"err":{"kind":"auth",)"));
  // The entry is searched for inside the reply, which leaves the fields after the size and any
  // other entries open.
  const std::string listed = call("connector_list", R"({"target":)" + target + R"(,"path":"/"})");
  EXPECT_NE(listed.find(R"("name":"Book.xlsx","path":"/Book.xlsx","kind":"file","size":3)"), std::string::npos)
      << listed;
  // The prefix stops at the etag because its value is the server's choice.
  const std::string read = call("connector_read", R"({"target":)" + target + R"(,"path":"/Book.xlsx"})");
  EXPECT_TRUE(read.starts_with(R"({"ok":{"bytesBase64":"YWJj","etag":)")) << read;

  // The steps from here on form a chain: the folder must exist before the write into it, the write
  // before the rename, and the rename before the stat of the new name.
  EXPECT_EQ(call("connector_mkdir", R"({"target":)" + target + R"(,"path":"/Reports"})"), R"({"ok":null})");
  // eHl6 is the base64 of xyz, three bytes that are checked on disk and again as the size after
  // the rename.
  const std::string written =
      call("connector_write", R"({"target":)" + target + R"(,"path":"/Reports/New.xlsx","bytesBase64":"eHl6"})");
  EXPECT_TRUE(written.starts_with(R"({"ok":)")) << written;
  // A second create-only write is a conflict and leaves the file alone.
  EXPECT_TRUE(call("connector_write", R"({"target":)" + target +
                                          R"(,"path":"/Reports/New.xlsx","bytesBase64":"AAAA","ifNoneMatch":true})")
                  .starts_with(R"({"err":{"kind":"conflict",)"));
  // Read straight from the server's directory, not through the connector. AAAA decodes to three
  // zero bytes, so an overwrite would show here even though the length is the same.
  EXPECT_EQ(app_common::testing::read_file(server.root() / "Reports" / "New.xlsx"), "xyz");
  EXPECT_EQ(call("connector_rename", R"({"target":)" + target + R"(,"from":"/Reports/New.xlsx","to":"/Reports/Old.xlsx"})"),
            R"({"ok":null})");
  // The size is still 3 under the new name, so the content moved along with it.
  const std::string stat = call("connector_stat", R"({"target":)" + target + R"(,"path":"/Reports/Old.xlsx"})");
  EXPECT_TRUE(stat.starts_with(R"({"ok":{"name":"Old.xlsx","path":"/Reports/Old.xlsx","kind":"file","size":3)"))
      << stat;
  // The folder still holds Old.xlsx, so this delete has to remove a folder together with its
  // contents. The disk is checked first, then the same path through the connector, which must
  // answer notFound.
  EXPECT_EQ(call("connector_delete", R"({"target":)" + target + R"(,"path":"/Reports"})"), R"({"ok":null})");
  EXPECT_FALSE(std::filesystem::exists(server.root() / "Reports"));
  EXPECT_TRUE(call("connector_stat", R"({"target":)" + target + R"(,"path":"/Reports"})")
                  .starts_with(R"({"err":{"kind":"notFound",)"));
}

}  // namespace
}  // namespace calc_shell

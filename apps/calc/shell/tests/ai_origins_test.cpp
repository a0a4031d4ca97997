// The AI servers the settings name: each address normalised or refused, the
// stored list, the command's arguments and answers, and the page policy that
// follows a save.
#include "calc_shell/ai_origins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "calc_shell/origin.h"
#include "command_app.h"
#include "support/temp_dir.h"

namespace calc_shell {
namespace {

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The published list is the process's: every test leaves the defaults behind.
struct AiOriginStoreTest : ::testing::Test {
  void TearDown() override { publish_ai_connect_origins(std::nullopt); }
};

TEST(AiConnectOrigin, NormalisesOrRefusesEachAddress) {
  struct Case {
    std::string_view url;
    bool keyed;
    std::string_view origin;  // empty: refused with `error`
    std::string_view error = "";
  } cases[] = {
      {"https://api.anthropic.com", true, "https://api.anthropic.com"},
      {"HTTPS://LLM.Example.org:8443/v1/", true, "https://llm.example.org:8443"},
      {"https://llm.example.org:0443", true, "https://llm.example.org:443"},
      {"https://llm.example.org?x#y", true, "https://llm.example.org"},
      {"https://[2001:DB8::1]:9000/v1", true, "https://[2001:db8::1]:9000"},
      // Plain http to another machine only without a key; to this machine always.
      {"http://192.168.1.20:11434/v1", false, "http://192.168.1.20:11434"},
      {"http://gpu-box.lan:8000", false, "http://gpu-box.lan:8000"},
      {"http://192.168.1.20:11434/v1", true, "",
       "an API key goes over plain http:// only to this machine; use https://"},
      {"http://127.0.0.1.example.org/v1", true, "",
       "an API key goes over plain http:// only to this machine; use https://"},
      {"http://localhost:11434/v1", true, "http://localhost:11434"},
      {"http://127.0.0.2:8080", true, "http://127.0.0.2:8080"},
      {"http://[::1]:8080", true, "http://[::1]:8080"},
      {"http://127.0.0.300", true, "", "an API key goes over plain http:// only to this machine; use https://"},
      // Nothing that could end a policy source or smuggle a password in.
      {"https://user:pw@llm.example.org/", false, "", "the address must not hold a user name or password"},
      {"https://llm.example.org; script-src *", false, "", "the address holds blanks or control characters"},
      {"https://llm.example.org;script-src", false, "", "the server's address is not valid"},
      {"https://llm.example.org,https://x", false, "", "the server's address is not valid"},
      {"https://llm.example.org'", false, "", "the server's address is not valid"},
      {"https://*.example.org", false, "", "the server's address is not valid"},
      {"https://llm\x01.example.org", false, "", "the address holds blanks or control characters"},
      {"https://", false, "", "the server's address is not valid"},
      {"https:///v1", false, "", "the server's address is not valid"},
      {"https://.example.org", false, "", "the server's address is not valid"},
      {"https://a..example.org", false, "", "the server's address is not valid"},
      {"https://[::1", false, "", "the server's address is not valid"},
      {"https://[zz::1]", false, "", "the server's address is not valid"},
      {"https://[::1]x", false, "", "the server's address is not valid"},
      {"https://llm.example.org:", false, "", "the server's port is not valid"},
      {"https://llm.example.org:0", false, "", "the server's port is not valid"},
      {"https://llm.example.org:65536", false, "", "the server's port is not valid"},
      {"https://llm.example.org:+80", false, "", "the server's port is not valid"},
      {"https://llm.example.org:80:81", false, "", "the server's port is not valid"},
      {"https://llm.example.org:*", false, "", "the server's port is not valid"},
      {"ftp://llm.example.org", false, "", "only https:// or http:// servers can be allowed"},
      {"data:text/plain,x", false, "", "only https:// or http:// servers can be allowed"},
      {"", false, "", "only https:// or http:// servers can be allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    auto got = ai_connect_origin(c.url, c.keyed);
    if (c.origin.empty()) {
      ASSERT_FALSE(got) << *got;
      EXPECT_EQ(got.error(), c.error);
      EXPECT_EQ(got.error().find("pw"), std::string::npos);
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, c.origin);
    }
  }
}

TEST_F(AiOriginStoreTest, StoreKeepsTheListAndThePolicyFollowsIt) {
  app_common::testing::TempDir dir;
  const std::string defaults = content_security_policy();
  {
    AiOriginStore store(dir.path());
    EXPECT_FALSE(store.origins());
    EXPECT_EQ(content_security_policy(), defaults);
    const AiOriginEntry entries[] = {{"https://api.anthropic.com", true},
                                     {"http://192.168.1.20:11434/v1", false},
                                     {"https://API.anthropic.com/v1", true}};
    auto set = store.set(entries);
    ASSERT_TRUE(set) << set.error();
    EXPECT_TRUE(set->changed);
    // The hosted default was allowed before; the server on the network was not.
    EXPECT_EQ(set->added, std::vector<std::string>{"http://192.168.1.20:11434"});
    const std::vector<std::string> want = {"https://api.anthropic.com", "http://192.168.1.20:11434"};
    EXPECT_EQ(store.origins(), want);
    EXPECT_EQ(file_text(dir.path() / kAiOriginsName),
              R"({"origins":["https://api.anthropic.com","http://192.168.1.20:11434"]})");
    EXPECT_EQ(std::filesystem::status(dir.path() / kAiOriginsName).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The same list again changes nothing and writes nothing.
    auto again = store.set(entries);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->changed);
    EXPECT_TRUE(again->added.empty());
    // Servers on this machine's wildcard sources are never new to a page.
    const AiOriginEntry local[] = {{"http://127.0.0.1:11434", true}, {"http://localhost", true}, {"http://[::1]:9", true}};
    auto locals = store.set(local);
    ASSERT_TRUE(locals);
    EXPECT_EQ(locals->added, std::vector<std::string>{"http://[::1]:9"});
    ASSERT_TRUE(store.set(entries));
    EXPECT_NE(content_security_policy().find("; connect-src 'self' https://api.anthropic.com "
                                             "http://192.168.1.20:11434 http://127.0.0.1:* http://localhost:*; "),
              std::string::npos)
        << content_security_policy();
  }
  // The next start reads it back and publishes it before any window opens.
  publish_ai_connect_origins(std::nullopt);
  AiOriginStore reopened(dir.path());
  EXPECT_EQ(reopened.origins(), (std::vector<std::string>{"https://api.anthropic.com", "http://192.168.1.20:11434"}));
  EXPECT_NE(content_security_policy().find("http://192.168.1.20:11434"), std::string::npos);
  EXPECT_EQ(content_security_policy().find("https://api.openai.com"), std::string::npos);
}

TEST_F(AiOriginStoreTest, RefusedListsChangeNothing) {
  app_common::testing::TempDir dir;
  AiOriginStore store(dir.path());
  const AiOriginEntry first[] = {{"https://llm.example.org", true}};
  ASSERT_TRUE(store.set(first));
  const std::string before_file = file_text(dir.path() / kAiOriginsName);
  const std::string before_policy = content_security_policy();

  const AiOriginEntry keyed_http[] = {{"https://ok.example.org", true}, {"http://10.0.0.5:8000", true}};
  auto r = store.set(keyed_http);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "AI server 2: an API key goes over plain http:// only to this machine; use https://");
  std::vector<AiOriginEntry> many(kMaxAiOrigins + 1, AiOriginEntry{"https://a.example.org", false});
  auto r2 = store.set(many);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error(), "at most 8 AI servers can be allowed");

  EXPECT_EQ(store.origins(), std::vector<std::string>{"https://llm.example.org"});
  EXPECT_EQ(file_text(dir.path() / kAiOriginsName), before_file);
  EXPECT_EQ(content_security_policy(), before_policy);

  // An empty list is the settings naming no server: this machine only.
  ASSERT_TRUE(store.set({}));
  EXPECT_NE(content_security_policy().find("; connect-src 'self' http://127.0.0.1:* http://localhost:*; "),
            std::string::npos);
}

TEST_F(AiOriginStoreTest, DamagedOrWideningFilesLeaveTheDefaults) {
  const std::string_view texts[] = {
      "not json",
      R"({"origins":"https://a.example.org"})",
      R"({"origins":["https://a.example.org; script-src *"]})",
      R"({"origins":["https://A.example.org"]})",
      R"({"origins":["https://a.example.org/v1"]})",
      R"({"origins":["*"]})",
      R"({"origins":["1","2","3","4","5","6","7","8","9"]})",
  };
  const std::string defaults = content_security_policy();
  for (std::string_view text : texts) {
    SCOPED_TRACE(std::string(text));
    app_common::testing::TempDir dir;
    std::ofstream(dir.path() / kAiOriginsName) << text;
    AiOriginStore store(dir.path());
    EXPECT_FALSE(store.origins());
    EXPECT_EQ(content_security_policy(), defaults);
  }
}

struct AiOriginsCommand : AiOriginStoreTest, testing::CommandApp {
  void SetUp() override {
    build([this](Builder& b) { b.manage(std::make_shared<AiOriginStore>(data_.path())); });
  }
  app_common::testing::TempDir data_;
};

TEST_F(AiOriginsCommand, ArgumentsAnswersAndRefusals) {
  struct Case {
    std::string_view args, reply;
  } cases[] = {
      {R"({"origins":[{"url":"https://llm.example.org/v1","keyed":true},{"url":"http://10.1.2.3:8000","keyed":false}]})",
       R"({"ok":{"origins":["https://llm.example.org","http://10.1.2.3:8000"],"added":["https://llm.example.org","http://10.1.2.3:8000"],"changed":true}})"},
      {R"({"origins":[{"url":"https://llm.example.org","keyed":true},{"url":"http://10.1.2.3:8000/v1","keyed":false}]})",
       R"({"ok":{"origins":["https://llm.example.org","http://10.1.2.3:8000"],"added":[],"changed":false}})"},
      {R"({"origins":[{"url":"http://10.1.2.3:8000","keyed":true}]})",
       R"({"err":"AI server 1: an API key goes over plain http:// only to this machine; use https://"})"},
      {R"({})", R"({"err":"invalid args `origins` for command `ai_origins_set`: command ai_origins_set missing required key origins"})"},
      {R"({"origins":"https://a.example.org"})",
       R"({"err":"invalid args `origins` for command `ai_origins_set`: invalid type: string \"https://a.example.org\", expected a sequence"})"},
      {R"({"origins":[{"url":"https://a.example.org"}]})",
       R"({"err":"invalid args `origins` for command `ai_origins_set`: missing field `keyed`"})"},
      {R"({"origins":[{"url":"https://a.example.org","keyed":"yes"}]})",
       R"({"err":"invalid args `origins` for command `ai_origins_set`: invalid type: string \"yes\", expected a boolean"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(call("ai_origins_set", c.args), c.reply) << c.args;
  EXPECT_EQ(app->get<AiOriginStore>()->origins(),
            (std::vector<std::string>{"https://llm.example.org", "http://10.1.2.3:8000"}));
}

TEST(AiOriginsWithoutStore, IsRefusedClearly) {
  testing::CommandApp bare;
  bare.build([](Builder&) {});
  EXPECT_EQ(bare.call("ai_origins_set", R"({"origins":[]})"), R"({"err":"the AI server list is not ready"})");
}

}  // namespace
}  // namespace calc_shell

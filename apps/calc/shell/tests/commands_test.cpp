// The command table through the invoke channel: names, placement, argument
// texts, and the replies available before the document exists.
#include "calc_shell/commands.h"

#include <gtest/gtest.h>

#include <set>

#include "calc_shell/windows/menu.h"
#include "command_app.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {
namespace {

using testing::FakePlatform;

struct CommandsFixture : ::testing::Test, testing::CommandApp {
  void SetUp() override {
    build([](Builder& b) {
      b.manage(std::make_shared<windows::desktop::MenuState>());
      b.manage(std::make_shared<mobile_plugin::MolvaneMobile>());
    });
  }
};

TEST(CommandTable, ThirtyEightUniqueNamesTwelveOnTheMainThread) {
  const auto table = command_table();
  ASSERT_EQ(table.size(), 38u);
  std::set<std::string_view> names;
  std::size_t main = 0;
  for (const CommandEntry& e : table) {
    names.insert(e.name);
    if (e.placement == Placement::Main) ++main;
  }
  EXPECT_EQ(names.size(), 38u);
  EXPECT_EQ(main, 12u);
  EXPECT_EQ(table[0].name, "ping");
  EXPECT_EQ(table[2].name, "dispatch");
  EXPECT_EQ(table[37].name, "close_cancelled");
}

TEST_F(CommandsFixture, RepliesAndErrorTexts) {
  struct Case {
    std::string_view cmd, args, reply;
  } cases[] = {
      {"ping", "{}", R"({"ok":"Molvane Calc 3.14159.0"})"},
      {"ping", R"({"extra":1})", R"({"ok":"Molvane Calc 3.14159.0"})"},
      {"Ping", "{}", R"({"err":"Command Ping not found"})"},
      {"pingx", "{}", R"({"err":"Command pingx not found"})"},
      {"export_file", "{}", R"({"err":"Command export_file not found"})"},
      {"dispatch", "{}",
       R"({"err":"invalid args `request` for command `dispatch`: command dispatch missing required key request"})"},
      {"dispatch", R"({"request":null})",
       R"({"err":"invalid args `request` for command `dispatch`: command dispatch missing required key request"})"},
      {"dispatch", R"({"request":5})",
       R"({"err":"invalid args `request` for command `dispatch`: invalid type: integer `5`, expected a string"})"},
      {"dispatch", R"({"request":"{not json"})",
       R"({"ok":"{\"err\":{\"code\":\"internal\",\"message\":\"document requests are not available yet\"}}"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.cmd, c.args), c.reply) << c.cmd << " " << c.args;
  EXPECT_EQ(std::string(ping_text()).size(), 22u);
}

TEST_F(CommandsFixture, TaskCommandsAnswerFromThePool) {
  EXPECT_EQ(call("connector_list", R"({"target":{"baseUrl":"https://dav.example","auth":{"kind":"none"}},"path":"/"})"),
            R"({"err":"command `connector_list` is not available yet"})");
  EXPECT_EQ(call("window_new"), R"({"err":"command `window_new` is not available yet"})");
}

}  // namespace
}  // namespace calc_shell

namespace calc_shell {
namespace {

TEST_F(CommandsFixture, ArgumentsAreFilledInOrderBeforeAnyBody) {
  struct Case {
    std::string_view cmd, args, reply;
  } cases[] = {
      {"save_file", R"({"bytesBase64":"","saveAs":true})",
       R"({"err":"invalid args `suggestedName` for command `save_file`: command save_file missing required key suggestedName"})"},
      {"save_file", R"({"suggestedName":"a.xlsx","bytesBase64":""})",
       R"({"err":"invalid args `saveAs` for command `save_file`: command save_file missing required key saveAs"})"},
      {"save_file", R"({"suggestedName":"a.xlsx","bytesBase64":"","saveAs":"yes"})",
       R"({"err":"invalid args `saveAs` for command `save_file`: invalid type: string \"yes\", expected a boolean"})"},
      {"save_file", R"({"suggestedName":"a.xlsx","bytesBase64":"","saveAs":false,"dialog":{"title":5}})",
       R"({"err":"invalid args `dialog` for command `save_file`: invalid type: integer `5`, expected a string"})"},
      {"open_file_dialog", R"({"dialog":null})", R"({"ok":null})"},
      {"open_file_dialog", R"({"dialog":{"filterName":["x"]}})",
       R"({"err":"invalid args `dialog` for command `open_file_dialog`: invalid type: sequence, expected a string"})"},
      {"take_launch_documents", R"({})",
       R"({"err":"invalid args `open` for command `take_launch_documents`: command take_launch_documents missing required key open"})"},
      {"set_close_guard", R"({"on":"true"})",
       R"({"err":"invalid args `on` for command `set_close_guard`: invalid type: string \"true\", expected a boolean"})"},
      {"export_pdf", R"({"suggestedName":"a.pdf","paper":{"widthMm":"210","heightMm":297}})",
       R"({"err":"invalid args `paper` for command `export_pdf`: invalid type: string \"210\", expected f64"})"},
      {"recovery_put", R"({"entry":{"id":"a","savedAt":1,"revision":2}})",
       R"({"err":"invalid args `entry` for command `recovery_put`: missing field `json`"})"},
      {"connector_rename", R"({"target":{"baseUrl":"https://h","auth":{"kind":"none"}},"from":"/a"})",
       R"({"err":"invalid args `to` for command `connector_rename`: command connector_rename missing required key to"})"},
      {"connector_stat", R"({"target":{"baseUrl":"https://h"},"path":"/"})",
       R"({"err":"invalid args `target` for command `connector_stat`: missing field `auth`"})"},
      {"connector_read", R"({"target":{"baseUrl":"https://h","auth":{"kind":"basic","username":"u","password":7}},"path":"/"})",
       R"({"err":"invalid args `target` for command `connector_read`: invalid type: number, expected a string"})"},
      {"connector_list", R"({"path":"/"})",
       R"({"err":"invalid args `target` for command `connector_list`: command connector_list missing required key target"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.cmd, c.args), c.reply) << c.cmd << " " << c.args;
}

TEST_F(CommandsFixture, MobileDocumentCommandsAreUnsupportedOnceTheirArgumentsFill) {
  const std::string unsupported = R"({"err":"not supported on this platform"})";
  struct Case {
    std::string_view cmd, args, reply;
  } cases[] = {
      {"open_document", "{}", unsupported},
      {"take_launch_document", "{}", unsupported},
      {"share_document", R"({"suggestedName":"a.xlsx","bytesBase64":"!!"})", unsupported},
      {"export_document", R"({"suggestedName":"a.xlsx","bytesBase64":""})", unsupported},
      {"save_document", R"({"suggestedName":"a.xlsx","bytesBase64":"","saveAs":false})", unsupported},
      {"save_document", R"({"suggestedName":"a.xlsx","bytesBase64":""})",
       R"({"err":"invalid args `saveAs` for command `save_document`: command save_document missing required key saveAs"})"},
      {"share_document", R"({"suggestedName":"a.xlsx"})",
       R"({"err":"invalid args `bytesBase64` for command `share_document`: command share_document missing required key bytesBase64"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.cmd, c.args), c.reply) << c.cmd << " " << c.args;
}

TEST_F(CommandsFixture, MenuCaptionsTakeDefaultsAndKeepTheLastGoodSet) {
  auto state = app->get<windows::desktop::MenuState>();
  EXPECT_FALSE(state->texts());
  EXPECT_EQ(call("menu_texts", R"({"texts":{}})"), R"({"ok":null})");
  EXPECT_EQ(state->texts(), windows::desktop::MenuTexts{});
  EXPECT_EQ(state->texts()->bringAllToFront, "Bring All to Front");

  EXPECT_EQ(call("menu_texts", R"({"texts":{"quit":"Beenden","other":1}})"), R"({"ok":null})");
  EXPECT_EQ(state->texts()->quit, "Beenden");
  EXPECT_EQ(state->texts()->about, "About {app}");
  EXPECT_FALSE(state->store(*state->texts()));  // the same captions again change nothing

  struct Case {
    std::string_view args, reply;
  } refused[] = {
      {R"({"texts":{"quit":1}})",
       R"({"err":"invalid args `texts` for command `menu_texts`: invalid type: integer `1`, expected a string"})"},
      {R"({"texts":{"quit":"a","quit":"b"}})",
       R"({"err":"invalid args `texts` for command `menu_texts`: duplicate field `quit`"})"},
      {R"({})",
       R"({"err":"invalid args `texts` for command `menu_texts`: command menu_texts missing required key texts"})"},
  };
  for (const Case& c : refused) EXPECT_EQ(call("menu_texts", c.args), c.reply) << c.args;
  EXPECT_EQ(state->texts()->quit, "Beenden");

  // The array form: texts in caption order, the rest defaulted.
  EXPECT_EQ(call("menu_texts", R"({"texts":["Über","Dienste"]})"), R"({"ok":null})");
  EXPECT_EQ(state->texts()->about, "Über");
  EXPECT_EQ(state->texts()->services, "Dienste");
  EXPECT_EQ(state->texts()->quit, "Quit {app}");
  std::string too_many = R"({"texts":[)";
  for (int i = 0; i < 23; ++i) too_many += std::string(i ? "," : "") + "\"x\"";
  too_many += "]}";
  EXPECT_NE(call("menu_texts", too_many).find("invalid length 23"), std::string::npos);
  EXPECT_EQ(state->texts()->about, "Über");
}

}  // namespace
}  // namespace calc_shell

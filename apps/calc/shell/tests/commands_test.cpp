// The command table through the invoke channel: names, placement, argument
// texts, and the replies available before the document exists.
#include "calc_shell/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "codec/json/value.h"

#include "calc_shell/windows/menu.h"
#include "command_app.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {
namespace {

using testing::FakePlatform;

// Each test gets a new application holding the menu captions and the mobile state, and no other
// managed state. Tests below depend on what is left out: the connector store and the window
// registry are absent, so their commands answer with fixed errors. Registering either here would
// change those replies.
struct CommandsFixture : ::testing::Test, testing::CommandApp {
  void SetUp() override {
    // A failed assertion inside build is fatal, and gtest then skips the test body, so the tests
    // may use app without checking it.
    build([](Builder& b) {
      b.manage(std::make_shared<windows::desktop::MenuState>());
      b.manage(std::make_shared<mobile_plugin::MolvaneMobile>());
    });
  }
};

// Adding, removing or moving a command, or changing where it runs, means updating the counts and
// positions here.
TEST(CommandTable, FortyOneUniqueNamesThirteenOnTheMainThread) {
  const auto table = command_table();
  // This must stop the test on failure, because the indexes below reach 40 and would run past a
  // shorter table.
  ASSERT_EQ(table.size(), 41u);
  // A set drops repeated names, so its size equals the table's only when no name occurs twice.
  std::set<std::string_view> names;
  std::size_t main = 0;
  for (const CommandEntry& e : table) {
    names.insert(e.name);
    if (e.placement == Placement::Main) ++main;
  }
  EXPECT_EQ(names.size(), 41u);
  EXPECT_EQ(main, 13u);
  // Positions are checked as well as names: two near the start and the last four entries.
  EXPECT_EQ(table[0].name, "ping");
  EXPECT_EQ(table[2].name, "dispatch");
  EXPECT_EQ(table[37].name, "close_cancelled");
  EXPECT_EQ(table[38].name, "ai_origins_set");
  EXPECT_EQ(table[39].name, "export_pdf_ready");
  EXPECT_EQ(table[40].name, "open_picked");
}

// Names match exactly, by case and by length. A null for a required key reads the same as a
// missing key. The last case passes the argument check, since the request is a string, and its
// failure comes back inside an "ok" reply: the error there is JSON text that the page has to parse
// a second time.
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
  // The length is counted in bytes: 7 for the first word, 4 for "Calc", 9 for the number and 2
  // spaces make 22.
  EXPECT_EQ(std::string(ping_text()).size(), 22u);
}

// The two errors differ in shape: the connector's is an object with kind, message and status, the
// window's a plain string.
TEST_F(CommandsFixture, TaskCommandsAnswerFromThePool) {
  // Without a connector store the pool answers with the connector error object.
  EXPECT_EQ(call("connector_list", R"({"target":{"baseUrl":"https://dav.example","auth":{"kind":"none"}},"path":"/"})"),
            R"({"err":{"kind":"storage","message":"the connector store is not ready","status":null}})");
  // Without a window registry there is nowhere to record a new window.
  EXPECT_EQ(call("window_new"), R"({"err":"the program has no window registry"})");
}

}  // namespace
}  // namespace calc_shell

namespace calc_shell {
namespace {

// These refusals come from reading the arguments, before a command does any work. A fault inside a
// nested object is reported under the outer argument: a text in widthMm is refused as `paper`. A
// null for the optional `dialog` counts as left out, while a dialog holding a value of the wrong
// type is refused even though the key is optional.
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

// The argument check comes before the platform's refusal, so a missing key is reported even for a
// command that could not run. The text "!!" is not base64 and still gets the platform's reply,
// because filling the arguments asks only for a string.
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

// An accepted call replaces the whole set, with captions it leaves out going back to their
// defaults; a refused call leaves the stored set alone.
TEST_F(CommandsFixture, MenuCaptionsTakeDefaultsAndKeepTheLastGoodSet) {
  // This is the same object the command writes to, so the effect of each call can be read here
  // directly.
  auto state = app->get<windows::desktop::MenuState>();
  // Nothing stored yet is a different state from the default captions, which the first call below
  // stores.
  EXPECT_FALSE(state->texts());
  EXPECT_EQ(call("menu_texts", R"({"texts":{}})"), R"({"ok":null})");
  EXPECT_EQ(state->texts(), windows::desktop::MenuTexts{});
  EXPECT_EQ(state->texts()->bringAllToFront, "Bring All to Front");

  // The unknown key `other` holds a number, yet it is ignored and its type is not checked.
  EXPECT_EQ(call("menu_texts", R"({"texts":{"quit":"Beenden","other":1}})"), R"({"ok":null})");
  EXPECT_EQ(state->texts()->quit, "Beenden");
  EXPECT_EQ(state->texts()->about, "About {app}");
  EXPECT_FALSE(state->store(*state->texts()));  // the same captions again change nothing

  // A wrong type, a repeated key and a missing argument are each refused, so none of them may
  // reach the stored captions.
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
  // Still the caption from before the three refusals, so no part of a refused set was taken.
  EXPECT_EQ(state->texts()->quit, "Beenden");

  // The array form: texts in caption order, the rest defaulted.
  EXPECT_EQ(call("menu_texts", R"({"texts":["Über","Dienste"]})"), R"({"ok":null})");
  EXPECT_EQ(state->texts()->about, "Über");
  EXPECT_EQ(state->texts()->services, "Dienste");
  // The earlier "Beenden" is gone, which shows that the new set is not merged into the old one.
  EXPECT_EQ(state->texts()->quit, "Quit {app}");
  // Builds an array of 23 captions, more than the array form takes, with a comma before each one
  // except the first.
  std::string too_many = R"({"texts":[)";
  for (int i = 0; i < 23; ++i) too_many += std::string(i ? "," : "") + "\"x\"";
  too_many += "]}";
  EXPECT_NE(call("menu_texts", too_many).find("invalid length 23"), std::string::npos);
  // The overlong array is refused whole: its first text "x" did not replace the caption.
  EXPECT_EQ(state->texts()->about, "Über");
}

// Every command with each of its arguments left out, given the wrong JSON
// type, and with an argument it does not know: a required key left out is
// refused naming it, an optional one may be left out, a wrong type is refused
// naming the key, and an unknown key is ignored.
TEST(CommandTable, EveryCommandChecksEachArgument) {
  // The arguments go straight to fill_args, so no command body runs and no application is needed.
  // The target and paper are shared by the cases that take them.
  const std::string target = R"({"baseUrl":"https://dav.example","auth":{"kind":"none"}})";
  const std::string paper = R"({"widthMm":210,"heightMm":297})";
  struct Case {
    std::string_view name;
    std::string args;                         // a complete set of arguments
    std::vector<std::string_view> required;  // the keys that must be given
  };
  // A key present in the arguments but not among the required ones is tested as optional. An
  // optional argument must therefore appear in the complete set, or it is never tried.
  const Case cases[] = {
      {"ping", "{}", {}},
      {"smoke_report", R"({"report":{"ping":"p","reply":"{}","error":null}})", {"report"}},
      {"dispatch", R"({"request":"{}"})", {"request"}},
      {"open_file_dialog", R"({"dialog":{"title":"t"},"withBytes":false})", {}},
      {"save_file", R"({"suggestedName":"a.xlsx","bytesBase64":"","saveAs":false,"dialog":{}})",
       {"suggestedName", "bytesBase64", "saveAs"}},
      {"recent_list", "{}", {}},
      {"recent_open", R"({"path":"/a.xlsx","withBytes":false})", {"path"}},
      {"recovery_list", "{}", {}},
      {"recovery_get", R"({"id":"a"})", {"id"}},
      {"recovery_put", R"({"entry":{"id":"a","name":"n","savedAt":1,"revision":2,"json":"{}"}})", {"entry"}},
      {"recovery_remove", R"({"id":"a"})", {"id"}},
      {"set_close_guard", R"({"on":true})", {"on"}},
      {"print_webview", "{}", {}},
      {"connector_list", R"({"target":)" + target + R"(,"path":"/"})", {"target", "path"}},
      {"connector_stat", R"({"target":)" + target + R"(,"path":"/"})", {"target", "path"}},
      {"connector_read", R"({"target":)" + target + R"(,"path":"/"})", {"target", "path"}},
      {"connector_write",
       R"({"target":)" + target + R"(,"path":"/a","bytesBase64":"","ifMatch":"e","ifNoneMatch":true})",
       {"target", "path", "bytesBase64"}},
      {"connector_mkdir", R"({"target":)" + target + R"(,"path":"/"})", {"target", "path"}},
      {"connector_delete", R"({"target":)" + target + R"(,"path":"/"})", {"target", "path"}},
      {"connector_rename", R"({"target":)" + target + R"(,"from":"/a","to":"/b","overwrite":false})",
       {"target", "from", "to"}},
      {"connector_store_load", "{}", {}},
      {"connector_store_save", R"({"json":"[]"})", {"json"}},
      {"connector_secret_get", R"({"id":"a"})", {"id"}},
      {"connector_secret_set", R"({"id":"a","secret":"s"})", {"id", "secret"}},
      {"connector_secret_delete", R"({"id":"a"})", {"id"}},
      {"share_pdf", R"({"suggestedName":"a.pdf","paper":)" + paper + "}", {"suggestedName", "paper"}},
      {"print_pdf", R"({"suggestedName":"a.pdf","paper":)" + paper + "}", {"suggestedName", "paper"}},
      {"export_pdf", R"({"suggestedName":"a.pdf","paper":)" + paper + R"(,"dialog":{},"pages":3})", {"suggestedName", "paper"}},
      {"take_launch_documents", R"({"open":true,"withBytes":false})", {"open"}},
      {"launch_pending", "{}", {}},
      {"take_launch_document", "{}", {}},
      {"share_document", R"({"suggestedName":"a.xlsx","bytesBase64":""})", {"suggestedName", "bytesBase64"}},
      {"export_document", R"({"suggestedName":"a.xlsx","bytesBase64":""})", {"suggestedName", "bytesBase64"}},
      {"save_document", R"({"suggestedName":"a.xlsx","bytesBase64":"","saveAs":true})",
       {"suggestedName", "bytesBase64", "saveAs"}},
      {"open_document", "{}", {}},
      {"menu_texts", R"({"texts":{"quit":"Quit"}})", {"texts"}},
      {"window_new", "{}", {}},
      {"close_cancelled", "{}", {}},
      {"ai_origins_set", R"({"origins":[{"url":"https://llm.example.org","keyed":true}]})", {"origins"}},
      {"export_pdf_ready", "{}", {}},
      {"open_picked", R"({"as":"workbook"})", {"as"}},
  };
  // A new command without a case here fails this check. Only the number is compared, so each
  // command must be listed once: a repeated case could take the place of an absent one.
  ASSERT_EQ(std::size(cases), command_table().size());
  const std::string prefix_of = "invalid args `";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // The entry is dereferenced below, so an unknown name has to end the test here.
    const CommandEntry* entry = find_command(c.name);
    ASSERT_NE(entry, nullptr);
    auto full = codec::json::parse(c.args);
    ASSERT_TRUE(full);
    EXPECT_TRUE(fill_args(*entry, *full)) << "complete arguments refused";

    // Each variant is made from a copy, so that `full` stays complete for the next one.
    codec::json::Value extra = *full;
    extra.as_object().push_back({"notAnArgument", codec::json::Value(std::int64_t{1})});
    EXPECT_TRUE(fill_args(*entry, extra)) << "an unknown key is refused";

    const auto& members = full->as_object();
    // The loop goes by index because a copy keeps the order of the members, so k picks the same
    // argument in `full`, `missing` and `mistyped`.
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::string& key = members[k].key;
      // For saveAs of save_file this gives "invalid args `saveAs` for command `save_file`: ", the
      // start expected of both refusals below.
      const std::string head = prefix_of + key + "` for command `" + std::string(c.name) + "`: ";
      const bool required = std::ranges::find(c.required, key) != c.required.end();

      codec::json::Value missing = *full;
      missing.as_object().erase(missing.as_object().begin() + static_cast<std::ptrdiff_t>(k));
      auto left_out = fill_args(*entry, missing);
      if (required) {
        // error() may be read only when there is no value, so this has to stop the test rather
        // than just record a failure.
        ASSERT_FALSE(left_out) << key << " may be left out";
        EXPECT_EQ(left_out.error(), head + "command " + std::string(c.name) + " missing required key " + key);
      } else {
        EXPECT_TRUE(left_out) << key << " is required";
      }

      // Being optional covers absence only: a wrong type is refused for optional arguments too.
      codec::json::Value mistyped = *full;
      auto& value = mistyped.as_object()[k].value;
      // A string becomes the number 7 and anything else becomes the string "seven", so the type is
      // wrong for every argument: path "/" turns into 7, and saveAs false into "seven".
      value = value.is_string() ? codec::json::Value(std::int64_t{7}) : codec::json::Value("seven");
      auto wrong = fill_args(*entry, mistyped);
      ASSERT_FALSE(wrong) << key << " of the wrong type is taken";
      // rfind from position 0 can match only at the start, so 0 means the error begins with head.
      EXPECT_EQ(wrong.error().rfind(head, 0), 0u) << wrong.error();
      // The search starts after the head, so the words must stand in the reason itself.
      EXPECT_NE(wrong.error().find("invalid type: ", head.size()), std::string::npos) << wrong.error();
    }
    // The loop above visits only keys found in the arguments. A required key misspelt in a case,
    // or absent from its arguments, would go untested without this check.
    for (std::string_view key : c.required)
      EXPECT_TRUE(std::ranges::any_of(members, [&](const auto& m) { return m.key == key; })) << key;
  }
}

// Outside the self-test mode a readable report is answered with null and
// nothing else happens; an unreadable one is refused like any argument.
TEST_F(CommandsFixture, SelfTestReportIsCheckedBeforeTheBody) {
  struct Case {
    std::string_view args, reply;
  } cases[] = {
      {R"({"report":{"ping":"Molvane Calc 3.14159.0","reply":"{}","error":null}})", R"({"ok":null})"},
      {R"({"report":{}})", R"({"ok":null})"},
      {R"({"report":{"ping":5}})",
       R"({"err":"invalid args `report` for command `smoke_report`: invalid type: integer `5`, expected a string"})"},
      {R"({"report":"ok"})",
       R"({"err":"invalid args `report` for command `smoke_report`: invalid type: string \"ok\", expected struct SmokeReport"})"},
      {R"({})",
       R"({"err":"invalid args `report` for command `smoke_report`: command smoke_report missing required key report"})"},
  };
  // The replies are compared whole, so a change in the wording of an error fails here too.
  for (const Case& c : cases) EXPECT_EQ(call("smoke_report", c.args), c.reply) << c.args;
}

}  // namespace
}  // namespace calc_shell

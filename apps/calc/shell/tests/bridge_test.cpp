// The command table through the bridge program, as a page's tests drive it:
// a table of calls and replies, an event for a guarded close, and the end of
// the program with status 0 when its input ends.
#include <gtest/gtest.h>

#include <string>

#include "bridge_process.h"

namespace {

using calc_shell::testing::Bridge;

TEST(Bridge, CallsRepliesEventsAndTheEnd) {
  Bridge bridge;
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"id":1,"cmd":"ping"})", R"({"id":1,"reply":{"ok":"Molvane Calc 3.14159.0"}})"},
      {R"({"id":2,"cmd":"Ping","args":{}})", R"({"id":2,"reply":{"err":"Command Ping not found"}})"},
      {R"({"id":3,"cmd":"dispatch","args":{"request":5}})",
       R"({"id":3,"reply":{"err":"invalid args `request` for command `dispatch`: invalid type: integer `5`, expected a string"}})"},
      {R"({"id":4,"cmd":"open_document"})", R"({"id":4,"reply":{"err":"not supported on this platform"}})"},
      {R"({"id":5,"cmd":"menu_texts","args":{"texts":{}}})", R"({"id":5,"reply":{"ok":null}})"},
      {R"({"id":6,"label":"doc-7","cmd":"ping"})", R"({"id":6,"reply":{"err":"no window doc-7"}})"},
      {R"({"id":7,"cmd":"plugin:event|listen","args":{"event":"molvane://close-requested","target":{"kind":"AnyLabel","label":"main"},"handler":4}})",
       R"({"id":7,"reply":{"ok":1}})"},
      {R"({"id":8,"cmd":"set_close_guard","args":{"on":true}})", R"({"id":8,"reply":{"ok":null}})"},
  };
  for (const Case& c : cases) {
    bridge.send(c.in);
    EXPECT_EQ(bridge.line(), c.out) << c.in;
  }
  // A guarded window is not closed: its page is asked.
  bridge.send(R"({"id":9,"close":"main"})");
  EXPECT_EQ(bridge.line(),
            R"({"label":"main","script":"window.__MOLVANE_IPC__ && window.__MOLVANE_IPC__.runCallback(4, {\"event\":\"molvane://close-requested\",\"id\":1,\"payload\":null});"})");
  EXPECT_EQ(bridge.line(), R"({"id":9,"reply":{"ok":true}})");
  bridge.send(R"({"id":10,"cmd":"ping"})");
  EXPECT_EQ(bridge.line(), R"({"id":10,"reply":{"ok":"Molvane Calc 3.14159.0"}})");
  bridge.end_input();
  EXPECT_EQ(bridge.line(), R"({"exit":0})");
  EXPECT_EQ(bridge.wait(), 0);
}

}  // namespace

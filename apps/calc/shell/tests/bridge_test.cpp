// The command table through the bridge program, as a page's tests drive it:
// a table of calls and replies, an event for a guarded close, the end of the
// program with status 0 when its input ends, a window's document through
// dispatch, and recorded transcripts replayed line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_process.h"
#include "codec/json.h"

namespace {

using calc_shell::testing::Bridge;
namespace json = codec::json;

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

// One document request through the bridge's dispatch: the protocol's reply
// text, which the call answers as a string.
std::string dispatch(Bridge& bridge, std::string_view request) {
  std::string line = R"({"id":1,"cmd":"dispatch","args":{"request":)";
  json::append_quoted(line, request);
  line += "}}";
  bridge.send(line);
  const std::string answer = bridge.line();
  auto v = json::parse(answer);
  const json::Value* reply = v ? v->find("reply") : nullptr;
  const json::Value* ok = reply ? reply->find("ok") : nullptr;
  if (!ok || !ok->is_string()) {
    ADD_FAILURE() << request << " answered " << answer;
    return {};
  }
  return ok->as_string();
}

// The "ok" object of a reply; a null value (and a failure) for anything else.
json::Value ok_of(std::string_view reply) {
  auto v = json::parse(reply);
  const json::Value* ok = v ? v->find("ok") : nullptr;
  if (!ok) {
    ADD_FAILURE() << reply;
    return {};
  }
  return *ok;
}

// The display and input of one cell of the first sheet, as the page reads
// them back; "-" for a cell the snapshot does not list.
std::string cell(Bridge& bridge, int row, int col) {
  const std::string r = std::to_string(row), c = std::to_string(col);
  const json::Value ok = ok_of(dispatch(
      bridge, R"({"type":"snapshot","sheet":0,"r0":)" + r + R"(,"c0":)" + c + R"(,"r1":)" + r + R"(,"c1":)" + c + "}"));
  const json::Value* snapshot = ok.find("snapshot");
  const json::Value* cells = snapshot ? snapshot->find("cells") : nullptr;
  if (!cells || !cells->is_array()) return "<no cells>";
  for (const json::Value& v : cells->as_array())
    if (v.find("row")->as_unsigned() == static_cast<unsigned>(row) && v.find("col")->as_unsigned() == static_cast<unsigned>(col))
      return v.find("display")->as_string() + " " + v.find("input")->as_string();
  return "-";
}

std::string set_input(int row, int col, std::string_view input) {
  std::string text = R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":)" + std::to_string(row) +
                     R"(,"col":)" + std::to_string(col) + R"(,"input":)";
  json::append_quoted(text, input);
  return text + "}}";
}

std::string state(Bridge& bridge) {
  const json::Value ok = ok_of(dispatch(bridge, R"({"type":"documentState"})"));
  const json::Value* dirty = ok.find("dirty");
  const json::Value* revision = ok.find("revision");
  if (!dirty || !revision) return "<no state>";
  return std::string(dirty->as_bool() ? "dirty" : "clean") + " " + std::to_string(revision->as_unsigned());
}

TEST(BridgeDocument, EditsComputeUndoAndRedoInTheWindowsDocument) {
  Bridge bridge;
  EXPECT_EQ(state(bridge), "clean 0");
  for (const auto& [row, col, input] : {std::tuple{0, 0, "2"}, {0, 1, "3"}, {0, 2, "=A1+B1"}})
    EXPECT_TRUE(dispatch(bridge, set_input(row, col, input)).starts_with(R"({"ok":{"type":"patch")"));
  EXPECT_EQ(cell(bridge, 0, 2), "5 =A1+B1");
  EXPECT_EQ(state(bridge), "dirty 3");

  // Each undo takes back one edit, each redo brings it back; the revision
  // only grows.
  struct Step {
    const char* request;
    const char* a1;
    const char* c1;
    const char* state;
  } steps[] = {
      {R"({"type":"undo"})", "2 2", "-", "dirty 4"},
      {R"({"type":"undo"})", "2 2", "-", "dirty 5"},
      {R"({"type":"redo"})", "2 2", "-", "dirty 6"},
      {R"({"type":"redo"})", "2 2", "5 =A1+B1", "dirty 7"},
      {R"({"type":"redo"})", "2 2", "5 =A1+B1", "dirty 7"},
      {R"({"type":"undo"})", "2 2", "-", "dirty 8"},
      {R"({"type":"undo"})", "2 2", "-", "dirty 9"},
      {R"({"type":"undo"})", "-", "-", "clean 10"},
      {R"({"type":"undo"})", "-", "-", "clean 10"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(dispatch(bridge, s.request).starts_with(R"({"ok":{"type":"patch")")) << s.request;
    EXPECT_EQ(cell(bridge, 0, 0), s.a1) << s.request << " then " << s.state;
    EXPECT_EQ(cell(bridge, 0, 2), s.c1) << s.request << " then " << s.state;
    EXPECT_EQ(state(bridge), s.state) << s.request;
  }
  // A new edit after undoing everything drops the redo future.
  EXPECT_TRUE(dispatch(bridge, set_input(0, 2, "=7*6")).starts_with(R"({"ok")"));
  EXPECT_EQ(cell(bridge, 0, 2), "42 =7*6");
  const json::Value redo = ok_of(dispatch(bridge, R"({"type":"redo"})"));
  EXPECT_FALSE(redo.find("envelope")->find("canRedo")->as_bool());
  EXPECT_EQ(cell(bridge, 0, 1), "-");
}

TEST(BridgeDocument, RefusedRequestsAreRepliesAndChangeNothing) {
  Bridge bridge;
  ASSERT_TRUE(dispatch(bridge, set_input(0, 0, "1")).starts_with(R"({"ok")"));
  struct Case {
    const char* request;
    const char* reply;
  } cases[] = {
      {"not json", R"({"err":{"code":"bad_request","message":"expected ident at line 1 column 2"}})"},
      {"", R"({"err":{"code":"bad_request","message":"EOF while parsing a value at line 1 column 0"}})"},
      {R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0}})",
       R"({"err":{"code":"bad_request","message":"missing field `input`"}})"},
      {R"({"type":"snapshot","sheet":9,"r0":0,"c0":0,"r1":0,"c1":0})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 9"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch(bridge, c.request), c.reply) << c.request;
  EXPECT_EQ(cell(bridge, 0, 0), "1 1");
  EXPECT_EQ(state(bridge), "dirty 1");
}

TEST(BridgeDocument, ANewDocumentIsEmptyCleanAndHasNothingToUndo) {
  Bridge bridge;
  ASSERT_TRUE(dispatch(bridge, set_input(3, 3, "x")).starts_with(R"({"ok")"));
  const json::Value info = ok_of(dispatch(bridge, R"({"type":"newDocument"})"));
  EXPECT_EQ(info.find("type")->as_string(), "info");
  ASSERT_TRUE(info.find("info") && info.find("info")->find("sheets"));
  EXPECT_EQ(info.find("info")->find("sheets")->as_array().size(), 1u);
  EXPECT_EQ(cell(bridge, 3, 3), "-");
  EXPECT_EQ(state(bridge), "clean 2");
  const json::Value undo = ok_of(dispatch(bridge, R"({"type":"undo"})"));
  EXPECT_FALSE(undo.find("envelope")->find("canUndo")->as_bool());
  EXPECT_EQ(cell(bridge, 3, 3), "-");
}

TEST(BridgeDocument, EachWindowHasADocumentOfItsOwnUntilItCloses) {
  Bridge bridge;
  const std::string used = R"({"type":"usedRange","sheet":0})";
  auto in_window = [&](std::string_view label, std::string_view request) {
    std::string line = R"({"id":2,"label":")" + std::string(label) + R"(","cmd":"dispatch","args":{"request":)";
    json::append_quoted(line, request);
    bridge.send(line + "}}");
    auto v = json::parse(bridge.line());
    const json::Value* ok = v && v->find("reply") ? v->find("reply")->find("ok") : nullptr;
    return ok && ok->is_string() ? ok->as_string() : std::string("<no reply>");
  };
  bridge.send(R"({"id":1,"open":"doc-1"})");
  EXPECT_EQ(bridge.line(), R"({"id":1,"reply":{"ok":true}})");
  bridge.send(R"({"id":1,"open":"doc-1"})");
  EXPECT_EQ(bridge.line(), R"({"id":1,"reply":{"err":"a window labelled doc-1 already exists"}})");

  EXPECT_TRUE(in_window("main", set_input(1, 1, "x")).starts_with(R"({"ok")"));
  EXPECT_EQ(in_window("doc-1", used), R"({"ok":{"type":"usedRange","last":null}})");
  EXPECT_TRUE(in_window("doc-1", set_input(4, 2, "y")).starts_with(R"({"ok")"));
  EXPECT_EQ(in_window("main", used), R"({"ok":{"type":"usedRange","last":[1,1]}})");
  EXPECT_EQ(in_window("doc-1", used), R"({"ok":{"type":"usedRange","last":[4,2]}})");

  // A window opened again under a closed one's label starts a new document.
  bridge.send(R"({"id":3,"close":"doc-1"})");
  EXPECT_EQ(bridge.line(), R"({"id":3,"reply":{"ok":true}})");
  EXPECT_EQ(in_window("doc-1", used), "<no reply>");
  bridge.send(R"({"id":4,"open":"doc-1"})");
  EXPECT_EQ(bridge.line(), R"({"id":4,"reply":{"ok":true}})");
  EXPECT_EQ(in_window("doc-1", used), R"({"ok":{"type":"usedRange","last":null}})");
  EXPECT_EQ(in_window("main", used), R"({"ok":{"type":"usedRange","last":[1,1]}})");
}

// Transcripts: "> " lines go to the bridge, each followed by the "< " lines
// it answers, in order; "#" lines are comments. After the last line the
// input ends and the bridge must end with status 0.
TEST(BridgeTranscripts, EveryRecordedReplyIsAnsweredExactly) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(BRIDGE_TRANSCRIPTS))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    Bridge bridge;
    std::ifstream in(file);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      if (text.empty() || text.starts_with("#")) continue;
      ASSERT_TRUE(text.starts_with("> ") || text.starts_with("< ")) << "line " << number << ": " << text;
      if (text.starts_with("> "))
        bridge.send(text.substr(2));
      else
        EXPECT_EQ(bridge.line(), text.substr(2)) << "line " << number;
    }
    bridge.end_input();
    EXPECT_EQ(bridge.line(), R"({"exit":0})");
    EXPECT_EQ(bridge.line(), "<eof>");
    EXPECT_EQ(bridge.wait(), 0);
  }
}

}  // namespace

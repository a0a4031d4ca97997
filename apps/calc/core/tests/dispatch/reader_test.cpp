// The request reader through the whole entry: what is accepted, and the
// exact "bad_request" reply of each refusal (syntax and kind faults with
// their position, member faults without).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "calc_core/command/command.h"
#include "calc_core/dispatch/request.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;

// Gives the whole expected reply, so each comparison is byte for byte: the code stands before the
// message and nothing is padded. append_quoted adds the surrounding quotes and escapes inner ones,
// which messages such as the one quoting "undo" need.
std::string bad(std::string_view message) {
  std::string quoted;
  codec::json::append_quoted(quoted, message);
  return R"({"err":{"code":"bad_request","message":)" + quoted + "}}";
}

// "one of `apply`, `undo`, ... `fillPreview`".
std::string all_kinds() {
  // The list is built from kRequestNames in table order, so a kind added to that table shows up in
  // the expected text without an edit here. Its order must match the order in which the reader
  // lists the kinds.
  std::string out = "one of ";
  for (std::size_t i = 0; i < kRequestKindCount; ++i) {
    if (i) out += ", ";
    out += "`" + std::string(kRequestNames[i]) + "`";
  }
  return out;
}

// The request can be a view because the cases give it string literals. The message owns its text
// because one case joins it with all_kinds() at run time.
struct Refusal {
  std::string_view request;
  std::string message;
};

TEST(DispatchReader, RefusalsGiveTheReadersTextAsBadRequest) {
  // A column counts the characters read on the current line, up to and including the one where
  // reading stopped. In {"type":"undo"} x the object takes 15 characters and the space is the
  // 16th, so the stray x is at column 17. A repeated type is noticed after its second value, at
  // column 28. A syntax fault deep inside a member still has a position: the bracket after the
  // comma in [1,] is character 59 of that request.
  const Refusal cases[] = {
      // Syntax and kind: with the position.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"type":"undo"} x)", "trailing characters at line 1 column 17"},
      {R"({"type":"undo"}{})", "trailing characters at line 1 column 16"},
      {R"({"type":"Undo"})", "unknown variant `Undo`, expected " + all_kinds() + " at line 1 column 14"},
      {R"({"type":"undo","type":"redo"})", "duplicate field `type` at line 1 column 28"},
      {"{}", "missing field `type` at line 1 column 2"},
      {"[]", "missing field `type` at line 1 column 2"},
      {R"({"sheet":0})", "missing field `type` at line 1 column 11"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {R"(["undo"x])", "expected `,` or `]` at line 1 column 8"},
      {"5", "invalid type: integer `5`, expected internally tagged enum Request at line 1 column 1"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum Request at line 1 column 6"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum Request at line 1 column 4"},
      {"null", "invalid type: null, expected internally tagged enum Request at line 1 column 4"},
      {R"({"type":"undo",})", "trailing comma at line 1 column 16"},
      {R"({"type":"apply","command":{"type":"pasteRange","cells":[1,]}})", "trailing comma at line 1 column 59"},
      // The kind's members: no position.
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"type":"openXlsx"})", "missing field `bytesBase64`"},
      {R"(["openXlsx","AAAA"])", "invalid length 1, expected struct variant Request::OpenXlsx with 2 elements"},
      {R"(["openXlsx","AAAA","a.xlsx",3])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["markSaved"])", "invalid length 0, expected struct variant Request::MarkSaved with 1 element"},
      {R"({"type":"usedRange","Sheet":0})", "missing field `sheet`"},
      {R"({"type":"usedRange","sheet":0,"sheet":1})", "duplicate field `sheet`"},
      {R"({"type":"usedRange","sheet":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type":"usedRange","sheet":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"usedRange","sheet":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"type":"usedRange","sheet":null})", "invalid type: null, expected u32"},
      {R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":9})", "missing field `c1`"},
      {R"({"type":"markSaved","name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"findCells","query":"a","matchCase":"yes","wholeCell":false})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"type":"fillPreview","sheet":0,"src":{"r0":0,"c0":0,"r1":0,"c1":0},"dst":{"r0":0,"c0":0,"r1":1,"c1":0},"mode":"sideways"})",
       "unknown variant `sideways`, expected one of `auto`, `alternate`, `copy`, `series`"},
      {R"({"type":"apply"})", "missing field `command`"},
      {R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0}})", "missing field `input`"},
  };
  for (const Refusal& c : cases) {
    // Each case gets its own host, so a request that ran by mistake could not change the outcome
    // of the next one.
    CalcHost host = fresh_host();
    EXPECT_EQ(dispatch(host, c.request), bad(c.message)) << c.request;
    // A fresh host starts at revision 0, so this shows that the refused request applied no
    // command.
    EXPECT_EQ(host.revision(), 0u);
  }
}

// The formula tools' members are read as their records before anything
// runs: a bad one is "bad_request", a good one reaches the kind (which is
// not built yet). The name and calculation commands inside "apply" likewise.
TEST(DispatchReader, FormulaToolMembersAreTypedRecords) {
  // The object is left open after its last comma. Each case that uses it must append the kind, any
  // further members and the closing brace.
  const std::string go_to = R"({"type":"goToSpecial","sheet":0,"range":{"r0":0,"c0":0,"r1":9,"c1":9},"row":0,"col":0,)";
  // Here the request owns its text too. Joining go_to with a literal makes a temporary string, and
  // a view of it would dangle once the array is initialised.
  struct Owned {
    std::string request;
    std::string message;
  };
  // Unknown members are skipped even inside nested records, so the misspelt "logical" is not
  // reported itself; the fault is the absent "logicals". In the watchCells case the first cell is
  // complete and the second lacks its row, so checking only the first element would not pass.
  const Owned refused[] = {
      {go_to + R"("kind":"Notes"})",
       "unknown variant `Notes`, expected one of `notes`, `constants`, `formulas`, `blanks`, `currentRegion`, "
       "`lastCell`, `visibleCellsOnly`, `rowDifferences`, `columnDifferences`, `precedents`, `dependents`, "
       "`conditionalFormats`, `dataValidation`"},
      {go_to + R"("kind":{"notes":null}})", "invalid type: map, expected a string"},
      {go_to + R"("kind":"constants","types":{"numbers":true,"text":true,"logical":true,"errors":true}})",
       "missing field `logicals`"},
      {R"({"type":"errorChecks","sheet":0,"rules":["errorValue","bogus"]})",
       "unknown variant `bogus`, expected one of `errorValue`, `inconsistentFormula`, `numberAsText`, "
       "`emptyCellRefs`, `unlockedFormula`"},
      {R"({"type":"errorChecks","sheet":0,"rules":"errorValue"})",
       "invalid type: string \"errorValue\", expected a sequence"},
      {R"({"type":"watchCells","cells":[{"sheet":0,"row":1,"col":2},{"sheet":0,"col":2}]})", "missing field `row`"},
      {R"({"type":"watchCells","cells":{}})", "invalid type: map, expected a sequence"},
      {R"({"type":"apply","command":{"type":"defineName","def":{"name":"a"}}})", "missing field `refersTo`"},
      {R"({"type":"apply","command":{"type":"setCalcOptions","options":{"mode":"manual","r1c1":false}}})",
       "missing field `fullCalcOnLoad`"},
  };
  for (const Owned& c : refused) {
    CalcHost host = fresh_host();
    EXPECT_EQ(dispatch(host, c.request), bad(c.message)) << c.request;
  }
  // Kinds whose records read and which are answered.
  const std::pair<std::string, std::string_view> answered[] = {
      {go_to + R"("kind":"constants","types":{"numbers":true,"text":false,"logicals":true,"errors":false,"x":1}})",
       R"({"ok":{"type":"areas","areas":[]}})"},
      {go_to + R"("kind":"blanks","types":null})", R"({"ok":{"type":"areas","areas":[]}})"},
      {R"({"type":"errorChecks","sheet":0})", R"({"ok":{"type":"errorChecks","issues":[]}})"},
      {R"({"type":"errorChecks","sheet":0,"rules":["numberAsText"]})", R"({"ok":{"type":"errorChecks","issues":[]}})"},
      {R"({"type":"watchCells","cells":[]})", R"({"ok":{"type":"watch","items":[]}})"},
  };
  for (const auto& [text, want] : answered) {
    CalcHost host = fresh_host();
    EXPECT_EQ(dispatch(host, text), want);
  }
  // A definition read as its record is applied.
  CalcHost host = fresh_host();
  // The same command without refersTo is among the refusals above, so the two cases differ only in
  // that member.
  const std::string reply = dispatch(host, R"({"type":"apply","command":{"type":"defineName","def":{"name":"a","refersTo":"=1"}}})");
  EXPECT_TRUE(reply.starts_with(R"({"ok":{"type":"patch",)")) << reply;
  // An ok reply alone would not prove a change; the step from 0 to 1 shows that the definition
  // reached the document.
  EXPECT_EQ(host.revision(), 1u);
}

TEST(DispatchReader, AcceptedShapes) {
  // Members in any order, unknown and miscased members ignored, whitespace
  // after the request, the array form.
  const std::string_view accepted[] = {
      R"({"type":"info","extra":[1,2,3]})",
      R"({"sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"type":"snapshot"})",
      "{\"type\":\"documentState\"} \n\r\t\n",
      R"(["undo"])",
      R"(["snapshot",0,0,0,1,1])",
      R"(["markSaved",null])",
      R"({"type":"markSaved","name":null,"Name":5})",
      R"({"type":"findCells","query":"","matchCase":false,"wholeCell":false})",
      R"({"type":"findCells","sheet":null,"query":"","matchCase":false,"wholeCell":false})",
      R"({"type":"formatPreview","value":-12.5e3,"code":""})",
  };
  for (std::string_view text : accepted) {
    CalcHost host = fresh_host();
    const std::string reply = dispatch(host, text);
    // The prefix ends inside the type's opening quote, so a success of whatever kind passes and
    // only an error reply fails.
    EXPECT_TRUE(reply.starts_with(R"({"ok":{"type":")")) << text << " -> " << reply;
  }
}

// Nesting: the request object is the first level; 127 are accepted.
TEST(DispatchReader, NestingLimit) {
  // The object counts as one level and both loops start at 1, so levels - 1 arrays are written:
  // nested(3) gives "x":[[]]. Call it with at least 2, since 1 would leave "x" without a value.
  auto nested = [](std::size_t levels) {
    std::string s = R"({"type":"info","x":)";
    for (std::size_t i = 1; i < levels; ++i) s += '[';
    for (std::size_t i = 1; i < levels; ++i) s += ']';
    return s + "}";
  };
  CalcHost host = fresh_host();
  // That is the object plus 126 arrays. The member "x" is unknown to the kind and ignored, yet its
  // depth still counts towards the limit.
  EXPECT_TRUE(dispatch(host, nested(127)).starts_with(R"({"ok":{"type":"info")"));
  const std::string refused = dispatch(host, nested(128));
  // The expected text stops before the column number, so the test fixes the message and the line
  // but not the exact character.
  EXPECT_TRUE(
      refused.starts_with(R"({"err":{"code":"bad_request","message":"recursion limit exceeded at line 1 column )"))
      << refused;
}

// A large paste inside a request reads its cells from the text one by one
// and gives the same command as the command text read alone.
TEST(DispatchReader, CommandCellsReadAsTheCommandAlone) {
  std::string cells;
  for (int i = 0; i < 2000; ++i) {
    if (i) cells += ',';
    // The raw pieces carry the quotes of the text, so the first cell reads [0,0,"v0",0].
    cells += "[" + std::to_string(i) + R"(,0,"v)" + std::to_string(i) + R"(",0])";
  }
  const std::string command = R"({"type":"restoreCells","sheet":0,"cells":[)" + cells + "]}";
  auto alone = read_command_text(command);
  // read_request is called instead of dispatch, so the command can be compared as read, without
  // being run on a document.
  auto from_request = read_request(R"({"type":"apply","command":)" + command + "}");
  // Both readers must agree on success or refusal before either result is opened.
  ASSERT_EQ(from_request.has_value(), alone.has_value()) << (alone ? "" : alone.error().message);
  if (!alone) {
    // If both refuse, the messages must be equal. That can hold only for a message without a
    // position, because the request puts 26 characters before the command and would shift every
    // column.
    EXPECT_EQ(from_request.error().message, alone.error().message);
    return;
  }
  // This must stop the test on another kind, because std::get below throws when the variant holds
  // a different alternative.
  ASSERT_EQ(from_request->kind(), RequestKind::Apply);
  EXPECT_EQ(std::get<request::Apply>(*from_request).command, *alone);
}

}  // namespace
}  // namespace calc_core::dispatch

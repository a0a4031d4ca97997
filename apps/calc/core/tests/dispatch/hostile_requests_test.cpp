// Requests that push on a bound or a namespace rule through the protocol:
// a pivot table a thousand row fields deep, names and tables that would
// share a name, a sort past its bound of keys, a preview of one endless
// line, a style patch that changes nothing, and the reply of an edit that
// widens a spill that reads itself.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::envelope_of;
using testing::error_code_of;
using testing::fresh_host;
using testing::parsed;
using testing::set_input;

std::string apply(std::string_view command) { return testing::apply_request(command); }
std::string message_of(std::string_view reply) { return testing::error_member_of(reply, "message"); }

// The axis tree is walked without the call stack: a field per column of a
// thousand, all on rows, lays out a line per record per field.
TEST(DispatchHostile, PivotWithAThousandRowFields) {
  constexpr int kFields = 1000;
  constexpr int kRecords = 5;
  std::string csv;
  for (int c = 0; c < kFields; ++c) csv += (c ? ",f" : "f") + std::to_string(c);
  for (int r = 0; r < kRecords; ++r) {
    csv += "\\n";
    for (int c = 0; c < kFields; ++c) csv += (c ? "," : "") + std::to_string(r);
  }
  CalcHost host = fresh_host();
  const std::string opened = dispatch(host, R"({"type":"openText","text":")" + csv +
                                                R"(","name":"wide.csv","options":{"split":{"kind":"delimited","comma":true}}})");
  ASSERT_TRUE(parsed(opened).find("ok")) << opened.substr(0, 300);
  std::string rows;
  for (int c = 0; c < kFields; ++c) rows += (c ? "," : "") + std::string(R"({"field":)") + std::to_string(c) + "}";
  const std::string reply = dispatch(
      host, apply(R"({"type":"createPivot","source":{"kind":"range","sheet":0,"r0":0,"c0":0,"r1":)" +
                  std::to_string(kRecords) + R"(,"c1":)" + std::to_string(kFields - 1) +
                  R"(},"target":{"kind":"newSheet"},"fields":{"rows":[)" + rows + "]}}"));
  ASSERT_EQ(error_code_of(reply), "") << reply.substr(0, 300);
  const std::string info = dispatch(host, R"({"type":"pivotInfo","id":1})");
  const codec::json::Value v = parsed(info);
  const codec::json::Value* location = v.find("ok")->find("info")->find("table")->find("location");
  ASSERT_TRUE(location) << info.substr(0, 300);
  // A header row, then per record a line for each field (the last a leaf),
  // then the grand total.
  EXPECT_EQ(location->find("r1")->as_unsigned() - location->find("r0")->as_unsigned() + 1,
            std::uint64_t{1 + kRecords * kFields + 1});
}

// Defined names and tables share one namespace, ASCII case ignored, and a
// built-in name counts under the name a file writes for it.
TEST(DispatchHostile, NamesAndTablesShareOneNamespace) {
  CalcHost host = fresh_host();
  for (const char* cell : {R"("row":0,"col":0,"input":"H")", R"("row":1,"col":0,"input":"1")"})
    ASSERT_EQ(error_code_of(dispatch(host, apply(std::string(R"({"type":"setInput","sheet":0,)") + cell + "}"))), "");
  ASSERT_EQ(error_code_of(dispatch(host, apply(R"({"type":"createTable","sheet":0,"r0":0,"c0":0,"r1":1,"c1":0,"hasHeaders":true})"))),
            "");
  ASSERT_EQ(error_code_of(dispatch(host, apply(R"({"type":"defineName","def":{"name":"Base","refersTo":"=Sheet1!$A$1"}})"))),
            "");
  ASSERT_EQ(error_code_of(dispatch(host, apply(R"({"type":"defineName","def":{"name":"Print_Area","sheet":0,"refersTo":"=Sheet1!$A$1:$B$2","builtin":"printArea"}})"))),
            "");
  struct Case {
    const char* what;
    std::string command;
    const char* code;
  } cases[] = {
      {"a name spelled as the table", R"({"type":"defineName","def":{"name":"Table1","refersTo":"=1"}})",
       "duplicate_name"},
      {"in another case, sheet scope", R"({"type":"defineName","def":{"name":"tABLE1","sheet":0,"refersTo":"=1"}})",
       "duplicate_name"},
      {"a name renamed as the table", R"({"type":"updateName","name":"Base","def":{"name":"TABLE1","refersTo":"=1"}})",
       "duplicate_name"},
      {"the table renamed as a name", R"({"type":"renameTable","id":1,"name":"base"})", "invalid_table"},
      {"the table renamed as the print area's file name", R"({"type":"renameTable","id":1,"name":"_xlnm.Print_Area"})",
       "invalid_table"},
      {"in another case", R"({"type":"renameTable","id":1,"name":"_XLNM.print_area"})", "invalid_table"},
  };
  for (const Case& c : cases) {
    const std::string reply = dispatch(host, apply(c.command));
    EXPECT_EQ(error_code_of(reply), c.code) << c.what << ": " << reply.substr(0, 200);
  }
  // A built-in name of another kind leaves its file name free for a table.
  EXPECT_EQ(error_code_of(dispatch(host, apply(R"({"type":"renameTable","id":1,"name":"_xlnm.Criteria"})"))), "");
  // With the table so named, the built-in name it spells is refused.
  EXPECT_EQ(error_code_of(dispatch(host, apply(R"({"type":"defineName","def":{"name":"Criteria","sheet":0,"refersTo":"=Sheet1!$A$1","builtin":"criteria"}})"))),
            "duplicate_name");
}

// A sort names its bound of 64 keys.
TEST(DispatchHostile, SortPastItsBoundOfKeys) {
  auto sort_range = [](int keys) {
    std::string list;
    for (int i = 0; i < keys; ++i) list += i ? R"(,{"col":0,"ascending":true})" : R"({"col":0,"ascending":true})";
    return apply(R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":3,"c1":0,"keys":[)" + list +
                 R"(],"hasHeader":false,"caseSensitive":false})");
  };
  CalcHost host = fresh_host();
  const std::string too_many = dispatch(host, sort_range(65));
  EXPECT_EQ(error_code_of(too_many), "bad_request") << too_many;
  EXPECT_NE(message_of(too_many).find("at most 64 keys"), std::string::npos) << too_many;
  EXPECT_EQ(error_code_of(dispatch(host, sort_range(64))), "");
}

// One line of fields longer than a sheet is wide previews as wide as a sheet.
TEST(DispatchHostile, PreviewOfOneEndlessLine) {
  std::string line;
  for (int i = 0; i < 20'000; ++i) line += "a,";
  CalcHost host = fresh_host();
  const std::string reply = dispatch(host, R"({"type":"splitPreview","text":")" + line +
                                               R"(","options":{"split":{"kind":"delimited","comma":true}},"max":8})");
  const codec::json::Value v = parsed(reply);
  const codec::json::Value* rows = v.find("ok") ? v.find("ok")->find("rows") : nullptr;
  ASSERT_TRUE(rows) << reply.substr(0, 200);
  ASSERT_EQ(rows->as_array().size(), 1u);
  EXPECT_EQ(rows->as_array()[0].as_array().size(), 16'384u);
}

// A style patch that sets nothing is no edit: no undo step, and a clean document stays clean.
TEST(DispatchHostile, StylePatchThatChangesNothingIsNoEdit) {
  CalcHost host = fresh_host();
  const std::string commands[] = {
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"patch":{}})",
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":0,"patch":{}})",
  };
  for (const std::string& command : commands) {
    const codec::json::Value env = envelope_of(dispatch(host, apply(command)));
    EXPECT_FALSE(env.find("canUndo")->as_bool()) << command;
    EXPECT_FALSE(env.find("dirty")->as_bool()) << command;
  }
}

// The cells a patch lists, as "A1 B2 …" (columns past Z as numbers).
std::string listed_cells(const codec::json::Value& env) {
  std::string out;
  for (const codec::json::Value& sheet : env.find("patch")->find("cells")->as_array()) {
    for (const codec::json::Value& c : sheet.find("cells")->as_array()) {
      const auto row = c.find("row")->as_unsigned(), col = c.find("col")->as_unsigned();
      if (!out.empty()) out += ' ';
      out += col < 26 ? std::string(1, static_cast<char>('A' + col)) : "C" + std::to_string(col) + ":";
      out += std::to_string(row + 1);
    }
  }
  return out;
}

// A reply lists the cells that changed. A spill found reading itself is
// laid and freed within one recalculation: the cells it covered meanwhile
// are as they were, however far a cell written later widens its area.
TEST(DispatchHostile, ASpillThatReadsItselfListsNoneOfItsCells) {
  CalcHost host = fresh_host();
  const struct {
    std::uint32_t row, col;
    const char* input;
    const char* listed;
  } steps[] = {
      {0, 0, "=7:2=729:2", "A1"},
      {1048575, 199, "1", "A1 C199:1048576"},
      // A spill that stands is listed; here it blocks the first one.
      {0, 2, "=SEQUENCE(3)", "A1 C1 C2 C3"},
      {0, 2, "=SEQUENCE(2)", "C1 C3"},
      {1048575, 199, "", "C199:1048576"},
      {0, 2, "5", "C1 C2"},
  };
  for (const auto& s : steps) {
    const codec::json::Value env = envelope_of(dispatch(host, set_input(s.row, s.col, s.input)));
    EXPECT_EQ(listed_cells(env), s.listed) << s.input;
  }
}

}  // namespace
}  // namespace calc_core::dispatch

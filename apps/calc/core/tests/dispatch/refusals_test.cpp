// Commands that fail part way, through the protocol: an allocation that
// fails at a step of the command's road, a member of a compound refused
// after others ran, a protected cell among the members. Each leaves the
// host as it was: the cells, the revision, the undo and redo stacks, the
// saved marker and the bytes a save writes.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "document/road.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::error_code_of;
using testing::fresh_host;
using testing::HostState;
using testing::ok_text;
using testing::parsed;
using testing::state_of;

std::string apply(std::string_view command) { return testing::apply_request(command); }
std::string message_of(std::string_view reply) { return testing::error_member_of(reply, "message"); }

// Makes the allocation at one step of the road fail, once: the steps that
// put the document back pass the same points and must not fail too.
struct FailingAllocation {
  road::Point point;
  std::size_t index = 0;
  bool thrown = false;
  road::FaultHook seam;
  FailingAllocation(road::Point p, std::size_t i) : point(p), index(i) {
    seam.at = [this](CalcDocument&, road::Point at, std::size_t member) -> std::optional<CalcError> {
      if (!thrown && at == point && member == index) {
        thrown = true;
        throw std::bad_alloc();
      }
      return std::nullopt;
    };
    road::fault_hook = &seam;
  }
  ~FailingAllocation() { road::fault_hook = nullptr; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

std::string set_input_command(std::uint32_t row, std::uint32_t col, std::string_view text) {
  std::string quoted;
  codec::json::append_quoted(quoted, text);
  return R"({"type":"setInput","sheet":0,"row":)" + std::to_string(row) + R"(,"col":)" + std::to_string(col) +
         R"(,"input":)" + quoted + "}";
}

std::string compound(const std::vector<std::string>& members) {
  std::string out = R"({"type":"compound","commands":[)";
  for (std::size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + members[i];
  return out + "]}";
}

// Formulas down column D, each on the row two below it, as a sheet filled
// from the top gets them.
std::string chained_formulas(std::uint32_t rows) {
  std::vector<std::string> members;
  for (std::uint32_t r = 0; r < rows; ++r) members.push_back(set_input_command(r, 3, "=D" + std::to_string(r + 3) + "+1"));
  return compound(members);
}

TEST(DispatchRefusals, AFailedCommandLeavesTheHostAsItWas) {
  const std::string chain = chained_formulas(40);
  const std::string paste =
      R"({"type":"pasteRange","sheet":0,"r0":10,"c0":0,"src":[0,0,0,1,1],)"
      R"("cells":[{"dr":0,"dc":0,"input":"p"},{"dr":1,"dc":1,"input":"=A1*3"}],)"
      R"("mode":"all","cut":false,"repeatRows":1,"repeatCols":1})";
  const std::string sort =
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[{"col":0,"ascending":false}],)"
      R"("hasHeader":false,"caseSensitive":false})";
  const std::string subtotal =
      R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"groupBy":0,"function":"sum","columns":[1],)"
      R"("replace":false,"summaryBelow":true})";
  const std::string unlocked = R"({"type":"applyStyle","sheet":0,"r0":0,"c0":5,"r1":9,"c1":5,"patch":{"protection":{"locked":false}}})";
  const std::string protect = R"({"type":"protectSheet","sheet":0,"options":{}})";
  using P = road::Point;
  struct Case {
    const char* what;
    std::vector<std::string> setup;
    std::string command;
    std::optional<P> point;
    std::size_t index;
    const char* code;
  } cases[] = {
      {"out of memory after the 26th formula of a compound", {}, chain, P::CompoundMember, 25, "internal"},
      {"out of memory after the last member of a compound", {}, chain, P::CompoundMember, 39, "internal"},
      {"out of memory once the compound is done", {}, chain, P::Handler, 0, "internal"},
      {"out of memory recalculating after the compound", {}, chain, P::Calc, 0, "internal"},
      {"out of memory at the last stage of a compound", {}, chain, P::Cycle, 0, "internal"},
      {"out of memory after a paste", {}, paste, P::Handler, 0, "internal"},
      {"out of memory after a sort", {}, sort, P::Handler, 0, "internal"},
      {"out of memory after subtotals", {}, subtotal, P::Names, 0, "internal"},
      {"out of memory after inserting rows", {}, R"({"type":"insertRows","sheet":0,"at":1,"count":3})", P::Calc, 0,
       "internal"},
      {"out of memory after adding a sheet", {}, R"({"type":"addSheet","name":"More"})", P::Handler, 0, "internal"},
      {"out of memory inside a compound of a paste and a sort", {}, compound({paste, sort}), P::CompoundMember, 1,
       "internal"},
      {"a formula refused after members that ran", {},
       compound({set_input_command(20, 0, "kept?"), set_input_command(21, 0, "=A1"), set_input_command(22, 0, "=SUM(")}),
       std::nullopt, 0, "invalid_formula"},
      {"an unknown sheet after a sort", {}, compound({sort, R"({"type":"insertRows","sheet":9,"at":0,"count":1})"}),
       std::nullopt, 0, "unknown_sheet"},
      {"a locked cell after an unlocked one", {unlocked, protect},
       compound({set_input_command(0, 5, "free"), set_input_command(0, 6, "locked")}), std::nullopt, 0,
       "sheet_protected"},
  };
  for (const Case& c : cases) {
    CalcHost host = fresh_host();
    for (std::uint32_t r = 0; r < 6; ++r) {
      ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(r, 0, std::to_string(6 - r)))), "");
      ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(r, 1, "=A" + std::to_string(r + 1) + "*2"))), "");
    }
    // An undone step leaves something to redo, which a refusal keeps too.
    ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(7, 7, "undone"))), "");
    ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"undo"})")), "");
    for (const std::string& step : c.setup) ASSERT_EQ(error_code_of(dispatch(host, apply(step))), "") << step;
    ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"markSaved"})")), "");
    const HostState before = state_of(host);

    std::string reply;
    if (c.point) {
      FailingAllocation failing(*c.point, c.index);
      reply = dispatch(host, apply(c.command));
      EXPECT_TRUE(failing.thrown) << c.what;
    } else {
      reply = dispatch(host, apply(c.command));
    }
    EXPECT_EQ(error_code_of(reply), c.code) << c.what << ": " << reply.substr(0, 300);
    if (c.point) EXPECT_EQ(message_of(reply), "out of memory") << c.what;
    EXPECT_EQ(state_of(host), before) << c.what;
    // The same command goes through afterwards when nothing fails, and its
    // undo gives the state back once more.
    if (!c.point) continue;
    ASSERT_EQ(error_code_of(dispatch(host, apply(c.command))), "") << c.what;
    ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"undo"})")), "") << c.what;
    // An undo keeps the styles the step interned; the cells are as before.
    const auto cells_of = [](const std::string& snapshot) { return snapshot.substr(0, snapshot.find(R"(,"styles":)")); };
    const HostState undone = state_of(host);
    EXPECT_EQ(cells_of(undone.cells), cells_of(before.cells)) << c.what;
    EXPECT_EQ(undone.undo, before.undo) << c.what;
  }
}

// A sheet name with a control character: no file can hold one, so adding,
// renaming and duplicating refuse it, in a compound too, and change nothing.
TEST(DispatchRefusals, SheetNamesWithControlCharacters) {
  const std::string commands[] = {
      R"({"type":"addSheet","name":"a\u0001b"})",
      R"({"type":"addSheet","name":"tab\there"})",
      R"({"type":"renameSheet","sheet":0,"name":"x\u001fy"})",
      R"({"type":"duplicateSheet","sheet":0,"name":"copy\n"})",
      compound({set_input_command(0, 0, "1"), R"({"type":"renameSheet","sheet":0,"name":"\u0007"})"}),
  };
  for (const std::string& command : commands) {
    CalcHost host = fresh_host();
    const HostState before = state_of(host);
    const std::string reply = dispatch(host, apply(command));
    EXPECT_EQ(error_code_of(reply), "invalid_name") << command;
    EXPECT_EQ(message_of(reply), "a sheet name cannot hold control characters") << command;
    EXPECT_EQ(state_of(host), before) << command;
  }
  // Names without them pass, the other characters files refuse included:
  // the writer gives those sheets other names.
  CalcHost host = fresh_host();
  EXPECT_EQ(error_code_of(dispatch(host, apply(R"({"type":"addSheet","name":"a:b"})"))), "");
}

// A document that holds such a name all the same (a snapshot keeps any
// name) saves a file that opens: the sheet gets a name of its own in the
// file, and the formulas that name it follow.
TEST(DispatchRefusals, SavedControlCharacterNamesOpenAgain) {
  CalcHost host = fresh_host();
  for (const char* name : {"ab", "aQQb"})
    ASSERT_EQ(error_code_of(dispatch(host, apply(std::string(R"({"type":"addSheet","name":")") + name + "\"}"))), "");
  ASSERT_EQ(error_code_of(dispatch(host, apply(R"({"type":"setInput","sheet":2,"row":0,"col":0,"input":"7"})"))), "");
  ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(0, 0, "=aQQb!A1*2"))), "");
  std::string json = ok_text(host, R"({"type":"saveSnapshotJson"})", "json");
  // The formula names the sheet in quotes, as its name needs them now.
  const auto replace_all = [&json](std::string_view from, std::string_view to) {
    for (std::size_t at; (at = json.find(from)) != std::string::npos;) json.replace(at, from.size(), to);
  };
  replace_all("=aQQb!", "='aQQb'!");
  replace_all("aQQb", "a\\u0001b");
  std::string quoted;
  codec::json::append_quoted(quoted, json);
  ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"loadSnapshotJson","json":)" + quoted + "}")), "");
  ASSERT_EQ(host.document().workbook.sheets().back().second, "a\x01" "b");

  const codec::json::Value saved = parsed(dispatch(host, R"({"type":"saveXlsx"})"));
  const std::string xlsx(saved.find("ok")->find("bytesBase64")->as_string());
  // The save says which sheet the file names otherwise.
  const codec::json::Value* warnings = saved.find("ok")->find("warnings");
  ASSERT_TRUE(warnings && warnings->is_array() && warnings->as_array().size() == 1);
  const codec::json::Value& warning = warnings->as_array().front();
  EXPECT_EQ(warning.find("code")->as_string(), "xlsx.sheet.nameInvalid");
  EXPECT_EQ(warning.find("params")->find("sheet")->as_string(), "a\x01" "b");
  EXPECT_EQ(warning.find("params")->find("saved")->as_string(), "a_b");
  CalcHost reopened = fresh_host();
  const std::string reply =
      dispatch(reopened, R"({"type":"openXlsx","bytesBase64":")" + xlsx + R"(","name":"names.xlsx"})");
  ASSERT_EQ(error_code_of(reply), "") << reply.substr(0, 300);
  const auto sheets = reopened.document().workbook.sheets();
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[1].second, "ab");
  EXPECT_EQ(sheets[2].second, "a_b");
  const CellView a1 = reopened.document().cell_view(engine_formula::CellCoord{SheetId{0}, 0, 0});
  EXPECT_EQ(a1.input, "=a_b!A1*2");
  EXPECT_EQ(a1.display, "14");
}

}  // namespace
}  // namespace calc_core::dispatch

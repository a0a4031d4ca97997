// Whole-document requests: new documents, snapshots, recovery copies and
// XLSX files in and out of the host, with what each does to the host's
// stacks, saved marker, revision and name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/base64.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/write.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using codec::json::Value;
using testing::error_code_of;
using testing::fresh_host;
using testing::parsed;
using testing::set_input;

std::string json_quoted(std::string_view text) {
  std::string out;
  codec::json::append_quoted(out, text);
  return out;
}

// The member `key` of the reply's "ok" payload (null when absent).
Value ok_member(std::string_view reply, std::string_view key) {
  Value v = parsed(reply);
  const Value* ok = v.find("ok");
  const Value* member = ok ? ok->find(key) : nullptr;
  EXPECT_TRUE(member) << key << " in " << reply;
  return member ? *member : Value{};
}

std::string state_of(CalcHost& host) {
  return dispatch(host, R"({"type":"documentState"})");
}

std::string state_reply(bool dirty, std::uint64_t revision, std::optional<std::string_view> name) {
  return R"({"ok":{"type":"documentState","dirty":)" + std::string(dirty ? "true" : "false") +
         R"(,"revision":)" + std::to_string(revision) + R"(,"name":)" +
         (name ? json_quoted(*name) : "null") + "}}";
}

// A host with edits on both stacks, saved under "old.xlsx" and dirty again:
// five edits, a save, two more edits and one undo.
CalcHost busy_host() {
  CalcHost host = fresh_host();
  for (std::uint32_t r = 0; r < 5; ++r)
    EXPECT_EQ(error_code_of(dispatch(host, set_input(r, 0, "7"))), "");
  EXPECT_EQ(error_code_of(dispatch(host, R"({"type":"markSaved","name":"old.xlsx"})")), "");
  EXPECT_EQ(error_code_of(dispatch(host, set_input(9, 9, "x"))), "");
  EXPECT_EQ(error_code_of(dispatch(host, set_input(9, 8, "y"))), "");
  EXPECT_EQ(error_code_of(dispatch(host, R"({"type":"undo"})")), "");
  return host;
}

// The texts a few cells of a workbook give, to carry between hosts.
std::string saved_snapshot_text() {
  CalcHost host = fresh_host();
  EXPECT_EQ(error_code_of(dispatch(host, set_input(0, 0, "41"))), "");
  EXPECT_EQ(error_code_of(dispatch(host, set_input(0, 1, "=A1+1"))), "");
  return ok_member(dispatch(host, R"({"type":"saveSnapshotJson"})"), "json").as_string();
}
std::string saved_xlsx_base64() {
  CalcHost host = fresh_host();
  EXPECT_EQ(error_code_of(dispatch(host, set_input(0, 0, "41"))), "");
  EXPECT_EQ(error_code_of(dispatch(host, set_input(0, 1, "=A1+1"))), "");
  return ok_member(dispatch(host, R"({"type":"saveXlsx"})"), "bytesBase64").as_string();
}

// What each kind does to a busy host: the reply kind, the revision step,
// whether the stacks were emptied, dirty afterwards and the name afterwards.
TEST(DispatchFiles, StateTable) {
  const std::string snap = json_quoted(saved_snapshot_text());
  const std::string xlsx = json_quoted(saved_xlsx_base64());
  struct Row {
    std::string request;
    std::string_view reply_type;
    std::uint64_t revision_step;
    bool emptied;
    bool dirty;
    std::optional<std::string_view> name;
  };
  const std::vector<Row> rows = {
      {R"({"type":"newDocument"})", "info", 1, true, false, std::nullopt},
      {R"({"type":"loadSnapshotJson","json":)" + snap + "}", "info", 1, true, false, std::nullopt},
      {R"({"type":"openXlsx","bytesBase64":)" + xlsx + R"(,"name":"new.xlsx"})", "opened", 1, true,
       false, "new.xlsx"},
      {R"({"type":"restoreRecovery","json":)" + snap + R"(,"name":"kept.xlsx"})", "info", 1, true,
       true, "kept.xlsx"},
      {R"({"type":"restoreRecovery","json":)" + snap + "}", "info", 1, true, true, std::nullopt},
      {R"({"type":"saveXlsx"})", "saved", 0, false, true, "old.xlsx"},
      {R"({"type":"saveSnapshotJson"})", "snapshotJson", 0, false, true, "old.xlsx"},
      {R"({"type":"recoverySnapshot"})", "recoverySnapshot", 0, false, true, "old.xlsx"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request.substr(0, 40));
    CalcHost host = busy_host();
    const std::uint64_t before = host.revision();
    const std::string reply = dispatch(host, row.request);
    ASSERT_EQ(error_code_of(reply), "") << reply;
    EXPECT_EQ(parsed(reply).find("ok")->find("type")->as_string(), row.reply_type);
    EXPECT_EQ(host.revision(), before + row.revision_step);
    EXPECT_EQ(host.can_undo(), !row.emptied);
    EXPECT_EQ(host.can_redo(), !row.emptied);
    EXPECT_EQ(state_of(host), state_reply(row.dirty, host.revision(), row.name));
    if (row.emptied) {
      // Nothing of the old document can be undone any more.
      const std::string undo = dispatch(host, R"({"type":"undo"})");
      EXPECT_EQ(testing::envelope_of(undo).find("revision")->as_unsigned(), before + 1) << undo;
    }
  }
}

// A file's own bytes, handed over by a caller that read the file itself,
// open as the "openXlsx" request of their base64 does: the same reply, the
// same state after it, a refusal alike for bytes that are no workbook.
TEST(DispatchFiles, OwnBytesOpenAsTheirBase64Request) {
  const auto xlsx = codec::base64::decode(saved_xlsx_base64());
  ASSERT_TRUE(xlsx);
  for (const std::string& bytes : {std::string(xlsx->begin(), xlsx->end()), std::string("not a package")}) {
    CalcHost by_request = busy_host();
    CalcHost by_bytes = busy_host();
    const std::string request = R"({"type":"openXlsx","bytesBase64":)" + json_quoted(codec::base64::encode(bytes)) +
                                R"(,"name":"new.xlsx"})";
    const std::string reply = dispatch(by_request, request);
    EXPECT_EQ(open_xlsx(by_bytes, bytes, "new.xlsx"), reply);
    EXPECT_EQ(state_of(by_bytes), state_of(by_request));
    EXPECT_EQ(dispatch(by_bytes, R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":0,"c1":1})"),
              dispatch(by_request, R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":0,"c1":1})"));
  }
}

// A restored copy stays dirty without an edit until it is marked saved.
TEST(DispatchFiles, RestoredCopyIsDirtyUntilSaved) {
  CalcHost host = fresh_host();
  const std::string request =
      R"({"type":"restoreRecovery","json":)" + json_quoted(saved_snapshot_text()) + "}";
  ASSERT_EQ(error_code_of(dispatch(host, request)), "");
  EXPECT_EQ(state_of(host), state_reply(true, 1, std::nullopt));
  EXPECT_EQ(ok_member(dispatch(host, R"({"type":"saveXlsx"})"), "suggestedName").as_string(),
            "Untitled.xlsx");
  EXPECT_EQ(dispatch(host, R"({"type":"markSaved"})"), state_reply(false, 1, std::nullopt));
}

// The snapshot comes back as one escaped JSON string that reads as the
// workbook again.
TEST(DispatchFiles, SnapshotTextIsAnEscapedString) {
  CalcHost host = fresh_host();
  ASSERT_EQ(error_code_of(dispatch(host, set_input(0, 0, "say \"hi\" \\ there"))), "");
  const std::string reply = dispatch(host, R"({"type":"saveSnapshotJson"})");
  EXPECT_TRUE(reply.starts_with(R"({"ok":{"type":"snapshotJson","json":"{\"sheets\":[)")) << reply;
  const Value json = ok_member(reply, "json");
  ASSERT_TRUE(json.is_string());
  auto again = codec::json::parse(json.as_string());
  ASSERT_TRUE(again) << json.as_string();
  EXPECT_TRUE(again->find("sheets"));

  CalcHost other = fresh_host();
  ASSERT_EQ(error_code_of(dispatch(other, R"({"type":"loadSnapshotJson","json":)" +
                                              json_quoted(json.as_string()) + "}")),
            "");
  EXPECT_EQ(dispatch(other, R"({"type":"saveSnapshotJson"})"), reply);
}

TEST(DispatchFiles, RecoverySnapshotMembers) {
  CalcHost host = fresh_host();
  const std::string fresh = dispatch(host, R"({"type":"recoverySnapshot"})");
  EXPECT_EQ(ok_member(fresh, "revision").as_unsigned(), 0u);
  EXPECT_FALSE(ok_member(fresh, "dirty").as_bool());
  EXPECT_TRUE(ok_member(fresh, "name").is_null());
  EXPECT_EQ(ok_member(fresh, "json").as_string(),
            ok_member(dispatch(host, R"({"type":"saveSnapshotJson"})"), "json").as_string());
  // Member order: json, revision, dirty, name.
  EXPECT_NE(fresh.find(R"(","revision":0,"dirty":false,"name":null}})"), std::string::npos)
      << fresh;

  CalcHost busy = busy_host();
  const std::string reply = dispatch(busy, R"({"type":"recoverySnapshot"})");
  EXPECT_EQ(ok_member(reply, "revision").as_unsigned(), busy.revision());
  EXPECT_TRUE(ok_member(reply, "dirty").as_bool());
  EXPECT_EQ(ok_member(reply, "name").as_string(), "old.xlsx");
}

// Refused snapshots: the reader's message (positions within the snapshot
// text) or the model's refusal; the host is left as it was.
TEST(DispatchFiles, RefusedSnapshotsChangeNothing) {
  const std::string good = saved_snapshot_text();
  struct Case {
    std::string json;
    std::string_view code;
    std::string_view message_start;
  };
  const std::vector<Case> cases = {
      {"not json", "invalid_snapshot", "expected ident at line 1 column 2"},
      {good + " x", "invalid_snapshot", "trailing characters at line 1 column "},
      {"{}", "invalid_snapshot", "missing field `sheets`"},
      {R"({"sheets":[],"styles":[{}]})", "invalid_snapshot",
       "invalid snapshot: a workbook needs at least one sheet"},
      {R"({"sheets":[{"name":"A"},{"name":"a"}],"styles":[{}]})", "duplicate_sheet",
       "a sheet named `a` already exists"},
  };
  for (const char* kind : {"loadSnapshotJson", "restoreRecovery"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.json.substr(0, 30));
      CalcHost host = busy_host();
      const std::string before = state_of(host);
      const std::string reply = dispatch(
          host, R"({"type":")" + std::string(kind) + R"(","json":)" + json_quoted(c.json) + "}");
      EXPECT_EQ(error_code_of(reply), c.code) << reply;
      const Value err = *parsed(reply).find("err");
      EXPECT_TRUE(err.find("message")->as_string().starts_with(c.message_start)) << reply;
      EXPECT_EQ(state_of(host), before);
      EXPECT_TRUE(host.can_undo());
    }
  }
}

// Base64 faults of "openXlsx": "bad_request" with the decoder's words, and
// the host as it was.
TEST(DispatchFiles, Base64Faults) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc", "invalid base64: base64 length 3 is not a multiple of 4"},
      {"ab!d", "invalid base64: invalid base64 character at offset 2"},
      {"a===", "invalid base64: invalid base64 padding"},
      {"QR==",
       "invalid base64: invalid last base64 symbol at offset 1 (non-zero bits beyond the data)"},
      {"QUJD QUJD", "invalid base64: base64 length 9 is not a multiple of 4"},
  };
  for (auto [text, message] : cases) {
    CalcHost host = busy_host();
    const std::string before = state_of(host);
    EXPECT_EQ(dispatch(host, R"({"type":"openXlsx","bytesBase64":)" + json_quoted(text) +
                                 R"(,"name":"b.xlsx"})"),
              R"({"err":{"code":"bad_request","message":)" + json_quoted(message) + "}}")
        << text;
    EXPECT_EQ(state_of(host), before);
  }
}

TEST(DispatchFiles, OpenRefusals) {
  CalcHost host = busy_host();
  const std::string before = state_of(host);
  const std::string not_a_package =
      dispatch(host, R"({"type":"openXlsx","bytesBase64":)" +
                         json_quoted(codec::base64::encode(std::string_view("hello"))) +
                         R"(,"name":"b.xlsx"})");
  EXPECT_EQ(error_code_of(not_a_package), "invalid_file");
  EXPECT_TRUE(parsed(not_a_package)
                  .find("err")
                  ->find("message")
                  ->as_string()
                  .starts_with("cannot read xlsx: "))
      << not_a_package;
  EXPECT_EQ(state_of(host), before);
  EXPECT_EQ(dispatch(host, R"({"type":"openXlsx","bytesBase64":""})"),
            R"({"err":{"code":"bad_request","message":"missing field `name`"}})");
  EXPECT_EQ(dispatch(host, R"({"type":"openXlsx","name":"a"})"),
            R"({"err":{"code":"bad_request","message":"missing field `bytesBase64`"}})");
  EXPECT_EQ(
      dispatch(host, R"({"type":"openXlsx","bytesBase64":5,"name":"a"})"),
      R"({"err":{"code":"bad_request","message":"invalid type: integer `5`, expected a string"}})");
  EXPECT_EQ(dispatch(host, R"({"type":"loadSnapshotJson","json":{}})"),
            R"({"err":{"code":"bad_request","message":"invalid type: map, expected a string"}})");
  EXPECT_EQ(state_of(host), before);
}

// A saved file opened again: the exact "opened" reply, the cells back, the
// name kept, and no undo reaching the old document.
TEST(DispatchFiles, OpenWhatWasSaved) {
  CalcHost host = busy_host();
  const std::uint64_t before = host.revision();
  const std::string reply =
      dispatch(host, R"({"type":"openXlsx","bytesBase64":)" + json_quoted(saved_xlsx_base64()) +
                         R"(,"name":"Book.xlsx"})");
  // The info member is what "info" answers now.
  const std::string info = dispatch(host, R"({"type":"info"})");
  constexpr std::string_view kInfoOpen = R"({"ok":{"type":"info","info":)";
  ASSERT_TRUE(info.starts_with(kInfoOpen)) << info;
  const std::string info_object = info.substr(kInfoOpen.size(), info.size() - kInfoOpen.size() - 2);
  EXPECT_EQ(
      reply,
      R"({"ok":{"type":"opened","info":)" + info_object +
          R"(,"warnings":[],"envelope":{"revision":)" + std::to_string(before + 1) +
          R"(,"patch":{"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,"cycle":null,"structural":[]},)"
          R"("canUndo":false,"canRedo":false,"dirty":false}}})");
  EXPECT_EQ(ok_member(reply, "info").find("revision")->as_unsigned(), before + 1);
  const std::string cells =
      dispatch(host, R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":0,"c1":1})");
  EXPECT_NE(cells.find("\"42\""), std::string::npos) << cells;
  EXPECT_NE(cells.find("=A1+1"), std::string::npos) << cells;
  EXPECT_EQ(
      testing::envelope_of(dispatch(host, R"({"type":"undo"})")).find("revision")->as_unsigned(),
      before + 1);
  EXPECT_EQ(state_of(host), state_reply(false, before + 1, "Book.xlsx"));
}

// The theme part of the saved file: the one of the file last opened, the
// built-in one after any other replacement.
std::string theme_of(std::string_view reply) {
  auto bytes = codec::base64::decode(ok_member(reply, "bytesBase64").as_string());
  EXPECT_TRUE(bytes);
  auto pkg = fmt_ooxml::Package::open(
      bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
            : std::string_view());
  EXPECT_TRUE(pkg);
  const auto* part = pkg ? pkg->part(*fmt_ooxml::PartName::make("/xl/theme/theme1.xml")) : nullptr;
  return part ? part->data : std::string();
}

// The parts of a saved file whose names start with `prefix`, one after
// another.
std::string saved_parts(CalcHost& host, std::string_view prefix) {
  auto bytes = codec::base64::decode(ok_member(dispatch(host, R"({"type":"saveXlsx"})"), "bytesBase64").as_string());
  EXPECT_TRUE(bytes);
  auto pkg = fmt_ooxml::Package::open(
      bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string_view());
  EXPECT_TRUE(pkg);
  std::string out;
  if (!pkg) return out;
  for (const auto& [name, part] : pkg->parts())
    if (name.str().starts_with(prefix)) out += part.data;
  return out;
}

// Every size and position a command takes has the bounds a file holds: the
// largest and smallest accepted, the first refused with its bounds named, and
// the accepted ones in the saved file.
TEST(DispatchFiles, SizesAndPositionsStayWithinWhatAFileHolds) {
  const std::string table =
      R"({"type":"apply","command":{"type":"createTable","sheet":0,"r0":0,"c0":0,"r1":2,"c1":0,"hasHeaders":true}})";
  const auto slicer = [](std::string_view width) {
    return R"({"type":"apply","command":{"type":"insertSlicers","sheet":0,"sources":[{"kind":"table","table":1,"column":1}],)"
           R"("anchor":{"type":"oneCell","from":{"col":2,"row":0},"width":)" +
           std::string(width) + R"(,"height":2524125}}})";
  };
  const auto note = [](std::string_view box) {
    return R"({"type":"apply","command":{"type":"setNote","sheet":0,"row":6,"col":2,"text":[{"text":"n"}],"bounds":)" +
           std::string(box) + "}}";
  };
  const struct {
    std::string request;
    std::string error;  // empty: accepted
    std::string saved;  // what the saved part holds, when accepted
  } cases[] = {
      {R"({"type":"apply","command":["setColWidth",0,1,0]})", "", ""},
      {R"({"type":"apply","command":["setColWidth",0,1,255]})", "", R"(width="255)"},
      {R"({"type":"apply","command":["setColWidth",0,1,255.5]})",
       "invalid value: floating point `255.5`, expected f64 at most 255", ""},
      {R"({"type":"apply","command":["setColWidth",0,1,1e308]})",
       "invalid value: floating point `1e308`, expected f64 at most 255", ""},
      {R"({"type":"apply","command":["setColWidth",0,1,-1]})", "invalid width/height -1", ""},
      {R"({"type":"apply","command":["setRowHeight",0,4,0]})", "", ""},
      {R"({"type":"apply","command":["setRowHeight",0,4,409]})", "", R"(ht="409")"},
      {R"({"type":"apply","command":["setRowHeight",0,4,409.25]})",
       "invalid value: floating point `409.25`, expected f64 at most 409", ""},
      {R"({"type":"apply","command":["setRowHeight",0,4,1e308]})",
       "invalid value: floating point `1e308`, expected f64 at most 409", ""},
      {slicer("-1"), "invalid slicer: Region: invalid anchor", ""},
      {slicer("27273042316901"),
       "invalid value: integer `27273042316901`, expected i64 from -27273042316900 to 27273042316900", ""},
      {slicer("27273042316900"), "", R"(cx="27273042316900")"},
      {note(R"({"x":-1000000,"y":1000000,"w":1000000,"h":0.75})"), "", "width:1000000pt"},
      {note(R"({"x":0,"y":0,"w":1000000.5,"h":1})"),
       "invalid value: floating point `1000000.5`, expected f64 from -1000000 to 1000000", ""},
      {note(R"({"x":0,"y":0,"w":1e308,"h":1})"),
       "invalid value: floating point `1e308`, expected f64 from -1000000 to 1000000", ""},
      {note(R"({"x":0,"y":0,"w":-1,"h":1})"), "invalid annotation: invalid note box", ""},
  };
  CalcHost host = fresh_host();
  const char* column[] = {"Region", "East", "West"};
  for (std::uint32_t r = 0; r < 3; ++r) ASSERT_EQ(error_code_of(dispatch(host, set_input(r, 0, column[r]))), "");
  ASSERT_EQ(error_code_of(dispatch(host, table)), "");
  for (const auto& c : cases) {
    const std::string before = state_of(host);
    const std::string reply = dispatch(host, c.request);
    if (c.error.empty()) {
      EXPECT_EQ(error_code_of(reply), "") << c.request << " answered " << reply;
      if (!c.saved.empty()) EXPECT_NE(saved_parts(host, "/xl/").find(c.saved), std::string::npos) << c.request;
    } else {
      EXPECT_NE(testing::error_member_of(reply, "message").find(c.error), std::string::npos)
          << c.request << " answered " << reply;
      EXPECT_EQ(state_of(host), before) << c.request;
    }
  }
  // Nothing past the bounds reached the file, in any notation.
  const std::string saved = saved_parts(host, "/xl/");
  for (const char* past : {"e+", "e308", "1e3", "\"-1\""}) EXPECT_EQ(saved.find(past), std::string::npos) << past;
}

TEST(DispatchFiles, SaveKeepsTheOpenedFilesContext) {
  CalcHost host = fresh_host();
  const std::string builtin = theme_of(dispatch(host, R"({"type":"saveXlsx"})"));
  std::string theme = builtin;
  constexpr std::string_view kName = "name=\"Office Theme\"";
  ASSERT_NE(theme.find(kName), std::string::npos);
  theme.replace(theme.find(kName), kName.size(), "name=\"Kept Theme\"");
  fmt_xlsx::XlsxContext context;
  context.theme_bytes = theme;
  auto file = fmt_xlsx::write::write_with_context(model_sheet::Workbook{}, context);
  ASSERT_TRUE(file);
  ASSERT_EQ(
      error_code_of(dispatch(host, R"({"type":"openXlsx","bytesBase64":)" +
                                       json_quoted(codec::base64::encode(std::string_view(*file))) +
                                       R"(,"name":"t.xlsx"})")),
      "");
  EXPECT_EQ(theme_of(dispatch(host, R"({"type":"saveXlsx"})")), theme);
  ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"newDocument"})")), "");
  EXPECT_EQ(theme_of(dispatch(host, R"({"type":"saveXlsx"})")), builtin);
}

// The suggested name of "saveXlsx" for the document's name.
TEST(DispatchFiles, SuggestedNames) {
  const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
      {std::nullopt, "Untitled.xlsx"},
      {"", "Untitled.xlsx"},
      {"Budget.xlsx", "Budget.xlsx"},
      {"Budget.XLSX", "Budget.XLSX"},
      {"Budget", "Budget.xlsx"},
      {"data.csv", "data.xlsx"},
      {"report", "report.xlsx"},
      {"a.b.c", "a.b.xlsx"},
      {".xlsx", ".xlsx"},
      {"archive.tar.gz", "archive.tar.xlsx"},
      {"report.xlsm", "report.xlsx"},
      {"x.", "x.xlsx"},
      {".hidden", ".xlsx"},
      {"plan.2/sheet", "plan.xlsx"},
      {"xlsx", "xlsx.xlsx"},
  };
  for (auto [name, suggested] : cases) {
    CalcHost host = fresh_host();
    if (name) {
      ASSERT_EQ(error_code_of(
                    dispatch(host, R"({"type":"markSaved","name":)" + json_quoted(*name) + "}")),
                "");
    }
    EXPECT_EQ(ok_member(dispatch(host, R"({"type":"saveXlsx"})"), "suggestedName").as_string(),
              suggested)
        << name.value_or("(none)");
  }
}

// "saveXlsx" stores the active sheet and the scroll without an undo step;
// a later failure keeps what an earlier step stored.
TEST(DispatchFiles, SaveStoresActiveSheetAndScroll) {
  CalcHost host = fresh_host();
  const std::string state = state_of(host);
  EXPECT_EQ(
      dispatch(
          host,
          R"({"type":"saveXlsx","activeSheet":3,"scroll":{"sheet":7,"topRow":1,"leftCol":1,"paneRow":1,"paneCol":1}})"),
      R"({"err":{"code":"unknown_sheet","message":"unknown sheet 7"}})");
  EXPECT_EQ(host.document().workbook.active, SheetId{3});
  // The stored sheet names no sheet: the first visible one stands in.
  EXPECT_EQ(
      ok_member(dispatch(host, R"({"type":"info"})"), "info").find("activeSheet")->as_unsigned(),
      0u);
  const std::string saved = dispatch(
      host,
      R"({"type":"saveXlsx","activeSheet":null,"scroll":{"sheet":0,"topRow":4,"leftCol":2,"paneRow":4,"paneCol":2}})");
  EXPECT_EQ(error_code_of(saved), "") << saved;
  EXPECT_EQ(host.document().workbook.sheet_data(SheetId{0}).view.top_row, 4u);
  EXPECT_EQ(state_of(host), state);
  EXPECT_FALSE(host.can_undo());
  // The bytes are a package that opens again.
  const std::string bytes = ok_member(saved, "bytesBase64").as_string();
  auto decoded = codec::base64::decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(codec::base64::encode(*decoded), bytes);
  ASSERT_GT(decoded->size(), 2u);
  EXPECT_EQ((*decoded)[0], 'P');
  EXPECT_EQ((*decoded)[1], 'K');
}

}  // namespace
}  // namespace calc_core::dispatch

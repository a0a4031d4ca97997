// Request text in, exact reply text out: the reply forms, the error codes
// and messages, and the queries answered so far, on a small document.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/dispatch/error.h"
#include "file_names.h"
#include "sheet_views.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::parsed;
using testing::set_input;

struct Exchange {
  std::string_view request;
  std::string reply;
};

// A fresh document with "x" in D3 of its only sheet.
CalcHost host_with_d3() {
  CalcHost host = fresh_host();
  (void)dispatch(host, set_input(2, 3, "x"));
  return host;
}

TEST(DispatchReplies, ExactReplies) {
  const std::string fresh_envelope = R"({"revision":0,"patch":)" + testing::empty_patch_text() +
                                     R"(,"canUndo":false,"canRedo":false,"dirty":false})";
  const Exchange cases[] = {
      {R"({"type":"documentState"})", R"({"ok":{"type":"documentState","dirty":false,"revision":0,"name":null}})"},
      {R"({"type":"undo"})", R"({"ok":{"type":"patch","envelope":)" + fresh_envelope + "}}"},
      {R"({"type":"redo"})", R"({"ok":{"type":"patch","envelope":)" + fresh_envelope + "}}"},
      {R"({"type":"markSaved","name":"a \"b\".xlsx"})",
       R"({"ok":{"type":"documentState","dirty":false,"revision":0,"name":"a \"b\".xlsx"}})"},
      // The snapshot's checks: the sheet, then the shape, then the size.
      {R"({"type":"snapshot","sheet":7,"r0":5,"c0":0,"r1":1,"c1":16384})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 7"}})"},
      {R"({"type":"snapshot","sheet":0,"r0":5,"c0":0,"r1":1,"c1":0})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":0,"c1":16384})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":2048,"c1":2047})",
       R"({"err":{"code":"range_too_large","message":"range has more than 4194304 cells"}})"},
      // Queries.
      {R"({"type":"usedRange","sheet":0})", R"({"ok":{"type":"usedRange","last":null}})"},
      {R"({"type":"usedRange","sheet":3})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 3"}})"},
      {R"({"type":"findCells","query":"","matchCase":true,"wholeCell":true})", R"({"ok":{"type":"found","cells":[]}})"},
      {R"({"type":"findCells","sheet":7,"query":"","matchCase":false,"wholeCell":false})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 7"}})"},
      {R"({"type":"filterValues","sheet":0,"col":0})",
       R"({"err":{"code":"no_auto_filter","message":"the sheet has no AutoFilter"}})"},
      {R"({"type":"formatPreview","value":1234,"code":"0.00"})", R"({"ok":{"type":"formatted","text":"1234.00"}})"},
      {R"({"type":"formatPreview","value":1234,"code":""})", R"({"ok":{"type":"formatted","text":"1234"}})"},
      {R"({"type":"formatPreview","value":-5,"code":"0;[Red]0"})",
       R"({"ok":{"type":"formatted","text":"5","color":"#FF0000"}})"},
      {R"({"type":"formatPreview","value":5,"code":"[Blue]0"})",
       R"({"ok":{"type":"formatted","text":"5","color":"#0000FF"}})"},
      // A message with a quote, a backslash and a line break stays one line.
      {"{\"type\":\"a\\\"b\\\\c\\n\"}",
       std::string(R"({"err":{"code":"bad_request","message":"unknown variant `a\"b\\c\n`, expected one of `apply`)")}};
  for (const Exchange& c : cases) {
    CalcHost host = fresh_host();
    const std::string reply = dispatch(host, c.request);
    if (c.reply.ends_with("}}"))
      EXPECT_EQ(reply, c.reply) << c.request;
    else
      EXPECT_TRUE(reply.starts_with(c.reply)) << c.request << " -> " << reply;
    EXPECT_EQ(reply.find('\n'), std::string::npos);
  }
}

TEST(DispatchReplies, QueriesOnAUsedSheet) {
  CalcHost host = host_with_d3();
  EXPECT_EQ(dispatch(host, R"({"type":"usedRange","sheet":0})"), R"({"ok":{"type":"usedRange","last":[2,3]}})");
  EXPECT_EQ(dispatch(host, R"({"type":"findCells","query":"X","matchCase":false,"wholeCell":true})"),
            R"({"ok":{"type":"found","cells":[{"sheet":0,"row":2,"col":3,"input":"x","display":"x"}]}})");
  EXPECT_EQ(dispatch(host, R"({"type":"findCells","query":"X","matchCase":true,"wholeCell":false})"),
            R"({"ok":{"type":"found","cells":[]}})");
  // The largest rectangle is answered; the info carries the host's revision.
  const std::string big = dispatch(host, R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":2047,"c1":2047})");
  EXPECT_TRUE(big.starts_with(R"({"ok":{"type":"snapshot","snapshot":{"sheet":0,"r0":0,"c0":0,"r1":2047,"c1":2047,)"))
      << big.substr(0, 200);
  codec::json::Value info = parsed(dispatch(host, R"({"type":"info"})"));
  ASSERT_TRUE(info.find("ok") && info.find("ok")->find("info"));
  EXPECT_EQ(info.find("ok")->find("info")->find("revision")->as_unsigned(), 1u);
  EXPECT_EQ(host.revision(), 1u);
}

// Line colours check the sheet, then the rectangle as a snapshot does; the
// line itself is not compared with it, and "columns" defaults to false.
TEST(DispatchReplies, LineColorsChecksTheRangeFirst) {
  const std::string empty_line = R"({"ok":{"type":"lineColors","colors":{"fills":[],"fonts":[],"icons":[]}}})";
  const std::string plain_line = R"({"ok":{"type":"lineColors","colors":{"fills":[null],"fonts":[null],"icons":[]}}})";
  const Exchange cases[] = {
      {R"({"type":"lineColors","sheet":4,"r0":5,"c0":0,"r1":1,"c1":0,"line":0})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 4"}})"},
      {R"({"type":"lineColors","sheet":0,"r0":5,"c0":0,"r1":1,"c1":0,"line":0})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"lineColors","sheet":0,"r0":0,"c0":0,"r1":1048576,"c1":0,"line":0})",
       R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"lineColors","sheet":0,"r0":0,"c0":0,"r1":2047,"c1":2047,"line":3})", plain_line},
      {R"({"type":"lineColors","sheet":0,"r0":0,"c0":0,"r1":2048,"c1":2047,"line":3})",
       R"({"err":{"code":"range_too_large","message":"range has more than 4194304 cells"}})"},
      // The colours of row 2 stop at D3, the last used column; rows below
      // the last used row give nothing.
      {R"({"type":"lineColors","sheet":0,"r0":0,"c0":0,"r1":5,"c1":5,"line":2,"columns":true})", plain_line},
      {R"(["lineColors",0,10,0,20,5,0])", empty_line},
  };
  for (const Exchange& c : cases) {
    CalcHost host = host_with_d3();
    EXPECT_EQ(dispatch(host, c.request), c.reply) << c.request;
    EXPECT_EQ(host.revision(), 1u) << c.request;
  }
}

// The values of an AutoFilter column come from the model once the sheet has
// one; a column outside it is an invalid range.
TEST(DispatchReplies, FilterValuesOfAnAutoFilter) {
  CalcHost host = fresh_host();
  (void)dispatch(host, set_input(0, 0, "Name"));
  (void)dispatch(host, set_input(1, 0, "b"));
  (void)dispatch(host, set_input(2, 0, "a"));
  (void)dispatch(host, set_input(3, 0, "b"));
  ASSERT_EQ(testing::error_code_of(dispatch(host, R"({"type":"apply","command":{"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":0,"c1":0}}})")), "");
  EXPECT_EQ(dispatch(host, R"({"type":"filterValues","sheet":0,"col":0})"),
            R"({"ok":{"type":"filterValues","values":[{"display":"a","count":1},{"display":"b","count":2}]}})");
  EXPECT_EQ(dispatch(host, R"({"type":"filterValues","sheet":0,"col":1})"),
            R"({"err":{"code":"invalid_range","message":"invalid range"}})");
}

// A table's filter values: the table found by id on any sheet, its own
// AutoFilter asked, the same reply kind as a sheet's; a table without
// filter buttons and an unknown id are refused.
TEST(DispatchReplies, TableFilterValues) {
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("Two"));
  const char* cells[][2] = {{"Name", "Qty"}, {"b", "1"}, {"a", "2"}, {"b", "3"}};
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 2; ++c) ASSERT_TRUE(doc.workbook.set_input(CellCoord{SheetId{1}, r, c}, cells[r][c]));
  model_sheet::tables::Table plain = model_sheet::tables::Table::make(8, "Plain", 10, 0, 12, 0, {"X"});
  plain.auto_filter.reset();
  ASSERT_TRUE(doc.workbook.set_tables(SheetId{1}, {model_sheet::tables::Table::make(7, "Sales", 0, 0, 3, 1, {"Name", "Qty"}), plain}));
  CalcHost host(std::move(doc), kUndoLimit);
  const std::pair<const char*, const char*> transcript[] = {
      {R"({"type":"tableFilterValues","id":7,"col":0})",
       R"({"ok":{"type":"filterValues","values":[{"display":"a","count":1},{"display":"b","count":2}]}})"},
      {R"({"type":"tableFilterValues","id":7,"col":5})", R"({"err":{"code":"invalid_range","message":"invalid range"}})"},
      {R"({"type":"tableFilterValues","id":8,"col":0})",
       R"({"err":{"code":"no_auto_filter","message":"the sheet has no AutoFilter"}})"},
      {R"({"type":"tableFilterValues","id":5,"col":0})", R"({"err":{"code":"unknown_table","message":"unknown table 5"}})"},
  };
  for (const auto& [request, reply] : transcript) EXPECT_EQ(dispatch(host, request), reply) << request;
  EXPECT_EQ(host.revision(), 0u);
}

// The "cells" list of a snapshot reply as it stands in the text (the list
// is followed by "cols", a name no cell has and a string cannot hold bare).
std::string_view cells_text(std::string_view reply) {
  const std::size_t at = reply.find(R"("cells":)");
  const std::size_t end = reply.find(R"(,"cols":)", at);
  if (at == std::string_view::npos || end == std::string_view::npos) return {};
  return reply.substr(at + 8, end - at - 8);
}

TEST(DispatchReplies, SnapshotBlocksWriteTheViewsOfTheDocument) {
  // Numbers (narrow ones in narrow columns, negative, tiny, huge, ones
  // General shows otherwise than their shortest text), texts to escape,
  // long, non-ASCII, padded and number-like texts, booleans, errors,
  // formulas, a spill, coloured, filled, percent, text-section and spelt-out
  // General formats, a merge and styled empty cells; first with the spill,
  // then without it.
  CalcHost host = fresh_host();
  const char* inputs[] = {"1", "-2.5", "0.000123", "123456789012", "1e300", "text", "say \"hi\"", "a\\b\nc\td",
                          "\x01" "ctl", "日本語のテキスト", "TRUE", "=1/0", "=A1*2", "=\"a\"&\"b\"", "'007",
                          "2024-01-31", "=SEQUENCE(3,2)", "12:30", "a text longer than sixteen bytes", "50%", "",
                          "-0", "12345.678901", "0.1", "#N/A", "FALSE", " padded ", "'12", "99999999999"};
  std::mt19937 rng(33);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spills;
  for (std::uint32_t r = 0; r < 48; ++r) {
    for (std::uint32_t c = 0; c < 12; ++c) {
      if (rng() % 4 == 0) continue;
      const std::string_view input = inputs[rng() % std::size(inputs)];
      if (input.starts_with("=SEQUENCE")) spills.emplace_back(r, c);
      (void)dispatch(host, set_input(r, c, input));
    }
  }
  ASSERT_FALSE(spills.empty());
  const char* commands[] = {
      R"({"type":"applyStyle","sheet":0,"r0":3,"c0":0,"r1":8,"c1":5,"patch":{"numberFormat":"[Red]0.00;[Blue]-0.00"}})",
      R"({"type":"applyStyle","sheet":0,"r0":10,"c0":2,"r1":14,"c1":3,"patch":{"numberFormat":"0*-"}})",
      R"({"type":"applyStyle","sheet":0,"r0":45,"c0":0,"r1":46,"c1":3,"patch":{"numberFormat":"0%"}})",
      R"({"type":"applyStyle","sheet":0,"r0":16,"c0":6,"r1":22,"c1":9,"patch":{"numberFormat":"0;-0;0;\"<\"@\">\""}})",
      R"({"type":"applyStyle","sheet":0,"r0":24,"c0":0,"r1":30,"c1":11,"patch":{"numberFormat":"General"}})",
      R"({"type":"applyStyle","sheet":0,"r0":32,"c0":0,"r1":36,"c1":4,"patch":{"font":{"size":2000}}})",
      R"({"type":"setColWidth","sheet":0,"col":1,"width":1.5})",
      R"({"type":"setColWidth","sheet":0,"col":6,"width":2})",
      R"({"type":"mergeCells","sheet":0,"r0":42,"c0":6,"r1":43,"c1":7})",
  };
  for (const char* command : commands) {
    const std::string reply = dispatch(host, testing::apply_request(command));
    ASSERT_TRUE(reply.starts_with(R"({"ok":)")) << reply;
  }
  // The merge's anchor holds a number too wide for its column.
  (void)dispatch(host, set_input(42, 6, "123456"));
  auto check_blocks = [&] {
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t r0 = rng() % 50, c0 = rng() % 14;
      const std::uint32_t r1 = r0 + rng() % 30, c1 = c0 + rng() % 10;
      const std::string reply = dispatch(host, R"({"type":"snapshot","sheet":0,"r0":)" + std::to_string(r0) +
                                                   R"(,"c0":)" + std::to_string(c0) + R"(,"r1":)" +
                                                   std::to_string(r1) + R"(,"c1":)" + std::to_string(c1) + "}");
      auto views = host.document().snapshot(SheetId{0}, r0, c0, r1, c1);
      ASSERT_TRUE(views);
      // The reply's cells are the document's views, each written as its
      // description writes it member by member, and read back to them.
      const std::string expected = testing::cell_views_text(views->cells);
      const std::string_view cells = cells_text(reply);
      ASSERT_EQ(cells, expected) << "block " << r0 << "," << c0 << ":" << r1 << "," << c1;
      auto back = testing::read_cell_views(cells);
      ASSERT_TRUE(back) << back.error().text();
      EXPECT_EQ(*back, views->cells);
      // The whole reply is compact JSON as the tree writer writes it.
      std::string again;
      codec::json::Writer tree(again);
      tree.value(parsed(reply));
      EXPECT_EQ(again, reply);
    }
  };
  check_blocks();
  for (const auto& [r, c] : spills) (void)dispatch(host, set_input(r, c, ""));
  ASSERT_TRUE(host.document().workbook.engine.spills(SheetId{0}).empty());
  check_blocks();
}

// A snapshot lists the hidden runs of rows and columns that meet its
// rectangle, each whole: a block inside a long run, or at its edge, learns
// the run's first and last line, so the page needs no block per 64 rows.
TEST(DispatchReplies, SnapshotListsWholeHiddenRuns) {
  CalcHost host = fresh_host();
  auto apply = [&](const std::string& command) {
    const std::string reply = dispatch(host, testing::apply_request(command));
    ASSERT_TRUE(reply.starts_with(R"({"ok":)")) << reply;
  };
  std::vector<std::uint32_t> hidden_rows = {0, 5, 6, 300};
  for (std::uint32_t r = 60; r <= 140; ++r) hidden_rows.push_back(r);
  for (std::uint32_t r : hidden_rows) {
    apply(R"({"type":"setRowHidden","sheet":0,"row":)" + std::to_string(r) + R"(,"hidden":true})");
  }
  // A row of its own height between runs and beside one is no hidden line.
  apply(R"({"type":"setRowHeight","sheet":0,"row":7,"height":30})");
  apply(R"({"type":"setRowHeight","sheet":0,"row":141,"height":30})");
  for (std::uint32_t c : {2u, 3u, 40u}) {
    apply(R"({"type":"setColHidden","sheet":0,"col":)" + std::to_string(c) + R"(,"hidden":true})");
  }
  struct Case {
    std::uint32_t r0, c0, r1, c1;
    const char* rows;  // the reply's "hiddenRows", or "" when it has none
    const char* cols;
  };
  const Case cases[] = {
      {0, 0, 63, 31, "[[0,0],[5,6],[60,140]]", "[[2,3]]"},
      {64, 0, 127, 31, "[[60,140]]", "[[2,3]]"},
      {100, 3, 100, 3, "[[60,140]]", "[[2,3]]"},
      {140, 32, 299, 63, "[[60,140]]", "[[40,40]]"},
      {141, 4, 299, 39, "", ""},
      {290, 0, 1048575, 1, "[[300,300]]", ""},
  };
  for (const Case& c : cases) {
    const std::string reply = dispatch(host, R"({"type":"snapshot","sheet":0,"r0":)" + std::to_string(c.r0) +
                                                 R"(,"c0":)" + std::to_string(c.c0) + R"(,"r1":)" +
                                                 std::to_string(c.r1) + R"(,"c1":)" + std::to_string(c.c1) + "}");
    const codec::json::Value v = parsed(reply);
    const codec::json::Value* snap = v.find("ok") ? v.find("ok")->find("snapshot") : nullptr;
    ASSERT_TRUE(snap) << reply;
    auto text_of = [&](const char* name) {
      const codec::json::Value* member = snap->find(name);
      if (!member) return std::string();
      std::string out;
      codec::json::Writer w(out);
      w.value(*member);
      return out;
    };
    EXPECT_EQ(text_of("hiddenRows"), c.rows) << c.r0 << ".." << c.r1;
    EXPECT_EQ(text_of("hiddenCols"), c.cols) << c.c0 << ".." << c.c1;
  }
}

// A reply whose patch holds a long group of written views takes that
// group's text as its own buffer and writes the rest around it: its bytes
// are those of the writer that copies every view, whether what comes before
// the group fits the room at its head or not, for a group no longer in one
// run, a sheet list ahead of the cells, a group whose text outgrew its
// room, and a reply with no long group.
TEST(DispatchReplies, OnePassPatchRepliesMatchCopiedOnes) {
  auto set_at = [](int sheet, std::uint32_t row, std::uint32_t col, std::string_view input) {
    std::string quoted;
    codec::json::append_quoted(quoted, input);
    return R"({"type":"setInput","sheet":)" + std::to_string(sheet) + R"(,"row":)" + std::to_string(row) +
           R"(,"col":)" + std::to_string(col) + R"(,"input":)" + quoted + "}";
  };
  auto set = [&](int sheet, std::uint32_t row, std::string_view input) { return set_at(sheet, row, 0, input); };
  auto compound = [](const std::vector<std::string>& commands) {
    std::string out = R"({"type":"compound","commands":[)";
    for (std::size_t i = 0; i < commands.size(); ++i) out += (i ? "," : "") + commands[i];
    return testing::apply_request(out + "]}");
  };
  // Two sheets of chains down column A, long enough for their groups to keep
  // room at their heads: the second sheet's is the longer, so its group may
  // follow one whose views are more than that room holds. A text that needs
  // escapes among them.
  std::vector<std::string> setup = {R"({"type":"addSheet","name":"Two"})"};
  for (int sheet : {0, 1}) {
    const std::uint32_t rows = sheet == 0 ? 1100 : 1500;
    setup.push_back(set(sheet, 0, "1"));
    for (std::uint32_t r = 1; r < rows; ++r) setup.push_back(set(sheet, r, "=A" + std::to_string(r) + "+1"));
  }
  setup.push_back(set(0, 1500, "say \"hi\"\n"));
  // The first sheet's chain with long texts beside it in column C: their
  // views take more than the room the group's text is reserved for, which
  // then grows while the group keeps its head.
  for (std::uint32_t r = 0; r < 1100; ++r)
    setup.push_back(set_at(0, r, 2, "=A" + std::to_string(r + 1) + "&\" and a text far longer than a short view\""));
  struct Case {
    const char* name;
    std::string request;
  };
  // In turn on the same two hosts, each request changing both alike.
  const Case cases[] = {
      {"the head of a chain", testing::apply_request(set(0, 0, "5"))},
      {"its undo", R"({"type":"undo"})"},
      {"both heads, the longer chain's first", compound({set(1, 0, "3"), set(0, 0, "4")})},
      {"both heads, the shorter chain's first", compound({set(0, 0, "6"), set(1, 0, "2")})},
      {"the undo of both chains", R"({"type":"undo"})"},
      {"a view replaced inside the group", compound({set(0, 0, "7"), set(0, 700, "x")})},
      {"the sheet list before the cells", compound({R"({"type":"addSheet","name":"Three"})", set(0, 0, "8")})},
      {"one cell", testing::apply_request(set(0, 2000, "hi"))},
  };
  CalcHost one_pass = fresh_host();
  CalcHost copied = fresh_host();
  ASSERT_EQ(dispatch(one_pass, compound(setup)), testing::copied_reply(copied, compound(setup)));
  for (const Case& c : cases) {
    const std::string reply = dispatch(one_pass, c.request);
    ASSERT_TRUE(reply.starts_with(R"({"ok":{"type":"patch")")) << c.name << ": " << reply.substr(0, 200);
    EXPECT_EQ(reply, testing::copied_reply(copied, c.request)) << c.name;
  }
}

// A long patch's views written on several threads give the reply one
// thread gives, byte for byte: a sort of constants (numbers, texts with
// escapes and a long one, truth values, errors) whose formulas beside it
// (a link's call, an error, a spill, a sum) are recalculated, the removal
// of its duplicate rows, which clears the rows left over, and their undo
// and redo. Each request goes to two hosts alike, one of them writing
// every patch in slices.
TEST(DispatchReplies, RepliesWithViewsWrittenInSlicesMatchOneThreads) {
  auto set_at = [](std::uint32_t row, std::uint32_t col, std::string_view input) {
    std::string quoted;
    codec::json::append_quoted(quoted, input);
    return R"({"type":"setInput","sheet":0,"row":)" + std::to_string(row) + R"(,"col":)" + std::to_string(col) +
           R"(,"input":)" + quoted + "}";
  };
  constexpr std::uint32_t kRows = 1200;
  std::vector<std::string> commands;
  for (std::uint32_t r = 0; r < kRows; ++r) {
    const std::uint32_t k = (r * 7919u) % 700;
    const std::string cell = std::to_string(r + 1);
    commands.push_back(set_at(r, 0, k % 50 == 0 ? "#N/A" : k % 60 == 0 ? "TRUE" : std::to_string(k)));
    commands.push_back(set_at(r, 1, k % 9 == 0 ? "say \"" + std::to_string(k) + "\"\n"
                                    : k == 7   ? std::string(300, 'L')
                                               : "t" + std::to_string(k)));
    commands.push_back(set_at(r, 2, std::to_string(k * 1.5)));
    if (r % 40 == 0) commands.push_back(set_at(r, 4, "=A" + cell + "*2"));
    if (r % 40 == 1) commands.push_back(set_at(r, 4, "=HYPERLINK(\"http://x/\"&B" + cell + ")"));
    if (r % 40 == 2) commands.push_back(set_at(r, 4, "=1/(A" + cell + "-A" + cell + ")"));
  }
  commands.push_back(set_at(0, 6, "=SEQUENCE(3,2,A1)"));
  commands.push_back(set_at(5, 6, "=SUM(C1:C" + std::to_string(kRows) + ")"));
  std::string setup = R"({"type":"compound","commands":[)";
  for (std::size_t i = 0; i < commands.size(); ++i) setup += (i ? "," : "") + commands[i];
  setup += "]}";
  SortRange sort;
  sort.r1 = kRows - 1;
  sort.c1 = 2;
  sort.keys.push_back(model_sheet::SortKey{});
  sort.keys.back().ascending = false;
  const RemoveDuplicates dedupe{0, 0, 0, kRows - 1, 2, {}, false};
  const std::string requests[] = {
      testing::apply_request(setup),
      testing::apply_request(command_text(CalcCommand{sort})),
      R"({"type":"undo"})",
      R"({"type":"redo"})",
      testing::apply_request(command_text(CalcCommand{dedupe})),
      R"({"type":"undo"})",
  };
  CalcHost one = fresh_host();
  CalcHost sliced = fresh_host();
  for (const std::string& request : requests) {
    const std::string reply = dispatch(one, request);
    ASSERT_TRUE(reply.starts_with(R"({"ok":{"type":"patch")"))
        << request.substr(0, 80) << ": " << reply.substr(0, 200);
    const std::size_t before = set_sliced_views_from(1);
    const std::string in_slices = dispatch(sliced, request);
    set_sliced_views_from(before);
    EXPECT_EQ(in_slices, reply) << request.substr(0, 80);
    EXPECT_GT(reply.size(), 100'000u) << request.substr(0, 80);
  }
}

// Every reply is one object with exactly one member; an error holds exactly
// a code and a message, in that order, both strings.
TEST(DispatchReplies, ErrorsHoldCodeThenMessage) {
  CalcHost host = fresh_host();
  for (std::string_view text : {"", "{", R"({"type":"undo"})", R"({"type":"usedRange","sheet":9})",
                                R"({"type":"openXlsx","bytesBase64":"","name":"a"})"}) {
    codec::json::Value v = parsed(dispatch(host, text));
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.as_object().size(), 1u);
    const auto& member = v.as_object()[0];
    ASSERT_TRUE(member.key == "ok" || member.key == "err") << member.key;
    if (member.key == "err") {
      const auto& err = member.value.as_object();
      ASSERT_EQ(err.size(), 2u);
      EXPECT_EQ(err[0].key, "code");
      EXPECT_EQ(err[1].key, "message");
      EXPECT_TRUE(err[0].value.is_string() && err[1].value.is_string());
    }
  }
}

TEST(DispatchErrors, CodesByInnermostKind) {
  using K = model_sheet::Error::Kind;
  struct Case {
    CalcError error;
    std::string_view code;
    std::string message;
  };
  const Case cases[] = {
      {CalcError::unknown_sheet(SheetId{7}), "unknown_sheet", "unknown sheet 7"},
      {CalcError(model_sheet::Error::unknown_sheet(SheetId{7})), "unknown_sheet", "unknown sheet SheetId(7)"},
      {CalcError::invalid_range(), "invalid_range", "invalid range"},
      {CalcError::too_large(), "range_too_large", "range has more than 4194304 cells"},
      {CalcError::read_xlsx("bad zip"), "invalid_file", "cannot read xlsx: bad zip"},
      {CalcError::write_xlsx("disk"), "internal", "cannot write xlsx: disk"},
      {CalcError::no_names(), "no_names", "no names to create from the selection"},
      {CalcError::goal_seek("the set cell must contain a formula"), "goal_seek",
       "goal seek: the set cell must contain a formula"},
      {CalcError::not_available("addChart"), "not_implemented", "command `addChart` is not available yet"},
      {CalcError(model_sheet::Error::of(K::SheetProtected)), "sheet_protected",
       "The cell or chart you're trying to change is on a protected sheet. To make a change, unprotect the "
       "sheet. You might be requested to enter a password."},
      {CalcError(model_sheet::Error::with_id(K::UnknownPivot, 4)), "unknown_pivot", "unknown pivot table 4"},
      {CalcError(model_sheet::Error::pivot_overlap({0, 2, 4, 3})), "pivot_overlap",
       "a pivot table cannot overwrite the cells R1C3:R5C4"},
      {CalcError(model_sheet::Error::out_of_range()), "invalid_coord", "cell coordinate out of range"},
  };
  for (const Case& c : cases) {
    const DispatchError e = DispatchError::from(c.error);
    EXPECT_EQ(e.code, c.code) << c.message;
    EXPECT_EQ(e.message, c.message);
  }
}

TEST(DispatchSteps, NameStem) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"book.xlsx", "book"}, {"a.b.csv", "a.b"}, {".hidden", ""}, {"plain", "plain"}, {"", ""}, {"end.", "end"}};
  for (auto [name, stem] : cases) EXPECT_EQ(name_stem(name), stem) << name;
  EXPECT_EQ(untitled_name(), "Untitled");
}

}  // namespace
}  // namespace calc_core::dispatch

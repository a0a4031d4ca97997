// The data tools through the document: the readers of their thirteen kinds,
// Remove Duplicates, Text to Columns, Consolidate, Flash Fill, subtotals, the
// outline and page-break commands (each with 20 undo and redo cycles), the
// refusals that change nothing, batched row edits against the one-row-at-a-
// time algorithm, and goal seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calc_core/tools/datatools.h"
#include "model_sheet/consolidate/consolidate.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;
using testing::expect_cycles;
using testing::snap;

// Gives a cell as what one would type to get it back, not as its value: a formula comes out as its
// text ("=1", not "1") and a text that looks like a number keeps its apostrophe ("'007").
// Comparing these strings therefore tells the text 1 from the number 1, which comparing displayed
// text would not.
std::string input_of(const CalcDocument& doc, std::uint32_t row, std::uint32_t col, std::uint32_t sheet = 0) {
  return model_sheet::snapshot::content_to_input(doc.workbook.content(at(sheet, row, col)));
}

// The inputs of a block, rows joined by "|" and cells by ",".
std::string block(const CalcDocument& doc, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1,
                  std::uint32_t sheet = 0) {
  // Both corners are inclusive, and an empty cell still leaves its separators, so a blank row of
  // three columns reads ",,". Separators inside a cell are not escaped: a cell holding "a,b" looks
  // like two cells, so the caller has to pick blocks where that cannot mislead.
  std::string out;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    if (r > r0) out += '|';
    for (std::uint32_t c = c0; c <= c1; ++c) {
      if (c > c0) out += ',';
      out += input_of(doc, r, c, sheet);
    }
  }
  return out;
}

// Types each string at its offset from (r0, c0); rows may differ in length. An empty string leaves
// its cell untouched instead of typing a blank, so this cannot clear a cell that already holds
// something.
void fill(CalcDocument& doc, std::uint32_t r0, std::uint32_t c0, std::vector<std::vector<std::string>> rows,
          std::uint32_t sheet = 0) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j)
      if (!rows[i][j].empty())
        testing::input(doc, at(sheet, r0 + static_cast<std::uint32_t>(i), c0 + static_cast<std::uint32_t>(j)),
                       rows[i][j]);
}

// Applies and undoes the command once, so that the styles it interns are in
// the table before the cycles compare whole snapshots.
void expect_cycles_after_styles(CalcDocument& doc, const CalcCommand& cmd, std::string_view what) {
  // A failed ASSERT here returns from this helper alone, and the calling test goes on with its own
  // checks. The message prints the error only when the command was refused; a command that
  // succeeds without an inverse fails with an empty text.
  auto once = doc.apply(cmd);
  ASSERT_TRUE(once && once->inverse) << what << ": " << (once ? "" : once.error().to_string());
  ASSERT_TRUE(doc.apply(*once->inverse, true)) << what;
  // The warm-up was undone, so the cycles start from the caller's document, with a style table
  // that has already grown. They leave the command applied, which is why callers check the
  // resulting cells right after this call.
  expect_cycles(doc, cmd, what);
}

// Runs a command that is expected to be refused and returns its error text. The snapshot is
// compared on refusal only. A command that goes through returns "ok", which fails the caller's
// comparison with an error message, and its changes stay in the document.
std::string error_of(CalcDocument& doc, std::string_view json) {
  const std::string before = snap(doc);
  auto r = doc.apply(command(json));
  if (r) return "ok";
  EXPECT_EQ(snap(doc), before) << json << ": a refusal changed the document";
  return r.error().to_string();
}

// ---- readers ----------------------------------------------------------------------------

TEST(DataToolReaders, Table) {
  // Each row is one command text and whether the reader takes it. The reader judges form, not
  // sense: row 4294967295 fits 32 bits and is read, though applying it is refused in a later test,
  // while 4294967296 does not fit. Numbers must be plain integers (1.0 and "1" fail), a repeated
  // field fails, an unknown field is skipped, names are case-sensitive ("Sum" fails), and a null
  // "dest" or "axis" is accepted.
  struct Case {
    const char* json;
    bool reads;
  } cases[] = {
      {R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", true},
      {R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[]})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":1})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":"true"})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":-1,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":4294967296,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":1.0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":"1","c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", false},
      {R"({"type":"removeDuplicates","sheet":0,"r0":4294967295,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", true},
      {R"({"type":"removeDuplicates","sheet":0,"sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", false},
      {R"({"type":"removeDuplicates","x":{"a":[1]},"sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":true})", true},
      {R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited","comma":true}}})", true},
      {R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}},"dest":null})", true},
      {R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}},"dest":[3,4]})", true},
      {R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}},"dest":[3]})", false},
      {R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}},"dest":[3,4,5]})", false},
      {R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"sum","sources":[],"topRow":false,"leftCol":false,"links":false})", true},
      {R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"Sum","sources":[],"topRow":false,"leftCol":false,"links":false})", false},
      {R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"sum","sources":[{"sheet":0,"r0":0,"c0":0,"r1":1}],"topRow":false,"leftCol":false,"links":false})", false},
      {R"({"type":"flashFill","sheet":0,"col":0,"cells":[]})", true},
      {R"({"type":"flashFill","sheet":0,"col":0,"cells":[{"row":1}]})", false},
      {R"({"type":"flashFill","sheet":0,"col":0,"cells":[{"row":1,"input":5}]})", false},
      {R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"groupBy":0,"function":"countNums","columns":[1],"replace":true,"summaryBelow":true})", true},
      {R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"groupBy":0,"function":"Sum","columns":[1],"replace":true,"summaryBelow":true})", false},
      {R"({"type":"removeSubtotals","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"hasHeader":true})", true},
      {R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":9,"i1":4,"ungroup":false})", true},
      {R"({"type":"groupOutline","sheet":0,"axis":"both","i0":9,"i1":4,"ungroup":false})", false},
      {R"({"type":"setOutlineCollapsed","sheet":0,"axis":"cols","index":2,"collapsed":true})", true},
      {R"({"type":"showOutlineLevel","sheet":0,"axis":"rows","level":256})", false},
      {R"({"type":"clearOutline","sheet":0})", true},
      {R"({"type":"clearOutline","sheet":0,"axis":null})", true},
      {R"({"type":"setOutlineProps","sheet":0,"props":{}})", true},
      {R"({"type":"setOutlineProps","sheet":0})", false},
      {R"({"type":"autoOutline","sheet":0,"r0":0,"c0":0,"r1":3})", false},
      {R"({"type":"setPageBreaks","sheet":0,"axis":"cols","breaks":[1,2]})", true},
      {R"({"type":"setPageBreaks","sheet":0,"axis":"cols","breaks":[-1]})", false},
  };
  // The conversion to bool reduces the result to read or refused, so this loop does not check what
  // was read; the spot checks after it look at the fields and at one message.
  for (const Case& c : cases) EXPECT_EQ(bool(read_command_text(c.json)), c.reads) << c.json;
  auto sub = read_command_text(
      R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"groupBy":0,"function":"count","columns":[1],"replace":true,"summaryBelow":true})");
  ASSERT_TRUE(sub);
  // In SUBTOTAL's numbering 3 is COUNTA and 2 is COUNT. "count" therefore counts every non-empty
  // cell and "countNums" just the numbers; swapping the two would still read and write valid
  // formulas, with wrong totals for text.
  EXPECT_EQ(subtotal_number(sub->get<Subtotal>().function), 3u);
  EXPECT_EQ(subtotal_number(SubtotalFunction::CountNums), 2u);
  // `columns` and `hasHeader` are absent here as well, yet the message has to name `r0`. It is
  // matched as a substring, so the words around it may change.
  auto missing = read_command_text(R"({"type":"removeDuplicates","sheet":0,"c0":0,"r1":3,"c1":1})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("missing field `r0`"), std::string::npos) << missing.error().message;
  auto props = read_command_text(R"({"type":"setOutlineProps","sheet":0,"props":{}})");
  ASSERT_TRUE(props);
  // An empty props object is not an error: both settings default to true. A reader that defaulted
  // them to false would move the summaries to the other side of their groups.
  EXPECT_EQ(props->get<SetOutlineProps>().props, (model_sheet::OutlineProps{true, true}));
  auto dest = read_command_text(
      R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}},"dest":[3,4]})");
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->get<TextToColumns>().dest, (std::tuple<std::uint32_t, std::uint32_t>{3, 4}));
}

// ---- remove duplicates ------------------------------------------------------------------

TEST(RemoveDuplicates, KeysHeaderMovesAndUndo) {
  CalcDocument doc;
  fill(doc, 0, 0,
       {{"Name", "N", "Keep"}, {"abc", "1", "x"}, {"ABC", "1", "y"}, {"abc", "'1", "z"}, {"Name", "N", "w"},
        {"b", "=1", "v"}});
  // Column 7 lies outside the range, which ends at column 2, and the command still runs on keys 0
  // and 1. When no listed column is inside the range the command is refused, as a later test
  // checks with columns [5]. The range also reaches row 9, past the data, and the empty rows there
  // must do no harm.
  expect_cycles(
      doc, command(R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":9,"c1":2,"columns":[0,1,7],"hasHeader":true})"),
      "removeDuplicates");
  // The second row repeats the first (case ignored); a text 1 is not the
  // number 1; the header is never compared; a formula counts by its value.
  EXPECT_EQ(block(doc, 0, 0, 5, 2), "Name,N,Keep|abc,1,x|abc,'1,z|Name,N,w|b,=1,v|,,");
  // An empty column list compares on every column of the range. The two rows starting "Name,N" now
  // differ in their third cell ("Keep" and "w"), so nothing is removed.
  auto r = doc.apply(
      command(R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":9,"c1":2,"columns":[],"hasHeader":false})"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->patch.duplicates);
  // The pair is rows removed, then rows remaining. The range spans ten rows but five hold data;
  // the empty rows at its end count neither as duplicates nor as kept.
  EXPECT_EQ(*r->patch.duplicates, (DuplicatesResult{0, 5}));
  // The real patch carries the counts and so is not empty. Pairing the inverse with an empty patch
  // asks about the cells alone: a run that removed nothing must leave an inverse that counts as no
  // change.
  EXPECT_TRUE(CalcDocument::changed_nothing(Applied{r->inverse, {}}));
}

// Kept rows move up with exactly what they held, whatever kind of value
// and number format: each moved cell shows the input, value, text and style
// its source row had (constants are written as values, not typed again).
TEST(RemoveDuplicates, MovedCellsKeepTheirExactContent) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  // The formula =A1&"x" refers to the key of the first row. That row is always a first occurrence
  // and never moves, so the formula has to show the same value wherever its row lands, provided
  // its reference is not shifted by the move.
  const std::vector<std::string> kinds = {"12.5", "'007", "2024-03-01", "45%", "TRUE", "#N/A", "=1/0", "text",
                                          "1e300", "-0", "=A1&\"x\"", "12:30", "$4.50", "'=not a formula", ""};
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  const StyleId bold_id = wb.intern_style(bold);
  std::mt19937 rng(9);
  for (std::uint32_t r = 0; r < 60; ++r) {
    // Sixty rows share at most twenty keys, so at least forty are removed and most kept rows
    // travel some way up. The generator has a fixed seed, which makes a failure repeatable.
    testing::input(doc, at(0, r, 0), "k" + std::to_string(rng() % 20));
    for (std::uint32_t c = 1; c <= 3; ++c) {
      const std::string& k = kinds[rng() % kinds.size()];
      if (!k.empty()) testing::input(doc, at(0, r, c), k);
      // The style is set after the input, and also on cells that were left empty. Moves therefore
      // have to carry a blank cell's style too, not just the cells that hold something.
      if (rng() % 4 == 0) {
        ASSERT_TRUE(wb.set_style(at(0, r, c), bold_id));
      }
    }
  }
  // What one cell shows before the command, kept by copy because the command overwrites the cells
  // it was read from.
  struct Seen {
    std::string input, text;
    engine_formula::Value value;
    StyleId style;
  };
  std::vector<std::vector<Seen>> rows;
  std::vector<std::string> first_keys;
  std::set<std::string> keys;
  for (std::uint32_t r = 0; r < 60; ++r) {
    const std::string key = input_of(doc, r, 0);
    // Keeps the first row of each key, in sheet order. Comparing inputs is enough here because the
    // keys are plain lower-case texts such as "k7"; for mixed kinds or letter case the comparison
    // would need dup_key, as in the next test.
    if (!keys.insert(key).second) continue;
    std::vector<Seen> row;
    for (std::uint32_t c = 0; c <= 3; ++c)
      row.push_back(Seen{input_of(doc, r, c), wb.display_text(at(0, r, c)), wb.value(at(0, r, c)),
                         wb.cell_style_id(at(0, r, c))});
    rows.push_back(std::move(row));
  }
  const std::string before = snap(doc);
  // The fields are sheet, r0, c0, r1, c1, key columns and header. With no header, row 0 is
  // compared like the others, so `rows` starts at the sheet's first row and its index k is also
  // the row where that content must end up.
  auto done = doc.apply(CalcCommand{RemoveDuplicates{0, 0, 0, 59, 3, {0}, false}});
  ASSERT_TRUE(done) << done.error().to_string();
  for (std::uint32_t k = 0; k < rows.size(); ++k)
    for (std::uint32_t c = 0; c <= 3; ++c) {
      const Seen& was = rows[k][c];
      EXPECT_EQ(input_of(doc, k, c), was.input) << k << "," << c;
      EXPECT_EQ(wb.display_text(at(0, k, c)), was.text) << k << "," << c;
      EXPECT_EQ(wb.value(at(0, k, c)), was.value) << k << "," << c;
      EXPECT_EQ(wb.cell_style_id(at(0, k, c)), was.style) << k << "," << c;
    }
  // Rows below the last kept one must read as empty; otherwise the moved rows would still show a
  // second time at their old places.
  for (std::uint32_t r = static_cast<std::uint32_t>(rows.size()); r < 60; ++r)
    for (std::uint32_t c = 0; c <= 3; ++c) EXPECT_EQ(input_of(doc, r, c), "") << r << "," << c;
  ASSERT_TRUE(done->inverse);
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(snap(doc), before);
}

// The plan (one walk, keys sorted by hash, moves written with their
// before-states) against the rule as written: on random sheets of every
// kind of value, the first row of each list of dup_key texts is kept, in
// order, with its inputs and styles, the rest cleared; undo restores all.
TEST(RemoveDuplicates, MatchesTheLiteralRuleOnRandomSheets) {
  const std::vector<std::string> kinds = {"1", "-0", "0", "'1", "a", "A", "École", "éCOLE", "TRUE", "#N/A", "=1/0",
                                          "=A1", "=\"a\"", "2024-03-01", "45%", "", "", ""};
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  std::mt19937 rng(85);
  for (int round = 0; round < 40; ++round) {
    CalcDocument doc;
    Workbook& wb = doc.workbook;
    // The id is taken anew each round because every round has its own workbook, with its own style
    // table.
    const StyleId bold_id = wb.intern_style(bold);
    const std::uint32_t rows = 2 + rng() % 40, cols = 1 + rng() % 4;
    // Few kinds in the key columns, so that rows repeat (long runs of one
    // key as well as near misses).
    const std::size_t spread = 2 + rng() % (kinds.size() - 1);
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) {
        const std::string& k = kinds[rng() % spread];
        // The data starts at row 1, column 1, so A1 stays outside the range and is not written.
        // The formula =A1 thus has one value wherever its row is moved, and a mix-up between sheet
        // and range offsets would show.
        if (!k.empty()) testing::input(doc, at(0, r + 1, c + 1), k);
        if (rng() % 7 == 0) {
          ASSERT_TRUE(wb.set_style(at(0, r + 1, c + 1), bold_id));
        }
      }
    // The list may come out empty, which stands for all columns, and is reversed about half the
    // time. The order of the key columns must not change which rows are kept, since it is the same
    // for each row compared.
    std::vector<std::uint32_t> columns;
    for (std::uint32_t c = 0; c < cols; ++c)
      if (rng() % 2) columns.push_back(c + 1);
    if (rng() % 2) std::ranges::reverse(columns);
    const bool header = rng() % 2;
    // The range ends at row rows + 2, two rows past the last one filled, so each round also has
    // empty rows at the end of its range.
    const RemoveDuplicates cmd{0, 1, 1, rows + 2, cols, columns, header};

    // The rule as written.
    std::vector<std::uint32_t> keys = columns;
    if (keys.empty())
      for (std::uint32_t c = 0; c < cols; ++c) keys.push_back(c + 1);
    std::set<std::vector<std::string>> seen;
    std::vector<std::vector<std::pair<std::string, StyleId>>> want;
    // With a header the first row compared is sheet row 2, as row 1 holds the header. The header
    // is left out of `want` and so out of the count of remaining rows checked below.
    const std::uint32_t first = 1 + (header ? 1 : 0);
    for (std::uint32_t r = first; r <= rows; ++r) {
      std::vector<std::string> key;
      // Keys come from values, not inputs, so a formula matches a constant with the same value.
      // They must be gathered before the command runs, as it moves the cells they are read from.
      for (std::uint32_t c : keys) key.push_back(datatools::dup_key(wb.value(at(0, r, c))));
      if (!seen.insert(key).second) continue;
      std::vector<std::pair<std::string, StyleId>> row;
      for (std::uint32_t c = 1; c <= cols; ++c) row.emplace_back(input_of(doc, r, c), wb.cell_style_id(at(0, r, c)));
      want.push_back(std::move(row));
    }
    const std::string before = snap(doc);
    auto done = doc.apply(CalcCommand{cmd});
    ASSERT_TRUE(done) << done.error().to_string();
    for (std::uint32_t r = first; r <= rows; ++r)
      for (std::uint32_t c = 1; c <= cols; ++c) {
        const std::size_t k = r - first;
        // Past the kept rows a cell must have no input and style id 0, the default. Clearing
        // therefore takes the formatting away as well, even from a cell that held nothing but a
        // style.
        const auto expected = k < want.size() ? want[k][c - 1] : std::pair<std::string, StyleId>{"", 0};
        EXPECT_EQ(input_of(doc, r, c), expected.first) << "round " << round << " at " << r << "," << c;
        EXPECT_EQ(wb.cell_style_id(at(0, r, c)), expected.second) << "round " << round << " at " << r << "," << c;
      }
    ASSERT_TRUE(done->patch.duplicates);
    EXPECT_EQ(done->patch.duplicates->remaining, want.size()) << "round " << round;
    ASSERT_TRUE(done->inverse);
    // Undoing inside the round checks the inverse against this round's sheet, including styled
    // blanks and formulas among the cleared cells.
    ASSERT_TRUE(doc.apply(*done->inverse, true));
    EXPECT_EQ(snap(doc), before) << "round " << round;
  }
}

// A range large enough that its writes go to the engine in several blocks,
// against the same sheet with a spill beside the range (which has every
// write planned before the first, and its patch read from the engine): the
// same cells, styles, patch (as records and as text) and inverse, the rule
// as written kept, and undo giving back the sheet. With `values_only` the
// range holds constants alone and no styles, so that the rows left over are
// cleared as one rectangle, and a formula beside the range counts them.
void expect_blocks_as_one(bool as_text, bool values_only) {
  const std::vector<std::string> kinds =
      values_only ? std::vector<std::string>{"1", "-0", "'1", "a", "École", "TRUE", "#N/A", "45%",
                                             "a text longer than sixteen bytes", ""}
                  : std::vector<std::string>{"1", "-0", "'1", "a", "École", "TRUE", "#N/A", "=1/0", "=B2+1",
                                             "=\"a\"", "45%", "a text longer than sixteen bytes", "", ""};
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  constexpr std::uint32_t kRows = 3000, kCols = 4;
  CalcDocument plain, spilled;
  for (CalcDocument* doc : {&plain, &spilled}) {
    // The generator is restarted with the same seed for each document, so both sheets get the same
    // cells in the same order. One generator shared by the two would fill them differently and
    // make the comparison meaningless.
    std::mt19937 rng(1085);
    Workbook& wb = doc->workbook;
    const StyleId bold_id = wb.intern_style(bold);
    for (std::uint32_t r = 0; r < kRows; ++r) {
      // With 3000 rows drawing from 1500 keys, many rows repeat and many stay, so the command has
      // plenty of both moves and clears to write.
      testing::input(*doc, at(0, r, 0), "k" + std::to_string(rng() % 1500));
      for (std::uint32_t c = 1; c < kCols; ++c) {
        const std::string& k = kinds[rng() % kinds.size()];
        if (!k.empty()) testing::input(*doc, at(0, r, c), k);
        if (!values_only && rng() % 9 == 0) {
          ASSERT_TRUE(wb.set_style(at(0, r, c), bold_id));
        }
      }
    }
    // The formula sits in M1, outside A1:D3000, so it is not moved itself. It has to be recomputed
    // from the cells as they stand after the command.
    if (values_only) testing::input(*doc, at(0, 0, 12), "=COUNTA(A1:D3000)");
  }
  testing::input(spilled, at(0, 0, 10), "=SEQUENCE(3)");
  // The spill is what sends the second document down the other path. If it did not form, both
  // documents would take the same path and every comparison below would hold without proving
  // anything.
  ASSERT_TRUE(spilled.workbook.engine.spill_range(at(0, 0, 10)));
  plain.text_patches = spilled.text_patches = as_text;

  // The rule as written, on the plain sheet.
  std::set<std::string> seen;
  std::vector<std::string> want;
  for (std::uint32_t r = 0; r < kRows; ++r)
    if (seen.insert(datatools::dup_key(plain.workbook.value(at(0, r, 0)))).second)
      want.push_back(block(plain, r, 0, r, kCols - 1));
  const std::string plain_before = snap(plain), spilled_before = snap(spilled);
  const CalcCommand cmd{RemoveDuplicates{0, 0, 0, kRows - 1, kCols - 1, {0}, false}};
  auto a = plain.apply(cmd);
  auto b = spilled.apply(cmd);
  ASSERT_TRUE(a && b);
  ASSERT_FALSE(a->patch.cells.empty());
  const SheetCells& listed = a->patch.cells[0];
  // Guards the test itself: more than 8192 of the range's 12000 cells must be listed, so that the
  // writes cannot fit in two blocks of 4096. If the patch is kept as text its cells are counted
  // with count(), otherwise the records are.
  ASSERT_GT(as_text ? listed.cells.count() : listed.cells.size(), 2u * 4096u) << "too few writes for several blocks";
  EXPECT_EQ(testing::json(a->patch), testing::json(b->patch));
  ASSERT_TRUE(a->inverse && b->inverse);
  // The inverses are compared as command text, so their content and its order must match, not just
  // their effect when applied.
  EXPECT_EQ(command_text(*a->inverse), command_text(*b->inverse));
  EXPECT_EQ(block(plain, 0, 0, kRows - 1, kCols - 1), block(spilled, 0, 0, kRows - 1, kCols - 1));
  for (std::uint32_t r = 0; r < kRows; ++r) {
    const std::string row = block(plain, r, 0, r, kCols - 1);
    // The two sheets agreeing would not show that either is right, so the plain one is also held
    // against the rule. Rows past the kept ones must be blank, which for four columns reads ",,,".
    EXPECT_EQ(row, r < want.size() ? want[r] : ",,,") << "row " << r;
    for (std::uint32_t c = 0; c < kCols; ++c)
      EXPECT_EQ(plain.workbook.cell_style_id(at(0, r, c)), spilled.workbook.cell_style_id(at(0, r, c)))
          << r << "," << c;
  }
  // Counts the cells that are not empty after the command and expects COUNTA to agree. Error
  // values such as #N/A count in both. A clear that skipped telling dependent formulas would leave
  // the old, larger count in M1.
  if (values_only) {
    std::size_t stored = 0;
    for (std::uint32_t r = 0; r < kRows; ++r)
      for (std::uint32_t c = 0; c < kCols; ++c) stored += plain.workbook.value(at(0, r, c)).is_empty() ? 0 : 1;
    EXPECT_EQ(plain.workbook.value(at(0, 0, 12)), engine_formula::Value::number(static_cast<double>(stored)));
  }
  EXPECT_EQ(a->patch.duplicates, (std::optional<DuplicatesResult>(
                                     DuplicatesResult{static_cast<std::uint32_t>(kRows - want.size()),
                                                      static_cast<std::uint32_t>(want.size())})));
  // Each document is undone with its own inverse, and each is compared with its own snapshot,
  // since the spill makes the two snapshots differ.
  ASSERT_TRUE(plain.apply(*a->inverse, true));
  ASSERT_TRUE(spilled.apply(*b->inverse, true));
  EXPECT_EQ(snap(plain), plain_before);
  EXPECT_EQ(snap(spilled), spilled_before);
}

// Four runs share one helper, so a failure points at the same line whichever run it came from; the
// trace adds which combination was active.
TEST(RemoveDuplicates, WritesInBlocksAsInOne) {
  for (const bool values_only : {false, true})
    for (const bool as_text : {true, false}) {
      SCOPED_TRACE(std::string(as_text ? "patch as text" : "patch as records") +
                   (values_only ? ", constants only" : ""));
      expect_blocks_as_one(as_text, values_only);
    }
}

// A range of a single cell is widened to the block of filled cells around it. D4 stands for C3:D5,
// while G1:G2 is parted from it by blank columns and keeps its repeated "x". The refusals cover a
// key column outside the range, a first row after the last, an unknown sheet and a range of too
// many cells.
TEST(RemoveDuplicates, OneCellStandsForItsRegionAndRefusals) {
  CalcDocument doc;
  fill(doc, 2, 2, {{"a", "1"}, {"a", "1"}, {"b", "2"}});
  fill(doc, 0, 6, {{"x"}, {"x"}});  // another region, untouched
  auto r = doc.apply(command(R"({"type":"removeDuplicates","sheet":0,"r0":3,"c0":3,"r1":3,"c1":3,"columns":[],"hasHeader":false})"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r->patch.duplicates, (DuplicatesResult{1, 2}));
  EXPECT_EQ(block(doc, 2, 2, 4, 3), "a,1|b,2|,");
  EXPECT_EQ(block(doc, 0, 6, 1, 6), "x|x");
  EXPECT_EQ(error_of(doc, R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[5],"hasHeader":false})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"removeDuplicates","sheet":0,"r0":4294967295,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":false})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"removeDuplicates","sheet":7,"r0":0,"c0":0,"r1":3,"c1":1,"columns":[],"hasHeader":false})"),
            "unknown sheet 7");
  // The whole grid is 1048576 by 16384 cells, far past the limit of 4194304. The limit itself is
  // allowed: the next test uses 1048576 rows by 4 columns, which is exactly that many.
  EXPECT_EQ(error_of(doc, R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":16383,"columns":[],"hasHeader":false})"),
            "range has more than 4194304 cells");
}

// A few stored cells far apart in the largest range allowed: the empty
// rows are one key, the last row's another, and it moves up under the
// first empty one; key columns in no order are found as well.
TEST(RemoveDuplicates, SparseRangeOfEveryRow) {
  CalcDocument doc;
  for (std::uint32_t c = 0; c < 4; ++c) testing::input(doc, at(0, 0, c), "h" + std::to_string(c));
  testing::input(doc, at(0, 1048575, 0), "last");
  auto r = doc.apply(command(R"({"type":"removeDuplicates","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":3,"columns":[3,0,2],"hasHeader":false})"));
  ASSERT_TRUE(r) << r.error().to_string();
  // Rows 1 to 1048574 are empty, 1048574 in all. The first is kept and the other 1048573 are
  // removed, which leaves the heading row, one empty row and "last". Empty rows count here because
  // a stored cell lies below them, unlike those at the end of a range.
  EXPECT_EQ(*r->patch.duplicates, (DuplicatesResult{1048573, 3}));
  EXPECT_EQ(block(doc, 0, 0, 2, 3), "h0,h1,h2,h3|,,,|last,,,");
  EXPECT_EQ(input_of(doc, 1048575, 0), "");
}

// ---- text to columns ----------------------------------------------------------------------

TEST(TextToColumns, SplitsDisplayedTextDatesAndDestination) {
  CalcDocument doc;
  fill(doc, 0, 0, {{"a,b,c"}, {""}, {"1.5"}, {"x,3/4/2020"}});
  const char* cmd =
      R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited","comma":true},"formats":[{"kind":"general"},{"kind":"date","order":"mdy"}]},"dest":[0,2]})";
  // The destination starts in column C, so the source texts in column A survive and the refusals
  // below can split them again.
  expect_cycles_after_styles(doc, command(cmd), "textToColumns");
  // The formats apply by field position. "3/4/2020" is the second field and read month first: 4
  // March 2020, serial 43894; day first would give 3 April, 43924. "b" is also a second field but
  // no date, so it stays text. The third field has no format listed and is still written.
  EXPECT_EQ(block(doc, 0, 2, 3, 4), "a,b,c|,,|1.5,,|x,43894,");
  EXPECT_EQ(doc.workbook.style(at(0, 3, 3)).number_format, "m/d/yyyy");
  // The widest source gives three fields, which from column 16382 would need columns 16382 to
  // 16384, one past the last column, 16383. The whole command is refused, not just the field that
  // does not fit.
  EXPECT_EQ(error_of(doc, R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited","comma":true}},"dest":[0,16382]})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":3,"options":{"split":{"kind":"delimited","comma":true}},"dest":[4294967295,0]})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"textToColumns","sheet":0,"r0":5,"c0":0,"r1":3,"options":{"split":{"kind":"delimited"}}})"),
            "invalid range");
}

// Each split field is what typing it into its cell gives, value and number
// format: a percentage, a date, a currency amount and a time keep their
// look, a text-formatted destination keeps the text.
TEST(TextToColumns, FieldsAreWhatTypingThemGives) {
  CalcDocument doc;
  fill(doc, 0, 0, {{"7%,1/5/2024,$5,13:30,1 1/2,v,12"}, {""}, {"a,7%"}});
  // The seven fields land in columns 3 to 9, so "12" falls on the text-formatted cell in column 9.
  // In the third row "7%" falls on the one in column 4. These formats must be there before the
  // split, because they decide how the field is taken.
  testing::style_code(doc, at(0, 0, 9), "@");
  testing::style_code(doc, at(0, 2, 4), "@");
  const char* cmd =
      R"({"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":2,"options":{"split":{"kind":"delimited","comma":true}},"dest":[0,3]})";
  expect_cycles_after_styles(doc, command(cmd), "textToColumns");
  CalcDocument typed;
  // The comparison document needs the text format in column 9 as well; without it the typed "12"
  // would become a number and no longer match the split.
  testing::style_code(typed, at(0, 0, 9), "@");
  const char* fields[] = {"7%", "1/5/2024", "$5", "13:30", "1 1/2", "v", "12"};
  for (std::uint32_t i = 0; i < std::size(fields); ++i) {
    const std::string json = R"({"type":"setInput","sheet":0,"row":0,"col":)" + std::to_string(3 + i) + R"(,"input":")" +
                             fields[i] + R"("})";
    ASSERT_TRUE(typed.apply(command(json))) << fields[i];
    EXPECT_EQ(doc.workbook.value(at(0, 0, 3 + i)), typed.workbook.value(at(0, 0, 3 + i))) << fields[i];
    EXPECT_EQ(doc.workbook.style(at(0, 0, 3 + i)), typed.workbook.style(at(0, 0, 3 + i))) << fields[i];
  }
  // Fixed formats are checked besides the comparison with typing: if splitting and typing both
  // lost a format in the same way, the two documents would still agree.
  EXPECT_EQ(doc.workbook.style(at(0, 0, 3)).number_format, "0%");
  EXPECT_EQ(doc.workbook.style(at(0, 0, 4)).number_format, "m/d/yyyy");
  EXPECT_EQ(doc.workbook.style(at(0, 0, 6)).number_format, "h:mm");
  EXPECT_EQ(doc.workbook.value(at(0, 0, 9)), engine_formula::Value::from_text("12"));
  EXPECT_EQ(doc.workbook.value(at(0, 2, 4)), engine_formula::Value::from_text("7%"));

  // One field a source cell, split under each case's separators: what
  // typing the same number written with "." and "," gives, grouped and
  // scientific forms included; a text-formatted destination keeps the
  // field's own text.
  const struct {
    const char* field;
    const char* decimal;
    const char* typed;
    bool text_cell;
  } cases[] = {
      {"1,234", ".", "1,234", false},     {"1e3", ".", "1e3", false},       {"-1,234.50", ".", "-1,234.50", false},
      {"(5%)", ".", "(5%)", false},       {"1.5E-7", ".", "1.5E-7", false}, {"1e3", ".", "1e3", true},
      {"1,234", ".", "1,234", true},    {"1.234,5", ",", "1,234.5", false},
      {"1,5e3", ",", "1.5e3", false},     {"5%", ",", "5%", false},         {"1.234,5", ",", "1.234,5", true},
  };
  CalcDocument one, typed_one;
  for (std::uint32_t r = 0; r < std::size(cases); ++r) {
    const auto& c = cases[r];
    // The apostrophe stores the field as text, so the cell displays exactly the characters to be
    // split. Typed plainly, "1,234" would become a number, and the split would work on its
    // formatted display.
    testing::input(one, at(0, r, 0), std::string("'") + c.field);
    if (c.text_cell) {
      testing::style_code(one, at(0, r, 1), "@");
      testing::style_code(typed_one, at(0, r, 1), "@");
    }
    // The fields are split at semicolons, which none of them holds, so a comma inside one stays
    // part of the number. The thousands separator is whichever of "." and "," is not the decimal
    // one. Source and destination share a row, so the cases do not touch each other.
    const std::string split = R"({"type":"textToColumns","sheet":0,"r0":)" + std::to_string(r) + R"(,"c0":0,"r1":)" +
                              std::to_string(r) + R"(,"options":{"split":{"kind":"delimited","semicolon":true},"decimal":")" +
                              c.decimal + R"(","thousands":")" + (*c.decimal == '.' ? "," : ".") + R"("},"dest":[)" +
                              std::to_string(r) + ",1]}";
    ASSERT_TRUE(one.apply(command(split))) << c.field;
    const std::string json = R"({"type":"setInput","sheet":0,"row":)" + std::to_string(r) + R"(,"col":1,"input":")" +
                             c.typed + R"("})";
    ASSERT_TRUE(typed_one.apply(command(json))) << c.typed;
    // For a text-formatted destination the expected input is the field unchanged: "1.234,5" must
    // stay as it is and not turn into "1,234.5". For the others the separators are swapped before
    // the number is taken.
    EXPECT_EQ(one.workbook.value(at(0, r, 1)), typed_one.workbook.value(at(0, r, 1))) << c.field;
    EXPECT_EQ(one.workbook.style(at(0, r, 1)), typed_one.workbook.style(at(0, r, 1))) << c.field;
  }
  EXPECT_EQ(one.workbook.style(at(0, 0, 1)).number_format, "#,##0");
  // Row 7 is "1.234,5" with a decimal comma. Read with a decimal point it could not give 1234.5,
  // so this pins that the case's separators were used.
  EXPECT_EQ(one.workbook.value(at(0, 7, 1)), engine_formula::Value::number(1234.5));
}

// ---- consolidate and flash fill -----------------------------------------------------------

TEST(Consolidate, WritesBlockNamesItsAreaAndUndoes) {
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("North"));
  ASSERT_TRUE(doc.workbook.add_sheet("South"));
  // Labels differ in letter case between the sheets: "Q1" and "q1", "a" and "A". They must meet in
  // one row and one column, written in the spelling seen first, so the result is 1 + 10 = 11 under
  // "Q1" beside "a". "b" has a value on one sheet only and keeps its 2.
  fill(doc, 0, 0, {{"", "Q1"}, {"a", "1"}, {"b", "2"}}, 1);
  fill(doc, 0, 0, {{"", "q1"}, {"A", "10"}}, 2);
  const char* cmd =
      R"({"type":"consolidate","sheet":0,"row":1,"col":1,"function":"sum","sources":[{"sheet":1,"r0":0,"c0":0,"r1":2,"c1":1},{"sheet":2,"r0":0,"c0":0,"r1":1,"c1":1}],"topRow":true,"leftCol":true,"links":false})";
  expect_cycles(doc, command(cmd), "consolidate");
  EXPECT_EQ(block(doc, 1, 1, 3, 2), ",Q1|a,11|b,2");
  auto area = doc.workbook.builtin_name(SheetId{0}, model_sheet::BuiltinName::ConsolidateArea);
  ASSERT_TRUE(area);
  // The name covers the labels as well as the results: two columns and three rows from the
  // destination cell B2.
  EXPECT_EQ(area->refers_to, "Sheet1!$B$2:$C$4");
  // The first source is valid and the second is not. The refusal has to come before anything is
  // written, or the snapshot taken in error_of would differ.
  EXPECT_EQ(error_of(doc, R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"sum","sources":[{"sheet":1,"r0":0,"c0":0,"r1":1,"c1":1},{"sheet":9,"r0":0,"c0":0,"r1":1,"c1":1}],"topRow":false,"leftCol":false,"links":false})"),
            "unknown sheet 9");
  EXPECT_EQ(error_of(doc, R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"sum","sources":[],"topRow":false,"leftCol":false,"links":false})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"consolidate","sheet":1,"row":5,"col":5,"function":"sum","sources":[{"sheet":1,"r0":0,"c0":0,"r1":1,"c1":1}],"topRow":false,"leftCol":false,"links":true})"),
            "invalid rule: links cannot be created when the source and destination are on the same sheet");
}

// Consolidation keeps a running summary per result cell for the functions
// that need no list: on random sources of numbers, booleans, texts and gaps
// under labels that differ in case, every function gives what applying it
// to each cell's list of values (in visiting order) gives.
TEST(Consolidate, EveryFunctionMatchesItsListOnRandomSources) {
  using model_sheet::consolidate::ConsolidateFunction;
  const char* labels[] = {"a", "A", "b", "c", "B", "dd"};
  const char* values[] = {"1", "2.5", "-3", "TRUE", "x", "", "0.1", "1e10", "=1/3", ""};
  std::mt19937 rng(85);
  for (int round = 0; round < 12; ++round) {
    CalcDocument doc;
    Workbook& wb = doc.workbook;
    Consolidate cmd;
    // The block's corner is at row 2, column 1. Its labels take that row and that column, so the
    // first result is at row 3, column 2, the offsets used when the results are read back.
    cmd.row = 2;
    cmd.col = 1;
    cmd.top_row = true;
    cmd.left_col = true;
    const std::uint32_t sources = 1 + rng() % 3;
    for (std::uint32_t s = 1; s <= sources; ++s) {
      ASSERT_TRUE(wb.add_sheet("S" + std::to_string(s)));
      const std::uint32_t rows = 1 + rng() % 8, cols = 1 + rng() % 3;
      // Headings come from four labels, two of which are "a" and "A". One source can thus hold two
      // columns for the same result column, and the values of both must be gathered there.
      for (std::uint32_t c = 1; c <= cols; ++c) testing::input(doc, at(s, 0, c), labels[rng() % 4]);
      for (std::uint32_t r = 1; r <= rows; ++r) {
        testing::input(doc, at(s, r, 0), labels[rng() % std::size(labels)]);
        for (std::uint32_t c = 1; c <= cols; ++c)
          if (const char* v = values[rng() % std::size(values)]; *v) testing::input(doc, at(s, r, c), v);
      }
      cmd.sources.push_back(SheetRect{s, 0, 0, rows, cols});
    }
    // The rule as written: slots in first-seen order (column labels from
    // each header in turn, row labels down each label column), each result
    // cell the function of its values in visiting order.
    std::vector<std::string> row_slots, col_slots;
    // Turns a label into its index in the list, in order of first appearance. It calls the
    // consolidate module's own matching, so this test checks how values are gathered and summed
    // up, not how labels are compared.
    const auto slot = [](std::vector<std::string>& list, const std::string& label) {
      return model_sheet::consolidate::slot(list, label);
    };
    // Keyed by row slot and column slot. A pair that received no value has no entry, which later
    // means an empty result cell, not a zero.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<engine_formula::Value>> lists;
    for (const SheetRect& src : cmd.sources) {
      std::vector<std::size_t> cslot;
      // One slot per source column, found once per source; `cslot` starts at 0 while the columns
      // start at 1, hence the c - 1 below.
      for (std::uint32_t c = 1; c <= src.c1; ++c) cslot.push_back(slot(col_slots, wb.display_text(at(src.sheet, 0, c))));
      for (std::uint32_t r = 1; r <= src.r1; ++r) {
        const std::string label = wb.display_text(at(src.sheet, r, 0));
        if (label.empty()) continue;
        const std::size_t rs = slot(row_slots, label);
        // Values are added row by row, left to right within a row, and source by source. The order
        // matters: sums mixing 1e10 with 0.1 are rounded at each step, so another order could
        // differ in the last digits. Blank cells are not listed, but texts and booleans are, and
        // each function decides what to do with them.
        for (std::uint32_t c = 1; c <= src.c1; ++c)
          if (auto v = wb.value(at(src.sheet, r, c)); !v.is_empty()) lists[{rs, cslot[c - 1]}].push_back(v);
      }
    }
    for (const auto f : {ConsolidateFunction::Sum, ConsolidateFunction::Count, ConsolidateFunction::Average,
                         ConsolidateFunction::Max, ConsolidateFunction::Min, ConsolidateFunction::Product,
                         ConsolidateFunction::CountNums, ConsolidateFunction::StdDev, ConsolidateFunction::Var}) {
      cmd.function = f;
      auto done = doc.apply(CalcCommand{cmd});
      ASSERT_TRUE(done) << done.error().to_string();
      // Each expected input typed into a scratch cell gives the content
      // the result cell should hold.
      CalcDocument scratch;
      // Typing the expected input and reading it back puts both sides in the same form, so a
      // difference in how a number is spelled does not count. The scratch cell is reused for each
      // result, so an empty input has to clear what the previous one left.
      const auto as_typed = [&](const std::string& input) {
        testing::input(scratch, at(0, 0, 0), input.empty() ? "" : input);
        return input_of(scratch, 0, 0);
      };
      for (std::size_t i = 0; i < row_slots.size(); ++i)
        for (std::size_t j = 0; j < col_slots.size(); ++j) {
          std::string want;
          if (auto it = lists.find({i, j}); it != lists.end())
            if (auto v = model_sheet::consolidate::apply(f, it->second)) want = model_sheet::consolidate::input_of(*v);
          EXPECT_EQ(input_of(doc, 3 + static_cast<std::uint32_t>(i), 2 + static_cast<std::uint32_t>(j)), as_typed(want))
              << "round " << round << " function " << static_cast<int>(f) << " at " << i << "," << j;
        }
      ASSERT_TRUE(done->inverse);
      // Each function is undone before the next runs, so all nine start from the same sheet and a
      // cell left over from one cannot hide a fault in another.
      ASSERT_TRUE(doc.apply(*done->inverse, true));
    }
  }
}

// The filled cells take their input without losing the formatting they had: B2 is bold before and
// has the same style id after. "'007" must stay a text, as if typed. An empty cell list is
// refused, so it does not pass as a command that did nothing.
TEST(FlashFill, KeepsStylesAndRefusesEmpty) {
  CalcDocument doc;
  ASSERT_TRUE(doc.apply(command(R"({"type":"applyStyle","sheet":0,"r0":1,"c0":1,"r1":1,"c1":1,"patch":{"font":{"bold":true}}})")));
  const StyleId bold = doc.workbook.cell_style_id(at(0, 1, 1));
  expect_cycles(doc, command(R"({"type":"flashFill","sheet":0,"col":1,"cells":[{"row":1,"input":"Ann"},{"row":2,"input":"'007"}]})"),
                "flashFill");
  EXPECT_EQ(block(doc, 1, 1, 2, 1), "Ann|'007");
  EXPECT_EQ(doc.workbook.cell_style_id(at(0, 1, 1)), bold);
  EXPECT_EQ(error_of(doc, R"({"type":"flashFill","sheet":0,"col":1,"cells":[]})"), "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"flashFill","sheet":3,"col":1,"cells":[{"row":1,"input":"x"}]})"), "unknown sheet 3");
}

// ---- subtotals --------------------------------------------------------------------------

TEST(Subtotals, BelowAndAboveWithOutlineAndUndo) {
  CalcDocument doc;
  fill(doc, 0, 0, {{"Region", "Sales"}, {"East", "1"}, {"east", "2"}, {"West", "4"}, {"2020", "8"}});
  // A text below the range shows that whole rows are inserted: three group totals and a grand
  // total push it from row 7 to row 11.
  testing::input(doc, at(0, 7, 0), "below");
  expect_cycles_after_styles(doc, command(R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":4,"c1":1,"groupBy":0,"function":"sum","columns":[1],"replace":false,"summaryBelow":true})"),
                "subtotal below");
  // "East" and "east" form one group, named by its first row, and "2020" makes a group like any
  // text. Each total refers to its own group's rows, and the grand total to everything from the
  // first data row to the last group total.
  EXPECT_EQ(block(doc, 0, 0, 11, 1),
            "Region,Sales|East,1|east,2|East Total,=SUBTOTAL(9,B2:B3)|West,4|West Total,=SUBTOTAL(9,B5:B5)|"
            "2020,8|2020 Total,=SUBTOTAL(9,B7:B7)|Grand Total,=SUBTOTAL(9,B2:B8)|,|,|below,");
  // 1 + 2 + 4 + 8 = 15. The range B2:B8 also contains the three group totals, which add up to 15
  // again; SUBTOTAL skips cells that are themselves SUBTOTAL formulas, where a plain SUM would
  // give 30.
  EXPECT_EQ(doc.workbook.value(at(0, 8, 1)), engine_formula::Value::number(15));
  // Detail rows get level 2, group totals level 1 and the grand total none, so showing level 1
  // leaves the totals and level 2 brings the details back.
  EXPECT_EQ(doc.workbook.row_info(SheetId{0}, 1).outline_level, 2);
  EXPECT_EQ(doc.workbook.row_info(SheetId{0}, 3).outline_level, 1);
  EXPECT_EQ(doc.workbook.row_info(SheetId{0}, 8).outline_level, 0);
  EXPECT_EQ(doc.workbook.style(at(0, 3, 0)).font.bold, true);

  // Again with replace, above: the earlier rows go first.
  expect_cycles_after_styles(doc, command(R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":8,"c1":1,"groupBy":0,"function":"count","columns":[1],"replace":true,"summaryBelow":false})"),
                "subtotal above with replace");
  EXPECT_EQ(block(doc, 0, 0, 8, 1),
            "Region,Sales|Grand Total,=SUBTOTAL(3,B3:B9)|East Total,=SUBTOTAL(3,B4:B5)|East,1|east,2|"
            "West Total,=SUBTOTAL(3,B7:B7)|West,4|2020 Total,=SUBTOTAL(3,B9:B9)|2020,8");
  // The side of the summaries is a setting of the sheet, not of the rows, and the collapse
  // controls depend on it. The command has to change it together with the rows, and undo has to
  // put it back.
  EXPECT_FALSE(doc.workbook.outline_props(SheetId{0}).summary_below);
}

// With replace, the command removes the old total rows before it builds new ones, so a refusal
// could come too late. A bad group or value column is refused with the old rows still there, and a
// failure found after the removal must bring them back. The snapshot in error_of would show a
// missing row.
TEST(Subtotals, RefusalsChangeNothingEvenAfterARemoval) {
  CalcDocument doc;
  fill(doc, 0, 0, {{"K", "V"}, {"a", "1"}, {"b", "2"}});
  ASSERT_TRUE(doc.apply(command(R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":2,"c1":1,"groupBy":0,"function":"sum","columns":[1],"replace":false,"summaryBelow":true})")));
  // groupBy outside the range: with replace, the earlier subtotal rows stay.
  EXPECT_EQ(error_of(doc, R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":9,"c1":1,"groupBy":5,"function":"sum","columns":[1],"replace":true,"summaryBelow":true})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":9,"c1":1,"groupBy":0,"function":"sum","columns":[3],"replace":true,"summaryBelow":true})"),
            "invalid range");
  // No data row once the old rows are removed: the removal is taken back.
  CalcDocument only;
  fill(only, 0, 0, {{"K", "V"}});
  // Row 1 is itself a subtotal row. Removing it leaves just the header, so the lack of data shows
  // only after the removal has been done.
  testing::input(only, at(0, 1, 1), "=SUBTOTAL(9,B1:B1)");
  EXPECT_EQ(error_of(only, R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"groupBy":0,"function":"sum","columns":[1],"replace":true,"summaryBelow":true})"),
            "invalid range");
}

// Deleting the SUBTOTAL rows in runs ends as deleting them one by one, from
// the lowest up, on random sheets.
TEST(Subtotals, RemovalInRunsMatchesOneRowAtATime) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    CalcDocument fast, slow;
    const std::uint32_t rows = 5 + rng() % 20;
    std::vector<std::uint32_t> marked;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const bool sub = rng() % 3 == 0;
      for (CalcDocument* d : {&fast, &slow}) {
        // Both documents get the same cells. The lower-case "subtotal" must be recognised as well.
        // The other formulas refer to their own row and to the last row, which may itself be
        // deleted, so shifted references and references to deleted rows must end up the same in
        // both.
        testing::input(*d, at(0, r, 0), std::to_string(r));
        testing::input(*d, at(0, r, 1), sub ? "=subtotal(9,A1:A2)" : "=A" + std::to_string(rows) + "+1");
        testing::input(*d, at(0, r, 2), "=A" + std::to_string(r + 1) + "*2");
      }
      // Row 0 may be marked too. The command below names no header, so that row is removed like
      // any other.
      if (sub) marked.push_back(r);
    }
    ASSERT_TRUE(fast.apply(command(R"({"type":"removeSubtotals","sheet":0,"r0":0,"c0":0,"r1":100,"c1":3})")));
    // Going from the lowest row up keeps the remaining indices valid. If rows 2 and 5 are marked,
    // deleting 2 first would turn 5 into 4, and the second deletion would hit the wrong row.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
      ASSERT_TRUE(slow.apply(CalcCommand{DeleteRows{0, *it, 1}}));
    EXPECT_EQ(snap(fast), snap(slow)) << round;
  }
}

// ---- outline and page breaks ----------------------------------------------------------------

TEST(OutlineCommands, GroupCollapseLevelsClearAndUndo) {
  CalcDocument doc;
  // The ends are given in reverse, 4 then 2; the band is the same rows 2 to 4 either way.
  expect_cycles(doc, command(R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":4,"i1":2,"ungroup":false})"), "group rows");
  for (std::uint32_t r = 2; r <= 4; ++r) EXPECT_EQ(doc.workbook.row_info(SheetId{0}, r).outline_level, 1) << r;
  expect_cycles(doc, command(R"({"type":"groupOutline","sheet":0,"axis":"cols","i0":1,"i1":2,"ungroup":false})"), "group cols");
  // Row 5 is outside the group: it is the row just after rows 2 to 4, where the summary stands
  // while summaries are below. Collapsing by that index hides the group before it.
  expect_cycles(doc, command(R"({"type":"setOutlineCollapsed","sheet":0,"axis":"rows","index":5,"collapsed":true})"), "collapse");
  EXPECT_TRUE(doc.workbook.row_info(SheetId{0}, 3).hidden);
  // The rows are at level 1, so showing up to level 2 opens the group just collapsed and row 3 is
  // visible again.
  expect_cycles(doc, command(R"({"type":"showOutlineLevel","sheet":0,"axis":"rows","level":2})"), "show level");
  EXPECT_FALSE(doc.workbook.row_info(SheetId{0}, 3).hidden);
  // Without an axis both are cleared; the column check proves it, since the rows were grouped
  // first and a command that defaulted to rows would leave the columns at level 1.
  expect_cycles(doc, command(R"({"type":"clearOutline","sheet":0})"), "clear both");
  EXPECT_EQ(doc.workbook.max_outline_level(SheetId{0}, model_sheet::outline::Axis::Cols), 0);
  // The rows have no outline left, so there is nothing to clear. The command still succeeds and
  // its patch still reports the sheets.
  auto none = doc.apply(command(R"({"type":"clearOutline","sheet":0,"axis":"rows"})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->patch.sheets);
  // Only one of the two settings is given; the other takes its default, true, not false.
  expect_cycles(doc, command(R"({"type":"setOutlineProps","sheet":0,"props":{"summaryBelow":false}})"), "props");
  EXPECT_EQ(doc.workbook.outline_props(SheetId{0}), (model_sheet::OutlineProps{false, true}));
}

TEST(OutlineCommands, Refusals) {
  // Seven groupings bring row 3 to level 7, the deepest allowed. Grouping rows 2 to 4 would need
  // level 8 for row 3 alone, and the command is refused for all three, so rows 2 and 4 must not
  // gain a level either.
  CalcDocument doc;
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(doc.apply(command(R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":3,"i1":3,"ungroup":false})")));
  EXPECT_EQ(error_of(doc, R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":2,"i1":4,"ungroup":false})"), "invalid range");
  // A band past the grid is refused before any line is planned.
  EXPECT_EQ(error_of(doc, R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":0,"i1":4294967295,"ungroup":true})"),
            "invalid range");
  // Column 16384 is one past the last, 16383, and is refused, not cut back to the grid.
  EXPECT_EQ(error_of(doc, R"({"type":"groupOutline","sheet":0,"axis":"cols","i0":0,"i1":16384,"ungroup":false})"),
            "invalid range");
  EXPECT_EQ(error_of(doc, R"({"type":"groupOutline","sheet":4,"axis":"rows","i0":0,"i1":1,"ungroup":false})"), "unknown sheet 4");
  CalcDocument empty;
  // An empty sheet gives "invalid range", whereas data without formulas gives its own message just
  // below: an outline is drawn from formulas that summarise other cells.
  EXPECT_EQ(error_of(empty, R"({"type":"autoOutline","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0})"), "invalid range");
  fill(empty, 0, 0, {{"1"}, {"2"}});
  EXPECT_EQ(error_of(empty, R"({"type":"autoOutline","sheet":0,"r0":0,"c0":0,"r1":5,"c1":5})"),
            "invalid rule: cannot create an outline");
  fill(empty, 2, 0, {{"=SUM(A1:A2)"}});
  // A1 holds a constant, yet the one-cell range is accepted and row 0 gets level 1. The cell
  // stands for the data around it, where A3 sums A1:A2 and so makes rows 0 and 1 its details.
  expect_cycles(empty, command(R"({"type":"autoOutline","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0})"), "autoOutline");
  EXPECT_EQ(empty.workbook.row_info(SheetId{0}, 0).outline_level, 1);
}

// Unusable entries are dropped instead of refused. From 5, 0, 5, 3 the zero goes, the repeated 5
// is kept once and the rest is sorted, leaving 3 and 5. Column 20000 is past the grid's 16384
// columns, so that list ends up empty, and the patch still reports the sheets.
TEST(PageBreaks, ListsAreFilteredAndUndone) {
  CalcDocument doc;
  expect_cycles(doc, command(R"({"type":"setPageBreaks","sheet":0,"axis":"rows","breaks":[5,0,5,3]})"), "row breaks");
  const auto rows = doc.workbook.page_breaks(SheetId{0}, model_sheet::BreakAxis::Rows);
  EXPECT_EQ(std::vector<std::uint32_t>(rows.begin(), rows.end()), (std::vector<std::uint32_t>{3, 5}));
  auto cols = doc.apply(command(R"({"type":"setPageBreaks","sheet":0,"axis":"cols","breaks":[20000]})"));
  ASSERT_TRUE(cols);
  EXPECT_TRUE(doc.workbook.page_breaks(SheetId{0}, model_sheet::BreakAxis::Cols).empty());
  EXPECT_TRUE(cols->patch.sheets);
}

// ---- goal seek ------------------------------------------------------------------------------

TEST(GoalSeek, FindsRootsRestoresTheInputAndRefuses) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 1), "=2*A1+1");
  // The arguments are the sheet, the row and column of the formula, the target, then the row and
  // column of the changing cell. Here 2 * 2 + 1 = 5, so the answer is 2, with the formula at 5.
  auto r = doc.goal_seek(SheetId{0}, 0, 1, 5, 0, 0);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, (GoalSeekResult{true, 2, 5, 2}));
  // The answer is returned, not written: A1 was empty and must be empty again, not 2 or 0. The
  // trials do write to the cell, so this checks that it is put back.
  EXPECT_TRUE(doc.workbook.content(at(0, 0, 0)).is_empty());

  // A number typed with a format comes back with its content and style.
  testing::input(doc, at(0, 1, 0), "$3.50");
  testing::input(doc, at(0, 1, 1), "=A2*A2");
  const std::string before = snap(doc);
  // A square cannot be -4, so the search has to give up. That is a normal result with `found`
  // false after 100 iterations, not an error.
  auto never = doc.goal_seek(SheetId{0}, 1, 1, -4, 1, 0);
  ASSERT_TRUE(never);
  EXPECT_FALSE(never->found);
  EXPECT_EQ(never->iterations, 100u);
  // The whole snapshot is compared because "$3.50" is a number with a currency format; putting
  // back the bare 3.5 would pass a check on the value and still lose the format.
  EXPECT_EQ(snap(doc), before);

  // Here the two roles are the wrong way round or unsuitable: A2 is a constant where a formula is
  // needed, B2 is a formula where a value is needed, and A6 holds text. An empty changing cell is
  // accepted, as the first search shows.
  EXPECT_EQ(doc.goal_seek(SheetId{0}, 1, 0, 1, 0, 0).error().to_string(), "goal seek: the set cell must contain a formula");
  EXPECT_EQ(doc.goal_seek(SheetId{0}, 0, 1, 1, 1, 1).error().to_string(),
            "goal seek: the changing cell must contain a value");
  testing::input(doc, at(0, 5, 0), "text");
  EXPECT_EQ(doc.goal_seek(SheetId{0}, 0, 1, 1, 5, 0).error().to_string(),
            "goal seek: the changing cell must contain a number");
  EXPECT_EQ(doc.goal_seek(SheetId{3}, 0, 1, 1, 5, 0).error().to_string(), "unknown sheet 3");
}

// In manual mode a changed cell does not recompute its dependents by itself, so each trial would
// read the old 10 and the search could not move. Goal seek has to compute the trials regardless of
// the mode.
TEST(GoalSeek, ManualModeStillComputesTrials) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 0, 1), "=A1*10");
  ASSERT_TRUE(doc.apply(command(R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":false}})")));
  auto r = doc.goal_seek(SheetId{0}, 0, 1, 30, 0, 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->found);
  // A tolerance is used because the search stops when it is near enough to the target; 3 gives 30.
  EXPECT_NEAR(r->value, 3, 1e-3);
  EXPECT_EQ(input_of(doc, 0, 0), "1");
  // Putting A1 back is not enough: B1 must be computed again too, or manual mode would leave the
  // value of the last trial, close to 30, beside an input of 1.
  EXPECT_EQ(doc.workbook.value(at(0, 0, 1)), engine_formula::Value::number(10));
}

}  // namespace
}  // namespace calc_core

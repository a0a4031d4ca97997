// The table commands through CalcDocument::apply: creating and converting
// tables, names, styles and totals, the header and totals rows and filter
// buttons, the table filter, resizing, and the table's rows and columns.
// Each case runs undo and redo 20 times with the snapshot compared at every
// step; refusals leave the document, the undo stacks and the revision as
// they were, also when a step fails half way.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "describe.h"
#include "doc_support.h"
#include "document/handlers.h"
#include "document/road.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using model_sheet::tables::Table;
using testing::at;
using testing::expect_cycles;
using testing::snap;
using Host = app_common::Host<CalcDocument>;

// The sheet for direct workbook queries. The commands below pass the plain number 0 for the same
// sheet.
const SheetId kSheet{0};

// Reads a cell as the text a user would type for it, so a formula keeps its "=" and a text that
// looks like a number shows as "'2023". The checks can therefore tell the text 2023 from the
// number, and an empty cell gives "".
std::string text_of(const CalcDocument& doc, std::uint32_t row, std::uint32_t col, std::uint32_t sheet = 0) {
  return model_sheet::snapshot::content_to_input(doc.workbook.content(at(sheet, row, col)));
}
// The lookup is dereferenced without a check, so the id must belong to a table that still exists.
// Checks for a table that is gone ask all_tables() instead. Use the reference before the next
// command changes the document.
const Table& table(const CalcDocument& doc, std::uint32_t id) { return *doc.workbook.table(id)->table; }
// Corners are zero-based and inclusive, row before column: "0,0:4,2" is A1:C5.
std::string area(const Table& t) {
  return std::to_string(t.r0) + "," + std::to_string(t.c0) + ":" + std::to_string(t.r1) + "," + std::to_string(t.c1);
}
// Column names from left to right, joined with "|", for example "Item|Amount|Region".
std::string names(const Table& t) {
  std::string out;
  for (const auto& c : t.columns) out += (out.empty() ? "" : "|") + c.name;
  return out;
}

// Types the texts into one row, the first at col and each next one a column further right. An
// empty text skips its cell and leaves what was there.
void fill(CalcDocument& doc, std::uint32_t row, std::uint32_t col, const std::vector<std::string>& texts) {
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (!texts[k].empty()) testing::input(doc, at(0, row, col + static_cast<std::uint32_t>(k)), texts[k]);
}

// A table made through the command itself, so the header cells and the
// definition are as the program makes them.
void create(CalcDocument& doc, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  // Ids follow the order of creation here: the first table of a document is 1, the next is 2. The
  // ASSERT ends only this helper, so a caller runs on after a failure that is already recorded.
  auto made = doc.apply(CalcCommand{CreateTable{0, r0, c0, r1, c1, true, std::nullopt}});
  ASSERT_TRUE(made) << made.error().to_string();
}

// Parses a command from its JSON text. If that fails the test is already marked as failed, and
// CalculateNow is returned so that the caller still has a command to apply.
CalcCommand read_cmd(const std::string& text) {
  auto c = read_command_text(text);
  EXPECT_TRUE(c) << text;
  return c ? *c : CalcCommand{CalculateNow{}};
}

// Table1 over A1:C5: Item, Amount, Region with four data rows.
CalcDocument sales() {
  // The shared fixture, with table id 1. The header is in row 0 and the data in rows 1 to 4; North
  // is in rows 1 and 3, and the amounts add up to 100. Row 5 and the columns from 3 on are empty,
  // and many cases below count on that space.
  CalcDocument doc;
  fill(doc, 0, 0, {"Item", "Amount", "Region"});
  fill(doc, 1, 0, {"pen", "10", "North"});
  fill(doc, 2, 0, {"ink", "20", "South"});
  fill(doc, 3, 0, {"pad", "30", "North"});
  fill(doc, 4, 0, {"cap", "40", "East"});
  create(doc, 0, 0, 4, 2);
  return doc;
}

// Sets only the totals option; the two nullopt values leave the header row and the filter buttons
// alone. On the plain sales fixture the totals row lands in row 5.
void with_totals(CalcDocument& doc) {
  auto on = doc.apply(CalcCommand{SetTableOptions{1, std::nullopt, true, std::nullopt}});
  ASSERT_TRUE(on) << on.error().to_string();
}

// The snapshot without the workbook's style table: styles interned by an
// edit stay in the table after its undo (the cells go back to their old
// ids), as with every style command.
std::string cells_state(const CalcDocument& doc) {
  std::string s = snap(doc);
  // rfind takes the last key of this name, so an earlier one stays in the comparison. Everything
  // from that key to the end of the text is cut.
  if (const std::size_t at = s.rfind(",\"styles\":["); at != std::string::npos) s.erase(at);
  return s;
}

// Joins all that a refused command must leave alone: the cells, the revision, and the text of each
// command on the undo and redo stacks. Comparing one string before and after covers them together.
std::string host_state(const Host& h) {
  std::string s = cells_state(h.document()) + "|" + std::to_string(h.revision());
  for (const CalcCommand& c : h.undo_stack()) s += "|" + command_text(c);
  for (const CalcCommand& c : h.redo_stack()) s += "|" + command_text(c);
  return s;
}

// A refusal through the undo host: the error text, and nothing changed.
void expect_refused(CalcDocument doc, const CalcCommand& cmd, const std::string& error) {
  // The document came in by value and moves into the host, so the caller builds a new fixture for
  // each refusal and no state passes from one to the next.
  Host host(std::move(doc), 100);
  const std::string before = host_state(host);
  auto done = host.apply(cmd);
  ASSERT_FALSE(done) << command_text(cmd);
  // The whole error text is compared, so a command refused for another reason than the expected
  // one fails here.
  EXPECT_EQ(done.error().to_string(), error) << command_text(cmd);
  EXPECT_EQ(host_state(host), before) << command_text(cmd);
}

// A command that changes nothing is no edit: stacks, revision and snapshot
// stay, and the host still answers it.
void expect_no_edit(CalcDocument doc, const CalcCommand& cmd) {
  Host host(std::move(doc), 100);
  const std::string before = host_state(host);
  auto done = host.apply(cmd);
  // Success is required as well as an unchanged state; this is what sets a command without effect
  // apart from a refusal.
  ASSERT_TRUE(done) << command_text(cmd) << ": " << done.error().to_string();
  EXPECT_EQ(host_state(host), before) << command_text(cmd);
}

// One row of a test table. setup may be null when the fixture is enough as it stands. check sees
// the document after a single application of cmd, not after the undo and redo cycles.
struct Case {
  const char* what;
  std::function<void(CalcDocument&)> setup;
  CalcCommand cmd;
  std::function<void(const CalcDocument&)> check;
};

// Each case from its own fixture: applied with 20 undo/redo cycles, then
// applied again and checked.
void run_cases(const std::vector<Case>& cases, CalcDocument (*fixture)()) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalcDocument doc = fixture();
    if (c.setup) c.setup(doc);
    // cells_state replaces the default comparison, because an undone style change leaves its
    // interned style in the table and a full snapshot would differ.
    expect_cycles(doc, c.cmd, c.what, cells_state);
    // A second document is built the same way, so that check looks at one plain application and
    // not at what the cycles left behind.
    CalcDocument again = fixture();
    if (c.setup) c.setup(again);
    auto done = again.apply(c.cmd);
    // A failure here leaves run_cases, so the remaining cases of the list do not run.
    ASSERT_TRUE(done) << done.error().to_string();
    c.check(again);
  }
}

// run_cases takes a plain function pointer, hence a function and not an expression. A new document
// already has sheet 0, which the cases fill directly.
CalcDocument empty_doc() { return CalcDocument{}; }

// ---- createTable -----------------------------------------------------------------------

TEST(TableCommands, CreateTable) {
  // Builds the command for sheet 0. With no style given the command chooses one itself, which a
  // case below shows to be TableStyleMedium2.
  auto make = [](std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, bool headers,
                 std::optional<std::string> style = std::nullopt) {
    return CalcCommand{CreateTable{0, r0, c0, r1, c1, headers, std::move(style)}};
  };
  const std::vector<Case> cases = {
      {"one cell takes its region",
       [](CalcDocument& d) {
         fill(d, 2, 1, {"A", "B"});
         fill(d, 3, 1, {"1", "2"});
       },
       make(3, 2, 3, 2, true),
       [](const CalcDocument& d) {
         // The command names only cell 3,2. The filled cells from 2,1 to 3,2 adjoin it, so the
         // table takes all four.
         EXPECT_EQ(area(table(d, 1)), "2,1:3,2");
         EXPECT_EQ(names(table(d, 1)), "A|B");
       }},
      {"Sales, sales and an empty cell",
       [](CalcDocument& d) {
         fill(d, 0, 0, {"Sales", "sales"});
         fill(d, 1, 0, {"1", "2", "3"});
       },
       make(0, 0, 1, 2, true),
       [](const CalcDocument& d) {
         // Names are compared without regard to case, so "sales" clashes with "Sales"; it keeps
         // its own spelling and gets a 2. The empty third header is named after its position. The
         // checks below show that the final names are also written back to the cells.
         EXPECT_EQ(names(table(d, 1)), "Sales|sales2|Column3");
         EXPECT_EQ(text_of(d, 0, 0), "Sales");
         EXPECT_EQ(text_of(d, 0, 1), "sales2");
         EXPECT_EQ(text_of(d, 0, 2), "Column3");
       }},
      {"number headers become texts",
       [](CalcDocument& d) { fill(d, 0, 0, {"2023", "2024"}); }, make(0, 0, 2, 1, true),
       [](const CalcDocument& d) {
         EXPECT_EQ(names(table(d, 1)), "2023|2024");
         // The header was typed as a number. The apostrophe shows that the cell now holds a text,
         // so cell and column name agree.
         EXPECT_EQ(text_of(d, 0, 0), "'2023");
         EXPECT_EQ(text_of(d, 0, 1), "'2024");
       }},
      {"without headers a header row is made",
       [](CalcDocument& d) {
         for (std::uint32_t r = 0; r < 10; ++r) fill(d, r, 0, {"a" + std::to_string(r), std::to_string(r)});
       },
       make(0, 0, 2, 1, false),
       [](const CalcDocument& d) {
         // The range given was rows 0 to 2, all data. The new header takes row 0 and everything
         // below moves down one, so the table ends at row 3 and the last filled row goes from 9 to
         // 10, outside the table.
         EXPECT_EQ(area(table(d, 1)), "0,0:3,1");
         EXPECT_EQ(text_of(d, 0, 0), "Column1");
         EXPECT_EQ(text_of(d, 0, 1), "Column2");
         EXPECT_EQ(text_of(d, 1, 0), "a0");
         EXPECT_EQ(text_of(d, 10, 1), "9");
       }},
      {"one header row gets the row below",
       [](CalcDocument& d) { fill(d, 4, 4, {"H", "I"}); }, make(4, 4, 4, 5, true),
       [](const CalcDocument& d) {
         // Only row 4 was given and it is the header. A table needs a data row, so the range grows
         // to row 5.
         EXPECT_EQ(area(table(d, 1)), "4,4:5,5");
         EXPECT_EQ(table(d, 1).style, "TableStyleMedium2");
         EXPECT_EQ(table(d, 1).name, "Table1");
       }},
      {"the auto filter goes",
       [](CalcDocument& d) {
         fill(d, 0, 0, {"X", "Y"});
         fill(d, 1, 0, {"1", "2"});
         // The sheet's own filter covers the same cells as the table to be made. The check expects
         // it to be gone afterwards.
         ASSERT_TRUE(d.apply(CalcCommand{SetAutoFilter{0, Rect{0, 0, 1, 1}}}));
       },
       make(0, 0, 1, 1, true, "TableStyleLight1"),
       [](const CalcDocument& d) {
         EXPECT_FALSE(d.workbook.auto_filter(kSheet));
         EXPECT_EQ(table(d, 1).style, "TableStyleLight1");
       }},
  };
  run_cases(cases, empty_doc);

  // A name taken by a table already: the next free one.
  CalcDocument doc = sales();
  // Header only, in column A well below Table1; the command below gives row 11 as its data row.
  fill(doc, 10, 0, {"P"});
  ASSERT_TRUE(doc.apply(CalcCommand{CreateTable{0, 10, 0, 11, 0, true, std::nullopt}}));
  EXPECT_EQ(table(doc, 2).name, "Table2");

  // Each range breaks one rule. Rows 3 to 6 meet Table1 in rows 3 and 4. Column 16384 is one past
  // the last, 16383. All 1048576 rows by 5 columns are 5242880 cells. A header in the last row,
  // 1048575, has no row left for data, and a table ending there without headers has no room to
  // move down for one.
  const struct {
    CalcCommand cmd;
    const char* error;
  } refusals[] = {
      {make(3, 2, 6, 4, true), "invalid table: tables cannot overlap"},
      {make(2, 0, 1, 0, true), "invalid range"},
      {make(0, 16384, 1, 16384, true), "invalid range"},
      {make(0, 0, 1048575, 4, true), "range has more than 4194304 cells"},
      {CalcCommand{CreateTable{7, 0, 0, 1, 1, true, std::nullopt}}, "unknown sheet 7"},
      {make(1048575, 10, 1048575, 11, true), "invalid range"},
      {make(1048574, 10, 1048575, 11, false), "invalid range"},
  };
  for (const auto& r : refusals) expect_refused(sales(), r.cmd, r.error);
}

// The region around one cell is as large as the data makes it: a diagonal
// chain of cells joins into one block past the range limit, refused before
// anything changes.
TEST(TableCommands, CreateTableRegionHasTheRangeLimit) {
  CalcDocument doc;
  // Cells that touch only at a corner count as connected. Indexes 0 to 2048 make a block of 2049
  // by 2049, or 4198401 cells, just over the limit; one cell fewer would give 2048 by 2048,
  // exactly 4194304.
  for (std::uint32_t i = 0; i <= 2048; ++i) testing::input(doc, at(0, i, i), "x");
  expect_refused(std::move(doc), CalcCommand{CreateTable{0, 5, 5, 5, 5, true, std::nullopt}},
                 "range has more than 4194304 cells");
}

// ---- convertToRange -------------------------------------------------------------------

RangeFormat format(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1, bool bold) {
  // bold is set in the patch either way. With false the entry turns bold off where an earlier
  // entry turned it on, which is not the same as leaving the field unset.
  RangeFormat f{r0, c0, r1, c1, {}};
  f.patch.font.bold = bold;
  return f;
}

TEST(TableCommands, ConvertToRange) {
  const std::vector<Case> cases = {
      {"references become cell ranges",
       [](CalcDocument& d) {
         // The formula goes on a second sheet, so the converted reference has to carry the sheet
         // name.
         ASSERT_TRUE(d.apply(CalcCommand{AddSheet{"Other", std::nullopt}}));
         testing::input(d, at(1, 0, 0), "=SUM(Table1[Amount])");
       },
       CalcCommand{ConvertToRange{1, {}}},
       [](const CalcDocument& d) {
         EXPECT_TRUE(d.workbook.all_tables().empty());
         // Amount is column B with data in rows 2 to 5. The header cell is not part of
         // Table1[Amount], and the reference comes out absolute.
         EXPECT_EQ(text_of(d, 0, 0, 1), "=SUM(Sheet1!$B$2:$B$5)");
         // 10 + 20 + 30 + 40 is 100. The -1 makes the check fail for a value that is no number,
         // instead of reading an empty result.
         EXPECT_EQ(d.workbook.value(at(1, 0, 0)).if_number() ? *d.workbook.value(at(1, 0, 0)).if_number() : -1, 100);
         EXPECT_EQ(text_of(d, 0, 0), "Item");
       }},
      {"formats laid in order",
       nullptr,
       CalcCommand{ConvertToRange{1, {format(0, 0, 0, 2, true), format(0, 1, 4, 1, true), format(0, 0, 0, 0, false)}}},
       [](const CalcDocument& d) {
         // A field that was never set counts as not bold.
         auto bold = [&](std::uint32_t r, std::uint32_t c) {
           return d.workbook.styles.get(d.workbook.cell_style_id(at(0, r, c))).font.bold.value_or(false);
         };
         // The last entry that covers a cell decides. Cell 0,0 is made bold by the first entry and
         // plain by the third; 0,1 lies in the first two, 3,1 only in the second, and 3,2 in none.
         EXPECT_FALSE(bold(0, 0));
         EXPECT_TRUE(bold(0, 1));
         EXPECT_TRUE(bold(3, 1));
         EXPECT_FALSE(bold(3, 2));
       }},
  };
  run_cases(cases, sales);
  // No formats: the table goes and no style changes.
  {
    CalcDocument doc = sales();
    auto done = doc.apply(CalcCommand{ConvertToRange{1, {}}});
    ASSERT_TRUE(done);
    // Id 0 is the style of a cell that was never formatted.
    EXPECT_EQ(doc.workbook.cell_style_id(at(0, 1, 1)), 0u);
    // Removing the table also removes its name, and the patch has to report that.
    EXPECT_TRUE(done->patch.names);
  }
  expect_refused(sales(), CalcCommand{ConvertToRange{9, {}}}, "unknown table 9");
  // The format ranges are checked like any other: column 16384 is past the grid, and 1048576 rows
  // by 6 columns are 6291456 cells.
  expect_refused(sales(), CalcCommand{ConvertToRange{1, {format(0, 0, 0, 16384, true)}}}, "invalid range");
  expect_refused(sales(), CalcCommand{ConvertToRange{1, {format(0, 0, 1048575, 5, true)}}},
                 "range has more than 4194304 cells");
}

// The formats go in one pass; the cells end as applying each entry with
// applyStyle in order leaves them, and undo gives back the same styles.
TEST(TableCommands, ConvertFormatsMatchApplyStyleInOrder) {
  // The seed is fixed, so a build draws the same lists of formats on each run and a failing round
  // can be repeated.
  std::mt19937 rng(75);
  for (int round = 0; round < 30; ++round) {
    std::vector<RangeFormat> formats;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      // Starts lie in rows 0 to 6 and columns 0 to 3, and an entry spans at most 3 rows by 2
      // columns. No entry reaches past row 8 or column 4, and entries overlap often.
      const std::uint32_t r0 = rng() % 7, c0 = rng() % 4;
      RangeFormat f = format(r0, c0, r0 + rng() % 3, c0 + rng() % 2, rng() % 2);
      // Some entries also set italic or a number format, so overlapping entries differ in the
      // fields they set and not just in the value of bold.
      if (rng() % 3 == 0) f.patch.font.italic = true;
      if (rng() % 4 == 0) f.patch.number_format = "0.00";
      formats.push_back(std::move(f));
    }
    // Both documents come from this one lambda and so start equal. It returns a value, which rules
    // out ASSERT inside it.
    auto prepared = [&] {
      CalcDocument d = sales();
      // Odd rounds start with bold cells in row 2, so the formats also land on cells that already
      // have a style; even rounds start plain.
      if (round % 2) {
        EXPECT_TRUE(d.apply(CalcCommand{ApplyStyle{0, 2, 0, 2, 2, format(0, 0, 0, 0, true).patch}}));
      }
      return d;
    };
    CalcDocument fast = prepared();
    CalcDocument slow = prepared();
    const std::string before = cells_state(fast);
    auto done = fast.apply(CalcCommand{ConvertToRange{1, formats}});
    ASSERT_TRUE(done) << done.error().to_string();
    // The reference result: convert without formats, then lay each entry with its own command in
    // list order.
    ASSERT_TRUE(slow.apply(CalcCommand{ConvertToRange{1, {}}}));
    for (const RangeFormat& f : formats)
      ASSERT_TRUE(slow.apply(CalcCommand{ApplyStyle{0, f.r0, f.c0, f.r1, f.c1, f.patch}}));
    // The area is larger than the entries can reach, so a format laid outside its range shows too.
    // Styles are compared by value and not by id, since the two documents may intern them in a
    // different order.
    for (std::uint32_t r = 0; r < 10; ++r)
      for (std::uint32_t c = 0; c < 6; ++c)
        ASSERT_EQ(fast.workbook.styles.get(fast.workbook.cell_style_id(at(0, r, c))),
                  slow.workbook.styles.get(slow.workbook.cell_style_id(at(0, r, c))))
            << round << " " << r << "," << c;
    ASSERT_TRUE(fast.apply(*done->inverse, true));
    // Compared without the style table, where the styles interned by the conversion remain after
    // undo.
    ASSERT_EQ(cells_state(fast), before) << round;
  }
}

// ---- names, styles, totals -------------------------------------------------------------

TEST(TableCommands, NamesStylesAndTotals) {
  namespace tc = model_sheet::tables::totals_cell;
  using model_sheet::tables::TotalsCell;
  using model_sheet::tables::TotalsFunction;
  const std::vector<Case> cases = {
      {"rename in another case", [](CalcDocument& d) { testing::input(d, at(0, 10, 0), "=SUM(Table1[Amount])"); },
       CalcCommand{RenameTable{1, "TABLE1"}},
       [](const CalcDocument& d) {
         // A table does not clash with its own name when only the case changes, and formulas that
         // use the name take the new spelling.
         EXPECT_EQ(table(d, 1).name, "TABLE1");
         EXPECT_EQ(text_of(d, 10, 0), "=SUM(TABLE1[Amount])");
       }},
      {"style and look", nullptr,
       CalcCommand{SetTableStyle{1, "TableStyleLight9", model_sheet::tables::TableLook{true, false, false, true}}},
       [](const CalcDocument& d) {
         EXPECT_EQ(table(d, 1).style, "TableStyleLight9");
         EXPECT_TRUE(table(d, 1).look.first_column);
       }},
      {"totals function with a totals row", with_totals,
       CalcCommand{SetTotalsFunction{1, 1, TotalsCell{tc::Function{TotalsFunction::Average}}}},
       [](const CalcDocument& d) { EXPECT_EQ(text_of(d, 5, 1), "=SUBTOTAL(101,[Amount])"); }},
      {"no totals entry clears the cell and keeps its style",
       [](CalcDocument& d) {
         with_totals(d);
         // The totals cell in column 2 is made bold first, so that the check can tell clearing the
         // content from clearing the whole cell.
         ASSERT_TRUE(d.apply(CalcCommand{ApplyStyle{0, 5, 2, 5, 2, format(0, 0, 0, 0, true).patch}}));
       },
       CalcCommand{SetTotalsFunction{1, 2, std::nullopt}},
       [](const CalcDocument& d) {
         EXPECT_EQ(text_of(d, 5, 2), "");
         EXPECT_NE(d.workbook.cell_style_id(at(0, 5, 2)), 0u);
       }},
      {"totals function without a totals row", nullptr,
       CalcCommand{SetTotalsFunction{1, 1, TotalsCell{tc::Function{TotalsFunction::Sum}}}},
       [](const CalcDocument& d) {
         // Without a totals row the choice is only stored on the column. Row 5 lies outside the
         // table and must stay empty.
         EXPECT_EQ(text_of(d, 5, 1), "");
         EXPECT_TRUE(table(d, 1).columns[1].totals);
       }},
  };
  run_cases(cases, sales);

  // A second table and a defined name to collide with.
  auto two = [] {
    // Adds Table2 in rows 10 and 11 of column 0, so its name is taken when Table1 is renamed.
    CalcDocument d = sales();
    fill(d, 10, 0, {"Q"});
    create(d, 10, 0, 11, 0);
    return d;
  };
  // "table2" clashes with Table2, as names are compared without regard to case.
  expect_refused(two(), CalcCommand{RenameTable{1, "table2"}}, "invalid table: the name \"table2\" is taken");
  expect_refused(two(), CalcCommand{RenameTable{1, "My Table"}}, "invalid table: invalid name \"My Table\"");
  expect_refused(two(), CalcCommand{RenameTable{8, "X"}}, "unknown table 8");
  // The table has columns 0 to 2, so 3 is the first that does not exist.
  expect_refused(two(), CalcCommand{SetTotalsFunction{1, 3, std::nullopt}}, "invalid range");
  expect_refused(two(), CalcCommand{SetTableStyle{8, "X", std::nullopt}}, "unknown table 8");

  // Three ways to change nothing: the name it already has, neither a style nor a look given, and
  // the default style named outright.
  expect_no_edit(sales(), CalcCommand{RenameTable{1, "Table1"}});
  expect_no_edit(sales(), CalcCommand{SetTableStyle{1, std::nullopt, std::nullopt}});
  expect_no_edit(sales(), CalcCommand{SetTableStyle{1, "TableStyleMedium2", std::nullopt}});
}

TEST(TableCommands, WorkbookTableStyles) {
  model_sheet::TableStyles mine;
  mine.custom.push_back(model_sheet::CustomTableStyle{});
  mine.custom.back().name = "Mine";
  // mine is captured by value, because setup is stored in the cases and runs on a new document
  // each time.
  auto setup = [mine](CalcDocument& d) {
    ASSERT_TRUE(d.apply(CalcCommand{SetTableStyles{mine, {}}}));
    ASSERT_TRUE(d.apply(CalcCommand{SetTableStyle{1, "Mine", std::nullopt}}));
  };
  model_sheet::TableStyles ours = mine;
  ours.custom.back().name = "Ours";
  const std::vector<Case> cases = {
      {"a renamed style", setup, CalcCommand{SetTableStyles{ours, {model_sheet::StyleRename{"Mine", "Ours"}}}},
       [](const CalcDocument& d) {
         // The rename entry carries the table over: it used "Mine" and now names "Ours". Without
         // such an entry a table whose style disappears goes back to the default, as the next case
         // shows.
         EXPECT_EQ(table(d, 1).style, "Ours");
         EXPECT_EQ(d.workbook.table_styles.custom.at(0).name, "Ours");
       }},
      {"a removed style", setup, CalcCommand{SetTableStyles{model_sheet::TableStyles{}, {}}},
       [](const CalcDocument& d) {
         EXPECT_EQ(table(d, 1).style, "TableStyleMedium2");
         EXPECT_TRUE(d.workbook.table_styles.custom.empty());
       }},
  };
  run_cases(cases, sales);
  model_sheet::TableStyles unnamed;
  // A custom style built with its defaults has no name, which is what the command refuses.
  unnamed.custom.emplace_back();
  expect_refused(sales(), CalcCommand{SetTableStyles{unnamed, {}}}, "invalid table: a table style needs a name");
}

// ---- setTableOptions and setTableFilter -------------------------------------------------

CalcCommand options(std::optional<bool> header, std::optional<bool> totals, std::optional<bool> buttons,
                    std::uint32_t id = 1) {
  // An option left as nullopt keeps its present state, so each test switches only what it names.
  return CalcCommand{SetTableOptions{id, header, totals, buttons}};
}

CalcCommand region_filter(const char* value) {
  // Filters column 2, Region. A null value leaves the filter empty, which clears the one that is
  // set.
  std::optional<model_sheet::sortfilter::Filter> f;
  if (value) f = model_sheet::sortfilter::Filter::Values{{value, ""}};
  return CalcCommand{SetTableFilter{1, 2, std::move(f)}};
}

TEST(TableCommands, TableOptions) {
  const std::vector<Case> cases = {
      {"totals row on with a number column", nullptr, options(std::nullopt, true, std::nullopt),
       [](const CalcDocument& d) {
         EXPECT_EQ(area(table(d, 1)), "0,0:5,2");
         EXPECT_EQ(text_of(d, 5, 0), "Total");
         // The last column gets a total by default. Region holds texts, so they are counted with
         // function 103; a number column is summed with 109, as the block after the cases shows.
         EXPECT_EQ(text_of(d, 5, 2), "=SUBTOTAL(103,[Region])");
       }},
      {"totals row on pushes the data below down", [](CalcDocument& d) { fill(d, 5, 0, {"below", "5"}); },
       options(std::nullopt, true, std::nullopt),
       [](const CalcDocument& d) {
         // Row 5 was taken, so its content moves to row 6 instead of being overwritten by the
         // totals.
         EXPECT_EQ(text_of(d, 6, 0), "below");
         EXPECT_EQ(text_of(d, 5, 0), "Total");
       }},
      {"totals row off clears it", with_totals, options(std::nullopt, false, std::nullopt),
       [](const CalcDocument& d) {
         EXPECT_EQ(area(table(d, 1)), "0,0:4,2");
         EXPECT_EQ(text_of(d, 5, 0), "");
       }},
      {"header row off", nullptr, options(false, std::nullopt, std::nullopt),
       [](const CalcDocument& d) {
         // The header cells are cleared and the table starts one row lower; the data does not move
         // up. The filter buttons sit in the header and go with it.
         EXPECT_EQ(area(table(d, 1)), "1,0:4,2");
         EXPECT_EQ(text_of(d, 0, 0), "");
         EXPECT_FALSE(table(d, 1).auto_filter);
       }},
      {"header row inserted at the top",
       [](CalcDocument& d) { ASSERT_TRUE(d.apply(options(false, std::nullopt, std::nullopt))); },
       options(true, std::nullopt, std::nullopt),
       [](const CalcDocument& d) {
         // Row 0 is empty again after the header went, so the header goes up.
         EXPECT_EQ(area(table(d, 1)), "0,0:4,2");
         // The header cell was cleared before, so its text is written again from the column's
         // name.
         EXPECT_EQ(text_of(d, 0, 1), "Amount");
       }},
      {"header row inserted when the row above is taken",
       [](CalcDocument& d) {
         ASSERT_TRUE(d.apply(options(false, std::nullopt, std::nullopt)));
         // One filled cell above the table is enough to block row 0.
         testing::input(d, at(0, 0, 1), "above");
       },
       options(true, std::nullopt, std::nullopt),
       [](const CalcDocument& d) {
         // With row 0 taken the header goes into row 1 and the data moves down: "pen" goes from
         // row 1 to row 2, and the table now ends at row 5.
         EXPECT_EQ(area(table(d, 1)), "1,0:5,2");
         EXPECT_EQ(text_of(d, 1, 0), "Item");
         EXPECT_EQ(text_of(d, 2, 0), "pen");
         EXPECT_EQ(text_of(d, 0, 1), "above");
       }},
      {"filter buttons off show the rows",
       [](CalcDocument& d) { ASSERT_TRUE(d.apply(region_filter("North"))); },
       options(std::nullopt, std::nullopt, false),
       [](const CalcDocument& d) {
         EXPECT_FALSE(table(d, 1).auto_filter);
         // Row 2 is South and was hidden by the North filter. Dropping the filter has to show it
         // again, as no button would be left to do so.
         EXPECT_FALSE(d.workbook.row_info(kSheet, 2).hidden);
       }},
      {"all three", nullptr, options(false, true, false),
       [](const CalcDocument& d) {
         // Both ends move: the header gives up row 0 and the totals take row 5.
         EXPECT_EQ(area(table(d, 1)), "1,0:5,2");
         EXPECT_FALSE(table(d, 1).header_row);
         EXPECT_TRUE(table(d, 1).totals_row);
       }},
  };
  run_cases(cases, sales);

  // Totals defaults: sum over a number column.
  {
    CalcDocument doc = sales();
    // Leaves Region out, so that Amount is the last column and gets the default total.
    ASSERT_TRUE(doc.apply(CalcCommand{ResizeTable{1, 0, 0, 4, 1}}));
    ASSERT_TRUE(doc.apply(options(std::nullopt, true, std::nullopt)));
    EXPECT_EQ(text_of(doc, 5, 1), "=SUBTOTAL(109,[Amount])");
    // Off and on again writes the same cells.
    ASSERT_TRUE(doc.apply(options(std::nullopt, false, std::nullopt)));
    ASSERT_TRUE(doc.apply(options(std::nullopt, true, std::nullopt)));
    EXPECT_EQ(text_of(doc, 5, 1), "=SUBTOTAL(109,[Amount])");
    EXPECT_EQ(text_of(doc, 5, 0), "Total");
  }
  {
    // EXPECT and not ASSERT, because the lambda returns a document.
    auto headless = [] {
      CalcDocument doc = sales();
      EXPECT_TRUE(doc.apply(options(false, std::nullopt, std::nullopt)));
      return doc;
    };
    expect_refused(headless(), options(std::nullopt, std::nullopt, true),
                   "invalid table: filter buttons need the header row");
    // The earlier options of the same command are taken back too.
    expect_refused(headless(), options(std::nullopt, true, true), "invalid table: filter buttons need the header row");
  }
  expect_refused(sales(), options(true, true, true, 9), "unknown table 9");
  expect_no_edit(sales(), options(std::nullopt, std::nullopt, std::nullopt));
  // These are the states the fixture has already: header on, totals off, buttons on.
  expect_no_edit(sales(), options(true, false, true));
}

TEST(TableCommands, TableFilter) {
  const std::vector<Case> cases = {
      {"one region", nullptr, region_filter("North"),
       [](const CalcDocument& d) {
         // North is in rows 1 and 3, so rows 2 (South) and 4 (East) are hidden.
         EXPECT_TRUE(d.workbook.row_info(kSheet, 2).hidden);
         EXPECT_TRUE(d.workbook.row_info(kSheet, 4).hidden);
         EXPECT_FALSE(d.workbook.row_info(kSheet, 3).hidden);
       }},
      {"cleared", [](CalcDocument& d) { ASSERT_TRUE(d.apply(region_filter("North"))); }, region_filter(nullptr),
       [](const CalcDocument& d) { EXPECT_FALSE(d.workbook.row_info(kSheet, 2).hidden); }},
  };
  run_cases(cases, sales);
  {
    CalcDocument doc = sales();
    auto done = doc.apply(region_filter("North"));
    ASSERT_TRUE(done);
    // A filter changes which rows are visible, so the patch must list rows as well as the sheet.
    ASSERT_TRUE(done->patch.sheets);
    EXPECT_FALSE(done->patch.rows.empty());
  }
  CalcDocument no_buttons = sales();
  // Turning the buttons off removes the table's filter, and a condition then has nothing to be set
  // on.
  ASSERT_TRUE(no_buttons.apply(options(std::nullopt, std::nullopt, false)));
  expect_refused(std::move(no_buttons), region_filter("North"), "the sheet has no AutoFilter");
  expect_refused(sales(), CalcCommand{SetTableFilter{1, 5, std::nullopt}}, "invalid range");
  expect_refused(sales(), CalcCommand{SetTableFilter{4, 0, std::nullopt}}, "unknown table 4");
}

// ---- resizeTable ------------------------------------------------------------------------

CalcCommand resize(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return CalcCommand{ResizeTable{1, r0, c0, r1, c1}};
}

TEST(TableCommands, ResizeTable) {
  const std::vector<Case> cases = {
      {"a new column named by its header", [](CalcDocument& d) { testing::input(d, at(0, 0, 3), "Price"); },
       resize(0, 0, 4, 3),
       [](const CalcDocument& d) {
         EXPECT_EQ(names(table(d, 1)), "Item|Amount|Region|Price");
         // The three first columns have ids 1 to 3, and the new one takes the next.
         EXPECT_EQ(table(d, 1).columns[3].id, 4u);
         EXPECT_EQ(text_of(d, 0, 3), "Price");
       }},
      {"an empty header cell", nullptr, resize(0, 0, 4, 3),
       [](const CalcDocument& d) { EXPECT_EQ(text_of(d, 0, 3), "Column4"); }},
      {"two equal headers",
       [](CalcDocument& d) {
         // Both new headers read the same. The left one keeps the name and the right one becomes
         // Price2.
         testing::input(d, at(0, 0, 3), "Price");
         testing::input(d, at(0, 0, 4), "Price");
       },
       resize(0, 0, 4, 4), [](const CalcDocument& d) { EXPECT_EQ(names(table(d, 1)), "Item|Amount|Region|Price|Price2"); }},
      {"a header like a kept column", [](CalcDocument& d) { testing::input(d, at(0, 0, 3), "amount"); },
       resize(0, 0, 4, 3), [](const CalcDocument& d) { EXPECT_EQ(text_of(d, 0, 3), "amount2"); }},
      {"a column removed with its references",
       [](CalcDocument& d) { testing::input(d, at(0, 10, 0), "=COUNTA(Table1[Region])"); }, resize(0, 0, 4, 1),
       [](const CalcDocument& d) {
         EXPECT_EQ(names(table(d, 1)), "Item|Amount");
         // A reference to the dropped column turns into #REF!.
         EXPECT_EQ(text_of(d, 10, 0), "=COUNTA(#REF!)");
         // Resizing moves only the table's border. The header text of the dropped column stays
         // behind as an ordinary cell.
         EXPECT_EQ(text_of(d, 0, 2), "Region");
       }},
      {"a calculated column grows down",
       [](CalcDocument& d) {
         // Adds column 3 first, still empty, because typing a formula into one cell of an empty
         // column makes it a calculated column. The ASSERT below makes sure that happened before
         // the resize relies on it.
         ASSERT_TRUE(d.apply(CalcCommand{ResizeTable{1, 0, 0, 4, 3}}));
         ASSERT_TRUE(d.apply(CalcCommand{SetInput{0, 1, 3, "=B2*2"}}));
         ASSERT_TRUE(table(d, 1).columns[3].calculated_formula);
       },
       resize(0, 0, 7, 3),
       [](const CalcDocument& d) {
         // Rows 5 to 7 are new. Each gets the formula for its own row: index 5 is row 6 on the
         // sheet, hence B6.
         EXPECT_EQ(text_of(d, 5, 3), "=B6*2");
         EXPECT_EQ(text_of(d, 7, 3), "=B8*2");
       }},
      {"the totals row moves and calculated formulas fill the rows it left",
       [](CalcDocument& d) {
         ASSERT_TRUE(d.apply(CalcCommand{ResizeTable{1, 0, 0, 4, 3}}));
         ASSERT_TRUE(d.apply(CalcCommand{SetInput{0, 1, 3, "=B2+1"}}));
         // Must come after the resize, so that the totals row spans all four columns.
         with_totals(d);
         ASSERT_EQ(text_of(d, 5, 0), "Total");
       },
       resize(0, 0, 7, 3),
       [](const CalcDocument& d) {
         // The new range ends at row 7 with the totals row included. Totals move from row 5 to 7,
         // so rows 5 and 6 become data rows: the old "Total" goes and the calculated formula fills
         // in.
         EXPECT_EQ(text_of(d, 5, 0), "");
         EXPECT_EQ(text_of(d, 5, 3), "=B6+1");
         EXPECT_EQ(text_of(d, 6, 3), "=B7+1");
         EXPECT_EQ(text_of(d, 7, 0), "Total");
         EXPECT_EQ(text_of(d, 7, 3), "=SUBTOTAL(109,[Column4])");
       }},
      {"filter columns outside are dropped", [](CalcDocument& d) { ASSERT_TRUE(d.apply(region_filter("North"))); },
       resize(0, 0, 4, 1), [](const CalcDocument& d) { EXPECT_TRUE(table(d, 1).auto_filter->columns.empty()); }},
  };
  run_cases(cases, sales);

  // Moving the top by one row would leave the header behind, so this is refused even though the
  // ranges overlap.
  expect_refused(sales(), resize(1, 0, 5, 2), "invalid table: the headers must remain in the same row");
  expect_refused(sales(), resize(0, 5, 4, 6), "invalid table: the new range must overlap the table");
  // Row 0 alone is just the header.
  expect_refused(sales(), resize(0, 0, 0, 2), "invalid table: a table needs a data row");
  expect_refused(sales(), resize(0, 0, 4, 16384), "invalid range");
  expect_refused(sales(), resize(0, 0, 1048575, 5), "range has more than 4194304 cells");
  expect_no_edit(sales(), resize(0, 0, 4, 2));
  // Without a header row the top may move.
  CalcDocument doc = sales();
  ASSERT_TRUE(doc.apply(options(false, std::nullopt, std::nullopt)));
  // The top goes from row 1 to row 2 while the bottom grows to row 6. No styles change, so the
  // default comparison is used.
  expect_cycles(doc, resize(2, 0, 6, 2), "no header row");
}

// ---- rows and columns --------------------------------------------------------------------

CalcCommand rows(bool insert, std::uint32_t at_row, std::uint32_t count) {
  // Wraps insert and delete on table 1 in one helper, so that the lists of cases stay short.
  return insert ? CalcCommand{InsertTableRows{1, at_row, count}} : CalcCommand{DeleteTableRows{1, at_row, count}};
}
CalcCommand cols(bool insert, std::uint32_t at_col, std::uint32_t count) {
  return insert ? CalcCommand{InsertTableCols{1, at_col, count}} : CalcCommand{DeleteTableCols{1, at_col, count}};
}

TEST(TableCommands, TableRows) {
  const std::vector<Case> cases = {
      {"above the totals row", with_totals, rows(true, 5, 2),
       [](const CalcDocument& d) {
         // Row 5 is the totals row, and inserting there adds data rows before it. The totals move
         // down by two, to row 7.
         EXPECT_EQ(area(table(d, 1)), "0,0:7,2");
         EXPECT_EQ(text_of(d, 7, 0), "Total");
         EXPECT_EQ(text_of(d, 5, 0), "");
       }},
      {"calculated column in new rows",
       [](CalcDocument& d) {
         ASSERT_TRUE(d.apply(CalcCommand{ResizeTable{1, 0, 0, 4, 3}}));
         ASSERT_TRUE(d.apply(CalcCommand{SetInput{0, 1, 3, "=B2*2"}}));
       },
       rows(true, 2, 2),
       [](const CalcDocument& d) {
         // Rows 2 and 3 are new and get the column's formula for their own row. "ink" moves from
         // row 2 to 4, and its formula follows from B3 to B5.
         EXPECT_EQ(text_of(d, 2, 3), "=B3*2");
         EXPECT_EQ(text_of(d, 3, 3), "=B4*2");
         EXPECT_EQ(text_of(d, 4, 0), "ink");
         EXPECT_EQ(text_of(d, 4, 3), "=B5*2");
       }},
      {"cells outside the table's columns stay", [](CalcDocument& d) { testing::input(d, at(0, 3, 5), "side"); },
       rows(true, 1, 1), [](const CalcDocument& d) { EXPECT_EQ(text_of(d, 3, 5), "side"); }},
      {"a table below in the columns moves along",
       [](CalcDocument& d) {
         fill(d, 7, 0, {"K", "V"});
         fill(d, 8, 0, {"k", "1"});
         create(d, 7, 0, 8, 1);
         // The formula sits in column 5, outside the columns that shift, so it stays in row 12
         // while both things it refers to move.
         testing::input(d, at(0, 12, 5), "=SUM(Table2[V])+B9");
       },
       rows(true, 2, 3),
       [](const CalcDocument& d) {
         EXPECT_EQ(area(table(d, 1)), "0,0:7,2");
         EXPECT_EQ(area(table(d, 2)), "10,0:11,1");
         EXPECT_EQ(text_of(d, 10, 0), "K");
         EXPECT_EQ(text_of(d, 12, 5), "=SUM(Table2[V])+B12");
         // V holds 1 and B12, the former B9, is the same cell, so the sum is 2. This shows that
         // the references still reach the moved data.
         const auto sum = d.workbook.value(at(0, 12, 5));
         ASSERT_TRUE(sum.if_number());
         EXPECT_EQ(*sum.if_number(), 2.0);
       }},
      {"formulas, a rule and a note below follow as with insertCells",
       [](CalcDocument& d) {
         // Two rows go in at index 3. B2:B5 covers indexes 1 to 4 and is crossed by them; B1:B3
         // ends at index 2, above them.
         testing::input(d, at(0, 12, 5), "=SUM(B2:B5)");
         testing::input(d, at(0, 12, 6), "=SUM(B1:B3)");
         ASSERT_TRUE(d.apply(read_cmd(
             R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[6,1,7,1]],"priority":0,"kind":{"type":"containsBlanks"}}})")));
         ASSERT_TRUE(d.apply(read_cmd(R"({"type":"setNote","sheet":0,"row":6,"col":2,"text":[{"text":"n"}]})")));
       },
       rows(true, 3, 2),
       [](const CalcDocument& d) {
         // The range across the insertion grows; one above it stays.
         EXPECT_EQ(text_of(d, 12, 5), "=SUM(B2:B7)");
         EXPECT_EQ(text_of(d, 12, 6), "=SUM(B1:B3)");
         const model_sheet::SheetData& data = d.workbook.sheet_data(kSheet);
         ASSERT_EQ(data.cf_rules.size(), 1u);
         // The rule and the note both started in row 6 and move down by the two inserted rows.
         EXPECT_EQ(data.cf_rules[0].ranges.at(0).r0, 8u);
         ASSERT_EQ(data.notes.size(), 1u);
         EXPECT_EQ(data.notes[0].row, 8u);
       }},
      {"delete two rows", nullptr, rows(false, 2, 2),
       [](const CalcDocument& d) {
         EXPECT_EQ(area(table(d, 1)), "0,0:2,2");
         // Rows 2 and 3, "ink" and "pad", are gone, and "cap" moves up from row 4.
         EXPECT_EQ(text_of(d, 2, 0), "cap");
       }},
      {"delete every data row keeps one", nullptr, rows(false, 1, 4),
       [](const CalcDocument& d) {
         // A table cannot be without a data row, so one blank row stays below the header when all
         // four are deleted.
         EXPECT_EQ(area(table(d, 1)), "0,0:1,2");
         EXPECT_EQ(text_of(d, 1, 0), "");
         EXPECT_EQ(text_of(d, 2, 0), "");
       }},
      {"delete the only data row clears it", [](CalcDocument& d) { ASSERT_TRUE(d.apply(rows(false, 2, 3))); },
       rows(false, 1, 1),
       [](const CalcDocument& d) {
         // The setup leaves only row 1 as data. Deleting it empties the row and the size stays the
         // same.
         EXPECT_EQ(area(table(d, 1)), "0,0:1,2");
         EXPECT_EQ(text_of(d, 1, 0), "");
       }},
  };
  run_cases(cases, sales);
  // Rows may be inserted at 1 to 5, that is at a data row or right after the last, and deleted
  // only within 1 to 4. For the counts, r1 is 4: adding 4294967292 wraps to 0 in 32 bits, and
  // adding 1048572 gives 1048576, one past the last row.
  const struct {
    CalcCommand cmd;
    const char* error;
  } refusals[] = {
      {rows(true, 2, 0), "invalid range"},
      {rows(true, 0, 1), "invalid range"},
      {rows(true, 6, 1), "invalid range"},
      {rows(false, 4, 2), "invalid range"},
      {rows(false, 0, 1), "invalid range"},
      // A count that wraps in 32 bits (r1 + count) must not pass.
      {rows(true, 5, 4294967295u), "invalid range"},
      {rows(true, 5, 4294967292u), "invalid range"},
      {rows(true, 5, 1048572), "invalid range"},
      {rows(false, 1, 4294967295u), "invalid range"},
      {CalcCommand{InsertTableRows{3, 1, 1}}, "unknown table 3"},
  };
  for (const auto& r : refusals) expect_refused(sales(), r.cmd, r.error);
  // Another table below reaching only partly into the table's columns.
  CalcDocument doc = sales();
  // Table2 covers columns 2 and 3, while the insertion shifts only columns 0 to 2. Moving it would
  // tear it apart.
  fill(doc, 8, 2, {"P", "Q"});
  create(doc, 8, 2, 9, 3);
  expect_refused(std::move(doc), rows(true, 2, 1), "invalid table: this would move part of another table");
  // Up to the last row of the grid is fine.
  CalcDocument edge = sales();
  // The last data row goes from 4 to 4 + 1048571 = 1048575, the last row there is. One row more is
  // refused above.
  expect_cycles(edge, rows(true, 5, 1048571), "to the grid's end");
}

TEST(TableCommands, TableColumns) {
  // New columns are named after their position, as in Column4 and Column5. If that name is taken a
  // number is added: with Region retyped as Column2, inserting at column 1 wants "Column2" and
  // gets "Column22".
  const std::vector<Case> cases = {
      {"appended at the right", [](CalcDocument& d) { testing::input(d, at(0, 0, 5), "pushed"); }, cols(true, 3, 2),
       [](const CalcDocument& d) {
         EXPECT_EQ(names(table(d, 1)), "Item|Amount|Region|Column4|Column5");
         EXPECT_EQ(text_of(d, 0, 7), "pushed");
       }},
      {"a generated name taken", [](CalcDocument& d) { ASSERT_TRUE(d.apply(CalcCommand{SetInput{0, 0, 2, "Column2"}})); },
       cols(true, 1, 1), [](const CalcDocument& d) { EXPECT_EQ(names(table(d, 1)), "Item|Column22|Amount|Column2"); }},
      {"a middle column deleted with its references",
       [](CalcDocument& d) { testing::input(d, at(0, 10, 0), "=SUM(Table1[Amount])"); }, cols(false, 1, 1),
       [](const CalcDocument& d) {
         EXPECT_EQ(names(table(d, 1)), "Item|Region");
         EXPECT_EQ(text_of(d, 10, 0), "=SUM(#REF!)");
         // Region moves from column 2 to 1, cells included.
         EXPECT_EQ(text_of(d, 1, 1), "North");
       }},
      {"every column deleted removes the table", [](CalcDocument& d) { testing::input(d, at(0, 2, 4), "right"); },
       cols(false, 0, 3),
       [](const CalcDocument& d) {
         EXPECT_TRUE(d.workbook.all_tables().empty());
         // Three columns go and the cells to the right close up within the table's rows: "right"
         // moves from column 4 to 1.
         EXPECT_EQ(text_of(d, 2, 1), "right");
         EXPECT_EQ(text_of(d, 0, 0), "");
       }},
      {"a table right of it in its rows moves along",
       [](CalcDocument& d) {
         // The second table lies in rows 1 and 2, wholly within the rows of the first, so it can
         // move as one piece.
         fill(d, 1, 5, {"P", "Q"});
         fill(d, 2, 5, {"1", "2"});
         create(d, 1, 5, 2, 6);
       },
       cols(true, 1, 2),
       [](const CalcDocument& d) {
         EXPECT_EQ(area(table(d, 2)), "1,7:2,8");
         EXPECT_EQ(text_of(d, 1, 7), "P");
       }},
      {"a filter column right of deleted columns keeps its data",
       [](CalcDocument& d) { ASSERT_TRUE(d.apply(region_filter("North"))); }, cols(false, 0, 1),
       [](const CalcDocument& d) {
         ASSERT_EQ(table(d, 1).auto_filter->columns.size(), 1u);
         // The filter on Region was at column 2. With one column deleted to its left it must be 1,
         // or it would test the wrong data.
         EXPECT_EQ(table(d, 1).auto_filter->columns[0].col, 1u);
         EXPECT_EQ(text_of(d, 1, 1), "North");
       }},
      {"a filter column right of inserted columns moves with its data",
       [](CalcDocument& d) { ASSERT_TRUE(d.apply(region_filter("North"))); }, cols(true, 1, 2),
       [](const CalcDocument& d) {
         ASSERT_EQ(table(d, 1).auto_filter->columns.size(), 1u);
         // Two columns go in to the left of Region, so the filter moves from 2 to 4 along with the
         // data.
         EXPECT_EQ(table(d, 1).auto_filter->columns[0].col, 4u);
         EXPECT_EQ(text_of(d, 1, 4), "North");
       }},
  };
  run_cases(cases, sales);
  // The moved filter column still filters Region: reapplied, the same rows hide.
  {
    CalcDocument doc = sales();
    ASSERT_TRUE(doc.apply(region_filter("North")));
    ASSERT_TRUE(doc.apply(cols(true, 1, 2)));
    auto again = doc.workbook.apply_table_filter(kSheet, 1);
    ASSERT_TRUE(again);
    // An empty list means that no row had to be hidden or shown, so the filter still tests the
    // same values as before.
    EXPECT_TRUE(again->rows.empty());
    EXPECT_TRUE(doc.workbook.row_info(kSheet, 2).hidden);
    EXPECT_FALSE(doc.workbook.row_info(kSheet, 1).hidden);
  }
  // Columns may be inserted at 0 to 3 and deleted within 0 to 2. The last column is 2, so 16382
  // more would end at 16384, one past the grid. The counts of 4294967295 wrap in 32 bits: 3 plus
  // that is 2.
  const struct {
    CalcCommand cmd;
    const char* error;
  } refusals[] = {
      {cols(true, 1, 0), "invalid range"},
      {cols(true, 4, 1), "invalid range"},
      {cols(false, 2, 2), "invalid range"},
      {cols(true, 3, 4294967295u), "invalid range"},
      {cols(true, 3, 16382), "invalid range"},
      {cols(false, 1, 4294967295u), "invalid range"},
  };
  for (const auto& r : refusals) expect_refused(sales(), r.cmd, r.error);
}

// ---- the fault seam after every step ---------------------------------------------------------

struct Hook {
  // Counts the points the command passes, starting at 1. fail_at stays 0 for a run that only
  // counts, and 0 is never reached because calls is raised before it is compared.
  std::size_t calls = 0;
  std::size_t fail_at = 0;
  road::FaultHook seam;
  Hook() {
    seam.at = [this](CalcDocument&, road::Point, std::size_t) -> std::optional<CalcError> {
      if (++calls == fail_at) return CalcError::goal_seek("injected");
      // No error here means that the command carries on.
      return std::nullopt;
    };
    // The pointer is global, so only one Hook may be alive at a time, and the destructor has to
    // clear it before seam goes away.
    road::fault_hook = &seam;
  }
  ~Hook() { road::fault_hook = nullptr; }
  // The lambda holds this and the global pointer holds the address of seam. A copy would refer to
  // the first object, so copying is ruled out.
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
};

TEST(TableCommands, AFailureAfterAnyStepChangesNothing) {
  auto fixture = [] {
    CalcDocument d = sales();
    // Fills the row where totals or new rows would go, so commands that grow the table also have
    // cells to push down.
    fill(d, 5, 0, {"below"});
    testing::input(d, at(0, 10, 0), "=SUM(Table1[Amount])");
    // A table below in the same columns rides along with the shifts.
    fill(d, 7, 0, {"K", "V"});
    fill(d, 8, 0, {"k", "1"});
    create(d, 7, 0, 8, 1);
    // With a filter set, hidden rows are part of the state that must come back.
    EXPECT_TRUE(d.apply(region_filter("North")));
    return d;
  };
  const CalcCommand commands[] = {
      CalcCommand{CreateTable{0, 20, 0, 22, 1, false, std::nullopt}},
      CalcCommand{ConvertToRange{1, {format(0, 0, 0, 2, true), format(1, 0, 4, 0, true)}}},
      CalcCommand{RenameTable{1, "Sales"}},
      options(false, true, false),
      region_filter(nullptr),
      resize(0, 0, 6, 3),
      rows(true, 2, 2),
      rows(false, 1, 4),
      cols(true, 1, 1),
      cols(false, 1, 1),
      cols(false, 0, 3),
  };
  for (const CalcCommand& command : commands) {
    std::size_t points = 0;
    {
      Host host(fixture(), 100);
      // Created after the host, so the commands that build the fixture are not counted. The inner
      // block ends its life before the next Hook is installed.
      Hook count;
      auto done = host.apply(command);
      ASSERT_TRUE(done) << command_text(command) << ": " << done.error().to_string();
      points = count.calls;
    }
    // One run for each point counted, every time on a new fixture, with the failure placed at the
    // first point, then the second, and so on to the last.
    for (std::size_t n = 1; n <= points; ++n) {
      Host host(fixture(), 100);
      // Taken before the Hook exists and compared after the failure: all steps done up to point n
      // must have been taken back, and nothing may be left on the stacks.
      const std::string before = host_state(host);
      Hook hook;
      hook.fail_at = n;
      auto done = host.apply(command);
      ASSERT_FALSE(done) << command_text(command) << " at " << n;
      EXPECT_EQ(host_state(host), before) << command_text(command) << " at " << n;
    }
  }
}

}  // namespace
}  // namespace calc_core

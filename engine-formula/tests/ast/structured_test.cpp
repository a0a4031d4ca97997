// Structured references: reading bracket texts, both written forms, the
// escaping round trip, and resolution against a table with header and
// totals rows.
#include <gtest/gtest.h>

#include <string>

#include "engine_formula/ast/table_def.h"

namespace engine_formula {
namespace {

using Item = TableItem;

// Turns either outcome into one string, so that a single table can list good and bad input. The 7
// is the token position handed to the parser; as it matches no offset in the short texts, "at
// position 7" in an error proves that the caller's position is reported.
std::string parse_show(std::optional<std::string> table, std::string_view text) {
  auto r = StructRef::parse(std::move(table), text, 7);
  if (!r) return "ERROR " + r.error().to_string();
  return r->to_string();
}

// Reading also normalises. Repeated items collapse and are put in a fixed order, so
// [#Data],[#Headers],[#Data] comes back as [#Headers],[#Data]; #All absorbs #Totals; a lone column
// loses its inner brackets; and #This Row is written as "@". Item keywords ignore case and extra
// blanks.
TEST(Structured, ParseAndWriteTable) {
  struct Case {
    const char* table;  // nullptr: none
    const char* text;
    const char* written;
  };
  // Blanks around a name are dropped inside single brackets but belong to the name inside double
  // ones: [ Amount ] is "Amount", [[ Amount ]] is " Amount ". A colon makes a range only between
  // bracketed columns, so [Qty:Price] is one column whose name contains a colon, while [[Q1]:[Q4]]
  // spans two. An apostrophe escapes the character after it, which is what separates the column
  // '#x from an item keyword.
  const Case cases[] = {
      {"Sales", "[Amount]", "Sales[Amount]"},
      {"Sales", "[]", "Sales[]"},
      {nullptr, "[]", "[]"},
      {"Sales", "[#Totals]", "Sales[#Totals]"},
      {"Sales", "[ #this   ROW ]", "Sales[@]"},
      {"Sales", "[[#Data],[#Headers],[#Data]]", "Sales[[#Headers],[#Data]]"},
      {"Sales", "[[#All],[#Totals],[Amount]]", "Sales[[#All],[Amount]]"},
      {"Sales", "[[#Headers],[Region]:[Amount]]", "Sales[[#Headers],[Region]:[Amount]]"},
      {"Sales", "[[Q1]:[Q4]]", "Sales[[Q1]:[Q4]]"},
      {"Sales", "[[Amount]]", "Sales[Amount]"},
      {nullptr, "[[#This Row],[Amount]]", "[@Amount]"},
      {nullptr, "[@Amount]", "[@Amount]"},
      {nullptr, "[@]", "[@]"},
      {nullptr, "[@[Unit Price]]", "[@[Unit Price]]"},
      {nullptr, "[@[2024]]", "[@[2024]]"},
      {nullptr, "[@2024]", "[@[2024]]"},
      {nullptr, "[@[Q1]:[Q4]]", "[@[Q1]:[Q4]]"},
      {"Table1", "[ Amount ]", "Table1[Amount]"},
      {"Table1", "[Qty:Price]", "Table1[Qty:Price]"},
      {"Sales", "[Price'[EUR']]", "Sales[Price'[EUR']]"},
      {"Sales", "[[Price'[EUR']]]", "Sales[Price'[EUR']]"},
      // Names that the short form would not read back take inner brackets.
      {"Table1", "[[ Amount ]]", "Table1[[ Amount ]]"},
      {"T", "[[]]", "T[[]]"},
      {"T", "[[@x]]", "T[[@x]]"},
      {"T", "['#x]", "T['#x]"},
      {"T", "[[#Headers],['#x]]", "T[[#Headers],['#x]]"},
      {"T", "[['#a]:[b]]", "T[['#a]:[b]]"},
      // Errors, all at the token position.
      {"T", "[[#This Row],[#Data]]", "ERROR invalid structured reference: #This Row cannot be combined at position 7"},
      {"T", "[[Amount],[#Totals]]", "ERROR invalid structured reference: items must come before columns at position 7"},
      {"T", "[#Total]", "ERROR invalid structured reference: unknown item at position 7"},
      {"T", "[[#Nope],[A]]", "ERROR invalid structured reference: unknown item at position 7"},
      {"T", "[[Amount]x]", "ERROR invalid structured reference: unbalanced brackets at position 7"},
      {"T", "[[a[b]]]", "ERROR invalid structured reference: unbalanced brackets at position 7"},
      {"T", "[[a]']", "ERROR invalid structured reference: unbalanced brackets at position 7"},
      {"T", "[@[a]x]", "ERROR invalid structured reference: unbalanced brackets at position 7"},
      {"T", "[[A],[B]]", "ERROR invalid structured reference: bad column at position 7"},
      {"T", "[[A]:]", "ERROR invalid structured reference: bad column at position 7"},
      {"T", "[@[#Data]]", "ERROR invalid structured reference: bad column at position 7"},
      {"T", "Amount", "ERROR invalid structured reference: expected `[...]` at position 7"},
      {"T", "[", "ERROR invalid structured reference: expected `[...]` at position 7"},
  };
  for (const Case& c : cases) {
    // The optional is filled only from a real pointer, since building a std::string from a null
    // pointer is undefined. An empty optional stands for a reference without a table name.
    std::optional<std::string> table;
    if (c.table) table = c.table;
    EXPECT_EQ(parse_show(table, c.text), c.written) << c.text;
  }
}

// Covers the two written forms of one reference: the short form with "@" and the long form with
// [#This Row], chosen by for_file.
TEST(Structured, FieldsAndForms) {
  auto r = StructRef::parse(std::nullopt, "[[#This Row],[Amount]]", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->items, std::vector<Item>{Item::ThisRow});
  EXPECT_EQ(r->column_, "Amount");
  EXPECT_TRUE(r->is_this_row());
  // file_form fills in the given table name because the reference has none, and spells the item
  // out.
  EXPECT_EQ(r->file_form("Sales").to_string(), "Sales[[#This Row],[Amount]]");
  EXPECT_EQ(r->file_form("Sales").display_form().to_string(), "Sales[@Amount]");
  // A reference that already names its table keeps that name: "Own" is not replaced by "Sales".
  EXPECT_EQ(StructRef::parse("Own", "[@]", 0)->file_form("Sales").to_string(), "Own[#This Row]");

  auto spaced = StructRef::parse("Table1", "[[ Amount ]]", 0);
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->column_, " Amount ");

  // column() takes the raw name. Escapes are added in writing and removed in parsing, so column_
  // never holds them here.
  StructRef odd = StructRef::column("Sales", "Price[EUR]");
  EXPECT_EQ(odd.to_string(), "Sales[Price'[EUR']]");
  // Every written form reads back to the same reference.
  for (const char* name : {"Price[EUR]", " lead", "trail ", "", "@at", "#hash", "it's", "a:b", "2024"}) {
    // Each name is tried with and without the row item and in both written forms, four round trips
    // per name. The names are picked to strain the short form: outer blanks, an empty name, a
    // leading "@" or "#", apostrophes, brackets, a colon and digits.
    for (bool this_row : {false, true}) {
      StructRef s = StructRef::column("T", name);
      if (this_row) s.items = {Item::ThisRow};
      for (bool file : {false, true}) {
        s.for_file = file;
        const std::string text = s.to_string();
        // The parser takes the table name apart from the brackets, so the leading "T" is cut off.
        // One character is right only because the name is one letter long. The view points into
        // text, which lives until the end of the loop body.
        auto back = StructRef::parse("T", std::string_view(text).substr(1), 0);
        ASSERT_TRUE(back) << text << ": " << back.error().to_string();
        EXPECT_EQ(back->column_, s.column_) << text;
        EXPECT_EQ(back->items, s.items) << text;
      }
    }
  }

  // Outer blanks are trimmed, case is ignored, and a run of blanks or tabs inside counts as one
  // blank. The blank itself is required, so "#ThisRow" is no keyword.
  EXPECT_EQ(table_item_from_keyword(" #ALL "), Item::All);
  EXPECT_EQ(table_item_from_keyword("#this \t row"), Item::ThisRow);
  EXPECT_EQ(table_item_from_keyword("#ThisRow"), std::nullopt);
  // An apostrophe goes before each of # ' [ and ]. Unescaping drops it again, and a lone
  // apostrophe at the end, with nothing left to escape, is dropped too.
  EXPECT_EQ(structured::escape("a#b'c[d]"), "a'#b''c'[d']");
  EXPECT_EQ(structured::unescape("a'#b''c'[d']'"), "a#b'c[d]");
}

TEST(Structured, SplitPartsAndColumnSpec) {
  // Yields four parts: "a", " b ", a colon and "c] d". The comma separates but is no part, while
  // the colon is one. Blanks outside the brackets vanish, those inside are kept, and the escaped
  // "]" does not close its bracket.
  auto parts = structured::split_parts(" [a] , [ b ]:[c'] d] ");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 4u);
  EXPECT_EQ((*parts)[1].text, " b ");
  EXPECT_TRUE((*parts)[2].is_colon);
  EXPECT_EQ((*parts)[3].text, "c] d");
  // Column, colon, column forms a pair. The full list of four is refused because of the extra
  // leading part.
  EXPECT_EQ(structured::column_spec({(*parts)[1], (*parts)[2], (*parts)[3]}),
            (structured::ColumnSpec{" b ", "c] d"}));
  EXPECT_EQ(structured::column_spec(*parts), std::nullopt);
  // In order: a bracket never closed, text outside brackets, a bracket nested without an escape,
  // and an apostrophe that swallows the end of the text.
  for (const char* bad : {"[a", "x", "[a[b]]", "[a'"}) EXPECT_EQ(structured::split_parts(bad), std::nullopt) << bad;
  // Empty text is a valid list of no parts, distinct from the nullopt that marks bad input.
  EXPECT_EQ(structured::split_parts(""), std::vector<structured::Part>{});
}

// googletest builds a new fixture object for each test, so a test may change sales without
// affecting another.
class Resolve : public ::testing::Test {
 protected:
  // Sales on rows 2..10 (0-based 1..9), columns B..D, header and totals.
  TableDef sales{"Sales", {"Region", "Qty", "Amount"}, SheetId{1}, 1, 1, 9, 3, true, true};

  // Flattens the result to "r0,c0:r1,c1", row before column, counted from 0 with both ends
  // included; errors become their display text. The default position, row 4 on the table's own
  // sheet, lies among the data rows, so "@" references resolve unless a test passes another one.
  std::string resolve(const char* text, CellCoord at = {SheetId{1}, 4, 1}) const {
    auto ref = StructRef::parse("Sales", text, 0);
    if (!ref) return "parse error";
    auto r = sales.resolve(*ref, at);
    if (!r) return std::string(error_text(r.error()));
    return std::to_string(r->r0) + "," + std::to_string(r->c0) + ":" + std::to_string(r->r1) + "," +
           std::to_string(r->c1);
  }
};

TEST_F(Resolve, RowsColumnsAndErrors) {
  // The table covers rows 1 to 9; without the header (1) and totals (9) the data is 2 to 8. Items
  // combine only into one unbroken block: headers with data give 1 to 8, but headers with totals
  // would leave a gap and give #REF!. A column range written backwards is put in order, and column
  // names ignore case.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "2,1:8,3"},
      {"[#Data]", "2,1:8,3"},
      {"[#All]", "1,1:9,3"},
      {"[#Headers]", "1,1:1,3"},
      {"[#Totals]", "9,1:9,3"},
      {"[[#Data],[#Totals]]", "2,1:9,3"},
      {"[[#Headers],[#Data]]", "1,1:8,3"},
      {"[[#Headers],[#Data],[#Totals]]", "1,1:9,3"},
      {"[[#Headers],[#Totals]]", "#REF!"},
      {"[Amount]", "2,3:8,3"},
      {"[amount]", "2,3:8,3"},
      {"[[Amount]:[Region]]", "2,1:8,3"},
      {"[Nope]", "#REF!"},
      {"[[Qty]:[Nope]]", "#REF!"},
      {"[@Amount]", "4,3:4,3"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(resolve(text), want) << text;
  // A row reference from outside the data rows gives #VALUE!, unlike an unknown column, which
  // gives #REF!. Only the sheet and the row of the position count.
  EXPECT_EQ(resolve("[@Amount]", {SheetId{1}, 1, 1}), "#VALUE!");  // header row
  EXPECT_EQ(resolve("[@Amount]", {SheetId{1}, 9, 1}), "#VALUE!");  // totals row
  EXPECT_EQ(resolve("[@Amount]", {SheetId{2}, 4, 1}), "#VALUE!");  // another sheet
  EXPECT_EQ(resolve("[@Amount]", {SheetId{1}, 4, 200}), "4,3:4,3");  // column not examined
}

TEST_F(Resolve, TablesWithoutDataHeaderOrTotals) {
  // With top and bottom both 1 and a header present, no data row is left. Anything that needs data
  // fails with #REF!, even combined with headers, while the header row alone still resolves.
  sales.bottom = 1;  // header row only: rows 2..2
  sales.totals_row = false;
  EXPECT_EQ(resolve("[]"), "#REF!");
  EXPECT_EQ(resolve("[#Headers]"), "1,1:1,3");
  EXPECT_EQ(resolve("[[#Headers],[#Data]]"), "#REF!");
  EXPECT_EQ(resolve("[#Totals]"), "#REF!");
  EXPECT_EQ(resolve("[@Qty]", {SheetId{1}, 1, 1}), "#VALUE!");

  TableDef bare{"T", {"A"}, SheetId{0}, 0, 0, 0, 0, true, false};  // one header cell at A1
  auto r = bare.resolve(*StructRef::parse("T", "[]", 0), {SheetId{0}, 0, 0});
  EXPECT_EQ(r, std::unexpected(ErrorKind::Ref));
  // Without a header the data starts at the table's own top row, so r0 is 0 and not 1, and asking
  // for the headers is an error.
  TableDef no_header{"T", {"A"}, SheetId{0}, 0, 0, 3, 0, false, false};
  EXPECT_EQ(no_header.resolve(*StructRef::parse("T", "[#Headers]", 0), {}), std::unexpected(ErrorKind::Ref));
  EXPECT_EQ(no_header.resolve(*StructRef::parse("T", "[]", 0), {})->r0, 0u);
}

TEST(Structured, FindingTables) {
  // The first and third names differ only in case, so a lookup has two candidates and must return
  // the earlier one. The second starts with a capital Greek sigma in UTF-8.
  const std::vector<TableDef> tables = {
      {"Sales", {"A"}, SheetId{0}, 0, 0, 5, 0, true, false},
      {"\xCE\xA3UMS", {"A"}, SheetId{1}, 2, 2, 4, 4, true, false},
      {"SALES", {"A"}, SheetId{1}, 0, 0, 5, 0, true, false},
  };
  EXPECT_EQ(structured::find_table(tables, "sales"), &tables[0]);
  // Searches with the small sigma, which matches only if case folding reaches beyond ASCII.
  EXPECT_EQ(structured::find_table(tables, "\xCF\x83ums"), &tables[1]);
  EXPECT_EQ(structured::find_table(tables, "Other"), nullptr);
  EXPECT_TRUE(structured::same("Amount", "AMOUNT"));

  // With no table name, the reference belongs to the table that contains the asking cell. Table 1
  // covers rows 2 to 4 and columns 2 to 4 on sheet 1, so row 3, column 4 is inside, row 5 is just
  // below, and the same cell on sheet 0 does not count.
  const StructRef own = *StructRef::parse(std::nullopt, "[@A]", 0);
  EXPECT_TRUE(tables[1].is_referenced_by(own, {SheetId{1}, 3, 4}));
  EXPECT_FALSE(tables[1].is_referenced_by(own, {SheetId{1}, 5, 4}));
  EXPECT_FALSE(tables[1].is_referenced_by(own, {SheetId{0}, 3, 4}));
  // A named reference is matched by name, ignoring case, and the asking cell plays no part, even
  // on another sheet.
  EXPECT_TRUE(tables[0].is_referenced_by(StructRef::column("SALES", "A"), {SheetId{9}, 0, 0}));
  EXPECT_EQ(tables[0].column_index("a"), 0u);
}

}  // namespace
}  // namespace engine_formula

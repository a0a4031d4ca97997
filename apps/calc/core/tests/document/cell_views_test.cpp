// The document's cell views: values, formats and markers, narrow numbers
// and spills.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc_basics.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;
using testing::style_code;

using engine_formula::CellCoord;
using engine_formula::NameScope;

// Feeds typed text and number format codes into small documents, then reads single cells back as
// views to check what an editor and a grid would be given. A view is read anew after each change
// that matters, because the one already held is a copy of an earlier state. Each case in a test
// has a cell of its own, mostly one per row, so earlier inputs do not disturb later checks. The
// first test covers editor text, display, kinds, links, colours and fills, the second the rounding
// of editor text, and the third column width and array results.
TEST(CellView, ValuesFormatsAndMarkers) {
  CalcDocument doc;
  EXPECT_EQ(json(doc.cell_view(at(0, 0, 0))), R"({"row":0,"col":0,"input":"","display":"","kind":"empty","style":0})");
  EXPECT_EQ(json(doc.cell_view(at(9, 4, 4))), R"({"row":4,"col":4,"input":"","display":"","kind":"empty","style":0})");

  input(doc, at(0, 1, 0), "0.5");
  CellView v = doc.cell_view(at(0, 1, 0));
  EXPECT_EQ(v.input, "0.5");
  EXPECT_EQ(v.display, "0.5");
  EXPECT_EQ(v.kind, CellKind::Number);
  // A percent format changes the editor text as well as the display: the stored 0.5 is now offered
  // for editing as "50%".
  style_code(doc, at(0, 1, 0), "0%");
  v = doc.cell_view(at(0, 1, 0));
  EXPECT_EQ(v.input, "50%");
  EXPECT_EQ(v.display, "50%");
  EXPECT_NE(v.style, 0u);

  // 45000 is a date serial, so under a date format the editor offers the date and not the serial.
  input(doc, at(0, 2, 0), "45000");
  style_code(doc, at(0, 2, 0), "m/d/yyyy");
  EXPECT_EQ(doc.cell_view(at(0, 2, 0)).input, "3/15/2023");

  // A formula keeps its source as editor text whatever the format; the format acts on the result
  // alone, 0.25 shown as 25%.
  input(doc, at(0, 3, 0), "=1/4");
  style_code(doc, at(0, 3, 0), "0%");
  v = doc.cell_view(at(0, 3, 0));
  EXPECT_EQ(v.input, "=1/4");
  EXPECT_EQ(v.display, "25%");

  input(doc, at(0, 4, 0), "hello");
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).kind, CellKind::Text);
  input(doc, at(0, 5, 0), "TRUE");
  EXPECT_EQ(doc.cell_view(at(0, 5, 0)).kind, CellKind::Bool);
  input(doc, at(0, 6, 0), "=1/0");
  v = doc.cell_view(at(0, 6, 0));
  EXPECT_EQ(v.kind, CellKind::Error);
  EXPECT_EQ(v.display, "#DIV/0!");

  // The function name matches in lower case too, but the bare name in the next case is no call and
  // gives no link.
  input(doc, at(0, 7, 0), "=hyperlink(\"http://x\")");
  EXPECT_TRUE(doc.cell_view(at(0, 7, 0)).link);
  input(doc, at(0, 8, 0), "=HYPERLINK");
  EXPECT_FALSE(doc.cell_view(at(0, 8, 0)).link);
  input(doc, at(0, 9, 0), "'=HYPERLINK(\"x\")");  // a text, not a formula
  EXPECT_FALSE(doc.cell_view(at(0, 9, 0)).link);

  // With two sections a negative number takes the second, which prints 3 in red without a sign of
  // its own; below, a single section serves the positive 3 in blue.
  input(doc, at(0, 10, 0), "-3");
  style_code(doc, at(0, 10, 0), "[Blue]0;[Red]0");
  v = doc.cell_view(at(0, 10, 0));
  EXPECT_EQ(v.color, std::optional<std::string>("#FF0000"));
  style_code(doc, at(0, 10, 0), "[Blue]0");
  input(doc, at(0, 10, 0), "3");
  EXPECT_EQ(doc.cell_view(at(0, 10, 0)).color, std::optional<std::string>("#0000FF"));

  // The character after the star is not part of the display. The view gives it apart, with the
  // offset 1, just behind the "7", where the repeats belong.
  input(doc, at(0, 11, 0), "7");
  style_code(doc, at(0, 11, 0), "0*-");
  v = doc.cell_view(at(0, 11, 0));
  EXPECT_EQ(v.fill_char, std::optional<std::string>("-"));
  EXPECT_EQ(v.fill_at, std::optional<std::uint32_t>(1));
  EXPECT_EQ(v.display, "7");
}

// A number constant's editor text is the number as it would be typed: at
// most 15 significant digits, whatever its format; the display and the
// stored number are the format's and the typed one's.
TEST(CellView, NumbersEditAsTyped) {
  struct Case {
    const char* typed;
    const char* code;  // nullptr: General
    const char* edit;
    const char* display;
  };
  // Rounding to 15 digits turns 15803.869999999997 into 15803.8700000000, edited as 15803.87. In
  // 123456789012345678 the last three digits become zeros after rounding up to ...346, and the
  // editor text never switches to an exponent, though the display does.
  const Case cases[] = {
      {"15803.869999999997", nullptr, "15803.87", "15803.87"},
      {"15803.869999999997", "0.00", "15803.87", "15803.87"},
      {"0.30000000000000004", nullptr, "0.3", "0.3"},
      {"-1.0000000000000002", nullptr, "-1", "-1"},
      {"123456789012345678", nullptr, "123456789012346000", "1.23457E+17"},
      {"123456789012345", nullptr, "123456789012345", "1.23457E+14"},
      {"100000000000000000000", nullptr, "100000000000000000000", "1E+20"},
      {"0.000123456789012345", nullptr, "0.000123456789012345", "0.000123457"},
      {"0.1", nullptr, "0.1", "0.1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    CalcDocument doc;
    input(doc, at(0, 0, 0), k.typed);
    if (k.code) style_code(doc, at(0, 0, 0), k.code);
    const CellView v = doc.cell_view(at(0, 0, 0));
    EXPECT_EQ(v.input, k.edit);
    EXPECT_EQ(v.display, k.display);
    // The stored number keeps every digit it was given.
    EXPECT_EQ(*doc.workbook.value(at(0, 0, 0)).if_number(), std::stod(k.typed));
  }
}

TEST(CellView, NarrowNumbersAndSpills) {
  CalcDocument doc;
  // Fifteen characters do not fit the default column. The view flags this in narrow and still
  // carries the full text.
  input(doc, at(0, 0, 0), "123456789012.25");
  style_code(doc, at(0, 0, 0), "0.00");
  CellView v = doc.cell_view(at(0, 0, 0));
  EXPECT_TRUE(v.narrow);
  EXPECT_EQ(v.display, "123456789012.25");
  // The merge spans columns 0 to 3 of row 0, and the width of all four now counts for the number.
  ASSERT_TRUE(doc.workbook.merge_cells(RangeRef(SheetId{0}, 0, 0, 0, 3)));
  EXPECT_FALSE(doc.cell_view(at(0, 0, 0)).narrow);
  input(doc, at(0, 1, 0), "12");
  EXPECT_FALSE(doc.cell_view(at(0, 1, 0)).narrow);

  // Four rows and two columns from (2,3) end at (5,4), which holds the eighth value. The origin
  // reports the whole rectangle in spill; a covered cell has no editor text and points back to the
  // origin through spilled.
  input(doc, at(0, 2, 3), "=SEQUENCE(4,2)");
  v = doc.cell_view(at(0, 2, 3));
  ASSERT_TRUE(v.spill);
  EXPECT_EQ(*v.spill, (CellRect{2, 3, 5, 4}));
  EXPECT_FALSE(v.spilled);
  v = doc.cell_view(at(0, 5, 4));
  EXPECT_EQ(v.spilled, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}}));
  EXPECT_FALSE(v.spill);
  EXPECT_EQ(v.input, "");
  EXPECT_EQ(v.display, "8");

  // A spill reaching the grid's corner is clamped to it.
  input(doc, at(0, 1048574, 16382), "=SEQUENCE(2,2)");
  // Two rows from 1048574 and two columns from 16382 end at 1048575 and 16383, the grid's last row
  // and column.
  v = doc.cell_view(at(0, 1048574, 16382));
  ASSERT_TRUE(v.spill);
  EXPECT_EQ(*v.spill, (CellRect{1048574, 16382, 1048575, 16383}));
}

}  // namespace
}  // namespace calc_core

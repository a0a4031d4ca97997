// The document record: errors and their texts, rectangle and sheet checks
// and the formula list. Cell views, changed cells, cycle texts, sheet
// patches and region formats are in the units beside it (cell_views_test,
// cell_lookups_test, changed_cells_test, sheet_patches_test, region_cf_test).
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
using testing::add_sheet;

using engine_formula::CellCoord;
using engine_formula::NameScope;

// A model error converts to CalcError with its text passed through unchanged and its kind set to
// Model. The other kinds build their text from a fixed phrase plus the id or detail they were
// given.
TEST(CalcError, DisplayTexts) {
  const std::pair<CalcError, const char*> cases[] = {
      {CalcError::unknown_sheet(SheetId{5}), "unknown sheet 5"},
      {CalcError::invalid_range(), "invalid range"},
      {CalcError::too_large(), "range has more than 4194304 cells"},
      {CalcError::read_xlsx("bad zip"), "cannot read xlsx: bad zip"},
      {CalcError::write_xlsx("disk full"), "cannot write xlsx: disk full"},
      {CalcError::no_names(), "no names to create from the selection"},
      {CalcError::goal_seek("the set cell must contain a formula"),
       "goal seek: the set cell must contain a formula"},
      {CalcError(model_sheet::Error::out_of_range()), "cell coordinate out of range"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
  const model_sheet::Error model = model_sheet::Error::unknown_style(9);
  EXPECT_EQ(CalcError(model).to_string(), model.to_string());
  EXPECT_EQ(CalcError(model).kind(), CalcError::Kind::Model);
}

TEST(CalcDocument, RangeAndSheetChecks) {
  CalcDocument doc;
  // A new document already holds sheet 0, so this sheet gets id 1. After its removal the id must
  // read as unknown, just like one that was never given out.
  const SheetId gone = add_sheet(doc, "Gone");
  ASSERT_TRUE(doc.workbook.remove_sheet(gone));
  struct Case {
    std::uint32_t sheet, r0, c0, r1, c1;
    const char* expect;  // "ok" or the error text
  };
  // Both corners are inclusive and zero-based. Rows 0 to 1048575 by columns 0 to 3 give 1048576 *
  // 4 = 4194304 cells, exactly the limit, while a fifth column exceeds it. The sheet is checked
  // before the corners: sheet 7 with reversed corners still reports the unknown sheet. Row
  // 4294967295 is the largest 32-bit value, where adding one would wrap to 0, so it must fail as
  // out of bounds and not pass as a small range.
  const Case cases[] = {
      {0, 0, 0, 0, 0, "ok"},
      {0, 0, 0, 1048575, 3, "ok"},
      {0, 0, 0, 1048575, 4, "range has more than 4194304 cells"},
      {0, 0, 0, 0, 16384, "invalid range"},
      {0, 0, 0, 1048576, 0, "invalid range"},
      {0, 0, 0, 0, 16383, "ok"},
      {0, 2, 0, 1, 0, "invalid range"},
      {0, 0, 2, 0, 1, "invalid range"},
      {7, 0, 0, 0, 0, "unknown sheet 7"},
      {7, 5, 5, 1, 1, "unknown sheet 7"},
      {gone.id, 0, 0, 0, 0, "unknown sheet 1"},
      {0, 4294967295u, 0, 4294967295u, 0, "invalid range"},
  };
  for (const Case& c : cases) {
    auto r = doc.range(SheetId{c.sheet}, c.r0, c.c0, c.r1, c.c1);
    // The error is read only when the result holds no range, so one text comparison covers both
    // outcomes.
    EXPECT_EQ(r ? std::string("ok") : r.error().to_string(), c.expect) << c.sheet << " " << c.r1 << " " << c.c1;
    if (r) {
      EXPECT_EQ(*r, RangeRef(SheetId{c.sheet}, c.r0, c.c0, c.r1, c.c1));
    }
  }
  EXPECT_TRUE(doc.sheet(SheetId{0}));
  EXPECT_EQ(doc.sheet(gone).error().to_string(), "unknown sheet 1");
  EXPECT_EQ(doc.sheet(SheetId{99}).error().to_string(), "unknown sheet 99");
}

TEST(CalcDocument, FormulasListsEveryFormulaCell) {
  CalcDocument doc;
  EXPECT_TRUE(doc.formulas().empty());
  const SheetId s2 = add_sheet(doc, "Two");
  input(doc, at(0, 0, 0), "=1+1");
  input(doc, at(0, 1, 0), "5");
  input(doc, at(s2.id, 3, 2), "=A1*2");
  // Formatting comes after the input and must leave the formula in place. The list then carries
  // the interned style's id, which differs from the 0 of an unformatted cell.
  style_code(doc, at(s2.id, 3, 2), "0.00");
  auto list = doc.formulas();
  // The constant 5 is not listed. The size is asserted because the indexing below would otherwise
  // run past the end.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].cell, at(0, 0, 0));
  EXPECT_EQ(list[0].text, "=1+1");
  EXPECT_EQ(list[0].style, 0u);
  EXPECT_EQ(list[1].cell, at(s2.id, 3, 2));
  EXPECT_EQ(list[1].text, "=A1*2");
  EXPECT_NE(list[1].style, 0u);
  // Values are keyed by cell and cover the same two formula cells, with =1+1 already calculated to
  // 2.
  const FormulaValues values = doc.formula_values();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.at(at(0, 0, 0)), engine_formula::Value::number(2));
}

}  // namespace
}  // namespace calc_core

// Every model error's text and wire code, engine errors passed on unchanged,
// and the dimension text.
#include "model_sheet/workbook/error.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace model_sheet {
namespace {

using K = Error::Kind;

// Each row pairs an error, built by the factory that fits its payload, with the exact text and
// code it must give. Positions held from zero print from one: CellRect{0, 2, 4, 3} reads
// R1C3:R5C4. Rows built from an EngineError check that the wrapper hands on the engine's own
// wording and code.
TEST(Error, TextsAndCodes) {
  struct Case {
    Error e;
    const char* text;
    const char* code;
  } cases[] = {
      {Error::unknown_sheet(SheetId{5}), "unknown sheet SheetId(5)", "unknown_sheet"},
      {Error::of(K::InvalidRange), "invalid range", "invalid_range"},
      {Error::of(K::RangeTooLarge), "range has more than 4194304 cells", "range_too_large"},
      {Error::unknown_style(12), "unknown style StyleId(12)", "unknown_style"},
      {Error::invalid_dimension(2.0), "invalid width/height 2", "invalid_dimension"},
      {Error::invalid_dimension(-0.5), "invalid width/height -0.5", "invalid_dimension"},
      {Error::of(K::LastVisibleSheet), "a workbook needs at least one visible sheet",
       "last_visible_sheet"},
      {Error::of(K::InvalidMerge), "invalid merge range", "invalid_merge"},
      {Error::of(K::MergeOverlap), "merge range overlaps an existing merged range",
       "merge_overlap"},
      {Error::with_detail(K::InvalidView, "zoom 9"), "invalid sheet view: zoom 9", "invalid_view"},
      {Error::with_detail(K::InvalidSnapshot, "x"), "invalid snapshot: x", "invalid_snapshot"},
      {Error::of(K::CannotSortMerged), "cannot sort a range containing merged cells",
       "cannot_sort_merged"},
      {Error::of(K::NoAutoFilter), "the sheet has no AutoFilter", "no_auto_filter"},
      {Error::with_detail(K::InvalidRule, "x"), "invalid rule: x", "invalid_rule"},
      {Error::with_id(K::UnknownRule, 4), "unknown rule 4", "unknown_rule"},
      {Error::with_detail(K::InvalidChart, "x"), "invalid chart: x", "invalid_chart"},
      {Error::with_id(K::UnknownChart, 4), "unknown chart 4", "unknown_chart"},
      {Error::with_detail(K::InvalidAnnotation, "x"), "invalid annotation: x",
       "invalid_annotation"},
      {Error::of(K::PivotCellEdit), "cannot change this part of a pivot table", "pivot_cell"},
      {Error::with_id(K::UnknownPivot, 4), "unknown pivot table 4", "unknown_pivot"},
      {Error::with_detail(K::InvalidPivot, "x"), "invalid pivot table: x", "invalid_pivot"},
      {Error::pivot_overlap(CellRect{0, 2, 4, 3}),
       "a pivot table cannot overwrite the cells R1C3:R5C4", "pivot_overlap"},
      {Error::with_detail(K::InvalidTable, "x"), "invalid table: x", "invalid_table"},
      {Error::with_id(K::UnknownTable, 4), "unknown table 4", "unknown_table"},
      {Error::with_detail(K::InvalidSlicer, "x"), "invalid slicer: x", "invalid_slicer"},
      {Error::of(K::ShiftMerged), "We can't do that to a merged cell.", "shift_merged"},
      {Error::of(K::ShiftTable),
       "This operation is not allowed. The operation is attempting to shift cells in a table or "
       "filtered range on your worksheet.",
       "shift_table"},
      {Error::of(K::SheetProtected),
       "The cell or chart you're trying to change is on a protected sheet. To make a change, "
       "unprotect the sheet. You might be requested to enter a password.",
       "sheet_protected"},
      {Error::of(K::WorkbookProtected), "The workbook is protected and cannot be changed.",
       "workbook_protected"},
      {Error::of(K::WrongPassword),
       "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be "
       "sure to use the correct capitalization.",
       "wrong_password"},
      {Error::of(K::SpillPart), "You can't change part of an array.", "spill_part"},
      {Error::out_of_range(), "cell coordinate out of range", "invalid_coord"},
      {Error(EngineError{EngineError::LastSheet{}}), "a workbook needs at least one sheet",
       "last_sheet"},
      {Error(EngineError{EngineError::UnknownName{"x"}}), "unknown name `x`", "unknown_name"},
      {Error(EngineError{EngineError::UnknownSheet{SheetId{2}}}), "unknown sheet SheetId(2)",
       "unknown_sheet"},
  };
  // EXPECT rather than ASSERT lets one wrong row leave the others checked. The text is printed
  // with a code mismatch because rows can share a code, as the two unknown_sheet rows do.
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.to_string(), c.text);
    EXPECT_EQ(c.e.code(), c.code) << c.text;
  }
}

// Dimension text has no exponent and no trailing ".0": 2.0 reads "2", 1e21 is written out in 22
// digits and 1e-7 as 0.0000001. The values that are not finite have fixed spellings, "NaN" with
// its capitals included.
TEST(Error, DimensionText) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* text;
  } cases[] = {{2.0, "2"},          {-1, "-1"},     {0.1, "0.1"},    {1e21, "1000000000000000000000"},
               {1e-7, "0.0000001"}, {inf, "inf"},   {-inf, "-inf"},
               {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const Case& c : cases) EXPECT_EQ(errors::dimension_text(c.v), c.text);
}

// Every finite double reads as the shortest fixed text that gives it back:
// random bit patterns, random magnitudes either side of where the text
// changes its making (1e-4 and 1e16) and the neighbours of those limits.
TEST(Error, DimensionTextIsTheShortestFixedForm) {
  // The reference text: to_chars without a precision gives the shortest digits that read back as
  // the same double, and the fixed format rules out an exponent.
  auto fixed = [](double v) {
    // 400 characters hold any finite double in fixed form. The largest has 309 digits before the
    // point, and the smallest need about 324 after it, plus a sign and "0.".
    std::array<char, 400> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
  };
  std::vector<double> values;
  // 9007199254740992 is 2^53, where the gap between neighbouring doubles grows from 1 to 2.
  for (double limit : {1e-4, 1e16, 0.1, 1.0, 9007199254740992.0}) {
    double below = limit, above = limit;
    for (int i = 0; i < 4; ++i) {
      // nextafter moves by one representable value, so four steps each way, with both signs, give
      // 16 values per limit and 80 in all.
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
      values.insert(values.end(), {below, above, -below, -above});
    }
  }
  std::mt19937_64 rng(16);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = rng();
    double v = 0;
    // Copying the bytes reads the bits as a double without breaking the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    // About one pattern in 2048 has all exponent bits set and is an infinity or a NaN. These are
    // dropped, since the shortest-form rule covers finite values and DimensionText has the rest.
    if (std::isfinite(v)) values.push_back(v);
    // Shifting out 11 of 64 bits leaves 53, which a double holds exactly, so the quotient lies in
    // [0, 1) without rounding.
    const double mantissa = static_cast<double>(rng() >> 11) / 9007199254740992.0;
    // Random bit patterns are mostly huge or tiny. Scaling by 2^-30 to 2^49 adds values of
    // everyday size, up to about 5.6e14, with alternating signs.
    values.push_back(std::ldexp(mantissa, static_cast<int>(rng() % 80) - 30) * (i % 2 ? -1 : 1));
  }
  int differing = 0;
  for (double v : values) {
    // The counter rises on every mismatch, because && reaches it whenever the texts differ, but
    // only the first five are printed. A broad failure therefore stays readable while the final
    // check still reports the full count.
    if (errors::dimension_text(v) != fixed(v) && ++differing <= 5) ADD_FAILURE() << fixed(v);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace model_sheet

// The filter menus' queries: value lists (merging by lower-cased text, the
// sort order, the blank entry last, dates, rows the other columns hide) and
// the distinct colours along a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using sortfilter::Filter;
constexpr SheetId S0{0};

std::string listed(const std::expected<std::vector<FilterValue>, Error>& r) {
  if (!r) return std::string(r.error().code());
  std::string out;
  for (const FilterValue& v : *r) out += *cj::write(v);
  return out;
}

void put(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view input) {
  ASSERT_TRUE(wb.set_input(CellCoord{S0, row, col}, input).has_value()) << input;
}

TEST(FilterValues, MergedSortedBlankLast) {
  Workbook wb;
  EXPECT_EQ(listed(wb.filter_values(S0, 0)), "no_auto_filter");
  const char* column_a[] = {"h", "Apple", "APPLE", "apple", "10", "9", "b", "A", "TRUE", "FALSE", "=NA()",
                            "", "=\"\"", "45296.75", "45296.25"};
  for (std::uint32_t r = 0; r < std::size(column_a); ++r)
    if (*column_a[r]) {
      put(wb, r, 0, column_a[r]);
    }
  CellStyle iso, us;
  iso.number_format = "yyyy-mm-dd";
  us.number_format = "m/d/yyyy";
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 13, 0}, wb.intern_style(iso)).has_value());
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 14, 0}, wb.intern_style(us)).has_value());
  put(wb, 20, 1, "below the filter");
  AutoFilter af;
  af.r1 = 16;
  af.c0 = 0;
  af.c1 = 1;
  ASSERT_TRUE(wb.set_auto_filter(S0, af).has_value());
  EXPECT_EQ(listed(wb.filter_values(S0, 2)), "invalid_range");
  EXPECT_EQ(listed(wb.filter_values(S0, 0)),
            R"({"display":"9","count":1}{"display":"10","count":1})"
            R"({"display":"1/5/2024","count":1,"date":[2024,1,5]}{"display":"2024-01-05","count":1,"date":[2024,1,5]})"
            R"({"display":"A","count":1}{"display":"Apple","count":3}{"display":"b","count":1})"
            R"({"display":"FALSE","count":1}{"display":"TRUE","count":1}{"display":"#N/A","count":1})"
            R"({"display":"","count":4})");

  // Another column's filter hides rows from the list; the column's own
  // filter does not.
  put(wb, 1, 1, "x");
  put(wb, 2, 1, "x");
  put(wb, 4, 1, "x");
  ASSERT_TRUE(wb.set_filter_column(S0, 1, Filter::Values{{"x"}}).has_value());
  ASSERT_TRUE(wb.set_filter_column(S0, 0, Filter::Values{{"zzz"}}).has_value());
  EXPECT_EQ(listed(wb.filter_values(S0, 0)), R"({"display":"10","count":1}{"display":"Apple","count":2})");
  EXPECT_EQ(listed(wb.table_filter_values(S0, 1, 0)), "unknown_table");
}

TEST(LineColors, DistinctFillsFontsAndIconsInFirstOrder) {
  Workbook wb;
  const auto red = core_model::Color::rgb(0xFF, 0, 0);
  CellStyle red_fill, theme_fill, red_font;
  red_fill.fill = Fill::solid(red);
  // Accent 2 resolves to ED7D31 under the default scheme: the RGB fill
  // ED7D31 after it is the same colour and is not listed again.
  theme_fill.fill = Fill::solid(core_model::Color::theme(core_model::ThemeColorSlot::Accent2));
  red_font.font.color = red;
  CellStyle same_red_by_rgb;
  same_red_by_rgb.fill = Fill::solid(core_model::Color::rgb(0xED, 0x7D, 0x31));
  const StyleId ids[] = {wb.intern_style(red_fill), 0, wb.intern_style(red_fill), wb.intern_style(theme_fill),
                         wb.intern_style(same_red_by_rgb), wb.intern_style(red_font)};
  for (std::uint32_t r = 0; r < std::size(ids); ++r) {
    put(wb, r, 0, "v");
    if (ids[r]) {
      ASSERT_TRUE(wb.set_style(CellCoord{S0, r, 0}, ids[r]).has_value());
    }
  }
  const LineColors down = wb.line_colors(RangeRef(S0, 0, 0, 100, 3), 0, false);
  ASSERT_EQ(down.fills.size(), 3u);
  EXPECT_EQ(down.fills[0], red);
  EXPECT_FALSE(down.fills[1].has_value());
  EXPECT_EQ(down.fills[2], core_model::Color::theme(core_model::ThemeColorSlot::Accent2));
  ASSERT_EQ(down.fonts.size(), 2u);
  EXPECT_FALSE(down.fonts[0].has_value());
  EXPECT_EQ(down.fonts[1], red);
  EXPECT_TRUE(down.icons.empty());
  // Along a row starting right of the last used column: nothing.
  const LineColors across = wb.line_colors(RangeRef(S0, 0, 3, 0, 9), 0, true);
  EXPECT_TRUE(across.fills.empty() && across.fonts.empty() && across.icons.empty());
}

}  // namespace
}  // namespace model_sheet

// Records written into a sheet and sheets written out as CSV: dates with
// their style, blanks, what a sheet cannot hold, the shape of an export,
// and the round trip that splitting an export gives back each display text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine_formula/engine/input.h"
#include "model_sheet/textio/textio.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::CellCoord;
using engine_formula::Value;
using textio::CsvOptions;
using textio::Delimited;
using textio::TextImportOptions;

TextImportOptions comma_options() {
  TextImportOptions o;
  o.split = Delimited{.comma = true};
  return o;
}

SheetId first(const Workbook& wb) { return wb.sheets().front().first; }

TEST(ImportRecords, DatesBlanksAndText) {
  Workbook wb;
  const SheetId s = first(wb);
  ASSERT_TRUE(wb.set_input({s, 0, 1}, "old"));
  TextImportOptions o = comma_options();
  o.formats = {textio::column_format::Date{textio::DateOrder::Dmy}};
  const std::string text = "31.12.2020,,=SUM(1),1e400,007\n";
  const textio::Records records = textio::split_records(text, o);
  std::vector<CellCoord> cells;
  wb.begin_batch();
  auto report = wb.import_records(s, 0, 0, records, o, &cells);
  wb.end_batch();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->written, 5u);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[1], (CellCoord{s, 0, 1}));  // the cleared cell is listed
  EXPECT_EQ(wb.value({s, 0, 0}), Value::number(44196));
  EXPECT_EQ(wb.style({s, 0, 0}).number_format, std::optional<std::string>("m/d/yyyy"));
  EXPECT_TRUE(wb.value({s, 0, 1}).is_empty());
  EXPECT_EQ(wb.value({s, 0, 2}), Value::from_text("=SUM(1)"));  // never a formula
  EXPECT_FALSE(wb.value({s, 0, 3}).if_number() && std::isinf(*wb.value({s, 0, 3}).if_number()));
  EXPECT_EQ(wb.value({s, 0, 4}), Value::number(7));
}

TEST(ImportRecords, NoFieldsStillInternsTheDateStyle) {
  Workbook wb;
  const std::size_t before = wb.styles.len();
  const textio::Records none = textio::split_records("", comma_options());
  auto report = wb.import_records(first(wb), 0, 0, none, comma_options());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->written, 0u);
  EXPECT_EQ(wb.styles.len(), before + 1);
}

// Past the last row or column the records are left out and counted, not
// the import failed; a field longer than a cell holds is cut.
TEST(ImportRecords, WhatTheSheetCannotHoldIsLeftOut) {
  Workbook wb;
  const SheetId s = first(wb);
  std::string text = "a,b,c\nd\ne\n";
  const textio::Records records = textio::split_records(text, comma_options());
  auto report = wb.import_records(s, engine_formula::LAST_ROW - 1, engine_formula::LAST_COL - 1, records,
                                  comma_options());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->rows_left_out, 1u);
  EXPECT_EQ(report->cols_left_out, 1u);
  EXPECT_EQ(report->written, 3u);
  EXPECT_EQ(wb.value({s, engine_formula::LAST_ROW, engine_formula::LAST_COL - 1}), Value::from_text("d"));

  const std::string bomb = "\"" + std::string(40'000, 'x');
  const textio::Records big = textio::split_records(bomb, comma_options());
  report = wb.import_records(s, 0, 0, big, comma_options());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->fields_cut, 1u);
  EXPECT_EQ(wb.display_text({s, 0, 0}).size(), textio::kMaxFieldChars);
}

// What typing `text` into a cell stores: the input and the number format the
// cell gains, as the cell editor enters them.
void type_into(Workbook& wb, const CellCoord& at, std::string_view text) {
  const auto typed = engine_formula::engine::typed_constant(text, wb.style(at).number_format);
  ASSERT_TRUE(wb.set_input(at, typed.input));
  if (!typed.number_format) return;
  CellStyle formatted = wb.style(at);
  formatted.number_format = std::string(*typed.number_format);
  ASSERT_TRUE(wb.set_style(at, wb.intern_style(formatted)));
}

void text_format(Workbook& wb, const CellCoord& at) {
  CellStyle text_style;
  text_style.number_format = "@";
  ASSERT_TRUE(wb.set_style(at, wb.intern_style(text_style)));
}

// Imported cells are what typing the same texts gives, value and style, in a
// General cell (column A) and a text-formatted one (column B): the plain
// numbers (which skip the typed-input rules), the grouped and scientific
// forms and the everyday forms, which gain the format typing gives them.
TEST(ImportRecords, CellsAreWhatTypingTheTextsGives) {
  const char* texts[] = {"0", "-0", "7", "007", "-12", "1234.5", "0.45", "-4.5", "123456789012345",
                         "1234567890123456", "0.1000000000000001", "99999999999999.9", "5.", ".5", "1e3", "-",
                         "7%", "1/5/2024", "$5", "13:30", "\"1,234\"", "100 \xE2\x82\xAC", "2024-01-10 8:00", "v",
                         "\"1,234.5\"", "\"-1,234,567.25\"", "1.5E-7", "-2e-3", "(5%)", "(12)", "12 %", "+5"};
  Workbook typed, imported;
  const SheetId s = first(typed);
  std::string text;
  for (const char* t : texts) text += std::string(t) + "\n";
  const textio::Records records = textio::split_records(text, comma_options());
  for (std::uint32_t r = 0; r < std::size(texts); ++r) {
    text_format(typed, {s, r, 1});
    text_format(imported, {s, r, 1});
  }
  ASSERT_TRUE(imported.import_records(s, 0, 0, records, comma_options()));
  ASSERT_TRUE(imported.import_records(s, 0, 1, records, comma_options()));
  for (std::uint32_t r = 0; r < std::size(texts); ++r) {
    std::string_view field = texts[r];
    if (field.starts_with('"')) field = field.substr(1, field.size() - 2);
    for (std::uint32_t c = 0; c < 2; ++c) {
      type_into(typed, {s, r, c}, field);
      EXPECT_EQ(imported.value({s, r, c}), typed.value({s, r, c})) << texts[r] << " in column " << c;
      EXPECT_EQ(imported.style({s, r, c}), typed.style({s, r, c})) << texts[r] << " in column " << c;
    }
  }
  // The forms of the file "v, 7%, 1/5/2024, $5, 13:30" by name.
  const struct {
    std::uint32_t row;
    double value;
    const char* format;
  } shown[] = {{16, 0.07, "0%"}, {17, 45296, "m/d/yyyy"}, {19, 0.5625, "h:mm"}, {21, 100, "#,##0 \"\xE2\x82\xAC\""},
               {20, 1234, "#,##0"}, {14, 1000, "0.00E+00"}};
  for (const auto& c : shown) {
    EXPECT_EQ(imported.value({s, c.row, 0}), Value::number(c.value)) << texts[c.row];
    EXPECT_EQ(imported.style({s, c.row, 0}).number_format, std::optional<std::string>(c.format)) << texts[c.row];
  }
  EXPECT_EQ(imported.value({s, 18, 0}), Value::number(5));
  EXPECT_TRUE(imported.style({s, 18, 0}).number_format && imported.style({s, 18, 0}).number_format->starts_with("\"$\""));
  EXPECT_FALSE(imported.style({s, 2, 0}).number_format);
  EXPECT_EQ(imported.value({s, 0, 1}), Value::from_text("0"));
}

// Under the separators chosen for the file a number is what typing the same
// number written with "." and "," gives, value and format; a text-formatted
// cell (column B) keeps the field as the file has it.
TEST(ImportRecords, ChosenSeparatorsGiveWhatTypingTheNumberGives) {
  const struct {
    const char* field;
    char32_t decimal, thousands;
    const char* typed;
  } cases[] = {
      {"1.234,5", U',', U'.', "1,234.5"},   {"1,5e3", U',', U'.', "1.5e3"},
      {"5%", U',', U'.', "5%"},             {"12,5%", U',', U'.', "12.5%"},
      {"(1.234)", U',', U'.', "(1,234)"},   {"-1.000.000", U',', U'.', "-1,000,000"},
      {"1 234,5", U',', U' ', "1,234.5"},   {"1\xC2\xA0" "234", U',', U'\u00A0', "1,234"},
      {"1,234.5", U'.', U',', "1,234.5"},
  };
  Workbook typed, imported;
  const SheetId s = first(typed);
  for (std::uint32_t r = 0; r < std::size(cases); ++r) {
    TextImportOptions o;
    o.split = Delimited{.semicolon = true};
    o.decimal = cases[r].decimal;
    o.thousands = cases[r].thousands;
    const std::string text = std::string(cases[r].field) + "\n";
    const textio::Records records = textio::split_records(text, o);
    text_format(typed, {s, r, 1});
    text_format(imported, {s, r, 1});
    ASSERT_TRUE(imported.import_records(s, r, 0, records, o)) << cases[r].field;
    ASSERT_TRUE(imported.import_records(s, r, 1, records, o)) << cases[r].field;
    type_into(typed, {s, r, 0}, cases[r].typed);
    type_into(typed, {s, r, 1}, cases[r].field);
    for (std::uint32_t c = 0; c < 2; ++c) {
      EXPECT_EQ(imported.value({s, r, c}), typed.value({s, r, c})) << cases[r].field << " in column " << c;
      EXPECT_EQ(imported.style({s, r, c}), typed.style({s, r, c})) << cases[r].field << " in column " << c;
    }
  }
  EXPECT_EQ(imported.value({s, 0, 0}), Value::number(1234.5));
  EXPECT_EQ(imported.style({s, 0, 0}).number_format, std::optional<std::string>("#,##0.00"));
}

// A field lands in a cell as typing would enter it there: a text-formatted
// cell keeps it as text, a formatted cell keeps its own format and the rest
// of a cell's style stays.
TEST(ImportRecords, TargetCellStylesRuleAsWhenTyping) {
  Workbook wb;
  const SheetId s = first(wb);
  CellStyle text_style, fixed, bold;
  text_style.number_format = "@";
  fixed.number_format = "0.000";
  bold.font.bold = true;
  ASSERT_TRUE(wb.set_style({s, 0, 0}, wb.intern_style(text_style)));
  ASSERT_TRUE(wb.set_style({s, 0, 1}, wb.intern_style(fixed)));
  ASSERT_TRUE(wb.set_style({s, 0, 2}, wb.intern_style(bold)));
  const textio::Records records = textio::split_records("7%,7%,7%,7%\n", comma_options());
  ASSERT_TRUE(wb.import_records(s, 0, 0, records, comma_options()));
  EXPECT_EQ(wb.value({s, 0, 0}), Value::from_text("7%"));
  EXPECT_EQ(wb.style({s, 0, 1}).number_format, std::optional<std::string>("0.000"));
  EXPECT_EQ(wb.value({s, 0, 1}), Value::number(0.07));
  EXPECT_EQ(wb.style({s, 0, 2}).number_format, std::optional<std::string>("0%"));
  EXPECT_EQ(wb.style({s, 0, 2}).font.bold, std::optional<bool>(true));
  EXPECT_EQ(wb.style({s, 0, 3}).number_format, std::optional<std::string>("0%"));
}

// A field with spaces around it, imported into a text-formatted cell,
// keeps its spaces as typing it there does, whatever the split and the
// column's format; a General cell gets the trimmed number.
TEST(ImportRecords, SpacedFieldsInTextCellsKeepTheirSpaces) {
  const struct {
    const char* name;
    TextImportOptions options;
    const char* text;
    const char* field;  // the field as the file has it
  } cases[] = {
      {"delimited number", comma_options(), " 12 \n", " 12 "},
      {"delimited text", comma_options(), " ab \n", " ab "},
      {"quoted text", comma_options(), "\" ab \"\n", " ab "},
      {"delimited date", comma_options(), " 3/4/2024 \n", " 3/4/2024 "},
      {"fixed-width number", TextImportOptions{.split = textio::FixedWidth{{4}}}, " 12 x\n", " 12 "},
      {"fixed-width text", TextImportOptions{.split = textio::FixedWidth{{4}}}, " ab x\n", " ab "},
      {"date column", TextImportOptions{.split = textio::Delimited{.comma = true},
                                        .formats = {textio::column_format::Date{textio::DateOrder::Dmy}}},
       " 3/4/2024 \n", " 3/4/2024 "},
      {"text column", TextImportOptions{.split = textio::Delimited{.comma = true},
                                        .formats = {textio::column_format::Text{}}},
       " 12 \n", " 12 "},
  };
  for (const auto& c : cases) {
    Workbook typed, imported;
    const SheetId s = first(typed);
    text_format(typed, {s, 0, 0});
    text_format(imported, {s, 0, 0});
    const textio::Records records = textio::split_records(c.text, c.options);
    ASSERT_TRUE(imported.import_records(s, 0, 0, records, c.options)) << c.name;
    type_into(typed, {s, 0, 0}, c.field);
    EXPECT_EQ(imported.value({s, 0, 0}), typed.value({s, 0, 0})) << c.name;
    EXPECT_EQ(imported.value({s, 0, 0}), Value::from_text(c.field)) << c.name;
    EXPECT_EQ(imported.style({s, 0, 0}), typed.style({s, 0, 0})) << c.name;
  }
}

TEST(ToCsv, Shapes) {
  Workbook wb;
  const SheetId s = first(wb);
  const CsvOptions plain{U',', false, false};
  auto out = wb.to_csv(s, plain);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "");
  out = wb.to_csv(s, CsvOptions{U',', true, false});
  EXPECT_EQ(*out, "\xEF\xBB\xBF");
  ASSERT_TRUE(wb.set_input({s, 1, 2}, "v"));
  EXPECT_EQ(*wb.to_csv(s, plain), ",,\r\n,,v\r\n");
  ASSERT_TRUE(wb.set_input({s, 0, 0}, "'"));  // an empty text is not Empty
  EXPECT_EQ(*wb.to_csv(s, CsvOptions{U';', false, true}), "\"\";;\r\n;;\"v\"\r\n");
  ASSERT_TRUE(wb.set_input({s, 0, 1}, "=1/4"));
  CellStyle pct;
  pct.number_format = "0%";
  ASSERT_TRUE(wb.set_style({s, 0, 1}, wb.intern_style(pct)));
  EXPECT_EQ(*wb.to_csv(s, CsvOptions{U'\t', false, false}), "\t25%\t\r\n\t\tv\r\n");

  // The grid's far corner: a text too large is refused, not attempted.
  Workbook far;
  const SheetId f = first(far);
  ASSERT_TRUE(far.set_input({f, engine_formula::LAST_ROW, engine_formula::LAST_COL}, "x"));
  EXPECT_FALSE(far.to_csv(f, plain));
}

// A cell's own style, else its row's, else its column's: a line record
// without a style passes the cell on, a row's style of 0 that is present (a
// file's s="0") is the row's own. The export of whole rows and each cell's
// display text agree on it, as do the row's and the cell's styles.
TEST(ToCsv, StylesOfCellRowAndColumnInOrder) {
  Workbook wb;
  const SheetId s = first(wb);
  auto with_format = [&](const char* code) {
    CellStyle st;
    st.number_format = code;
    return wb.intern_style(st);
  };
  ColInfo wide, fixed;
  wide.width = 20;
  fixed.style = with_format("0.00");
  ASSERT_TRUE(wb.set_col_info(s, 0, wide));
  ASSERT_TRUE(wb.set_col_info(s, 1, fixed));
  RowInfo tall, plain, percent;
  tall.height = 30;
  plain.style = 0;
  percent.style = with_format("0%");
  ASSERT_TRUE(wb.set_row_info(s, 1, tall));
  ASSERT_TRUE(wb.set_row_info(s, 2, plain));
  ASSERT_TRUE(wb.set_row_info(s, 3, percent));
  const StyleId own = with_format("0.000");
  const char* want[4][3] = {{"0.5", "0.50", "0.500"},
                            {"0.5", "0.50", "0.500"},
                            {"0.5", "0.5", "0.500"},
                            {"50%", "50%", "0.500"}};
  std::string csv;
  for (std::uint32_t r = 0; r < 4; ++r) {
    for (std::uint32_t c = 0; c < 3; ++c) ASSERT_TRUE(wb.set_input({s, r, c}, "0.5"));
    ASSERT_TRUE(wb.set_style({s, r, 2}, own));
    csv += std::string(want[r][0]) + "," + want[r][1] + "," + want[r][2] + "\r\n";
  }
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      EXPECT_EQ(wb.display_text({s, r, c}), want[r][c]) << "row " << r << " column " << c;
  EXPECT_EQ(*wb.to_csv(s, CsvOptions{U',', false, false}), csv);
  // The export takes only its shortcuts from the row's styles (a General
  // number written as it is): the styles themselves are compared too.
  const SheetData& data = wb.sheet_data(s);
  const std::vector<std::optional<StyleId>> col_lines = data.col_line_styles(2);
  std::vector<StyleId> styles(3);
  for (std::uint32_t r = 0; r < 5; ++r) {
    data.row_styles(r, col_lines, styles);
    for (std::uint32_t c = 0; c < 3; ++c)
      EXPECT_EQ(styles[c], data.effective_style(r, c)) << "row " << r << " column " << c;
  }
}

// Splitting what to_csv wrote gives back every cell's display text.
TEST(ToCsv, SplittingTheExportGivesTheDisplayTexts) {
  std::mt19937 rng(11);
  const char* pieces[] = {"a", ",", "\"", " ", "\n", "\r\n", ";", "\t", "x y", "1.5", "=", "€"};
  for (int round = 0; round < 60; ++round) {
    Workbook wb;
    const SheetId s = first(wb);
    const std::uint32_t rows = 1 + rng() % 5, cols = 1 + rng() % 4;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) {
        if (rng() % 4 == 0) continue;
        std::string text;
        for (int k = rng() % 4; k > 0; --k) text += pieces[rng() % std::size(pieces)];
        if (rng() % 3 == 0) text = std::to_string(rng() % 1000) + "." + std::to_string(rng() % 10);
        ASSERT_TRUE(wb.set_content({s, r, c}, CellContent::constant(Value::from_text(text))) ||
                    true);
      }
    for (const char32_t sep : {U',', U';', U'\t'}) {
      const CsvOptions o{sep, false, rng() % 2 == 0};
      auto csv = wb.to_csv(s, o);
      ASSERT_TRUE(csv);
      TextImportOptions in;
      in.split = Delimited{.tab = sep == U'\t', .semicolon = sep == U';', .comma = sep == U','};
      const auto back = textio::split_records(*csv, in).lists();
      const auto used = wb.used_range(s);
      if (!used) {
        EXPECT_TRUE(back.empty());
        continue;
      }
      ASSERT_EQ(back.size(), used->last_row + 1u) << *csv;
      for (std::uint32_t r = 0; r <= used->last_row; ++r) {
        ASSERT_EQ(back[r].size(), used->last_col + 1u) << *csv;
        for (std::uint32_t c = 0; c <= used->last_col; ++c)
          EXPECT_EQ(back[r][c], wb.display_text({s, r, c})) << *csv;
      }
    }
  }
}

// The export reads each cell where the sheet keeps it: cells stored row by
// row, in a shuffled order, with cleared cells whose places are reused, a
// spill, formulas, and styles of a cell, a row and a column, among them
// codes with a text section and dates. Each export is the display text of
// every cell, quoted as one field is.
TEST(ToCsv, EveryStoredOrderGivesTheDisplayTexts) {
  std::mt19937 rng(29);
  const char* inputs[] = {"12",           "-0.5",     "1234567.125", "1e-7",
                          "123456789012", "'text",    "a,b",         "TRUE",
                          "#DIV/0!",      "=1/3",     "=A1&1",       "=SEQUENCE(2,3)",
                          "15%",          "3/4/2021", " x ",         "\"q\"",
                          "0.1",          "=1/0",     "-0",          "99999999999.5"};
  const char* codes[] = {"General", "0.00", "m/d/yyyy", "@", "0;-0;0;\"<\"@\">\"", "  ", "\"n\"0"};
  for (int round = 0; round < 40; ++round) {
    Workbook wb;
    const SheetId s = first(wb);
    const std::uint32_t rows = 2 + rng() % 8, cols = 1 + rng() % 6;
    std::vector<CellCoord> order;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) order.push_back({s, r, c});
    if (round % 2) std::shuffle(order.begin(), order.end(), rng);
    auto styled = [&] {
      CellStyle st;
      st.number_format = codes[rng() % std::size(codes)];
      return wb.intern_style(st);
    };
    for (const CellCoord& at : order) {
      if (rng() % 5 == 0) continue;
      ASSERT_TRUE(wb.set_input(at, inputs[rng() % std::size(inputs)]));
      if (rng() % 4 == 0) ASSERT_TRUE(wb.set_style(at, styled()));
      // A cleared cell frees its place for a later one.
      if (rng() % 7 == 0) ASSERT_TRUE(wb.clear(at));
    }
    RowInfo row;
    row.style = styled();
    ASSERT_TRUE(wb.set_row_info(s, rng() % rows, row));
    ColInfo col;
    col.style = styled();
    ASSERT_TRUE(wb.set_col_info(s, rng() % cols, col));
    const auto used = wb.used_range(s);
    ASSERT_TRUE(used);
    // A point for separator quotes the decimals General writes.
    for (const CsvOptions o : {CsvOptions{U',', false, false}, CsvOptions{U'.', false, false},
                               CsvOptions{U';', true, true}}) {
      std::string want = o.bom ? "\xEF\xBB\xBF" : "";
      for (std::uint32_t r = 0; r <= used->last_row; ++r) {
        for (std::uint32_t c = 0; c <= used->last_col; ++c) {
          if (c) want += static_cast<char>(o.separator);
          if (!wb.value({s, r, c}).is_empty())
            textio::csv_field(wb.display_text({s, r, c}), o, want);
        }
        want += "\r\n";
      }
      EXPECT_EQ(*wb.to_csv(s, o), want) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace model_sheet

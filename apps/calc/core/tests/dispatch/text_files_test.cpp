// Text files through the protocol beyond the transcript: the sheet name a
// file gives, what an import cannot place becoming load warnings of the
// "opened" reply, a failed import leaving the document as it was, the
// suggested CSV names, and the cells that files of dates and numbers in
// different conventions give through "openText" and Text to Columns.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "calc_core/document/text_files.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::parsed;

// Builds an "openText" request that splits at commas. Both arguments are pasted between JSON
// quotes as they are, so the caller passes them already escaped: a line end as backslash and n, a
// quote as backslash and quote. A raw quote would end the JSON string early.
std::string open_text(std::string_view text, std::string_view name) {
  std::string request = R"({"type":"openText","text":")" + std::string(text) + R"(","name":")" + std::string(name) +
                        R"(","options":{"split":{"kind":"delimited","comma":true}}})";
  return request;
}

TEST(DispatchTextFiles, SheetNameOfTheFile) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"sales.2024.csv", "sales.2024"},
      {"q1:[plan].txt", "q1plan"},
      {"Sales*[North]?.2024.csv", "SalesNorth.2024"},
      {"data", "data"},
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD.csv", "abcdefghijklmnopqrstuvwxyz01234"},
      {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4.txt",
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"},
      {"a\x01" "b\tc\x1f.csv", "abc"},
      {"[]*?.csv", "Sheet1"},
      {".csv", "Sheet1"},
  };
  // Calls the document's own entry instead of dispatch, so names with control characters need no
  // JSON escaping.
  for (auto [file, sheet] : cases) {
    model_sheet::textio::TextImportOptions o;
    o.split = model_sheet::textio::Delimited{.comma = true};
    auto opened = CalcDocument::open_text("a", file, o);
    ASSERT_TRUE(opened) << file;
    EXPECT_EQ(opened->document.workbook.sheets().front().second, sheet) << file;
    // The document keeps the full file name, extension and dropped characters included; only the
    // sheet name is shortened.
    EXPECT_EQ(opened->document.name, std::string(file));
  }
}

// A record wider than the sheet and a field longer than a cell open with
// what fits, and say what was left out.
TEST(DispatchTextFiles, WhatDoesNotFitBecomesWarnings) {
  std::string wide;
  // 16,390 fields in one record, a comma before each but the first: 6 more than the 16,384 columns
  // named in the warning below.
  for (int i = 0; i < 16'390; ++i) wide += i ? ",x" : "x";
  // The C++ escapes leave a JSON \n and \" in the text, so the import sees a line end, then a
  // quote that opens one field of 40,000 characters.
  wide += "\\n\\\"" + std::string(40'000, 'y');
  CalcHost host = fresh_host();
  const std::string reply = dispatch(host, open_text(wide, "wide.csv"));
  const codec::json::Value v = parsed(reply);
  const codec::json::Value* ok = v.find("ok");
  // The reply can be very long, so a failure prints just its start.
  ASSERT_TRUE(ok) << reply.substr(0, 200);
  const auto& warnings = ok->find("warnings")->as_array();
  // Must stop the test on a mismatch, since both entries are indexed below. The order is fixed
  // too: left-out columns first, cut fields second.
  ASSERT_EQ(warnings.size(), 2u) << reply.substr(0, 400);
  EXPECT_EQ(warnings[0].find("code")->as_string(), "text.columnsLeftOut");
  EXPECT_EQ(warnings[0].find("text")->as_string(), "6 columns past column 16,384 were not imported");
  EXPECT_EQ(warnings[1].find("code")->as_string(), "text.fieldsCut");
  // Parameters of a warning are texts, so the count is compared with "1", not with a number.
  EXPECT_EQ(warnings[1].find("params")->find("count")->as_string(), "1");
  EXPECT_EQ(host.revision(), 1u);
}

// One expected cell: a number with its number format (none: General), or a
// text.
struct Expected {
  // Zero-based, unlike the column numbers in ImportFile::conflicts.
  std::uint32_t row, col;
  // Whole numbers in the table are written 3.0, not 3: the variant refuses the narrowing from int
  // to double.
  std::variant<double, std::string> value;
  // For a number, nullopt is itself checked: the cell must carry no number format. For a text it
  // is not looked at.
  std::optional<std::string> format = std::nullopt;
};
const std::string kEuro = "#,##0.00 \"\xE2\x82\xAC\"";
const std::string kDate = "m/d/yyyy";

struct ImportFile {
  const char* name;
  const char* options;  // TextImportOptions as JSON
  const char* text;     // records, JSON-escaped
  // Not necessarily all cells of the file; those left out are not checked.
  std::vector<Expected> cells;
  std::vector<std::uint32_t> conflicts;  // columns (1-based) warned of
};

const std::vector<ImportFile>& import_files() {
  static const std::vector<ImportFile> files = {
      {"day-first dates and decimal commas",
       R"({"split":{"kind":"delimited","semicolon":true},"decimal":",","thousands":"."})",
       R"(03/04/2024;1,5\n15/05/2023;2,25\n01/12/2022;3\n)",
       {{0, 0, 45385.0, kDate}, {1, 0, 45061.0, kDate}, {2, 0, 44896.0, kDate}, {0, 1, 1.5}, {1, 1, 2.25}, {2, 1, 3.0}},
       {}},
      {"day-first dates under a decimal point",
       R"({"split":{"kind":"delimited","comma":true}})",
       R"(03/04/2024,x\n15/05/2023,y\n)",
       {{0, 0, 45385.0, kDate}, {1, 0, 45061.0, kDate}},
       {}},
      {"month-first dates", R"({"split":{"kind":"delimited","comma":true}})",
       R"(04/15/2024,1.5\n03/04/2024,2\n)",
       {{0, 0, 45397.0, kDate}, {1, 0, 45355.0, kDate}, {0, 1, 1.5}},
       {}},
      {"undecided dates under a decimal comma are day-first",
       R"({"split":{"kind":"delimited","semicolon":true},"decimal":",","thousands":"."})",
       R"(03/04/2024;1,5\n05/06/2023;2\n)",
       {{0, 0, 45385.0, kDate}, {1, 0, 45082.0, kDate}},
       {}},
      {"undecided dates under a decimal point are month-first",
       R"({"split":{"kind":"delimited","comma":true}})",
       R"(03/04/2024,1.5\n)",
       {{0, 0, 45355.0, kDate}},
       {}},
      {"a column of contradicting dates stays text", R"({"split":{"kind":"delimited","comma":true}})",
       R"(03/04/2024,04/15/2024\n15/05/2023,05/01/2023\n05/15/2023,1\n)",
       {{0, 0, std::string("03/04/2024")}, {1, 0, std::string("15/05/2023")}, {2, 0, std::string("05/15/2023")},
        {0, 1, 45397.0, kDate}, {1, 1, 45047.0, kDate}, {2, 1, 1.0}},
       {1}},
      {"ISO dates beside day-first ones",
       R"({"split":{"kind":"delimited","semicolon":true},"decimal":",","thousands":"."})",
       R"(2024-01-10;15/05/2023\n2024-04-03;1,5\n)",
       {{0, 0, 45301.0, kDate}, {1, 0, 45385.0, kDate}, {0, 1, 45061.0, kDate}, {1, 1, 1.5}},
       {}},
      {"currencies under a decimal comma",
       R"({"split":{"kind":"delimited","semicolon":true},"decimal":",","thousands":"."})",
       R"(3,50 \u20ac;\u20ac 3,50;1.234,50 \u20ac;\u20ac3,50;12,5%;1.234,5\n)",
       {{0, 0, 3.5, kEuro}, {0, 1, 3.5, kEuro}, {0, 2, 1234.5, kEuro}, {0, 3, 3.5, kEuro},
        {0, 4, 0.125, "0.00%"}, {0, 5, 1234.5, "#,##0.00"}},
       {}},
      {"currencies under a decimal point", R"({"split":{"kind":"delimited","semicolon":true}})",
       R"(2.75 \u20ac;\u20ac 2.75;1,234.50\u20ac;x \u20ac\n)",
       {{0, 0, 2.75, kEuro}, {0, 1, 2.75, kEuro}, {0, 2, 1234.5, kEuro}, {0, 3, std::string("x \xE2\x82\xAC")}},
       {}},
  };
  return files;
}

// Each cell of the sheet against the expected value and number format.
void expect_cells(const CalcDocument& doc, const ImportFile& file, std::string_view through) {
  const auto& wb = doc.workbook;
  const SheetId sheet = wb.sheets().front().first;
  for (const Expected& e : file.cells) {
    const engine_formula::CellCoord at{sheet, e.row, e.col};
    // A date left as text must equal a text value here, so a column wrongly converted to serial
    // numbers fails.
    const engine_formula::Value want = std::holds_alternative<double>(e.value)
                                           ? engine_formula::Value::number(std::get<double>(e.value))
                                           : engine_formula::Value::from_text(std::get<std::string>(e.value));
    EXPECT_EQ(wb.value(at), want) << file.name << " through " << through << " at " << e.row << "," << e.col;
    if (std::holds_alternative<double>(e.value))
      EXPECT_EQ(wb.style(at).number_format, e.format)
          << file.name << " through " << through << " at " << e.row << "," << e.col;
  }
}

TEST(DispatchTextFiles, FilesOfDatesAndNumbersThroughOpenText) {
  for (const ImportFile& file : import_files()) {
    CalcHost host = fresh_host();
    // The text is already JSON-escaped and the options are JSON, so both are pasted in without
    // quoting.
    const std::string reply = dispatch(host, std::string(R"({"type":"openText","name":"f.csv","text":")") + file.text +
                                                 R"(","options":)" + file.options + "}");
    const codec::json::Value v = parsed(reply);
    const codec::json::Value* ok = v.find("ok");
    ASSERT_TRUE(ok) << file.name << ": " << reply.substr(0, 300);
    expect_cells(host.document(), file, "openText");
    std::vector<std::uint32_t> warned;
    for (const auto& w : ok->find("warnings")->as_array()) {
      EXPECT_EQ(w.find("code")->as_string(), "text.dateOrderConflict") << file.name;
      warned.push_back(static_cast<std::uint32_t>(std::stoul(w.find("params")->find("column")->as_string())));
    }
    // Compares the whole list, so a file with no conflicts also proves that no warning came.
    EXPECT_EQ(warned, file.conflicts) << file.name;
  }
}

// The same records typed as texts into column A and split there.
TEST(DispatchTextFiles, FilesOfDatesAndNumbersThroughTextToColumns) {
  for (const ImportFile& file : import_files()) {
    CalcHost host = fresh_host();
    std::string text = file.text;
    std::uint32_t rows = 0;
    // Looks for the two characters backslash and n, not a real line end. Text after the last one
    // is never typed in, so each record in the table has to end with \n. Inside the body rows is
    // the current row; after the loop it is the number of records.
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos; ++rows) {
      const std::string line = text.substr(0, at);
      text.erase(0, at + 2);
      auto decoded = codec::json::parse("\"" + line + "\"");
      ASSERT_TRUE(decoded) << line;
      // The leading apostrophe enters the record as text, so that a line such as 03/04/2024,1.5
      // reaches the split as typed.
      ASSERT_TRUE(parsed(dispatch(host, testing::set_input(rows, 0, "'" + decoded->as_string()))).find("ok"))
          << file.name;
    }
    // r1 is the last row, included: one record gives 0. With no records the unsigned rows - 1
    // would wrap round, so a file needs at least one.
    const std::string reply =
        dispatch(host, R"({"type":"apply","command":{"type":"textToColumns","sheet":0,"r0":0,"c0":0,"r1":)" +
                           std::to_string(rows - 1) + R"(,"options":)" + file.options + "}}");
    ASSERT_TRUE(parsed(reply).find("ok")) << file.name << ": " << reply.substr(0, 300);
    // The split starts in column A itself, so the same coordinates hold as for openText. Conflict
    // warnings are not compared on this path.
    expect_cells(host.document(), file, "Text to Columns");
  }
}

// The preview names the order each column's dates will be read in and the
// columns that will stay text.
TEST(DispatchTextFiles, PreviewShowsTheDateOrderChosen) {
  CalcHost host = fresh_host();
  const std::string reply = dispatch(
      host,
      R"({"type":"splitPreview","text":"03/04/2024;15/05/2023;1\n15/05/2023;05/15/2023;2\n","max":1,)"
      R"("options":{"split":{"kind":"delimited","semicolon":true},"decimal":",","thousands":"."}})");
  const codec::json::Value v = parsed(reply);
  const codec::json::Value* ok = v.find("ok");
  ASSERT_TRUE(ok) << reply;
  EXPECT_EQ(ok->find("rows")->as_array().size(), 1u);
  const auto& orders = ok->find("dateOrders")->as_array();
  ASSERT_GE(orders.size(), 1u) << reply;
  EXPECT_EQ(orders[0].as_string(), "dmy") << reply;
  const auto& conflicts = ok->find("dateConflicts")->as_array();
  ASSERT_EQ(conflicts.size(), 1u) << reply;
  // Zero-based: 1 is the second column. The warnings of openText count columns from 1 instead.
  EXPECT_EQ(conflicts[0].as_double(), 1) << reply;
}

TEST(DispatchTextFiles, SuggestedCsvNames) {
  // Document name and the suggested file name. The last extension is replaced, so a.b.c gives
  // a.b.csv; a name without one gets .csv added, and a document with no name is called Untitled.
  const std::pair<std::optional<std::string>, std::string_view> cases[] = {
      {std::nullopt, "Untitled.csv"}, {"", ".csv"},           {"Budget.xlsx", "Budget.csv"},
      {"data.csv", "data.csv"},       {"report", "report.csv"}, {"a.b.c", "a.b.csv"},
  };
  for (const auto& [name, suggested] : cases) {
    CalcHost host = fresh_host();
    host.document().name = name;
    const codec::json::Value v = parsed(dispatch(host, R"({"type":"saveCsv","sheet":0,"options":{"separator":","}})"));
    EXPECT_EQ(v.find("ok")->find("suggestedName")->as_string(), suggested);
    EXPECT_EQ(v.find("ok")->find("bytesBase64")->as_string(), "");
  }
}

}  // namespace
}  // namespace calc_core::dispatch

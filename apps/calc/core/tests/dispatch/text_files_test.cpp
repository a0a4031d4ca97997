// Text files through the protocol beyond the transcript: the sheet name a
// file gives, what an import cannot place becoming load warnings of the
// "opened" reply, a failed import leaving the document as it was, and the
// suggested CSV names.
#include <gtest/gtest.h>

#include <string>

#include "calc_core/document/text_files.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::parsed;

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
  for (auto [file, sheet] : cases) {
    model_sheet::textio::TextImportOptions o;
    o.split = model_sheet::textio::Delimited{.comma = true};
    auto opened = CalcDocument::open_text("a", file, o);
    ASSERT_TRUE(opened) << file;
    EXPECT_EQ(opened->document.workbook.sheets().front().second, sheet) << file;
    EXPECT_EQ(opened->document.name, std::string(file));
  }
}

// A record wider than the sheet and a field longer than a cell open with
// what fits, and say what was left out.
TEST(DispatchTextFiles, WhatDoesNotFitBecomesWarnings) {
  std::string wide;
  for (int i = 0; i < 16'390; ++i) wide += i ? ",x" : "x";
  wide += "\\n\\\"" + std::string(40'000, 'y');
  CalcHost host = fresh_host();
  const std::string reply = dispatch(host, open_text(wide, "wide.csv"));
  const codec::json::Value v = parsed(reply);
  const codec::json::Value* ok = v.find("ok");
  ASSERT_TRUE(ok) << reply.substr(0, 200);
  const auto& warnings = ok->find("warnings")->as_array();
  ASSERT_EQ(warnings.size(), 2u) << reply.substr(0, 400);
  EXPECT_EQ(warnings[0].find("code")->as_string(), "text.columnsLeftOut");
  EXPECT_EQ(warnings[0].find("text")->as_string(), "6 columns past column 16,384 were not imported");
  EXPECT_EQ(warnings[1].find("code")->as_string(), "text.fieldsCut");
  EXPECT_EQ(warnings[1].find("params")->find("count")->as_string(), "1");
  EXPECT_EQ(host.revision(), 1u);
}

TEST(DispatchTextFiles, SuggestedCsvNames) {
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

// Rules and validations in the workbook: a snapshot loads them checked (one
// refusal fails the load, with nothing left behind) and writes them back in
// their stored form; a sheet rename rewrites every rule formula of every
// sheet, and naming a duplicate leaves its copies alone.
#include <string>

#include <gtest/gtest.h>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

// Builds small snapshots as JSON text and sends them through the whole load path. One helper
// writes a sheet object, the other wraps a run of such objects in a snapshot, parses it and makes
// a workbook of it. The tests then look at the stored rules, at the snapshot written back, or at
// the error text. Parse failures and refusals by the workbook both arrive as strings, and only the
// former carry the "read: " prefix.
std::string sheet_json(std::string_view name, std::string_view rules,
                       std::string_view validations) {
  return R"({"name":")" + std::string(name) + R"(","conditionalFormats":)" + std::string(rules) +
         R"(,"validations":)" + std::string(validations) + "}";
}

// Takes the inside of the "sheets" array as it stands, so several sheets must already be joined by
// commas.
std::expected<Workbook, std::string> load(std::string_view sheets) {
  auto snap = snapshot::read(R"({"sheets":[)" + std::string(sheets) + R"(],"styles":[{}]})");
  if (!snap) return std::unexpected("read: " + snap.error().message);
  auto wb = Workbook::from_snapshot(*snap);
  if (!wb) return std::unexpected(wb.error().to_string());
  return std::move(*wb);
}

// The row corners are swapped (9 before 1) and the formula has a leading space and "=", so a load
// that merely copied its input would fail the checks for rows 1 to 9 and "Data!A1>1".
constexpr std::string_view kRule =
    R"([{"ranges":[{"r0":9,"c0":0,"r1":1,"c1":0}],"kind":{"type":"expression","formula":" =Data!A1>1"}}])";
// The formula says "data" where the sheet is named "Data", so a rename has to match sheet names
// without case to reach it.
constexpr std::string_view kValidation =
    R"([{"ranges":[{"r0":0,"c0":1,"r1":0,"c1":1}],"kind":{"type":"list","source":{"type":"formula","formula":"data!$A$1:$A$3"}},"allowBlank":true,"showDropdown":true,"showInput":false,"showError":true}])";

TEST(SheetRules, LoadChecksAndStoresNormalised) {
  auto wb = load(sheet_json("Data", kRule, kValidation));
  ASSERT_TRUE(wb) << wb.error();
  const SheetData& d = wb->sheet_data(wb->sheets()[0].first);
  ASSERT_EQ(d.cf_rules.size(), 1u);
  EXPECT_EQ(d.cf_rules[0].ranges[0], (engine_formula::CellRect{1, 0, 9, 0}));
  EXPECT_EQ(std::get<cf_kind::Expression>(d.cf_rules[0].kind).formula, "Data!A1>1");
  ASSERT_EQ(d.validations.size(), 1u);
  // kRule gives neither id nor priority; both appear as 1 in the written text because the load
  // assigned them.
  const std::string text = snapshot::write(wb->to_snapshot());
  EXPECT_NE(text.find(R"("conditionalFormats":[{"id":1,"ranges":[{"r0":1,"c0":0,"r1":9,"c1":0}],"priority":1)"),
            std::string::npos)
      << text;
}

TEST(SheetRules, ARefusalFailsTheLoad) {
  // Errors are matched as substrings, since the parser's own words follow the quoted formula. Row
  // 1048576 is one past the last row index, 1048575.
  const struct {
    std::string_view rules, validations, error;
  } cases[] = {
      {R"([{"ranges":[],"kind":{"type":"uniqueValues"}}])", "[]",
       "invalid rule: a rule needs at least one range"},
      {R"([{"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"kind":{"type":"expression","formula":"(("}}])",
       "[]", "invalid rule: formula \"((\": "},
      {"[]",
       R"([{"ranges":[{"r0":0,"c0":0,"r1":1048576,"c1":0}],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}])",
       "invalid range"},
  };
  for (const auto& c : cases) {
    auto wb = load(sheet_json("S", c.rules, c.validations));
    ASSERT_FALSE(wb) << c.rules << c.validations;
    EXPECT_TRUE(wb.error().find(c.error) != std::string::npos) << wb.error();
  }
  // A record of the wrong form fails the read itself.
  EXPECT_FALSE(load(sheet_json("S", R"([{"sqref":"A1"}])", "[]")));
}

TEST(SheetRules, RenameRewritesEveryRuleFormula) {
  auto wb = load(sheet_json("Data", kRule, kValidation) + "," + sheet_json("Other", kRule, "[]"));
  ASSERT_TRUE(wb) << wb.error();
  // Taken before the rename; the id in it still finds the sheet afterwards, as a rename changes
  // only the name.
  const auto sheets = wb->sheets();
  ASSERT_TRUE(wb->rename_sheet(sheets[0].first, "Input"));
  // Both sheets carry kRule, so the rule on Other shows that formulas follow the rename of a sheet
  // they do not sit on.
  for (const auto& [id, name] : wb->sheets())
    EXPECT_EQ(std::get<cf_kind::Expression>(wb->sheet_data(id).cf_rules[0].kind).formula,
              "Input!A1>1")
        << name;
  EXPECT_EQ(wb->sheet_data(sheets[0].first).validations[0].formulas(),
            std::vector<std::string>{"Input!$A$1:$A$3"});

  // A duplicate's copies keep their texts while it is named.
  auto copy = wb->duplicate_sheet(sheets[0].first, "Copy");
  ASSERT_TRUE(copy) << copy.error().to_string();
  EXPECT_EQ(std::get<cf_kind::Expression>(wb->sheet_data(copy->sheet).cf_rules[0].kind).formula,
            "Input!A1>1");
}

}  // namespace
}  // namespace model_sheet

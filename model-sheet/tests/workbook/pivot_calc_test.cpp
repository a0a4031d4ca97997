// Calculated fields and items of pivot tables on the workbook: names and
// formulas as stored, the value field a new calculated field brings to the
// table asked on, renaming, removal through every table on the cache, item
// positions after a calculated item goes, and the refusals in their order,
// each leaving the workbook as it was.
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pivot_edit_fixture.h"

namespace model_sheet {
namespace {

using namespace edit_fixture;
using engine_formula::Value;
using std::nullopt;

// The value right of the first cell in column A of the sheet showing `label`.
std::optional<Value> beside(const Workbook& wb, SheetId sheet, const std::string& label, std::uint32_t col = 1) {
  for (std::uint32_t r = 0; r < 60; ++r)
    if (wb.value(CellCoord{sheet, r, 0}) == Value::from_text(label)) return wb.value(CellCoord{sheet, r, col});
  return nullopt;
}

TEST(PivotCalcField, AddedWithTrimmedNameAndStoredFormula) {
  Book b;
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, nullopt, " Profit\t", std::string(" = Sales-Units "))), "ok");
  const PivotCache& c = b.cache();
  ASSERT_EQ(c.fields.size(), 6u);
  EXPECT_EQ(c.fields[5].name, "Profit");
  // Trimmed first, then the equals sign: the space after it stays.
  EXPECT_EQ(c.fields[5].formula, std::optional<std::string>(" Sales-Units"));
  EXPECT_EQ(c.records->front().size(), 6u);
  // Only the table asked on sums the new field.
  ASSERT_EQ(b.table(1).values.size(), 2u);
  EXPECT_EQ(b.table(1).values[1], sum_of(5));
  EXPECT_EQ(b.table(1).values[1].caption(c), "Sum of Profit");
  EXPECT_EQ(b.table(2).values.size(), 1u);
  // Two values on the columns: the values caption above the data captions.
  EXPECT_EQ(b.wb.value(CellCoord{S0, 2, 1}), Value::from_text("Values"));
  EXPECT_EQ(b.wb.value(CellCoord{S0, 3, 2}), Value::from_text("Sum of Profit"));
  EXPECT_EQ(beside(b.wb, S0, "East", 2), Value::number(45));  // 55 - 10

  ASSERT_EQ(outcome(b.wb.set_calculated_field(2, nullopt, "Twice", std::string("==Sales*2"))), "ok");
  EXPECT_EQ(b.cache().fields[6].formula, std::optional<std::string>("Sales*2"));
  EXPECT_EQ(b.table(2).values.size(), 2u);
  EXPECT_EQ(b.table(1).values.size(), 2u);
}

TEST(PivotCalcField, ChangeAndRemove) {
  Book b;
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, nullopt, "Profit", std::string("Sales-Units"))), "ok");
  ASSERT_EQ(outcome(b.wb.set_calculated_field(2, nullopt, "Twice", std::string("Sales*2"))), "ok");
  // Its own name in another case is no clash.
  ASSERT_EQ(outcome(b.wb.set_calculated_field(2, 5u, "PROFIT", std::string("Sales+Units"))), "ok");
  EXPECT_EQ(b.cache().fields[5].name, "PROFIT");
  EXPECT_EQ(b.cache().fields[5].formula, std::optional<std::string>("Sales+Units"));
  EXPECT_EQ(beside(b.wb, S0, "East", 2), Value::number(65));
  // Removing a field another table sums takes it out of that table too,
  // and renumbers the fields after it.
  ASSERT_EQ(outcome(b.wb.set_calculated_field(2, 5u, "", nullopt)), "ok");
  EXPECT_EQ(field_names(b.cache()), (std::vector<std::string>{"Region", "City", "Date", "Sales", "Units", "Twice"}));
  EXPECT_EQ(b.table(1).values, (std::vector<DataField>{sum_of(Sales)}));
  EXPECT_EQ(b.table(2).values, (std::vector<DataField>{sum_of(Units), sum_of(5)}));
  EXPECT_EQ(b.cache().records->front().size(), 6u);
}

TEST(PivotCalcItem, AddChangeAndRemoveKeepItemPositionsInStep) {
  Book b;
  // Region's items: East, West, North, South; then C1 (4), C2 (5), C3 (6).
  for (const char* n : {"C1", "C2", "C3"})
    ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, nullopt, n, std::string("=East+West"))), "ok") << n;
  EXPECT_EQ(labels(b.cache(), Region), (std::vector<std::string>{"East", "West", "North", "South", "C1", "C2", "C3"}));
  EXPECT_EQ(b.cache().calculated_items.size(), 3u);
  EXPECT_EQ(b.cache().calculated_items[1], (pivot::CalculatedItem{Region, 5, "East+West"}));
  EXPECT_EQ(beside(b.wb, S0, "C1"), Value::number(125));  // 55 + 70

  ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, 6u, " Both ", std::string("East*2"))), "ok");
  EXPECT_EQ(labels(b.cache(), Region).back(), "Both");
  EXPECT_EQ(b.cache().calculated_items[2], (pivot::CalculatedItem{Region, 6, "East*2"}));
  EXPECT_EQ(beside(b.wb, S0, "Both"), Value::number(110));

  // Table 1 hides C2; after C1 goes, C2 is item 5 and still hidden.
  (*b.wb.sheet_data_mut(S0))->pivots[0].rows[0].hidden_items = {5};
  ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, 4u, "", nullopt)), "ok");
  EXPECT_EQ(labels(b.cache(), Region), (std::vector<std::string>{"East", "West", "North", "South", "C2", "Both"}));
  EXPECT_EQ(b.cache().calculated_items,
            (std::vector<pivot::CalculatedItem>{{Region, 4, "East+West"}, {Region, 5, "East*2"}}));
  EXPECT_EQ(b.table(1).rows[0].hidden_items, (pivot::ItemSet{4}));
  EXPECT_FALSE(beside(b.wb, S0, "C2"));
  EXPECT_TRUE(beside(b.wb, S0, "Both"));
}

TEST(PivotCalcItem, RemovalKeepsAnItemGroupingOfTheFieldInStep) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, pivot::GroupSpec::Items{{1, 2}})), "ok");
  ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, nullopt, "Both", std::string("East+West"))), "ok");
  // A reload takes the new item into the grouping as a group of its own.
  b.wb.set_pivot_caches(b.wb.pivot_caches);
  const auto map = [&] { return std::get<pivot::GroupKind::Items>(b.cache().fields[5].group->kind).map; };
  ASSERT_EQ(map().size(), 5u);
  ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, 4u, "", nullopt)), "ok");
  EXPECT_EQ(map(), (std::vector<std::uint32_t>{0, 1, 1, 2}));
}

TEST(PivotCalcRefusals, InTheirOrderAndChangingNothing) {
  struct Case {
    const char* desc;
    std::function<std::expected<Recalc, Error>(Workbook&)> op;
    const char* error;
  };
  const auto field = [](std::uint32_t id, std::optional<std::uint32_t> f, std::string name,
                        std::optional<std::string> formula) {
    return [=](Workbook& wb) { return wb.set_calculated_field(id, f, name, formula); };
  };
  const auto item = [](std::uint32_t id, std::uint32_t f, std::optional<std::uint32_t> i, std::string name,
                       std::optional<std::string> formula) {
    return [=](Workbook& wb) { return wb.set_calculated_item(id, f, i, name, formula); };
  };
  const Case cases[] = {
      {"unknown table", field(9, nullopt, "X", "1"), "unknown pivot table 9"},
      {"nothing to do", field(1, nullopt, "X", nullopt), "invalid pivot table: nothing to do"},
      {"remove a source field", field(1, 1u, "", nullopt), "invalid pivot table: field 1 is not a calculated field"},
      {"remove past the cache", field(1, 30u, "", nullopt), "invalid pivot table: field 30 is not a calculated field"},
      {"blank name", field(1, nullopt, " \u3000", "1"), "invalid pivot table: the calculated field needs a name"},
      {"name taken in another case", field(1, nullopt, "sales", "1"),
       "invalid pivot table: the field name \"sales\" is taken"},
      {"taken name quoted", field(1, nullopt, "q\"X\\", "1"),
       "invalid pivot table: the field name \"q\\\"X\\\\\" is taken"},
      {"taken before the formula is read", field(1, nullopt, "Units", "("),
       "invalid pivot table: the field name \"Units\" is taken"},
      {"unknown quoted name", field(1, nullopt, "X", "'Nope'*2"),
       "invalid pivot table: formula: unknown name 'Nope'"},
      {"change a source field", field(1, 3u, "X", "1"), "invalid pivot table: field 3 is not a calculated field"},
      {"change to a taken name", field(1, 5u, "Region", "1"),
       "invalid pivot table: the field name \"Region\" is taken"},
      {"item: field past the cache", item(1, 40, nullopt, "X", "1"), "invalid pivot table: no field 40"},
      {"item: grouped field", item(1, 7, nullopt, "X", "1"),
       "invalid pivot table: this field cannot have calculated items"},
      {"item: calculated field", item(1, 5, nullopt, "X", "1"),
       "invalid pivot table: this field cannot have calculated items"},
      {"item: remove a plain item", item(1, Region, 0u, "", nullopt), "invalid pivot table: not a calculated item"},
      {"item: nothing to do", item(1, Region, nullopt, "X", nullopt), "invalid pivot table: nothing to do"},
      {"item: blank name", item(1, Region, nullopt, "  ", "1"),
       "invalid pivot table: the calculated item needs a name"},
      {"item: name taken", item(1, Region, nullopt, "east", "1"),
       "invalid pivot table: the item name \"east\" is taken"},
      {"item: own name elsewhere", item(1, Region, 4u, "West", "1"),
       "invalid pivot table: the item name \"West\" is taken"},
      {"item: bad formula", item(1, Region, nullopt, "X", "East+"), ""},
      {"item: change a plain item", item(1, Region, 1u, "X", "1"), "invalid pivot table: not a calculated item"},
  };
  Book b;
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, nullopt, "Q\"x\\", "1")), "ok");  // field 5
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, nullopt, "Other", "2")), "ok");    // field 6
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, pivot::GroupSpec::Items{{0}})), "ok");  // Region2, 7
  ASSERT_EQ(outcome(b.wb.set_calculated_item(1, Region, nullopt, "Sum", "East+West")), "ok");  // item 4
  for (const Case& c : cases) {
    const std::string before = b.snapshot();
    const std::string got = outcome(c.op(b.wb));
    if (*c.error) EXPECT_EQ(got, c.error) << c.desc;
    else EXPECT_TRUE(got.starts_with("invalid pivot table: formula: ")) << c.desc << ": " << got;
    EXPECT_EQ(b.snapshot(), before) << c.desc;
  }
  // A read-only table refuses before names and formulas are looked at.
  (*b.wb.sheet_data_mut(S0))->pivots[0].raw = pivot::RawPivotXml{"kept", "<x/>", nullopt};
  const std::string before = b.snapshot();
  EXPECT_EQ(outcome(b.wb.set_calculated_field(1, nullopt, "", nullopt)),
            "invalid pivot table: this pivot table is read-only");
  EXPECT_EQ(outcome(b.wb.set_calculated_item(1, 99, nullopt, "", nullopt)),
            "invalid pivot table: this pivot table is read-only");
  EXPECT_EQ(b.snapshot(), before);
}

}  // namespace
}  // namespace model_sheet

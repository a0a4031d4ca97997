// A table of grouping, ungrouping and calculated field and item operations
// run in turn on two pivot tables sharing a cache: each row's outcome, the
// workbook snapshot unchanged after every refused row, and after every row a
// snapshot that loads back to the same text.
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "pivot_edit_fixture.h"

namespace model_sheet {
namespace {

using namespace edit_fixture;
using pivot::DateGroupBy;
using pivot::GroupSpec;
using std::nullopt;

// One step of the table. Each op runs on the workbook that the rows above it left behind, so
// moving or dropping a row can shift the field and item indexes that later rows use.
struct Row {
  const char* desc;
  std::function<std::expected<Recalc, Error>(Workbook&)> op;
  const char* outcome;  // "ok" or the error text
};

// Sets the levels only. An empty list is passed on as it is, so the refusal comes from the
// workbook and not from this helper.
GroupSpec by_dates(std::vector<DateGroupBy> by) {
  GroupSpec::Date d;
  d.by = std::move(by);
  return d;
}
GroupSpec by_numbers(double interval) {
  GroupSpec::Number n;
  n.interval = interval;
  return n;
}

// The cache's own fields take indexes 0 to 4, so the first field added gets 5. Region2 takes 5 and
// Margin 6; once Region2 is removed Margin moves down to 5, which is why its last two rows ask for
// 5. Tables 1 and 2 can both be asked, since an edit through either acts on the cache they share.
TEST(PivotEditOperations, TableOfOperationsOnASharedCache) {
  // The inner lambda copies id, f and s, because these parameters are gone by the time the row
  // runs.
  const auto group = [](std::uint32_t id, std::uint32_t f, GroupSpec s) {
    return [=](Workbook& wb) { return wb.group_pivot_field(id, f, s); };
  };
  // With nullopt the whole grouping goes. A list picks single groups of an item grouping; for the
  // number grouping of Sales it still removes everything.
  const auto ungroup = [](std::uint32_t id, std::uint32_t f, std::optional<std::vector<std::uint32_t>> g) {
    return [=](Workbook& wb) { return wb.ungroup_pivot_field(id, f, g); };
  };
  // Without an index a field is added, with one that field is changed, and without a formula it is
  // removed.
  const auto field = [](std::uint32_t id, std::optional<std::uint32_t> f, std::string name,
                        std::optional<std::string> formula) {
    return [=](Workbook& wb) { return wb.set_calculated_field(id, f, name, formula); };
  };
  // Works like the field helper, with i the item's position in field f. City has six distinct
  // items, 0 to 5, so the added AB is item 6 in the rows that change and remove it.
  const auto item = [](std::uint32_t id, std::uint32_t f, std::optional<std::uint32_t> i, std::string name,
                       std::optional<std::string> formula) {
    return [=](Workbook& wb) { return wb.set_calculated_item(id, f, i, name, formula); };
  };
  // Fields: Region 0, City 1, Date 2, Sales 3, Units 4; the rows note the
  // fields they add.
  const Row rows[] = {
      {"dates on table 2: Years (5)", group(2, Date, by_dates({DateGroupBy::Months, DateGroupBy::Years})), "ok"},
      {"dates again, without levels", group(1, Date, by_dates({})), "invalid pivot table: no grouping level"},
      {"the level field by quarters: Quarters (5)", group(2, 5, by_dates({DateGroupBy::Quarters, DateGroupBy::Years})),
       "ok"},
      {"ungroup a plain field", ungroup(1, Region, nullopt), "invalid pivot table: the field is not grouped"},
      {"ungroup the dates", ungroup(2, 5, nullopt), "ok"},
      {"numbers on Sales", group(1, Sales, by_numbers(10)), "ok"},
      {"numbers, interval 0", group(1, Units, by_numbers(0)), "invalid pivot table: the interval must be positive"},
      {"numbers on text", group(2, City, by_numbers(1)),
       "invalid pivot table: cannot group that selection: the field holds text"},
      {"Sales again by 20", group(2, Sales, by_numbers(20)), "ok"},
      {"ungroup Sales", ungroup(1, Sales, std::vector<std::uint32_t>{0}), "ok"},
      {"items of Region: Region2 (5)", group(1, Region, GroupSpec::Items{{0, 1}}), "ok"},
      {"items of a field on no axis of table 2", group(2, Region, GroupSpec::Items{{2}}),
       "invalid pivot table: only items of a row or column field can be grouped"},
      {"more items of Region", group(1, Region, GroupSpec::Items{{2}}), "ok"},
      {"dates on the group field", group(1, 5, by_dates({DateGroupBy::Years})),
       "invalid pivot table: ungroup the field before grouping it by dates"},
      {"dissolve Group1", ungroup(1, 5, std::vector<std::uint32_t>{0}), "ok"},
      {"calculated field on table 2: Margin (6)", field(2, nullopt, "Margin", "Sales/Units"), "ok"},
      {"calculated field, name taken", field(1, nullopt, "margin", "1"),
       "invalid pivot table: the field name \"margin\" is taken"},
      {"calculated field, bad formula", field(1, nullopt, "Bad", "'Nope'"),
       "invalid pivot table: formula: unknown name 'Nope'"},
      {"group the calculated field", group(1, 6, by_numbers(1)),
       "invalid pivot table: a calculated field cannot be grouped"},
      {"change Margin", field(1, 6u, "Margin", "Sales-Units"), "ok"},
      {"calculated item on City", item(1, City, nullopt, "AB", "A+B"), "ok"},
      {"calculated item on the calculated field", item(1, 6, nullopt, "X", "1"),
       "invalid pivot table: this field cannot have calculated items"},
      {"calculated item, name taken", item(2, City, nullopt, "ab", "1"),
       "invalid pivot table: the item name \"ab\" is taken"},
      {"change the item", item(2, City, 6u, "A and B", "A*B"), "ok"},
      {"remove a plain item", item(1, City, 0u, "", nullopt), "invalid pivot table: not a calculated item"},
      {"remove the item", item(1, City, 6u, "", nullopt), "ok"},
      {"remove Region's item grouping", ungroup(1, 5, nullopt), "ok"},
      {"remove Margin (now 5)", field(1, 5u, "", nullopt), "ok"},
      {"remove it again", field(1, 5u, "", nullopt), "invalid pivot table: field 5 is not a calculated field"},
      {"unknown pivot table", group(12, Date, by_numbers(1)), "unknown pivot table 12"},
  };
  Book b;
  for (const Row& row : rows) {
    const std::string before = b.snapshot();
    // An EXPECT lets the remaining rows run after a mismatch, but they may then start from a state
    // they were not written for, so read the first failure first.
    EXPECT_EQ(outcome(row.op(b.wb)), row.outcome) << row.desc;
    const std::string after = b.snapshot();
    if (std::string_view(row.outcome) != "ok") {
      EXPECT_EQ(after, before) << row.desc;
    }
    auto read = snapshot::read(after);
    ASSERT_TRUE(read) << row.desc;
    auto loaded = Workbook::from_snapshot(std::move(*read));
    ASSERT_TRUE(loaded) << row.desc << ": " << loaded.error().to_string();
    // Comparing the text written before and after loading catches a detail that is written but
    // lost or altered on the way back in.
    EXPECT_EQ(b.snapshot(), snapshot::write(loaded->to_snapshot())) << row.desc;
  }
  // Everything added was taken away again.
  EXPECT_EQ(b.cache(), sales_cache(1));
  // The cache comparison does not see the tables, so the group fields placed on their axes need a
  // check of their own.
  EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{Region}));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{Date}));
}

}  // namespace
}  // namespace model_sheet

// The axis plan: where the values pseudo-field goes, label columns and
// indents of compact, outline and tabular fields, and what follows each entry.
#include "model_sheet/pivot/compute/plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_sheet::pivot {
namespace {

using E = Entry;

// Source field numbers run on from rows into columns, while the entries expected below hold
// positions within one axis: with one row and two columns the column fields are 1 and 2, yet their
// entries are Field{0} and Field{1}.
PivotTable table(std::vector<PivotLayout> rows, std::size_t cols, std::size_t values) {
  PivotTable t(1, "P", 0, 0, 0);
  std::uint32_t f = 0;
  for (PivotLayout l : rows) {
    AxisField a;
    a.field = f++;
    a.layout = l;
    t.rows.push_back(a);
  }
  for (std::size_t i = 0; i < cols; ++i) {
    AxisField a;
    a.field = f++;
    // Column fields carry Outline, so the Tabular layouts expected of the column plan cannot come
    // from the fields themselves.
    a.layout = PivotLayout::Outline;
    t.cols.push_back(a);
  }
  for (std::size_t i = 0; i < values; ++i) t.values.push_back(DataField{});
  return t;
}

// A Values entry appears only with two or more data fields, and only on the axis named by
// values_in. No position means the end, and one beyond the end is held there: 9 with two column
// fields lands after both.
TEST(PivotPlan, ValuesEntryPlacement) {
  struct Case {
    const char* desc;
    std::size_t values;
    ValuesAxis in;
    std::optional<std::uint32_t> position;
    std::vector<Entry> row_entries, col_entries;
  } cases[] = {
      {"columns, at the end", 2, ValuesAxis::Columns, std::nullopt, {E::Field{0}}, {E::Field{0}, E::Field{1}, E::Values{}}},
      {"columns, first", 2, ValuesAxis::Columns, 0, {E::Field{0}}, {E::Values{}, E::Field{0}, E::Field{1}}},
      {"columns, past the end", 3, ValuesAxis::Columns, 9, {E::Field{0}}, {E::Field{0}, E::Field{1}, E::Values{}}},
      {"columns, at the last position", 2, ValuesAxis::Columns, 2, {E::Field{0}}, {E::Field{0}, E::Field{1}, E::Values{}}},
      {"rows, middle", 2, ValuesAxis::Rows, 1, {E::Field{0}, E::Values{}}, {E::Field{0}, E::Field{1}}},
      {"one data field", 1, ValuesAxis::Rows, 0, {E::Field{0}}, {E::Field{0}, E::Field{1}}},
      {"no data field", 0, ValuesAxis::Columns, std::nullopt, {E::Field{0}}, {E::Field{0}, E::Field{1}}},
  };
  for (const Case& c : cases) {
    PivotTable t = table({PivotLayout::Compact}, 2, c.values);
    t.options.values_in = c.in;
    t.options.values_position = c.position;
    EXPECT_EQ(plan(t, true, true).entries, c.row_entries) << c.desc;
    const Plan cols = plan(t, false, true);
    EXPECT_EQ(cols.entries, c.col_entries) << c.desc;
    for (std::size_t i = 0; i < cols.entries.size(); ++i) {
      // Slots count header rows here. The third argument is true and they start at 1; the call
      // with false further down starts at 0.
      EXPECT_EQ(cols.slots[i], i + 1) << c.desc;
      EXPECT_EQ(cols.indents[i], 0) << c.desc;
      EXPECT_EQ(cols.layouts[i], PivotLayout::Tabular) << c.desc;
    }
  }
  // Without column fields the header rows start at 0.
  PivotTable t = table({}, 0, 2);
  const Plan cols = plan(t, false, false);
  ASSERT_EQ(cols.entries, std::vector<Entry>{E::Values{}});
  EXPECT_EQ(cols.slots, std::vector<std::uint32_t>{0});
  EXPECT_FALSE(cols.rows);
  EXPECT_TRUE(plan(t, true, false).entries.empty());
}

// A compact entry leaves the next one in its slot and adds one step of indent; another layout
// moves on to a fresh slot at indent 0. So compact, compact, tabular, compact gives slots 0, 0, 0,
// 1 and indents 0, 1, 2, 0.
TEST(PivotPlan, RowSlotsIndentsAndBelow) {
  using L = PivotLayout;
  struct Case {
    const char* desc;
    std::vector<L> layouts;
    std::uint8_t step;
    std::vector<std::uint32_t> slots;
    // The indent is one byte: at step 100 the fourth compact field would need 300 and stops at 255
    // instead of wrapping to 44.
    std::vector<std::uint8_t> indents;
  } cases[] = {
      {"compact, compact, tabular", {L::Compact, L::Compact, L::Tabular, L::Compact}, 1, {0, 0, 0, 1}, {0, 1, 2, 0}},
      {"scaled by 100", {L::Compact, L::Compact, L::Tabular, L::Compact}, 100, {0, 0, 0, 1}, {0, 100, 200, 0}},
      {"held at 255", {L::Compact, L::Compact, L::Compact, L::Compact}, 100, {0, 0, 0, 0}, {0, 100, 200, 255}},
      {"outline", {L::Outline, L::Outline, L::Compact}, 1, {0, 1, 2}, {0, 0, 0}},
      {"zero step", {L::Compact, L::Compact}, 0, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    PivotTable t = table(c.layouts, 0, 1);
    t.options.compact_rows_indent = c.step;
    const Plan p = plan(t, true, false);
    EXPECT_EQ(p.slots, c.slots) << c.desc;
    EXPECT_EQ(p.indents, c.indents) << c.desc;
    EXPECT_EQ(p.layouts, c.layouts) << c.desc;
    EXPECT_EQ(p.fields.size(), c.layouts.size());
    EXPECT_TRUE(p.rows);
  }
  // The values entry takes the layout before it (compact when first), and
  // field_below / values_below look past each entry.
  PivotTable t = table({L::Tabular, L::Compact}, 0, 2);
  t.options.values_in = ValuesAxis::Rows;
  t.options.values_position = 1;
  Plan p = plan(t, true, false);
  EXPECT_EQ(p.entries, (std::vector<Entry>{E::Field{0}, E::Values{}, E::Field{1}}));
  EXPECT_EQ(p.layouts, (std::vector<L>{L::Tabular, L::Tabular, L::Compact}));
  EXPECT_EQ(p.slots, (std::vector<std::uint32_t>{0, 1, 2}));
  // Both vectors look only at later entries: the Values entry at index 1 still has Field{1} below
  // it, but no values entry after itself.
  EXPECT_EQ(p.field_below, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(p.values_below, (std::vector<bool>{true, false, false}));
  // At position 0 the compact Values entry shares slot 0 with the tabular field, which is indented
  // by 1; the field after that starts slot 1.
  t.options.values_position = 0;
  p = plan(t, true, false);
  EXPECT_EQ(p.layouts, (std::vector<L>{L::Compact, L::Tabular, L::Compact}));
  EXPECT_EQ(p.slots, (std::vector<std::uint32_t>{0, 0, 1}));
  EXPECT_EQ(p.indents, (std::vector<std::uint8_t>{0, 1, 0}));
}

}  // namespace
}  // namespace model_sheet::pivot

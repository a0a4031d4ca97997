// Protection records and their JSON forms, the sheet and workbook protection
// operations, and the locked-cell test over small and large ranges.
#include <gtest/gtest.h>

#include <random>

#include "codec/json.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace json = codec::json;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

constexpr const char* kAllFlags =
    R"("sheet":true,"objects":true,"scenarios":true,"formatCells":true,"formatColumns":true,)"
    R"("formatRows":true,"insertColumns":true,"insertRows":true,"insertHyperlinks":true,)"
    R"("deleteColumns":true,"deleteRows":true,"selectLockedCells":false,)"
    R"("selectUnlockedCells":false,"sort":true,"autoFilter":true,"pivotTables":true)";

TEST(ProtectionJson, RecordsReadAndWrite) {
  auto sheet = json::read<SheetProtection>("{}");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(*sheet, SheetProtection{});
  EXPECT_EQ(json::write(*sheet).value_or(""), std::string("{") + kAllFlags + "}");

  SheetProtection legacy;
  legacy.password.legacy = 0xCE4B;
  EXPECT_EQ(json::write(legacy).value_or(""),
            std::string("{") + kAllFlags + R"(,"password":{"legacy":52811}})");

  auto wb = json::read<WorkbookProtection>("{}");
  ASSERT_TRUE(wb);
  EXPECT_EQ(*wb, WorkbookProtection{});
  EXPECT_EQ(json::write(*wb).value_or(""), R"({"lockStructure":false,"lockWindows":false})");

  auto extra = json::read<HashedPassword>(
      R"({"algorithmName":"SHA-512","hashValue":"aA==","saltValue":"bQ==","spinCount":5,"x":1})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->spin_count, 5u);
  auto nulls = json::read<Password>(R"({"legacy":null,"hashed":null})");
  ASSERT_TRUE(nulls);
  EXPECT_TRUE(nulls->is_empty());
  EXPECT_EQ(json::write(*nulls).value_or(""), "{}");

  struct Bad {
    const char* type;
    const char* text;
    const char* message;
  } bad[] = {
      {"hashed", R"({"algorithmName":"SHA-512","hashValue":"","saltValue":""})",
       "missing field `spinCount`"},
      {"sheet", R"({"password":null})", "invalid type: null"},
      {"password", R"({"legacy":65536})", "invalid value: integer `65536`"},
      {"sheet", R"({"sort":true,"sort":false})", "duplicate field `sort`"},
      {"hashed", R"({"algorithmName":"a","hashValue":"","saltValue":"","spinCount":-1})",
       "invalid value: integer `-1`"},
  };
  for (const Bad& b : bad) {
    std::string message;
    const std::string_view type = b.type;
    if (type == "hashed") {
      auto r = json::read<HashedPassword>(b.text);
      ASSERT_FALSE(r) << b.text;
      message = r.error().text();
    } else if (type == "sheet") {
      auto r = json::read<SheetProtection>(b.text);
      ASSERT_FALSE(r) << b.text;
      message = r.error().text();
    } else {
      auto r = json::read<Password>(b.text);
      ASSERT_FALSE(r) << b.text;
      message = r.error().text();
    }
    EXPECT_NE(message.find(b.message), std::string::npos) << b.text << ": " << message;
  }
}

TEST(Protection, SheetAndWorkbookRecords) {
  Workbook wb;
  SheetProtection off;
  off.sheet = false;
  ASSERT_TRUE(wb.set_sheet_protection(SheetId{0}, off));
  EXPECT_TRUE(wb.sheet_protection(SheetId{0}).has_value());
  EXPECT_FALSE(wb.active_protection(SheetId{0}).has_value());
  ASSERT_TRUE(wb.set_sheet_protection(SheetId{0}, SheetProtection{}));
  EXPECT_TRUE(wb.active_protection(SheetId{0}).has_value());
  ASSERT_TRUE(wb.set_sheet_protection(SheetId{0}, std::nullopt));
  EXPECT_FALSE(wb.sheet_protection(SheetId{0}).has_value());

  auto r = wb.set_sheet_protection(SheetId{3}, SheetProtection{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "unknown sheet SheetId(3)");
  EXPECT_EQ(wb.sheets_.size(), 1u);
  EXPECT_FALSE(wb.sheet_protection(SheetId{3}).has_value());

  wb.set_workbook_protection(WorkbookProtection{true, false, {}});
  ASSERT_TRUE(wb.protection.has_value());
  EXPECT_TRUE(wb.protection->lock_structure);
  wb.set_workbook_protection(std::nullopt);
  EXPECT_FALSE(wb.protection.has_value());
}

class LockedCells : public ::testing::Test {
 protected:
  LockedCells() {
    CellStyle s;
    s.protection.locked = false;
    unlocked = wb.intern_style(s);
    CellStyle h;
    h.protection.hidden = true;
    hidden_only = wb.intern_style(h);
  }
  RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
    return RangeRef(SheetId{0}, r0, c0, r1, c1);
  }
  void own(std::uint32_t r, std::uint32_t c, StyleId id) {
    ASSERT_TRUE(wb.set_style(CellCoord{SheetId{0}, r, c}, id));
  }
  void row_style(std::uint32_t r, StyleId id) {
    RowInfo info;
    info.style = id;
    ASSERT_TRUE(wb.set_row_info(SheetId{0}, r, info));
  }
  void col_style(std::uint32_t c, StyleId id) {
    ColInfo info;
    info.style = id;
    ASSERT_TRUE(wb.set_col_info(SheetId{0}, c, info));
  }

  Workbook wb;
  StyleId unlocked = 0;
  StyleId hidden_only = 0;
};

TEST_F(LockedCells, SmallRangesCellByCell) {
  EXPECT_TRUE(wb.range_has_locked(range(0, 0, 0, 0)));
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) own(r, c, unlocked);
  EXPECT_FALSE(wb.range_has_locked(range(0, 0, 2, 2)));
  EXPECT_FALSE(wb.range_has_locked(range(2, 2, 0, 0)));  // corners reversed
  own(1, 1, hidden_only);
  EXPECT_TRUE(wb.range_has_locked(range(0, 0, 2, 2)));
  EXPECT_TRUE(wb.range_has_locked(range(2, 2, 0, 0)));
  // Row style over column style, column style over nothing.
  row_style(5, unlocked);
  EXPECT_FALSE(wb.range_has_locked(range(5, 0, 5, 100)));
  col_style(7, unlocked);
  EXPECT_FALSE(wb.range_has_locked(range(6, 7, 20, 7)));
}

TEST_F(LockedCells, BoundaryBetweenThePaths) {
  // Every cell unlocked by its column: the cell path reads each effective
  // style; the entry path needs a styled column for every column of the range.
  for (std::uint32_t c = 0; c < 256; ++c) col_style(c, unlocked);
  EXPECT_FALSE(wb.range_has_locked(range(0, 0, 255, 255)));    // 65,536 cells
  EXPECT_FALSE(wb.range_has_locked(range(0, 0, 256, 255)));    // entry path, all styled
  EXPECT_TRUE(wb.range_has_locked(range(0, 0, 255, 256)));     // column 256 unstyled
}

TEST_F(LockedCells, WholeRowsFromRowEntries) {
  for (std::uint32_t r = 10; r < 15; ++r) row_style(r, unlocked);
  own(12, 3, unlocked);
  EXPECT_FALSE(wb.range_has_locked(range(10, 0, 14, LAST_COL)));  // 81,920 cells
  own(11, 9, hidden_only);
  EXPECT_TRUE(wb.range_has_locked(range(10, 0, 14, LAST_COL)));
  own(11, 9, 0);
  row_style(10, hidden_only);
  EXPECT_TRUE(wb.range_has_locked(range(10, 0, 14, LAST_COL)));
  ASSERT_TRUE(wb.set_row_info(SheetId{0}, 10, RowInfo{}));
  EXPECT_TRUE(wb.range_has_locked(range(10, 0, 14, LAST_COL)));  // row 10 unstyled, no columns
  EXPECT_TRUE(wb.range_has_locked(range(0, 0, LAST_ROW, LAST_COL)));
}

TEST_F(LockedCells, EntryPathAgreesWithCellsOnStoredEntries) {
  // On ranges whose every cell has a stored entry of some kind, both paths
  // see the same styles, so the entry path must agree with a cell walk.
  std::mt19937 rng(3);
  const StyleId choice[] = {unlocked, hidden_only};
  for (std::uint32_t c = 0; c < 300; ++c) col_style(c, unlocked);
  for (int i = 0; i < 200; ++i) own(rng() % 300, rng() % 300, choice[rng() % 7 == 0]);
  for (int t = 0; t < 20; ++t) {
    const std::uint32_t r0 = rng() % 300, c0 = rng() % 300;
    const RangeRef big = range(r0, c0, r0 + 260, std::min<std::uint32_t>(299, c0 + 260));
    bool locked = false;
    for (std::uint32_t r = big.r0; r <= big.r1 && !locked; ++r)
      for (std::uint32_t c = big.c0; c <= big.c1 && !locked; ++c)
        locked = wb.is_locked_style(wb.style_id(CellCoord{SheetId{0}, r, c}));
    if (big.cell_count() > 65536) {
      EXPECT_EQ(wb.range_has_locked(big), locked) << t;
    }
  }
}

}  // namespace
}  // namespace model_sheet

// The pivot queries' replies through the document: the recommended pivot
// tables of a source with their refusals, and the reply records (a table's
// information, its items, the pivot cell at a position, the sheet's
// summaries) in their written form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calc_core/document/pivot_queries.h"
#include "doc_basics.h"
#include "pivot_book.h"

namespace calc_core {
namespace {

using model_sheet::pivot::PivotSource;
using testing::pivot_snapshot;
using testing::PivotBook;


// The recommended pivot tables of a source: the proposals in their written
// form, a one-cell source standing for its region, a source without records
// giving none, and the source's refusals; none changes the document.
TEST(PivotReplies, RecommendedPivotTables) {
  // The sales source is added as a sheet of its own next to the book's existing content, and every
  // range case below points at it.
  PivotBook b;
  Workbook& wb = b.doc.workbook;
  const SheetId sales = wb.add_sheet("Sales")->sheet;
  const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast"};
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 0}, "Region"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 1}, "Sales"));
  // Record i goes to row i + 1 under region i % 6 with the value i * 10 + 3, so each region gets
  // ten records. North takes i = 0, 6, ..., 54, which sum to 270, and so totals 270 * 10 + 10 * 3
  // = 2730.
  for (std::uint32_t i = 0; i < 60; ++i) {
    ASSERT_TRUE(wb.set_input(CellCoord{sales, i + 1, 0}, regions[i % 6]));
    ASSERT_TRUE(wb.set_input(CellCoord{sales, i + 1, 1}, std::to_string(i * 10 + 3)));
  }
  // The small sources stand apart from the sales block: columns 2, 3 and 5 stay empty, so the
  // region found around a sales cell ends at column 1.
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 4}, "Lone"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 6}, "A"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 1, 6}, "x"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 8}, ""));
  // Column 7 gets no input at all, so the range over columns 7 and 8 has a header cell without a
  // name and is refused.
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 1, 8}, "1"));
  const std::string before = pivot_snapshot(b.doc);

  // The preview lists the regions in ascending label order, not in the order they first appear in
  // the source, and its values are strings. The grand total is the sum of the six rows, 17880.
  const std::string whole =
      R"([{"title":"Sum of Sales by Region","fields":{"rows":[{"field":0,"sort":{"kind":"ascending"},)"
      R"("subtotals":{"kind":"automatic"},"layout":"compact"}],"cols":[],"values":[{"field":1,"func":"sum",)"
      R"("showAs":{"kind":"normal"}}],"filters":[]},"preview":[["Row Labels","Sum of Sales"],["Centre","3130"],)"
      R"(["Coast","3230"],["East","2930"],["North","2730"],["South","2830"],["West","3030"],)"
      R"(["Grand Total","17880"]]}])";
  const std::uint32_t s = sales.id;
  // The expected text is either the proposals' JSON or the error's message. The invalid range has
  // its first row after its last. The oversized one spans 1048576 rows by 5 columns, 5242880
  // cells; four columns would be exactly 4194304 and not above the limit.
  struct Case {
    PivotSourceSpec source;
    std::string want;
  } cases[] = {
      {PivotSourceSpec::Range{s, 0, 0, 60, 1}, whole},
      {PivotSourceSpec::Range{s, 17, 1, 17, 1}, whole},  // one cell: its region
      {PivotSourceSpec::Range{s, 0, 4, 0, 4}, "[]"},      // a header without records
      {PivotSourceSpec::Range{s, 0, 6, 1, 6}, "[]"},      // one text field: no value field
      {PivotSourceSpec::Range{9, 0, 0, 1, 1}, "unknown sheet 9"},
      {PivotSourceSpec::Range{s, 2, 0, 1, 1}, "invalid range"},
      {PivotSourceSpec::Range{s, 0, 0, 1048575, 4}, "range has more than 4194304 cells"},
      {PivotSourceSpec::Range{s, 0, 7, 1, 8}, "invalid pivot table: the source needs a name in every header cell"},
      {PivotSourceSpec::Name{"Nowhere"}, "invalid pivot table: the source range does not exist"},
  };
  for (const Case& c : cases) {
    auto got = recommend_pivots(b.doc, c.source);
    EXPECT_EQ(got ? testing::json(*got) : got.error().to_string(), c.want) << testing::json(c.source);
  }
  // Compared once after the loop, so it covers the refused sources as well as the accepted ones.
  EXPECT_EQ(pivot_snapshot(b.doc), before);
  // Empty field lists and an empty preview are written as empty arrays, not left out.
  EXPECT_EQ(testing::json(PivotRecommendation{"T", {}, {}}),
            R"({"title":"T","fields":{"rows":[],"cols":[],"values":[],"filters":[]},"preview":[]})");
}

// The reply records in their written form: members present only when their
// condition holds, in their order.
TEST(PivotReplies, GoldenJson) {
  using model_sheet::pivot::Item;
  PivotBook b;
  auto info = pivot_info(b.doc, 1);
  ASSERT_TRUE(info);
  // Only the reply is trimmed, to keep the expected text short. The fields still report the areas
  // "rows" and "filters", and the document's own table keeps its layout for the queries further
  // down.
  info->table.rows.clear();
  info->table.filters.clear();
  EXPECT_EQ(testing::json(*info),
            R"({"sheet":1,"table":{"id":1,"name":"PivotTable1","cacheId":1,"location":{"r0":0,"c0":0,"r1":5,"c1":1},)"
            R"("rows":[],"cols":[],"filters":[],"values":[{"field":2,"func":"sum","showAs":{"kind":"normal"}}],)"
            R"("options":{"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1}},)"
            R"("source":{"kind":"range","sheet":"Data","r0":0,"c0":0,"r1":3,"c1":2},)"
            R"("fields":[{"index":0,"name":"Region","kind":"text","items":2,"area":"rows"},)"
            R"({"index":1,"name":"City","kind":"text","items":3,"area":"filters"},)"
            R"({"index":2,"name":"Sales","kind":"number","items":3,"value":true}],"captions":["Sum of Sales"]})");
  // A record filled by hand, to reach the members that the book's own table leaves out: the group,
  // the field formula, the stale and read-only flags and the calculated items.
  PivotInfo full;
  full.sheet = SheetId{2};
  full.table = model_sheet::PivotTable(4, "P", 3, 0, 0);
  full.source = PivotSource{PivotSource::Table{"T"}};
  full.fields.push_back(PivotFieldInfo{0, "When", model_sheet::pivot::FieldKind::Date, 12, PivotArea::Columns, true,
                                       "=a*2", model_sheet::pivot::FieldGroup{
                                                   model_sheet::pivot::GroupKind::Items{{0, 0, 1}}, 1}});
  full.captions = {"Total"};
  full.stale = true;
  full.read_only = true;
  full.calculated_items.push_back(PivotCalcItemInfo{0, 3, "Both", "=a+b"});
  const std::string written = testing::json(full);
  // Only the tail from "source" onward is compared. In the group, "base" is written before the
  // kind, although the kind comes first in the initializer.
  EXPECT_NE(written.find(R"("source":{"kind":"table","name":"T"},"fields":[{"index":0,"name":"When","kind":"date",)"
                         R"("items":12,"area":"columns","value":true,"formula":"=a*2","group":{"base":1,"kind":"items",)"
                         R"("map":[0,0,1]}}],"captions":["Total"],"stale":true,"readOnly":true,)"
                         R"("calculatedItems":[{"field":0,"item":3,"name":"Both","formula":"=a+b"}]})"),
            std::string::npos)
      << written;

  auto items = pivot_items(b.doc, 1, 0);
  ASSERT_TRUE(items);
  EXPECT_EQ(testing::json(*items), R"([{"index":0,"label":"East","value":{"t":"text","v":"East"},"checked":true,)"
                                   R"("hasData":true},{"index":1,"label":"West","value":{"t":"text","v":"West"},)"
                                   R"("checked":true,"hasData":true}])");
  // False "checked" and "hasData" are still written, while "collapsed" and "calculated" appear
  // only when true, as the items above show. The raw string needs the x delimiter because the
  // label's closing parenthesis and quote would end a plain one.
  EXPECT_EQ(testing::json(PivotItemInfo{5, "(blank)", Item(), false, true, false, true}),
            R"x({"index":5,"label":"(blank)","value":{"t":"blank"},"checked":false,"collapsed":true,)x"
            R"("hasData":false,"calculated":true})");
  // The source has fields 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(pivot_items(b.doc, 1, 3).error().to_string(), "invalid pivot table: no such field");
  EXPECT_EQ(pivot_items(b.doc, 9, 0).error().to_string(), "unknown pivot table 9");

  // The reply has two layers: the outer one fails for an unknown sheet, the inner one is empty
  // when no pivot table covers the position. Row 3 holds the label of item 0, East.
  auto at = pivot_at(b.doc, b.report, 3, 0);
  ASSERT_TRUE(at && *at);
  EXPECT_EQ(testing::json(**at),
            R"({"id":1,"name":"PivotTable1","cell":{"id":1,"kind":"rowLabel","level":0,"field":0,"item":0}})");
  // Inside the location, between the report filter and the body: no cell.
  auto gap = pivot_at(b.doc, b.report, 1, 0);
  // The table is still found here; only the "cell" member is missing from its reply.
  ASSERT_TRUE(gap && *gap);
  EXPECT_EQ(testing::json(**gap), R"({"id":1,"name":"PivotTable1"})");
  // The location ends at row 5 and column 1, so this position succeeds with an empty inner value.
  auto outside = pivot_at(b.doc, b.report, 40, 40);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(*outside);
  EXPECT_EQ(pivot_at(b.doc, SheetId{9}, 0, 0).error().to_string(), "unknown sheet 9");

  // The query takes a sheet, not a table id, so even a single table comes back in a list.
  const std::vector<PivotSummary> summaries = pivot_summaries(b.doc, b.report);
  EXPECT_EQ(testing::json(summaries),
            R"([{"id":1,"name":"PivotTable1","location":{"r0":0,"c0":0,"r1":5,"c1":1},)"
            R"("table":{"r0":0,"c0":0,"r1":5,"c1":1},"style":"PivotStyleLight16","banded":false,)"
            R"("rowHeaders":true,"colHeaders":true}])");
}

}  // namespace
}  // namespace calc_core

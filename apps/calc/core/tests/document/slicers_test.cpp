// The slicer commands through the document: each with 20 undo and redo
// cycles (the snapshot equal at every step, the inverse not growing), the
// cascade of inserted anchors, refusals that change nothing, the table
// path's inverse and rows, deleting the last slicer of a cache with its
// filter, pruning after a table goes, the views in the sheet list, and the
// pivot path: selections and connections filtering pivot tables, failures
// that change nothing; the slicers' places among the sheet's pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/dispatch/error.h"
#include "codec/json.h"
#include "doc_support.h"
#include "document/handlers/slicers.h"
#include "document/road.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using model_sheet::chart::ChartAnchor;
using model_sheet::chart::CellOffset;
using testing::command;
using testing::expect_cycles;
constexpr SheetId S0{0};

#define ONE_CELL R"({"type":"oneCell","from":{"col":5,"row":1},"width":1828800,"height":2524125})"
#define REGION R"({"kind":"table","table":1,"column":1})"
#define FLAG R"({"kind":"table","table":1,"column":3})"

// A table "Sales" (id 1) over A1:C6: Region, Amount, Flag.
CalcDocument sales() {
  CalcDocument doc;
  const char* rows[][3] = {{"Region", "Amount", "Flag"}, {"East", "1", "n"}, {"West", "2", "y"},
                           {"east", "3", "n"},         {"North", "4", "y"}, {"West", "5", "n"}};
  for (std::uint32_t r = 0; r < 6; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      EXPECT_TRUE(doc.workbook.set_input(CellCoord{S0, r, c}, rows[r][c]));
  EXPECT_TRUE(doc.workbook.set_tables(
      S0, {model_sheet::tables::Table::make(1, "Sales", 0, 0, 5, 2, {"Region", "Amount", "Flag"})}));
  return doc;
}

std::string insert(std::string_view sources, std::string_view anchor = ONE_CELL, std::uint32_t sheet = 0) {
  return R"({"type":"insertSlicers","sheet":)" + std::to_string(sheet) + R"(,"sources":)" + std::string(sources) +
         R"(,"anchor":)" + std::string(anchor) + "}";
}

std::string error_of(const std::expected<Applied, CalcError>& r) {
  return r ? "ok" : std::string(dispatch::error_code(r.error())) + ": " + r.error().to_string();
}

TEST(SlicerCommands, EachWithTwentyUndoRedoCycles) {
  CalcDocument doc = sales();
  expect_cycles(doc, command(insert("[" REGION "," FLAG "]")), "insert two");
  expect_cycles(doc, command(R"({"type":"setSlicerSelection","cache":"slicer_region","selected":["West"]})"),
                "select West");
  expect_cycles(doc, command(R"({"type":"updateSlicer","id":1,"patch":{"name":"  Area  ","sort":"descending",)"
                             R"("style":"SlicerStyleOther2","columns":2,"rowHeight":300000}})"),
                "update");
  {
    // An empty patch changes nothing and still gives an undo entry.
    const std::string before = testing::snap(doc);
    auto empty = doc.apply(command(R"({"type":"updateSlicer","id":1,"patch":{}})"));
    ASSERT_TRUE(empty && empty->inverse);
    EXPECT_EQ(testing::snap(doc), before);
    ASSERT_TRUE(doc.apply(*empty->inverse, true));
    EXPECT_EQ(testing::snap(doc), before);
  }
  expect_cycles(doc, command(R"({"type":"setSlicerSelection","cache":"Slicer_Region"})"), "clear selection");
  expect_cycles(doc, command(R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["north"]})"),
                "select north");
  expect_cycles(doc, command(R"({"type":"deleteSlicer","id":1})"), "delete the last slicer of its cache");
  expect_cycles(doc, command(R"({"type":"restoreSlicers","caches":[],"sheets":[]})"), "restore nothing");
}

// A slicer and a picture share the sheet's stacking order: the slicer
// inserted after the picture lies above it, Send to Back on the slicer puts it
// under the picture (the sheet list carrying the slicer's new place), and
// undo and redo keep every place.
TEST(SlicerCommands, StackWithPictures) {
  CalcDocument doc = sales();
  ASSERT_TRUE(doc.apply(command(
      R"({"type":"addPicture","sheet":0,"picture":{"id":0,"anchor":)" ONE_CELL
      R"(,"media":{"contentType":"image/png","data":"iVBORw=="}}})")));
  ASSERT_TRUE(doc.apply(command(insert("[" REGION "]"))));
  const auto places = [&] {
    return std::to_string(doc.workbook.pictures(S0)[0].z_index) + " " + std::to_string(doc.workbook.slicers(S0)[0].z_index);
  };
  EXPECT_EQ(places(), "0 1");
  auto done = doc.apply(command(R"({"type":"reorderPicture","sheet":0,"id":1,"to":"back","kind":"slicer"})"));
  ASSERT_TRUE(done) << error_of(done);
  EXPECT_EQ(places(), "1 0");
  ASSERT_TRUE(done->patch.sheets.has_value());
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(places(), "0 1");
  expect_cycles(doc, command(R"({"type":"reorderPicture","sheet":0,"id":1,"to":"back","kind":"slicer"})"),
                "slicer to back");
}

TEST(SlicerCommands, CascadedAnchorsSaturate) {
  const ChartAnchor two{ChartAnchor::TwoCell{CellOffset{2, 5, 7, 8}, CellOffset{4, 15, 0, 0}}};
  const auto at = [](const ChartAnchor& a) {
    const auto& t = std::get<ChartAnchor::TwoCell>(a.value);
    return std::to_string(t.from.col) + "," + std::to_string(t.from.row) + "-" + std::to_string(t.to.col) + "," +
           std::to_string(t.to.row);
  };
  EXPECT_EQ(at(handlers::cascaded_anchor(two, 0)), "2,5-4,15");
  EXPECT_EQ(at(handlers::cascaded_anchor(two, 1)), "3,7-5,17");
  EXPECT_EQ(at(handlers::cascaded_anchor(two, 2)), "4,9-6,19");
  EXPECT_EQ(at(handlers::cascaded_anchor(two, 4294967295u)), "16383,1048575-16383,1048575");
  const ChartAnchor abs{ChartAnchor::Absolute{0, 0, 10, 10}};
  const ChartAnchor moved = handlers::cascaded_anchor(abs, 2);
  const auto& a2 = std::get<ChartAnchor::Absolute>(moved.value);
  EXPECT_EQ(a2.x, 381000);
  EXPECT_EQ(a2.y, 381000);
  const ChartAnchor far{ChartAnchor::Absolute{std::numeric_limits<std::int64_t>::max() - 5, 0, 1, 1}};
  EXPECT_EQ(std::get<ChartAnchor::Absolute>(handlers::cascaded_anchor(far, 1).value).x,
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(std::get<ChartAnchor::Absolute>(handlers::cascaded_anchor(abs, ~std::uint64_t{0}).value).y,
            std::numeric_limits<std::int64_t>::max());

  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "," FLAG "," REGION "]",
                                              R"({"type":"oneCell","from":{"col":2,"row":10},"width":1,"height":1})")))),
            "ok");
  std::string placed;
  for (const auto& s : doc.workbook.slicers(S0)) {
    const auto& o = std::get<ChartAnchor::OneCell>(s.anchor.value);
    placed += std::to_string(o.from.row) + "," + std::to_string(o.from.col) + " ";
  }
  EXPECT_EQ(placed, "10,2 12,3 14,4 ");
}

TEST(SlicerCommands, RefusalsChangeNothing) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "]")))), "ok");
  const std::string before = testing::snap(doc);
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {insert("[]", ONE_CELL, 9), "unknown_sheet: unknown sheet 9"},
      {insert("[]"), "invalid_slicer: invalid slicer: no source"},
      {insert("[" REGION R"(,{"kind":"table","table":1,"column":9}])"),
       "invalid_slicer: invalid slicer: the source does not exist"},
      {R"({"type":"updateSlicer","id":9,"patch":{}})", "invalid_slicer: invalid slicer: unknown slicer 9"},
      {R"({"type":"updateSlicer","id":1,"patch":{"caption":"x","style":"SlicerStyleDark7"}})",
       "invalid_slicer: invalid slicer: unknown slicer style \"SlicerStyleDark7\""},
      {R"({"type":"updateSlicer","id":1,"patch":{"style":"slicerstylelight1"}})",
       "invalid_slicer: invalid slicer: unknown slicer style \"slicerstylelight1\""},
      {R"({"type":"updateSlicer","id":1,"patch":{"name":"   "}})",
       "invalid_slicer: invalid slicer: duplicate slicer name \"\""},
      {R"({"type":"updateSlicer","id":1,"patch":{"columns":0}})",
       "invalid_slicer: invalid slicer: Region: invalid columns or height"},
      {R"({"type":"updateSlicer","id":1,"patch":{"rowHeight":0}})",
       "invalid_slicer: invalid slicer: Region: invalid columns or height"},
      {R"({"type":"deleteSlicer","id":4})", "invalid_slicer: invalid slicer: unknown slicer 4"},
      {R"({"type":"setSlicerSelection","cache":"nope"})", "invalid_slicer: invalid slicer: unknown slicer cache \"nope\""},
      {R"({"type":"setSlicerConnections","cache":"Slicer_Region","pivots":[1]})",
       "invalid_slicer: invalid slicer: a table slicer has no report connections"},
      {R"({"type":"restoreSlicers","caches":[],"sheets":[{"sheet":0,"slicers":[{"id":1,"name":"a","cache":"c",)"
       R"("caption":"","style":"","anchor":)" ONE_CELL "}]}]}",
       "invalid_slicer: invalid slicer: a: unknown cache \"c\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(doc.apply(command(c.text))), c.want) << c.text;
    EXPECT_EQ(testing::snap(doc), before) << c.text;
  }
}

TEST(SlicerCommands, TableSelectionInverseAndRows) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "]")))), "ok");
  auto r = doc.apply(command(R"({"type":"setSlicerSelection","cache":"SLICER_REGION","selected":["east"]})"));
  ASSERT_TRUE(r) << error_of(r);
  // West, North, West hidden; the compound restores rows, then the filter
  // state, then the table (the apply step's comparison).
  const std::string inverse = command_text(*r->inverse);
  EXPECT_TRUE(inverse.starts_with(R"({"type":"compound","commands":[{"type":"restoreRows","sheet":0,"rows":[{"row":2,)"))
      << inverse;
  EXPECT_NE(inverse.find("restoreFilterState"), std::string::npos) << inverse;
  EXPECT_NE(inverse.find("restoreTables"), std::string::npos) << inverse;
  ASSERT_EQ(r->patch.rows.size(), 1u);
  std::string hidden;
  for (const RowView& v : r->patch.rows[0].rows) hidden += std::to_string(v.row) + (v.hidden ? "h " : " ");
  EXPECT_EQ(hidden, "2h 4h 5h ");
  ASSERT_TRUE(r->patch.sheets);
  const auto& view = (*r->patch.sheets)[0].slicers.at(0);
  std::string items;
  for (const auto& i : view.items) items += i.name + (i.selected ? "+ " : "- ");
  EXPECT_EQ(items, "East+ North- West- ");
  // The same selection again changes no row: the inverse restores the
  // filter state alone.
  auto again = doc.apply(command(R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["EAST"]})"));
  ASSERT_TRUE(again);
  EXPECT_EQ(command_text(*again->inverse).find("restoreRows"), std::string::npos);
}

// The selection's sheet list is built once, after every stage of the
// command: it is the list of the state the command leaves (the table's
// filter record and each slicer's views as they are now), whether the
// selection hides rows, changes nothing, or is cleared, and through a
// compound and its undo as well.
TEST(SlicerCommands, TableSelectionSheetListIsTheStateAfter) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "," FLAG "]")))), "ok");
  const char* steps[] = {
      R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["west","north"]})",
      R"({"type":"setSlicerSelection","cache":"Slicer_Flag","selected":["y"]})",
      R"({"type":"setSlicerSelection","cache":"Slicer_Flag","selected":["y"]})",
      R"({"type":"setSlicerSelection","cache":"Slicer_Region"})",
      R"({"type":"compound","commands":[{"type":"setSlicerSelection","cache":"Slicer_Region","selected":["east"]},)"
      R"({"type":"setSlicerSelection","cache":"Slicer_Flag"}]})",
  };
  for (const char* step : steps) {
    auto r = doc.apply(command(step));
    ASSERT_TRUE(r) << step << ": " << error_of(r);
    ASSERT_TRUE(r->patch.sheets) << step;
    EXPECT_EQ(*r->patch.sheets, doc.sheet_infos()) << step;
    auto back = doc.apply(*r->inverse);
    ASSERT_TRUE(back) << step << ": " << error_of(back);
    if (back->patch.sheets) {
      EXPECT_EQ(*back->patch.sheets, doc.sheet_infos()) << step;
    }
    auto again = doc.apply(command(step));
    ASSERT_TRUE(again) << step;
    ASSERT_TRUE(again->patch.sheets) << step;
    EXPECT_EQ(*again->patch.sheets, doc.sheet_infos()) << step;
  }
  // The last state: East selected, no flag filter; the views say so.
  const std::vector<SheetInfo> infos = doc.sheet_infos();
  const auto& views = infos[0].slicers;
  ASSERT_EQ(views.size(), 2u);
  std::string items;
  for (const auto& i : views[0].items) items += i.name + (i.selected ? "+ " : "- ");
  EXPECT_EQ(items, "East+ North- West- ");
}

TEST(SlicerCommands, DeletingTheLastSlicerClearsItsFilter) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "]")))), "ok");
  // A second slicer on the same cache.
  model_sheet::slicer::SlicerState s = doc.workbook.slicer_state();
  model_sheet::slicer::Slicer twin = s.sheets[0].second[0];
  twin.id = 2;
  twin.name = "Twin";
  s.sheets[0].second.push_back(twin);
  ASSERT_TRUE(doc.workbook.set_slicer_state(s));
  ASSERT_TRUE(doc.apply(command(R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["West"]})")));
  ASSERT_EQ(error_of(doc.apply(command(R"({"type":"deleteSlicer","id":2})"))), "ok");
  EXPECT_EQ(doc.workbook.slicer_caches.size(), 1u);
  ASSERT_TRUE(doc.workbook.rows(S0).contains(1));
  EXPECT_TRUE(doc.workbook.rows(S0).find(1)->second.hidden) << "the filter stays";
  const std::string before = testing::snap(doc);
  auto last = doc.apply(command(R"({"type":"deleteSlicer","id":1})"));
  ASSERT_TRUE(last) << error_of(last);
  EXPECT_TRUE(doc.workbook.slicer_caches.empty());
  EXPECT_FALSE(doc.workbook.rows(S0).contains(1) && doc.workbook.rows(S0).find(1)->second.hidden)
      << "the filter is cleared";
  ASSERT_TRUE(doc.apply(*last->inverse, true));
  EXPECT_EQ(testing::snap(doc), before) << "one undo brings back slicer, cache and filter";
}

// The store after the cleared filter fails (a cache left without its
// source stands in the state): the filter and its rows come back too.
TEST(SlicerCommands, AFailedDeleteChangesNothing) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "]")))), "ok");
  ASSERT_TRUE(doc.apply(command(R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["West"]})")));
  model_sheet::slicer::SlicerCache orphan;
  orphan.name = "Slicer_Gone";
  orphan.source = model_sheet::slicer::SlicerSource{model_sheet::slicer::SlicerSource::Table{99, 1}};
  doc.workbook.slicer_caches.push_back(orphan);
  const std::string before = testing::snap(doc);
  EXPECT_EQ(error_of(doc.apply(command(R"({"type":"deleteSlicer","id":1})"))),
            "invalid_slicer: invalid slicer: Slicer_Gone: the source does not exist");
  EXPECT_EQ(testing::snap(doc), before);
}

TEST(SlicerCommands, PruneWhenTheTableGoes) {
  CalcDocument doc = sales();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" REGION "]")))), "ok");
  const std::string before = testing::snap(doc);
  auto r = doc.apply(command(R"({"type":"restoreTables","sheet":0,"tables":[]})"));
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_TRUE(doc.workbook.slicer_caches.empty());
  EXPECT_TRUE(doc.workbook.slicers(S0).empty());
  ASSERT_TRUE(doc.apply(*r->inverse, true));
  EXPECT_EQ(testing::snap(doc), before);
}

// ---- pivot slicers ---------------------------------------------------------------

// Region (East, North, West, blank) and Amount on A1:B5, one pivot cache
// over them and three pivot tables on row 11, summing Amount: Region on the
// rows (P1 at A11), as a page field (P2 at E11), on neither (P3 at I11);
// with `columns`, a fourth (P4 at M11) has Region on its columns.
CalcDocument pivot_book(bool columns = false) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  const char* rows[][2] = {{"Region", "Amount"}, {"East", "1"}, {"North", "2"}, {"West", "3"}, {"", "4"}};
  for (std::uint32_t r = 0; r < 5; ++r)
    for (std::uint32_t c = 0; c < 2; ++c)
      if (*rows[r][c]) {
        EXPECT_TRUE(wb.set_input(CellCoord{S0, r, c}, rows[r][c]));
      }
  const model_sheet::pivot::PivotSource source = model_sheet::pivot::PivotSource::range("Sheet1", 0, 0, 4, 1);
  model_sheet::PivotCache cache;
  cache.id = 1;
  cache.source = source;
  auto read = wb.read_pivot_source(source);
  EXPECT_TRUE(read) << (read ? "" : read.error().to_string());
  if (read) {
    cache.fields = std::move(read->first);
    cache.records = std::move(read->second);
  }
  wb.set_pivot_caches({cache});
  std::vector<model_sheet::PivotTable> list;
  for (std::uint32_t i = 0; i < (columns ? 4u : 3u); ++i) {
    model_sheet::PivotTable t(i + 1, "P" + std::to_string(i + 1), 1, 10, i * 4);
    t.values.push_back(model_sheet::pivot::DataField{"", std::nullopt, {}, 1, model_sheet::pivot::AggFunc::Sum});
    model_sheet::pivot::AxisField axis;
    axis.field = 0;
    if (i == 0) t.rows.push_back(axis);
    if (i == 1) t.filters.push_back(model_sheet::pivot::PageField{model_sheet::pivot::PageSelection::All{}, 0});
    if (i == 3) t.cols.push_back(axis);
    list.push_back(std::move(t));
  }
  EXPECT_TRUE(wb.set_pivots(S0, list));
  std::vector<std::pair<SheetId, std::uint32_t>> all;
  for (const auto& t : list) all.emplace_back(S0, t.id);
  auto rendered = wb.render_pivots(all);
  EXPECT_TRUE(rendered) << rendered.error().to_string();
  return doc;
}

// The grand total of a pivot table's output as shown ("" when it has none).
std::string grand_total(const CalcDocument& doc, std::uint32_t pivot) {
  const auto* out = doc.workbook.pivot_output(pivot);
  if (!out) return "no output";
  std::string last;
  for (const auto& cell : out->cells)
    if (cell.role == model_sheet::pivot::CellRole::GrandTotal || cell.role == model_sheet::pivot::CellRole::Value)
      last = doc.workbook.display_text(CellCoord{S0, cell.row, cell.col});
  return last;
}

#define PIVOT_REGION R"({"kind":"pivot","cache":1,"field":0,"pivots":[1,2,3]})"

// A selection on a pivot slicer becomes the connected pivot tables' filter
// on the field (hidden items on the rows, the page selection, a field
// filter), each drawn again; every command undoes and redoes 20 times as
// one entry, and the patch carries the outputs' cells and the views.
TEST(SlicerCommands, PivotSelectionFiltersTheConnectedPivotTables) {
  CalcDocument doc = pivot_book();
  ASSERT_EQ(error_of(doc.apply(command(insert("[" PIVOT_REGION "]")))), "ok");
  ASSERT_EQ(grand_total(doc, 3), "10");
  struct Case {
    std::string desc;
    std::string command;
    std::size_t hidden;   // on P1's rows and in the cache
    bool page_all;        // P2's page selection
    std::size_t filters;  // P3's field filters
    std::string total;    // P3's total
  };
  const Case cases[] = {
      {"two of four", R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["east","WEST"]})", 2,
       false, 1, "4"},
      {"one", R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["North"]})", 3, false, 1, "2"},
      {"all named", R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["East","North","West",""]})",
       0, true, 0, "10"},
      {"none", R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":[]})", 4, false, 1, ""},
      {"cleared", R"({"type":"setSlicerSelection","cache":"Slicer_Region"})", 0, true, 0, "10"},
      {"two again", R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["West","East"]})", 2, false,
       1, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    const CalcCommand cmd = command(c.command);
    auto done = doc.apply(cmd);
    ASSERT_TRUE(done) << error_of(done);
    EXPECT_TRUE(done->patch.sheets.has_value());
    EXPECT_FALSE(done->patch.cells.empty());
    ASSERT_TRUE(doc.apply(*done->inverse, true));
    expect_cycles(doc, cmd, c.desc);
    const auto& pivots = doc.workbook.pivots(S0);
    EXPECT_EQ(doc.workbook.slicer_caches[0].hidden.size(), c.hidden);
    EXPECT_EQ(pivots[0].rows[0].hidden_items, doc.workbook.slicer_caches[0].hidden);
    EXPECT_EQ(std::holds_alternative<model_sheet::pivot::PageSelection::All>(pivots[1].filters[0].selected),
              c.page_all);
    EXPECT_EQ(pivots[2].field_filters.size(), c.filters);
    EXPECT_EQ(grand_total(doc, 3), c.total);
    EXPECT_FALSE(doc.workbook.pivot_journal.has_value());
  }

  // Connections: P2 and P3 leave and lose the filter, P1 keeps it.
  expect_cycles(doc, command(R"({"type":"setSlicerConnections","cache":"Slicer_Region","pivots":[1]})"),
                "connect P1 only");
  EXPECT_EQ(doc.workbook.slicer_caches[0].source.as_pivot()->pivots, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(doc.workbook.pivots(S0)[0].rows[0].hidden_items.size(), 2u);
  EXPECT_TRUE(doc.workbook.pivots(S0)[2].field_filters.empty());
  EXPECT_EQ(grand_total(doc, 3), "10");
  expect_cycles(doc, command(R"({"type":"setSlicerConnections","cache":"Slicer_Region","pivots":[3,1,3]})"),
                "P3 joins");
  EXPECT_EQ(grand_total(doc, 3), "4");
}

// A failure half way (the fourth pivot table cannot grow back over a cell
// typed beside it, after the first three were drawn again) leaves the
// pivot tables, their cells and the slicers as they were; so does a fault
// at any later point of the road.
TEST(SlicerCommands, AFailedPivotSelectionChangesNothing) {
  const std::string connect4 = R"({"kind":"pivot","cache":1,"field":0,"pivots":[1,2,3,4]})";
  const std::string select_east = R"({"type":"setSlicerSelection","cache":"Slicer_Region","selected":["East"]})";
  {
    CalcDocument doc = pivot_book(true);
    ASSERT_EQ(error_of(doc.apply(command(insert("[" + connect4 + "]")))), "ok");
    ASSERT_EQ(error_of(doc.apply(command(select_east))), "ok");
    const auto* p4 = doc.workbook.pivot_output(4);
    ASSERT_TRUE(p4);
    // Right of P4's narrowed output, where its other items' columns go.
    ASSERT_TRUE(doc.apply(command(R"({"type":"setInput","sheet":0,"row":12,"col":)" +
                                  std::to_string(p4->table_rect.c1 + 1) + R"(,"input":"x"})")));
    const std::string before = testing::snap(doc);
    auto failed = doc.apply(command(R"({"type":"setSlicerSelection","cache":"Slicer_Region"})"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(dispatch::error_code(failed.error()), "pivot_overlap") << failed.error().to_string();
    EXPECT_EQ(testing::snap(doc), before);
    EXPECT_FALSE(doc.workbook.pivot_journal.has_value());
    EXPECT_EQ(grand_total(doc, 3), "1");
  }
  for (std::size_t fail_at = 1;; ++fail_at) {
    CalcDocument doc = pivot_book();
    ASSERT_EQ(error_of(doc.apply(command(insert("[" PIVOT_REGION "]")))), "ok");
    const std::string before = testing::snap(doc);
    std::size_t calls = 0;
    road::FaultHook seam;
    seam.at = [&](CalcDocument&, road::Point, std::size_t) -> std::optional<CalcError> {
      return ++calls == fail_at ? std::optional(CalcError::goal_seek("injected")) : std::nullopt;
    };
    road::fault_hook = &seam;
    auto done = doc.apply(command(select_east));
    road::fault_hook = nullptr;
    if (done) {
      EXPECT_GT(fail_at, 3u) << "the road has more points than that";
      break;
    }
    EXPECT_EQ(testing::snap(doc), before) << "fault at point " << fail_at;
  }
}

// Bad pivot slicers: a connected pivot table that is gone, connections
// outside the cache; neither changes anything.
TEST(SlicerCommands, PivotPathRefusals) {
  CalcDocument doc = sales();
  model_sheet::slicer::SlicerCache cache;
  cache.name = "Slicer_P";
  cache.source = model_sheet::slicer::SlicerSource{model_sheet::slicer::SlicerSource::Pivot{1, 0, {3}}};
  doc.workbook.slicer_caches.push_back(cache);
  const std::string before = testing::snap(doc);
  EXPECT_EQ(error_of(doc.apply(command(R"({"type":"setSlicerSelection","cache":"Slicer_P","selected":["x"]})"))),
            "unknown_pivot: unknown pivot table 3");
  EXPECT_EQ(error_of(doc.apply(command(R"({"type":"setSlicerConnections","cache":"Slicer_P","pivots":[]})"))),
            "invalid_slicer: invalid slicer: connect pivot tables of the same cache only");
  EXPECT_EQ(testing::snap(doc), before);
  EXPECT_FALSE(doc.workbook.pivot_journal.has_value());
}

}  // namespace
}  // namespace calc_core

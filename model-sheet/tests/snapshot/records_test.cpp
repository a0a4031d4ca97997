// The snapshot records' JSON: the exact text of a new workbook, what each
// member writes and leaves out, and the reader's leniency and refusals.
#include "model_sheet/snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::snapshot {
namespace {

constexpr const char* kNewWorkbook =
    R"({"sheets":[{"name":"Sheet1","cells":[],"cols":[],"rows":[],)"
    R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0}}],"styles":[{}]})";

TEST(SnapshotRecords, NewWorkbookTextAndBack) {
  const WorkbookSnapshot snap = Workbook().to_snapshot();
  EXPECT_EQ(write(snap), kNewWorkbook);
  auto back = read(kNewWorkbook);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, snap);
}

// Every list of a snapshot, not only the cells, is read element by element
// from the text: a snapshot of millions of page breaks or merges must never
// be built as one tree first.
TEST(SnapshotRecords, EveryListIsReadAsAStream) {
  const auto has = [](std::span<const std::string_view> keys, std::string_view name) {
    return std::find(keys.begin(), keys.end(), name) != keys.end();
  };
  const auto sheet = codec::json::detail::deferred_keys<SheetSnapshot>();
  for (std::string_view name :
       {"cells", "cols", "rows", "merges", "conditionalFormats", "validations", "charts", "notes",
        "threads", "hyperlinks", "pivots", "tables", "rowBreaks", "colBreaks", "pictures", "slicers",
        "sparklines"}) {
    EXPECT_TRUE(has(sheet, name)) << name;
  }
  const auto book = codec::json::detail::deferred_keys<WorkbookSnapshot>();
  for (std::string_view name : {"sheets", "styles", "names", "persons", "pivotCaches", "slicerCaches"}) {
    EXPECT_TRUE(has(book, name)) << name;
  }
  std::string text = R"({"sheets":[{"name":"S","rowBreaks":[)";
  for (int i = 1; i <= 1000; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  text += R"(]}],"styles":[{}]})";
  auto snap = read(text);
  ASSERT_TRUE(snap) << snap.error().text();
  ASSERT_EQ(snap->sheets[0].row_breaks.size(), 1000u);
  EXPECT_EQ(snap->sheets[0].row_breaks.back(), 1000u);
}

// Records of areas not built yet come back exactly as they were read, in a
// snapshot read and written again and through a workbook built from it;
// notes, persons and charts, built, come back in their own written form; a
// kept object's text and relationships with its picture.
TEST(SnapshotRecords, RecordsOfLaterAreasAreKeptVerbatim) {
  const std::string text =
      R"({"sheets":[{"name":"S","cells":[],"cols":[],"rows":[],)"
      R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0},)"
      R"("charts":[{"id":1,"name":"Chart 1","anchor":{"type":"oneCell","from":{"col":1,"row":3,"colOffset":0,"rowOffset":0},)"
      R"("width":9525,"height":9525},"chart":{"kind":{"type":"pie"},"series":[],)"
      R"("axes":{"cat":{},"val":{"majorGridlines":true}}}}],)"
      R"("notes":[{"row":1,"col":1,"text":[{"text":"né"}]}],"pictures":[{"id":2,"name":"Logo",)"
      R"("anchor":{"type":"absolute","x":0,"y":0,"width":9525,"height":9525},)"
      R"("media":{"contentType":"image/svg+xml","data":"PHN2Zy8+"},"text":"Hi",)"
      R"("links":[{"id":"rId1","type":"t","target":"https://x","external":true}]}]}],)"
      R"("styles":[{}],"persons":[{"id":"p1","name":"A"}],)"
      R"("tableStyles":{"defaultStyle":"TableStyleMedium9"}})";
  auto snap = read(text);
  ASSERT_TRUE(snap) << snap.error().text();
  EXPECT_EQ(write(*snap), text);
  auto wb = Workbook::from_snapshot(*snap);
  ASSERT_TRUE(wb) << wb.error().to_string();
  // The picture, read in the form that carried its image, is written
  // naming it in the workbook's media table.
  const std::string id = picture::media_id(wb->pictures(wb->sheets().front().first).front().media);
  std::string now = text;
  now.replace(now.find(R"("media":{"contentType":"image/svg+xml","data":"PHN2Zy8+"})"),
              std::string_view(R"("media":{"contentType":"image/svg+xml","data":"PHN2Zy8+"})").size(),
              R"("mediaId":")" + id + "\"");
  now.insert(now.size() - 1, R"(,"media":[{"id":")" + id + R"(","contentType":"image/svg+xml","size":6,"data":"PHN2Zy8+"}])");
  EXPECT_EQ(write(wb->to_snapshot()), now);
  // Anything but an object is refused as before.
  EXPECT_FALSE(read(R"({"sheets":[{"name":"S","charts":[1]}],"styles":[{}]})"));
  // A picture that fails its check fails the load.
  auto bad = read(R"({"sheets":[{"name":"S","pictures":[{"id":1,"transparency":101,)"
                  R"("anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1},)"
                  R"("media":{"contentType":"image/png","data":"iVBO"}}]}],"styles":[{}]})");
  ASSERT_TRUE(bad) << bad.error().text();
  EXPECT_FALSE(Workbook::from_snapshot(*bad));
  // So does a sparkline group that fails its check.
  auto empty_group = read(R"({"sheets":[{"name":"S","sparklines":[{"sparklines":[]}]}],"styles":[{}]})");
  ASSERT_TRUE(empty_group) << empty_group.error().text();
  auto refused = Workbook::from_snapshot(*empty_group);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid rule: sparkline: a group without sparklines");
}

// Texts written by an earlier build (workbooks of the corpus opened and
// saved as snapshots, and a sheet with one record of every object family):
// read and written again, and through a workbook built from them, they come
// back byte for byte, whichever unit reads and writes each family.
TEST(SnapshotRecords, TextsOfEarlierBuildsComeBackByteForByte) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(MOLVANE_SNAPSHOT_TEXTS))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 8u);
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    auto snap = read(text);
    ASSERT_TRUE(snap) << file << ": " << snap.error().text();
    EXPECT_EQ(write(*snap), text) << file;
    auto wb = Workbook::from_snapshot(*snap);
    ASSERT_TRUE(wb) << file << ": " << wb.error().to_string();
    const std::string written = write(wb->to_snapshot());
    // A text of a build that carried each picture's image with the picture
    // comes back with the images in the media table, that form as stable.
    if (text.find(R"("media":{)") == std::string::npos) {
      EXPECT_EQ(written, text) << file;
      continue;
    }
    EXPECT_EQ(written.find(R"("media":{)"), std::string::npos) << file;
    auto again = read(written);
    ASSERT_TRUE(again) << file << ": " << again.error().text();
    auto wb_again = Workbook::from_snapshot(*again);
    ASSERT_TRUE(wb_again) << file << ": " << wb_again.error().to_string();
    EXPECT_EQ(write(wb_again->to_snapshot()), written) << file;
    for (const auto& [sheet, name] : wb->sheets()) EXPECT_EQ(wb_again->pictures(sheet), wb->pictures(sheet)) << file;
  }
}

// Pictures of one image, however many and on however many sheets, carry it
// once in the media table: the text grows by the pictures' records, not by
// their images; each picture reads back with its image, the pictures of one
// image sharing its bytes. A picture naming no image fails the load.
TEST(SnapshotRecords, PicturesOfOneImageCarryItOnce) {
  Workbook wb;
  const SheetId two = wb.add_sheet("Two")->sheet;
  const std::vector<std::uint8_t> bytes(30'000, 7);
  std::vector<Picture> first, second;
  for (std::uint32_t i = 0; i < 500; ++i) {
    Picture p;
    p.anchor = ChartAnchor{ChartAnchor::OneCell{{0, i, 0, 0}, 9525, 9525}};
    p.media = core_model::Media(i % 5 ? "image/png" : "image/gif", bytes);  // two images, each bytes of its own
    (i % 2 ? second : first).push_back(std::move(p));
  }
  ASSERT_TRUE(wb.set_pictures(wb.sheets().front().first, first));
  ASSERT_TRUE(wb.set_pictures(two, second));
  const std::string text = write(wb.to_snapshot());
  EXPECT_LT(text.size(), 2 * 40'000 + 500 * 200) << text.size();
  auto snap = read(text);
  ASSERT_TRUE(snap) << snap.error().text();
  ASSERT_EQ(snap->media.size(), 2u);
  auto back = Workbook::from_snapshot(*snap);
  ASSERT_TRUE(back) << back.error().to_string();
  const std::vector<Picture>& read_first = back->pictures(back->sheets().front().first);
  ASSERT_EQ(read_first.size(), 250u);
  EXPECT_EQ(read_first, wb.pictures(wb.sheets().front().first));
  EXPECT_EQ(back->pictures(back->sheets()[1].first), wb.pictures(two));
  EXPECT_EQ(read_first[1].media.data.get(), back->pictures(back->sheets()[1].first)[0].media.data.get());

  const std::string anchor = R"("anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1})";
  for (const std::string& bad :
       {R"({"sheets":[{"name":"S","pictures":[{"id":1,)" + anchor + R"(,"mediaId":"x"}]}],"styles":[{}]})",
        R"({"sheets":[{"name":"S","pictures":[{"id":1,)" + anchor +
            R"(,"mediaId":"x"}]}],"styles":[{}],"media":[{"id":"x","contentType":"image/png","size":3}]})",
        R"({"sheets":[{"name":"S","pictures":[{"id":1,)" + anchor + R"(}]}],"styles":[{}]})"}) {
    auto r = read(bad);
    ASSERT_TRUE(r) << bad << ": " << r.error().text();
    auto refused = Workbook::from_snapshot(*r);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().to_string().rfind("invalid chart: picture 1 names no image", 0), 0u) << refused.error().to_string();
  }
}

// Pivot caches and tables travel as their own records: two caches and three
// tables on two sheets come back equal, byte for byte when written again,
// also through a workbook built from the snapshot.
TEST(SnapshotRecords, PivotCachesAndTablesRoundTrip) {
  Workbook wb;
  auto second = wb.add_sheet("Second");
  ASSERT_TRUE(second);
  using namespace pivot;
  PivotCache sales;
  sales.id = 1;
  sales.source = PivotSource::range("Sheet1", 0, 0, 3, 2);
  for (const char* name : {"Region", "Product", "Sales"}) sales.fields.emplace_back(name);
  sales.fields[2].number_format = "0.00";
  sales.fields.emplace_back("Double");
  sales.fields[3].formula = "Sales*2";
  sales.records = std::vector<Record>{{Item::text("East"), Item::text("Pen"), Item::number(2.5), Item()},
                                      {Item::text("West"), Item::text("Ink"), Item::number(-0.0), Item()},
                                      {Item::text("east"), Item(), Item::error("#N/A"), Item()}};
  sales.normalize();
  sales.calculated_items.push_back({0, 1, "East*2"});
  PivotCache other;
  other.id = 7;
  other.source = PivotSource::Table{"Orders"};
  other.stale = true;
  other.raw = RawPivotXml{"OLAP", "<pivotCacheDefinition/>", std::nullopt};
  wb.pivot_caches = {sales, other};

  PivotTable by_region(1, "PivotTable1", 1, 5, 5);
  AxisField region;
  region.hidden_items = {1};
  region.filter = PivotFilter::Label{LabelOp::BeginsWith, "E", ""};
  by_region.rows.push_back(region);
  DataField average;
  average.field = 2;
  average.func = AggFunc::Average;
  by_region.values.push_back(average);
  PivotTable by_product(2, "PivotTable2", 1, 20, 0);
  AxisField product;
  product.field = 1;
  product.sort = SortOrder::Descending{};
  product.layout = PivotLayout::Tabular;
  by_product.cols.push_back(product);
  by_product.filters.push_back(PageField{PageSelection::Items{{0}}, 0});
  by_product.field_filters.push_back(PageField{PageSelection::All{}, 3});
  by_product.options.banded = true;
  PivotTable kept(3, "Kept", 7, 0, 0);
  kept.raw = RawPivotXml{"OLAP", "<pivotTableDefinition/>", std::nullopt};
  const SheetId first = wb.sheets()[0].first;
  (*wb.sheet_data_mut(first))->pivots = {by_region, by_product};
  (*wb.sheet_data_mut(second->sheet))->pivots = {kept};
  // Laid out, as a workbook holding them writes them: an install computes
  // every output and gives each table its output's rectangle.
  wb.rebuild_pivot_outputs(first);
  wb.rebuild_pivot_outputs(second->sheet);
  EXPECT_EQ(wb.sheet_data(first).pivots[0].location, (PivotRect{5, 5, 7, 6}));

  const WorkbookSnapshot snap = wb.to_snapshot();
  ASSERT_EQ(snap.pivot_caches.size(), 2u);
  ASSERT_EQ(snap.sheets[0].pivots.size(), 2u);
  const std::string text = write(snap);
  auto back = read(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, snap);
  EXPECT_EQ(write(*back), text);
  auto rebuilt = Workbook::from_snapshot(*back);
  ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
  EXPECT_EQ(rebuilt->pivot_caches, wb.pivot_caches);
  EXPECT_EQ(rebuilt->sheet_data(rebuilt->sheets()[1].first).pivots, std::vector<PivotTable>{kept});
  EXPECT_EQ(write(rebuilt->to_snapshot()), text);
}

// A snapshot whose pivot records were kept verbatim (in any valid form:
// members in any order, unknown members, the array form) reads into the
// records and is written back in their own form.
TEST(SnapshotRecords, KeptPivotRecordsReadIntoTheRecords) {
  const std::string text =
      R"({"sheets":[{"name":"S","pivots":[{"location":{"r0":1,"c0":1,"r1":1,"c1":1},"note":[1,{}],)"
      R"("cacheId":4,"name":"P","id":2,"fieldFilters":[]},[3,"Q",4,{"r0":0,"c0":0,"r1":0,"c1":0},[[0]]]]}],)"
      R"("styles":[{}],"pivotCaches":[{"fields":[{"name":"a"}],"records":[[{"v":1,"t":"number"}]],)"
      R"("source":{"name":"N","kind":"name"},"id":4,"extra":null}]})";
  auto snap = read(text);
  ASSERT_TRUE(snap) << snap.error().text();
  ASSERT_EQ(snap->sheets[0].pivots.size(), 2u);
  EXPECT_EQ(snap->sheets[0].pivots[0].cache_id, 4u);
  EXPECT_EQ(snap->sheets[0].pivots[1].rows.size(), 1u);
  ASSERT_EQ(snap->pivot_caches.size(), 1u);
  EXPECT_EQ(*snap->pivot_caches[0].records, (std::vector<pivot::Record>{{pivot::Item::number(1)}}));
  EXPECT_EQ(write(*snap),
            R"({"sheets":[{"name":"S","cells":[],"cols":[],"rows":[],)"
            R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0},"pivots":[)"
            R"({"id":2,"name":"P","cacheId":4,"location":{"r0":1,"c0":1,"r1":1,"c1":1},"rows":[],"cols":[],)"
            R"("filters":[],"values":[],"options":{"style":"PivotStyleLight16","valuesIn":"columns",)"
            R"("compactRowsIndent":1}},{"id":3,"name":"Q","cacheId":4,"location":{"r0":0,"c0":0,"r1":0,"c1":0},)"
            R"("rows":[{"field":0,"sort":{"kind":"ascending"},"subtotals":{"kind":"automatic"},"layout":"compact"}],)"
            R"("cols":[],"filters":[],"values":[],"options":{"style":"PivotStyleLight16","valuesIn":"columns",)"
            R"("compactRowsIndent":1}}]}],"styles":[{}],"pivotCaches":[{"id":4,"source":{"kind":"name","name":"N"},)"
            R"("fields":[{"name":"a","sharedItems":[],"kind":"text"}],"records":[[{"t":"number","v":1.0}]]}]})");
  // A record that is not one of them fails the whole snapshot.
  auto bad = read(R"({"sheets":[{"name":"S","pivots":[{"name":"p"}]}],"styles":[{}]})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "missing field `id`");
}

TEST(SnapshotRecords, MembersWrittenOnlyWhenSet) {
  struct Case {
    const char* desc;
    CellSnapshot cell;
    const char* text;
  } cells[] = {
      {"style only", {3, 4, "", 2}, R"({"row":3,"col":4,"style":2})"},
      {"input in style 0", {0, 1, "'12", 0}, R"({"row":0,"col":1,"input":"'12"})"},
      {"both", {1, 0, "=A1", 1}, R"({"row":1,"col":0,"input":"=A1","style":1})"},
  };
  for (const Case& c : cells) {
    EXPECT_EQ(*codec::json::write(c.cell), c.text) << c.desc;
    EXPECT_EQ(*codec::json::read<CellSnapshot>(c.text), c.cell) << c.desc;
  }

  ColSnapshot col{7, ColInfo{20.0, true, 3, 2, true}};
  EXPECT_EQ(*codec::json::write(col),
            R"({"col":7,"width":20.0,"hidden":true,"style":3,"outlineLevel":2,"collapsed":true})");
  RowSnapshot row{9, RowInfo{std::nullopt, true, std::nullopt, true, 1, false}};
  EXPECT_EQ(*codec::json::write(row), R"({"row":9,"hidden":true,"filtered":true,"outlineLevel":1})");
  EXPECT_EQ(*codec::json::write(RowSnapshot{4, {}}), R"({"row":4})");

  NameSnapshot local{"Area", 2, "Data!$A$1", "why", true, BuiltinName::PrintArea};
  EXPECT_EQ(*codec::json::write(local),
            R"({"name":"Area","localSheet":2,"refersTo":"Data!$A$1","comment":"why","hidden":true,)"
            R"("builtin":"printArea"})");
  EXPECT_EQ(*codec::json::write(NameSnapshot{"Tax", std::nullopt, "0.2", {}, false, {}}),
            R"({"name":"Tax","refersTo":"0.2"})");

  WorkbookSnapshot w;
  w.sheets.emplace_back();
  w.sheets[0].name = "S";
  w.sheets[0].hidden = w.sheets[0].very_hidden = w.sheets[0].chart_sheet = true;
  w.sheets[0].outline.summary_below = false;
  w.sheets[0].row_breaks = {5};
  w.sheets[0].view.frozen_rows = 1;
  w.sheets[0].tab_color = core_model::Color::rgb(255, 0, 0);
  w.styles.emplace_back();
  w.calc.mode = CalcMode::Manual;
  w.protection = WorkbookProtection{true, false, {}};
  EXPECT_EQ(write(w),
            R"({"sheets":[{"name":"S","cells":[],"cols":[],"rows":[],)"
            R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0},)"
            R"("tabColor":{"kind":"rgb","value":"FF0000"},)"
            R"("view":{"frozenRows":1,"frozenCols":0,"zoom":100,"showGridlines":true,"showHeadings":true},)"
            R"("hidden":true,"veryHidden":true,"outline":{"summaryBelow":false,"summaryRight":true},)"
            R"("rowBreaks":[5],"chartSheet":true}],"styles":[{}],)"
            R"("protection":{"lockStructure":true,"lockWindows":false},)"
            R"("calc":{"mode":"manual","fullCalcOnLoad":true,"r1c1":false}})");
  auto back = read(write(w));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, w);
}

TEST(SnapshotRecords, LenientReading) {
  struct Case {
    const char* desc;
    const char* text;
  } same_as_new[] = {
      {"styles first", R"({"styles":[{}],"sheets":[{"name":"Sheet1"}]})"},
      {"extra keys everywhere",
       R"({"x":1,"sheets":[{"name":"Sheet1","y":[1,{"z":null}],"cells":[]}],"styles":[{}],"v":{}})"},
      {"false flags", R"({"sheets":[{"name":"Sheet1","hidden":false,"veryHidden":false,)"
                      R"("chartSheet":false}],"styles":[{}]})"},
      {"nulls for optionals", R"({"sheets":[{"name":"Sheet1","tabColor":null,"autoFilter":null,)"
                              R"("sortState":null,"protection":null}],"styles":[{}],"protection":null})"},
      {"white space around", " \n\t{\"sheets\":[{\"name\":\"Sheet1\"}],\"styles\":[{}]}\r\n "},
  };
  for (const Case& c : same_as_new) {
    auto r = read(c.text);
    ASSERT_TRUE(r) << c.desc << ": " << r.error().text();
    EXPECT_EQ(write(*r), kNewWorkbook) << c.desc;
  }

  auto cells = read(R"({"sheets":[{"name":"S","cells":[{"row":2,"col":3,"q":1},{"col":0,"row":1,)"
                    R"("input":"x","style":4}]}],"styles":[],"names":[{"name":"N","refersTo":"1",)"
                    R"("localSheet":null,"comment":null,"builtin":null,"extra":true}]})");
  ASSERT_TRUE(cells) << cells.error().text();
  EXPECT_EQ(cells->sheets[0].cells,
            (std::vector<CellSnapshot>{{2, 3, "", 0}, {1, 0, "x", 4}}));
  EXPECT_EQ(cells->names, (std::vector<NameSnapshot>{{"N", std::nullopt, "1", {}, false, {}}}));
}

TEST(SnapshotRecords, Refusals) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"sheets":[],"styles":[]} {})", "trailing characters at line 1 column 27"},
      // A syntax fault late in the text comes before a member fault early in it.
      {R"({"sheets":[{"cells":[]}],"styles":[}])", "expected value at line 1 column 36"},
      {R"({"styles":[]})", "missing field `sheets` at line 1 column 13"},
      {R"({"sheets":[]})", "missing field `styles` at line 1 column 13"},
      {R"({"sheets":[{"cells":[]}],"styles":[]})", "missing field `name` at line 1 column 23"},
      {R"({"sheets":[{"name":"a","cells":[{"col":1}]}],"styles":[]})",
       "missing field `row` at line 1 column 41"},
      {R"({"sheets":[{"name":"a","cols":[{"width":1}]}],"styles":[]})",
       "missing field `col` at line 1 column 42"},
      {R"({"sheets":[{"name":"a","rows":[{"height":1}]}],"styles":[]})",
       "missing field `row` at line 1 column 43"},
      {R"({"sheets":[],"styles":[],"names":[{"name":"n"}]})",
       "missing field `refersTo` at line 1 column 46"},
      {R"({"sheets":[],"styles":[],"names":[{"refersTo":"1"}]})",
       "missing field `name` at line 1 column 50"},
      {R"({"sheets":[],"sheets":[],"styles":[]})", "duplicate field `sheets` at line 1 column 24"},
      {R"({"sheets":[{"name":"a","cells":[{"row":1,"row":2,"col":0}]}],"styles":[]})",
       "duplicate field `row` at line 1 column 48"},
      {R"({"sheets":[{"name":"a","cells":null}],"styles":[]})",
       "invalid type: null, expected a sequence at line 1 column 35"},
      {R"({"sheets":[{"name":"a","cells":[{"row":-1,"col":0}]}],"styles":[]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 41"},
      {R"({"sheets":[{"name":"a","cells":[{"row":1.5,"col":0}]}],"styles":[]})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 42"},
      {R"({"sheets":[{"name":"a","rows":[{"row":4294967296}]}],"styles":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 48"},
      {R"({"sheets":"a","styles":[]})", "invalid type: string \"a\", expected a sequence at line 1 column 13"},
      {R"({"sheets":[7],"styles":[]})", "invalid type: integer `7`, expected struct SheetSnapshot at line 1 column 12"},
      {R"({"sheets":[{"name":"a","cells":[true]}],"styles":[]})",
       "invalid type: boolean `true`, expected struct CellSnapshot at line 1 column 36"},
      {R"({"sheets":[],"styles":[],"names":[3]})",
       "invalid type: integer `3`, expected struct NameSnapshot at line 1 column 35"},
      {R"({"sheets":[{"name":"a","rows":[[1]]}],"styles":[]})",
       "invalid type: sequence, expected struct RowSnapshot at line 1 column 34"},
      {R"("x")", "invalid type: string \"x\", expected struct WorkbookSnapshot at line 1 column 3"},
      {R"({"sheets":[{"name":"a","hidden":null}],"styles":[]})",
       "invalid type: null, expected a boolean at line 1 column 36"},
  };
  for (const Case& c : cases) {
    auto r = read(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace model_sheet::snapshot

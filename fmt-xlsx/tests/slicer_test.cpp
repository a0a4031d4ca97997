// Slicers in files: the drawing frame read and written, the slicer cache and
// slicer parts read with their faults, the written parts, and round trips.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/workbook/workbook.h"
#include "slicer_fixture.h"

namespace {

using slicer_test::error_of;
using slicer_test::Fixture;
using slicer_test::ev_upper;
using slicer_test::one_cell;
namespace sl = fmt_xlsx::slicer;
namespace ms = model_sheet::slicer;
namespace mp = model_sheet::pivot;
using engine_formula::SheetId;
using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::xml::XmlOut;
using model_sheet::Workbook;
using model_sheet::chart::ChartAnchor;
using model_sheet::slicer::SlicerSource;
using model_sheet::slicer::SlicerState;

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string body(XmlOut&& out) {
  std::string text = std::move(out).finish();
  return text.substr(kDecl.size());
}

ms::Slicer named(std::string name) {
  ms::Slicer s;
  s.id = 1;
  s.name = std::move(name);
  s.cache = "Slicer_Region";
  s.caption = "Region";
  return s;
}

// ---- drawing frames ------------------------------------------------------------------

TEST(SlicerFrame, WrittenTreeForPivotAndTableSlicers) {
  const std::string pivot_tree =
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">"
      "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"7\" name=\"Region\"/>"
      "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
      "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2010/slicer\">"
      "<sle:slicer xmlns:sle=\"http://schemas.microsoft.com/office/drawing/2010/slicer\" name=\"Region\"/>"
      "</a:graphicData></a:graphic></xdr:graphicFrame></mc:Choice>"
      "<mc:Fallback><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"0\" name=\"\"/>"
      "<xdr:cNvSpPr><a:spLocks noTextEdit=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr>"
      "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"2524125\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:prstClr val=\"white\"/></a:solidFill>"
      "<a:ln w=\"1\"><a:solidFill><a:prstClr val=\"green\"/></a:solidFill></a:ln></xdr:spPr>"
      "<xdr:txBody><a:bodyPr vertOverflow=\"clip\" horzOverflow=\"clip\"/><a:lstStyle/>"
      "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1100\"/>"
      "<a:t>This shape represents a slicer. Slicers are supported in Excel 2010 or later.</a:t>"
      "</a:r></a:p></xdr:txBody></xdr:sp></mc:Fallback></mc:AlternateContent>";
  XmlOut pivot;
  sl::drawing_frame_xml(pivot, named("Region"), false, 7);
  EXPECT_EQ(body(std::move(pivot)), pivot_tree);

  // The table form differs only in the choice's requirement and the text.
  std::string table_tree = pivot_tree;
  auto swap = [&](std::string_view from, std::string_view to) {
    const auto at = table_tree.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    table_tree.replace(at, from.size(), to);
  };
  swap("xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\"",
       "xmlns:sle15=\"http://schemas.microsoft.com/office/drawing/2012/slicer\" Requires=\"sle15\"");
  swap("This shape represents a slicer. Slicers are supported in Excel 2010 or later.",
       "This shape represents a table slicer. Table slicers are supported in Excel or later.");
  swap("id=\"7\"", "id=\"4294967295\"");
  XmlOut table;
  sl::drawing_frame_xml(table, named("Region"), true, 4294967295u);
  EXPECT_EQ(body(std::move(table)), table_tree);
}

TEST(SlicerFrame, NamesWithSpecialCharactersAreEscapedAndReadBack) {
  // Tab and line feed would be normalised to spaces in an attribute: they
  // go as character references, so the frame still matches its slicer.
  for (const std::string name : {"A \"&<>' B", "tab\there", "line\nfeed", "Région ✓"}) {
    XmlOut out;
    sl::drawing_frame_xml(out, named(name), false, 2);
    const std::string text = body(std::move(out));
    EXPECT_EQ(text.find('\t'), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    auto root = fmt_ooxml::xml::parse(text, "frame");
    ASSERT_TRUE(root) << text;
    EXPECT_EQ(sl::drawing_slicer_name(*root), name);
    EXPECT_EQ(root->find("cNvPr")->attr("name"), name);
  }
}

TEST(SlicerFrame, NameReadOnlyAlongTheFramePath) {
  constexpr std::string_view kUri = "http://schemas.microsoft.com/office/drawing/2010/slicer";
  struct Case {
    std::string xml;
    std::optional<std::string> want;
  } cases[] = {
      {fmt::format("<mc:AlternateContent><mc:Choice><xdr:graphicFrame><x:a><a:graphicData uri=\"{}\">"
                   "<q:slicer name=\"S\"/></a:graphicData></x:a></xdr:graphicFrame></mc:Choice>"
                   "</mc:AlternateContent>",
                   kUri),
       "S"},
      // Only the first Choice is looked at.
      {fmt::format("<AlternateContent><Choice/><Choice><graphicFrame><graphicData uri=\"{}\">"
                   "<slicer name=\"S\"/></graphicData></graphicFrame></Choice></AlternateContent>",
                   kUri),
       std::nullopt},
      // The frame must be a direct child of Choice.
      {fmt::format("<AlternateContent><Choice><g><graphicFrame><graphicData uri=\"{}\"><slicer name=\"S\"/>"
                   "</graphicData></graphicFrame></g></Choice></AlternateContent>",
                   kUri),
       std::nullopt},
      // Another kind of graphic (a chart) or a uri with other case.
      {"<AlternateContent><Choice><graphicFrame><graphicData uri=\"http://schemas.openxmlformats.org/"
       "drawingml/2006/chart\"><slicer name=\"S\"/></graphicData></graphicFrame></Choice></AlternateContent>",
       std::nullopt},
      {"<AlternateContent><Choice><graphicFrame><graphicData uri=\"http://schemas.microsoft.com/office/"
       "drawing/2010/Slicer\"><slicer name=\"S\"/></graphicData></graphicFrame></Choice></AlternateContent>",
       std::nullopt},
      // The slicer must be a direct child of graphicData and carry a name.
      {fmt::format("<AlternateContent><Choice><graphicFrame><graphicData uri=\"{}\"><x><slicer name=\"S\"/></x>"
                   "</graphicData></graphicFrame></Choice></AlternateContent>",
                   kUri),
       std::nullopt},
      {fmt::format("<AlternateContent><Choice><graphicFrame><graphicData uri=\"{}\"><slicer/>"
                   "</graphicData></graphicFrame></Choice></AlternateContent>",
                   kUri),
       std::nullopt},
      // An empty name is a name.
      {fmt::format("<AlternateContent><Choice><graphicFrame><graphicData uri=\"{}\"><slicer name=\"\"/>"
                   "</graphicData></graphicFrame></Choice></AlternateContent>",
                   kUri),
       ""},
      {"<AlternateContent><Fallback/></AlternateContent>", std::nullopt},
  };
  for (const Case& c : cases) {
    auto root = fmt_ooxml::xml::parse(c.xml, "frame");
    ASSERT_TRUE(root) << c.xml;
    EXPECT_EQ(sl::drawing_slicer_name(*root), c.want) << c.xml;
  }
}

// ---- fixtures -------------------------------------------------------------------------

std::string part_text(const Package& pkg, std::string_view name) {
  const auto* part = pkg.part(*PartName::make(name));
  return part ? part->data : std::string();
}

std::string part_text(const std::string& bytes, std::string_view name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return {};
  return part_text(*pkg, name);
}

constexpr std::string_view kCacheHead =
    "<slicerCacheDefinition xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x\" "
    "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" ";
constexpr std::string_view kSlicersHead =
    "<slicers xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x\" "
    "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// ---- writing ---------------------------------------------------------------------------

TEST(SlicerWrite, CacheParts) {
  Fixture f(true);
  f.add_slicers();
  const auto sheets = f.wb.sheets();
  ms::SlicerCache table = f.wb.slicer_caches[0];
  EXPECT_EQ(sl::cache_xml(table, f.wb, sheets).substr(kDecl.size()),
            std::string(kCacheHead) +
                "name=\"Slicer_Region\" sourceName=\"Region\"><extLst>"
                "<x:ext uri=\"{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}\" "
                "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
                "<x15:tableSlicerCache tableId=\"1\" column=\"1\"/></x:ext></extLst></slicerCacheDefinition>");
  table.sort = ms::SlicerSort::Descending;
  EXPECT_NE(sl::cache_xml(table, f.wb, sheets).find("<x15:tableSlicerCache tableId=\"1\" column=\"1\" sortOrder=\"descending\"/>"),
            std::string::npos);

  // The pivot's sheet is third: the chart sheet before it counts. Items in
  // ascending order (East 0, North 2, West 1), the hidden one without "s".
  ms::SlicerCache pivot = f.wb.slicer_caches[1];
  pivot.hidden = {1};
  EXPECT_EQ(sl::cache_xml(pivot, f.wb, sheets).substr(kDecl.size()),
            std::string(kCacheHead) +
                "name=\"Slicer_Region1\" sourceName=\"Region\"><pivotTables><pivotTable tabId=\"3\" name=\"" +
                f.wb.pivots(f.report)[0].name +
                "\"/></pivotTables><data><tabular pivotCacheId=\"1\"><items count=\"3\">"
                "<i x=\"0\" s=\"1\"/><i x=\"2\" s=\"1\"/><i x=\"1\"/></items></tabular></data></slicerCacheDefinition>");

  // Pivot tables that are gone leave no list; a missing pivot cache no items.
  pivot.sort = ms::SlicerSort::Descending;
  std::get<SlicerSource::Pivot>(pivot.source.value).pivots = {99};
  std::get<SlicerSource::Pivot>(pivot.source.value).cache = 42;
  EXPECT_EQ(sl::cache_xml(pivot, f.wb, sheets).substr(kDecl.size()),
            std::string(kCacheHead) +
                "name=\"Slicer_Region1\" sourceName=\"Region\"><data><tabular pivotCacheId=\"42\" "
                "sortOrder=\"descending\"><items count=\"0\"></items></tabular></data></slicerCacheDefinition>");
}

TEST(SlicerWrite, SlicerPartAttributes) {
  ms::Slicer plain;
  plain.name = "Region";
  plain.cache = "Slicer_Region";
  plain.caption = "Region";
  plain.style = std::string(ms::kDefaultStyle);
  ms::Slicer full = plain;
  full.name = "Tab\tand\nline";
  full.caption = "Cap \"1\"";
  full.columns = 3;
  full.show_caption = false;
  full.style = "SlicerStyleDark3";
  full.row_height = 300000;
  const ms::Slicer* list[] = {&plain, &full};
  EXPECT_EQ(sl::slicers_xml(list).substr(kDecl.size()),
            std::string(kSlicersHead) +
                "<slicer name=\"Region\" cache=\"Slicer_Region\" caption=\"Region\" rowHeight=\"241300\"/>"
                "<slicer name=\"Tab&#9;and&#10;line\" cache=\"Slicer_Region\" caption=\"Cap &quot;1&quot;\" "
                "columnCount=\"3\" showCaption=\"0\" style=\"SlicerStyleDark3\" rowHeight=\"300000\"/></slicers>");
  // Read back, the tab and line feed are still there.
  auto root = fmt_ooxml::xml::parse(sl::slicers_xml(list), "s");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->elements()[1]->attr("name"), "Tab\tand\nline");
}

TEST(SlicerWrite, ExtensionEntries) {
  XmlOut none;
  sl::workbook_ext_xml(none, {});
  sl::sheet_ext_xml(none, std::nullopt, std::nullopt);
  EXPECT_EQ(body(std::move(none)), "");

  XmlOut book;
  sl::workbook_ext_xml(book, fmt_xlsx::write::BookSlicers{{"rId7"}, {"rId8", "rId9"}, {"a", "b", "c"}});
  EXPECT_EQ(body(std::move(book)),
            "<extLst><ext uri=\"{BBE1A952-AA13-448e-AADC-164F8A28A991}\" "
            "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:slicerCaches>"
            "<x14:slicerCache r:id=\"rId7\"/></x14:slicerCaches></ext>"
            "<ext uri=\"{46BE6895-7355-4a93-B00E-2C351335B9C9}\" "
            "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
            "<x15:slicerCaches xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
            "<x14:slicerCache r:id=\"rId8\"/><x14:slicerCache r:id=\"rId9\"/></x15:slicerCaches></ext></extLst>");

  XmlOut sheet;
  sl::sheet_ext_xml(sheet, "rId3", "rId4");
  EXPECT_EQ(body(std::move(sheet)),
            "<ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\" "
            "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:slicerList>"
            "<x14:slicer r:id=\"rId3\"/></x14:slicerList></ext>"
            "<ext uri=\"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}\" "
            "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
            "<x15:slicerList xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
            "<x14:slicer r:id=\"rId4\"/></x15:slicerList></ext>");
  XmlOut table_only;
  sl::sheet_ext_xml(table_only, std::nullopt, "rId2");
  const std::string t = body(std::move(table_only));
  EXPECT_TRUE(t.starts_with("<ext uri=\"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}\"")) << t;
}

TEST(SlicerWrite, SheetPartsNumberedOverTheWorkbook) {
  Fixture f;
  f.add_slicers();
  // A second pivot slicer and a second table slicer on Data; a slicer whose
  // cache is gone goes to no part.
  ASSERT_TRUE(f.wb.insert_slicer(f.data, SlicerSource{SlicerSource::Pivot{1, 0, {1}}}, one_cell(9, 4)));
  ASSERT_TRUE(f.wb.insert_slicer(f.data, SlicerSource{SlicerSource::Table{1, 2}}, one_cell(19, 4)));
  Package pkg;
  fmt_ooxml::Relationships data_rels, report_rels;
  sl::SlicerParts parts;
  auto a = parts.write_sheet(pkg, data_rels, f.wb, f.data);
  auto b = parts.write_sheet(pkg, report_rels, f.wb, f.report);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pivot, "rId1");
  EXPECT_EQ(a->table, "rId2");
  EXPECT_EQ(b->pivot, "rId1");
  EXPECT_EQ(b->table, std::nullopt);
  EXPECT_EQ(parts.count, 3u);
  EXPECT_EQ(data_rels.get("rId1")->target, "../slicers/slicer1.xml");
  EXPECT_EQ(data_rels.get("rId2")->target, "../slicers/slicer2.xml");
  EXPECT_EQ(data_rels.get("rId2")->rel_type, sl::kSlicerRel);
  EXPECT_EQ(report_rels.get("rId1")->target, "../slicers/slicer3.xml");
  const std::string one = part_text(pkg, "/xl/slicers/slicer1.xml");
  const std::string two = part_text(pkg, "/xl/slicers/slicer2.xml");
  EXPECT_NE(one.find("name=\"Region 2\""), std::string::npos) << one;
  EXPECT_EQ(one.find("name=\"Region\""), std::string::npos) << one;
  EXPECT_NE(two.find("<slicer name=\"Region\" "), std::string::npos) << two;
  EXPECT_NE(two.find("name=\"Amount\""), std::string::npos) << two;
  EXPECT_EQ(pkg.part(*PartName::make("/xl/slicers/slicer1.xml"))->content_type, sl::kSlicerType);

  // A slicer whose cache is gone goes to no part.
  f.wb.slicer_caches.erase(f.wb.slicer_caches.begin());
  fmt_ooxml::Relationships again;
  auto c = parts.write_sheet(pkg, again, f.wb, f.data);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pivot, "rId1");
  EXPECT_EQ(c->table, "rId2");
  EXPECT_EQ(parts.count, 5u);
  const std::string five = part_text(pkg, "/xl/slicers/slicer5.xml");
  EXPECT_EQ(five.find("<slicer name=\"Region\" "), std::string::npos) << five;
  EXPECT_NE(five.find("name=\"Amount\""), std::string::npos) << five;
}

TEST(SlicerWrite, SaveWritesCachesNamesAndEntries) {
  Fixture f;
  EXPECT_EQ(part_text(f.save(), "/xl/workbook.xml").find("extLst"), std::string::npos);
  f.add_slicers();
  const std::string saved = f.save();
  const std::string book = part_text(saved, "/xl/workbook.xml");
  EXPECT_NE(book.find("<definedName name=\"Slicer_Region\">#N/A</definedName>"), std::string::npos) << book;
  EXPECT_NE(book.find("<definedName name=\"Slicer_Region1\">#N/A</definedName>"), std::string::npos) << book;
  const auto x14 = book.find("{BBE1A952-AA13-448e-AADC-164F8A28A991}");
  const auto x15 = book.find("{46BE6895-7355-4a93-B00E-2C351335B9C9}");
  ASSERT_NE(x14, std::string::npos) << book;
  ASSERT_NE(x15, std::string::npos) << book;
  EXPECT_LT(x14, x15);
  EXPECT_NE(part_text(saved, "/xl/slicerCaches/slicerCache1.xml").find("tableSlicerCache"), std::string::npos);
  EXPECT_NE(part_text(saved, "/xl/slicerCaches/slicerCache2.xml").find("<tabular"), std::string::npos);
  const std::string sheet1 = part_text(saved, "/xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet1.find("<extLst><ext uri=\"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}\""), std::string::npos) << sheet1;
  const std::string sheet2 = part_text(saved, "/xl/worksheets/sheet2.xml");
  EXPECT_NE(sheet2.find("<extLst><ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\""), std::string::npos) << sheet2;
  EXPECT_NE(part_text(saved, "/xl/slicers/slicer1.xml"), "");
  EXPECT_NE(part_text(saved, "/xl/slicers/slicer2.xml"), "");
  auto pkg = Package::open(saved);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->part(*PartName::make("/xl/slicerCaches/slicerCache1.xml"))->content_type, sl::kSlicerCacheType);
}

// A pivot cache that only a slicer uses (its pivot table deleted) is still
// written, with its field itemized, so that the slicer survives a load.
TEST(SlicerWrite, PivotCacheOnlySlicersUse) {
  Fixture f;
  f.add_slicers();
  // The model drops a cache with its last pivot table; one read from a
  // file stays without any.
  const mp::PivotCache cache_copy = f.wb.pivot_caches[0];
  SlicerState state = f.wb.slicer_state();
  std::get<SlicerSource::Pivot>(state.caches[1].source.value).pivots.clear();
  ASSERT_TRUE(f.wb.delete_pivot(1));
  if (!f.wb.pivot_cache(1)) f.wb.pivot_caches.push_back(cache_copy);
  ASSERT_TRUE(f.wb.set_slicer_state(state));
  const std::string saved = f.save();
  const std::string def = part_text(saved, "/xl/pivotCache/pivotCacheDefinition1.xml");
  ASSERT_NE(def, "") << "no pivot cache written";
  EXPECT_NE(def.find("<sharedItems"), std::string::npos) << def;
  auto loaded = fmt_xlsx::read::read_with_context(saved);
  ASSERT_TRUE(loaded) << loaded.error().text();
  ASSERT_NE(loaded->workbook.pivot_cache(1), nullptr);
  const auto* cache = loaded->workbook.slicer_cache("Slicer_Region1");
  ASSERT_NE(cache, nullptr) << "the pivot slicer cache was dropped";
  EXPECT_EQ(cache->source.as_pivot()->field, 0u);
}

// ---- reading --------------------------------------------------------------------------

// The fixture saved without slicers, loaded, and its package to which the
// cases add slicer cache parts and slicer parts; `frames` stands for what
// the drawing reader finds.
struct Reading {
  Package pkg;
  Workbook wb;
  std::vector<std::string> rids;
  sl::SlicerFrames frames;
  std::set<PartName> consumed;
  std::vector<fmt_xlsx::tables::SheetRef> sheets;
  PartName book = *PartName::make("/xl/workbook.xml");
  SheetId data{}, report{};

  explicit Reading(bool chart_sheet = true) {
    const std::string bytes = Fixture(chart_sheet).save();
    pkg = *Package::open(bytes);
    auto loaded = fmt_xlsx::read::read_with_context(bytes);
    EXPECT_TRUE(loaded);
    wb = std::move(loaded->workbook);
    for (const auto& [id, name] : wb.sheets()) {
      if (name == "Data") data = id;
      if (name == "Report") report = id;
    }
    sheets = {{"Data", data, *PartName::make("/xl/worksheets/sheet1.xml")},
              {"Report", report, *PartName::make("/xl/worksheets/sheet2.xml")}};
  }
  void add_rel(const PartName& source, fmt_ooxml::relationships::Relationship rel) {
    fmt_ooxml::Relationships rels;
    if (const auto* have = pkg.relationships(source)) rels = *have;
    rels.add(std::move(rel));
    pkg.set_relationships(source, std::move(rels));
  }
  // A cache part linked to the workbook as `rid` (none: not linked).
  void cache(std::string rid, std::string_view part, std::string xml) {
    if (!xml.empty()) pkg.insert_part(*PartName::make(part), std::string(sl::kSlicerCacheType), std::move(xml));
    add_rel(book, {rid, std::string(sl::kSlicerCacheRel), std::string(part.substr(4)), false});
    rids.push_back(std::move(rid));
  }
  void slicers(const fmt_xlsx::tables::SheetRef& sheet, std::string_view part, std::string body) {
    pkg.insert_part(*PartName::make(part), std::string(sl::kSlicerType),
                    "<slicers xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">" + body +
                        "</slicers>");
    add_rel(sheet.part, {"rIdS" + std::to_string(rids.size()) + std::string(part.substr(11, 8)),
                         std::string(sl::kSlicerRel), "../" + std::string(part.substr(4)), false});
  }
  void frame(SheetId sheet, std::string name, std::uint32_t row = 1) {
    frames[sheet].emplace_back(std::move(name), one_cell(row, 4));
  }
  std::vector<std::string> run() {
    std::vector<std::string> out;
    for (const auto& n : sl::load(pkg, book, wb, rids, sheets, frames, consumed)) out.push_back(n.text());
    return out;
  }
};

std::string table_cache(std::string_view name, std::string_view table = "1", std::string_view column = "1",
                        std::string_view extra = "") {
  return fmt::format(
      "<slicerCacheDefinition xmlns=\"x14\" name=\"{}\" sourceName=\"Region\">{}<extLst><ext><x15:tableSlicerCache "
      "xmlns:x15=\"x15\" tableId=\"{}\" column=\"{}\"/></ext></extLst></slicerCacheDefinition>",
      name, extra, table, column);
}

std::string pivot_cache(std::string_view name, std::string_view tables, std::string_view items,
                        std::string_view source = "Region", std::string_view cache_id = "1") {
  return fmt::format(
      "<slicerCacheDefinition name=\"{}\" sourceName=\"{}\">{}<data><tabular pivotCacheId=\"{}\"><items>{}"
      "</items></tabular></data></slicerCacheDefinition>",
      name, source, tables, cache_id, items);
}

TEST(SlicerRead, CacheSources) {
  Reading r;
  const std::string pt = r.wb.pivots(r.report)[0].name;
  // Both source elements: the table one decides, also when it is unusable.
  r.cache("rIdC101", "/xl/slicerCaches/slicerCache1.xml",
          table_cache("Slicer_Both", "1", "1", "<data><tabular pivotCacheId=\"1\"/></data>"));
  r.cache("rIdC102", "/xl/slicerCaches/slicerCache2.xml",
          table_cache("Slicer_Bad", "x", "1", "<data><tabular pivotCacheId=\"1\"/></data>"));
  // Items: s="1" selected; s="0", an invalid s or none hidden; an index
  // past the field's three items selects nothing and is not kept. tabId 3
  // is the pivot's sheet, the chart sheet counting as 2.
  r.cache("rIdC103", "/xl/slicerCaches/slicerCache3.xml",
          pivot_cache("Slicer_Pivot",
                      fmt::format("<pivotTables><pivotTable tabId=\"3\" name=\"{}\"/><pivotTable tabId=\"2\" "
                                  "name=\"{}\"/><pivotTable tabId=\"0\" name=\"{}\"/><pivotTable tabId=\"9\" "
                                  "name=\"{}\"/><pivotTable tabId=\"3\" name=\"nope\"/>"
                                  "<pivotTable tabId=\"3\" name=\"{}\"/></pivotTables>",
                                  pt, pt, pt, pt, ev_upper(pt)),
                      "<i x=\"0\" s=\"1\"/><i x=\"1\" s=\"0\"/><i x=\"2\"/><i x=\"2\" s=\"maybe\"/>"
                      "<i x=\"3\"/><i x=\"4000000000\"/><i x=\"-1\"/>",
                      "region", "77"));
  // No table resolves: pivotCacheId decides the cache.
  r.cache("rIdC104", "/xl/slicerCaches/slicerCache4.xml",
          pivot_cache("Slicer_Alone", "<pivotTables><pivotTable tabId=\"2\" name=\"x\"/></pivotTables>", "<i x=\"1\"/>"));
  EXPECT_EQ(r.run(), (std::vector<std::string>{"/xl/slicerCaches/slicerCache2.xml: table slicer cache without a table dropped"}));
  ASSERT_EQ(r.wb.slicer_caches.size(), 3u);
  const auto& both = r.wb.slicer_caches[0];
  EXPECT_EQ(both.source, (SlicerSource{SlicerSource::Table{1, 1}}));
  const auto& pivot = r.wb.slicer_caches[1];
  EXPECT_EQ(pivot.source_name, "region");
  EXPECT_EQ(pivot.source, (SlicerSource{SlicerSource::Pivot{1, 0, {1, 1}}}));
  EXPECT_EQ(pivot.hidden, (std::set<std::uint32_t>{1, 2}));
  const auto& alone = r.wb.slicer_caches[2];
  EXPECT_EQ(alone.source, (SlicerSource{SlicerSource::Pivot{1, 0, {}}}));
  EXPECT_EQ(alone.hidden, (std::set<std::uint32_t>{1}));
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(r.consumed.contains(*PartName::make(fmt::format("/xl/slicerCaches/slicerCache{}.xml", k)))) << k;
}

// A pivot cache's item list is streamed, not built as a tree: what it gives
// is what the tree's first data/tabular/items would.
TEST(SlicerRead, ItemListsReadAsTheTreeWould) {
  struct Case {
    std::string body;
    std::optional<std::set<std::uint32_t>> hidden;  // none: the cache is dropped
  } cases[] = {
      {"<data><tabular pivotCacheId=\"1\"><items><!--c--><i x=\"&#49;\"/><g><i x=\"2\"/></g>"
       "<i x=\" 0 \" s=\"1\"/>text<x:i x=\"2\" s=\"no\"/></items></tabular></data>",
       std::set<std::uint32_t>{1, 2}},
      {"<data/><data><tabular pivotCacheId=\"1\"><items><i x=\"1\"/></items></tabular></data>", std::nullopt},
      {"<data><other><tabular/></other><tabular pivotCacheId=\"1\"><items count=\"1\"/><items><i x=\"1\"/></items>"
       "</tabular></data>",
       std::set<std::uint32_t>{}},
      {"<data><tabular pivotCacheId=\"1\"><items><i x=\"2\"/></items><items><i x=\"1\"/></items></tabular></data>"
       "<data><tabular><items><i x=\"0\"/></items></tabular></data>",
       std::set<std::uint32_t>{2}},
      {"<data><tabular pivotCacheId=\"1\"/></data>", std::set<std::uint32_t>{}},
      // As written by this program: read without the tokenizer, the same.
      {"<data><tabular pivotCacheId=\"1\"><items count=\"4\"><i x=\"0\" s=\"1\"/><i x=\"2\"/><i x=\"1\"/>"
       "<i x=\"3\"/></items></tabular></data>",
       std::set<std::uint32_t>{1, 2}},
      {"<data><tabular pivotCacheId=\"1\"><items><i x=\"0001\"/><i x=\"4294967296\"/><i x=\"2\" s=\"1\"/>"
       "</items></tabular></data>",
       std::set<std::uint32_t>{1}},
      {"<data><tabular pivotCacheId=\"1\"><items><i x=\"0\"/><i x=\"1\" s=\"1\" nd=\"1\"/></items></tabular></data>",
       std::set<std::uint32_t>{0}},
      {"<pivotTables><data><tabular><items><i x=\"0\"/></items></tabular></data></pivotTables>"
       "<data><tabular pivotCacheId=\"1\"><items><i x=\"0\"/></items></tabular></data>",
       std::set<std::uint32_t>{0}},
      // A table source inside the list still makes a table cache.
      {"<data><tabular pivotCacheId=\"1\"><items><i x=\"0\"/><tableSlicerCache tableId=\"1\" column=\"1\"/>"
       "</items></tabular></data>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    Reading r;
    r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml",
            "<slicerCacheDefinition name=\"Slicer_P\" sourceName=\"Region\">" + c.body + "</slicerCacheDefinition>");
    (void)r.run();
    const auto* cache = r.wb.slicer_cache("Slicer_P");
    if (c.body.find("tableSlicerCache") != std::string::npos) {
      ASSERT_NE(cache, nullptr) << c.body;
      EXPECT_NE(cache->source.as_table(), nullptr) << c.body;
      continue;
    }
    if (!c.hidden) {
      EXPECT_EQ(cache, nullptr) << c.body;
      continue;
    }
    ASSERT_NE(cache, nullptr) << c.body;
    EXPECT_EQ(cache->hidden, *c.hidden) << c.body;
  }
}

TEST(SlicerRead, CacheFaultsDropOnlyTheirCache) {
  Reading r;
  r.add_rel(r.book, {"rIdX", "http://example.com/other", "slicerCaches/slicerCache9.xml", false});
  r.rids.push_back("rIdX");
  r.rids.push_back("rIdNone");
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml", "");
  r.cache("rIdC2", "/xl/slicerCaches/slicerCache2.xml", "<slicerCacheDefinition name=\"a\"");
  r.cache("rIdC3", "/xl/slicerCaches/slicerCache3.xml", "<slicerCacheDefinition name=\"a\"/>");
  r.cache("rIdC4", "/xl/slicerCaches/slicerCache4.xml", "<slicerCacheDefinition name=\"a\" sourceName=\"Region\"/>");
  r.cache("rIdC5", "/xl/slicerCaches/slicerCache5.xml",
          "<slicerCacheDefinition name=\"a\" sourceName=\"Region\"><data><tabular/></data></slicerCacheDefinition>");
  r.cache("rIdC6", "/xl/slicerCaches/slicerCache6.xml", pivot_cache("Slicer_F", "", "", "Nope"));
  r.cache("rIdC7", "/xl/slicerCaches/slicerCache7.xml", pivot_cache("Slicer_G", "", "", "Region", "12"));
  r.cache("rIdC8", "/xl/slicerCaches/slicerCache8.xml", table_cache("Slicer_Ok"));
  EXPECT_EQ(r.run(), (std::vector<std::string>{
                         "slicer cache rIdX is missing",
                         "slicer cache rIdNone is missing",
                         "/xl/slicerCaches/slicerCache1.xml: unreadable slicer cache dropped",
                         "/xl/slicerCaches/slicerCache2.xml: unreadable slicer cache dropped",
                         "/xl/slicerCaches/slicerCache3.xml: slicer cache without a name dropped",
                         "/xl/slicerCaches/slicerCache4.xml: unsupported slicer cache (OLAP?) dropped",
                         "/xl/slicerCaches/slicerCache5.xml: slicer cache without a pivot cache dropped",
                         "/xl/slicerCaches/slicerCache6.xml: slicer field \"Nope\" not found; dropped",
                         "/xl/slicerCaches/slicerCache7.xml: slicer field \"Region\" not found; dropped",
                     }));
  ASSERT_EQ(r.wb.slicer_caches.size(), 1u);
  EXPECT_EQ(r.wb.slicer_caches[0].name, "Slicer_Ok");
  EXPECT_FALSE(r.consumed.contains(*PartName::make("/xl/slicerCaches/slicerCache2.xml")));
  EXPECT_TRUE(r.consumed.contains(*PartName::make("/xl/slicerCaches/slicerCache3.xml")));
}

TEST(SlicerRead, CachesInPartNumberOrderAndNamesOnce) {
  Reading r;
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache10.xml", table_cache("Slicer_Ten"));
  r.cache("rIdC2", "/xl/slicerCaches/slicerCache2.xml", table_cache("Slicer_Two"));
  r.cache("rIdC3", "/xl/slicerCaches/slicerCache.xml", table_cache("Slicer_None"));
  r.cache("rIdC4", "/xl/slicerCaches/slicerCache99999999999999999999.xml.xml", table_cache("Slicer_Huge"));
  // The same part twice: the second copy is refused on its name.
  r.cache("rIdC5", "/xl/slicerCaches/slicerCache2.xml", "");
  r.slicers(r.sheets[0], "/xl/slicers/slicer1.xml", "<slicer name=\"S\" cache=\"slicer_two\"/>");
  r.frame(r.data, "S");
  const auto notes = r.run();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("1 of 5 slicer caches dropped (")) << notes[0];
  std::vector<std::string> names;
  for (const auto& c : r.wb.slicer_caches) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Slicer_Two", "Slicer_Ten", "Slicer_None", "Slicer_Huge"}));
  ASSERT_EQ(r.wb.slicers(r.data).size(), 1u);

  EXPECT_EQ(sl::cache_names(r.pkg, r.book, r.rids),
            (std::set<std::string>{"slicer_ten", "slicer_two", "slicer_none", "slicer_huge"}));
  EXPECT_EQ(sl::resolve(r.pkg, r.book, "rIdC1"), PartName::make("/xl/slicerCaches/slicerCache10.xml").value());
  EXPECT_EQ(sl::resolve(r.pkg, r.book, "rId404"), std::nullopt);
}

TEST(SlicerRead, SlicerFields) {
  Reading r;
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml", table_cache("Slicer_T"));
  r.slicers(r.sheets[0], "/xl/slicers/slicer1.xml",
            "<slicer name=\"Zero\" cache=\"Slicer_T\" columnCount=\"0\" rowHeight=\"0\" style=\"MyStyle\"/>"
            "<slicer name=\"Many\" cache=\"Slicer_T\" columnCount=\"25000\" rowHeight=\"-5\" showCaption=\"0\" "
            "caption=\"Cap\" style=\"SlicerStyleDark3\"/>"
            "<slicer name=\"Odd\" cache=\"Slicer_T\" columnCount=\"x\" rowHeight=\" +300000 \" showCaption=\"maybe\"/>"
            "<slicer name=\"NoCache\"/><other name=\"Else\" cache=\"Slicer_T\"/>"
            "<slicer name=\"lost\" cache=\"Slicer_T\"/><slicer name=\"Wrong\" cache=\"Slicer_Gone\"/>");
  // Drawing order decides the order and the ids; a frame differing in case
  // does not place "lost".
  r.frame(r.data, "Many", 1);
  r.frame(r.data, "Odd", 5);
  r.frame(r.data, "Zero", 9);
  r.frame(r.data, "Lost", 13);
  r.frame(r.data, "Wrong", 17);
  EXPECT_EQ(r.run(), (std::vector<std::string>{"sheet \"Data\": slicer \"lost\" has no position; dropped"}));
  const auto& list = r.wb.slicers(r.data);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Many");
  EXPECT_EQ(list[0].id, 1u);
  EXPECT_EQ(list[0].columns, 20000u);
  EXPECT_EQ(list[0].row_height, 241300);
  EXPECT_FALSE(list[0].show_caption);
  EXPECT_EQ(list[0].caption, "Cap");
  EXPECT_EQ(list[0].style, "SlicerStyleDark3");
  EXPECT_EQ(list[0].anchor, one_cell(1, 4));
  EXPECT_EQ(list[1].name, "Odd");
  EXPECT_EQ(list[1].id, 2u);
  EXPECT_EQ(list[1].columns, 1u);
  EXPECT_EQ(list[1].row_height, 300000);
  EXPECT_TRUE(list[1].show_caption);
  EXPECT_EQ(list[1].caption, "Odd");
  EXPECT_EQ(list[2].name, "Zero");
  EXPECT_EQ(list[2].columns, 1u);
  EXPECT_EQ(list[2].row_height, 241300);
  EXPECT_EQ(list[2].style, "SlicerStyleLight1");
  EXPECT_TRUE(r.consumed.contains(*PartName::make("/xl/slicers/slicer1.xml")));
}

TEST(SlicerRead, IdsRunOverSheetsAndMissingPartsWarn) {
  Reading r;
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml", table_cache("Slicer_T"));
  r.slicers(r.sheets[0], "/xl/slicers/slicer1.xml",
            "<slicer name=\"A\" cache=\"Slicer_T\"/><slicer name=\"B\" cache=\"Slicer_T\"/>");
  r.slicers(r.sheets[1], "/xl/slicers/slicer2.xml",
            "<slicer name=\"C\" cache=\"Slicer_T\"/><slicer name=\"D\" cache=\"Slicer_T\"/>");
  r.add_rel(r.sheets[1].part, {"rIdGone", std::string(sl::kSlicerRel), "../slicers/slicer7.xml", false});
  r.frame(r.data, "B");
  r.frame(r.data, "A");
  r.frame(r.report, "D");
  r.frame(r.report, "C");
  EXPECT_EQ(r.run(), (std::vector<std::string>{"sheet \"Report\": slicer part /xl/slicers/slicer7.xml is missing"}));
  const auto& a = r.wb.slicers(r.data);
  const auto& b = r.wb.slicers(r.report);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0].name + std::to_string(a[0].id) + a[1].name + std::to_string(a[1].id), "B1A2");
  EXPECT_EQ(b[0].name + std::to_string(b[0].id) + b[1].name + std::to_string(b[1].id), "D3C4");
}

// One repeated slicer name drops the slicer that repeats it, with a note
// naming it; every other slicer and every cache stays.
TEST(SlicerRead, RepeatedSlicerNameDropsOnlyTheRepeat) {
  Reading r;
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml", table_cache("Slicer_T"));
  r.cache("rIdC2", "/xl/slicerCaches/slicerCache2.xml", pivot_cache("Slicer_P", "", ""));
  r.slicers(r.sheets[0], "/xl/slicers/slicer1.xml",
            "<slicer name=\"Region\" cache=\"Slicer_T\"/><slicer name=\"Region\" cache=\"Slicer_T\" caption=\"2\"/>"
            "<slicer name=\"Other\" cache=\"Slicer_P\"/>");
  r.slicers(r.sheets[1], "/xl/slicers/slicer2.xml", "<slicer name=\"REGION\" cache=\"Slicer_P\"/>");
  r.frame(r.data, "Region");
  r.frame(r.data, "Other");
  r.frame(r.report, "REGION");
  const auto notes = r.run();
  // no cache is dropped, so no note says so
  ASSERT_EQ(notes.size(), 2u) << fmt::format("{}", fmt::join(notes, "\n"));
  EXPECT_TRUE(notes[0].starts_with("sheet \"Data\": slicer \"Region\" dropped (duplicate slicer name")) << notes[0];
  EXPECT_TRUE(notes[1].starts_with("sheet \"Report\": slicer \"REGION\" dropped (duplicate slicer name")) << notes[1];
  EXPECT_EQ(r.wb.slicer_caches.size(), 2u);
  const auto& list = r.wb.slicers(r.data);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].caption, "Region");
  EXPECT_EQ(list[1].name, "Other");
  EXPECT_TRUE(r.wb.slicers(r.report).empty());
}

TEST(SlicerRead, RepeatedCacheNameKeepsTheFirst) {
  Reading r;
  r.cache("rIdC1", "/xl/slicerCaches/slicerCache1.xml", table_cache("Slicer_T"));
  r.cache("rIdC2", "/xl/slicerCaches/slicerCache2.xml", table_cache("SLICER_t", "1", "2"));
  r.cache("rIdC3", "/xl/slicerCaches/slicerCache3.xml", table_cache("Slicer_U", "5"));
  r.slicers(r.sheets[0], "/xl/slicers/slicer1.xml",
            "<slicer name=\"A\" cache=\"slicer_t\"/><slicer name=\"B\" cache=\"Slicer_U\"/>");
  r.frame(r.data, "A");
  r.frame(r.data, "B");
  const auto notes = r.run();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("2 of 3 slicer caches dropped (")) << notes[0];
  ASSERT_EQ(r.wb.slicer_caches.size(), 1u);
  EXPECT_EQ(r.wb.slicer_caches[0].source, (SlicerSource{SlicerSource::Table{1, 1}}));
  ASSERT_EQ(r.wb.slicers(r.data).size(), 1u);
  EXPECT_EQ(r.wb.slicers(r.data)[0].name, "A");
}

TEST(SlicerRead, NothingListedNothingRead) {
  // A workbook part that lists no cache: the load reads no slicer part and
  // reports them as not read.
  Reading r;
  r.pkg.insert_part(*PartName::make("/xl/slicerCaches/slicerCache1.xml"), std::string(sl::kSlicerCacheType),
                    table_cache("Slicer_T"));
  auto bytes = r.pkg.write();
  ASSERT_TRUE(bytes);
  auto loaded = fmt_xlsx::read::read_with_context(*bytes);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->workbook.slicer_caches.empty());
  ASSERT_FALSE(loaded->texts.empty());
  EXPECT_EQ(loaded->texts.back(), "part /xl/slicerCaches/slicerCache1.xml (application/vnd.ms-excel.slicerCache+xml) dropped");
}

// ---- round trips ----------------------------------------------------------------------

// A readable form of a slicer state for failure messages.
std::string dump(const SlicerState& st) {
  std::string out;
  for (const ms::SlicerCache& c : st.caches) {
    out += fmt::format("cache {} {} sort={} hidden={} ", c.name, c.source_name, static_cast<int>(c.sort),
                       fmt::join(c.hidden, ","));
    if (const auto* t = c.source.as_table()) out += fmt::format("table {}/{}\n", t->table, t->column);
    if (const auto* p = c.source.as_pivot())
      out += fmt::format("pivot {}/{} [{}]\n", p->cache, p->field, fmt::join(p->pivots, ","));
  }
  for (const auto& [sheet, list] : st.sheets)
    for (const ms::Slicer& s : list)
      out += fmt::format("sheet {} slicer {} {} {} {} cap={} cols={} h={} {}\n", sheet.id, s.id, s.name, s.cache,
                         s.caption, s.show_caption, s.columns, s.row_height, s.style);
  return out;
}

// The frames a drawing of the workbook's slicers holds: each sheet's in
// their order, at their places in the stacking order.
sl::SlicerFrames frames_of(const Workbook& wb) {
  sl::SlicerFrames out;
  for (const auto& [sheet, list] : wb.slicer_state().sheets)
    for (const ms::Slicer& s : list) out[sheet].emplace_back(s.name, s.anchor, s.z_index);
  return out;
}

// The saved file loaded; its slicers placed by `frames` (keyed by the
// sheets' names), standing for the drawing reader.
fmt_xlsx::Loaded load_with_frames(const std::string& bytes, const Workbook& placed) {
  auto loaded = fmt_xlsx::read::read_with_context(bytes);
  EXPECT_TRUE(loaded);
  if (!loaded) return {};
  auto pkg = *Package::open(bytes);
  const PartName book = *PartName::make("/xl/workbook.xml");
  const auto info = fmt_xlsx::read::read_book_info(pkg.part(book)->data, "/xl/workbook.xml");
  EXPECT_TRUE(info);
  Workbook& wb = loaded->workbook;
  std::vector<fmt_xlsx::tables::SheetRef> sheets;
  sl::SlicerFrames frames;
  const auto by_name = frames_of(placed);
  std::uint32_t n = 0;
  for (const auto& [id, name] : wb.sheets()) {
    if (wb.sheet_data(id).chart_sheet) continue;
    sheets.push_back({name, id, *PartName::make(fmt::format("/xl/worksheets/sheet{}.xml", ++n))});
    for (const auto& [pid, pname] : placed.sheets())
      if (pname == name && by_name.contains(pid)) frames[id] = by_name.at(pid);
  }
  std::set<PartName> consumed;
  const auto notes = sl::load(pkg, book, wb, info->slicer_caches, sheets, frames, consumed);
  EXPECT_TRUE(notes.empty()) << notes.front().text();
  return std::move(*loaded);
}

TEST(SlicerRoundTrip, SaveLoadSaveKeepsStateAndBytes) {
  Fixture f(true);
  f.add_slicers();
  // A second slicer on the table cache, settings away from the defaults,
  // a selection on each cache.
  ASSERT_TRUE(f.wb.insert_slicer(f.data, SlicerSource{SlicerSource::Table{1, 2}}, one_cell(12, 4)));
  SlicerState state = f.wb.slicer_state();
  ms::Slicer& s = state.sheets[0].second[0];
  s.caption = "Tab\there\nand \"there\"";
  s.columns = 3;
  s.show_caption = false;
  s.style = "SlicerStyleDark3";
  s.row_height = 300000;
  state.caches[1].sort = ms::SlicerSort::Descending;
  ASSERT_TRUE(f.wb.set_slicer_state(state));
  auto sel = f.wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{"East", "North"});
  ASSERT_TRUE(sel) << error_of(sel);
  auto psel = f.wb.set_slicer_selection("Slicer_Region1", std::vector<std::string>{"West"});
  ASSERT_TRUE(psel) << error_of(psel);
  ASSERT_TRUE(f.wb.row_info(f.data, 2).hidden);

  const std::string first = f.save();
  const fmt_xlsx::Loaded back = load_with_frames(first, f.wb);
  // Equal but for the ids, given again in drawing order from 1.
  SlicerState want = f.wb.slicer_state();
  std::uint32_t next = 1;
  for (auto& [sheet, list] : want.sheets)
    for (ms::Slicer& x : list) x.id = next++;
  EXPECT_EQ(dump(back.workbook.slicer_state()), dump(want));
  EXPECT_EQ(back.workbook.slicer_state(), want);
  ASSERT_EQ(back.workbook.slicer_caches.size(), 3u);
  EXPECT_EQ(back.workbook.slicer_caches[1].hidden, (std::set<std::uint32_t>{0, 2}));
  // The table slicer's selection is the table's filter: West stays hidden.
  SheetId data{};
  for (const auto& [id, name] : back.workbook.sheets())
    if (name == "Data") data = id;
  EXPECT_TRUE(back.workbook.row_info(data, 2).hidden);
  EXPECT_FALSE(back.workbook.row_info(data, 1).hidden);
  EXPECT_EQ(back.workbook.slicer_items("Slicer_Region"), f.wb.slicer_items("Slicer_Region"));
  EXPECT_EQ(back.workbook.slicer_items("Slicer_Region1"), f.wb.slicer_items("Slicer_Region1"));

  auto second = fmt_xlsx::write::write_with_context(back.workbook, back.context);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, first);
}

// Ids are given in drawing order on load: a workbook whose ids do not
// follow its slicers' order comes back renumbered, otherwise equal.
TEST(SlicerRoundTrip, IdsRenumberedInDrawingOrder) {
  Fixture f;
  f.add_slicers();
  SlicerState state = f.wb.slicer_state();
  state.sheets[0].second[0].id = 40;
  state.sheets[1].second[0].id = 7;
  ASSERT_TRUE(f.wb.set_slicer_state(state));
  const fmt_xlsx::Loaded back = load_with_frames(f.save(), f.wb);
  SlicerState want = state;
  want.sheets[0].second[0].id = 1;
  want.sheets[1].second[0].id = 2;
  EXPECT_EQ(dump(back.workbook.slicer_state()), dump(want));
  EXPECT_EQ(back.workbook.slicer_state(), want);
}

// Through the load and save drivers alone: the drawing carries each
// slicer's frame, so the load places every slicer without help.
TEST(SlicerRoundTrip, WholeFileThroughTheDrawing) {
  Fixture f(true);
  f.add_slicers();
  ASSERT_TRUE(f.wb.insert_slicer(f.report, SlicerSource{SlicerSource::Table{1, 2}}, one_cell(20, 6)));
  auto sel = f.wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{"West"});
  ASSERT_TRUE(sel) << error_of(sel);
  const std::string first = f.save();
  auto back = fmt_xlsx::read::read_with_context(first);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->texts, std::vector<std::string>{});
  SlicerState want = f.wb.slicer_state();
  std::uint32_t next = 1;
  for (auto& [sheet, list] : want.sheets)
    for (ms::Slicer& x : list) x.id = next++;
  EXPECT_EQ(dump(back->workbook.slicer_state()), dump(want));
  EXPECT_EQ(back->workbook.slicer_state(), want);
  auto second = fmt_xlsx::write::write_with_context(back->workbook, back->context);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, first);
}

// No slicer part, however broken, ends a load: every prefix of each slicer
// cache part and slicer part, and each with its attribute values emptied,
// loads with the rest of the workbook.
TEST(SlicerRead, BrokenPartsNeverEndTheLoad) {
  Fixture f(true);
  f.add_slicers();
  const std::string saved = f.save();
  const auto pkg = *Package::open(saved);
  std::vector<PartName> targets;
  for (const auto& [name, part] : pkg.parts())
    if (part.content_type == sl::kSlicerType || part.content_type == sl::kSlicerCacheType) targets.push_back(name);
  ASSERT_EQ(targets.size(), 4u);
  std::size_t loads = 0;
  for (const PartName& target : targets) {
    const std::string text = pkg.part(target)->data;
    std::vector<std::string> variants;
    for (std::size_t n = 0; n < text.size(); n += 1 + text.size() / 40) variants.push_back(text.substr(0, n));
    std::string emptied;
    bool in_value = false;
    for (const char c : text) {
      if (c == '"') {
        in_value = !in_value;
        emptied += c;
      } else if (!in_value) {
        emptied += c;
      }
    }
    variants.push_back(emptied);
    for (const std::string& v : variants) {
      Package broken = pkg;
      broken.insert_part(target, std::string(pkg.part(target)->content_type), v);
      auto loaded = fmt_xlsx::read::read_with_context(*broken.write());
      ASSERT_TRUE(loaded) << target.str() << " as " << v << ": " << loaded.error().text();
      EXPECT_EQ(loaded->workbook.pivots(loaded->workbook.sheets()[2].first).size(), 1u);
      ++loads;
    }
  }
  EXPECT_GT(loads, 100u);
}

}  // namespace

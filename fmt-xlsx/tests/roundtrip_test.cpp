// Saved files through the load driver: load(save(wb)) has wb's snapshot,
// save(load(save(wb))) gives the same bytes, hard numbers and texts keep
// their exact value, links keep their targets, and every corpus file
// survives load, save and load with the same snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "book_builder.h"
#include "corpus.h"
#include "escape_texts.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/theme.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "snapshot_text.h"

namespace fmt_xlsx {
namespace {

namespace ef = engine_formula;
using ef::CellCoord;
using model_sheet::Workbook;
using model_sheet::annotations::Hyperlink;
using model_sheet::annotations::LinkTarget;
using test::compared_snapshot;

constexpr ef::SheetId S0{0};

std::string saved(const Workbook& wb, const XlsxContext& context = {}) {
  auto bytes = write::write_with_context(wb, context);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  return bytes ? std::move(*bytes) : std::string();
}

Loaded loaded(std::string_view bytes) {
  auto out = read::read_with_context(bytes);
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  return out ? std::move(*out) : Loaded{};
}

TEST(RoundTrip, NumbersTextsAndLinks) {
  Workbook wb;
  const auto texts_sheet = wb.add_sheet("Texts")->sheet;
  const std::vector<ef::Value> numbers = {
      ef::Value::number(0.1 + 0.2),
      ef::Value::number(1e-5),
      ef::Value::number(9e-6),
      ef::Value::number(1e15),
      ef::Value::number(999999999999999.0),
      ef::Value::number(1e308),
      ef::Value::number(-1.5e-300),
      ef::Value::number(123456789.123456789),
  };
  for (std::uint32_t i = 0; i < numbers.size(); ++i)
    ASSERT_TRUE(
        wb.set_content(CellCoord{S0, i, 0}, ef::CellContent::constant(numbers[i])).has_value());
  const std::vector<std::string> texts = {" lead and trail ",
                                          "line\nfeed",
                                          "cr\rhere",
                                          "crlf\r\n",
                                          "_x0041_",
                                          "_x005F_x0041_",
                                          "\x01"
                                          "ctl\x1f",
                                          "\xF0\x9F\x98\x80 smile",
                                          "&<>\"'",
                                          "  ",
                                          "=not a formula"};
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(wb.set_content(CellCoord{texts_sheet, i, 0},
                               ef::CellContent::constant(ef::Value::from_text(texts[i])))
                    .has_value());
    // The same text as a formula result, written inline; control characters
    // inside a formula's text are not carried by the file.
    if (texts[i].find('\x01') != std::string::npos) continue;
    std::string quoted = "=\"";
    for (char c : texts[i]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    ASSERT_TRUE(wb.set_input(CellCoord{texts_sheet, i, 1}, quoted).has_value()) << i;
  }
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 1}, "=A1*3").has_value());
  auto data = wb.sheet_data_mut(S0);
  ASSERT_TRUE(data.has_value());
  (*data)->hyperlinks = {
      Hyperlink{0, 0, 0, 0, LinkTarget(LinkTarget::Url{"https://example.com/a?b=1&c=2"}),
                std::string("shown"), std::string("tip")},
      Hyperlink{1, 0, 2, 1, LinkTarget(LinkTarget::Location{"Texts!A1"}), std::nullopt,
                std::nullopt},
      Hyperlink{3, 0, 3, 0, LinkTarget(LinkTarget::Email{"a@example.com", std::string("Hi there")}),
                std::nullopt, std::nullopt},
  };

  const std::string first = saved(wb);
  Loaded back = loaded(first);
  EXPECT_TRUE(back.warnings.empty());
  EXPECT_EQ(compared_snapshot(back.workbook), compared_snapshot(wb));
  for (std::uint32_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(back.workbook.value(CellCoord{S0, i, 0}), numbers[i]) << i;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(back.workbook.value(CellCoord{texts_sheet, i, 0}), ef::Value::from_text(texts[i]))
        << i;
    if (texts[i].find('\x01') == std::string::npos) {
      EXPECT_EQ(back.workbook.value(CellCoord{texts_sheet, i, 1}), ef::Value::from_text(texts[i]))
          << i;
    }
  }
  EXPECT_EQ(back.workbook.sheet_data(S0).hyperlinks, (*data)->hyperlinks);
  EXPECT_EQ(saved(back.workbook, back.context), first);
  // A load of the saved load gives the same model, legacy marks included.
  EXPECT_EQ(test::full_snapshot(loaded(saved(back.workbook, back.context)).workbook),
            test::full_snapshot(back.workbook));

  // Only the link that leaves the workbook has a relationship; the e-mail
  // link is a URL too.
  auto pkg = fmt_ooxml::Package::open(first);
  ASSERT_TRUE(pkg);
  const auto* rels = pkg->relationships(*fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml"));
  ASSERT_TRUE(rels);
  std::vector<std::string> targets;
  for (const auto& r : *rels) {
    EXPECT_TRUE(r.external);
    targets.push_back(r.target);
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"https://example.com/a?b=1&c=2",
                                               "mailto:a@example.com?subject=Hi%20there"}));
}

// Any text survives load(save(t)) exactly, however much of it looks like an
// escape; as a formula's string it survives too. A second round gives the
// same file.
TEST(RoundTrip, EscapeLikeTextsComeBackExactly) {
  const std::vector<std::string> texts = escape_test::random_texts(2000, 113);
  Workbook wb;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(wb.set_content(CellCoord{S0, i, 0}, ef::CellContent::constant(ef::Value::from_text(texts[i])))
                    .has_value());
    // Control characters are not carried by a formula's text.
    if (escape_test::has_escaped_character(texts[i])) continue;
    ASSERT_TRUE(wb.set_input(CellCoord{S0, i, 1}, "=\"" + texts[i] + "\"").has_value()) << i;
  }
  const std::string first = saved(wb);
  Loaded back = loaded(first);
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(back.workbook.value(CellCoord{S0, i, 0}), ef::Value::from_text(texts[i])) << i;
    EXPECT_EQ(back.workbook.value(CellCoord{S0, i, 1}), wb.value(CellCoord{S0, i, 1})) << i;
  }
  EXPECT_EQ(saved(back.workbook, back.context), first);
}

// Zero is written as "0" whatever its sign, so negative zero reads back as
// zero (the same number in every comparison and format).
TEST(RoundTrip, NegativeZeroReadsBackAsZero) {
  Workbook wb;
  ASSERT_TRUE(
      wb.set_content(CellCoord{S0, 0, 0}, ef::CellContent::constant(ef::Value::number(-0.0)))
          .has_value());
  const Workbook back = loaded(saved(wb)).workbook;
  const auto v = back.value(CellCoord{S0, 0, 0});
  ASSERT_TRUE(v.is_number()) << v.debug();
  EXPECT_EQ(*v.if_number(), 0.0);
  EXPECT_FALSE(std::signbit(*v.if_number()));
}

// A loaded theme is saved byte for byte; without one the built-in theme.
TEST(RoundTrip, ThemeOfTheContext) {
  Workbook wb;
  const std::string plain = saved(wb);
  Loaded back = loaded(plain);
  ASSERT_TRUE(back.context.theme_bytes);
  XlsxContext context = back.context;
  std::string& theme = *context.theme_bytes;
  constexpr std::string_view kName = "name=\"Office Theme\"";
  const auto at = theme.find(kName);
  ASSERT_NE(at, std::string::npos);
  theme.replace(at, kName.size(), "name=\"Other Theme\"");
  const std::string again = saved(back.workbook, context);
  Loaded third = loaded(again);
  EXPECT_EQ(third.context.theme_bytes, context.theme_bytes);
  EXPECT_NE(again, plain);
}

// A theme with relationships of its own (a picture fill) is not written back
// with references to parts the save drops: its colours are kept in the
// built-in theme instead. One without them is kept byte for byte.
TEST(RoundTrip, ThemeWithRelationshipsIsNotKept) {
  auto pkg = fmt_ooxml::Package::open(saved(Workbook()));
  ASSERT_TRUE(pkg);
  const auto theme_part = *fmt_ooxml::PartName::make("/xl/theme/theme1.xml");
  std::string theme = pkg->part(theme_part)->data;
  constexpr std::string_view kAccent = "<a:accent1><a:srgbClr val=\"4472C4\"/>";
  const auto accent = theme.find(kAccent);
  ASSERT_NE(accent, std::string::npos);
  theme.replace(accent, kAccent.size(), "<a:accent1><a:srgbClr val=\"123456\"/>");
  const std::string with_picture = theme;
  const std::string fill = "<a:bgFillStyleLst>";
  std::string pictured = theme;
  pictured.insert(pictured.find(fill) + fill.size(),
                  "<a:blipFill><a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                  "r:embed=\"rId1\"/></a:blipFill>");
  pkg->insert_part(theme_part, std::string(fmt_ooxml::theme::kThemeType), pictured);
  pkg->insert_part(*fmt_ooxml::PartName::make("/xl/media/image1.png"), "image/png", "\x89PNG");
  fmt_ooxml::Relationships rels;
  rels.add_with_mode("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", "../media/image1.png",
                     fmt_ooxml::relationships::TargetMode::Internal);
  pkg->set_relationships(theme_part, rels);

  Loaded first = loaded(*pkg->write());
  EXPECT_FALSE(first.context.theme_bytes);
  ASSERT_TRUE(first.context.color_scheme);
  const std::string bytes = saved(first.workbook, first.context);
  auto out = fmt_ooxml::Package::open(bytes);
  ASSERT_TRUE(out);
  const std::string& written = out->part(theme_part)->data;
  EXPECT_EQ(written.find("r:embed"), std::string::npos);
  EXPECT_NE(written.find("<a:accent1><a:srgbClr val=\"123456\"/>"), std::string::npos);
  EXPECT_EQ(out->relationships(theme_part), nullptr);
  Loaded second = loaded(bytes);
  EXPECT_EQ(second.context.color_scheme, first.context.color_scheme);

  pkg->insert_part(theme_part, std::string(fmt_ooxml::theme::kThemeType), with_picture);
  pkg->set_relationships(theme_part, fmt_ooxml::Relationships());
  Loaded plain = loaded(*pkg->write());
  EXPECT_EQ(plain.context.theme_bytes, with_picture);
}

constexpr std::string_view kChartsheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";
constexpr std::string_view kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";

const fmt_ooxml::package::Part* part_of(const fmt_ooxml::Package& pkg, std::string_view name) {
  return pkg.part(*fmt_ooxml::PartName::make(name));
}

// "id type-tail target" of each relationship of a part, in order.
std::vector<std::string> rels_of(const fmt_ooxml::Package& pkg, std::string_view name) {
  std::vector<std::string> out;
  const auto* rels = pkg.relationships(*fmt_ooxml::PartName::make(name));
  if (!rels) return out;
  for (const auto& r : *rels)
    out.push_back(r.id + " " + r.rel_type.substr(r.rel_type.rfind('/') + 1) + " " + r.target + (r.external ? " ext" : ""));
  return out;
}

// A worksheet, a chart sheet with its drawing, chart and chart style (and a
// link of the chart to the workbook part), and a chart sheet without a
// drawing. The drawing's name is one the save gives a worksheet of its own.
book_test::Book chart_book() {
  book_test::Book b(R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Chart" sheetId="2" r:id="rId2"/>
<sheet name="Bare" sheetId="3" r:id="rId3"/><sheet name="More" sheetId="4" r:id="rId4"/></sheets>)");
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "chartsheet", "chartsheets/sheet7.xml"},
                              {"rId3", "chartsheet", "chartsheets/sheet8.xml"},
                              {"rId4", "worksheet", "worksheets/sheet9.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="1"><c r="A1"><v>3</v></c></row></sheetData>)");
  b.sheet("/xl/worksheets/sheet9.xml", "<sheetData/>");
  b.part("/xl/chartsheets/sheet7.xml", std::string(kChartsheetType),
         R"(<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetPr><tabColor rgb="FF00FF00"/></sheetPr><sheetViews><sheetView workbookViewId="0"/></sheetViews><drawing r:id="rId5"/></chartsheet>)");
  b.rels("/xl/chartsheets/sheet7.xml", {{"rId5", "drawing", "../worksheets/sheet2.xml"}});
  b.part("/xl/worksheets/sheet2.xml", std::string(kDrawingType),
         R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><xdr:absoluteAnchor><xdr:pos x="0" y="0"/><xdr:ext cx="9000000" cy="6000000"/><xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="Sales"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId3"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>)");
  b.rels("/xl/worksheets/sheet2.xml", {{"rId3", "chart", "../charts/chart1.xml"}});
  b.part("/xl/charts/chart1.xml", std::string(kChartType),
         R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:plotArea><c:layout/><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:ser><c:idx val="0"/><c:order val="0"/><c:val><c:numRef><c:f>Data!$A$1</c:f><c:numCache><c:ptCount val="1"/><c:pt idx="0"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser><c:axId val="1"/><c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:axPos val="l"/><c:crossAx val="1"/></c:valAx></c:plotArea></c:chart></c:chartSpace>)");
  b.rels("/xl/charts/chart1.xml", {{"rId1", "http://schemas.microsoft.com/office/2011/relationships/chartStyle", "style1.xml"},
                                   {"rId2", "officeDocument", "/xl/workbook.xml"},
                                   {"rId3", "hyperlink", "https://example.com/", true}});
  b.part("/xl/charts/style1.xml", "application/vnd.ms-office.chartstyle+xml", "<cs:chartStyle/>");
  b.part("/xl/chartsheets/sheet8.xml", std::string(kChartsheetType), "<chartsheet/>");
  return b;
}

// A chart sheet's drawing is read like a worksheet's: its chart comes into
// the model (the cache its cells give again dropped, its style part read)
// and is written back behind a drawing of the save's own; a chart sheet
// without a chart points at an empty drawing, as the format requires.
TEST(RoundTrip, ChartSheetsReadAndWriteTheirCharts) {
  Loaded first = loaded(chart_book().bytes());
  std::vector<std::string> warnings;
  for (const auto& w : first.warnings) warnings.push_back(w.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"chart sheet \"Bare\" has no chart"}));
  const auto sheets = first.workbook.sheets();
  ASSERT_EQ(sheets.size(), 4u);
  const auto& charts = first.workbook.charts(sheets[1].first);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0].name, "Sales");
  EXPECT_EQ(charts[0].anchor, (model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::Absolute{0, 0, 9000000, 6000000}}));
  ASSERT_EQ(charts[0].chart.series.size(), 1u);
  const auto* values = charts[0].chart.series[0].values.as_ref();
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->formula, "Data!$A$1");
  EXPECT_FALSE(values->cache.has_value());
  EXPECT_TRUE(first.workbook.charts(sheets[2].first).empty());

  const std::string bytes = saved(first.workbook, first.context);
  auto pkg = fmt_ooxml::Package::open(bytes);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(rels_of(*pkg, "/xl/chartsheets/sheet1.xml"),
            (std::vector<std::string>{"rId1 drawing ../drawings/drawing1.xml"}));
  EXPECT_NE(part_of(*pkg, "/xl/chartsheets/sheet1.xml")->data.find("<drawing r:id=\"rId1\"/>"), std::string::npos);
  EXPECT_EQ(rels_of(*pkg, "/xl/drawings/drawing1.xml"), (std::vector<std::string>{"rId1 chart ../charts/chart1.xml"}));
  ASSERT_NE(part_of(*pkg, "/xl/charts/chart1.xml"), nullptr);
  EXPECT_EQ(part_of(*pkg, "/xl/charts/style1.xml"), nullptr);
  // The bare chart sheet points at an empty drawing.
  EXPECT_EQ(rels_of(*pkg, "/xl/chartsheets/sheet2.xml"),
            (std::vector<std::string>{"rId1 drawing ../drawings/drawing2.xml"}));
  EXPECT_EQ(rels_of(*pkg, "/xl/drawings/drawing2.xml"), std::vector<std::string>{});
  // The worksheet of that name is the save's own.
  EXPECT_EQ(part_of(*pkg, "/xl/worksheets/sheet2.xml")->content_type,
            "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

  // Loaded again, the same charts come back and save to the same bytes.
  Loaded second = loaded(bytes);
  EXPECT_EQ(second.workbook.charts(second.workbook.sheets()[1].first), charts);
  EXPECT_EQ(saved(second.workbook, second.context), bytes);

  // A chart sheet that is gone takes its chart with it.
  ASSERT_TRUE(first.workbook.remove_sheet(sheets[1].first).has_value());
  auto without = fmt_ooxml::Package::open(saved(first.workbook, first.context));
  ASSERT_TRUE(without);
  EXPECT_EQ(part_of(*without, "/xl/charts/chart1.xml"), nullptr);
}

// Every corpus file: load, save, load gives the same snapshot, and saving
// that gives the same bytes. Files run on a few threads to bound the time.
TEST(RoundTrip, CorpusFilesSurviveLoadSaveLoad) {
  const auto files = corpus::workbooks();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  std::atomic<std::size_t> next{0};
  std::mutex failures_lock;
  std::vector<std::string> failures;
  std::size_t loaded_files = 0;
  std::mutex count_lock;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      const std::string name = files[i].filename().string();
      auto first = read::read_with_context(corpus::bytes_of(files[i]));
      if (!first) continue;  // files the reader refuses are the load tests' concern
      auto bytes = write::write_with_context(first->workbook, first->context);
      std::string fault;
      if (!bytes) {
        fault = "save: " + bytes.error().text();
      } else if (auto second = read::read_with_context(*bytes); !second) {
        fault = "load of the save: " + second.error().text();
      } else if (test::full_snapshot(second->workbook) != test::full_snapshot(first->workbook)) {
        fault = "snapshot differs (legacy marks included)";
      } else if (auto again = write::write_with_context(second->workbook, second->context);
                 !again || *again != *bytes) {
        fault = "second save differs";
      }
      {
        std::lock_guard lock(count_lock);
        ++loaded_files;
      }
      if (!fault.empty()) {
        std::lock_guard lock(failures_lock);
        failures.push_back(name + ": " + fault);
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  EXPECT_GT(loaded_files, files.size() / 2);
  std::sort(failures.begin(), failures.end());
  for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace fmt_xlsx

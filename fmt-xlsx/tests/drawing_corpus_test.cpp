// The corpus's files with drawings (charts, chart sheets, pictures, anchors,
// text boxes) through a whole load, save and load: the same charts,
// pictures and anchors, no warning the first load did not give, the second
// save the same bytes; and what LibreOffice and openpyxl read of our saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/picture/picture.h"
#include "model_sheet/snapshot/snapshot.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace fs = std::filesystem;

bool has_drawings(const std::string& name) {
  for (std::string_view prefix : {"chart_", "chartsheet", "image", "embed_image", "object_position", "textbox"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

std::vector<fs::path> drawing_files() {
  std::vector<fs::path> out;
  for (const fs::path& p : corpus::workbooks()) {
    if (has_drawings(p.filename().string())) out.push_back(p);
  }
  return out;
}

std::set<std::string> warning_texts(const Loaded& l) {
  std::set<std::string> out;
  for (const auto& w : l.warnings) out.insert(w.text);
  return out;
}

// A fault of one file's round trip, empty when there is none.
std::string round_trip_fault(const fs::path& file, std::size_t& pictures, std::size_t& charts) {
  auto first = read::read_with_context(corpus::bytes_of(file));
  if (!first) return "load: " + first.error().text();
  auto bytes = write::write_with_context(first->workbook, first->context);
  if (!bytes) return "save: " + bytes.error().text();
  auto second = read::read_with_context(*bytes);
  if (!second) return "load of the save: " + second.error().text();
  const auto a = first->workbook.sheets();
  const auto b = second->workbook.sheets();
  if (a.size() != b.size()) return "sheet count";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (first->workbook.pictures(a[i].first) != second->workbook.pictures(b[i].first))
      return "pictures of " + a[i].second;
    if (first->workbook.charts(a[i].first) != second->workbook.charts(b[i].first)) return "charts of " + a[i].second;
    pictures += first->workbook.pictures(a[i].first).size();
    charts += first->workbook.charts(a[i].first).size();
  }
  const auto before = warning_texts(*first);
  for (const std::string& w : warning_texts(*second)) {
    if (!before.contains(w)) return "new warning: " + w;
  }
  auto again = write::write_with_context(second->workbook, second->context);
  if (!again) return "second save: " + again.error().text();
  if (*again != *bytes) return "second save differs";
  return {};
}

TEST(DrawingCorpus, FilesWithDrawingsSurviveLoadSaveLoad) {
  const auto files = drawing_files();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<std::string> failures;
  std::size_t pictures = 0, charts = 0;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      std::size_t p = 0, c = 0;
      const std::string fault = round_trip_fault(files[i], p, c);
      std::lock_guard guard(lock);
      pictures += p;
      charts += c;
      if (!fault.empty()) failures.push_back(files[i].filename().string() + ": " + fault);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  std::sort(failures.begin(), failures.end());
  for (const auto& f : failures) ADD_FAILURE() << f;
  // The image files hold pictures and the chart files charts: the drawings
  // were read, not passed over.
  EXPECT_GT(pictures, 50u);
  EXPECT_GT(charts, 300u);
}

// Every picture of the image files is of a type a picture may carry, and
// each picture of one image part shares that part's bytes.
TEST(DrawingCorpus, PicturesOfImageFiles) {
  std::size_t files = 0;
  for (const fs::path& file : drawing_files()) {
    const std::string name = file.filename().string();
    if (!name.starts_with("image")) continue;
    auto loaded = read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded.has_value()) << name << ": " << loaded.error().text();
    std::size_t here = 0;
    for (const auto& [id, sheet] : loaded->workbook.sheets()) {
      for (const auto& p : loaded->workbook.pictures(id)) {
        EXPECT_TRUE(model_sheet::picture::is_picture_type(p.media.content_type)) << name;
        EXPECT_FALSE(p.media.bytes().empty()) << name;
        ++here;
      }
    }
    for (const auto& w : loaded->warnings) {
      EXPECT_FALSE(w.code == "xlsx.picture.noImage" || w.code == "xlsx.picture.dropped") << name << ": " << w.text;
    }
    if (here > 0) ++files;
  }
  EXPECT_GT(files, 40u);
}

// ---- what a save keeps as the file had it -------------------------------------------------

std::string saved_corpus_file(std::string_view name);

// The text of a part of a package given as bytes; empty when it has none.
std::string part_text(const std::string& bytes, std::string_view name) {
  auto pkg = fmt_ooxml::Package::open(bytes);
  auto pn = fmt_ooxml::PartName::make(name);
  if (!pkg || !pn) return {};
  const auto* part = pkg->part(*pn);
  return part ? std::string(part->data) : std::string();
}

// Pictures in Windows metafiles stay pictures, their bytes written back
// unchanged.
TEST(DrawingKept, MetafilePicturesAndTheirBytes) {
  const std::pair<const char*, const char*> files[] = {
      {"image37.xlsx", "wmf"}, {"image38.xlsx", "wmf"}, {"image39.xlsx", "wmf"}, {"image40.xlsx", "emf"},
      {"image41.xlsx", "emf"}, {"image42.xlsx", "emf"}, {"image43.xlsx", "emf"}};
  for (const auto& [name, ext] : files) {
    const std::string original = corpus::bytes_of(corpus::dir() / "excel-reference" / name);
    ASSERT_FALSE(original.empty()) << corpus::kMissing;
    auto loaded = read::read_with_context(original);
    ASSERT_TRUE(loaded.has_value()) << name;
    const auto sheet = loaded->workbook.sheets().front().first;
    ASSERT_EQ(loaded->workbook.pictures(sheet).size(), 1u) << name;
    EXPECT_EQ(loaded->workbook.pictures(sheet)[0].media.content_type, std::string("image/x-") + ext) << name;
    for (const auto& w : loaded->warnings) EXPECT_NE(w.code, "xlsx.drawing.unsupportedImages") << name;
    const std::string media = std::string("/xl/media/image1.") + ext;
    const std::string image = part_text(original, media);
    ASSERT_FALSE(image.empty()) << name;
    EXPECT_EQ(part_text(saved_corpus_file(name), media), image) << name;
  }
}

// Pictures and charts come back in the order the file stacked them, and a
// chart frame keeps how it follows its cells (its editAs).
TEST(DrawingKept, StackingOrderAndChartPlacement) {
  struct Case {
    const char* file;
    std::vector<std::string_view> order;  // the opening tags, bottom first
  };
  const Case cases[] = {
      {"image06.xlsx", {"<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from>", "<xdr:pic>", "<xdr:twoCellAnchor><xdr:from>",
                        "<xdr:graphicFrame"}},
      {"object_position04.xlsx", {"<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from>", "<xdr:graphicFrame"}},
      {"object_position08.xlsx", {"<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from>", "<xdr:graphicFrame"}},
  };
  for (const Case& c : cases) {
    const std::string drawing = part_text(saved_corpus_file(c.file), "/xl/drawings/drawing1.xml");
    ASSERT_FALSE(drawing.empty()) << c.file;
    std::size_t at = 0;
    for (std::string_view tag : c.order) {
      at = drawing.find(tag, at);
      ASSERT_NE(at, std::string::npos) << c.file << ": " << tag << " in order in " << drawing;
      at += tag.size();
    }
  }
  // Saved again, the order and placement stay; through the workbook's
  // snapshot too (each object carries its place); and a picture brought to
  // the front is saved above the chart.
  auto first = read::read_with_context(saved_corpus_file("image06.xlsx"));
  ASSERT_TRUE(first.has_value());
  const auto picture_first = [](const std::string& bytes) {
    const std::string drawing = part_text(bytes, "/xl/drawings/drawing1.xml");
    const std::size_t pic = drawing.find("<xdr:pic>");
    const std::size_t frame = drawing.find("<xdr:graphicFrame");
    EXPECT_TRUE(pic != std::string::npos && frame != std::string::npos) << drawing;
    return pic < frame;
  };
  auto again = write::write_with_context(first->workbook, first->context);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(picture_first(*again));
  auto rebuilt = model_sheet::Workbook::from_snapshot(first->workbook.to_snapshot());
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().to_string();
  auto from_snapshot = write::write_with_context(*rebuilt, first->context);
  ASSERT_TRUE(from_snapshot.has_value());
  EXPECT_TRUE(picture_first(*from_snapshot));
  const auto sheet = first->workbook.sheets().front().first;
  ASSERT_EQ(first->workbook.pictures(sheet).size(), 1u);
  auto moved = first->workbook.reorder_picture(sheet, first->workbook.pictures(sheet)[0].id,
                                               model_sheet::picture::ZOrder::Front);
  ASSERT_TRUE(moved.has_value() && *moved);
  auto fronted = write::write_with_context(first->workbook, first->context);
  ASSERT_TRUE(fronted.has_value());
  EXPECT_FALSE(picture_first(*fronted));
  auto reread = read::read_with_context(*fronted);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->workbook.pictures(sheet)[0].z_index, 1u);
  EXPECT_EQ(reread->workbook.charts(sheet)[0].z_index, 0u);
}

// Categories in two levels read as their labels, drawn from the labels'
// cells with the groups around them, and written back in their levels.
TEST(DrawingKept, MultiLevelCategories) {
  const std::string original = corpus::bytes_of(corpus::dir() / "excel-reference" / "chart_clustered01.xlsx");
  ASSERT_FALSE(original.empty()) << corpus::kMissing;
  using Groups = std::vector<std::vector<core_model::chart::CategoryGroup>>;
  const std::vector<std::string> labels{"Sub Type A", "Sub Type B", "Sub Type C", "Sub Type D", "Sub Type E"};
  const Groups groups{{{"Type 1", 0, 3}, {"Type 2", 3, 2}}};
  const auto drawn = [&](const std::string& bytes) {
    std::vector<std::pair<std::vector<std::string>, Groups>> out;
    auto loaded = read::read_with_context(bytes);
    EXPECT_TRUE(loaded.has_value());
    if (!loaded) return out;
    const auto sheet = loaded->workbook.sheets().front().first;
    EXPECT_EQ(loaded->workbook.charts(sheet).size(), 1u);
    for (const auto& c : loaded->workbook.charts(sheet)) {
      for (const auto& s : loaded->workbook.resolve_chart(c.chart, sheet).series)
        out.emplace_back(s.categories, s.category_levels);
    }
    for (const auto& w : loaded->warnings) EXPECT_EQ(w.text.find("multi-level"), std::string::npos) << w.text;
    return out;
  };
  const std::vector<std::pair<std::vector<std::string>, Groups>> expected(3, {labels, groups});
  EXPECT_EQ(drawn(original), expected);
  const std::string saved = saved_corpus_file("chart_clustered01.xlsx");
  EXPECT_EQ(drawn(saved), expected);
  const std::string chart = part_text(saved, "/xl/charts/chart1.xml");
  EXPECT_NE(chart.find("<c:cat><c:multiLvlStrRef><c:f>Sheet1!$A$2:$B$6</c:f><c:multiLvlStrCache><c:ptCount val=\"5\"/>"
                       "<c:lvl><c:pt idx=\"0\"><c:v>Sub Type A</c:v></c:pt>"),
            std::string::npos)
      << chart;
  EXPECT_NE(chart.find("<c:lvl><c:pt idx=\"0\"><c:v>Type 1</c:v></c:pt><c:pt idx=\"3\"><c:v>Type 2</c:v></c:pt></c:lvl>"
                       "</c:multiLvlStrCache></c:multiLvlStrRef></c:cat>"),
            std::string::npos)
      << chart;
}

// Shapes and text boxes stay, read-only, as pictures without image: their
// text read, their elements written back in their place.
TEST(DrawingKept, ShapesAndTextBoxes) {
  std::size_t files = 0, kept = 0;
  for (const fs::path& file : drawing_files()) {
    const std::string name = file.filename().string();
    if (!name.starts_with("textbox")) continue;
    ++files;
    auto loaded = read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded.has_value()) << name;
    for (const auto& [id, sheet] : loaded->workbook.sheets()) {
      for (const auto& p : loaded->workbook.pictures(id)) kept += p.is_kept_object() ? 1 : 0;
    }
  }
  EXPECT_GT(files, 30u) << corpus::kMissing;
  EXPECT_GE(kept, files);

  const std::string original = corpus::bytes_of(corpus::dir() / "excel-reference" / "textbox01.xlsx");
  auto loaded = read::read_with_context(original);
  ASSERT_TRUE(loaded.has_value());
  for (const auto& w : loaded->warnings) EXPECT_NE(w.code, "xlsx.drawing.shapes") << w.text;
  const auto sheet = loaded->workbook.sheets().front().first;
  ASSERT_EQ(loaded->workbook.pictures(sheet).size(), 1u);
  const auto& box = loaded->workbook.pictures(sheet)[0];
  EXPECT_TRUE(box.is_kept_object());
  EXPECT_EQ(box.name, "TextBox 1");
  EXPECT_EQ(box.text, "This is some text");
  const std::string drawing = part_text(saved_corpus_file("textbox01.xlsx"), "/xl/drawings/drawing1.xml");
  const std::string theirs = part_text(original, "/xl/drawings/drawing1.xml");
  const std::size_t from = theirs.find("<xdr:sp "), to = theirs.find("</xdr:sp>");
  ASSERT_NE(to, std::string::npos);
  // The element as the file had it, with the namespaces it uses declared on
  // it.
  std::string element = theirs.substr(from, to - from);
  element.insert(7, " xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
                    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"");
  EXPECT_NE(drawing.find("<xdr:twoCellAnchor><xdr:from><xdr:col>4</xdr:col>"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find(element), std::string::npos) << drawing;
}

// A picture's own click link stays on it, a web address, a file or a place
// in the workbook, without a note; read again from our save it is the same.
TEST(DrawingKept, PictureLinksAreKept) {
  const std::pair<const char*, std::vector<std::string>> files[] = {
      {"textbox28.xlsx", {"https://github.com/jmcnamara external"}},
      {"textbox40.xlsx", {"https://github.com/jmcnamara external"}},
      {"hyperlink38.xlsx", {"#Sheet1!A1 internal"}},
      {"hyperlink45.xlsx", {"file:///\\\\Vboxsvr\\share\\foo%20bar.xlsx%23'Some%20Sheet'!A1 external"}},
      {"image51.xlsx", {"https://duckduckgo.com/?q=1 external", "https://duckduckgo.com/?q=2 external"}},
      {"image01.xlsx", {"-"}}};
  const auto links = [](const std::string& bytes, const char* name) {
    std::vector<std::string> out;
    auto loaded = read::read_with_context(bytes);
    EXPECT_TRUE(loaded.has_value()) << name << ": " << corpus::kMissing;
    if (!loaded) return out;
    for (const auto& w : loaded->warnings) EXPECT_NE(w.code, "xlsx.drawing.pictureLinks") << name;
    for (const auto& [id, sheet] : loaded->workbook.sheets()) {
      for (const auto& p : loaded->workbook.pictures(id)) {
        if (p.is_kept_object()) continue;
        if (p.links.empty()) out.push_back("-");
        for (const auto& l : p.links) {
          EXPECT_EQ(l.id, "hlinkClick") << name;
          out.push_back(l.target + (l.external ? " external" : " internal"));
        }
      }
    }
    return out;
  };
  for (const auto& [name, expected] : files) {
    EXPECT_EQ(links(corpus::bytes_of(corpus::dir() / "excel-reference" / name), name), expected) << name;
    EXPECT_EQ(links(saved_corpus_file(name), name), expected) << name;
  }
}

// ---- peers -------------------------------------------------------------------------------

fs::path peer_script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_drawing.py";
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The lines a peer mode of the script gives for one of our saves.
std::vector<std::string> peer_lines(std::string_view mode, const std::string& bytes, const peer::TempDir& dir,
                                    std::string_view tag) {
  const fs::path file = dir.path() / (std::string(tag) + ".xlsx");
  const fs::path out = dir.path() / (std::string(tag) + ".txt");
  const fs::path log = dir.path() / (std::string(tag) + ".log");
  std::ofstream(file, std::ios::binary) << bytes;
  std::vector<std::string> args{"/usr/bin/python3", peer_script().string(), std::string(mode), file.string(),
                                out.string()};
  if (mode == "lo") args.push_back(dir.path().string());
  EXPECT_EQ(peer::run(args, log, 300), 0) << corpus::bytes_of(log);
  return lines_of(out);
}

std::string saved_corpus_file(std::string_view name) {
  auto loaded = read::read_with_context(corpus::bytes_of(corpus::dir() / "excel-reference" / std::string(name)));
  EXPECT_TRUE(loaded.has_value()) << name;
  if (!loaded) return {};
  auto bytes = write::write_with_context(loaded->workbook, loaded->context);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes ? *bytes : std::string();
}

// LibreOffice opens our saves of picture files with the same pictures, by
// name and size, as it finds in the originals.
TEST(DrawingPeers, LibreOfficeOpensOurPictures) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  for (std::string_view name : {"image01.xlsx", "image_anchor07.xlsx", "object_position06.xlsx"}) {
    const fs::path source = corpus::dir() / "excel-reference" / std::string(name);
    ASSERT_TRUE(fs::exists(source)) << corpus::kMissing;
    const auto theirs = peer_lines("lo", corpus::bytes_of(source), dir, "theirs");
    const auto ours = peer_lines("lo", saved_corpus_file(name), dir, "ours");
    std::vector<std::string> their_pics, our_pics;
    for (const auto& l : theirs)
      if (l.starts_with("pic|")) their_pics.push_back(l);
    for (const auto& l : ours)
      if (l.starts_with("pic|")) our_pics.push_back(l);
    EXPECT_FALSE(their_pics.empty()) << name;
    ASSERT_EQ(our_pics.size(), their_pics.size()) << name;
    for (std::size_t i = 0; i < our_pics.size(); ++i) {
      // Sizes follow the columns under a picture, and our save writes the
      // default column width the original left implicit, which LibreOffice
      // works out from the fonts it finds (with Calibri's metric twin
      // installed it comes out about 2.5 % wider): within 3 %.
      const auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        for (std::size_t at = 0;;) {
          const std::size_t bar = line.find('|', at);
          out.push_back(line.substr(at, bar - at));
          if (bar == std::string::npos) return out;
          at = bar + 1;
        }
      };
      const auto a = fields(our_pics[i]), b = fields(their_pics[i]);
      ASSERT_EQ(a.size(), 5u) << our_pics[i];
      ASSERT_EQ(b.size(), 5u) << their_pics[i];
      EXPECT_EQ(a[2], b[2]) << name;
      for (std::size_t k : {3u, 4u}) {
        const double ours_v = std::stod(a[k]), theirs_v = std::stod(b[k]);
        EXPECT_NEAR(ours_v, theirs_v, theirs_v * 0.03 + 2) << name << " " << our_pics[i] << " vs " << their_pics[i];
      }
    }
  }
}

// LibreOffice opens our saves of chart files with the charts it finds in
// the originals: the same chart types, series, source ranges, titles and
// legends.
TEST(DrawingPeers, LibreOfficeOpensOurCharts) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  for (std::string_view name : {"chart_bar01.xlsx", "chart_line01.xlsx", "chart_pie01.xlsx", "chart_scatter01.xlsx",
                                "chart_area01.xlsx", "chartsheet01.xlsx"}) {
    const fs::path source = corpus::dir() / "excel-reference" / std::string(name);
    ASSERT_TRUE(fs::exists(source)) << corpus::kMissing;
    const auto theirs = peer_lines("lo", corpus::bytes_of(source), dir, "theirs");
    const auto ours = peer_lines("lo", saved_corpus_file(name), dir, "ours");
    std::vector<std::string> their_charts, our_charts;
    for (const auto& l : theirs)
      if (l.starts_with("chart|")) their_charts.push_back(l);
    for (std::string l : ours) {
      if (!l.starts_with("chart|")) continue;
      // A chart of one series without a title of its own is written with
      // the automatic title (the series name where Excel shows it), which
      // LibreOffice shows as its placeholder text.
      constexpr std::string_view kAuto = "|Chart Title|";
      if (const std::size_t at = l.find(kAuto); at != std::string::npos) l.replace(at, kAuto.size(), "|-|");
      our_charts.push_back(std::move(l));
    }
    EXPECT_FALSE(their_charts.empty()) << name;
    EXPECT_EQ(our_charts, their_charts) << name;
  }
}

// LibreOffice opens our saves of files with metafile pictures, a picture
// under a chart, categories in levels, text boxes and linked pictures with
// the same objects in the same order, and the same links, as it finds in
// the originals.
TEST(DrawingPeers, LibreOfficeFindsWhatWeKept) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  // A picture by its name (sizes are checked above), anything else whole;
  // the automatic title of a chart as LibreOffice shows its placeholder
  // (see above).
  const auto keys = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::string l : lines) {
      if (l.starts_with("pic|")) {
        out.push_back(l.substr(0, l.find('|', l.find('|', 4) + 1)));
        continue;
      }
      constexpr std::string_view kAuto = "|Chart Title|";
      if (const std::size_t at = l.find(kAuto); l.starts_with("chart|") && at != std::string::npos)
        l.replace(at, kAuto.size(), "|-|");
      out.push_back(std::move(l));
    }
    return out;
  };
  std::size_t links = 0;
  for (std::string_view name : {"image40.xlsx", "image37.xlsx", "image06.xlsx", "chart_clustered01.xlsx", "textbox01.xlsx",
                                "textbox05.xlsx", "textbox38.xlsx", "hyperlink38.xlsx", "image51.xlsx"}) {
    const fs::path source = corpus::dir() / "excel-reference" / std::string(name);
    ASSERT_TRUE(fs::exists(source)) << corpus::kMissing;
    const auto theirs = keys(peer_lines("lo", corpus::bytes_of(source), dir, "theirs"));
    const auto ours = keys(peer_lines("lo", saved_corpus_file(name), dir, "ours"));
    EXPECT_FALSE(theirs.empty()) << name;
    EXPECT_EQ(ours, theirs) << name;
    links += std::ranges::count_if(theirs, [](const std::string& l) { return l.starts_with("link|"); });
  }
  // textbox38's picture and text box, hyperlink38's picture, image51's two.
  EXPECT_EQ(links, 5u);
}

// openpyxl loads our saves of picture and chart files.
TEST(DrawingPeers, OpenpyxlLoadsOurDrawings) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  for (std::string_view name : {"image01.xlsx", "image_anchor03.xlsx"}) {
    const auto ours = peer_lines("openpyxl", saved_corpus_file(name), dir, "ours");
    EXPECT_FALSE(ours.empty()) << name;
  }
  // Charts: the same series and references as openpyxl reads in the
  // originals.
  for (std::string_view name : {"chart_bar01.xlsx", "chart_line01.xlsx", "chart_scatter01.xlsx", "chartsheet01.xlsx"}) {
    const fs::path source = corpus::dir() / "excel-reference" / std::string(name);
    const auto theirs = peer_lines("openpyxl", corpus::bytes_of(source), dir, "theirs");
    const auto ours = peer_lines("openpyxl", saved_corpus_file(name), dir, "ours");
    EXPECT_EQ(ours, theirs) << name;
  }
}

}  // namespace
}  // namespace fmt_xlsx

// Notes, threaded comments and persons in files: the box geometry, the VML
// scan, the threads reader, the corpus's notes against what openpyxl reads,
// their anchors through a save, and what openpyxl reads of our saves.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "corpus.h"
#include "codec/json/value.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/comments.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/annotations/person.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace fs = std::filesystem;
namespace ann = model_sheet::annotations;
using comments::Anchor;
using comments::Grid;

// A new workbook holds one sheet, Sheet1.
model_sheet::Workbook one_sheet() { return model_sheet::Workbook{}; }
SheetId first(const model_sheet::Workbook& wb) { return wb.sheets().front().first; }

TEST(NoteGeometry, AnchorsAndBoxesOnADefaultGrid) {
  model_sheet::Workbook wb = one_sheet();
  const Grid grid(wb, first(wb));
  EXPECT_EQ(grid.col_start(1), 64);
  EXPECT_EQ(grid.row_start(1), 20);
  EXPECT_EQ(comments::anchor_of(grid, 1, 1, comments::kDefaultBox), (Anchor{2, 15, 0, 10, 4, 15, 4, 4}));
  EXPECT_EQ(comments::anchor_of(grid, 0, 0, comments::kDefaultBox), (Anchor{1, 15, 0, 0, 3, 15, 3, 14}));
  EXPECT_EQ(comments::box_of(grid, 1, 1, Anchor{2, 15, 0, 10, 4, 15, 4, 4}), comments::kDefaultBox);
  // A right edge left of the left one reads as the smallest box.
  const ann::NoteBounds thin = comments::box_of(grid, 1, 1, Anchor{4, 0, 0, 0, 2, 0, 0, 0});
  EXPECT_EQ(thin.w, 0.75);
  EXPECT_EQ(thin.h, 0.75);
  // Far right: the last column with the rest as offset.
  const Anchor far = comments::anchor_of(grid, 0, 16383, ann::NoteBounds{1e9, 0, 1e9, 10});
  EXPECT_EQ(far[0], 16383u);
  EXPECT_EQ(far[4], 16383u);
  EXPECT_GT(far[5], 1'000'000'000u);
}

TEST(NoteGeometry, SetWidthsHiddenLinesAndZeroSizes) {
  model_sheet::Workbook wb = one_sheet();
  const SheetId s = first(wb);
  model_sheet::ColInfo wide;
  wide.width = 11;
  ASSERT_TRUE(wb.set_col_info(s, 0, wide));
  model_sheet::ColInfo hidden;
  hidden.hidden = true;
  ASSERT_TRUE(wb.set_col_info(s, 2, hidden));
  model_sheet::RowInfo flat;
  flat.height = 0;
  ASSERT_TRUE(wb.set_row_info(s, 3, flat));
  const Grid grid(wb, s);
  // A set width already holds the cell padding: 11 is 77 pixels.
  EXPECT_EQ(grid.col_width(0), 77);
  EXPECT_EQ(grid.col_start(1), 77);
  EXPECT_EQ(grid.col_width(2), 0);
  EXPECT_EQ(grid.col_start(3), 77 + 64);
  EXPECT_EQ(grid.row_height(3), 0);
  EXPECT_EQ(grid.row_start(5), 80);
  // The default box of a note on B2 passes over the hidden column C.
  EXPECT_EQ(comments::anchor_of(grid, 1, 1, comments::kDefaultBox)[0], 3u);
}

// The binary search gives what a walk one line at a time from any start
// gives, on random grids.
TEST(NoteGeometry, LocateEqualsTheWalk) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    model_sheet::Workbook wb = one_sheet();
    const SheetId s = first(wb);
    for (int i = 0; i < 12; ++i) {
      model_sheet::ColInfo c;
      if (rng() % 3 == 0)
        c.hidden = true;
      else
        c.width = double(rng() % 30);
      ASSERT_TRUE(wb.set_col_info(s, rng() % 24, c));
    }
    const Grid grid(wb, s);
    for (int probe = 0; probe < 30; ++probe) {
      const std::uint32_t start = rng() % 24;
      const double p = double(rng() % 900) - 20;
      // The literal walk.
      std::uint32_t n = start;
      double edge = grid.col_start(n);
      const double q = std::max(p, 0.0);
      while (n > 0 && edge > q) {
        --n;
        edge -= grid.col_width(n);
      }
      while (n < 16383 && q >= edge + grid.col_width(n)) edge += grid.col_width(n++);
      const auto [m, offset] = grid.locate_col(p);
      EXPECT_EQ(m, n) << "start " << start << " at " << p;
      EXPECT_EQ(offset, static_cast<std::uint32_t>(std::round(std::max(q - edge, 0.0))));
    }
  }
}

// The VML drawing of three notes byte for byte (a hidden note with the
// default box, a shown one with a box of its own, one below rows of set
// heights), so a faster writer must write what the element writer wrote.
TEST(VmlWrite, ShapesByteForByte) {
  model_sheet::Workbook wb = one_sheet();
  const SheetId s = first(wb);
  for (std::uint32_t r = 0; r < 40; ++r) {
    model_sheet::RowInfo row;
    row.height = 12 + r % 7;
    ASSERT_TRUE(wb.set_row_info(s, r, row));
  }
  model_sheet::ColInfo wide;
  wide.width = 11;
  ASSERT_TRUE(wb.set_col_info(s, 2, wide));
  std::vector<ann::Note> notes(3);
  notes[0].row = 0, notes[0].col = 0, notes[0].text = {ann::NoteRun{"a", {}}};
  notes[1].row = 3, notes[1].col = 2, notes[1].visible = true, notes[1].text = {ann::NoteRun{"b", {}}};
  notes[1].bounds = ann::NoteBounds{15, -3, 120.5, 60};
  notes[2].row = 70, notes[2].col = 5, notes[2].text = {ann::NoteRun{"c", {}}};
  ASSERT_TRUE(wb.set_notes(s, notes));
  fmt_ooxml::Package pkg;
  fmt_ooxml::Relationships rels;
  comments::CommentParts parts;
  ASSERT_TRUE(parts.write(pkg, rels, wb, s, comments::persons_of(wb)));
  const auto* vml = pkg.part(*fmt_ooxml::PartName::make("/xl/drawings/vmlDrawing1.vml"));
  ASSERT_NE(vml, nullptr);
  EXPECT_EQ(vml->data,
      R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel"><o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>)"
      R"(<v:shape id="_x0000_s1025" type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:0pt;width:96pt;height:55.5pt;z-index:1;visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/><v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"
      R"(<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>1, 15, 0, 0, 3, 2, 4, 2</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>)"
      R"(<v:shape id="_x0000_s1026" type="#_x0000_t202" style="position:absolute;margin-left:168.75pt;margin-top:36pt;width:120.5pt;height:60pt;z-index:2;visibility:visible" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/><v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"
      R"(<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>3, 20, 2, 15, 5, 53, 6, 12</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>3</x:Row><x:Column>2</x:Column><x:Visible/></x:ClientData></v:shape>)"
      R"(<v:shape id="_x0000_s1027" type="#_x0000_t202" style="position:absolute;margin-left:309pt;margin-top:1037.25pt;width:96pt;height:55.5pt;z-index:3;visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/><v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"
      R"(<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>6, 15, 69, 10, 8, 15, 73, 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>70</x:Row><x:Column>5</x:Column></x:ClientData></v:shape></xml>)");
}

// The scan as first written, one search per mark over each shape's piece;
// sizes are left to the scan under test (their reading did not change).
std::vector<comments::VmlShape> literal_scan(const std::string& text) {
  auto value_of = [](std::string_view piece, std::string_view name) -> std::optional<std::string_view> {
    const std::string open = "<" + std::string(name) + ">";
    const auto at = piece.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    const auto end = piece.find("</", at + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view v = piece.substr(at + open.size(), end - at - open.size());
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
    return v;
  };
  auto u32 = [](std::optional<std::string_view> t) -> std::optional<std::uint32_t> {
    if (!t || t->empty()) return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(t->data() + (t->front() == '+'), t->data() + t->size(), v);
    if (ec != std::errc() || p != t->data() + t->size() || t->size() == std::size_t(t->front() == '+')) return std::nullopt;
    return v;
  };
  std::vector<comments::VmlShape> out;
  constexpr std::string_view kOpen = "<shape ";
  std::size_t at = text.find(kOpen);
  while (at != std::string::npos) {
    const std::size_t next = text.find(kOpen, at + kOpen.size());
    std::string_view piece = std::string_view(text).substr(
        at + kOpen.size(), next == std::string::npos ? std::string::npos : next - at - kOpen.size());
    at = next;
    if (const auto end = piece.find("</shape>"); end != std::string_view::npos) piece = piece.substr(0, end);
    if (piece.find("ObjectType=\"Note\"") == std::string_view::npos) continue;
    const auto row = u32(value_of(piece, "Row"));
    const auto col = u32(value_of(piece, "Column"));
    if (!row || !col) continue;
    comments::VmlShape shape{*row, *col, false, std::nullopt, std::nullopt};
    if (const auto anchor = value_of(piece, "Anchor")) {
      std::vector<std::uint32_t> numbers;
      std::string_view rest = *anchor;
      while (true) {
        const auto comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (auto n = u32(part)) numbers.push_back(*n);
        if (comma == std::string_view::npos || numbers.size() > 8) break;
        rest = rest.substr(comma + 1);
      }
      if (numbers.size() == 8) {
        Anchor a;
        std::copy(numbers.begin(), numbers.end(), a.begin());
        shape.anchor = a;
      }
    }
    shape.visible = piece.find("<Visible/>") != std::string_view::npos || piece.find("<Visible>") != std::string_view::npos;
    out.push_back(shape);
  }
  return out;
}

// The one-walk scan against the literal one over random runs of the marks
// it looks for: shapes cut by "</shape>" or by the next shape, marks after
// the cut, repeated marks, values without their end.
TEST(VmlScan, OneWalkEqualsTheLiteralScan) {
  static constexpr const char* kJunk[] = {"</shape>", "<shape ", "</", "<", ">", "x", "<Rows>", "<Visible", "3",
                                          "<Row>", "</Row>", "<ClientData>", " 12 "};
  static constexpr const char* kMarks[] = {"<Row>3</Row>", "<Row> 12 </Row>", "<Row>x</Row>", "<Row>4",
                                           "<Column>0</Column>", "<Column>+7</Column>", "<Column>",
                                           "<Anchor>1,2,3,4,5,6,7,8</Anchor>", "<Anchor>1,2</Anchor>",
                                           "<Visible/>", "<Visible>", "<Visible", "ObjectType=\"Note\""};
  std::mt19937 rng(23);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int shapes = static_cast<int>(rng() % 4); shapes > 0; --shapes) {
      text += "<shape ";
      if (rng() % 4) text += "ObjectType=\"Note\">";
      for (int n = static_cast<int>(rng() % 8); n > 0; --n)
        text += rng() % 3 ? kMarks[rng() % std::size(kMarks)] : kJunk[rng() % std::size(kJunk)];
      if (rng() % 2) text += "</shape>";
      for (int n = static_cast<int>(rng() % 3); n > 0; --n) text += kMarks[rng() % std::size(kMarks)];
    }
    std::vector<comments::VmlShape> fast = comments::scan_vml(text);
    const std::vector<comments::VmlShape> literal = literal_scan(text);
    ASSERT_EQ(fast.size(), literal.size()) << text;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      fast[i].size = std::nullopt;
      EXPECT_EQ(fast[i], literal[i]) << text;
    }
  }
}

TEST(VmlScan, ShapesAndWhatTheySkip) {
  const std::string vml = R"(<xml xmlns:v="v"><v:shapetype id="t"/>
<v:shape id="a" style='width:144pt;height:1in;visibility:visible'><x:ClientData ObjectType="Note"><x:Visible/>
<x:Row>1</x:Row><x:Column>+2</x:Column></x:ClientData></v:shape>
<v:shape id="b" style="height:20px;width: 40 ;"><x:ClientData ObjectType="Note"><x:Anchor> 1, 2,3,4,5,6,7,8</x:Anchor>
<x:Row>4</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>
<v:shape id="c"><x:ClientData ObjectType="Note"><x:Row>x</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>
<v:shape id="d"><x:ClientData ObjectType="Button"><x:Row>1</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>
<v:shape id="e"><x:ClientData ObjectType="Note"><x:Anchor>1,2,3</x:Anchor><x:Row>6</x:Row><x:Column>6</x:Column></x:ClientData></v:shape>
)";
  const std::vector<comments::VmlShape> shapes = comments::scan_vml(vml);
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0], (comments::VmlShape{1, 2, true, std::nullopt, std::pair{144.0, 72.0}}));
  EXPECT_EQ(shapes[1], (comments::VmlShape{4, 0, false, Anchor{1, 2, 3, 4, 5, 6, 7, 8}, std::pair{30.0, 15.0}}));
  EXPECT_EQ(shapes[2], (comments::VmlShape{6, 6, false, std::nullopt, std::nullopt}));
  // Bytes that are no XML at all give no shape and no failure.
  EXPECT_TRUE(comments::scan_vml("\xff<shape <shape ObjectType=\"Note\"><Row>").empty());
}

TEST(ThreadsReader, RepliesIdsAuthorsAndMentions) {
  const std::string part = R"(<ThreadedComments xmlns="t">
<threadedComment ref="C3" dT="d1" personId="{P2}" id="{A}"><text>first</text>
<mentions><mention mentionpersonId="{P1}" mentionId="{M}" startIndex="0" length="4"/>
<mention mentionpersonId="{P1}" mentionId="{N}" startIndex="-1" length="4"/></mentions></threadedComment>
<threadedComment ref="C3" personId="{P1}" id="{R}" parentId="{A}"><text>reply</text></threadedComment>
<threadedComment ref="C3" personId="{P1}" id="{S}" parentId="{R}"><text>to a reply</text></threadedComment>
<threadedComment ref="D4" personId="{X}" id="{A}" done="1"><text>same id</text></threadedComment>
<threadedComment ref="D4" personId="{X}" id="{B}"><text>second on D4</text></threadedComment>
<threadedComment ref="nowhere" id="{C}"/>
</ThreadedComments>)";
  auto root = fmt_ooxml::xml::parse(part, "t.xml");
  ASSERT_TRUE(root);
  model_sheet::Workbook wb = one_sheet();
  // Two persons of one name: the author takes the one with its id.
  ann::Person ann1 = ann::Person::make("Ann", "");
  ann1.id = "{P1}";
  ann::Person ann2 = ann::Person::make("Ann", "");
  ann2.id = "{P2}";
  std::vector<warn::Note> warnings;
  const std::vector<model_sheet::Thread> threads = comments::read_threads(*root, {ann1, ann2}, wb, first(wb), warnings);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0].id, "{A}");
  EXPECT_EQ(threads[0].author, ann2);
  EXPECT_EQ(threads[0].mentions, (std::vector<ann::Mention>{{"{P1}", "{M}", 0, 4}}));
  ASSERT_EQ(threads[0].replies.size(), 1u);
  EXPECT_EQ(threads[0].replies[0].text, "reply");
  EXPECT_EQ(threads[1].id, wb.fresh_comment_id("0:3:3"));
  EXPECT_EQ(threads[1].author.id, "{X}");
  EXPECT_EQ(threads[1].author.name, "");
  EXPECT_TRUE(threads[1].resolved);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].key, "xlsx.comment.orphanReply");
  EXPECT_EQ(warnings[1].key, "xlsx.comment.secondThread");
}

// ---- files -----------------------------------------------------------------------------

const std::vector<std::string>& comment_files() {
  static const std::vector<std::string> kFiles = [] {
    std::vector<std::string> out;
    for (const fs::path& p : corpus::workbooks()) {
      const std::string n = p.filename().string();
      if (n.starts_with("comment") || n == "table04.xlsx" || n == "table05.xlsx" || n == "table06.xlsx" ||
          n == "background07.xlsx" || n.starts_with("header_image08") || n.starts_with("header_image09") ||
          n.starts_with("header_image10") || n.starts_with("button08") || n.starts_with("button09") ||
          n.starts_with("button1"))
        out.push_back(p.string());
    }
    return out;
  }();
  return kFiles;
}

fs::path script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_comments.py";
}

// file name -> "Sheet!A1 author: text" lines, as openpyxl reads the files.
std::map<std::string, std::vector<std::string>> openpyxl_comments(const std::vector<std::string>& files,
                                                                  const fs::path& dir) {
  const fs::path list = dir / "list.txt", out = dir / "out.txt", log = dir / "log.txt";
  {
    std::ofstream f(list);
    for (const std::string& p : files) f << p << '\n';
  }
  std::map<std::string, std::vector<std::string>> facts;
  const int status = peer::run({"/usr/bin/python3", script().string(), list.string(), out.string()}, log, 300);
  EXPECT_EQ(status, 0) << corpus::bytes_of(log);
  std::istringstream lines(corpus::bytes_of(out));
  for (std::string line; std::getline(lines, line) && line != "done";) {
    auto v = codec::json::parse(line);
    if (!v) continue;
    const std::string name(v->find("file")->as_string());
    std::vector<std::string>& rows = facts[name];
    for (const auto& c : v->find("comments")->as_array()) {
      const auto& a = c.as_array();
      rows.push_back(std::string(a[0].as_string()) + "!" + std::string(a[1].as_string()) + " " +
                     std::string(a[2].as_string()) + ": " + std::string(a[3].as_string()));
    }
  }
  return facts;
}

// Our notes (and thread placeholders as openpyxl sees them: author and
// leading marker) in the same form.
std::vector<std::string> our_comments(const model_sheet::Workbook& wb) {
  std::vector<std::string> out;
  for (const auto& [id, name] : wb.sheets()) {
    for (const ann::Note& n : wb.notes(id))
      out.push_back(name + "!" + a1::cell_name(n.row, n.col) + " " + n.author + ": " + n.plain_text());
  }
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::ranges::sort(v);
  return v;
}

TEST(CommentFiles, CorpusNotesAreWhatOpenpyxlReads) {
  ASSERT_FALSE(comment_files().empty()) << corpus::kMissing;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  const auto facts = openpyxl_comments(comment_files(), dir.path());
  ASSERT_EQ(facts.size(), comment_files().size());
  for (const std::string& file : comment_files()) {
    const std::string name = fs::path(file).filename().string();
    SCOPED_TRACE(name);
    auto loaded = read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(sorted(our_comments(loaded->workbook)), sorted(facts.at(name)));
    // The VML drawing of every sheet with notes is found and read, also
    // where a header picture's VML comes first (buttons and header
    // pictures without notes are reported as such).
    for (const warn::ReaderWarning& w : loaded->warnings) EXPECT_NE(w.code, "xlsx.note.noVml") << w.text;
    for (const auto& [id, sheet] : loaded->workbook.sheets())
      for (const ann::Note& n : loaded->workbook.notes(id)) EXPECT_FALSE(n.bounds && n.bounds->w <= 0);
  }
}

// The VML drawings of a package: part name -> shapes.
std::map<std::string, std::vector<comments::VmlShape>> drawings(const std::string& bytes) {
  std::map<std::string, std::vector<comments::VmlShape>> out;
  auto pkg = fmt_ooxml::Package::open(bytes);
  EXPECT_TRUE(pkg);
  if (!pkg) return out;
  for (const auto& [name, part] : pkg->parts())
    if (part.content_type.find("vmlDrawing") != std::string::npos) out[name.str()] = comments::scan_vml(part.data);
  return out;
}

// Every note shape of the corpus comes back with its anchor and visibility;
// load, save and load again keep notes, threads and persons with no new
// warnings; shape ids stay unique across a save (comment05 has 2,048+).
TEST(CommentFiles, CorpusAnchorsIdsAndListsSurviveASave) {
  ASSERT_FALSE(comment_files().empty()) << corpus::kMissing;
  for (const std::string& file : comment_files()) {
    const std::string name = fs::path(file).filename().string();
    SCOPED_TRACE(name);
    const std::string original = corpus::bytes_of(file);
    auto loaded = read::read_with_context(original);
    ASSERT_TRUE(loaded);
    auto saved = write::write_with_context(loaded->workbook, loaded->context);
    ASSERT_TRUE(saved) << saved.error().text();
    auto again = read::read_with_context(*saved);
    ASSERT_TRUE(again) << again.error().text();
    for (std::size_t i = 0; i < loaded->workbook.sheets().size(); ++i) {
      const SheetId a = loaded->workbook.sheets()[i].first, b = again->workbook.sheets()[i].first;
      EXPECT_TRUE(std::ranges::equal(loaded->workbook.notes(a), again->workbook.notes(b)));
      EXPECT_TRUE(std::ranges::equal(loaded->workbook.threads(a), again->workbook.threads(b)));
    }
    EXPECT_EQ(loaded->workbook.persons, again->workbook.persons);
    for (const warn::ReaderWarning& w : again->warnings) {
      const bool known = std::ranges::any_of(loaded->warnings, [&](const auto& x) { return x.code == w.code; });
      EXPECT_TRUE(known) << "new warning: " << w.text;
    }
    // Anchors: every original note shape that has one comes back with the
    // same anchor and visibility on the same cell.
    std::map<std::tuple<std::uint32_t, std::uint32_t>, comments::VmlShape> ours;
    std::set<std::string> shape_ids;
    auto pkg = fmt_ooxml::Package::open(*saved);
    ASSERT_TRUE(pkg);
    std::size_t shapes = 0;
    for (const auto& [part_name, part] : pkg->parts()) {
      if (part.content_type.find("vmlDrawing") == std::string::npos) continue;
      for (std::size_t at = part.data.find("id=\"_x0000_s"); at != std::string::npos;
           at = part.data.find("id=\"_x0000_s", at + 1)) {
        ++shapes;
        shape_ids.insert(part.data.substr(at, part.data.find('"', at + 4) - at));
      }
    }
    EXPECT_EQ(shape_ids.size(), shapes) << "shape ids repeat";
    // One sheet with notes in most files: compare drawings in order.
    const auto before = drawings(original), after = drawings(*saved);
    std::vector<comments::VmlShape> all_before, all_after;
    for (const auto& [_, list] : before)
      for (const auto& s : list)
        if (s.anchor) all_before.push_back(s);
    for (const auto& [_, list] : after) all_after.insert(all_after.end(), list.begin(), list.end());
    for (const comments::VmlShape& s : all_before) {
      auto match = std::ranges::find_if(all_after, [&](const auto& t) {
        return t.row == s.row && t.col == s.col && t.anchor == s.anchor && t.visible == s.visible;
      });
      EXPECT_NE(match, all_after.end()) << "shape at " << s.row << "," << s.col << " lost its anchor";
    }
  }
}

// Threads with replies, mentions and persons through a save and a load;
// openpyxl reads our notes and the threads' placeholders.
TEST(CommentFiles, ThreadsAndPersonsRoundTripAndOpenpyxlReadsOurs) {
  model_sheet::Workbook wb = one_sheet();
  const SheetId s = first(wb);
  ann::Person ann = ann::Person::make("Ann", "");
  wb.set_persons({ann});
  model_sheet::Thread t;
  t.id = "{00000000-0000-4000-8000-000000000001}";
  t.row = 2;
  t.col = 1;
  t.author = ann;
  t.date = "2024-01-01T10:00:00.00";
  t.text = "look @Ann";
  t.resolved = true;
  t.mentions = {ann::Mention{ann.guid(), "{00000000-0000-4000-8000-000000000009}", 5, 4}};
  t.replies = {ann::Reply{"{00000000-0000-4000-8000-000000000002}", ann::Person::make("Bob", ""), "", "ok", {}}};
  ASSERT_TRUE(wb.set_threads(s, {t}));
  ann::Note note{0, 0, "Cy", {ann::NoteRun{"bold", core_model::RunProperties{.bold = true}}, ann::NoteRun{" plain", {}}},
                 true, ann::NoteBounds{20, 5, 150, 80}};
  ASSERT_TRUE(wb.set_notes(s, {note}));
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved) << saved.error().text();
  auto back = read::read_with_context(*saved);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_TRUE(back->warnings.empty()) << back->warnings.front().text;
  const SheetId b = first(back->workbook);
  ASSERT_EQ(back->workbook.threads(b).size(), 1u);
  model_sheet::Thread expected = t;
  expected.author.id = ann.guid();  // the persons part gives every person an id
  expected.replies[0].author.id = ann::Person::make("Bob", "").guid();
  EXPECT_EQ(back->workbook.threads(b)[0], expected);
  ASSERT_EQ(back->workbook.notes(b).size(), 1u);
  const ann::Note& n = back->workbook.notes(b)[0];
  EXPECT_EQ(n.text, note.text);
  EXPECT_TRUE(n.visible);
  ASSERT_TRUE(n.bounds);
  EXPECT_NEAR(n.bounds->w, 150, 0.75);
  EXPECT_NEAR(n.bounds->h, 80, 0.75);
  ASSERT_EQ(back->workbook.persons.size(), 2u);
  EXPECT_EQ(back->workbook.persons[0].name, "Ann");
  EXPECT_EQ(back->workbook.persons[1].name, "Bob");

  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  const fs::path file = dir.path() / "ours.xlsx";
  std::ofstream(file, std::ios::binary) << *saved;
  const auto facts = openpyxl_comments({file.string()}, dir.path());
  ASSERT_EQ(facts.count("ours.xlsx"), 1u);
  const std::vector<std::string>& rows = facts.at("ours.xlsx");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Sheet1!A1 Cy: bold plain");
  EXPECT_TRUE(rows[1].starts_with("Sheet1!B3 tc=" + t.id + ": [Threaded comment]")) << rows[1];
  EXPECT_NE(rows[1].find("Comment:\n    look @Ann\nReply:\n    ok"), std::string::npos) << rows[1];
}

// Two persons of one name: a thread by the second is written with the
// second's id, not the first's with that name.
TEST(CommentFiles, AThreadKeepsItsAuthorAmongNamesakes) {
  model_sheet::Workbook wb = one_sheet();
  const SheetId s = first(wb);
  ann::Person one = ann::Person::make("Ann", "");
  one.id = "{00000000-0000-4000-8000-0000000000A1}";
  ann::Person two = one;
  two.id = "{00000000-0000-4000-8000-0000000000A2}";
  wb.set_persons({one, two});
  model_sheet::Thread t;
  t.id = "{00000000-0000-4000-8000-000000000001}";
  t.author = two;
  t.text = "x";
  ASSERT_TRUE(wb.set_threads(s, {t}));
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved);
  auto back = read::read_with_context(*saved);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->workbook.threads(first(back->workbook)).size(), 1u);
  EXPECT_EQ(back->workbook.threads(first(back->workbook))[0].author, two);
  EXPECT_EQ(back->workbook.persons, (std::vector<model_sheet::Person>{one, two}));
}

// LibreOffice lists our notes with their text and visibility, each box near
// its cell, and a thread as its placeholder note.
TEST(CommentFiles, LibreOfficeListsOurNotes) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  model_sheet::Workbook wb = one_sheet();
  const SheetId s = first(wb);
  model_sheet::ColInfo wide;
  wide.width = 20;
  ASSERT_TRUE(wb.set_col_info(s, 1, wide));
  ann::Note shown{1, 1, "Ann", {ann::NoteRun{"hello", {}}}, true, std::nullopt};
  ann::Note hidden{9, 4, "Bob", {ann::NoteRun{"quiet", core_model::RunProperties{.italic = true}}}, false,
                   ann::NoteBounds{30, 10, 200, 90}};
  ASSERT_TRUE(wb.set_notes(s, {shown, hidden}));
  model_sheet::Thread t;
  t.id = "{00000000-0000-4000-8000-000000000001}";
  t.row = 4;
  t.col = 0;
  t.author = ann::Person::make("Cy", "");
  t.text = "thread";
  ASSERT_TRUE(wb.set_threads(s, {t}));
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved) << saved.error().text();
  peer::TempDir dir;
  const fs::path file = dir.path() / "notes.xlsx", out = dir.path() / "lo.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << *saved;
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const fs::path lo = fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_annotations.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo.string(), file.string(), out.string(), dir.path().string()}, log, 240), 0)
      << corpus::bytes_of(log);
  // LibreOffice 7.4 gives no author for any note it imports from XLSX
  // (the corpus's comment01, saved by the mainstream program, alike); it
  // lists notes by column.
  EXPECT_EQ(corpus::bytes_of(out),
            "Sheet1!A5||0|[Threaded comment]|near\nSheet1!B2||1|hello|near\nSheet1!E10||0|quiet|near\n");
}

}  // namespace
}  // namespace fmt_xlsx

// Pictures under row inserts beside LibreOffice: LibreOffice makes a sheet
// with sized rows and columns and one picture per placement (moved and sized
// with its cells, moved only, fixed), saves it, inserts rows through UNO and
// saves again; openpyxl reads the anchors of both files. Ours starts from
// the anchors and sizes of the first file, makes the same inserts, and must
// give the same cells, each offset within 1 px. LibreOffice runs as a child
// process on a private profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet::picture {
namespace {

namespace fs = std::filesystem;
using engine_formula::SheetId;
// The test passes its insert cases to a Python script as JSON and reads back a text of tagged
// lines: sheet sizes first, then pictures before any insert, then one group of pictures per case.
// Each case is replayed on a Workbook given those sizes and starting anchors. Results are paired
// by picture name and compared corner by corner, so the order of pictures in the script's output
// does not matter.
constexpr SheetId kSheet{0};

struct PeerPicture {
  std::string edit_as;
  ChartAnchor::TwoCell anchor;
};
using Pictures = std::map<std::string, PeerPicture>;

// "pic <name> twoCell <editAs> c r colOff rowOff c r colOff rowOff"
bool read_picture(std::istringstream& in, Pictures& out) {
  // The caller has already taken the "pic" tag off the stream. A short or non-numeric line sets
  // the fail bit, which the last line turns into false; by then the entry is stored, so a caller
  // must stop on false.
  std::string name, kind;
  PeerPicture p;
  in >> name >> kind >> p.edit_as;
  if (kind != "twoCell") return false;
  auto& a = p.anchor;
  in >> a.from.col >> a.from.row >> a.from.col_offset >> a.from.row_offset >> a.to.col >> a.to.row >>
      a.to.col_offset >> a.to.row_offset;
  out[name] = p;
  return !in.fail();
}

// Texts other than the two tested, "twoCell" among them, fall through to MoveAndSize. The test
// therefore checks the three edit_as values before it relies on this mapping.
Placement placement_of(const std::string& edit_as) {
  if (edit_as == "oneCell") return Placement::Move;
  if (edit_as == "absolute") return Placement::Fixed;
  return Placement::MoveAndSize;
}

std::string corner_text(const chart::CellOffset& c) {
  return std::to_string(c.col) + " " + std::to_string(c.row) + " " + std::to_string(c.col_offset) + " " +
         std::to_string(c.row_offset);
}

void expect_near(const chart::CellOffset& ours, const chart::CellOffset& theirs, const std::string& what) {
  EXPECT_EQ(ours.col, theirs.col) << what << ": ours " << corner_text(ours) << ", theirs " << corner_text(theirs);
  EXPECT_EQ(ours.row, theirs.row) << what << ": ours " << corner_text(ours) << ", theirs " << corner_text(theirs);
  // Offsets are in EMU, 9525 to a pixel at 96 dpi, so a difference of exactly one pixel still
  // passes. Offsets count from their own cell's edge and only compare meaningfully when the column
  // and row above agree.
  EXPECT_LE(std::abs(ours.col_offset - theirs.col_offset), 9525) << what << ": ours " << corner_text(ours)
                                                                   << ", theirs " << corner_text(theirs);
  EXPECT_LE(std::abs(ours.row_offset - theirs.row_offset), 9525) << what << ": ours " << corner_text(ours)
                                                                   << ", theirs " << corner_text(theirs);
}

TEST(PicturesPeer, RowInsertsPlaceEachPictureAsLibreOfficeDoes) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  // [at, count] row inserts per case: above every picture, through them, below them
  const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> cases = {{{0, 2}}, {{4, 3}}, {{20, 5}}};
  // The three cases come out as [[[0,2]],[[4,3]],[[20,5]]]: a list of cases, each a list of [at,
  // count] pairs.
  std::string json = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    json += i ? ",[" : "[";
    for (std::size_t k = 0; k < cases[i].size(); ++k)
      json += (k ? "," : "") + ("[" + std::to_string(cases[i][k].first) + "," + std::to_string(cases[i][k].second) + "]");
    json += "]";
  }
  json += "]";

  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child process opens it.
  std::ofstream(in) << json;
  const fs::path script = fs::path(MOLVANE_PICTURE_PEERS) / "lo_pictures.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0);

  SheetFormat format;
  std::vector<std::pair<std::uint32_t, double>> rows;
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::optional<double>, bool>> cols;
  Pictures before;
  std::vector<Pictures> after;
  std::ifstream text(out);
  for (std::string line; std::getline(text, line);) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "format") {
      std::string width;
      ls >> format.default_row_height >> width;
      // A "-" stands for no width given, and the format then keeps its own default.
      if (width != "-") format.default_col_width = std::strtod(width.c_str(), nullptr);
    } else if (tag == "row") {
      std::uint32_t r;
      double h;
      ls >> r >> h;
      rows.emplace_back(r, h);
    } else if (tag == "cols") {
      std::uint32_t a, b;
      std::string width;
      int hidden;
      ls >> a >> b >> width >> hidden;
      cols.emplace_back(a, b, width == "-" ? std::nullopt : std::optional(std::strtod(width.c_str(), nullptr)),
                        hidden != 0);
    } else if (tag == "case") {
      // Each "case" line opens a new map. Pictures read before the first one belong to the
      // untouched sheet, later ones to the newest case.
      after.emplace_back();
    } else if (tag == "pic") {
      ASSERT_TRUE(read_picture(ls, after.empty() ? before : after.back())) << line;
    }
  }
  ASSERT_EQ(before.size(), 3u);
  // This guards the after[i] lookups below, one group per case.
  ASSERT_EQ(after.size(), cases.size());
  EXPECT_EQ(before.at("size").edit_as, "twoCell");
  EXPECT_EQ(before.at("move").edit_as, "oneCell");
  EXPECT_EQ(before.at("fixed").edit_as, "absolute");

  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new workbook per case keeps the inserts of one case out of the next.
    Workbook wb;
    ASSERT_TRUE(wb.set_sheet_format(kSheet, format));
    // Sizes must be in place before the inserts: keeping a picture's pixel size or place means
    // working out new cells from them.
    for (const auto& [r, h] : rows) ASSERT_TRUE(wb.set_row_info(kSheet, r, RowInfo{.height = h}));
    for (const auto& [a, b, width, hidden] : cols)
      for (std::uint32_t c = a; c <= b && c < 16384; ++c)
        ASSERT_TRUE(wb.set_col_info(kSheet, c, ColInfo{.width = width, .hidden = hidden}));
    std::vector<Picture> list;
    std::vector<std::string> names;
    // The map yields names in sorted order (fixed, move, size). The names list records that order
    // so that index k finds the same picture in the workbook's list.
    for (const auto& [name, p] : before) {
      Picture pic;
      pic.anchor = ChartAnchor{p.anchor};
      pic.edit_as = placement_of(p.edit_as);
      pic.media = core_model::Media("image/png", {1, 2, 3});
      list.push_back(std::move(pic));
      names.push_back(name);
    }
    ASSERT_TRUE(wb.set_pictures(kSheet, std::move(list)));
    for (const auto& [at, count] : cases[i]) ASSERT_TRUE(wb.insert_rows(kSheet, at, count));
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto& ours = std::get<ChartAnchor::TwoCell>(wb.pictures(kSheet)[k].anchor.value);
      // The lookup throws if the script's output lacks this name after the insert, so a lost
      // picture cannot pass unnoticed.
      const auto& theirs = after[i].at(names[k]).anchor;
      const std::string what = "case " + std::to_string(i) + " " + names[k];
      expect_near(ours.from, theirs.from, what + " from");
      expect_near(ours.to, theirs.to, what + " to");
    }
  }
}

}  // namespace
}  // namespace model_sheet::picture

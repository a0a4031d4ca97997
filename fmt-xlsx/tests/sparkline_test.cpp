// Sparkline groups in worksheet parts: the reader's edge cases (kinds,
// custom axis ends, weights, incomplete sparklines, other prefixes and
// entry uris, a refused group dropped alone), the written entry, a round
// trip through a saved file, and LibreOffice converting our save and giving
// the same groups back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "codec/json.h"
#include "corpus.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"
#include "sparkline/sparkline.h"

namespace fmt_xlsx {
namespace {

namespace sp = model_sheet::sparkline;
using model_sheet::Workbook;
// The tests use this id without adding a sheet, so a default-constructed Workbook must already
// hold sheet 0; it is saved as sheet1.xml, the part that sheet_part opens.
constexpr engine_formula::SheetId kSheet{0};

// Joins adjacent string literals, so body must itself be made of literals and not a variable. The
// x14 prefix is declared on the ext element and xm on the sparklineGroups element, which lets a
// body use both without declaring them.
#define X14_EXT(body)                                                                                  \
  R"(<extLst><ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" )"                                     \
  R"(xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:sparklineGroups )" \
  R"(xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)" body "</x14:sparklineGroups></ext></extLst>"
// The smallest complete sparkline: one data range and one single target cell. B2 reads back as row
// 1, column 1, since model positions count from zero with the row first.
#define ONE_AT_B2 R"(<x14:sparklines><x14:sparkline><xm:f>Sheet1!A1:A5</xm:f><xm:sqref>B2</xm:sqref></x14:sparkline></x14:sparklines>)"

// What one load leaves behind: the groups the workbook accepted, in order, and its notes as plain
// text.
struct Read {
  std::vector<sp::SparklineGroup> groups;
  std::vector<std::string> warnings;
};

// Feeds one XML fragment to the sparkline reader without building a package. The root of the
// fragment is the element handed over, so it should be the extLst itself. XML that does not parse
// fails the test here and gives an empty result, which is why callers assert the group count
// before they index.
Read read_ext(std::string_view xml) {
  Workbook wb;
  auto tree = fmt_ooxml::xml::parse(xml, "/xl/worksheets/sheet1.xml");
  EXPECT_TRUE(tree) << xml;
  Read out;
  if (!tree) return out;
  std::vector<fmt_ooxml::xml::El> trees;
  trees.push_back(std::move(*tree));
  // The reader returns its notes but puts the groups into the workbook, so the groups are fetched
  // from there afterwards and reflect what the workbook agreed to hold.
  for (const warn::Note& n : sparkline::load(wb, kSheet, trees)) {
    std::string w(n.key);
    // Flattens a note to its key followed by " name=value" for each argument, as in
    // "xlsx.sparkline.dropped error=invalid rule: sparkline: line weight".
    for (const auto& [name, value] : n.args) w += " " + std::string(name) + "=" + value;
    out.warnings.push_back(w);
  }
  out.groups = wb.sparkline_groups(kSheet);
  return out;
}

// Turns a group into text, so that one comparison covers all the codec writes and a mismatch
// prints both sides readably.
std::string json(const sp::SparklineGroup& g) {
  auto text = codec::json::write(g);
  return text ? *text : "write error";
}

// Three groups take the fallbacks in turn: the first leaves values out or gives one out of range,
// the second mixes unreadable values with good ones, and the third states the empty-cell choice
// that the first omits.
TEST(SparklineRead, KindsAxesWeightsAndEmptyCells) {
  const Read r = read_ext(X14_EXT(
      R"(<x14:sparklineGroup type="stacked" minAxisType="custom" maxAxisType="group" lineWeight="-1">)" ONE_AT_B2
      R"(</x14:sparklineGroup>)"
      R"(<x14:sparklineGroup type="column" minAxisType="custom" manualMin="nan" maxAxisType="custom" manualMax=" 2.5 ")"
      R"( lineWeight="x" displayEmptyCellsAs="span" high="1" displayXAxis="true" rightToLeft="maybe" dateAxis="1">)"
      R"(<x14:colorSeries theme="5" tint="-0.25"/><x14:colorAxis rgb="FF00FF00"/><xm:f> Sheet1!C1:C5 </xm:f>)"
      R"(<x14:sparklines><x14:sparkline><xm:f>A1:A5</xm:f><xm:sqref>C2</xm:sqref></x14:sparkline></x14:sparklines>)"
      R"(</x14:sparklineGroup>)"
      R"(<x14:sparklineGroup displayEmptyCellsAs="gap" lineWeight="3">)"
      R"(<x14:sparklines><x14:sparkline><xm:f>A1:A5</xm:f><xm:sqref>D2</xm:sqref></x14:sparkline></x14:sparklines>)"
      R"(</x14:sparklineGroup>)"));
  // A bad attribute value falls back quietly. It costs neither the group nor a note, unlike the
  // incomplete sparklines and refused groups of the next test.
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(r.groups.size(), 3u);
  const sp::SparklineGroup& stacked = r.groups[0];
  // The file format's word for a win/loss group is "stacked".
  EXPECT_EQ(stacked.kind, sp::SparklineKind::WinLoss);
  EXPECT_EQ(stacked.min_axis, sp::SparklineAxis::custom(0)) << "custom without manualMin";
  EXPECT_EQ(stacked.max_axis, sp::SparklineAxis::group());
  EXPECT_EQ(stacked.line_weight, 0.75) << "a negative weight";
  EXPECT_EQ(stacked.empty_cells, sp::SparklineEmpty::Zero) << "absent: zero";
  EXPECT_EQ(stacked.colors, sp::default_colors());
  // The reference text is kept as written, sheet name included; the second group's "A1:A5" shows
  // that the sheet name is optional.
  EXPECT_EQ(stacked.sparklines, (std::vector<sp::Sparkline>{{1, 1, "Sheet1!A1:A5"}}));

  const sp::SparklineGroup& column = r.groups[1];
  EXPECT_EQ(column.kind, sp::SparklineKind::Column);
  EXPECT_EQ(column.min_axis, sp::SparklineAxis::custom(0)) << "a value that is not finite";
  // The attribute is " 2.5 ", so surrounding spaces must be trimmed before the number is read.
  EXPECT_EQ(column.max_axis, sp::SparklineAxis::custom(2.5));
  EXPECT_EQ(column.line_weight, 0.75) << "an unreadable weight";
  EXPECT_EQ(column.empty_cells, sp::SparklineEmpty::Span);
  EXPECT_TRUE(column.high && column.show_axis);
  // "maybe" is no boolean and reads as false, and low is absent. The line above shows that both
  // "1" and "true" count as true.
  EXPECT_FALSE(column.right_to_left || column.low);
  // The date range is the xm:f directly under the group, not one inside a sparkline, and it loses
  // its surrounding spaces.
  EXPECT_EQ(column.date_range, "Sheet1!C1:C5");
  // Theme index 5 is the second accent, and the tint is carried along unresolved.
  EXPECT_EQ(column.colors.series, core_model::Color::theme(core_model::ThemeColorSlot::Accent2, -0.25));
  // The value is ARGB: the leading FF is alpha and is left out of the model colour, leaving 00 FF
  // 00.
  EXPECT_EQ(column.colors.axis, core_model::Color::rgb(0, 0xFF, 0));
  // Colours are replaced one at a time, so a colour the group does not mention keeps its default
  // even when others are given.
  EXPECT_EQ(column.colors.negative, sp::default_colors().negative);

  // An explicit gap must survive as Gap, because leaving the attribute out means Zero, as the
  // first group shows.
  EXPECT_EQ(r.groups[2].empty_cells, sp::SparklineEmpty::Gap);
  EXPECT_EQ(r.groups[2].line_weight, 3);
}

// Problems are handled at two levels. A sparkline without a usable cell or formula is skipped by
// itself, while a group the model refuses is dropped whole; neither stops the groups after it.
TEST(SparklineRead, IncompleteSparklinesAndARefusedGroupGoAlone) {
  const Read r = read_ext(X14_EXT(
      R"(<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>A1:A5</xm:f></x14:sparkline></x14:sparklines>)"
      R"(</x14:sparklineGroup>)"
      R"(<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>A1:A5</xm:f><xm:sqref>B2:B3</xm:sqref>)"
      R"(</x14:sparkline><x14:sparkline><xm:f> </xm:f><xm:sqref>B4</xm:sqref></x14:sparkline>)"
      R"(<x14:sparkline><xm:f>A1:A5</xm:f><xm:sqref>B5</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>)"
      R"(<x14:sparklineGroup lineWeight="2000">)" ONE_AT_B2 R"(</x14:sparklineGroup>)"
      R"(<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>SUM(</xm:f><xm:sqref>E1</xm:sqref>)"
      R"(</x14:sparkline></x14:sparklines></x14:sparklineGroup>)"));
  // The three incomplete notes are the missing sqref, the two-cell target B2:B3 and the blank
  // formula. The two drops are the weight of 2000 and the unparsable SUM(. The first group loses
  // its only sparkline and disappears without a dropped note of its own.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "xlsx.sparkline.incomplete",
                            "xlsx.sparkline.incomplete",
                            "xlsx.sparkline.incomplete",
                            "xlsx.sparkline.dropped error=invalid rule: sparkline: line weight",
                            R"(xlsx.sparkline.dropped error=invalid rule: sparkline: data "SUM(")",
                        }));
  ASSERT_EQ(r.groups.size(), 1u) << "the other groups are installed";
  // Only B5 of the second group is left, at row 4, column 1 counted from zero.
  EXPECT_EQ(r.groups[0].sparklines, (std::vector<sp::Sparkline>{{4, 1, "A1:A5"}}));
}

// Elements are matched by local name: the s prefix is bound to an unrelated namespace, f and sqref
// have no prefix, and the entry uri is not the one in X14_EXT, yet the group is still found.
TEST(SparklineRead, AnyPrefixAndAnyEntryUri) {
  const Read r = read_ext(
      R"(<extLst><ext uri="{00000000-0000-0000-0000-000000000000}" xmlns:s="urn:x"><s:sparklineGroups>)"
      R"(<s:sparklineGroup><s:sparklines><s:sparkline><f>A1:A2</f><sqref>C3</sqref></s:sparkline></s:sparklines>)"
      R"(</s:sparklineGroup></s:sparklineGroups></ext></extLst>)");
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].sparklines, (std::vector<sp::Sparkline>{{2, 2, "A1:A2"}}));
  EXPECT_TRUE(read_ext("<worksheet/>").groups.empty()) << "only extLst elements are read";
}

// The worksheet part of the first sheet after a save.
std::string sheet_part(const Workbook& wb) {
  auto bytes = write::write_with_context(wb, XlsxContext{});
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  auto pkg = fmt_ooxml::Package::open(*bytes);
  EXPECT_TRUE(pkg);
  const auto name = fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml");
  // A package that did not open or a part that is absent ends as an empty string instead of a null
  // dereference; for the package, the expectation above has already failed the test.
  const auto* part = pkg ? pkg->part(*name) : nullptr;
  return part ? std::string(part->data) : std::string();
}

// Groups with every member away from its default, and one with none.
std::vector<sp::SparklineGroup> sample_groups(bool dates = true) {
  // The two sparklines sit in B2 and B3, so the writer has to keep several of them in one group
  // and in order.
  sp::SparklineGroup full = sp::SparklineGroup::make(sp::SparklineKind::WinLoss, {{1, 1, "Sheet1!A1:A5"}, {2, 1, "Sheet1!B1:B5"}});
  // This style mixes lightened and darkened theme colours (series tint 0.4, low tint -0.5), and
  // the LibreOffice test compares the two kinds differently.
  full.colors = sp::sparkline_style(20);
  full.high = full.low = full.first = full.last = full.negative = full.markers = full.show_axis = true;
  full.right_to_left = full.display_hidden = true;
  // A custom end of zero is a real setting and must be written as manualMin="0", not left out as
  // if it were unset.
  full.min_axis = sp::SparklineAxis::custom(0);
  full.max_axis = sp::SparklineAxis::custom(12.5);
  // The LibreOffice test passes false here to leave the date axis out; the other settings stay the
  // same.
  if (dates) full.date_range = "Sheet1!C1:C5";
  full.line_weight = 2.25;
  full.empty_cells = sp::SparklineEmpty::Span;
  sp::SparklineGroup plain = sp::SparklineGroup::make(sp::SparklineKind::Line, {{9, 3, "Sheet1!A1:E1"}});
  sp::SparklineGroup column = sp::SparklineGroup::make(sp::SparklineKind::Column, {{10, 3, "Sheet1!A2:E2"}});
  column.min_axis = sp::SparklineAxis::group();
  column.max_axis = sp::SparklineAxis::group();
  // Zero differs from what make gives: the plain group above is left alone and is written as
  // "gap".
  column.empty_cells = sp::SparklineEmpty::Zero;
  return {full, plain, column};
}

// Builds the workbook shared by the write, round-trip and LibreOffice tests. The numbers fill
// A1:E5, which covers each data range in sample_groups, and run from -4 to 6, so negative points
// occur too: row 1, column 2 gives 13 % 11 - 4 = -2.
Workbook with_groups(bool dates = true) {
  Workbook wb;
  for (std::uint32_t r = 0; r < 5; ++r)
    for (std::uint32_t c = 0; c < 5; ++c)
      EXPECT_TRUE(wb.set_input(engine_formula::CellCoord{kSheet, r, c}, std::to_string((r * 7 + c * 3) % 11 - 4)));
  // Had the model refused a sample group, the test would fail here and not in a later comparison.
  EXPECT_TRUE(wb.set_sparkline_groups(kSheet, sample_groups(dates)));
  return wb;
}

// Compares literal text, because a round trip through our own reader would not notice attributes
// or child elements in the wrong order.
TEST(SparklineWrite, OneEntryWithAttributesInOrder) {
  const std::string part = sheet_part(with_groups());
  const std::size_t at = part.find("<extLst>");
  ASSERT_NE(at, std::string::npos) << part;
  const std::string ext = part.substr(at);
  EXPECT_TRUE(ext.starts_with(
      R"(<extLst><ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
      R"(<x14:sparklineGroups xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)"
      R"(<x14:sparklineGroup manualMax="12.5" manualMin="0" lineWeight="2.25" type="stacked" dateAxis="1" )"
      R"(displayEmptyCellsAs="span" markers="1" high="1" low="1" first="1" last="1" negative="1" displayXAxis="1" )"
      R"(displayHidden="1" rightToLeft="1" minAxisType="custom" maxAxisType="custom">)"
      R"(<x14:colorSeries theme="5" tint="0.4"/>)"))
      << ext;
  // Pins the order of the children: the colours end with colorLow, then comes the date range, then
  // the sparklines.
  EXPECT_NE(ext.find(R"(<x14:colorLow theme="5" tint="-0.5"/><xm:f>Sheet1!C1:C5</xm:f><x14:sparklines>)"
                     R"(<x14:sparkline><xm:f>Sheet1!A1:A5</xm:f><xm:sqref>B2</xm:sqref></x14:sparkline>)"),
            std::string::npos)
      << ext;
  // The gap is spelled out although it is the model's default, since the reader takes a missing
  // attribute as zero. The default line weight, in contrast, is not written.
  EXPECT_NE(ext.find(R"(<x14:sparklineGroup displayEmptyCellsAs="gap"><x14:colorSeries theme="4" tint="-0.5"/>)"),
            std::string::npos)
      << "a line group writes no type and all eight colours: " << ext;
  // Row 9, column 3 of the plain group becomes D10, the reverse of the reader's conversion.
  EXPECT_NE(ext.find(R"(<xm:sqref>D10</xm:sqref>)"), std::string::npos) << ext;
  EXPECT_NE(ext.find(R"(<x14:sparklineGroup type="column" displayEmptyCellsAs="zero" minAxisType="group" maxAxisType="group">)"),
            std::string::npos)
      << ext;
  // A sheet without groups gets no extLst at all, not an empty one.
  EXPECT_EQ(sheet_part(Workbook()).find("<extLst>"), std::string::npos);
}

// Reads through the whole workbook loader, so the package, the sheet part and the sparkline reader
// all have to agree with the writer.
TEST(SparklineWrite, SavedGroupsReadBackEqual) {
  const Workbook wb = with_groups();
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved);
  auto loaded = read::read_with_context(*saved);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_TRUE(loaded->warnings.empty());
  const auto& back = loaded->workbook.sparkline_groups(kSheet);
  // Stops on a different count, since the loop below indexes both lists by the same position.
  ASSERT_EQ(back.size(), wb.sparkline_groups(kSheet).size());
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(json(back[i]), json(wb.sparkline_groups(kSheet)[i])) << i;
}

// The group with every colour as the default theme shows it.
sp::SparklineGroup as_rgb(sp::SparklineGroup g) {
  const core_model::ColorScheme scheme;
  // Resolves all eight colours in place through member addresses. The group was passed by value,
  // so the caller's theme colours are untouched.
  for (core_model::Color* c : {&g.colors.series, &g.colors.negative, &g.colors.axis, &g.colors.markers,
                               &g.colors.first, &g.colors.last, &g.colors.high, &g.colors.low})
    *c = core_model::Color::rgb(c->resolve(scheme, core_model::Rgb{0, 0, 0}));
  return g;
}

// LibreOffice 7.4 converts our save to its own XLSX; its groups read back
// equal to ours, settings and references alike. (LibreOffice 7.4 stops with
// an application error on any group with a date axis, whoever wrote it, so
// the groups it is given have none.)
TEST(SparklinePeer, LibreOfficeConvertsOurGroupsUnchanged) {
  if (!peer::have_peer("soffice")) GTEST_SKIP() << "no soffice";
  const Workbook wb = with_groups(false);
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved);
  peer::TempDir dir;
  // The converted file keeps the name ours.xlsx, so it needs a directory of its own to stay apart
  // from the input.
  const auto in = dir.path() / "ours.xlsx", outdir = dir.path() / "out", log = dir.path() / "log.txt";
  std::filesystem::create_directories(outdir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before soffice opens it.
  std::ofstream(in, std::ios::binary) << *saved;
  // A private profile directory keeps the run apart from the user's own LibreOffice settings and
  // from an instance already running.
  ASSERT_EQ(peer::run({"soffice", "-env:UserInstallation=file://" + (dir.path() / "profile").string(), "--headless",
                       "--convert-to", "xlsx", "--outdir", outdir.string(), in.string()},
                      log, 240),
            0)
      << corpus::bytes_of(log);
  auto loaded = read::read_with_context(corpus::bytes_of(outdir / "ours.xlsx"));
  ASSERT_TRUE(loaded) << loaded.error().text();
  const auto& back = loaded->workbook.sparkline_groups(kSheet);
  ASSERT_EQ(back.size(), wb.sparkline_groups(kSheet).size()) << corpus::bytes_of(log);
  // LibreOffice keeps sparkline colours as RGB and drops negative tints
  // (a darkened accent comes back as the accent): the settings and
  // references are compared whole, the colours where the tint is not
  // negative, as the theme shows them.
  for (std::size_t i = 0; i < back.size(); ++i) {
    sp::SparklineGroup theirs = back[i], ours = as_rgb(wb.sparkline_groups(kSheet)[i]);
    // Looks at the original colour, not at ours, because as_rgb has already resolved the tint
    // away. A colour that is not a theme colour counts as comparable; of the first group, the
    // series (0.4) is compared and the low colour (-0.5) is not.
    const auto lightened = [&](core_model::Color sp::SparklineColors::*m) {
      const core_model::Color::Theme* t = (wb.sparkline_groups(kSheet)[i].colors.*m).as_theme();
      return !t || t->tint >= 0;
    };
    for (auto m : {&sp::SparklineColors::series, &sp::SparklineColors::negative, &sp::SparklineColors::axis,
                   &sp::SparklineColors::markers, &sp::SparklineColors::first, &sp::SparklineColors::last,
                   &sp::SparklineColors::high, &sp::SparklineColors::low})
      if (lightened(m)) {
        EXPECT_EQ(theirs.colors.*m, ours.colors.*m) << i;
      }
    // Both sides get the same colours once these have been checked, so the text comparison below
    // covers only the remaining settings and the references.
    theirs.colors = ours.colors = sp::default_colors();
    EXPECT_EQ(json(theirs), json(ours)) << i;
  }
}

}  // namespace
}  // namespace fmt_xlsx

// Tests of load warnings: the catalogue, rendering, merging, the cap per
// code, and chart messages.
#include "fmt_xlsx/warn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

namespace warn = fmt_xlsx::warn;

TEST(Warnings, Catalogue) {
  // Positions are pinned as well as codes, so an entry put in the middle of the list fails here
  // even when its code is new.
  const auto cat = warn::catalogue();
  // Indices run from 0 to 97; the summary entry, kMoreCode, takes the last one.
  ASSERT_EQ(cat.size(), 98u);  // the readers' 97 and the summary
  std::set<std::string_view> codes;
  // insert reports false for a code already in the set, so a duplicate fails and is named in the
  // message.
  for (const auto& e : cat) EXPECT_TRUE(codes.insert(e.code).second) << e.code;
  EXPECT_EQ(cat[0].code, "xlsx.styles.tableStylesDropped");
  EXPECT_EQ(cat[84].code, "xlsx.slicer.dropped");
  EXPECT_EQ(cat[85].code, "xlsx.sheet.nameInvalid");
  EXPECT_EQ(cat[86].code, "xlsx.slicer.refused");
  EXPECT_EQ(cat[87].code, "xlsx.package.partUnreadable");
  EXPECT_EQ(cat[88].code, "xlsx.pivotCache.noRecords");
  EXPECT_EQ(cat[89].code, "xlsx.drawing.pictureLinks");
  EXPECT_EQ(cat[90].code, "xlsx.sheet.noWorksheet");
  EXPECT_EQ(cat[91].code, "xlsx.sheet.headerFooterPictures");
  EXPECT_EQ(cat[92].code, "xlsx.sheet.elementDropped");
  EXPECT_EQ(cat[93].code, "xlsx.xml.entitiesIgnored");
  EXPECT_EQ(cat[94].code, "xlsx.sheet.cellPictures");
  EXPECT_EQ(cat[96].code, "xlsx.sheet.macroSheet");
  EXPECT_EQ(cat[97].code, warn::kMoreCode);
  // The three escaped bytes are the UTF-8 ellipsis. Catalogue text holds its placeholders in
  // braces, to be filled when a note is rendered.
  EXPECT_EQ(cat[46].text, "sheet \"{sheet}\": graphic frames (SmartArt, tables, \xE2\x80\xA6) dropped");
}

TEST(Warnings, Rendering) {
  EXPECT_EQ(warn::Note("xlsx.sheet.noPart").with("sheet", "Data").text(), "sheet \"Data\" has no part; dropped");
  // A code that is not in the catalogue renders as itself, and its arguments do not show in the
  // text.
  EXPECT_EQ(warn::Note("no.such.code").with("sheet", "x").text(), "no.such.code");
  // A placeholder without an argument stays in the text as written.
  EXPECT_EQ(warn::Note("xlsx.sheet.noPart").text(), "sheet \"{sheet}\" has no part; dropped");
  EXPECT_EQ(warn::Note("xlsx.formula.sharedNoMaster").with("sheet", "S").with("cell", "B2").with("index", 7).text(),
            "sheet \"S\": B2: shared formula 7 has no master; cached value kept");
  warn::Warnings w;
  // A repeated key is read in two ways: the text takes the first value, A, while the params map
  // ends with the last, B. A key with no placeholder, such as extra, still reaches params.
  w.push(warn::Note("xlsx.sheet.noPart").with("sheet", "A").with("extra", "e").with("sheet", "B"));
  auto done = std::move(w).finish();
  ASSERT_EQ(done.warnings.size(), 1u);
  EXPECT_EQ(done.warnings[0].text, "sheet \"A\" has no part; dropped");  // the first value shows
  EXPECT_EQ(done.warnings[0].params, (std::map<std::string, std::string>{{"extra", "e"}, {"sheet", "B"}}));
}

TEST(Warnings, Merging) {
  warn::Warnings w;
  for (int i = 0; i < 3; ++i) w.push(warn::Note("xlsx.sheet.noPart").with("sheet", "A"));
  w.push(warn::Note("xlsx.sheet.noPart").with("sheet", "B"));
  // A different code with the same text counts as the first.
  w.push(warn::Note("xlsx.chart.other").with("sheet", "S").with("part", "p").with("text", "x"));
  w.extend({warn::Note("custom: sheet \"S\": p: x"), warn::Note("xlsx.sheet.backgroundPicture").with("sheet", "S")});
  // This note has no catalogue entry, so its text is its code. That equals the rendered text of
  // the xlsx.chart.other note above, so the two merge under the earlier code with a count of 2.
  w.push(warn::Note("sheet \"S\": p: x"));
  auto done = std::move(w).finish();
  // texts keeps one entry per note, merged or not: 3 + 1 + 1 + 2 + 1 = 8. The warnings are the
  // five distinct texts, in order of first appearance.
  ASSERT_EQ(done.texts.size(), 8u);
  ASSERT_EQ(done.warnings.size(), 5u);
  EXPECT_EQ(done.warnings[0].count, 3u);
  EXPECT_EQ(done.warnings[1].params.at("sheet"), "B");
  EXPECT_EQ(done.warnings[2].code, "xlsx.chart.other");
  EXPECT_EQ(done.warnings[2].count, 2u);
  EXPECT_EQ(done.warnings[3].code, "custom: sheet \"S\": p: x");
}

TEST(Warnings, DistinctWarningsPerCodeAreCapped) {
  warn::Warnings w;
  for (int i = 0; i < 1000; ++i) {
    w.push(warn::Note("xlsx.cell.invalidNumber").with("sheet", "S").with("cell", i).with("value", "x"));
    // By now the other code has passed its cap of 100; this note must still get through, as the
    // cap is counted per code.
    if (i == 150) w.push(warn::Note("xlsx.sheet.noPart").with("sheet", "other"));
  }
  w.push(warn::Note("xlsx.cell.invalidNumber").with("sheet", "S").with("cell", 5).with("value", "x"));  // a repeat
  auto done = std::move(w).finish();
  // 100 kept warnings, one summary for their code and the single noPart warning make 102.
  ASSERT_EQ(done.warnings.size(), 102u);
  EXPECT_EQ(done.warnings[99].params.at("cell"), "99");
  // The summary follows the last kept warning of its own code, ahead of codes that first came
  // later.
  const warn::ReaderWarning& more = done.warnings[100];
  EXPECT_EQ(more.code, warn::kMoreCode);
  // The literal is split because the a of "and" is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(more.text, "\xE2\x80\xA6" "and 900 more");
  EXPECT_EQ(more.count, 900u);
  EXPECT_EQ(more.params, (std::map<std::string, std::string>{{"code", "xlsx.cell.invalidNumber"}, {"count", "900"}}));
  EXPECT_EQ(done.warnings[101].code, "xlsx.sheet.noPart");
  // The repeat of cell 5 raises the count of the warning already kept and is not added to the 900.
  EXPECT_EQ(done.warnings[5].count, 2u);
  EXPECT_EQ(done.texts.size(), 1002u);

  warn::Warnings many;
  for (int i = 0; i < 20000; ++i) many.push(warn::Note("xlsx.sheet.noPart").with("sheet", "A"));
  auto capped = std::move(many).finish();
  // The list of texts stops growing at kMaxTexts, but the merged count goes on to the full 20000.
  EXPECT_EQ(capped.texts.size(), warn::kMaxTexts);
  EXPECT_EQ(capped.warnings[0].count, 20000u);
}

TEST(Warnings, ChartMessages) {
  // Flattens a note to its code and its arguments in stored order, so one comparison checks names,
  // values and order.
  auto note = [](std::string_view message) {
    auto n = warn::chart_note(message, "/xl/charts/chart1.xml");
    std::string out(n.key);
    for (const auto& [k, v] : n.args) out += " " + std::string(k) + "=" + v;
    return out;
  };
  EXPECT_EQ(note("bubble chart is not supported; kept unchanged (read-only)"),
            "xlsx.chart.unsupportedKind kind=bubble part=/xl/charts/chart1.xml");
  // An empty kind still matches the pattern and gives an empty argument; it does not fall through
  // to xlsx.chart.other.
  EXPECT_EQ(note(" chart is not supported; kept unchanged (read-only)"),
            "xlsx.chart.unsupportedKind kind= part=/xl/charts/chart1.xml");
  EXPECT_EQ(note("chart elements dropped: "), "xlsx.chart.elementsDropped names= part=/xl/charts/chart1.xml");
  EXPECT_EQ(note("chart elements dropped: a, b"), "xlsx.chart.elementsDropped names=a, b part=/xl/charts/chart1.xml");
  EXPECT_EQ(note("chart without a plot area or chart group"), "xlsx.chart.noPlotArea part=/xl/charts/chart1.xml");
  EXPECT_EQ(note("chart user shapes / external data dropped"), "xlsx.chart.userShapes part=/xl/charts/chart1.xml");
  // A message that fits no pattern is kept whole as the text argument.
  EXPECT_EQ(note("something else"), "xlsx.chart.other text=something else part=/xl/charts/chart1.xml");
  // The sheet is added after chart_note has set its own arguments, yet shows first, because the
  // catalogue text decides the order.
  EXPECT_EQ(warn::chart_note("x", "p").with("sheet", "S").text(), "sheet \"S\": p: x");
}

}  // namespace

// Tests of the AutoFilter and sort state elements: custom-filter operators,
// reading with its notes, storing on a sheet, and read ↔ write over a table
// of filter kinds.
#include "fmt_xlsx/filter.h"

#include <gtest/gtest.h>

#include <string>

#include "fmt_xlsx/xml.h"

namespace {

namespace read = fmt_xlsx::read;
namespace sf = model_sheet::sortfilter;
using core_model::Color;
using model_sheet::DxfStyle;

// The helpers cut this many characters off the finished output, so the expected strings can start
// at the first element. Only the length is used here. When neither a filter nor a sort state is
// written, what remains must be the empty string.
constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A style's position in this list is the dxfId in the test documents: 0 sets a red fill, 1 a blue
// font colour and 2 nothing. Reader and writer both get this list, so a colour read through an id
// must find the same id again on writing. Ids 5, 7 and 9 in the cases stand for missing formats,
// so the list must stay shorter than that.
std::vector<DxfStyle> dxfs() {
  DxfStyle fill;
  fill.fill = Color::rgb(0xFF, 0, 0);
  DxfStyle font;
  font.font_color = Color::rgb(0, 0, 0xFF);
  return {fill, font, DxfStyle{}};
}

// Feeds every tag of the document to a reader, as a worksheet reader does.
read::FilterReader read_all(std::string_view doc) {
  // The reader gets the formats up front because colorFilter and sortCondition name their colour
  // only by an index into them.
  read::FilterReader r(dxfs());
  codec::xml::Tokenizer t(doc);
  while (true) {
    auto e = t.next();
    EXPECT_TRUE(e.has_value());
    // A tokenizer error is reported by the EXPECT above and then ends the loop, so the empty
    // result is never dereferenced. ASSERT cannot be used here, as it needs a function that
    // returns void.
    if (!e || e->kind == codec::xml::EventKind::Eof) break;
    const std::string_view name = fmt_xlsx::xml::name_of(*e);
    if (e->kind == codec::xml::EventKind::Start || e->kind == codec::xml::EventKind::Empty) {
      // The last argument tells the reader that the tag closes itself, as in <autoFilter
      // ref="A1:C9"/>, so it can tell that element from one whose content is still to come.
      r.start(name, *e, e->kind == codec::xml::EventKind::Empty);
    } else if (e->kind == codec::xml::EventKind::End && (name == "filterColumn" || name == "sortState" || name == "autoFilter")) {
      // Just these three end tags are passed on. The reader therefore has to manage without the
      // ends of filters, customFilters and the like, and finish a column at its filterColumn end.
      r.end(name);
    }
  }
  return r;
}

// Each note is followed by ";", so an empty result means that nothing was noted, and both the
// order and the number of notes show in a comparison.
std::string notes_of(read::FilterReader& r) {
  std::string out;
  for (const auto& n : r.notes()) out += n.text() + ";";
  return out;
}

std::string written(read::FilterReader& r) {
  fmt_ooxml::xml::XmlOut out;
  const auto d = dxfs();
  // The sort state goes inside the filter only if there is a filter to hold it. If the filter was
  // dropped while the sort state was marked in_filter, this is false and the sort state is written
  // on its own below.
  const bool inside = r.auto_filter() && r.sort_state() && r.sort_state()->in_filter;
  // The nested sort state is handed over by pointer, and null means that there is none. Together
  // with the !inside test on the next write, this keeps it from being written twice.
  if (r.auto_filter()) fmt_xlsx::write::auto_filter_xml(out, *r.auto_filter(), d, inside ? &*r.sort_state() : nullptr);
  if (r.sort_state() && !inside) fmt_xlsx::write::sort_state_xml(out, *r.sort_state(), d);
  return std::move(out).finish().substr(kDecl.size());
}

TEST(Filters, CustomOperators) {
  using sf::FilterOp;
  struct C {
    std::string_view op, value;
    std::optional<sf::Criterion> want;
  };
  // With "equal", a star at the ends picks the operator: "*ab*" becomes Contains "ab". What is
  // left must be plain text, so "*a~?b*" gives "a?b", but the bare "?" in "*a?b*" keeps the whole
  // pattern under Eq. "notEqual" has a counterpart only for Contains, so "ab*" stays Ne with its
  // star. The ordering operators take the value untouched, and operator names are case-sensitive.
  const C cases[] = {
      {"equal", "", sf::Criterion{FilterOp::Eq, ""}},
      {"equal", "*ab*", sf::Criterion{FilterOp::Contains, "ab"}},
      {"equal", "ab*", sf::Criterion{FilterOp::BeginsWith, "ab"}},
      {"equal", "*ab", sf::Criterion{FilterOp::EndsWith, "ab"}},
      {"equal", "a*b", sf::Criterion{FilterOp::Eq, "a*b"}},
      {"equal", "*", sf::Criterion{FilterOp::Eq, "*"}},
      {"equal", "**", sf::Criterion{FilterOp::Eq, "**"}},
      {"equal", "*a~?b*", sf::Criterion{FilterOp::Contains, "a?b"}},
      {"equal", "*a?b*", sf::Criterion{FilterOp::Eq, "*a?b*"}},
      {"notEqual", "*ab*", sf::Criterion{FilterOp::NotContains, "ab"}},
      {"notEqual", "ab*", sf::Criterion{FilterOp::Ne, "ab*"}},
      {"notEqual", "", sf::Criterion{FilterOp::Ne, ""}},
      {"greaterThan", "5", sf::Criterion{FilterOp::Gt, "5"}},
      {"greaterThanOrEqual", "*", sf::Criterion{FilterOp::Ge, "*"}},
      {"lessThan", "x", sf::Criterion{FilterOp::Lt, "x"}},
      {"lessThanOrEqual", "1", sf::Criterion{FilterOp::Le, "1"}},
      {"Equal", "1", std::nullopt},
  };
  for (const C& c : cases) EXPECT_EQ(read::filter_op(c.op, c.value), c.want) << c.op << " " << c.value;
  // A tilde makes the next character literal, so "a~*b~~" reads as "a*b~". A tilde at the end has
  // nothing to escape and gives no literal, and neither does an empty text, in line with "*" and
  // "**" staying Eq above.
  EXPECT_EQ(read::literal("a~*b~~"), "a*b~");
  EXPECT_EQ(read::literal("ab~"), std::nullopt);
  EXPECT_EQ(read::literal(""), std::nullopt);
}

// Each document must come back character for character, so a new case has to be spelled the way
// the writer spells it: the same attribute order, and defaults left out, such as operator="equal"
// or top="1".
TEST(Filters, ReadWriteRoundTrips) {
  // Several cases hold forms that are easily lost: a column whose filters element is empty,
  // blank="1" without any value, an escaped control character, a negative year, and a font colour
  // marked by cellColor="0".
  const std::string_view cases[] = {
      "<autoFilter ref=\"A1:C9\"/>",
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"1\"><filters blank=\"1\"><filter val=\"a\"/>"
      "<filter val=\"b_x0001_\"/></filters></filterColumn></autoFilter>",
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><filters blank=\"1\"/></filterColumn>"
      "<filterColumn colId=\"2\"><filters/></filterColumn></autoFilter>",
      "<autoFilter ref=\"B2:D9\"><filterColumn colId=\"0\"><filters><filter val=\"x\"/>"
      "<dateGroupItem year=\"2024\" month=\"3\" day=\"5\" dateTimeGrouping=\"day\"/>"
      "<dateGroupItem year=\"-1\" dateTimeGrouping=\"year\"/>"
      "<dateGroupItem year=\"2023\" month=\"12\" dateTimeGrouping=\"month\"/></filters></filterColumn></autoFilter>",
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><customFilters and=\"1\">"
      "<customFilter operator=\"greaterThan\" val=\"5\"/><customFilter val=\"*a~*b*\"/></customFilters>"
      "</filterColumn><filterColumn colId=\"1\"><customFilters><customFilter operator=\"notEqual\" val=\"*x*\"/>"
      "<customFilter val=\"ab*\"/><customFilter val=\"*cd\"/><customFilter val=\"e?f\"/></customFilters>"
      "</filterColumn></autoFilter>",
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><top10 top=\"0\" percent=\"1\" val=\"12.5\"/>"
      "</filterColumn><filterColumn colId=\"1\"><top10 val=\"10\"/></filterColumn><filterColumn colId=\"2\">"
      "<dynamicFilter type=\"aboveAverage\"/></filterColumn></autoFilter>",
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><colorFilter dxfId=\"0\"/></filterColumn>"
      "<filterColumn colId=\"1\"><colorFilter dxfId=\"1\" cellColor=\"0\"/></filterColumn>"
      "<filterColumn colId=\"2\"><iconFilter iconSet=\"3Flags\" iconId=\"2\"/></filterColumn></autoFilter>",
      "<sortState ref=\"A2:C9\" caseSensitive=\"1\"><sortCondition descending=\"1\" ref=\"B2:B9\"/>"
      "<sortCondition sortBy=\"cellColor\" ref=\"A2:A9\" dxfId=\"0\"/>"
      "<sortCondition sortBy=\"fontColor\" ref=\"C2:C9\" customList=\"a,b, c\" dxfId=\"1\"/>"
      "<sortCondition sortBy=\"icon\" ref=\"A2:A9\" iconSet=\"5Quarters\" iconId=\"3\"/></sortState>",
      "<sortState ref=\"A1:E3\" columnSort=\"1\"><sortCondition ref=\"A2:E2\"/></sortState>",
      // A sort state inside the AutoFilter stays there; one after it stays after it.
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"1\"><filters><filter val=\"a\"/></filters></filterColumn>"
      "<sortState ref=\"A2:C9\"><sortCondition descending=\"1\" ref=\"B2:B9\"/></sortState></autoFilter>",
      "<autoFilter ref=\"A1:C9\"><sortState ref=\"A2:C9\"><sortCondition ref=\"B2:B9\"/></sortState></autoFilter>",
      "<autoFilter ref=\"A1:C9\"/><sortState ref=\"A2:C9\"><sortCondition ref=\"B2:B9\"/></sortState>",
  };
  for (const std::string_view doc : cases) {
    auto r = read_all(doc);
    // Reading must be silent as well as faithful, since a note would mean that part of a supported
    // filter was dropped.
    EXPECT_EQ(notes_of(r), "") << doc;
    std::string want(doc);
    if (want.find("customList=\"a,b, c\"") != std::string::npos) {
      // The 6 is the length of "a,b, c". This is the one place where the output differs from the
      // input.
      want.replace(want.find("a,b, c"), 6, "a,b,c");  // pieces are trimmed
    }
    EXPECT_EQ(written(r), want) << doc;
  }
}

TEST(Filters, ReadingNotes) {
  struct N {
    std::string_view doc;
    std::string_view notes;
    std::string_view written;
  };
  // A column letter in a note is the range's first column plus colId, so colId 1 in A1:C9 is B. A
  // bad top10 value falls back to 10 without a note, and a self-closed filterColumn vanishes
  // without one. An unsupported filter condemns its column even if a good one follows, as the last
  // case shows. Sort conditions are judged one by one, so a good one survives its bad neighbours.
  const N cases[] = {
      {"<autoFilter/>", "auto filter without a valid range dropped;", ""},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"1\"></filterColumn><filterColumn colId=\"2\"/></autoFilter>",
       "unsupported filter of column B dropped (time groups or other dynamic filters);", "<autoFilter ref=\"A1:C9\"/>"},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><filters><filter val=\"a\"/>"
       "<dateGroupItem year=\"2024\" dateTimeGrouping=\"hour\"/></filters></filterColumn></autoFilter>",
       "unsupported filter of column A dropped (time groups or other dynamic filters);", "<autoFilter ref=\"A1:C9\"/>"},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><dynamicFilter type=\"M1\"/></filterColumn>"
       "<filterColumn colId=\"1\"><colorFilter dxfId=\"9\"/></filterColumn><filterColumn colId=\"2\">"
       "<iconFilter iconSet=\"3flags\"/></filterColumn></autoFilter>",
       "unsupported filter of column A dropped (time groups or other dynamic filters);"
       "unsupported filter of column B dropped (time groups or other dynamic filters);"
       "unsupported filter of column C dropped (time groups or other dynamic filters);",
       "<autoFilter ref=\"A1:C9\"/>"},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><top10 val=\"x\"/></filterColumn></autoFilter>", "",
       "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><top10 val=\"10\"/></filterColumn></autoFilter>"},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><customFilters><customFilter operator=\"bad\"/>"
       "</customFilters></filterColumn></autoFilter>",
       "unsupported filter of column A dropped (time groups or other dynamic filters);", "<autoFilter ref=\"A1:C9\"/>"},
      {"<sortState ref=\"A1:C9\"><sortCondition sortBy=\"fontColor\" ref=\"B1:B9\" dxfId=\"7\"/>"
       "<sortCondition sortBy=\"fontColor\" ref=\"B1:B9\"/><sortCondition sortBy=\"bogus\" ref=\"A1:A9\"/>"
       "<sortCondition sortBy=\"icon\" ref=\"A1:A9\"/><sortCondition/></sortState>",
       "unsupported sort condition dropped;unsupported sort condition dropped;unsupported sort condition dropped;"
       "unsupported sort condition dropped;",
       // No colour: the key matches the differential format that sets nothing.
       "<sortState ref=\"A1:C9\"><sortCondition sortBy=\"fontColor\" ref=\"B1:B9\" dxfId=\"2\"/></sortState>"},
      {"<sortState><sortCondition ref=\"A1:A9\"/></sortState>", "unsupported sort condition dropped;", ""},
      {"<sortCondition ref=\"A1:A9\"/><filter val=\"x\"/>", "", ""},
      {"<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><colorFilter dxfId=\"5\"/><filters>"
       "<filter val=\"kept\"/></filters></filterColumn></autoFilter>",
       "unsupported filter of column A dropped (time groups or other dynamic filters);", "<autoFilter ref=\"A1:C9\"/>"},
  };
  for (const N& c : cases) {
    auto r = read_all(c.doc);
    std::string notes;
    // The sheet name is added here as context, which puts sheet "S": in front of the text. The
    // table leaves that prefix out.
    for (auto& n : r.notes()) notes += n.with("sheet", "S").text() + ";";
    std::string want;
    std::string_view rest = c.notes;
    // Each expected note gets the same prefix. The split relies on every note in the table ending
    // with ";" and having none inside, because the position of the semicolon is what moves the
    // loop forward.
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      want += "sheet \"S\": " + std::string(rest.substr(0, semi)) + ";";
      rest.remove_prefix(semi + 1);
    }
    EXPECT_EQ(notes, want) << c.doc;
    EXPECT_EQ(written(r), c.written) << c.doc;
  }
  // An unknown colour writes no column; the other columns stay.
  sf::AutoFilter af{0, 0, 9, 2, {{0, sf::Filter::Color{Color::rgb(1, 2, 3), false}}, {1, sf::Filter::Dynamic{}}}};
  fmt_ooxml::xml::XmlOut out;
  fmt_xlsx::write::auto_filter_xml(out, af, dxfs());
  EXPECT_EQ(std::move(out).finish().substr(kDecl.size()),
            "<autoFilter ref=\"A1:C10\"><filterColumn colId=\"1\"><dynamicFilter type=\"aboveAverage\"/></filterColumn>"
            "</autoFilter>");
}

TEST(Filters, StoredOnTheSheet) {
  model_sheet::Workbook wb;
  const model_sheet::SheetId sheet{0};
  // The rows are chosen around the range A1:C10, which is rows 0 to 9: row 0 is its header, 3 and
  // 5 are data, and 20 lies below it.
  for (const std::uint32_t row : {0u, 3u, 5u, 20u}) {
    model_sheet::RowInfo info;
    info.hidden = true;
    ASSERT_TRUE(wb.set_row_info(sheet, row, info).has_value());
  }
  // colId 7 points beyond the three columns of the range. The last autoFilter has no range and
  // must add a note without replacing the filter already read.
  auto r = read_all(
      "<autoFilter ref=\"A1:C10\"><filterColumn colId=\"1\"><filters><filter val=\"a\"/></filters></filterColumn>"
      "<filterColumn colId=\"7\"><filters><filter val=\"b\"/></filters></filterColumn></autoFilter>"
      "<sortState ref=\"A2:C10\"><sortCondition ref=\"B2:B10\"/></sortState><autoFilter/>");
  fmt_xlsx::warn::Warnings warnings;
  ASSERT_TRUE(read::finish_filter(wb, sheet, "Data", std::move(r), warnings).has_value());
  auto done = std::move(warnings).finish();
  // The count is asserted because the next lines index the list. The reader's own note comes
  // before the one about columns, which is raised while storing.
  ASSERT_EQ(done.warnings.size(), 2u);
  EXPECT_EQ(done.warnings[0].text, "sheet \"Data\": auto filter without a valid range dropped");
  EXPECT_EQ(done.warnings[1].text, "sheet \"Data\": filter columns outside the AutoFilter range dropped");
  ASSERT_TRUE(wb.auto_filter(sheet).has_value());
  EXPECT_EQ(wb.auto_filter(sheet)->columns.size(), 1u);
  EXPECT_FALSE(wb.row_info(sheet, 0).filtered);  // the header row
  // Hidden data rows inside the range count as hidden by the filter, since one of its columns
  // still has a filter.
  EXPECT_TRUE(wb.row_info(sheet, 3).filtered);
  EXPECT_TRUE(wb.row_info(sheet, 5).filtered);
  EXPECT_FALSE(wb.row_info(sheet, 20).filtered);  // below the range
  ASSERT_TRUE(wb.sort_state(sheet).has_value());
  EXPECT_EQ(wb.sort_state(sheet)->keys.size(), 1u);

  // A filter without column filters cannot have hidden anything, so row 2 is not marked as
  // filtered although it is hidden and inside A1:B5. The filter itself is kept.
  model_sheet::Workbook no_columns;
  model_sheet::RowInfo hidden;
  hidden.hidden = true;
  ASSERT_TRUE(no_columns.set_row_info(sheet, 2, hidden).has_value());
  fmt_xlsx::warn::Warnings w2;
  ASSERT_TRUE(read::finish_filter(no_columns, sheet, "S", read_all("<autoFilter ref=\"A1:B5\"/><sortState ref=\"A1:B5\"/>"), w2)
                  .has_value());
  EXPECT_TRUE(no_columns.auto_filter(sheet).has_value());
  EXPECT_FALSE(no_columns.row_info(sheet, 2).filtered);
  EXPECT_FALSE(no_columns.sort_state(sheet).has_value());  // no keys: dropped
}

}  // namespace

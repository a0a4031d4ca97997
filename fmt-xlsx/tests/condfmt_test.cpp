// Conditional formats and validations in worksheet parts: the shared
// readers as tables; rule and validation elements → the model record (as
// JSON) or the warning; the loader's order, ids and warnings; the written
// elements. Files (a round trip of random rules and validations, the
// reference files, LibreOffice) are in condfmt_files_test.cpp: two units,
// each under the compiler's memory bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "condfmt/condfmt.h"
#include "condfmt_fixture.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/write.h"

namespace fmt_xlsx {
namespace {

namespace cf = fmt_xlsx::condfmt;
namespace mk = model_sheet::cf_kind;
using model_sheet::Workbook;

// An expectation is used because gtest's assertions need a function that returns void. After a
// parse failure the caller gets an element named "none" and goes on, and the failed text is
// already in the output.
fmt_ooxml::xml::El el(std::string_view text) {
  auto tree = fmt_ooxml::xml::parse(text, "/test.xml");
  EXPECT_TRUE(tree) << text;
  return tree ? std::move(*tree) : fmt_ooxml::xml::El("none");
}

using condfmt_fixture::json;

TEST(CondfmtShared, NumbersFlagsFormulasRangesThresholds) {
  // One attribute for each form of a number: outer spaces and a leading plus are accepted, while a
  // minus, a decimal point and a plus without digits make the value count as absent. No form is an
  // error, so a caller cannot tell a bad number from a missing one.
  const auto e = el(R"(<x a=" +7 " b="7" c="-7" d="7.0" e="" f="70000" g="+" h="1" i="yes"/>)");
  EXPECT_EQ(cf::num(e, "a"), 7u);
  EXPECT_EQ(cf::num(e, "b"), 7u);
  EXPECT_EQ(cf::num(e, "c"), std::nullopt);
  EXPECT_EQ(cf::num(e, "d"), std::nullopt);
  EXPECT_EQ(cf::num(e, "e"), std::nullopt);
  EXPECT_EQ(cf::num(e, "g"), std::nullopt);
  // The third argument is the largest value allowed: 70000 is above 65535 and gives nothing, yet
  // the next line reads the same attribute when no limit is passed.
  EXPECT_EQ(cf::num(e, "f", 0xFFFF), std::nullopt);
  EXPECT_EQ(cf::num(e, "f"), 70000u);
  EXPECT_EQ(cf::num(e, "zz"), std::nullopt);
  EXPECT_EQ(cf::flag(e, "h"), true);
  // A flag with an unknown word is neither true nor false, which leaves the default to the caller.
  EXPECT_EQ(cf::flag(e, "i"), std::nullopt);

  // Outer spaces go, and the next line shows two further steps: the text may sit in an inner f
  // element, as the x14 form has it, and the _xlfn. prefix that files put before newer functions
  // is taken off.
  EXPECT_EQ(cf::formula_text(el("<formula>  SUM(A1) </formula>")), "SUM(A1)");
  EXPECT_EQ(cf::formula_text(el("<formula1><f>_xlfn.CONCAT(A1)</f></formula1>")), "CONCAT(A1)");

  // Any run of spaces and line breaks parts two ranges, and sqref_text writes them back with one
  // space.
  auto two = cf::sqref("A1:B2   \n C3");
  ASSERT_TRUE(two);
  EXPECT_EQ(cf::sqref_text(*two), "A1:B2 C3");
  // One bad name makes the whole list unreadable instead of leaving A1 and B2. The loader then
  // drops the rules of that element, so a rule is not silently applied to fewer cells than its
  // file states.
  EXPECT_EQ(cf::sqref("A1 nope B2"), std::nullopt);

  struct Cfvo {
    const char* xml;
    const char* json;
  };
  // A percent without a value counts as 0, an outer space in val is removed, and a formula can
  // come from an inner f element. A type that is unknown or not given yields no threshold;
  // "number" is such a case, as the file's word is "num".
  const Cfvo cfvos[] = {
      {R"(<cfvo type="percent"/>)", R"({"type":"percent","value":"0"})"},
      {R"(<cfvo type="num" val=" 5 "/>)", R"({"type":"num","value":"5"})"},
      {R"(<cfvo type="formula"><f>$A$1</f></cfvo>)", R"({"type":"formula","value":"$A$1"})"},
      {R"(<cfvo type="autoMin"/>)", R"({"type":"autoMin"})"},
      {R"(<cfvo type="number" val="1"/>)", "none"},
      {R"(<cfvo/>)", "none"},
  };
  for (const Cfvo& c : cfvos) {
    auto v = cf::cfvo(el(c.xml));
    // The word "none" stands for a missing result, so that both outcomes can share one string
    // column in the table.
    EXPECT_EQ(v ? json(*v) : "none", c.json) << c.xml;
  }
  EXPECT_EQ(cf::quote("a\"b"), "\"a\"\"b\"");
  // The first group is the sheet id plus one in hexadecimal, the last one the rule id: sheet 0
  // gives 00000001 and rule 26 gives 1A. The id depends on nothing else, so the plain rule and its
  // x14 partner can each work it out and still match.
  EXPECT_EQ(cf::x14_id(engine_formula::SheetId{0}, 26), "{00000001-0000-4000-8000-00000000001A}");
}

// One sheet read through the loader: its rules as "id@priority json", then
// its validations, then the warnings.
std::string load_sheet(std::initializer_list<std::string_view> elements,
                       std::span<const model_sheet::DxfStyle> dxfs = {}) {
  // A new workbook already has a first sheet, so S is the second one.
  Workbook wb;
  const auto sheet = wb.add_sheet("S")->sheet;
  cf::Loader loader(wb, sheet, dxfs);
  // The elements are added in the order of the list, as a worksheet would deliver them. An x14
  // block therefore has to come after the plain rules it refers to, the way the merge test below
  // passes them.
  for (std::string_view e : elements) loader.add(el(e));
  std::string out;
  // finish() is called on an rvalue because it ends the loader's work: it hands out the notes, and
  // nothing may be added afterwards. The workbook is read after it, when rules have their final
  // order and ids.
  for (const warn::Note& n : std::move(loader).finish()) {
    out += "warn " + std::string(n.key);
    for (const auto& [k, v] : n.args) out += " " + std::string(k) + "=" + v;
    out += "\n";
  }
  // The id and priority are fields within the JSON. Notes come first, then rules, then
  // validations, and the expected texts of the tests depend on this order.
  for (const model_sheet::CfRule& r : wb.cf_rules(sheet)) out += json(r) + "\n";
  for (const model_sheet::DataValidation& v : wb.validations(sheet)) out += json(v) + "\n";
  return out;
}

std::string one_rule(std::string_view rule, std::string_view sqref = "A1:A3") {
  // The rule text may hold several cfRule elements, which then share the ranges of the one element
  // around them.
  return load_sheet({fmt::format(R"(<conditionalFormatting sqref="{}">{}</conditionalFormatting>)", sqref, rule)});
}

// Each row goes through the whole loader and not just the element reader, so a rule also has to
// pass the checks of the model before its kind shows in the result.
TEST(CondfmtRead, RuleElementsByTable) {
  // The rows differ in how much a reader may repair. A missing detail with a default is filled in:
  // top10 without a rank gets 10, an icon set without a name becomes 3TrafficLights1. A missing
  // part that the rule cannot work without, such as an operator, a formula or a threshold, drops
  // the rule with a warning.
  struct Case {
    const char* xml;
    const char* expect;  // the kind's JSON, or the warning line
  };
  // Three rows need care. Bar lengths of 120 and 50 become 100 and 100: the first is cut to 100,
  // then the second is raised to it. The middle threshold with gte="0" gives greater
  // [false,true,false], while a set without any gte gives no list. A dxfId of 7 names a format
  // that the empty table lacks and drops the rule, but "abc" is no number, counts as absent and
  // keeps the rule.
  const Case cases[] = {
      {R"(<cfRule type="cellIs" operator="between" priority="1"><formula>1</formula><formula>_xlfn.IFS(TRUE,2)</formula></cfRule>)",
       R"~({"type":"cellIs","op":"between","formulas":["1","IFS(TRUE,2)"]})~"},
      {R"(<cfRule type="cellIs" priority="1"><formula>1</formula></cfRule>)",
       "warn xlsx.cf.ruleDropped error=cellIs rule with an unknown operator"},
      {R"(<cfRule type="foo" priority="1"/>)", "warn xlsx.cf.ruleDropped error=rule type \"foo\""},
      {R"(<cfRule type="expression" priority="1"/>)", "warn xlsx.cf.ruleDropped error=expression without formula"},
      {R"(<cfRule type="containsText" operator="containsText" text="" priority="1"><formula>x</formula></cfRule>)",
       R"({"type":"containsText","text":""})"},
      {R"(<cfRule type="beginsWith" priority="1"/>)", "warn xlsx.cf.ruleDropped error=beginsWith rule without text"},
      {R"(<cfRule type="top10" priority="1"/>)", R"({"type":"top10","rank":10,"percent":false,"bottom":false})"},
      {R"(<cfRule type="aboveAverage" stdDev="0" priority="1"/>)", R"({"type":"aboveAverage","above":true,"equal":false})"},
      {R"(<cfRule type="timePeriod" timePeriod="soon" priority="1"/>)",
       "warn xlsx.cf.ruleDropped error=time period \"soon\""},
      {R"(<cfRule type="timePeriod" timePeriod="last7Days" priority="1"/>)", R"({"type":"timePeriod","period":"last7Days"})"},
      {R"(<cfRule type="dataBar" priority="1"><dataBar minLength="120" maxLength="50"><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar></cfRule>)",
       R"({"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"minLength":100,"maxLength":100})"},
      {R"(<cfRule type="dataBar" priority="1"><dataBar><cfvo type="min"/><color rgb="FF638EC6"/></dataBar></cfRule>)",
       "warn xlsx.cf.ruleDropped error=data bar thresholds"},
      {R"(<cfRule type="dataBar" priority="1"/>)", "warn xlsx.cf.ruleDropped error=dataBar rule without <dataBar>"},
      {R"(<cfRule type="colorScale" priority="1"><colorScale><cfvo type="min"/><cfvo type="max"/><color rgb="FFFF0000"/></colorScale></cfRule>)",
       "warn xlsx.cf.ruleDropped error=colour scale with mismatched thresholds and colours"},
      {R"(<cfRule type="iconSet" priority="1"><iconSet><cfvo type="percent" val="0"/><cfvo type="percent" val="33"/><cfvo type="percent" val="67"/></iconSet></cfRule>)",
       R"({"type":"iconSet","set":"3TrafficLights1","thresholds":[{"type":"percent","value":"0"},{"type":"percent","value":"33"},{"type":"percent","value":"67"}],"reverse":false,"showValue":true})"},
      {R"(<cfRule type="iconSet" priority="1"><iconSet iconSet="3Arrows"><cfvo type="percent" val="0"/><cfvo type="percent" val="33" gte="0"/><cfvo type="percent" val="67"/></iconSet></cfRule>)",
       R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"percent","value":"0"},{"type":"percent","value":"33"},{"type":"percent","value":"67"}],"reverse":false,"showValue":true,"greater":[false,true,false]})"},
      {R"(<cfRule type="iconSet" priority="1"><iconSet iconSet="9Stars"/></cfRule>)",
       "warn xlsx.cf.ruleDropped error=icon set 9Stars"},
      {R"(<cfRule type="duplicateValues" dxfId="7" priority="1"/>)", "warn xlsx.cf.ruleDropped error=unknown dxfId"},
      {R"(<cfRule type="duplicateValues" dxfId="abc" priority="1"/>)", R"({"type":"duplicateValues"})"},
  };
  for (const Case& c : cases) {
    const std::string got = one_rule(c.xml);
    const std::string expect = c.expect;
    if (expect.starts_with("warn ")) {
      // The whole output is compared, so a dropped rule gives exactly one warning and leaves no
      // record behind.
      EXPECT_EQ(got, expect + "\n") << c.xml;
    } else {
      const std::size_t at = got.find(R"("kind":)");
      // The test has to stop if no kind was found: npos + 7 would wrap round to 6, and the next
      // line would compare an unrelated piece or throw.
      ASSERT_NE(at, std::string::npos) << c.xml << " → " << got;
      // The 7 skips the characters of "kind": itself. Only as many characters as expected are
      // compared, so fields that follow the kind are left out of this table.
      EXPECT_EQ(got.substr(at + 7, expect.size()), expect) << c.xml << " → " << got;
    }
  }
}

// Priorities from a file are used for sorting and then replaced by 1 to n: 3 becomes 2, and the
// rule without one goes last with 3. Extension elements are matched to rules by the id in braces,
// here {X}, and those that find no partner are counted in one warning instead of one each.
TEST(CondfmtRead, OrderIdsRangesAndExtensions) {
  // Priorities 3 and 1, then one without: (1, 3, none), ids 1..n.
  EXPECT_EQ(load_sheet({R"(<conditionalFormatting sqref="B1"><cfRule type="containsErrors" priority="3"/></conditionalFormatting>)",
                        R"(<conditionalFormatting sqref="C1"><cfRule type="containsBlanks" priority="1"/><cfRule type="uniqueValues"/></conditionalFormatting>)"}),
            R"({"id":1,"ranges":[{"r0":0,"c0":2,"r1":0,"c1":2}],"priority":1,"stopIfTrue":false,"kind":{"type":"containsBlanks"}})" "\n"
            R"({"id":2,"ranges":[{"r0":0,"c0":1,"r1":0,"c1":1}],"priority":2,"stopIfTrue":false,"kind":{"type":"containsErrors"}})" "\n"
            R"({"id":3,"ranges":[{"r0":0,"c0":2,"r1":0,"c1":2}],"priority":3,"stopIfTrue":false,"kind":{"type":"uniqueValues"}})" "\n");
  // One unreadable range drops every rule of its element.
  EXPECT_EQ(one_rule(R"(<cfRule type="containsErrors" priority="1"/><cfRule type="containsBlanks" priority="2"/>)", "A1 ?? B2"),
            "warn xlsx.cf.noRange\nwarn xlsx.cf.noRange\n");
  // An x14 icon set and an x14 bar matching no rule: two dropped; a
  // matching bar merges into its rule.
  const std::string merged = load_sheet({
      R"(<conditionalFormatting sqref="A1:A9"><cfRule type="dataBar" priority="1"><dataBar minLength="20"><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar><extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}"><x14:id xmlns:x14="x">{X}</x14:id></ext></extLst></cfRule></conditionalFormatting>)",
      R"(<extLst><ext uri="u" xmlns:x14="x" xmlns:xm="m"><x14:conditionalFormattings>)"
      R"(<x14:conditionalFormatting><x14:cfRule type="dataBar" id="{X}"><x14:dataBar negativeBarColorSameAsPositive="1" axisPosition="middle" direction="rightToLeft" gradient="0"><x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/><x14:axisColor rgb="FF000000"/></x14:dataBar></x14:cfRule><xm:sqref>A1:A9</xm:sqref></x14:conditionalFormatting>)"
      R"(<x14:conditionalFormatting><x14:cfRule type="dataBar" id="{Y}"><x14:dataBar/></x14:cfRule></x14:conditionalFormatting>)"
      R"(<x14:conditionalFormatting><x14:cfRule type="iconSet" id="{Z}"/></x14:conditionalFormatting>)"
      R"(</x14:conditionalFormattings><x14:dataValidations><x14:dataValidation type="list"><x14:formula1><xm:f>Other!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>C1</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>)",
  });
  // The x14 bar wins over the plain one: min and max turn automatic, and the plain minLength of 20
  // is gone because the x14 bar gives no length. Same-as-positive copies 638EC6 into the negative
  // colour, "middle" is read as midpoint, and the black axis colour counts as none, so no axis
  // colour is listed. The validation shows that x14 lists load by the same path.
  EXPECT_EQ(merged,
            "warn xlsx.cf.x14Dropped count=2\n"
            R"({"id":1,"ranges":[{"r0":0,"c0":0,"r1":8,"c1":0}],"priority":1,"stopIfTrue":false,"kind":{"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"autoMin"},"max":{"type":"autoMax"},"showValue":true,"gradient":false,"negativeColor":{"kind":"rgb","value":"638EC6"},"axis":"midpoint","direction":"rightToLeft"}})" "\n"
            R"({"ranges":[{"r0":0,"c0":2,"r1":0,"c1":2}],"kind":{"type":"list","source":{"type":"formula","formula":"Other!$A$1:$A$3"}},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n");
  // A sheet without such elements yields no record and no warning.
  EXPECT_EQ(load_sheet({}), "");
}

// A rule or validation the model refuses is dropped alone: the others keep
// their order, take ids 1..n, and overlapping validations still give the
// later one the shared cells.
TEST(CondfmtRead, RefusedRecordsAreDroppedAlone) {
  // The text "1+" reads well as XML and fails only when the model parses the formula, so this
  // covers refusals that come after the element readers have done their part.
  const std::string got = load_sheet({
      R"(<conditionalFormatting sqref="A1"><cfRule type="containsErrors" priority="1"/><cfRule type="cellIs" operator="equal" priority="2"><formula>1+</formula></cfRule><cfRule type="containsBlanks" priority="3"/></conditionalFormatting>)",
      R"(<dataValidations><dataValidation type="custom" sqref="B1:B4"><formula1>1+</formula1></dataValidation><dataValidation sqref="C1:C4"/><dataValidation type="whole" operator="equal" sqref="C3:C9"><formula1>5</formula1></dataValidation></dataValidations>)",
  });
  // The rule with priority 3 moves up to id 2 and priority 2, leaving no gap for the refused one.
  // Position 3 is one past the two characters of the formula. The validation on C1:C4 loses C3 and
  // C4 to the later C3:C9 and ends at row index 1, which is C2.
  EXPECT_EQ(got,
            "warn xlsx.cf.ruleDropped error=invalid rule: formula \"1+\": unexpected end of formula at position 3\n"
            "warn xlsx.validation.dropped error=invalid rule: formula \"1+\": unexpected end of formula at position 3\n"
            R"({"id":1,"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"priority":1,"stopIfTrue":false,"kind":{"type":"containsErrors"}})" "\n"
            R"({"id":2,"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"priority":2,"stopIfTrue":false,"kind":{"type":"containsBlanks"}})" "\n"
            R"({"ranges":[{"r0":0,"c0":2,"r1":1,"c1":2}],"kind":{"type":"any"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n"
            R"({"ranges":[{"r0":2,"c0":2,"r1":8,"c1":2}],"kind":{"type":"whole","op":"equal","f1":"5"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n");
}

// The wrapping element is added in the loop, so each row holds one validation, and a dropped one
// leaves its warning as the output.
TEST(CondfmtRead, ValidationElementsByTable) {
  struct Case {
    const char* xml;
    const char* expect;
  };
  // A literal list is split at its commas and keeps inner spaces, so " Maybe" stays as it is, and
  // a doubled quote becomes one. Between needs formula2, but greaterThan ignores one that is
  // there. In the file showDropDown="1" hides the arrow, hence showDropdown false in the record.
  // An unknown error style falls back to stop, while an unknown operator drops the validation even
  // where its type uses none.
  const Case cases[] = {
      {R"(<dataValidation type="list" sqref="A1"><formula1>"Yes,No, Maybe"</formula1></dataValidation>)",
       R"("kind":{"type":"list","source":{"type":"literal","values":["Yes","No"," Maybe"]}})"},
      {R"(<dataValidation type="list" sqref="A1"><formula1>"a""b,c"</formula1></dataValidation>)",
       R"("kind":{"type":"list","source":{"type":"literal","values":["a\"b","c"]}})"},
      {R"(<dataValidation type="list" sqref="A1"><formula1>$D$1:$D$3</formula1></dataValidation>)",
       R"("kind":{"type":"list","source":{"type":"formula","formula":"$D$1:$D$3"}})"},
      {R"(<dataValidation type="whole" operator="between" sqref="A1"><formula1>1</formula1></dataValidation>)",
       "warn xlsx.validation.dropped error=formula2 missing"},
      {R"(<dataValidation type="whole" operator="greaterThan" sqref="A1"><formula1>1</formula1><formula2>9</formula2></dataValidation>)",
       R"("kind":{"type":"whole","op":"greaterThan","f1":"1"})"},
      {R"(<dataValidation sqref="A1" showDropDown="1" prompt="" errorStyle="foo"/>)",
       R"({"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"kind":{"type":"any"},"allowBlank":false,"showDropdown":false,"showInput":false,"showError":false,"errorStyle":"stop"})"},
      {R"(<dataValidation type="custom" sqref="A1"/>)", "warn xlsx.validation.dropped error=custom validation without formula"},
      {R"(<dataValidation type="list" sqref="A1"/>)", "warn xlsx.validation.dropped error=list without source"},
      {R"(<dataValidation type="odd" sqref="A1"/>)", "warn xlsx.validation.dropped error=type \"odd\""},
      {R"(<dataValidation operator="near" sqref="A1"/>)", "warn xlsx.validation.dropped error=unknown operator"},
      {R"(<dataValidation/>)", "warn xlsx.validation.dropped error=data validation without a valid sqref"},
      {R"(<dataValidation type="whole" operator="equal" sqref="A1"><formula1>1+</formula1></dataValidation>)",
       "warn xlsx.validation.dropped error=invalid rule: formula \"1+\""},
      {R"(<dataValidation sqref="A1" prompt="two&#10;lines" promptTitle="T" allowBlank="1"/>)",
       R"("inputTitle":"T","inputMessage":"two\nlines")"},
  };
  for (const Case& c : cases) {
    const std::string got = load_sheet({fmt::format("<dataValidations>{}</dataValidations>", c.xml)});
    const std::string expect = c.expect;
    if (expect.starts_with("warn ")) {
      // Unlike the rule table, this compares the start only, because the row with "1+" leaves out
      // the parser's own message after the formula.
      EXPECT_TRUE(got.starts_with(expect)) << c.xml << " → " << got;
    } else {
      // A search and not a comparison at a fixed place, since some rows expect the kind and others
      // the titles or the whole record.
      EXPECT_NE(got.find(expect), std::string::npos) << c.xml << " → " << got;
    }
  }
}

// The worksheet part of the sheet after a save.
std::string sheet_part(const Workbook& wb, engine_formula::SheetId sheet) {
  // Parts are numbered by the sheet's position from 1, not by its id. For a sheet added to a new
  // workbook the place is 2, so sheet2.xml is read. An unknown id leaves 0, no such part exists,
  // and the caller gets an empty text after a failed expectation.
  std::size_t place = 0;
  const auto sheets = wb.sheets();
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i].first == sheet) place = i + 1;
  auto bytes = write::write_with_context(wb, XlsxContext{});
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  auto pkg = fmt_ooxml::Package::open(*bytes);
  EXPECT_TRUE(pkg);
  const auto name = fmt_ooxml::PartName::make(fmt::format("/xl/worksheets/sheet{}.xml", place));
  // The expectations above do not stop the function, so a package that failed to open has to be
  // kept from being used here.
  const auto* part = pkg ? pkg->part(*name) : nullptr;
  EXPECT_NE(part, nullptr);
  // The data is copied into a string because the saved bytes and the package end with this
  // function.
  return part ? std::string(part->data) : std::string();
}

using condfmt_fixture::rule_of;

// Rules here start from the JSON of a kind and get the fixture's default ranges: rows 1 to 8 of
// column 1 and the cell at row 3, column 2, counted from zero, which is B2:B9 C4.
TEST(CondfmtWrite, RuleElementsByTable) {
  struct Case {
    const char* kind;
    const char* expect;  // a piece of the worksheet part
  };
  // The formulas of text and date rules refer to B2, the first cell of the first range. The data
  // bar with autoMin stands twice to check both halves of one rule: the plain bar can say only
  // "min", the x14 bar says autoMin, and the same id joins them. Lengths of 10 and 90 are left out
  // of the plain form but stated in the x14 one, while 0 and 100 appear in both attributes of the
  // plain bar. A false flag such as bottom is not written.
  const Case cases[] = {
      {R"({"type":"containsText","text":"a\"b"})",
       R"(<conditionalFormatting sqref="B2:B9 C4"><cfRule type="containsText" priority="1" operator="containsText" text="a&quot;b"><formula>NOT(ISERROR(SEARCH("a""b",B2)))</formula></cfRule></conditionalFormatting>)"},
      {R"({"type":"timePeriod","period":"lastMonth"})",
       "<formula>AND(MONTH(B2)=MONTH(EDATE(TODAY(),0-1)),YEAR(B2)=YEAR(EDATE(TODAY(),0-1)))</formula>"},
      {R"({"type":"duplicateValues"})", R"(<cfRule type="duplicateValues" priority="1"/>)"},
      {R"({"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"autoMin"},"max":{"type":"max"},"showValue":true})",
       R"(<dataBar><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar><extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:id>{00000002-0000-4000-8000-000000000001}</x14:id></ext></extLst>)"},
      {R"({"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"autoMin"},"max":{"type":"max"},"showValue":true})",
       R"(<x14:cfRule type="dataBar" id="{00000002-0000-4000-8000-000000000001}"><x14:dataBar minLength="10" maxLength="90"><x14:cfvo type="autoMin"/><x14:cfvo type="max"/><x14:negativeFillColor rgb="FFFF0000"/><x14:axisColor rgb="FF000000"/></x14:dataBar></x14:cfRule><xm:sqref>B2:B9 C4</xm:sqref>)"},
      {R"({"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"min"},"max":{"type":"max"},"showValue":false,"minLength":0,"maxLength":100})",
       R"(<dataBar minLength="0" maxLength="100" showValue="0">)"},
      {R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"percent","value":"0"},{"type":"num","value":"5"},{"type":"formula","value":"$A$1"}],"reverse":true,"showValue":true,"greater":[false,true,false]})",
       R"(<iconSet iconSet="3Arrows" reverse="1"><cfvo type="percent" val="0"/><cfvo type="num" val="5" gte="0"/><cfvo type="formula" val="$A$1"/></iconSet>)"},
      {R"({"type":"top10","rank":5,"percent":true,"bottom":false})", R"(<cfRule type="top10" priority="1" percent="1" rank="5"/>)"},
  };
  for (const Case& c : cases) {
    // A new workbook for each row keeps the rule at id 1 and priority 1, on which the expected ids
    // and attributes depend.
    Workbook wb;
    const auto sheet = wb.add_sheet("S")->sheet;
    ASSERT_TRUE(wb.add_cf_rule(sheet, rule_of(c.kind)));
    const std::string part = sheet_part(wb, sheet);
    // The piece may stand anywhere in the part, so the plain rule and its x14 half, which lie far
    // apart, can be checked with the same search.
    EXPECT_NE(part.find(c.expect), std::string::npos) << c.kind << "\n" << part;
  }
}

TEST(CondfmtWrite, ValidationsChooseTheirForm) {
  Workbook wb;
  const auto data = wb.add_sheet("Data")->sheet;
  // The sheet has to exist so that the first list can refer to it.
  ASSERT_TRUE(wb.add_sheet("Lists"));
  for (const char* text : {
           R"({"ranges":[[0,0,0,0]],"kind":{"type":"list","source":{"type":"formula","formula":"Lists!$A$1:$A$3"}},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true})",
           R"({"ranges":[[1,0,1,0]],"kind":{"type":"list","source":{"type":"formula","formula":"data!$A$1:$A$3"}},"allowBlank":true,"showDropdown":false,"showInput":true,"showError":true,"inputMessage":"a\nb"})",
           R"({"ranges":[[2,0,2,0]],"kind":{"type":"any"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false})",
       }) {
    // The ranges may be given as arrays of four numbers, a shorter form than the objects that the
    // codec writes.
    auto v = codec::json::read<model_sheet::DataValidation>(text);
    ASSERT_TRUE(v) << text;
    ASSERT_TRUE(wb.set_validation(data, *v));
  }
  const std::string part = sheet_part(wb, data);
  // The count covers the plain validations and not the one sent to the x14 block. "data!" names
  // the sheet itself, since sheet names ignore case, so that list stays plain. Its hidden arrow is
  // written as showDropDown="1", and the last validation, with nothing but defaults, shrinks to
  // its sqref.
  EXPECT_NE(part.find(R"(<dataValidations count="2"><dataValidation type="list" allowBlank="1" showDropDown="1" showInputMessage="1" showErrorMessage="1" prompt="a&#10;b" sqref="A2"><formula1>data!$A$1:$A$3</formula1></dataValidation><dataValidation sqref="A3"/></dataValidations>)"),
            std::string::npos)
      << part;
  // The list on another sheet stands in its own block with its own count, its formula and range in
  // xm elements instead of attributes. The visible arrow is the default and leaves no attribute.
  EXPECT_NE(part.find(R"(<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:dataValidations count="1" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:dataValidation type="list" allowBlank="1" showInputMessage="1" showErrorMessage="1"><x14:formula1><xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>A1</xm:sqref></x14:dataValidation></x14:dataValidations></ext>)"),
            std::string::npos)
      << part;
  // Without a data bar there is nothing for the x14 formats, so their block must be absent and not
  // written empty.
  EXPECT_EQ(part.find("x14:conditionalFormattings"), std::string::npos);
}

}  // namespace
}  // namespace fmt_xlsx

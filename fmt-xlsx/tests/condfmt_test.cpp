// Conditional formats and validations in worksheet parts: the shared
// readers as tables; rule and validation elements → the model record (as
// JSON) or the warning; the loader's order, ids and warnings; the written
// elements; a round trip of random rules and validations through a saved
// file; the reference files against what openpyxl reads of them.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "codec/json.h"
#include "condfmt/condfmt.h"
#include "corpus.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace cf = fmt_xlsx::condfmt;
namespace mk = model_sheet::cf_kind;
using model_sheet::Workbook;

fmt_ooxml::xml::El el(std::string_view text) {
  auto tree = fmt_ooxml::xml::parse(text, "/test.xml");
  EXPECT_TRUE(tree) << text;
  return tree ? std::move(*tree) : fmt_ooxml::xml::El("none");
}

template <class T>
std::string json(const T& v) {
  auto out = codec::json::write(v);
  return out ? *out : "write error";
}

TEST(CondfmtShared, NumbersFlagsFormulasRangesThresholds) {
  const auto e = el(R"(<x a=" +7 " b="7" c="-7" d="7.0" e="" f="70000" g="+" h="1" i="yes"/>)");
  EXPECT_EQ(cf::num(e, "a"), 7u);
  EXPECT_EQ(cf::num(e, "b"), 7u);
  EXPECT_EQ(cf::num(e, "c"), std::nullopt);
  EXPECT_EQ(cf::num(e, "d"), std::nullopt);
  EXPECT_EQ(cf::num(e, "e"), std::nullopt);
  EXPECT_EQ(cf::num(e, "g"), std::nullopt);
  EXPECT_EQ(cf::num(e, "f", 0xFFFF), std::nullopt);
  EXPECT_EQ(cf::num(e, "f"), 70000u);
  EXPECT_EQ(cf::num(e, "zz"), std::nullopt);
  EXPECT_EQ(cf::flag(e, "h"), true);
  EXPECT_EQ(cf::flag(e, "i"), std::nullopt);

  EXPECT_EQ(cf::formula_text(el("<formula>  SUM(A1) </formula>")), "SUM(A1)");
  EXPECT_EQ(cf::formula_text(el("<formula1><f>_xlfn.CONCAT(A1)</f></formula1>")), "CONCAT(A1)");

  auto two = cf::sqref("A1:B2   \n C3");
  ASSERT_TRUE(two);
  EXPECT_EQ(cf::sqref_text(*two), "A1:B2 C3");
  EXPECT_EQ(cf::sqref("A1 nope B2"), std::nullopt);

  struct Cfvo {
    const char* xml;
    const char* json;
  };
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
    EXPECT_EQ(v ? json(*v) : "none", c.json) << c.xml;
  }
  EXPECT_EQ(cf::quote("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(cf::x14_id(engine_formula::SheetId{0}, 26), "{00000001-0000-4000-8000-00000000001A}");
}

// One sheet read through the loader: its rules as "id@priority json", then
// its validations, then the warnings.
std::string load_sheet(std::initializer_list<std::string_view> elements,
                       std::span<const model_sheet::DxfStyle> dxfs = {}) {
  Workbook wb;
  const auto sheet = wb.add_sheet("S")->sheet;
  cf::Loader loader(wb, sheet, dxfs);
  for (std::string_view e : elements) loader.add(el(e));
  std::string out;
  for (const warn::Note& n : std::move(loader).finish()) {
    out += "warn " + std::string(n.key);
    for (const auto& [k, v] : n.args) out += " " + std::string(k) + "=" + v;
    out += "\n";
  }
  for (const model_sheet::CfRule& r : wb.cf_rules(sheet)) out += json(r) + "\n";
  for (const model_sheet::DataValidation& v : wb.validations(sheet)) out += json(v) + "\n";
  return out;
}

std::string one_rule(std::string_view rule, std::string_view sqref = "A1:A3") {
  return load_sheet({fmt::format(R"(<conditionalFormatting sqref="{}">{}</conditionalFormatting>)", sqref, rule)});
}

TEST(CondfmtRead, RuleElementsByTable) {
  struct Case {
    const char* xml;
    const char* expect;  // the kind's JSON, or the warning line
  };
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
      EXPECT_EQ(got, expect + "\n") << c.xml;
    } else {
      const std::size_t at = got.find(R"("kind":)");
      ASSERT_NE(at, std::string::npos) << c.xml << " → " << got;
      EXPECT_EQ(got.substr(at + 7, expect.size()), expect) << c.xml << " → " << got;
    }
  }
}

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
  EXPECT_EQ(merged,
            "warn xlsx.cf.x14Dropped count=2\n"
            R"({"id":1,"ranges":[{"r0":0,"c0":0,"r1":8,"c1":0}],"priority":1,"stopIfTrue":false,"kind":{"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"autoMin"},"max":{"type":"autoMax"},"showValue":true,"gradient":false,"negativeColor":{"kind":"rgb","value":"638EC6"},"axis":"midpoint","direction":"rightToLeft"}})" "\n"
            R"({"ranges":[{"r0":0,"c0":2,"r1":0,"c1":2}],"kind":{"type":"list","source":{"type":"formula","formula":"Other!$A$1:$A$3"}},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n");
  EXPECT_EQ(load_sheet({}), "");
}

// A rule or validation the model refuses is dropped alone: the others keep
// their order, take ids 1..n, and overlapping validations still give the
// later one the shared cells.
TEST(CondfmtRead, RefusedRecordsAreDroppedAlone) {
  const std::string got = load_sheet({
      R"(<conditionalFormatting sqref="A1"><cfRule type="containsErrors" priority="1"/><cfRule type="cellIs" operator="equal" priority="2"><formula>1+</formula></cfRule><cfRule type="containsBlanks" priority="3"/></conditionalFormatting>)",
      R"(<dataValidations><dataValidation type="custom" sqref="B1:B4"><formula1>1+</formula1></dataValidation><dataValidation sqref="C1:C4"/><dataValidation type="whole" operator="equal" sqref="C3:C9"><formula1>5</formula1></dataValidation></dataValidations>)",
  });
  EXPECT_EQ(got,
            "warn xlsx.cf.ruleDropped error=invalid rule: formula \"1+\": unexpected end of formula at position 3\n"
            "warn xlsx.validation.dropped error=invalid rule: formula \"1+\": unexpected end of formula at position 3\n"
            R"({"id":1,"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"priority":1,"stopIfTrue":false,"kind":{"type":"containsErrors"}})" "\n"
            R"({"id":2,"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"priority":2,"stopIfTrue":false,"kind":{"type":"containsBlanks"}})" "\n"
            R"({"ranges":[{"r0":0,"c0":2,"r1":1,"c1":2}],"kind":{"type":"any"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n"
            R"({"ranges":[{"r0":2,"c0":2,"r1":8,"c1":2}],"kind":{"type":"whole","op":"equal","f1":"5"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false,"errorStyle":"stop"})" "\n");
}

TEST(CondfmtRead, ValidationElementsByTable) {
  struct Case {
    const char* xml;
    const char* expect;
  };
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
      EXPECT_TRUE(got.starts_with(expect)) << c.xml << " → " << got;
    } else {
      EXPECT_NE(got.find(expect), std::string::npos) << c.xml << " → " << got;
    }
  }
}

// The worksheet part of the sheet after a save.
std::string sheet_part(const Workbook& wb, engine_formula::SheetId sheet) {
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
  const auto* part = pkg ? pkg->part(*name) : nullptr;
  EXPECT_NE(part, nullptr);
  return part ? std::string(part->data) : std::string();
}

model_sheet::CfRule rule_of(std::string_view kind_json, std::string_view ranges = "[[1,1,8,1],[3,2,3,2]]") {
  auto r = codec::json::read<model_sheet::CfRule>(fmt::format(R"({{"ranges":{},"kind":{}}})", ranges, kind_json));
  EXPECT_TRUE(r) << kind_json;
  return r ? *r : model_sheet::CfRule{};
}

TEST(CondfmtWrite, RuleElementsByTable) {
  struct Case {
    const char* kind;
    const char* expect;  // a piece of the worksheet part
  };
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
    Workbook wb;
    const auto sheet = wb.add_sheet("S")->sheet;
    ASSERT_TRUE(wb.add_cf_rule(sheet, rule_of(c.kind)));
    const std::string part = sheet_part(wb, sheet);
    EXPECT_NE(part.find(c.expect), std::string::npos) << c.kind << "\n" << part;
  }
}

TEST(CondfmtWrite, ValidationsChooseTheirForm) {
  Workbook wb;
  const auto data = wb.add_sheet("Data")->sheet;
  ASSERT_TRUE(wb.add_sheet("Lists"));
  for (const char* text : {
           R"({"ranges":[[0,0,0,0]],"kind":{"type":"list","source":{"type":"formula","formula":"Lists!$A$1:$A$3"}},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true})",
           R"({"ranges":[[1,0,1,0]],"kind":{"type":"list","source":{"type":"formula","formula":"data!$A$1:$A$3"}},"allowBlank":true,"showDropdown":false,"showInput":true,"showError":true,"inputMessage":"a\nb"})",
           R"({"ranges":[[2,0,2,0]],"kind":{"type":"any"},"allowBlank":false,"showDropdown":true,"showInput":false,"showError":false})",
       }) {
    auto v = codec::json::read<model_sheet::DataValidation>(text);
    ASSERT_TRUE(v) << text;
    ASSERT_TRUE(wb.set_validation(data, *v));
  }
  const std::string part = sheet_part(wb, data);
  EXPECT_NE(part.find(R"(<dataValidations count="2"><dataValidation type="list" allowBlank="1" showDropDown="1" showInputMessage="1" showErrorMessage="1" prompt="a&#10;b" sqref="A2"><formula1>data!$A$1:$A$3</formula1></dataValidation><dataValidation sqref="A3"/></dataValidations>)"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find(R"(<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:dataValidations count="1" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:dataValidation type="list" allowBlank="1" showInputMessage="1" showErrorMessage="1"><x14:formula1><xm:f>Lists!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>A1</xm:sqref></x14:dataValidation></x14:dataValidations></ext>)"),
            std::string::npos)
      << part;
  EXPECT_EQ(part.find("x14:conditionalFormattings"), std::string::npos);
}

// ---- the round trip ---------------------------------------------------------------------

core_model::Color random_color(std::mt19937& rng) {
  return core_model::Color::rgb(static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                static_cast<std::uint8_t>(rng()));
}

model_sheet::CfValue random_value(std::mt19937& rng) {
  using V = model_sheet::CfValue;
  switch (rng() % 6) {
    case 0: return V{V::Min{}};
    case 1: return V{V::Max{}};
    case 2: return V{V::Num{std::to_string(rng() % 100)}};
    case 3: return V{V::Percent{std::to_string(rng() % 100)}};
    case 4: return V{V::Percentile{std::to_string(rng() % 100)}};
    default: return V{V::Formula{"$Z$1*2"}};
  }
}

model_sheet::CfKind random_kind(std::mt19937& rng) {
  const std::string texts[] = {"abc", "a\"b", "", "x,y"};
  switch (rng() % 14) {
    case 0: return mk::CellIs{model_sheet::CompareOp::Between, {"1", "A1*2"}};
    case 1: return mk::CellIs{model_sheet::CompareOp::GreaterThan, {"$B$1"}};
    case 2: return mk::Expression{"MOD(ROW(),2)=0"};
    case 3: return mk::ContainsText{texts[rng() % 4]};
    case 4: return mk::EndsWith{texts[rng() % 4]};
    case 5: return mk::NotContainsBlanks{};
    case 6: return mk::Top10{1 + static_cast<std::uint32_t>(rng() % 20), rng() % 2 == 0, rng() % 2 == 0};
    case 7: return mk::AboveAverage{rng() % 2 == 0, rng() % 2 == 0, rng() % 2 ? std::optional<std::uint32_t>(2) : std::nullopt};
    case 8: return mk::TimePeriod{static_cast<model_sheet::TimePeriod>(rng() % 10)};
    case 9: return mk::UniqueValues{};
    case 10: {
      mk::DataBar b;
      b.color = random_color(rng);
      b.min = random_value(rng);
      b.max = random_value(rng);
      b.show_value = rng() % 2 == 0;
      b.gradient = rng() % 2 == 0;
      if (rng() % 2) b.border = random_color(rng);
      if (rng() % 2) b.negative_color = rng() % 2 ? b.color : random_color(rng);
      if (rng() % 2) b.negative_border = random_color(rng);
      if (rng() % 2) b.axis_color = random_color(rng);
      b.axis = static_cast<model_sheet::DataBarAxis>(rng() % 3);
      b.direction = static_cast<model_sheet::DataBarDirection>(rng() % 3);
      b.min_length = static_cast<std::uint32_t>(rng() % 50);
      b.max_length = b.min_length + static_cast<std::uint32_t>(rng() % 50);
      return b;
    }
    case 11: {
      mk::ColorScale s;
      const std::size_t n = 2 + rng() % 2;
      for (std::size_t i = 0; i < n; ++i) s.points.push_back({random_value(rng), random_color(rng)});
      return s;
    }
    case 12: {
      mk::IconSet s;
      s.set = model_sheet::IconSetKind::Arrows3;
      s.thresholds = {model_sheet::CfValue{model_sheet::CfValue::Percent{"0"}},
                      model_sheet::CfValue{model_sheet::CfValue::Percent{"33"}},
                      model_sheet::CfValue{model_sheet::CfValue::Num{"67"}}};
      s.reverse = rng() % 2 == 0;
      s.show_value = rng() % 2 == 0;
      if (rng() % 2) s.greater = {false, true, rng() % 2 == 0};
      return s;
    }
    default: return mk::ContainsErrors{};
  }
}

model_sheet::DataValidation random_validation(std::mt19937& rng, std::uint32_t row) {
  namespace vk = model_sheet::validation_kind;
  model_sheet::DataValidation v;
  v.ranges = {engine_formula::CellRect{row, 0, row + static_cast<std::uint32_t>(rng() % 3), 2}};
  switch (rng() % 6) {
    case 0: v.kind = vk::Any{}; break;
    case 1: v.kind = vk::List{model_sheet::ListSource::Literal{{"a", " b", "c\"d"}}}; break;
    case 2: v.kind = vk::List{model_sheet::ListSource::Formula{rng() % 2 ? "$Z$1:$Z$4" : "Other!$A$1:$A$4"}}; break;
    case 3: v.kind = vk::Whole{model_sheet::CompareOp::NotBetween, "1", "10"}; break;
    case 4: v.kind = vk::TextLength{model_sheet::CompareOp::LessThan, "5", std::nullopt}; break;
    default: v.kind = vk::Custom{"ISNUMBER(A1)"}; break;
  }
  v.allow_blank = rng() % 2 == 0;
  v.show_dropdown = rng() % 2 == 0;
  v.show_input = rng() % 2 == 0;
  v.show_error = rng() % 2 == 0;
  if (rng() % 2) v.input_title = "Title";
  if (rng() % 2) v.input_message = "line one\nline two";
  if (rng() % 2) v.error_message = "no & <no>";
  v.error_style = static_cast<model_sheet::ErrorStyle>(rng() % 3);
  return v;
}

// What survives a file: automatic thresholds outside data bars become min
// and max, a data bar's negative colour FF0000 is no colour, and a black
// axis is no axis colour.
model_sheet::CfRule lossy(model_sheet::CfRule r) {
  auto plain = [](model_sheet::CfValue& v) {
    if (std::holds_alternative<model_sheet::CfValue::AutoMin>(v.value)) v.value = model_sheet::CfValue::Min{};
    if (std::holds_alternative<model_sheet::CfValue::AutoMax>(v.value)) v.value = model_sheet::CfValue::Max{};
  };
  if (auto* s = std::get_if<mk::ColorScale>(&r.kind))
    for (auto& p : s->points) plain(p.value);
  if (auto* s = std::get_if<mk::IconSet>(&r.kind))
    for (auto& t : s->thresholds) plain(t);
  // The visual kinds are written without their format.
  if (std::holds_alternative<mk::DataBar>(r.kind) || std::holds_alternative<mk::ColorScale>(r.kind) ||
      std::holds_alternative<mk::IconSet>(r.kind))
    r.dxf.reset();
  if (auto* b = std::get_if<mk::DataBar>(&r.kind)) {
    if (b->negative_color == core_model::Color::rgb(0xFF, 0, 0)) b->negative_color.reset();
    if (b->axis_color == core_model::Color::rgb(0, 0, 0)) b->axis_color.reset();
  }
  return r;
}

TEST(CondfmtRoundTrip, RandomRulesAndValidationsComeBack) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Workbook wb;
    const auto sheet = wb.add_sheet("Data")->sheet;
    ASSERT_TRUE(wb.add_sheet("Other"));
    const std::size_t n = 1 + rng() % 12;
    for (std::size_t i = 0; i < n; ++i) {
      model_sheet::CfRule r;
      const auto row = static_cast<std::uint32_t>(rng() % 50);
      r.ranges = {engine_formula::CellRect{row, 1, row + 4, 3}};
      if (rng() % 3 == 0) r.ranges.push_back(engine_formula::CellRect{row + 10, 5, row + 10, 5});
      r.priority = static_cast<std::uint32_t>(1 + rng() % 5);
      r.stop_if_true = rng() % 4 == 0;
      r.kind = random_kind(rng);
      if (rng() % 2) {
        model_sheet::DxfStyle d;
        d.bold = true;
        if (rng() % 2) d.fill = random_color(rng);
        r.dxf = d;
      }
      ASSERT_TRUE(wb.add_cf_rule(sheet, r)) << seed << " " << json(r);
    }
    for (std::uint32_t i = 0; i < 1 + rng() % 5; ++i) ASSERT_TRUE(wb.set_validation(sheet, random_validation(rng, i * 4)));

    auto bytes = write::write_with_context(wb, XlsxContext{});
    ASSERT_TRUE(bytes);
    auto back = read::read_with_context(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(back->texts.empty()) << seed << ": " << (back->texts.empty() ? "" : back->texts.front());
    const auto rules = wb.cf_rules(sheet);
    const auto read_rules = back->workbook.cf_rules(sheet);
    ASSERT_EQ(read_rules.size(), rules.size()) << seed;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      model_sheet::CfRule want = lossy(rules[i]);
      model_sheet::CfRule got = read_rules[i];
      got.id = want.id;  // ids are given afresh in list order
      EXPECT_EQ(json(got), json(want)) << seed << " rule " << i;
    }
    const auto validations = wb.validations(sheet);
    const auto read_validations = back->workbook.validations(sheet);
    ASSERT_EQ(read_validations.size(), validations.size()) << seed;
    // The x14 ones come after the plain ones in the file.
    std::vector<std::string> want, got;
    for (const auto& v : validations) want.push_back(json(v));
    for (const auto& v : read_validations) got.push_back(json(v));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << seed;
  }
}

// ---- the reference files ------------------------------------------------------------------

// Our reading of a file in the peer script's line form.
std::string our_lines(const Workbook& wb) {
  std::string out;
  auto ranges = [](std::span<const engine_formula::CellRect> rs) {
    std::vector<std::string> names;
    for (const auto& r : rs) names.push_back(r.r0 == r.r1 && r.c0 == r.c1 ? a1::cell_name(r.r0, r.c0)
                                                                      : a1::range_name(r.r0, r.c0, r.r1, r.c1));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
    return joined;
  };
  static constexpr std::string_view kKinds[] = {
      "cellIs", "expression", "containsText", "notContainsText", "beginsWith", "endsWith",
      "containsBlanks", "notContainsBlanks", "containsErrors", "notContainsErrors", "top10",
      "aboveAverage", "timePeriod", "duplicateValues", "uniqueValues", "dataBar", "colorScale", "iconSet"};
  for (const auto& [id, name] : wb.sheets()) {
    for (const model_sheet::CfRule& r : wb.cf_rules(id)) {
      out += fmt::format("{} cf {} {} {}", name, r.priority, kKinds[r.kind.index()], ranges(r.ranges));
      if (const auto* c = std::get_if<mk::CellIs>(&r.kind)) out += fmt::format(" op={}", model_sheet::compare_op::name(c->op));
      std::visit([&]<class K>(const K& k) {
        if constexpr (requires { k.text; } && !std::is_same_v<K, mk::DataBar>) out += " text=" + k.text;
      }, static_cast<const model_sheet::CfKind::variant&>(r.kind));
      out += "\n";
    }
    for (const model_sheet::DataValidation& v : wb.validations(id)) {
      static constexpr std::string_view kTypes[] = {"none", "list", "whole", "decimal", "date", "time", "textLength", "custom"};
      out += fmt::format("{} dv {} {}", name, kTypes[v.kind.index()], ranges(v.ranges));
      std::visit([&]<class K>(const K& k) {
        namespace vk = model_sheet::validation_kind;
        if constexpr (vk::is_comparison<K>) {
          out += fmt::format(" op={} f1={}", model_sheet::compare_op::name(k.op), k.f1);
          if (k.f2) out += " f2=" + *k.f2;
        } else if constexpr (std::is_same_v<K, vk::List>) {
          if (const auto* lit = std::get_if<model_sheet::ListSource::Literal>(&k.source)) {
            std::string joined;
            for (std::size_t i = 0; i < lit->values.size(); ++i) joined += (i ? "," : "") + lit->values[i];
            out += " f1=" + cf::quote(joined);
          } else {
            out += " f1=" + std::get<model_sheet::ListSource::Formula>(k.source).formula;
          }
        } else if constexpr (std::is_same_v<K, vk::Custom>) {
          out += " f1=" + k.formula;
        }
      }, static_cast<const model_sheet::ValidationKind::variant&>(v.kind));
      out += "\n";
    }
  }
  return out;
}

std::vector<std::filesystem::path> rule_files() {
  std::vector<std::filesystem::path> out;
  for (const auto& f : corpus::workbooks()) {
    const std::string name = f.filename().string();
    if (name.starts_with("cond_format") || name.starts_with("data_validation")) out.push_back(f);
  }
  return out;
}

TEST(CondfmtCorpus, ReferenceFilesAndOurSavesMatchOpenpyxl) {
  const auto files = rule_files();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const auto script = std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_rules.py";
  peer::TempDir dir;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto loaded = read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded) << loaded.error().text();
    for (const std::string& t : loaded->texts)
      EXPECT_EQ(t.find("conditional formatting"), std::string::npos) << t;
    const auto facts = dir.path() / (file.stem().string() + ".txt");
    const auto log = dir.path() / "log.txt";
    ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), file.string(), facts.string()}, log, 120), 0)
        << corpus::bytes_of(log);
    EXPECT_EQ(our_lines(loaded->workbook), corpus::bytes_of(facts));
    // Saved and loaded again, the lists stay, and openpyxl reads our save
    // as it read the original.
    auto saved = write::write_with_context(loaded->workbook, loaded->context);
    ASSERT_TRUE(saved);
    const auto ours = dir.path() / ("ours-" + file.filename().string());
    const auto our_facts = dir.path() / ("ours-" + file.stem().string() + ".txt");
    std::ofstream(ours, std::ios::binary) << *saved;
    ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), ours.string(), our_facts.string()}, log, 120), 0)
        << corpus::bytes_of(log);
    EXPECT_EQ(corpus::bytes_of(our_facts), corpus::bytes_of(facts));
    auto again = read::read_with_context(*saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(our_lines(again->workbook), our_lines(loaded->workbook));
  }
}

// ---- LibreOffice ------------------------------------------------------------------------

std::filesystem::path lo_script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_rules.py";
}

// Our save reopened by LibreOffice: its rules with their ranges, operators
// and formulas, the validations with their lists and a prompt with a line
// break.
TEST(CondfmtPeer, LibreOfficeReadsOurRulesAndValidations) {
  if (!std::filesystem::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice";
  Workbook wb;
  const auto sheet = wb.sheets().front().first;
  for (std::uint32_t r = 0; r < 10; ++r) ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{sheet, r, 0}, std::to_string(r)));
  model_sheet::CfRule greater = rule_of(R"({"type":"cellIs","op":"greaterThan","formulas":["5"]})", "[[0,0,9,0]]");
  greater.dxf = model_sheet::DxfStyle{};
  greater.dxf->bold = true;
  ASSERT_TRUE(wb.add_cf_rule(sheet, greater));
  ASSERT_TRUE(wb.add_cf_rule(sheet, rule_of(R"({"type":"containsText","text":"a\"b"})", "[[0,1,4,1]]")));
  ASSERT_TRUE(wb.add_cf_rule(sheet, rule_of(R"({"type":"dataBar","color":{"kind":"rgb","value":"638EC6"},"min":{"type":"min"},"max":{"type":"max"},"showValue":true})",
                                            "[[0,2,9,2]]")));
  for (const char* text : {
           R"({"ranges":[[0,3,2,3]],"kind":{"type":"list","source":{"type":"literal","values":["Yes","No"]}},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true,"inputMessage":"line one\nline two"})",
           R"({"ranges":[[0,4,0,4]],"kind":{"type":"whole","op":"between","f1":"1","f2":"10"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true})",
       }) {
    auto v = codec::json::read<model_sheet::DataValidation>(text);
    ASSERT_TRUE(v);
    ASSERT_TRUE(wb.set_validation(sheet, *v));
  }
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved);
  peer::TempDir dir;
  const auto file = dir.path() / "rules.xlsx", out = dir.path() / "lo.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << *saved;
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo_script().string(), "read", file.string(), out.string(), dir.path().string(),
                       "D1", "D3", "E1", "F1"},
                      log, 240),
            0)
      << corpus::bytes_of(log);
  // Entry type 0 is a condition (operator 2: greater), 2 a data bar.
  const std::string got = corpus::bytes_of(out);
  EXPECT_NE(got.find("Sheet1 cf A1:A10 type=0 op=2 f1=5\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Sheet1 cf B1:B5 type=0"), std::string::npos) << got;
  EXPECT_NE(got.find("Sheet1 cf C1:C10 type=2\n"), std::string::npos) << got;
  EXPECT_NE(got.find("D1 dv LIST op=BETWEEN f1=\"Yes\";\"No\" prompt=line one\\nline two\n"), std::string::npos) << got;
  EXPECT_NE(got.find("D3 dv LIST "), std::string::npos) << got;
  EXPECT_NE(got.find("E1 dv WHOLE op=BETWEEN f1=1 prompt=\n"), std::string::npos) << got;
  EXPECT_NE(got.find("F1 dv ANY "), std::string::npos) << got;
}

// LibreOffice as producer of what the reference files lack: a data bar in
// its x14 form and a time period without a formula load without a warning.
TEST(CondfmtPeer, LibreOfficeFilesLoad) {
  if (!std::filesystem::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice";
  peer::TempDir dir;
  const auto file = dir.path() / "lo.xlsx", log = dir.path() / "log.txt";
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo_script().string(), "produce", file.string(), dir.path().string()}, log, 240), 0)
      << corpus::bytes_of(log);
  auto loaded = read::read_with_context(corpus::bytes_of(file));
  ASSERT_TRUE(loaded) << loaded.error().text();
  for (const std::string& t : loaded->texts) EXPECT_EQ(t.find("conditional formatting"), std::string::npos) << t;
  const auto rules = loaded->workbook.cf_rules(loaded->workbook.sheets().front().first);
  ASSERT_EQ(rules.size(), 2u);
  const auto* bar = std::get_if<mk::DataBar>(&rules[0].kind);
  ASSERT_NE(bar, nullptr) << json(rules[0]);
  // The x14 form's lengths (0 and 100) replace the plain form's.
  EXPECT_EQ(bar->min_length, 0u);
  EXPECT_EQ(bar->max_length, 100u);
  EXPECT_TRUE(std::holds_alternative<mk::TimePeriod>(rules[1].kind)) << json(rules[1]);
  // Saved again, LibreOffice's file keeps both rules.
  auto saved = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(saved);
  auto again = read::read_with_context(*saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(json(std::vector<model_sheet::CfRule>(rules.begin(), rules.end())),
            json(std::vector<model_sheet::CfRule>(again->workbook.cf_rules(again->workbook.sheets().front().first).begin(),
                                                  again->workbook.cf_rules(again->workbook.sheets().front().first).end())));
}

}  // namespace
}  // namespace fmt_xlsx

// Conditional formats and validations through whole files: a round trip of
// random rules and validations through a saved file, the reference files
// against what openpyxl reads of them, and LibreOffice reading our saves and
// making files of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "condfmt/condfmt.h"
#include "condfmt_fixture.h"
#include "corpus.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace cf = fmt_xlsx::condfmt;
namespace mk = model_sheet::cf_kind;
using condfmt_fixture::json;
using condfmt_fixture::rule_of;
using model_sheet::Workbook;

// ---- the round trip ---------------------------------------------------------------------

core_model::Color random_color(std::mt19937& rng) {
  // The three draws are arguments of one call, and C++ leaves their order open, so a seed fixes
  // the colour for one build but not across compilers. The cast keeps the low byte of each draw.
  return core_model::Color::rgb(static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                static_cast<std::uint8_t>(rng()));
}

model_sheet::CfValue random_value(std::mt19937& rng) {
  using V = model_sheet::CfValue;
  // The automatic thresholds are not among the draws, so a data bar's min and max here have a
  // direct plain form in the file. Numbers stay between 0 and 99 and are held as text, as the
  // model keeps them.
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
  // The quote has to survive both the XML attribute and the doubled quotes inside the formula
  // written beside it; the comma must not be taken for a separator.
  const std::string texts[] = {"abc", "a\"b", "", "x,y"};
  switch (rng() % 14) {
    // Between takes two operands and GreaterThan in the next case takes one, so both lengths of
    // the formula list go through the file.
    case 0: return mk::CellIs{model_sheet::CompareOp::Between, {"1", "A1*2"}};
    case 1: return mk::CellIs{model_sheet::CompareOp::GreaterThan, {"$B$1"}};
    case 2: return mk::Expression{"MOD(ROW(),2)=0"};
    case 3: return mk::ContainsText{texts[rng() % 4]};
    case 4: return mk::EndsWith{texts[rng() % 4]};
    case 5: return mk::NotContainsBlanks{};
    // Braces evaluate their elements from left to right, so rank, percent and bottom take their
    // draws in a fixed order. The rank runs from 1 to 20 and is never zero.
    case 6: return mk::Top10{1 + static_cast<std::uint32_t>(rng() % 20), rng() % 2 == 0, rng() % 2 == 0};
    case 7: return mk::AboveAverage{rng() % 2 == 0, rng() % 2 == 0, rng() % 2 ? std::optional<std::uint32_t>(2) : std::nullopt};
    // The cast relies on the values 0 to 9 all being time periods; an enum with fewer members
    // would get a value without a name here.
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
      // Half of the negative colours that are set repeat the bar's own colour, the case that the
      // x14 form can state with its same-as-positive flag instead of a colour.
      if (rng() % 2) b.negative_color = rng() % 2 ? b.color : random_color(rng);
      if (rng() % 2) b.negative_border = random_color(rng);
      if (rng() % 2) b.axis_color = random_color(rng);
      b.axis = static_cast<model_sheet::DataBarAxis>(rng() % 3);
      b.direction = static_cast<model_sheet::DataBarDirection>(rng() % 3);
      b.min_length = static_cast<std::uint32_t>(rng() % 50);
      // The maximum is built on the minimum so that it cannot fall below it: at most 49 + 49 = 98,
      // which also stays under 100. The reader clamps lengths outside that order, and a clamped
      // pair would not come back equal.
      b.max_length = b.min_length + static_cast<std::uint32_t>(rng() % 50);
      return b;
    }
    case 11: {
      mk::ColorScale s;
      // Two or three points. Each is pushed as a threshold with its colour, so the two counts
      // agree; the reader drops a scale where they differ.
      const std::size_t n = 2 + rng() % 2;
      for (std::size_t i = 0; i < n; ++i) s.points.push_back({random_value(rng), random_color(rng)});
      return s;
    }
    case 12: {
      mk::IconSet s;
      s.set = model_sheet::IconSetKind::Arrows3;
      // Three thresholds to fit the three icons of the set. The last one is a number, so that two
      // threshold types are mixed in one rule.
      s.thresholds = {model_sheet::CfValue{model_sheet::CfValue::Percent{"0"}},
                      model_sheet::CfValue{model_sheet::CfValue::Percent{"33"}},
                      model_sheet::CfValue{model_sheet::CfValue::Num{"67"}}};
      s.reverse = rng() % 2 == 0;
      s.show_value = rng() % 2 == 0;
      // The second flag stays true on purpose: a set without any gte="0" in the file reads back
      // with no list at all, so a drawn list of three false flags would be lost. With one true
      // flag the list returns whole.
      if (rng() % 2) s.greater = {false, true, rng() % 2 == 0};
      return s;
    }
    default: return mk::ContainsErrors{};
  }
}

model_sheet::DataValidation random_validation(std::mt19937& rng, std::uint32_t row) {
  namespace vk = model_sheet::validation_kind;
  model_sheet::DataValidation v;
  // The range covers one to three rows in columns A to C. The caller places validations four rows
  // apart, so with row 4 the last row is at most 6 and the next validation begins at 8; they never
  // share a cell.
  v.ranges = {engine_formula::CellRect{row, 0, row + static_cast<std::uint32_t>(rng() % 3), 2}};
  switch (rng() % 6) {
    case 0: v.kind = vk::Any{}; break;
    // The leading space and the quote test the joined form of a literal list, where items are
    // parted by commas inside one quoted string and a quote is doubled.
    case 1: v.kind = vk::List{model_sheet::ListSource::Literal{{"a", " b", "c\"d"}}}; break;
    // The source on the other sheet makes the writer choose the x14 form, while the one without a
    // sheet name stays a plain validation. Both forms can thus occur in one file.
    case 2: v.kind = vk::List{model_sheet::ListSource::Formula{rng() % 2 ? "$Z$1:$Z$4" : "Other!$A$1:$A$4"}}; break;
    case 3: v.kind = vk::Whole{model_sheet::CompareOp::NotBetween, "1", "10"}; break;
    // An operator with one operand leaves the second formula unset; NotBetween above needs both,
    // and the reader refuses a range operator whose second formula is missing.
    case 4: v.kind = vk::TextLength{model_sheet::CompareOp::LessThan, "5", std::nullopt}; break;
    default: v.kind = vk::Custom{"ISNUMBER(A1)"}; break;
  }
  v.allow_blank = rng() % 2 == 0;
  v.show_dropdown = rng() % 2 == 0;
  v.show_input = rng() % 2 == 0;
  v.show_error = rng() % 2 == 0;
  if (rng() % 2) v.input_title = "Title";
  // The line break, and the ampersand and angle brackets in the next line, have to be escaped in
  // an XML attribute; a raw line break there would be read back as a space.
  if (rng() % 2) v.input_message = "line one\nline two";
  if (rng() % 2) v.error_message = "no & <no>";
  v.error_style = static_cast<model_sheet::ErrorStyle>(rng() % 3);
  return v;
}

// What survives a file: automatic thresholds outside data bars become min
// and max, a data bar's negative colour FF0000 is no colour, and a black
// axis is no axis colour.
model_sheet::CfRule lossy(model_sheet::CfRule r) {
  // The rule came in by value, so these changes touch a copy and leave the workbook's rule alone.
  // A value that the first test turned into Min cannot match the second.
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
  // Data bars are left out of the threshold change above because their x14 form can hold automatic
  // thresholds.
  if (auto* b = std::get_if<mk::DataBar>(&r.kind)) {
    // The writer puts FF0000 into the x14 bar when no negative colour is set, so on reading, a red
    // chosen by the user and the default look the same. Black works the same way for the axis in
    // the next line. An empty optional compares unequal to a colour and is left as it is.
    if (b->negative_color == core_model::Color::rgb(0xFF, 0, 0)) b->negative_color.reset();
    if (b->axis_color == core_model::Color::rgb(0, 0, 0)) b->axis_color.reset();
  }
  return r;
}

TEST(CondfmtRoundTrip, RandomRulesAndValidationsComeBack) {
  // Fixed seeds make a failure repeatable: the seed is in the messages, and running that one seed
  // builds the same workbook again.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Workbook wb;
    const auto sheet = wb.add_sheet("Data")->sheet;
    // The list formulas drawn below can point at Other, so the sheet has to exist before the
    // validations are set.
    ASSERT_TRUE(wb.add_sheet("Other"));
    const std::size_t n = 1 + rng() % 12;
    for (std::size_t i = 0; i < n; ++i) {
      model_sheet::CfRule r;
      const auto row = static_cast<std::uint32_t>(rng() % 50);
      r.ranges = {engine_formula::CellRect{row, 1, row + 4, 3}};
      // The second range is a single cell in column F, outside the first range, which covers
      // columns B to D. With row 0 the rule covers B1:D5 and F11.
      if (rng() % 3 == 0) r.ranges.push_back(engine_formula::CellRect{row + 10, 5, row + 10, 5});
      // Up to twelve rules share five priorities, so ties are common, and the order of equal
      // priorities has to survive the file too.
      r.priority = static_cast<std::uint32_t>(1 + rng() % 5);
      r.stop_if_true = rng() % 4 == 0;
      r.kind = random_kind(rng);
      if (rng() % 2) {
        model_sheet::DxfStyle d;
        // Bold is set in every format, so a rule given one has at least one property to write even
        // when no fill is drawn.
        d.bold = true;
        if (rng() % 2) d.fill = random_color(rng);
        r.dxf = d;
      }
      ASSERT_TRUE(wb.add_cf_rule(sheet, r)) << seed << " " << json(r);
    }
    // The bound is drawn anew on each pass. At i = 0 it is at least 1, so one validation is
    // certain; at i = 5 it cannot exceed 5, so there are at most five.
    for (std::uint32_t i = 0; i < 1 + rng() % 5; ++i) ASSERT_TRUE(wb.set_validation(sheet, random_validation(rng, i * 4)));

    // The context is a default one because this workbook was not loaded from a file. A loaded
    // workbook hands back the context it came with, as the tests below do.
    auto bytes = write::write_with_context(wb, XlsxContext{});
    ASSERT_TRUE(bytes);
    auto back = read::read_with_context(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    // Any text at all from the reader counts as a failure here, since we wrote the file ourselves.
    // The empty check in the message guards front().
    EXPECT_TRUE(back->texts.empty()) << seed << ": " << (back->texts.empty() ? "" : back->texts.front());
    // The expected rules are taken from the workbook and not from the records drawn above, because
    // the model assigns the ids and may settle the order when a rule is added.
    const auto rules = wb.cf_rules(sheet);
    const auto read_rules = back->workbook.cf_rules(sheet);
    // An assertion and not an expectation, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(read_rules.size(), rules.size()) << seed;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      // Only the expected side goes through lossy. If the reader kept a value that the file form
      // cannot tell apart, the comparison would show it.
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
    // Sorting the JSON texts takes the order out of the comparison, yet a lost or doubled
    // validation still shows, since each text is counted.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << seed;
  }
}

// ---- the reference files ------------------------------------------------------------------

// Our reading of a file in the peer script's line form.
std::string our_lines(const Workbook& wb) {
  // Each rule and validation becomes one line, sheet by sheet with rules before validations. The
  // text is compared whole with the script's output, so spacing, field order and line ends have to
  // agree with openpyxl_rules.py.
  std::string out;
  auto ranges = [](std::span<const engine_formula::CellRect> rs) {
    std::vector<std::string> names;
    // A range of one cell is named "C4" and not "C4:C4".
    for (const auto& r : rs) names.push_back(r.r0 == r.r1 && r.c0 == r.c1 ? a1::cell_name(r.r0, r.c0)
                                                                      : a1::range_name(r.r0, r.c0, r.r1, r.c1));
    // The names are sorted as text, so B10:B12 comes before B2:B3. This hides the order in which a
    // record holds its ranges.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
    return joined;
  };
  // The table is indexed by the position of the kind in its variant. A kind added or moved in the
  // model has to be added or moved here, or the lines carry wrong names.
  static constexpr std::string_view kKinds[] = {
      "cellIs", "expression", "containsText", "notContainsText", "beginsWith", "endsWith",
      "containsBlanks", "notContainsBlanks", "containsErrors", "notContainsErrors", "top10",
      "aboveAverage", "timePeriod", "duplicateValues", "uniqueValues", "dataBar", "colorScale", "iconSet"};
  for (const auto& [id, name] : wb.sheets()) {
    for (const model_sheet::CfRule& r : wb.cf_rules(id)) {
      out += fmt::format("{} cf {} {} {}", name, r.priority, kKinds[r.kind.index()], ranges(r.ranges));
      if (const auto* c = std::get_if<mk::CellIs>(&r.kind)) out += fmt::format(" op={}", model_sheet::compare_op::name(c->op));
      // The requires-expression picks the kinds with a text member at compile time, so the four
      // text rules need no list of names. The cast gives std::visit the variant that CfKind is
      // built on.
      std::visit([&]<class K>(const K& k) {
        if constexpr (requires { k.text; } && !std::is_same_v<K, mk::DataBar>) out += " text=" + k.text;
      }, static_cast<const model_sheet::CfKind::variant&>(r.kind));
      out += "\n";
    }
    for (const model_sheet::DataValidation& v : wb.validations(id)) {
      // Indexed by variant position like kKinds; the first entry, "none", stands for the kind that
      // accepts any value.
      static constexpr std::string_view kTypes[] = {"none", "list", "whole", "decimal", "date", "time", "textLength", "custom"};
      out += fmt::format("{} dv {} {}", name, kTypes[v.kind.index()], ranges(v.ranges));
      std::visit([&]<class K>(const K& k) {
        namespace vk = model_sheet::validation_kind;
        if constexpr (vk::is_comparison<K>) {
          // The second operand is printed only when there is one, so "whole greaterThan 1" ends
          // after f1=1. A validation of the any kind matches none of these branches and ends after
          // its ranges.
          out += fmt::format(" op={} f1={}", model_sheet::compare_op::name(k.op), k.f1);
          if (k.f2) out += " f2=" + *k.f2;
        } else if constexpr (std::is_same_v<K, vk::List>) {
          if (const auto* lit = std::get_if<model_sheet::ListSource::Literal>(&k.source)) {
            std::string joined;
            for (std::size_t i = 0; i < lit->values.size(); ++i) joined += (i ? "," : "") + lit->values[i];
            // The items are joined again into the form the file holds: Yes and No become "Yes,No"
            // with its quotes, and a quote inside an item is doubled.
            out += " f1=" + cf::quote(joined);
          } else {
            // A source that is not literal has to be a formula; std::get would throw if the model
            // gained a third kind of source.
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
  // Missing reference files fail the test, while a missing Python only skips it, so the order of
  // these two checks matters.
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // Without the variable the path starts at the current directory, which then has to be the root
  // of the source tree.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const auto script = std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_rules.py";
  peer::TempDir dir;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto loaded = read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded) << loaded.error().text();
    // Notes on other features of the file are let through; the test fails on those that mention
    // conditional formatting.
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
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the script opens it. Binary mode keeps the zip bytes from being changed as line ends.
    std::ofstream(ours, std::ios::binary) << *saved;
    ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), ours.string(), our_facts.string()}, log, 120), 0)
        << corpus::bytes_of(log);
    // Here openpyxl is compared with itself, original against our save, so a loss in writing shows
    // even if our reader would miss it. The last check below does the same with our own reader.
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
  // Rows count from zero, so A1 to A10 hold 0 to 9.
  for (std::uint32_t r = 0; r < 10; ++r) ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{sheet, r, 0}, std::to_string(r)));
  // The four numbers are first row, first column, last row, last column, from zero: [0,0,9,0] is
  // A1:A10, and the [0,1,4,1] of the next rule is B1:B5.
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
  // D1 and D3 are the two ends of the list's range, E1 has the whole-number validation, and F1 has
  // none and serves as the counter-check.
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo_script().string(), "read", file.string(), out.string(), dir.path().string(),
                       "D1", "D3", "E1", "F1"},
                      log, 240),
            0)
      << corpus::bytes_of(log);
  // Entry type 0 is a condition (operator 2: greater), 2 a data bar.
  const std::string got = corpus::bytes_of(out);
  EXPECT_NE(got.find("Sheet1 cf A1:A10 type=0 op=2 f1=5\n"), std::string::npos) << got;
  // No line end is part of this search, so the operator and formula that LibreOffice gives a text
  // rule are left open. The searches above and below it that end in a line break pin the whole
  // line.
  EXPECT_NE(got.find("Sheet1 cf B1:B5 type=0"), std::string::npos) << got;
  EXPECT_NE(got.find("Sheet1 cf C1:C10 type=2\n"), std::string::npos) << got;
  // The script prints the break inside the prompt as a backslash and an n, which keeps each cell
  // on one line.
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
  // The checks below use indexes 0 and 1, so a wrong count has to stop the test here.
  ASSERT_EQ(rules.size(), 2u);
  const auto* bar = std::get_if<mk::DataBar>(&rules[0].kind);
  ASSERT_NE(bar, nullptr) << json(rules[0]);
  // The x14 form's lengths (0 and 100) replace the plain form's.
  EXPECT_EQ(bar->min_length, 0u);
  // A bar without lengths of its own is written with 10 and 90, so 0 and 100 cannot be mistaken
  // for the defaults.
  EXPECT_EQ(bar->max_length, 100u);
  EXPECT_TRUE(std::holds_alternative<mk::TimePeriod>(rules[1].kind)) << json(rules[1]);
  // Saved again, LibreOffice's file keeps both rules.
  auto saved = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(saved);
  auto again = read::read_with_context(*saved);
  ASSERT_TRUE(again);
  // Ids are compared as well, unlike in the random round trip: both lists come from the loader,
  // which numbers them from 1 in order.
  EXPECT_EQ(json(std::vector<model_sheet::CfRule>(rules.begin(), rules.end())),
            json(std::vector<model_sheet::CfRule>(again->workbook.cf_rules(again->workbook.sheets().front().first).begin(),
                                                  again->workbook.cf_rules(again->workbook.sheets().front().first).end())));
}

}  // namespace
}  // namespace fmt_xlsx

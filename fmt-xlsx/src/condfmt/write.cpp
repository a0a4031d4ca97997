// Writing a worksheet's conditional formats and validations: every rule in
// its own plain `conditionalFormatting` (kinds without a formula of their own
// get one made from the rule's top-left cell), the plain validations, and
// the extension entries holding the x14 data bars and the validations that
// name other sheets.
#include <algorithm>

#include <fmt/format.h>

#include "condfmt/condfmt.h"
#include "codec/json.h"
#include "engine_formula/parser/parser.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/formula.h"

namespace fmt_xlsx::condfmt {
namespace {

namespace mk = model_sheet::cf_kind;
using fmt_ooxml::xml::Attr;
using model_sheet::CfKind;
using model_sheet::CfValue;

// Writes one sheet's rules and validations in two passes over the same workbook. write_sheet_rules
// emits every rule and the validations that needs_x14 turns down; sheet_ext_xml emits the
// remaining validations and a second, fuller element for each data bar. The two elements of a data
// bar are joined by x14_id, made from the sheet and rule ids, so those ids must not change between
// the passes. Formulas are derived from the rule's kind and get their xlfn prefixes back just
// before output. XmlOut receives elements in call order, so the order of calls here is the order
// in the file.
constexpr std::string_view kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::string_view kXmNs = "http://schemas.microsoft.com/office/excel/2006/main";

// Indexed by rule.kind.index(), so the names must stand in the order of the alternatives of
// CfKind::variant.
constexpr std::string_view kKindNames[] = {
    "cellIs",         "expression",        "containsText",   "notContainsText", "beginsWith",
    "endsWith",       "containsBlanks",    "notContainsBlanks", "containsErrors", "notContainsErrors",
    "top10",          "aboveAverage",      "timePeriod",     "duplicateValues", "uniqueValues",
    "dataBar",        "colorScale",        "iconSet"};
// This catches a kind added without a name, but not two names in the wrong order.
static_assert(std::size(kKindNames) == std::variant_size_v<CfKind::variant>);

// The rule's top-left cell: the smallest first column and the smallest first
// row among its ranges, relative.
std::string top_left(std::span<const engine_formula::CellRect> ranges) {
  // Row and column are minimised separately, so the result may lie outside every range: B5:C6 with
  // D2:D3 gives B2.
  std::uint32_t row = 0xFFFFFFFFu, col = 0xFFFFFFFFu;
  for (const engine_formula::CellRect& r : ranges) {
    row = std::min(row, r.r0);
    col = std::min(col, r.c0);
  }
  // Without ranges the start values would still be in place, so fall back to row 0, column 0.
  if (ranges.empty()) row = col = 0;
  return a1::cell_name(row, col);
}

std::string period_formula(model_sheet::TimePeriod p, const std::string& c) {
  using P = model_sheet::TimePeriod;
  switch (p) {
    // FLOOR(...,1) drops the time of day, so a cell holding today at 15:00 still equals TODAY().
    case P::Yesterday: return fmt::format("FLOOR({0},1)=TODAY()-1", c);
    case P::Today: return fmt::format("FLOOR({0},1)=TODAY()", c);
    case P::Tomorrow: return fmt::format("FLOOR({0},1)=TODAY()+1", c);
    // Today counts as one of the seven days: the difference runs from 0 to 6, and the second test
    // keeps out future dates.
    case P::Last7Days: return fmt::format("AND(TODAY()-FLOOR({0},1)<=6,FLOOR({0},1)<=TODAY())", c);
    // WEEKDAY counts Sunday as 1. On a Wednesday it is 4, so differences of 4 to 10 days pass:
    // last Saturday back to the Sunday before it.
    case P::LastWeek:
      return fmt::format(
          "AND(TODAY()-ROUNDDOWN({0},0)>=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN({0},0)<(WEEKDAY(TODAY())+7))", c);
    // On a Wednesday this admits up to 3 days back, to Sunday, and up to 3 days ahead, to
    // Saturday.
    case P::ThisWeek:
      return fmt::format(
          "AND(TODAY()-ROUNDDOWN({0},0)<=WEEKDAY(TODAY())-1,ROUNDDOWN({0},0)-TODAY()<=7-WEEKDAY(TODAY()))", c);
    // On a Wednesday the distance must be above 3 and below 11, which is the coming Sunday up to
    // the Saturday after it.
    case P::NextWeek:
      return fmt::format(
          "AND(ROUNDDOWN({0},0)-TODAY()>(7-WEEKDAY(TODAY())),ROUNDDOWN({0},0)-TODAY()<(15-WEEKDAY(TODAY())))", c);
    // EDATE moves the year along with the month, so in January this matches December of the
    // previous year. Comparing the month alone would match every December.
    case P::LastMonth:
      return fmt::format("AND(MONTH({0})=MONTH(EDATE(TODAY(),0-1)),YEAR({0})=YEAR(EDATE(TODAY(),0-1)))", c);
    case P::ThisMonth: return fmt::format("AND(MONTH({0})=MONTH(TODAY()),YEAR({0})=YEAR(TODAY()))", c);
    case P::NextMonth:
      return fmt::format("AND(MONTH({0})=MONTH(EDATE(TODAY(),0+1)),YEAR({0})=YEAR(EDATE(TODAY(),0+1)))", c);
  }
  // Reaching this point is undefined behaviour, so a new period needs its own case above.
  std::unreachable();
}

// The formulas the rule is written with, in order.
std::vector<std::string> formulas_of(const model_sheet::CfRule& rule) {
  // The generated formulas name this cell relatively. The spreadsheet program shifts the reference
  // for each other cell of the rule, so it has to be the top-left one.
  const std::string cell = top_left(rule.ranges);
  return std::visit(
      [&]<class K>(const K& k) -> std::vector<std::string> {
        if constexpr (std::is_same_v<K, mk::CellIs>) {
          return k.formulas;
        } else if constexpr (std::is_same_v<K, mk::Expression>) {
          return {k.formula};
        } else if constexpr (std::is_same_v<K, mk::ContainsText>) {
          // SEARCH yields an error when the text is absent, so "contains" is the negated ISERROR
          // and "does not contain" is the plain one.
          return {fmt::format("NOT(ISERROR(SEARCH({},{})))", quote(k.text), cell)};
        } else if constexpr (std::is_same_v<K, mk::NotContainsText>) {
          return {fmt::format("ISERROR(SEARCH({},{}))", quote(k.text), cell)};
        } else if constexpr (std::is_same_v<K, mk::BeginsWith>) {
          // The quoted text is used twice, for the length and for the comparison: text ab at B2
          // gives LEFT(B2,LEN("ab"))="ab".
          return {fmt::format("LEFT({0},LEN({1}))={1}", cell, quote(k.text))};
        } else if constexpr (std::is_same_v<K, mk::EndsWith>) {
          return {fmt::format("RIGHT({0},LEN({1}))={1}", cell, quote(k.text))};
        } else if constexpr (std::is_same_v<K, mk::ContainsBlanks>) {
          return {fmt::format("LEN(TRIM({}))=0", cell)};
        } else if constexpr (std::is_same_v<K, mk::NotContainsBlanks>) {
          return {fmt::format("LEN(TRIM({}))>0", cell)};
        } else if constexpr (std::is_same_v<K, mk::ContainsErrors>) {
          return {fmt::format("ISERROR({})", cell)};
        } else if constexpr (std::is_same_v<K, mk::NotContainsErrors>) {
          return {fmt::format("NOT(ISERROR({}))", cell)};
        } else if constexpr (std::is_same_v<K, mk::TimePeriod>) {
          return {period_formula(k.period, cell)};
        } else {
          // Ranking, average, duplicate, unique and visual kinds carry no formula. write_rule
          // relies on the empty list to choose a cfRule without children for the kinds that are
          // not visual.
          return {};
        }
      },
      static_cast<const CfKind::variant&>(rule.kind));
}

bool is_visual(const CfKind& kind) {
  return std::holds_alternative<mk::DataBar>(kind) || std::holds_alternative<mk::ColorScale>(kind) ||
         std::holds_alternative<mk::IconSet>(kind);
}

// The names follow the order of the alternatives in CfValue. Plain output has no automatic bounds,
// so autoMin and autoMax fall back to min and max there; the x14 element keeps the real type.
std::string_view value_type(const CfValue& v, bool plain) {
  static constexpr std::string_view kNames[] = {"min", "max", "autoMin", "autoMax",
                                                "num", "percent", "percentile", "formula"};
  const std::size_t i = v.value.index();
  if (plain && i == 2) return "min";
  if (plain && i == 3) return "max";
  return kNames[i];
}

void cfvo_attrs_xml(XmlOut& out, const CfValue& v, std::span<const Attr> extra = {}) {
  std::vector<Attr> a{{"type", value_type(v, true)}};
  // Declared outside the if so that the text is still alive when the attribute list is written.
  std::string val;
  if (const std::string* text = v.text()) {
    val = xlfn::add_xlfn_prefixes(*text);
    a.push_back({"val", val});
  }
  // Extra attributes, such as gte for icon sets, follow type and val.
  a.insert(a.end(), extra.begin(), extra.end());
  out.empty("cfvo", a);
}

void x14_cfvo_xml(XmlOut& out, const CfValue& v) {
  const Attr type{"type", value_type(v, false)};
  // The x14 form carries the threshold in an xm:f child where the plain form uses a val attribute.
  // Thresholds without a text, such as min, get no child.
  if (const std::string* text = v.text()) {
    out.start("x14:cfvo", {type});
    out.text_el("xm:f", {}, xlfn::add_xlfn_prefixes(*text));
    out.end("x14:cfvo");
  } else {
    out.empty("x14:cfvo", {type});
  }
}

void visual_child(XmlOut& out, const CfKind& kind, engine_formula::SheetId sheet, std::uint32_t id) {
  if (const auto* bar = std::get_if<mk::DataBar>(&kind)) {
    std::vector<Attr> a;
    const std::string min = std::to_string(bar->min_length), max = std::to_string(bar->max_length);
    // 10 and 90 are the format's defaults and are left out here. sheet_ext_xml writes both lengths
    // whatever their values.
    if (bar->min_length != 10) a.push_back({"minLength", min});
    if (bar->max_length != 90) a.push_back({"maxLength", max});
    if (!bar->show_value) a.push_back({"showValue", "0"});
    out.start("dataBar", a);
    cfvo_attrs_xml(out, bar->min);
    cfvo_attrs_xml(out, bar->max);
    styles::color_el(out, "color", bar->color);
    out.end("dataBar");
    out.start("extLst");
    out.start("ext", {{"uri", "{B025F937-C7B1-47D3-B67F-A62EFF666E3E}"}, {"xmlns:x14", kX14Ns}});
    // This id must equal the one on the x14:cfRule that sheet_ext_xml writes, since it is the only
    // link between the two elements. Both come from x14_id with the same sheet and rule id.
    out.text_el("x14:id", {}, x14_id(sheet, id));
    out.end("ext");
    out.end("extLst");
  } else if (const auto* scale = std::get_if<mk::ColorScale>(&kind)) {
    out.start("colorScale");
    // The format wants all thresholds first and then all colours, paired by position, so both
    // loops must walk the points in the same order.
    for (const model_sheet::ColorPoint& p : scale->points) cfvo_attrs_xml(out, p.value);
    for (const model_sheet::ColorPoint& p : scale->points) styles::color_el(out, "color", p.color);
    out.end("colorScale");
  } else if (const auto* set = std::get_if<mk::IconSet>(&kind)) {
    std::vector<Attr> a{{"iconSet", model_sheet::icon_set::name(set->set)}};
    if (set->reverse) a.push_back({"reverse", "1"});
    if (!set->show_value) a.push_back({"showValue", "0"});
    out.start("iconSet", a);
    for (std::size_t i = 0; i < set->thresholds.size(); ++i) {
      // The greater list may be shorter than the thresholds; positions past its end count as not
      // set. A set flag writes gte="0", so a value equal to the threshold does not reach that
      // icon.
      const bool gte0 = i < set->greater.size() && set->greater[i];
      const Attr gte{"gte", "0"};
      cfvo_attrs_xml(out, set->thresholds[i], gte0 ? std::span(&gte, 1) : std::span<const Attr>{});
    }
    out.end("iconSet");
  }
}

// The JSON text stands in for the style as a map key, so two styles are the same entry exactly
// when they serialise alike.
std::string dxf_key(const model_sheet::DxfStyle& dxf) {
  auto text = codec::json::write(dxf);
  return text ? std::move(*text) : std::string();
}

void write_rule(XmlOut& out, const model_sheet::CfRule& rule, const DxfIndex& dxfs, engine_formula::SheetId sheet) {
  out.start("conditionalFormatting", {{"sqref", sqref_text(rule.ranges)}});
  std::vector<Attr> a{{"type", kKindNames[rule.kind.index()]}};
  std::string dxf_id;
  // Visual kinds draw themselves and take no dxfId. For other kinds a style that is not in the
  // index drops just the attribute; the rule is still written.
  if (rule.dxf && !is_visual(rule.kind)) {
    if (std::optional<std::size_t> hit = dxfs.find(*rule.dxf)) {
      dxf_id = std::to_string(*hit);
      a.push_back({"dxfId", dxf_id});
    }
  }
  // A priority of 0 is raised to 1, the lowest number written.
  const std::string priority = std::to_string(std::max<std::uint32_t>(rule.priority, 1));
  a.push_back({"priority", priority});
  if (rule.stop_if_true) a.push_back({"stopIfTrue", "1"});
  // The kind's own attributes; their texts live as long as `a`.
  std::string own;
  // Each branch adds just what its kind needs; kinds without a branch add nothing.
  std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, mk::CellIs>) {
          a.push_back({"operator", model_sheet::compare_op::name(k.op)});
        } else if constexpr (std::is_same_v<K, mk::ContainsText>) {
          a.push_back({"operator", "containsText"});
          a.push_back({"text", k.text});
        } else if constexpr (std::is_same_v<K, mk::NotContainsText>) {
          // The operator is notContains although the rule type is notContainsText, so the type
          // name cannot be reused here.
          a.push_back({"operator", "notContains"});
          a.push_back({"text", k.text});
        } else if constexpr (std::is_same_v<K, mk::BeginsWith>) {
          a.push_back({"operator", "beginsWith"});
          a.push_back({"text", k.text});
        } else if constexpr (std::is_same_v<K, mk::EndsWith>) {
          a.push_back({"operator", "endsWith"});
          a.push_back({"text", k.text});
        } else if constexpr (std::is_same_v<K, mk::Top10>) {
          if (k.percent) a.push_back({"percent", "1"});
          if (k.bottom) a.push_back({"bottom", "1"});
          own = std::to_string(k.rank);
          a.push_back({"rank", own});
        } else if constexpr (std::is_same_v<K, mk::AboveAverage>) {
          // Above is the default, so only "below" is spelled out. A rule for values at or below
          // the average gets aboveAverage="0" and equalAverage="1".
          if (!k.above) a.push_back({"aboveAverage", "0"});
          if (k.equal) a.push_back({"equalAverage", "1"});
          if (k.std_dev) {
            own = std::to_string(*k.std_dev);
            a.push_back({"stdDev", own});
          }
        } else if constexpr (std::is_same_v<K, mk::TimePeriod>) {
          a.push_back({"timePeriod", model_sheet::time_period::name(k.period)});
        }
      },
      static_cast<const CfKind::variant&>(rule.kind));
  const std::vector<std::string> formulas = formulas_of(rule);
  // Visual kinds also have no formulas, but they need the open element for the children that
  // visual_child adds. For formula kinds visual_child writes nothing.
  if (!is_visual(rule.kind) && formulas.empty()) {
    out.empty("cfRule", a);
  } else {
    out.start("cfRule", a);
    for (const std::string& f : formulas) out.text_el("formula", {}, xlfn::add_xlfn_prefixes(f));
    visual_child(out, rule.kind, sheet, rule.id);
    out.end("cfRule");
  }
  out.end("conditionalFormatting");
}

struct ValidationFormulas {
  std::optional<std::string> f1, f2;
};

// Gives the validation's one or two formulas ready for output, prefixes included. Both stay empty
// for a kind that matches none of the branches.
ValidationFormulas formulas_of(const model_sheet::DataValidation& v) {
  namespace vk = model_sheet::validation_kind;
  ValidationFormulas out;
  std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, vk::List>) {
          if (const auto* lit = std::get_if<model_sheet::ListSource::Literal>(&k.source)) {
            std::string joined;
            // Literal choices become one quoted, comma-separated string: Yes and No give "Yes,No",
            // quotes included. A formula source is passed on unquoted.
            for (std::size_t i = 0; i < lit->values.size(); ++i) {
              if (i) joined += ',';
              joined += lit->values[i];
            }
            out.f1 = quote(joined);
          } else {
            out.f1 = std::get<model_sheet::ListSource::Formula>(k.source).formula;
          }
        } else if constexpr (vk::is_comparison<K>) {
          out.f1 = k.f1;
          out.f2 = k.f2;
        } else if constexpr (std::is_same_v<K, vk::Custom>) {
          out.f1 = k.formula;
        }
      },
      static_cast<const model_sheet::ValidationKind::variant&>(v.kind));
  // Prefixes are added here once for both output forms, so validation_xml must not add them again.
  if (out.f1) out.f1 = xlfn::add_xlfn_prefixes(*out.f1);
  if (out.f2) out.f2 = xlfn::add_xlfn_prefixes(*out.f2);
  return out;
}

std::string_view validation_type(const model_sheet::ValidationKind& kind) {
  // The order follows the alternatives of ValidationKind. The first has no name, which makes
  // validation_xml leave out the type attribute.
  static constexpr std::string_view kNames[] = {"", "list", "whole", "decimal", "date", "time", "textLength", "custom"};
  return kNames[kind.index()];
}

std::optional<model_sheet::CompareOp> operator_of(const model_sheet::ValidationKind& kind) {
  return std::visit(
      []<class K>(const K& k) -> std::optional<model_sheet::CompareOp> {
        // Kinds that compare nothing give nullopt, and so get no operator attribute.
        if constexpr (model_sheet::validation_kind::is_comparison<K>) return k.op;
        return std::nullopt;
      },
      static_cast<const model_sheet::ValidationKind::variant&>(kind));
}

bool same_name_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only A to Z are folded. Sheet names that differ in the case of other letters count as
           // different, which needs_x14 then treats as another sheet.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool has_data_bar(std::span<const model_sheet::CfRule> rules) {
  return std::any_of(rules.begin(), rules.end(),
                     [](const model_sheet::CfRule& r) { return std::holds_alternative<mk::DataBar>(r.kind); });
}

}  // namespace

DxfIndex::DxfIndex(std::span<const model_sheet::DxfStyle> dxfs) {
  places_.reserve(dxfs.size());
  // Places are positions in the given list, and the first of several equal styles wins: for A, B,
  // A the index holds A at 0 and B at 1.
  for (std::size_t i = 0; i < dxfs.size(); ++i) add(dxfs[i], i);
}

std::optional<std::size_t> DxfIndex::find(const model_sheet::DxfStyle& dxf) const {
  auto hit = places_.find(dxf_key(dxf));
  if (hit == places_.end()) return std::nullopt;
  return hit->second;
}

bool DxfIndex::add(const model_sheet::DxfStyle& dxf, std::size_t place) {
  // emplace leaves an existing entry alone, so a repeated style keeps its earlier place and the
  // result is false.
  return places_.emplace(dxf_key(dxf), place).second;
}

void validation_xml(XmlOut& out, const model_sheet::DataValidation& v, bool x14) {
  const ValidationFormulas f = formulas_of(v);
  std::vector<Attr> a;
  if (const std::string_view type = validation_type(v.kind); !type.empty()) a.push_back({"type", type});
  // Only these two styles are spelled out; otherwise the attribute is left out and the format's
  // default, stop, applies.
  if (v.error_style == model_sheet::ErrorStyle::Warning) a.push_back({"errorStyle", "warning"});
  if (v.error_style == model_sheet::ErrorStyle::Information) a.push_back({"errorStyle", "information"});
  // Between is the format's default operator and is left out.
  if (std::optional<model_sheet::CompareOp> op = operator_of(v.kind); op && *op != model_sheet::CompareOp::Between)
    a.push_back({"operator", model_sheet::compare_op::name(*op)});
  if (v.allow_blank) a.push_back({"allowBlank", "1"});
  // The attribute means the opposite of its name: showDropDown="1" hides the arrow in the cell.
  // That is why it is written when show_dropdown is false.
  if (!v.show_dropdown) a.push_back({"showDropDown", "1"});
  if (v.show_input) a.push_back({"showInputMessage", "1"});
  if (v.show_error) a.push_back({"showErrorMessage", "1"});
  if (v.error_title) a.push_back({"errorTitle", *v.error_title});
  if (v.error_message) a.push_back({"error", *v.error_message});
  if (v.input_title) a.push_back({"promptTitle", *v.input_title});
  if (v.input_message) a.push_back({"prompt", *v.input_message});
  // Built once for both forms: the plain form carries it as the sqref attribute, the x14 form as a
  // closing xm:sqref element.
  const std::string ranges = sqref_text(v.ranges);
  if (!x14) {
    a.push_back({"sqref", ranges});
    // Without a first formula the element has no children, and a second formula alone would not be
    // written.
    if (!f.f1) {
      out.empty("dataValidation", a);
      return;
    }
    out.start("dataValidation", a);
    out.text_el("formula1", {}, *f.f1);
    if (f.f2) out.text_el("formula2", {}, *f.f2);
    out.end("dataValidation");
    return;
  }
  out.start("x14:dataValidation", a);
  // The x14 form wraps each formula in its own element with an xm:f inside, and a missing formula
  // leaves no element behind.
  auto formula = [&](std::string_view name, const std::optional<std::string>& text) {
    if (!text) return;
    out.start(name);
    out.text_el("xm:f", {}, *text);
    out.end(name);
  };
  formula("x14:formula1", f.f1);
  formula("x14:formula2", f.f2);
  out.text_el("xm:sqref", {}, ranges);
  out.end("x14:dataValidation");
}

bool needs_x14(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
               const model_sheet::DataValidation& v) {
  const std::string own(workbook.engine.sheet_name(sheet).value_or(""));
  for (const std::string& text : v.formulas()) {
    // The parser is given the text with a leading "=". A text it cannot parse counts as naming no
    // other sheet, so it does not by itself move the validation to the extension.
    auto tree = engine_formula::parser::parse("=" + text);
    if (!tree) continue;
    for (const engine_formula::Reference* r : tree->references()) {
      if (r->sheet && !same_name_ascii(*r->sheet, own)) return true;
      // A reference over a span of sheets has a second name: Sheet1:Sheet3!A1 read from Sheet1 is
      // caught here, as its first name matches.
      if (r->sheet_end && !same_name_ascii(*r->sheet_end, own)) return true;
    }
  }
  return false;
}

void write_sheet_rules(XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                       std::span<const model_sheet::DxfStyle> dxfs) {
  // Conditional formats come before data validations because the worksheet schema fixes that
  // order. The style index is built only if there are rules to look up.
  std::span<const model_sheet::CfRule> rules = workbook.cf_rules(sheet);
  if (!rules.empty()) {
    const DxfIndex index(dxfs);
    for (const model_sheet::CfRule& rule : rules) write_rule(out, rule, index, sheet);
  }
  // Collected first because the count attribute has to be written before the elements.
  // sheet_ext_xml applies the same needs_x14 test the other way round, so each validation belongs
  // to exactly one of the two places.
  std::vector<const model_sheet::DataValidation*> plain;
  for (const model_sheet::DataValidation& v : workbook.validations(sheet))
    if (!needs_x14(workbook, sheet, v)) plain.push_back(&v);
  if (plain.empty()) return;
  out.start("dataValidations", {{"count", std::to_string(plain.size())}});
  for (const model_sheet::DataValidation* v : plain) validation_xml(out, *v, false);
  out.end("dataValidations");
}

// Looks at the workbook only. Kept extensions, which also make sheet_ext_xml write entries, are
// not considered, so a caller holding some has to check them itself.
bool has_ext(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet) {
  if (has_data_bar(workbook.cf_rules(sheet))) return true;
  for (const model_sheet::DataValidation& v : workbook.validations(sheet))
    if (needs_x14(workbook, sheet, v)) return true;
  return false;
}

void sheet_ext_xml(XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                   const KeptExtensions* kept) {
  std::span<const model_sheet::CfRule> rules = workbook.cf_rules(sheet);
  // A null kept pointer is allowed and acts like two empty lists.
  const std::span<const std::string> kept_formats = kept ? std::span(kept->formats) : std::span<const std::string>();
  const std::span<const std::string> kept_checks =
      kept ? std::span(kept->validations) : std::span<const std::string>();
  // Kept elements alone are enough to open this entry, even when the sheet has no data bar.
  if (has_data_bar(rules) || !kept_formats.empty()) {
    const core_model::Color red = core_model::Color::rgb(0xFF, 0, 0), black = core_model::Color::rgb(0, 0, 0);
    out.start("ext", {{"uri", "{78C0D931-6437-407d-A8EE-F0AAD7539E65}"}, {"xmlns:x14", kX14Ns}});
    // The kept elements as read may leave "xm" to their ancestors.
    out.start("x14:conditionalFormattings", {{"xmlns:xm", kXmNs}});
    for (const model_sheet::CfRule& rule : rules) {
      const auto* bar = std::get_if<mk::DataBar>(&rule.kind);
      // Other kinds are written completely by write_rule and need no x14 element.
      if (!bar) continue;
      out.start("x14:conditionalFormatting", {{"xmlns:xm", kXmNs}});
      out.start("x14:cfRule", {{"type", "dataBar"}, {"id", x14_id(sheet, rule.id)}});
      const std::string min = std::to_string(bar->min_length), max = std::to_string(bar->max_length);
      std::vector<Attr> a{{"minLength", min}, {"maxLength", max}};
      if (!bar->gradient) a.push_back({"gradient", "0"});
      if (bar->border) a.push_back({"border", "1"});
      // The negative colour has three cases: unset writes a red fill element, equal to the bar
      // colour writes just the flag, and any other colour writes its own element.
      const bool same_negative = bar->negative_color && *bar->negative_color == bar->color;
      if (same_negative) a.push_back({"negativeBarColorSameAsPositive", "1"});
      // By default the negative border follows the positive one, so a separate colour needs this
      // flag turned off as well as the element below.
      if (bar->negative_border) a.push_back({"negativeBarBorderColorSameAsPositive", "0"});
      // Any other axis value leaves the attribute out, and so does a direction that is neither of
      // the two below.
      if (bar->axis == model_sheet::DataBarAxis::Midpoint) a.push_back({"axisPosition", "middle"});
      if (bar->axis == model_sheet::DataBarAxis::None) a.push_back({"axisPosition", "none"});
      if (bar->direction == model_sheet::DataBarDirection::LeftToRight) a.push_back({"direction", "leftToRight"});
      if (bar->direction == model_sheet::DataBarDirection::RightToLeft) a.push_back({"direction", "rightToLeft"});
      out.start("x14:dataBar", a);
      x14_cfvo_xml(out, bar->min);
      x14_cfvo_xml(out, bar->max);
      // The schema fixes the order of the children: two thresholds, border, negative fill,
      // negative border, axis. Moving one of these calls makes the element invalid.
      if (bar->border) styles::color_el(out, "x14:borderColor", *bar->border);
      if (!bar->negative_color)
        styles::color_el(out, "x14:negativeFillColor", red);
      else if (!same_negative)
        styles::color_el(out, "x14:negativeFillColor", *bar->negative_color);
      if (bar->negative_border) styles::color_el(out, "x14:negativeBorderColor", *bar->negative_border);
      // The axis colour is written in every case, black when none is set.
      styles::color_el(out, "x14:axisColor", bar->axis_color.value_or(black));
      out.end("x14:dataBar");
      out.end("x14:cfRule");
      out.text_el("xm:sqref", {}, sqref_text(rule.ranges));
      out.end("x14:conditionalFormatting");
    }
    // Kept elements go out unchanged after the new ones, inside the same parent.
    for (const std::string& raw : kept_formats) out.raw(raw);
    out.end("x14:conditionalFormattings");
    out.end("ext");
  }
  std::vector<const model_sheet::DataValidation*> x14;
  for (const model_sheet::DataValidation& v : workbook.validations(sheet))
    if (needs_x14(workbook, sheet, v)) x14.push_back(&v);
  // By now the format entry may already be written; this return skips only the validation entry.
  if (x14.empty() && kept_checks.empty()) return;
  out.start("ext", {{"uri", "{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}"}, {"xmlns:x14", kX14Ns}});
  // The count covers both sources, with each kept string taken as one validation: two new and one
  // kept give 3.
  out.start("x14:dataValidations",
            {{"count", std::to_string(x14.size() + kept_checks.size())}, {"xmlns:xm", kXmNs}});
  for (const model_sheet::DataValidation* v : x14) validation_xml(out, *v, true);
  for (const std::string& raw : kept_checks) out.raw(raw);
  out.end("x14:dataValidations");
  out.end("ext");
}

}  // namespace fmt_xlsx::condfmt

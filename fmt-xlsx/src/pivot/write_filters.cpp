// The "filters" element of a pivot table part: the label, date, value and
// top filters of its row and column fields, each a one-column AutoFilter
// with custom conditions or a top-10 rule.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_xlsx/xml.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace mp = model_sheet::pivot;
using fmt_ooxml::xml::Attr;

namespace {

// One condition: an operator (empty: equality) and the value text.
struct Condition {
  // A view, not a copy: the rule functions below fill it from string literals. The value beside it
  // is an owned string because patterns such as v + "*" are built on the spot.
  std::string_view op;
  std::string value;
};

// What one filter becomes in the file: its type name and its conditions. With "both" set a value
// must meet the two conditions together; left false, meeting either one is enough.
struct Rule {
  std::string_view type;
  std::vector<Condition> conditions;
  bool both = false;
};

// Text matching has no operators of its own here, so it is expressed as equality or inequality
// against a wildcard pattern. For the value "ab", BeginsWith gives equality with "ab*", and
// NotContains gives notEqual with "*ab*".
Rule label_rule(const mp::PivotFilter::Label& f) {
  const std::string& v = f.value;
  switch (f.op) {
    case mp::LabelOp::Equal: return {"captionEqual", {{"", v}}};
    case mp::LabelOp::NotEqual: return {"captionNotEqual", {{"notEqual", v}}};
    case mp::LabelOp::BeginsWith: return {"captionBeginsWith", {{"", v + "*"}}};
    case mp::LabelOp::NotBeginsWith: return {"captionNotBeginsWith", {{"notEqual", v + "*"}}};
    case mp::LabelOp::EndsWith: return {"captionEndsWith", {{"", "*" + v}}};
    case mp::LabelOp::NotEndsWith: return {"captionNotEndsWith", {{"notEqual", "*" + v}}};
    case mp::LabelOp::Contains: return {"captionContains", {{"", "*" + v + "*"}}};
    case mp::LabelOp::NotContains: return {"captionNotContains", {{"notEqual", "*" + v + "*"}}};
    case mp::LabelOp::Greater: return {"captionGreaterThan", {{"greaterThan", v}}};
    case mp::LabelOp::GreaterOrEqual: return {"captionGreaterThanOrEqual", {{"greaterThanOrEqual", v}}};
    case mp::LabelOp::Less: return {"captionLessThan", {{"lessThan", v}}};
    case mp::LabelOp::LessOrEqual: return {"captionLessThanOrEqual", {{"lessThanOrEqual", v}}};
    case mp::LabelOp::Between:
      // Both ends belong to the range, and the trailing true makes the two conditions hold
      // together.
      return {"captionBetween", {{"greaterThanOrEqual", v}, {"lessThanOrEqual", f.value2}}, true};
    // The exact opposite of Between: strict comparisons, joined by "or" since no value can be
    // below the first bound and above the second.
    case mp::LabelOp::NotBetween: return {"captionNotBetween", {{"lessThan", v}, {"greaterThan", f.value2}}};
  }
  // Reached only when the operator is none of the enumerators above; it is then written as
  // equality.
  return {"captionEqual", {{"", v}}};
}

// Dates are held as numbers and written as number text. The second bound is formatted for every
// operator but used only by the two range cases.
Rule date_rule(const mp::PivotFilter::Date& f) {
  const std::string v = xml::fmt_num(f.value), v2 = xml::fmt_num(f.value2);
  switch (f.op) {
    case mp::DateOp::Equal: return {"dateEqual", {{"", v}}};
    case mp::DateOp::NotEqual: return {"dateNotEqual", {{"notEqual", v}}};
    case mp::DateOp::Before: return {"dateOlderThan", {{"lessThan", v}}};
    case mp::DateOp::After: return {"dateNewerThan", {{"greaterThan", v}}};
    case mp::DateOp::Between: return {"dateBetween", {{"greaterThanOrEqual", v}, {"lessThanOrEqual", v2}}, true};
    case mp::DateOp::NotBetween: return {"dateNotBetween", {{"lessThan", v}, {"greaterThan", v2}}};
  }
  return {"dateEqual", {{"", v}}};
}

// Covers only the comparison. The value field being compared, f.data, is written by filters_xml as
// iMeasureFld.
Rule value_rule(const mp::PivotFilter::Value& f) {
  const std::string v = xml::fmt_num(f.value), v2 = xml::fmt_num(f.value2);
  switch (f.op) {
    case mp::ValueOp::Equal: return {"valueEqual", {{"", v}}};
    case mp::ValueOp::NotEqual: return {"valueNotEqual", {{"notEqual", v}}};
    case mp::ValueOp::Greater: return {"valueGreaterThan", {{"greaterThan", v}}};
    case mp::ValueOp::GreaterOrEqual: return {"valueGreaterThanOrEqual", {{"greaterThanOrEqual", v}}};
    case mp::ValueOp::Less: return {"valueLessThan", {{"lessThan", v}}};
    case mp::ValueOp::LessOrEqual: return {"valueLessThanOrEqual", {{"lessThanOrEqual", v}}};
    case mp::ValueOp::Between: return {"valueBetween", {{"greaterThanOrEqual", v}, {"lessThanOrEqual", v2}}, true};
    // With bounds 10 and 20 this keeps 9 and 21 and drops 10, 20 and all between them.
    case mp::ValueOp::NotBetween: return {"valueNotBetween", {{"lessThan", v}, {"greaterThan", v2}}};
  }
  return {"valueEqual", {{"", v}}};
}

// The "and" attribute is written only when both conditions must hold; without it a reader combines
// the conditions with "or".
void custom_filters(XmlOut& out, bool both, const std::vector<Condition>& conditions) {
  if (both) {
    out.start("customFilters", {{"and", "1"}});
  } else {
    out.start("customFilters");
  }
  for (const Condition& c : conditions) {
    // Equality is the format's default operator, so the attribute is left out.
    if (c.op.empty()) {
      out.empty("customFilter", {{"val", c.value}});
    } else {
      out.empty("customFilter", {{"operator", c.op}, {"val", c.value}});
    }
  }
  out.end("customFilters");
}

}  // namespace

// Gathers the filters first, because the count has to be written before the first of them. Row
// fields come before column fields, and that order also decides the ids.
void filters_xml(XmlOut& out, const PivotTable& table) {
  // The pointers refer to filters inside the table, which must stay unchanged until the loop below
  // ends.
  std::vector<std::pair<std::uint32_t, const mp::PivotFilter*>> pairs;
  for (const mp::AxisField& a : table.rows) {
    if (a.filter) pairs.emplace_back(a.field, &*a.filter);
  }
  for (const mp::AxisField& a : table.cols) {
    if (a.filter) pairs.emplace_back(a.field, &*a.filter);
  }
  // With no filters the whole element is left out rather than written with a count of 0.
  if (pairs.empty()) return;
  const std::string count = std::to_string(pairs.size());
  out.start("filters", {{"count", count}});
  std::uint32_t k = 0;
  for (const auto& [field, filter] : pairs) {
    // Ids start at 1 and run on across rows and columns.
    const std::string fld = std::to_string(field), id = std::to_string(++k);
    std::string measure;
    std::vector<Attr> attrs{{"fld", fld}};
    const auto* label = std::get_if<mp::PivotFilter::Label>(filter);
    const auto* top = std::get_if<mp::PivotFilter::Top>(filter);
    // A top filter fills in only the type. Its conditions stay empty, since a top10 element is
    // written in place of customFilters.
    Rule rule;
    if (label) {
      rule = label_rule(*label);
    } else if (const auto* d = std::get_if<mp::PivotFilter::Date>(filter)) {
      rule = date_rule(*d);
    } else if (const auto* v = std::get_if<mp::PivotFilter::Value>(filter)) {
      rule = value_rule(*v);
      measure = std::to_string(v->data);
      attrs.push_back({"iMeasureFld", measure});
    } else if (top) {
      rule.type = top->by == mp::TopBy::Percent ? "percent" : top->by == mp::TopBy::Sum ? "sum" : "count";
      measure = std::to_string(top->data);
      attrs.push_back({"iMeasureFld", measure});
    }
    attrs.push_back({"type", rule.type});
    attrs.push_back({"evalOrder", "-1"});
    attrs.push_back({"id", id});
    if (label) {
      // The plain text goes here without wildcards; the pattern form appears only in the
      // customFilter below.
      attrs.push_back({"stringValue1", label->value});
      if (!label->value2.empty()) attrs.push_back({"stringValue2", label->value2});
    }
    out.start("filter", attrs);
    // The range and column are the same for every filter; the pivot field it acts on is named by
    // "fld" above.
    out.start("autoFilter", {{"ref", "A1"}});
    out.start("filterColumn", {{"colId", "0"}});
    if (top) {
      const std::string val = xml::fmt_num(top->count);
      std::vector<Attr> t;
      // Only the departures from the defaults are written: a bottom 10 percent filter gives
      // top="0", percent="1", val="10" and filterVal="10", while a top 10 by count gives just the
      // last two.
      if (top->bottom) t.push_back({"top", "0"});
      if (top->by == mp::TopBy::Percent) t.push_back({"percent", "1"});
      t.push_back({"val", val});
      t.push_back({"filterVal", val});
      out.empty("top10", t);
    } else {
      custom_filters(out, rule.both, rule.conditions);
    }
    out.end("filterColumn");
    out.end("autoFilter");
    out.end("filter");
  }
  out.end("filters");
}

}  // namespace fmt_xlsx::pivot

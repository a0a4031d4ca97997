// Reading a worksheet's conditional formats and validations: the plain
// rule elements, the x14 data bars and validations of the extension list.
// Nothing here ends a load: what cannot be represented is dropped with a
// warning. Each element is handed over on its own, so a sheet's rules are
// never all held as one element tree.
#include <algorithm>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "codec/xml.h"
#include "condfmt/condfmt.h"
#include "fmt_ooxml/error.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::condfmt {
namespace {

namespace mk = model_sheet::cf_kind;
using model_sheet::CfKind;
using model_sheet::CfValue;

// The text as a quoted literal, as error texts show it.
std::string literal(std::string_view text) { return fmt_ooxml::error::debug_quoted(text); }

// The pointers lead into `el`, so they hold only while that tree lives. Direct children only, in
// document order, which the threshold and colour readers rely on for pairing by position.
std::vector<const El*> children(const El& el, std::string_view name) {
  std::vector<const El*> out;
  for (const El* c : el.elements())
    if (c->name == name) out.push_back(c);
  return out;
}

using KindOrError = std::variant<CfKind, std::string>;

// Like every kind reader here, it answers with the kind or with the text of why not; `formatting`
// turns that text into a dropped-rule warning, so one bad part costs the whole rule.
KindOrError data_bar(const El& rule) {
  const El* bar = rule.child("dataBar");
  if (!bar) return std::string("dataBar rule without <dataBar>");
  std::vector<CfValue> points;
  for (const El* c : children(*bar, "cfvo")) {
    std::optional<CfValue> v = cfvo(*c);
    if (!v) return std::string("data bar thresholds");
    points.push_back(std::move(*v));
  }
  // The two thresholds are told apart by position alone: the first is the minimum, the second the
  // maximum. Any other count refuses the rule.
  if (points.size() != 2) return std::string("data bar thresholds");
  std::vector<const El*> colors = children(*bar, "color");
  // Only the first colour counts; further ones are ignored. A bar without a readable one is
  // refused, since the plain form has nothing to fall back on.
  std::optional<core_model::Color> color = colors.empty() ? std::nullopt : styles::color_of_dom(*colors.front());
  if (!color) return std::string("data bar without colour");
  mk::DataBar out;
  out.color = *color;
  out.min = std::move(points[0]);
  out.max = std::move(points[1]);
  out.show_value = flag(*bar, "showValue").value_or(true);
  // An unreadable length counts as absent and takes its default, 10 here and 90 below.
  out.min_length = std::min<std::uint32_t>(num(*bar, "minLength").value_or(10), 100);
  // The maximum is first raised to the minimum, then capped, so min_length <= max_length <= 100
  // holds. With minLength 95 and no maxLength, 90 is raised to 95; with minLength 250 both end at
  // 100.
  out.max_length = std::min<std::uint32_t>(std::max(num(*bar, "maxLength").value_or(90), out.min_length), 100);
  return CfKind{std::move(out)};
}

// Thresholds and colours stand in the file as two separate runs of children; the first threshold
// belongs to the first colour, and so on.
KindOrError color_scale(const El& rule) {
  const El* scale = rule.child("colorScale");
  if (!scale) return std::string("colorScale rule without <colorScale>");
  std::vector<CfValue> values;
  for (const El* c : children(*scale, "cfvo")) {
    std::optional<CfValue> v = cfvo(*c);
    if (!v) return std::string("colour scale thresholds");
    values.push_back(std::move(*v));
  }
  std::vector<const El*> colors = children(*scale, "color");
  // Checked before the loop, which indexes `colors` by the threshold's place.
  if (colors.size() != values.size()) return std::string("colour scale with mismatched thresholds and colours");
  mk::ColorScale out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::optional<core_model::Color> color = styles::color_of_dom(*colors[i]);
    if (!color) return std::string("colour scale colour");
    out.points.push_back(model_sheet::ColorPoint{std::move(values[i]), *color});
  }
  return CfKind{std::move(out)};
}

KindOrError icon_set(const El& rule) {
  const El* set = rule.child("iconSet");
  if (!set) return std::string("iconSet rule without <iconSet>");
  mk::IconSet out;
  // An absent attribute means the three traffic lights; a name that is present but unknown refuses
  // the rule.
  const std::string_view name = set->attr("iconSet").value_or("3TrafficLights1");
  std::optional<model_sheet::IconSetKind> kind = model_sheet::icon_set::from_name(name);
  if (!kind) return fmt::format("icon set {}", name);
  out.set = *kind;
  std::vector<const El*> points = children(*set, "cfvo");
  bool any = false;
  for (const El* c : points) {
    // Only an explicit false makes the threshold strict; an absent or unreadable `gte` leaves it
    // inclusive.
    const bool greater = flag(*c, "gte") == std::optional<bool>(false);
    any = any || greater;
    out.greater.push_back(greater);
  }
  // The list is either empty, when no threshold is strict, or holds one flag per threshold. Three
  // thresholds with gte="0" on the second give {false, true, false}; without it the list is
  // cleared.
  if (!any) out.greater.clear();
  for (const El* c : points) {
    std::optional<CfValue> v = cfvo(*c);
    if (!v) return std::string("icon set thresholds");
    out.thresholds.push_back(std::move(*v));
  }
  out.reverse = flag(*set, "reverse").value_or(false);
  out.show_value = flag(*set, "showValue").value_or(true);
  return CfKind{std::move(out)};
}

// Shared by the four kinds that hold nothing but a text. An empty `text` attribute is accepted;
// only an absent one refuses the rule.
template <class K>
KindOrError text_kind(const El& rule, std::string_view type) {
  std::optional<std::string_view> text = rule.attr("text");
  if (!text) return fmt::format("{} rule without text", type);
  return CfKind{K{std::string(*text)}};
}

// Picks the kind by the `type` attribute. The formulas are collected up front but used by cellIs
// and expression only; the text, blank and error kinds ignore any formula written beside them.
KindOrError kind_of(const El& rule) {
  const std::string_view type = rule.attr("type").value_or("");
  std::vector<std::string> formulas;
  for (const El* f : children(rule, "formula")) formulas.push_back(formula_text(*f));
  if (type == "cellIs") {
    std::optional<model_sheet::CompareOp> op;
    if (std::optional<std::string_view> name = rule.attr("operator")) op = model_sheet::compare_op::from_name(*name);
    if (!op) return std::string("cellIs rule with an unknown operator");
    // All formulas are passed on without counting them against the operator.
    return CfKind{mk::CellIs{*op, std::move(formulas)}};
  }
  if (type == "expression") {
    // Only the first formula is used, so an empty list has to be refused before `front`.
    if (formulas.empty()) return std::string("expression without formula");
    return CfKind{mk::Expression{std::move(formulas.front())}};
  }
  if (type == "containsText") return text_kind<mk::ContainsText>(rule, type);
  if (type == "notContainsText") return text_kind<mk::NotContainsText>(rule, type);
  if (type == "beginsWith") return text_kind<mk::BeginsWith>(rule, type);
  if (type == "endsWith") return text_kind<mk::EndsWith>(rule, type);
  if (type == "containsBlanks") return CfKind{mk::ContainsBlanks{}};
  if (type == "notContainsBlanks") return CfKind{mk::NotContainsBlanks{}};
  if (type == "containsErrors") return CfKind{mk::ContainsErrors{}};
  if (type == "notContainsErrors") return CfKind{mk::NotContainsErrors{}};
  if (type == "duplicateValues") return CfKind{mk::DuplicateValues{}};
  if (type == "uniqueValues") return CfKind{mk::UniqueValues{}};
  if (type == "top10")
    return CfKind{mk::Top10{num(rule, "rank").value_or(10), flag(rule, "percent").value_or(false),
                            flag(rule, "bottom").value_or(false)}};
  if (type == "aboveAverage") {
    mk::AboveAverage k;
    k.above = flag(rule, "aboveAverage").value_or(true);
    k.equal = flag(rule, "equalAverage").value_or(false);
    // A stdDev of 0 is treated like an absent one and leaves the field at its default.
    if (std::optional<std::uint32_t> sd = num(rule, "stdDev"); sd && *sd != 0) k.std_dev = *sd;
    return CfKind{k};
  }
  if (type == "timePeriod") {
    const std::string_view name = rule.attr("timePeriod").value_or("");
    std::optional<model_sheet::TimePeriod> period = model_sheet::time_period::from_name(name);
    if (!period) return fmt::format("time period {}", literal(name));
    return CfKind{mk::TimePeriod{*period}};
  }
  if (type == "dataBar") return data_bar(rule);
  if (type == "colorScale") return color_scale(rule);
  if (type == "iconSet") return icon_set(rule);
  // An unknown type and a missing one, which reads as "", both end here and are dropped with the
  // type quoted in the warning.
  return fmt::format("rule type {}", literal(type));
}

// The rule's own x14 id: the first child of its extLst that holds a
// non-empty `id`.
std::optional<std::string> rule_x14_id(const El& rule) {
  // This id is the link between a plain data bar and its x14 counterpart: `finish` looks up the
  // `id` attribute of the extension's rule among these.
  const El* ext = rule.child("extLst");
  if (!ext) return std::nullopt;
  for (const El* e : ext->elements()) {
    if (const El* id = e->child("id")) {
      // The text is held in a local because the trimmed view below points into it.
      const std::string whole = id->text();
      const std::string_view text = xml::trim(whole);
      if (!text.empty()) return std::string(text);
    }
  }
  return std::nullopt;
}

// The rule's format: none for an absent or unreadable dxfId, an error for
// one past the list.
std::variant<std::optional<model_sheet::DxfStyle>, std::string> dxf_of(
    const El& rule, std::span<const model_sheet::DxfStyle> dxfs) {
  // With three formats in the list, "2" and "+2" give the third one, "3" is an error that drops
  // the rule, and "-1", "x" or "" leave the rule in place without a format.
  std::optional<std::string_view> raw = rule.attr("dxfId");
  if (!raw) return std::optional<model_sheet::DxfStyle>{};
  std::string_view t = xml::trim(*raw);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::optional<model_sheet::DxfStyle>{};
  std::optional<std::uint64_t> index = xml::parse_number<std::uint64_t>(t);
  if (!index) return std::optional<model_sheet::DxfStyle>{};
  // The bound is compared in 64 bits before the list is indexed, so a large number is refused here
  // and not cut down to a valid place.
  if (*index >= dxfs.size()) return std::string("unknown dxfId");
  return std::optional<model_sheet::DxfStyle>{dxfs[*index]};
}

}  // namespace

std::optional<std::vector<std::string>> literal_list(std::string_view text) {
  // The size test keeps a lone double quote from serving as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string inner;
  const std::string_view body = text.substr(1, text.size() - 2);
  // Undoes the doubling of inner quotes: the first of a pair is copied and the second skipped, so
  // `say ""hi""` becomes `say "hi"`.
  for (std::size_t i = 0; i < body.size(); ++i) {
    inner += body[i];
    if (body[i] == '"' && i + 1 < body.size() && body[i + 1] == '"') ++i;
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  // Splits after the quotes are undone, so every comma separates and none can be escaped. Items
  // are neither trimmed nor skipped when empty: "a,,b" gives a, an empty item and b. The loop
  // pushes before it tests for the end, so "" gives one empty item and the result is never an
  // empty list.
  for (;;) {
    const std::size_t comma = inner.find(',', start);
    out.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Serves both forms, which differ here in where the ranges stand: an attribute in the plain form,
// a child element in the x14 form. The first failing step returns its text and the half-filled
// value is discarded.
std::variant<model_sheet::DataValidation, std::string> data_validation(const El& el) {
  namespace vk = model_sheet::validation_kind;
  model_sheet::DataValidation v;
  // The child is looked at only when the attribute is absent; an attribute that does not read is
  // not rescued by a child.
  std::optional<std::vector<engine_formula::CellRect>> ranges;
  if (std::optional<std::string_view> attr = el.attr("sqref"))
    ranges = sqref(*attr);
  else if (const El* child = el.child("sqref"))
    ranges = sqref(child->text());
  if (!ranges || ranges->empty()) return std::string("data validation without a valid sqref");
  v.ranges = std::move(*ranges);
  // The default, Between, is what an absent operator means. The operator is read before the type
  // is known, so an unknown name refuses the validation even for a type that does not use it.
  model_sheet::CompareOp op = model_sheet::CompareOp::Between;
  if (std::optional<std::string_view> name = el.attr("operator")) {
    std::optional<model_sheet::CompareOp> known = model_sheet::compare_op::from_name(*name);
    if (!known) return std::string("unknown operator");
    op = *known;
  }
  // An empty formula counts as a missing one, so the callers need a single test for both.
  auto formula = [&](std::string_view name) -> std::optional<std::string> {
    const El* f = el.child(name);
    if (!f) return std::nullopt;
    std::string text = formula_text(*f);
    if (text.empty()) return std::nullopt;
    return text;
  };
  // An absent type is the same as "none": any value is allowed and formulas are not read.
  const std::string_view type = el.attr("type").value_or("none");
  if (type == "none") {
    v.kind = vk::Any{};
  } else if (type == "list") {
    std::optional<std::string> f1 = formula("formula1");
    if (!f1) return std::string("list without source");
    // A quoted text is split into items; anything else, such as a range or a name, is kept as a
    // formula giving the source.
    if (std::optional<std::vector<std::string>> items = literal_list(*f1))
      v.kind = vk::List{model_sheet::ListSource::Literal{std::move(*items)}};
    else
      v.kind = vk::List{model_sheet::ListSource::Formula{std::move(*f1)}};
  } else if (type == "whole" || type == "decimal" || type == "date" || type == "time" || type == "textLength") {
    std::optional<std::string> f1 = formula("formula1");
    if (!f1) return std::string("formula1 missing");
    std::optional<std::string> f2;
    // The second formula is required for an operator with two operands and not read for the
    // others, so a leftover `formula2` beside a one-operand operator is dropped.
    if (model_sheet::compare_op::operand_count(op) == 2) {
      f2 = formula("formula2");
      if (!f2) return std::string("formula2 missing");
    }
    // The argument only carries the type K. The formulas are moved out, so this may be called
    // once; the chain below takes exactly one branch.
    auto set = [&]<class K>(K) { v.kind = K{op, std::move(*f1), std::move(f2)}; };
    if (type == "whole") set(vk::Whole{});
    else if (type == "decimal") set(vk::Decimal{});
    else if (type == "date") set(vk::Date{});
    else if (type == "time") set(vk::Time{});
    else set(vk::TextLength{});
  } else if (type == "custom") {
    std::optional<std::string> f1 = formula("formula1");
    if (!f1) return std::string("custom validation without formula");
    v.kind = vk::Custom{std::move(*f1)};
  } else {
    // Reached only by a type that is present but unknown.
    return fmt::format("type {}", literal(type));
  }
  v.allow_blank = flag(el, "allowBlank").value_or(false);
  // The file's flag is inverted: showDropDown="1" hides the arrow in the cell. Absent therefore
  // means shown.
  v.show_dropdown = !flag(el, "showDropDown").value_or(false);
  v.show_input = flag(el, "showInputMessage").value_or(false);
  v.show_error = flag(el, "showErrorMessage").value_or(false);
  // An empty attribute leaves the field unset, the same as an absent one.
  auto text = [&](std::string_view name, std::optional<std::string>& into) {
    if (std::optional<std::string_view> t = el.attr(name); t && !t->empty()) into = std::string(*t);
  };
  text("promptTitle", v.input_title);
  text("prompt", v.input_message);
  text("errorTitle", v.error_title);
  text("error", v.error_message);
  const std::string_view style = el.attr("errorStyle").value_or("");
  // An absent or unknown style falls back to Stop.
  v.error_style = style == "warning"       ? model_sheet::ErrorStyle::Warning
                  : style == "information" ? model_sheet::ErrorStyle::Information
                                           : model_sheet::ErrorStyle::Stop;
  return v;
}

// The x14 values win where they are given. Thresholds and fill colour keep their plain values when
// the x14 element has none to offer; lengths, gradient, borders, axis and direction are
// overwritten in any case, with the defaults when absent. `show_value` is not touched and stays as
// the plain form had it.
void merge_x14_bar(mk::DataBar& bar, const El& el) {
  auto color_of = [](const El* c) -> std::optional<core_model::Color> {
    return c ? styles::color_of_dom(*c) : std::nullopt;
  };
  // The default colours of negative bars and of the axis; below, a colour equal to its default is
  // stored as none.
  const core_model::Color red = core_model::Color::rgb(0xFF, 0, 0), black = core_model::Color::rgb(0, 0, 0);
  std::vector<CfValue> points;
  for (const El* c : children(el, "cfvo"))
    if (std::optional<CfValue> v = cfvo(*c)) points.push_back(std::move(*v));
  // Both thresholds are replaced together or not at all. Unreadable ones were skipped above, so
  // one bad threshold out of two keeps the plain pair.
  if (points.size() == 2) {
    bar.min = std::move(points[0]);
    bar.max = std::move(points[1]);
  }
  // Has to come before the negative colour, which may be a copy of the final bar colour.
  if (std::optional<core_model::Color> fill = color_of(el.child("fillColor"))) bar.color = *fill;
  // An x14 element without lengths resets them to 10 and 90, whatever the plain form said. The
  // clamping is the same as in `data_bar`.
  bar.min_length = std::min<std::uint32_t>(num(el, "minLength").value_or(10), 100);
  bar.max_length = std::min<std::uint32_t>(std::max(num(el, "maxLength").value_or(90), bar.min_length), 100);
  bar.gradient = flag(el, "gradient").value_or(true);
  // A border colour beside an absent or false `border` flag is ignored: the optional colour is
  // itself the sign that there is a border.
  bar.border = flag(el, "border").value_or(false) ? color_of(el.child("borderColor")) : std::nullopt;
  // Here the colour is copied even when it is red, since none would stand for the default and not
  // for "same as positive".
  if (flag(el, "negativeBarColorSameAsPositive").value_or(false)) {
    bar.negative_color = bar.color;
  } else {
    bar.negative_color = color_of(el.child("negativeFillColor"));
    if (bar.negative_color == red) bar.negative_color.reset();
  }
  // Only an explicit false gives the negative bars their own border colour; an absent flag means
  // the same border as the positive ones.
  bar.negative_border = flag(el, "negativeBarBorderColorSameAsPositive") == std::optional<bool>(false)
                            ? color_of(el.child("negativeBorderColor"))
                            : std::nullopt;
  bar.axis_color = color_of(el.child("axisColor"));
  if (bar.axis_color == black) bar.axis_color.reset();
  const std::string_view axis = el.attr("axisPosition").value_or("");
  bar.axis = axis == "middle" ? model_sheet::DataBarAxis::Midpoint
             : axis == "none" ? model_sheet::DataBarAxis::None
                              : model_sheet::DataBarAxis::Automatic;
  const std::string_view direction = el.attr("direction").value_or("");
  bar.direction = direction == "leftToRight"   ? model_sheet::DataBarDirection::LeftToRight
                  : direction == "rightToLeft" ? model_sheet::DataBarDirection::RightToLeft
                                               : model_sheet::DataBarDirection::Context;
}

// Plain rules and extension bars are only collected here and joined in `finish`, so it does not
// matter which of them arrives first.
void Loader::add(const El& el, std::string_view raw) {
  if (el.name == "extLst")
    extension(el, raw);
  else if (el.name == "dataValidations")
    validations(el);
  else if (el.name == "conditionalFormatting")
    formatting(el);
}

void Loader::validations(const El& el) {
  for (const El* c : children(el, "dataValidation")) {
    auto read = data_validation(*c);
    if (auto* v = std::get_if<model_sheet::DataValidation>(&read)) {
      validations_.push_back(std::move(*v));
      // An empty entry keeps validation_raw_ in step with validations_; the two are matched by
      // index when the model refuses one.
      validation_raw_.emplace_back();
    } else {
      warnings_.push_back(warn::Note("xlsx.validation.dropped").with("error", std::get<std::string>(read)));
    }
  }
}

namespace {

// The bytes of each element named `local` two levels under an element
// named `list` (ext, list, element: the extension list's layout), in
// document order; empty when the bytes do not tokenize.
std::vector<std::string_view> raw_elements(std::string_view bytes, std::string_view list, std::string_view local) {
  std::vector<std::string_view> out;
  codec::xml::Tokenizer tokens(bytes);
  // The names of the elements open at this point, innermost last.
  std::vector<std::string_view> open;
  while (true) {
    auto e = tokens.next();
    // A failure discards what was found so far as well, since a partial list could be matched with
    // the wrong elements.
    if (!e) return {};
    if (e->kind == codec::xml::EventKind::Eof) return out;
    if (e->kind == codec::xml::EventKind::End) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (e->kind != codec::xml::EventKind::Start && e->kind != codec::xml::EventKind::Empty) continue;
    const std::string_view name = codec::xml::local_name(e->name);
    // Only the immediate parent is compared, so an element of the same name elsewhere is not
    // taken.
    if (name == local && !open.empty() && open.back() == list) {
      if (e->kind == codec::xml::EventKind::Empty) {
        // A self-closing element has no end event: its own bytes are the whole element and nothing
        // is pushed.
        out.push_back(e->raw);
        continue;
      }
      // Moves past the matching end tag, so the element is never pushed on `open` and nothing
      // inside it is examined.
      auto sub = tokens.skip_element();
      if (!sub) return {};
      out.push_back(sub->outer);
      continue;
    }
    // Only a real start is pushed; pushing a self-closing one would leave a name that no end event
    // takes off, and every later parent test would be wrong.
    if (e->kind == codec::xml::EventKind::Start) open.push_back(name);
  }
}

}  // namespace

// Runs over the tree twice: first to count the elements, so that the raw bytes can be matched to
// them by position, then to read them. Formats other than data bars are kept as bytes, while
// validations are read and kept as bytes only when that fails.
void Loader::extension(const El& el, std::string_view raw) {
  // What the program cannot read of the list is kept as read, element by
  // element, when its bytes line up with the tree.
  std::vector<std::string_view> raw_formats, raw_validations;
  std::size_t formats = 0, checks = 0;
  for (const El* ext : el.elements()) {
    for (const El* part : ext->elements()) {
      if (part->name == "conditionalFormattings") formats += children(*part, "conditionalFormatting").size();
      if (part->name == "dataValidations") checks += children(*part, "dataValidation").size();
    }
  }
  if (!raw.empty()) {
    raw_formats = raw_elements(raw, "conditionalFormattings", "conditionalFormatting");
    raw_validations = raw_elements(raw, "dataValidations", "dataValidation");
    // With differing counts no position can be relied on, so all bytes of that sort are given up.
    // If the tree has 3 and the bytes give 2, the list is emptied, each `at < size` test below
    // fails and the elements are counted or warned about instead of kept.
    if (raw_formats.size() != formats) raw_formats.clear();
    if (raw_validations.size() != checks) raw_validations.clear();
  }
  std::size_t format_at = 0, check_at = 0;
  for (const El* ext : el.elements()) {
    for (const El* part : ext->elements()) {
      if (part->name == "conditionalFormattings") {
        for (const El* formatting : children(*part, "conditionalFormatting")) {
          // Advanced for each element before any `continue`, so that the position stays in step
          // with the raw list.
          const std::size_t at = format_at++;
          const auto rules = children(*formatting, "cfRule");
          const bool bars_only = std::all_of(rules.begin(), rules.end(), [](const El* rule) {
            return rule->attr("type") == std::optional<std::string_view>("dataBar");
          });
          // A block with any rule other than a data bar is kept whole, its data bars included, so
          // none of its rules is also merged. Without bytes the loop below still takes the bars
          // and counts the rest as dropped.
          if (!bars_only && at < raw_formats.size()) {
            kept_formats_.emplace_back(raw_formats[at]);
            continue;
          }
          for (const El* rule : rules) {
            const El* bar = rule->child("dataBar");
            std::optional<std::string_view> id = rule->attr("id");
            // A bar without an id could not be matched to a plain rule. The element is copied
            // because the matching waits for `finish`.
            if (rule->attr("type") == std::optional<std::string_view>("dataBar") && id && bar)
              bars_.emplace_back(std::string(*id), *bar);
            else
              ++dropped_x14_;
          }
        }
      } else if (part->name == "dataValidations") {
        for (const El* c : children(*part, "dataValidation")) {
          const std::size_t at = check_at++;
          auto read = data_validation(*c);
          if (auto* v = std::get_if<model_sheet::DataValidation>(&read)) {
            validations_.push_back(std::move(*v));
            // The bytes are held even for a validation that reads well, because the model may
            // still refuse it in `store_validations`.
            validation_raw_.emplace_back(at < raw_validations.size() ? std::optional<std::string>(raw_validations[at])
                                                                     : std::nullopt);
          } else if (at < raw_validations.size())
            kept_validations_.emplace_back(raw_validations[at]);
          else
            warnings_.push_back(warn::Note("xlsx.validation.dropped").with("error", std::get<std::string>(read)));
        }
      }
    }
  }
}

void Loader::formatting(const El& el) {
  std::optional<std::vector<engine_formula::CellRect>> ranges;
  if (std::optional<std::string_view> attr = el.attr("sqref")) ranges = sqref(*attr);
  // A missing, empty or partly unreadable sqref does not end the work here: each rule is still
  // read, so that its own error is reported in preference to the missing range.
  const bool has_ranges = ranges && !ranges->empty();
  for (const El* rule : children(el, "cfRule")) {
    KindOrError kind = kind_of(*rule);
    std::optional<std::string> error;
    if (auto* e = std::get_if<std::string>(&kind)) error = std::move(*e);
    auto dxf = dxf_of(*rule, dxfs_);
    // When both the kind and the format fail, the kind's error is the one reported.
    if (!error)
      if (auto* e = std::get_if<std::string>(&dxf)) error = std::move(*e);
    if (error) {
      warnings_.push_back(warn::Note("xlsx.cf.ruleDropped").with("error", *error));
      continue;
    }
    if (!has_ranges) {
      warnings_.push_back(warn::Note("xlsx.cf.noRange"));
      continue;
    }
    // A rule without a readable priority gets the largest value and so sorts last. The index has
    // to equal the place the rule takes in rules_, because `finish` uses it to find the rule
    // again.
    Pending p{num(*rule, "priority").value_or(0xFFFFFFFFu), rules_.size(), {}, rule_x14_id(*rule)};
    p.rule.ranges = *ranges;
    // The file's number serves for sorting only; `store_rules` replaces it with the place in the
    // list.
    p.rule.priority = p.priority;
    p.rule.stop_if_true = flag(*rule, "stopIfTrue").value_or(false);
    p.rule.kind = std::move(std::get<CfKind>(kind));
    p.rule.dxf = std::move(std::get<std::optional<model_sheet::DxfStyle>>(dxf));
    rules_.push_back(std::move(p));
  }
}

// The steps depend on each other: bars are merged while rules_ is intact, then the rules are
// sorted and moved out, and the kept bytes are cleared last because storing the validations still
// needs them.
std::vector<warn::Note> Loader::finish() && {
  // Each x14 bar goes to the first rule with its id; a map keeps this
  // linear in the number of rules.
  std::unordered_map<std::string_view, std::size_t> by_id;
  // `emplace` keeps the first entry, so a duplicate id goes to the rule read first. The keys are
  // views into rules_, so the map must not be used once rules_ changes.
  for (std::size_t i = 0; i < rules_.size(); ++i)
    if (rules_[i].x14) by_id.emplace(*rules_[i].x14, i);
  for (auto& [id, el] : bars_) {
    auto hit = by_id.find(id);
    if (hit == by_id.end()) {
      // A bar that no plain rule refers to is added to the count from `extension`; one warning
      // gives the total.
      ++dropped_x14_;
      continue;
    }
    if (auto* bar = std::get_if<mk::DataBar>(&rules_[hit->second].rule.kind)) merge_x14_bar(*bar, el);
  }
  bars_.clear();
  if (dropped_x14_ > 0) warnings_.push_back(warn::Note("xlsx.cf.x14Dropped").with("count", dropped_x14_));

  // Ordered by (file priority, reading index) through a list of places, so
  // each rule is moved once.
  std::vector<std::pair<std::uint32_t, std::size_t>> order;
  order.reserve(rules_.size());
  for (const Pending& p : rules_) order.emplace_back(p.priority, p.index);
  // The index breaks ties, so equal priorities keep their document order. Priorities 5, none and 2
  // give the indices 2, 0, 1.
  std::sort(order.begin(), order.end());
  std::span<const model_sheet::CfRule> had = workbook_.cf_rules(sheet_);
  const std::size_t kept_before = had.size();
  // Rules the sheet already has are copied to the front and stay ahead of the new ones, whatever
  // the priorities in the file. Their count tells `store_rules` where the new ones begin.
  std::vector<model_sheet::CfRule> list(had.begin(), had.end());
  list.reserve(kept_before + order.size());
  for (const auto& [priority, index] : order) list.push_back(std::move(rules_[index].rule));
  rules_.clear();
  store_rules(std::move(list), kept_before);

  std::span<const model_sheet::DataValidation> had_v = workbook_.validations(sheet_);
  const std::size_t kept_v = had_v.size();
  std::vector<model_sheet::DataValidation> kept(had_v.begin(), had_v.end());
  kept.reserve(kept_v + validations_.size());
  // Appended in reading order without sorting, so that new entry i still matches
  // validation_raw_[i].
  for (model_sheet::DataValidation& v : validations_) kept.push_back(std::move(v));
  validations_.clear();
  store_validations(std::move(kept), kept_v);
  validation_raw_.clear();
  return std::move(warnings_);
}

// The rules after the first `kept` are new: they take ids after the largest
// held and places 1..n in list order. The whole list is offered first (one
// check per rule); only when the sheet refuses it is each new rule checked
// on its own, a refused one dropped with its warning.
void Loader::store_rules(std::vector<model_sheet::CfRule> list, std::size_t kept) {
  // With nothing new the workbook is left alone, and the places of its rules are not renumbered.
  if (list.size() == kept) return;
  std::uint32_t next_id = 1;
  for (std::size_t i = 0; i < kept; ++i) next_id = std::max(next_id, list[i].id + 1);
  // Rules already held keep their id but get a new place like the rest. With held ids 4 and 7 and
  // two new rules, the new ids are 8 and 9 and the priorities run from 1 to 4.
  auto number = [&](std::vector<model_sheet::CfRule>& rules) {
    std::uint32_t id = next_id;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (i >= kept) rules[i].id = id++;
      rules[i].priority = static_cast<std::uint32_t>(i + 1);
    }
  };
  number(list);
  // The list is passed without a move because the fallback below still needs it when this is
  // refused.
  auto whole = workbook_.set_cf_rules(sheet_, list);
  if (whole) return;
  // The rules already held are taken over unchecked; only the new ones are tried one by one.
  std::vector<model_sheet::CfRule> good(std::make_move_iterator(list.begin()),
                                        std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(kept)));
  for (std::size_t i = kept; i < list.size(); ++i) {
    if (auto ok = list[i].check(); !ok) {
      warnings_.push_back(warn::Note("xlsx.cf.ruleDropped").with("error", ok.error().to_string()));
      continue;
    }
    good.push_back(std::move(list[i]));
  }
  // Numbered again because dropped rules leave gaps: if the second of the new ids 8, 9 and 10 is
  // refused, the remaining two become 8 and 9.
  number(good);
  // A refusal can still come here although each rule passed alone; it gives a single warning for
  // the whole list.
  if (auto ok = workbook_.set_cf_rules(sheet_, std::move(good)); !ok)
    warnings_.push_back(warn::Note("xlsx.cf.ruleDropped").with("error", ok.error().to_string()));
}

// The same for validations: the whole list first, then each new one alone.
void Loader::store_validations(std::vector<model_sheet::DataValidation> list, std::size_t kept) {
  // Validations have no ids or places to renumber, so unlike the rules they are stored just as
  // listed.
  if (list.size() == kept) return;
  if (auto whole = workbook_.set_validations(sheet_, list); whole) return;
  std::vector<model_sheet::DataValidation> good(
      std::make_move_iterator(list.begin()), std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(kept)));
  for (std::size_t i = kept; i < list.size(); ++i) {
    if (auto ok = list[i].check(); !ok) {
      // One of the extension list goes back as read.
      if (i - kept < validation_raw_.size() && validation_raw_[i - kept]) {
        // `i - kept` is the place among the new validations, the index validation_raw_ was filled
        // by. The bytes are handed on through `take_kept_validations` and no warning is given,
        // since nothing is lost.
        kept_validations_.push_back(std::move(*validation_raw_[i - kept]));
        continue;
      }
      warnings_.push_back(warn::Note("xlsx.validation.dropped").with("error", ok.error().to_string()));
      continue;
    }
    good.push_back(std::move(list[i]));
  }
  if (auto ok = workbook_.set_validations(sheet_, std::move(good)); !ok)
    warnings_.push_back(warn::Note("xlsx.validation.dropped").with("error", ok.error().to_string()));
}

}  // namespace fmt_xlsx::condfmt

// The small readers and writers the conditional-format and validation parts
// share: attributes as numbers and flags, formula texts, range lists,
// thresholds, quoted texts and the x14 id of a rule.
#include <fmt/format.h>

#include "condfmt/condfmt.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::condfmt {

// Converts attribute and element text into checked values, and model values back into text for the
// writers. The readers that return an optional give nullopt for input they cannot use, and the
// caller decides what that means. Formula texts lose their xlfn prefixes on the way in, in
// formula_text and cfvo alike, so the model holds them bare.
std::optional<std::uint32_t> num(const El& el, std::string_view attr, std::uint32_t max) {
  std::optional<std::string_view> raw = el.attr(attr);
  if (!raw) return std::nullopt;
  std::string_view t = xml::trim(*raw);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps v at or below a 32-bit max before the next multiplication,
    // so the 64-bit sum cannot overflow however long the digit string is.
    if (v > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<bool> flag(const El& el, std::string_view attr) {
  std::optional<std::string_view> raw = el.attr(attr);
  if (!raw) return std::nullopt;
  return fmt_ooxml::xml::parse_bool(*raw);
}

std::string formula_text(const El& el) {
  const El* f = el.child("f");
  const std::string text = f ? f->text() : el.text();
  return xlfn::strip_xlfn_prefixes(xml::trim(text));
}

// One unreadable range rejects the whole list, while empty or all-space text gives an empty list,
// not nullopt.
std::optional<std::vector<engine_formula::CellRect>> sqref(std::string_view text) {
  std::vector<engine_formula::CellRect> out;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !space(text[j])) ++j;
    if (j > i) {
      std::optional<engine_formula::CellRect> r = a1::parse_range(text.substr(i, j - i));
      if (!r) return std::nullopt;
      out.push_back(*r);
    }
    i = j;
  }
  return out;
}

std::optional<model_sheet::CfValue> cfvo(const El& el) {
  using V = model_sheet::CfValue;
  const std::string_view type = el.attr("type").value_or("");
  if (type == "min") return V{V::Min{}};
  if (type == "max") return V{V::Max{}};
  if (type == "autoMin") return V{V::AutoMin{}};
  if (type == "autoMax") return V{V::AutoMax{}};
  // A val attribute wins over an f child, and with neither the threshold is "0".
  std::string value;
  if (std::optional<std::string_view> val = el.attr("val"))
    value = std::string(xml::trim(*val));
  else if (const El* f = el.child("f"))
    value = std::string(xml::trim(f->text()));
  else
    value = "0";
  value = xlfn::strip_xlfn_prefixes(value);
  if (type == "num") return V{V::Num{std::move(value)}};
  if (type == "percent") return V{V::Percent{std::move(value)}};
  if (type == "percentile") return V{V::Percentile{std::move(value)}};
  if (type == "formula") return V{V::Formula{std::move(value)}};
  return std::nullopt;
}

std::string sqref_text(std::span<const engine_formula::CellRect> ranges) {
  std::string out;
  for (const engine_formula::CellRect& r : ranges) {
    if (!out.empty()) out += ' ';
    out += a1::range_name(r.r0, r.c0, r.r1, r.c1);
  }
  return out;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // An inner quote is doubled, as formula strings need: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string x14_id(engine_formula::SheetId sheet, std::uint32_t rule_id) {
  // Doubled braces print as single ones. Sheet id 0 with rule 5 gives
  // {00000001-0000-4000-8000-000000000005}.
  return fmt::format("{{{:08X}-0000-4000-8000-{:012X}}}", std::uint64_t{sheet.id} + 1, rule_id);
}

}  // namespace fmt_xlsx::condfmt

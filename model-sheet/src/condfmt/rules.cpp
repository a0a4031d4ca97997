// Parsing, checking and rewriting the formula texts of rules and
// validations.
#include "model_sheet/condfmt/rules.h"

#include <fmt/format.h>

#include <optional>
#include <unordered_map>
#include <utility>

#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/quoted.h"
#include "engine_formula/value/text.h"

namespace model_sheet::rules {

namespace ef = engine_formula;

namespace {

// Takes off the outer spaces and then at most one '=', so " =A1" gives "A1" and "A1" stays as it
// is. The result is a view into the caller's text and lives no longer than that text.
std::string_view without_equals(std::string_view text) {
  text = ef::value::trim_unicode(text);
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

using ef::value::quoted;

}  // namespace

// Accepts a formula with or without its '=': "A1" and "=A1" both reach the parser as "=A1". On
// failure the error quotes the text as the caller passed it.
std::expected<ef::Expr, Error> parse_formula(std::string_view text) {
  std::string source = "=";
  source += without_equals(text);
  auto parsed = ef::parser::parse(source);
  if (parsed) return std::move(*parsed);
  return std::unexpected(
      Error::with_detail(Error::Kind::InvalidRule,
                         fmt::format("formula {}: {}", quoted(text), parsed.error().to_string())));
}

std::expected<void, Error> check_ranges(std::vector<ef::CellRect>& ranges) {
  if (ranges.empty())
    return std::unexpected(Error::with_detail(Error::Kind::InvalidRule, "a rule needs at least one range"));
  // The corners are put in order in place, so rows 9 to 2 are stored as 2 to 9. That has to come
  // before the limit test, which looks at r1 and c1 alone. When a range fails, the ones before it
  // have already been reordered.
  for (ef::CellRect& r : ranges) {
    if (r.r0 > r.r1) std::swap(r.r0, r.r1);
    if (r.c0 > r.c1) std::swap(r.c0, r.c1);
    if (r.r1 > ef::LAST_ROW || r.c1 > ef::LAST_COL) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  }
  return {};
}

std::expected<void, Error> check_formula(std::string& text) {
  const std::string_view normal = ef::value::trim_unicode(without_equals(text));
  // Since normal is a piece of text, equal sizes mean nothing was cut off and no write is needed.
  // The new string is built first because the view points into the string being assigned.
  if (normal.size() != text.size()) text = std::string(normal);
  auto parsed = parse_formula(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return {};
}

namespace {

// What re-anchoring needs of one text, kept for the texts seen last: a
// paste or a merge re-anchors the same few texts over and over. A text
// whose tree no offset changes (no relative part) re-anchors to its
// canonical print wherever it goes.
struct Anchored {
  std::optional<ef::Expr> expr;  // none: the text does not parse
  std::optional<bool> fixed;     // worked out when the text comes back
  std::string canonical;
};

// The map belongs to the thread, so it needs no lock, and it is emptied whole once it holds 256
// texts. The returned reference is good until a later call clears the map. A text that fails to
// parse is kept too, with no expr, so it is not parsed again while it stays.
Anchored& anchored_form(const std::string& text, bool& again) {
  constexpr std::size_t kKept = 256;
  thread_local std::unordered_map<std::string, Anchored> kept;
  if (const auto it = kept.find(text); it != kept.end()) {
    again = true;
    return it->second;
  }
  again = false;
  if (kept.size() >= kKept) kept.clear();
  Anchored a;
  if (auto parsed = parse_formula(text)) a.expr = std::move(*parsed);
  return kept.emplace(text, std::move(a)).first->second;
}

}  // namespace

void reanchor(std::string& text, std::int64_t dr, std::int64_t dc) {
  if (dr == 0 && dc == 0) return;
  bool again = false;
  Anchored& a = anchored_form(text, again);
  if (!a.expr) return;
  // The two probes wait until a text is seen a second time; the first call takes the general path
  // below. One step down and one step right are enough: $A$1 survives both, while A$1 changes on
  // the step right and $A1 on the step down.
  if (again && !a.fixed) {
    a.fixed = ef::transform::offset_relative(*a.expr, 1, 0) == *a.expr &&
              ef::transform::offset_relative(*a.expr, 0, 1) == *a.expr;
    if (*a.fixed) a.canonical = a.expr->to_string();
  }
  if (a.fixed.value_or(false)) {
    text = a.canonical;
    return;
  }
  text = ef::transform::offset_relative(*a.expr, dr, dc).to_string();
}

void shift_text(std::string& text, std::int64_t dr, std::int64_t dc, std::string_view rule_sheet,
                std::string_view shifted_sheet, const ef::CellShift& shift) {
  auto parsed = parse_formula(text);
  if (!parsed) return;
  ef::Expr moved = dr == 0 && dc == 0 ? *parsed : ef::transform::offset_relative(*parsed, dr, dc);
  ef::Expr adjusted =
      ef::transform::adjust_references_shift(moved, rule_sheet, shifted_sheet, shift);
  // Compared with the tree as parsed, so a text that neither the offset nor the shift touches
  // keeps its own spelling instead of being reprinted.
  if (adjusted == *parsed) return;
  text = adjusted.to_string();
}

// Matches sheet names by their lower-case forms. The result tells whether a node was rewritten,
// and expr is replaced in that case alone.
bool rename_refs(ef::Expr& expr, std::string_view old_name, std::string_view new_name) {
  const std::string old_key = ef::value::to_lower_full(old_name);
  auto renamed = [&](const std::string& sheet) {
    return ef::value::to_lower_full(sheet) == old_key;
  };
  auto rewrite = [&](const ef::Expr& node, const ef::CellCoord&) -> std::optional<ef::Expr> {
    if (const auto* ref = node.as<ef::Reference>()) {
      const std::optional<std::string> first = ref->sheet;
      const std::optional<std::string> last = ref->sheet_end;
      // Each end of a sheet span is tested by itself: renaming Jan to Q1 in Jan:Mar changes the
      // first name and keeps Mar.
      const bool hit_first = first && renamed(*first);
      const bool hit_last = last && renamed(*last);
      if (!hit_first && !hit_last) return std::nullopt;
      ef::Reference out = *ref;
      if (hit_first) out.sheet = std::optional<std::string>(std::string(new_name));
      if (hit_last) out.sheet_end = std::optional<std::string>(std::string(new_name));
      return ef::Expr::ref(std::move(out));
    }
    if (const auto* qualified = node.as<ef::Expr::SheetName>()) {
      if (!renamed(qualified->sheet)) return std::nullopt;
      ef::Expr::SheetName out = *qualified;
      out.sheet = std::string(new_name);
      return ef::Expr(std::move(out));
    }
    return std::nullopt;
  };
  auto changed = ef::transform::rewrite_nodes(expr, ef::CellCoord{}, rewrite);
  if (!changed) return false;
  expr = std::move(*changed);
  return true;
}

void rename_formula(std::string& text, std::string_view old_name, std::string_view new_name) {
  auto parsed = parse_formula(text);
  if (!parsed || !rename_refs(*parsed, old_name, new_name)) return;
  std::string out = parsed->to_string();
  const std::size_t equals = out.find_first_not_of('=');
  text = equals == std::string::npos ? std::string() : out.substr(equals);
}

// A number is true when it is not zero. Text, errors and blanks are false, so the text "TRUE" does
// not satisfy a custom rule.
bool truthy(const ef::Value& value) {
  const ef::Value& v = value.scalar();
  if (const bool* b = v.if_bool()) return *b;
  if (const double* x = v.if_number()) return *x != 0.0;
  return false;
}

}  // namespace model_sheet::rules

// The reading rule of stored reference formulas and the checks of a chart a
// sheet stores.
#include "model_sheet/chart/chart_object.h"

#include <fmt/format.h>

#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "model_sheet/tables/table.h"

namespace model_sheet::chart {

namespace ef = engine_formula;

// Stored texts may come with or without "=". One is stripped and one put back, so "A1" and " =A1"
// both reach the parser as "=A1". A text that does not parse gives nullopt.
std::optional<ef::Expr> parse_ref(std::string_view text) {
  std::string_view rest = ef::value::trim_unicode(text);
  if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  std::string source = "=";
  source += rest;
  auto parsed = ef::parser::parse(source);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::expected<void, Error> check_chart(const Chart& c) {
  const auto invalid = [](std::string detail) {
    return std::unexpected(Error::with_detail(Error::Kind::InvalidChart, std::move(detail)));
  };
  if (c.style < 1 || c.style > 48) return invalid(fmt::format("style {}", c.style));
  std::optional<std::string> bad;
  // The walk has no early exit, so once `bad` is set the remaining formulas are skipped unparsed
  // and the error names the first one that failed.
  core_model::chart::for_each_formula(c, [&](const std::string& f) {
    if (!bad && !parse_ref(f)) bad = f;
  });
  if (bad) return invalid(fmt::format("reference {}", tables::quoted(*bad)));
  if (c.series.size() > kMaxSeries) return invalid("more than 255 series");
  return {};
}

}  // namespace model_sheet::chart

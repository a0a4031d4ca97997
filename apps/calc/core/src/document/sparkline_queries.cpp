// The sparkline queries: groups paired with their resolved numbers.
#include "calc_core/document/sparkline_queries.h"

#include "calc_core/document/document.h"

namespace calc_core {

// Pairs sparkline groups with the numbers the workbook resolves for them, for a whole sheet or for
// the part of it inside a rectangle. The first form reports an unknown sheet as an error; the
// second returns a plain list, empty when no sparkline lies inside.
std::expected<std::vector<SparklineGroupView>, CalcError> sheet_sparklines(const CalcDocument& doc,
                                                                          engine_formula::SheetId sheet) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  std::vector<SparklineGroupView> out;
  const auto& groups = doc.workbook.sparkline_groups(sheet);
  out.reserve(groups.size());
  for (const model_sheet::SparklineGroup& g : groups)
    out.push_back(SparklineGroupView{g, doc.workbook.sparkline_data(sheet, g)});
  return out;
}

std::vector<SparklineGroupView> region_sparklines(const CalcDocument& doc, engine_formula::SheetId sheet,
                                                  std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                                                  std::uint32_t c1) {
  std::vector<SparklineGroupView> out;
  for (const model_sheet::SparklineGroup& g : doc.workbook.sparkline_groups(sheet)) {
    std::vector<model_sheet::sparkline::Sparkline> inside;
    // All four bounds are inclusive: for rows 2 to 5, a sparkline in row 5 is kept and one in row
    // 6 is not.
    for (const model_sheet::sparkline::Sparkline& s : g.sparklines)
      if (s.row >= r0 && s.row <= r1 && s.col >= c0 && s.col <= c1) inside.push_back(s);
    if (inside.empty()) continue;
    // The group's settings without its other sparklines, copied only for
    // the groups that show here.
    model_sheet::SparklineGroup shown = g.with_sparklines(std::move(inside));
    // Resolved from the reduced group, so the numbers belong to the sparklines kept, and before
    // the next line moves that group away.
    std::vector<model_sheet::sparkline::SparklineData> data = doc.workbook.sparkline_data(sheet, shown);
    out.push_back(SparklineGroupView{std::move(shown), std::move(data)});
  }
  return out;
}

}  // namespace calc_core

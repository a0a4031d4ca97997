// The request frame's query family: the cell, range and annotation queries,
// names and the formula tools, rules, pictures, sparklines and charts, one
// call each into their own units.
#include "cell_queries.h"
#include "chart_queries.h"
#include "handle_arms.h"
#include "picture_queries.h"
#include "rule_queries.h"
#include "sparkline_queries.h"
#include "tool_queries.h"

namespace calc_core::dispatch {

namespace {

// The arms take their request by rvalue reference even where the callee only reads it. arms::run
// offers each kind as an rvalue, and for that the catch-all template would be a better match than
// an arm taking a const reference: the kind would then count as NotMine and be passed over without
// a compile error.
struct Handler {
  CalcHost& host;

  // Arms that go through here hand on a const document, so the queries they call cannot change it
  // by that path.
  const CalcDocument& doc() const { return host.document(); }

  // ---- cell, range and annotation queries: in their own unit --------------------------
  Outcome operator()(request::FindCells&& r) { return cell_queries::find_cells(doc(), r); }
  // Gets no document: the preview is made from the request alone.
  Outcome operator()(request::FormatPreview&& r) { return cell_queries::format_preview(r); }
  // The callee already returns an Outcome with its failure converted, so the arms here pass it on
  // as it is, with no fail() or reply wrapping.
  Outcome operator()(request::UsedRange&& r) { return cell_queries::used_range(doc(), r); }
  Outcome operator()(request::FilterValues&& r) { return cell_queries::filter_values(doc(), r); }
  Outcome operator()(request::TableFilterValues&& r) { return cell_queries::table_filter_values(doc(), r); }
  Outcome operator()(request::LineColors&& r) { return cell_queries::line_colors(doc(), r); }
  Outcome operator()(request::WidestTexts&& r) { return cell_queries::widest_texts(doc(), r); }
  Outcome operator()(request::FillPreview&& r) { return cell_queries::fill_preview(doc(), r); }
  Outcome operator()(request::CellAnnotations&& r) { return cell_queries::cell_annotations(doc(), r); }
  Outcome operator()(request::AllComments&& r) { return cell_queries::all_comments(doc(), r); }

  // ---- names and formula tools: in their own unit -------------------------------------
  Outcome operator()(request::Names&& r) { return tool_queries::names(doc(), r); }
  Outcome operator()(request::NameAt&& r) { return tool_queries::name_at(doc(), r); }
  Outcome operator()(request::Precedents&& r) { return tool_queries::precedents(doc(), r); }
  Outcome operator()(request::Dependents&& r) { return tool_queries::dependents(doc(), r); }
  Outcome operator()(request::ErrorChecks&& r) { return tool_queries::error_checks(doc(), r); }
  Outcome operator()(request::EvaluateFormula&& r) { return tool_queries::evaluate_formula(doc(), r); }
  Outcome operator()(request::WatchCells&& r) { return tool_queries::watch_cells(doc(), r); }
  Outcome operator()(request::GoToSpecial&& r) { return tool_queries::go_to_special(doc(), r); }
  // The one arm that bypasses doc() and passes the host's document without const.
  Outcome operator()(request::GoalSeek&& r) { return tool_queries::goal_seek(host.document(), r); }

  // ---- rules: each in its own unit ---------------------------------------------------
  Outcome operator()(request::ValidateInput&& r) { return rule_queries::validate_input(doc(), r); }
  Outcome operator()(request::ListValues&& r) { return rule_queries::list_values(doc(), r); }
  Outcome operator()(request::InvalidCells&& r) { return rule_queries::invalid_cells(doc(), r); }
  Outcome operator()(request::SheetRules&& r) { return rule_queries::sheet_rules(doc(), r); }
  Outcome operator()(request::SheetPictures&& r) { return picture_queries::sheet_pictures(doc(), r); }
  // Sends one image with no size bound, so it also serves the images that sheet_pictures listed
  // without their bytes.
  Outcome operator()(request::PictureMedia&& r) { return picture_queries::picture_media(doc(), r); }
  Outcome operator()(request::SheetSparklines&& r) { return sparkline_queries::sheet_sparklines(doc(), r); }

  // ---- charts: in their own unit ---------------------------------------------------
  Outcome operator()(request::SheetCharts&& r) { return chart_queries::sheet_charts(doc(), r); }
  Outcome operator()(request::ChartData&& r) { return chart_queries::chart_data(doc(), r); }
  Outcome operator()(request::PreviewChartData&& r) { return chart_queries::preview_chart_data(doc(), r); }
  Outcome operator()(request::RecommendedChart&& r) { return chart_queries::recommended_chart(doc(), r); }

  // Every other kind: another family's.
  template <class K>
  arms::NotMine operator()(K&&) {
    // The NotMine return type is what marks a kind as unclaimed; the value itself is never used.
    return {};
  }
};

}  // namespace

// Asked after edits and documents and before pivots. An empty optional means no arm here, and
// handle() goes on: a PivotInfo request comes back empty and reaches handle_pivots. A query that
// fails is a filled optional holding an error, which ends the search.
std::optional<Outcome> handle_queries(CalcHost& host, Request& request) { return arms::run(Handler{host}, request); }

}  // namespace calc_core::dispatch

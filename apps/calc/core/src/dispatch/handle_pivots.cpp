// The request frame's pivot family: the pivot queries, the result wrapped in
// the kind's reply or the failure converted.
#include <utility>

#include "calc_core/command/pivots.h"
#include "codec/json.h"
#include "handle_arms.h"
#include "steps.h"

namespace calc_core::dispatch {

namespace {

// Each arm runs one query on the document and moves its result into the reply, so an error leaves
// through fail() before any reply is built.
struct Handler {
  CalcHost& host;

  const CalcDocument& doc() const { return host.document(); }

  // ---- pivot tables ----------------------------------------------------------------
  Outcome operator()(request::PivotInfo&& r) {
    auto info = pivot_info(doc(), r.id);
    if (!info) return fail(info.error());
    return reply::PivotInfo{std::move(*info)};
  }
  Outcome operator()(request::PivotItems&& r) {
    auto items = pivot_items(doc(), r.id, r.field);
    if (!items) return fail(items.error());
    return reply::PivotItems{std::move(*items)};
  }
  Outcome operator()(request::PivotAt&& r) {
    auto at = pivot_at(doc(), r.sheet, r.row, r.col);
    if (!at) return fail(at.error());
    return reply::PivotAt{std::move(*at)};
  }
  Outcome operator()(request::RecommendPivots&& r) {
    // The source arrives as JSON and is read here, before the document is consulted. Text that
    // does not read as a PivotSourceSpec gives a bad request carrying only the reader's message,
    // while a readable source that the query refuses goes through fail() below.
    auto source = codec::json::read_value<PivotSourceSpec>(r.source);
    if (!source) return std::unexpected(DispatchError::bad_request(source.error().message));
    auto items = recommend_pivots(doc(), *source);
    if (!items) return fail(items.error());
    return reply::PivotRecommendations{std::move(*items)};
  }


  // Every other kind: another family's.
  template <class K>
  arms::NotMine operator()(K&&) {
    // Never run: arms::claims looks only at the return type, and try_arm makes no call for such a
    // kind.
    return {};
  }
};

}  // namespace

// The last family handle() asks, so an empty result here becomes its "not available" error.
std::optional<Outcome> handle_pivots(CalcHost& host, Request& request) { return arms::run(Handler{host}, request); }

}  // namespace calc_core::dispatch

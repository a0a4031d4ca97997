// The thread test.
#include "model_sheet/annotations/thread.h"

#include "engine_formula/value/coord.h"

namespace model_sheet::annotations {

std::expected<void, Error> check_thread(const Thread& thread) {
  if (thread.row > engine_formula::LAST_ROW || thread.col > engine_formula::LAST_COL)
    return std::unexpected(Error::with_detail(Error::Kind::InvalidAnnotation, "cell outside the sheet"));
  // One flag covers the thread and its replies, so an empty id in either gives the same error. A
  // thread without replies needs just its own id.
  bool ids = !thread.id.empty();
  for (const Reply& r : thread.replies) ids = ids && !r.id.empty();
  if (!ids) return std::unexpected(Error::with_detail(Error::Kind::InvalidAnnotation, "comment without id"));
  return {};
}

}  // namespace model_sheet::annotations

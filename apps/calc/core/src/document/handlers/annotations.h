// The piece of the annotation handlers that a compound reaches: a new
// comment with a set of the comment ids in use that neighbouring members
// share.
#pragma once

#include <optional>

#include "calc_core/command/annotations.h"
#include "document/handlers.h"
#include "model_sheet/annotations/comment_ids.h"

namespace calc_core::handlers {

// addComment with the ids in use: made from the workbook when `used` is
// empty, holding the new id afterwards. Neighbouring addComment members of a
// compound share one, so that adding many comments costs their number, not
// that times the threads; each gets the id it would get alone.
Result add_comment(CalcDocument& doc, const AddComment& cmd,
                   std::optional<model_sheet::annotations::CommentIds>& used);

}  // namespace calc_core::handlers

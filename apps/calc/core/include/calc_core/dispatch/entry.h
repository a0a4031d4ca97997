// The entry a document window needs: its undo host and the one call that
// turns a request text into a reply text. Apart from dispatch.h so that a
// caller that only sends texts does not compile every request and reply
// record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app_common/undo/host.h"
#include "calc_core/document/document.h"

namespace calc_core::dispatch {

using CalcHost = app_common::Host<CalcDocument>;

// The undo limit of a document window's host.
inline constexpr std::size_t kUndoLimit = 200;

// The reply text of one request text: {"ok":…} or {"err":{"code","message"}}.
// It never fails and keeps nothing between calls but the buffer of a large
// reply let go with release_reply; the caller holds the host's lock for the
// whole call.
[[nodiscard]] std::string dispatch(CalcHost& host, std::string_view text);

// The reply text of "openXlsx" for a file's own bytes (not their base64),
// as dispatch answers that request: for a caller that read the file itself.
[[nodiscard]] std::string open_xlsx(CalcHost& host, std::string_view bytes, const std::string& name);

// Lets a reply go once it has been sent: a large one's buffer is kept for
// the next large reply, which then writes into memory already there instead
// of fresh pages (codec/kept_buffer.h says what is held and for how long).
void release_reply(std::string&& reply) noexcept;

}  // namespace calc_core::dispatch

// The protocol tests' helpers that read or write whole records: compiled
// here once instead of in every test unit. A patch is written through the
// document's own entry.
#include "support.h"

#include "calc_core/dispatch/dispatch.h"
#include "codec/json.h"
#include "steps.h"

namespace calc_core::dispatch::testing {

CalcHost fresh_host() {
  return CalcHost(CalcDocument{}, kUndoLimit);
}

std::string copied_reply(CalcHost& host, std::string_view request) {
  auto read = read_request(request);
  if (!read) return write_reply(std::unexpected(read_failure(read.error())));
  const std::expected<Response, DispatchError> outcome = handle(host, std::move(*read));
  return write_reply(outcome);
}

std::string empty_patch_text() {
  std::string out;
  write_patch(out, CalcPatch{});
  return out;
}

std::string cell_views_text(const std::vector<CellView>& views) {
  std::string out = "[";
  for (const CellView& view : views) {
    if (out.size() > 1) out += ',';
    codec::json::Writer w(out);
    CellView::json.write(w, view);
  }
  out += ']';
  return out;
}

std::expected<std::vector<CellView>, codec::json::JsonError> read_cell_views(
    std::string_view text) {
  return codec::json::read<std::vector<CellView>>(text);
}

}  // namespace calc_core::dispatch::testing

// The protocol tests' helpers that read or write whole records: compiled
// here once instead of in every test unit. A patch is written by the unit
// of the replies that instantiates its writing (its member is apart).
#include "support.h"

#include "calc_core/dispatch/response.h"
#include "codec/json.h"

namespace calc_core::dispatch::testing {

CalcHost fresh_host() {
  return CalcHost(CalcDocument{}, kUndoLimit);
}

std::string empty_patch_text() {
  // The envelope's writer, as the "patch" reply writes it.
  std::string envelope;
  codec::json::Writer w(envelope);
  codec::json::Apart<codec::json::Codec<Envelope>>::write(w, Envelope{});
  auto tree = codec::json::parse(envelope);
  const codec::json::Value* patch = tree ? tree->find("patch") : nullptr;
  if (!patch) return {};
  std::string out;
  codec::json::Writer back(out);
  back.value(*patch);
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

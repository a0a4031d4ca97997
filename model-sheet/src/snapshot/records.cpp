// Writing and reading the snapshot's JSON text. Both go through the records'
// declarations; the instantiations of the large records live here only.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json.h"

namespace model_sheet::snapshot {

std::string write(const WorkbookSnapshot& snap) {
  // About 40 bytes a cell, so that a large sheet grows the buffer rarely.
  std::size_t cells = 0;
  for (const SheetSnapshot& s : snap.sheets) cells += s.cells.size();
  std::string out;
  out.reserve(256 + cells * 40);
  codec::json::Writer w(out);
  codec::json::write_value(w, snap);
  return out;
}

std::expected<WorkbookSnapshot, codec::json::JsonError> read(std::string_view text) {
  return codec::json::read<WorkbookSnapshot>(text);
}

}  // namespace model_sheet::snapshot

// Writing and reading the snapshot's JSON text. Both go through the records'
// declarations; the instantiations of the large records live here only.
#include "model_sheet/snapshot/snapshot.h"

#include "codec/json.h"

namespace model_sheet::snapshot {

std::string write(const WorkbookSnapshot& snap) {
  // Room for the longest members of every cell besides its input, so that the
  // buffer is never doubled and copied near the end of a large workbook. The
  // pages a shorter text leaves untouched are never mapped.
  std::size_t bytes = 256;
  for (const SheetSnapshot& s : snap.sheets) {
    bytes += 256 + (s.cols.size() + s.rows.size()) * 160;
    for (const CellSnapshot& c : s.cells) bytes += 64 + c.input.size();
  }
  std::string out;
  out.reserve(bytes);
  codec::json::Writer w(out);
  codec::json::write_value(w, snap);
  return out;
}

std::expected<WorkbookSnapshot, codec::json::JsonError> read(std::string_view text) {
  return codec::json::read<WorkbookSnapshot>(text);
}

}  // namespace model_sheet::snapshot

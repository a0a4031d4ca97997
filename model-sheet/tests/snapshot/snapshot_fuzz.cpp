// Fuzz target of the snapshot reader and loader: any text read as a snapshot
// (streamed and whole-tree reads must agree), written back and read again to
// equal records, and built into a workbook; a workbook that loads writes a
// snapshot that loads again and writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/json.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace {

namespace ms = model_sheet;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto snap = ms::snapshot::read(text);
  // The streamed lists read exactly as a tree of the whole text reads.
  std::expected<ms::snapshot::WorkbookSnapshot, codec::json::JsonError> whole =
      std::unexpected(codec::json::JsonError{});
  if (auto tree = codec::json::parse(text)) {
    whole = codec::json::read_value<ms::snapshot::WorkbookSnapshot>(*tree, codec::json::Reader::from_text(text));
    check(whole.has_value() == snap.has_value());
    if (whole) check(*whole == *snap);
    else check(whole.error().text() == snap.error().text());
  } else {
    check(!snap && snap.error().text() == tree.error().text());
  }
  if (!snap) return 0;

  const std::string written = ms::snapshot::write(*snap);
  auto again = ms::snapshot::read(written);
  check(again.has_value() && *again == *snap);

  auto wb = ms::Workbook::from_snapshot(*snap);
  if (!wb) {
    check(!wb.error().to_string().empty());
    return 0;
  }
  const std::string first = ms::snapshot::write(wb->to_snapshot());
  auto reread = ms::snapshot::read(first);
  check(reread.has_value());
  auto rebuilt = ms::Workbook::from_snapshot(*reread);
  check(rebuilt.has_value());
  check(ms::snapshot::write(rebuilt->to_snapshot()) == first);
  return 0;
}

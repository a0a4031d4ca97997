// Fuzz target of the pivot record readers: any text read as each pivot
// record, straight from text and from a buffered value. No reader may
// crash; whatever reads from text must read equal from a buffered value,
// and what is written must read back equal and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json.h"
#include "model_sheet/pivot/mod.h"

namespace {

namespace cj = codec::json;
namespace pv = model_sheet::pivot;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void exercise(std::string_view text, const cj::Value* tree) {
  auto from_text = cj::read<T>(text);
  std::expected<T, cj::JsonError> from_buffer = std::unexpected(cj::JsonError{});
  if (tree) from_buffer = cj::read_value<T>(*tree);
  // Every text that fails to parse fails every record read.
  if (!tree) check(!from_text);
  if (!from_text) return;
  check(from_buffer.has_value() && *from_buffer == *from_text);
  auto written = cj::write(*from_text);
  check(written.has_value());
  auto again = cj::read<T>(*written);
  check(again.has_value() && *again == *from_text);
  auto rewritten = cj::write(*again);
  check(rewritten.has_value() && *rewritten == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = cj::parse(text);
  const cj::Value* parsed = tree ? &*tree : nullptr;
  exercise<std::vector<pv::Item>>(text, parsed);
  exercise<pv::Item>(text, parsed);
  exercise<pv::CalculatedItem>(text, parsed);
  exercise<pv::FieldKind>(text, parsed);
  exercise<pv::DataField>(text, parsed);
  exercise<pv::PageField>(text, parsed);
  exercise<pv::SortOrder>(text, parsed);
  exercise<pv::Subtotals>(text, parsed);
  exercise<pv::PivotOptions>(text, parsed);
  exercise<pv::PivotSource>(text, parsed);
  exercise<pv::FieldGroup>(text, parsed);
  exercise<pv::GroupSpec>(text, parsed);
  exercise<pv::PivotFilter>(text, parsed);
  exercise<pv::RawPivotXml>(text, parsed);
  exercise<pv::PivotRect>(text, parsed);
  exercise<pv::CacheField>(text, parsed);
  exercise<pv::PivotCache>(text, parsed);
  exercise<pv::AxisField>(text, parsed);
  exercise<pv::PivotFields>(text, parsed);
  exercise<pv::PivotTable>(text, parsed);
  return 0;
}

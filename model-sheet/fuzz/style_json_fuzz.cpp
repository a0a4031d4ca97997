// Fuzz target of the style readers: any text read as a cell style, a style
// list, a colour and a media record, straight from text and from a buffered
// value. Whatever reads from text must read the same from a buffered value,
// and what is written must read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json.h"
#include "core_model/color.h"
#include "core_model/media.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/style/style_table.h"

namespace {

namespace cj = codec::json;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void exercise(std::string_view text, const cj::Value* tree) {
  auto from_text = cj::read<T>(text);
  std::expected<T, cj::JsonError> from_buffer = std::unexpected(cj::JsonError{});
  if (tree) from_buffer = cj::read_value<T>(*tree);
  if (!from_text) return;
  check(from_buffer.has_value());
  auto written = cj::write(*from_text);
  check(written.has_value());
  auto written_buffered = cj::write(*from_buffer);
  check(written_buffered.has_value() && *written_buffered == *written);
  auto again = cj::read<T>(*written);
  check(again.has_value());
  auto rewritten = cj::write(*again);
  check(rewritten.has_value() && *rewritten == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = cj::parse(text);
  const cj::Value* parsed = tree ? &*tree : nullptr;
  exercise<model_sheet::CellStyle>(text, parsed);
  exercise<std::vector<model_sheet::CellStyle>>(text, parsed);
  exercise<core_model::Color>(text, parsed);
  exercise<core_model::Media>(text, parsed);
  if (auto list = cj::read<std::vector<model_sheet::CellStyle>>(text)) {
    auto built = model_sheet::StyleTable::from_list(*list);
    check(built.ids.size() == list->size());
    for (model_sheet::StyleId id : built.ids) check(id < built.table.len());
  }
  return 0;
}

// Fuzz target of the sheet-chart readers: any text read as an anchor, a
// chart and a chart object, straight from text and from a buffered value,
// the two compared, written back and read again (a chart's labels that show
// nothing are not written, so its second text must equal its first
// rewrite); every chart object read is handed to a workbook, whose list must
// stay as it was when the object is refused, and resolved; the text is also
// read as a stored reference formula.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chart_json_fuzz.h"
#include "codec/json.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/workbook/workbook.h"

namespace {
namespace cj = codec::json;
using chart_json_fuzz::check;
using chart_json_fuzz::exercise;
using model_sheet::chart::ChartAnchor;
using model_sheet::chart::ChartObject;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = cj::parse(text);
  const cj::Value* parsed = tree ? &*tree : nullptr;
  exercise<ChartAnchor>(text, parsed);
  chart_json_fuzz::exercise_chart(text, parsed);
  if (auto object = exercise<ChartObject>(text, parsed)) {
    model_sheet::Workbook wb;
    const engine_formula::SheetId sheet{0};
    const auto before = wb.charts(sheet);
    auto added = wb.add_chart(sheet, *object);
    if (!added) check(wb.charts(sheet) == before);
    (void)wb.resolve_chart(object->chart, sheet);
    (void)wb.chart_extras(object->chart, sheet);
  }
  (void)model_sheet::chart::parse_ref(text);
  return 0;
}

// Fuzz target of the chart records' readers: any text read as each family
// (data references, fills, shape formats, text formats, text sources, titles,
// layouts, data labels, series, markers, data points, trendlines, error bars,
// axes, crossings, legends, data tables, up/down bars, chart kinds, whole
// charts), straight from text and from a buffered value.
// Whatever reads from text must read the same from a buffered value, what is
// read holds no non-finite number, and what is written must read back equal
// and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json.h"
#include "core_model/chart/axes.h"
#include "core_model/chart/chart.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/error_bars.h"
#include "core_model/chart/fill.h"
#include "core_model/chart/kind.h"
#include "core_model/chart/labels.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/legend.h"
#include "core_model/chart/line.h"
#include "core_model/chart/series.h"
#include "core_model/chart/text.h"
#include "core_model/chart/trendline.h"

namespace {

namespace cj = codec::json;
namespace chart = core_model::chart;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void exercise(std::string_view text, const cj::Value* tree) {
  auto from_text = cj::read<T>(text);
  std::expected<T, cj::JsonError> from_buffer = std::unexpected(cj::JsonError{});
  if (tree) from_buffer = cj::read_value<T>(*tree);
  if (!from_text) return;
  check(from_buffer.has_value() && *from_buffer == *from_text);
  // JSON carries no NaN, so every record read equals itself.
  check(*from_text == *from_text);
  auto written = cj::write(*from_text);
  check(written.has_value());
  auto again = cj::read<T>(*written);
  check(again.has_value() && *again == *from_text);
  auto rewritten = cj::write(*again);
  check(rewritten.has_value() && *rewritten == *written);
}

// A whole chart: labels that show nothing are not written, so what is
// written once reads back to what is written again.
void exercise_chart(std::string_view text, const cj::Value* tree) {
  auto from_text = cj::read<chart::Chart>(text);
  std::expected<chart::Chart, cj::JsonError> from_buffer = std::unexpected(cj::JsonError{});
  if (tree) from_buffer = cj::read_value<chart::Chart>(*tree);
  if (!from_text) return;
  check(from_buffer.has_value() && *from_buffer == *from_text);
  auto written = cj::write(*from_text);
  check(written.has_value());
  auto again = cj::read<chart::Chart>(*written);
  check(again.has_value());
  auto rewritten = cj::write(*again);
  check(rewritten.has_value() && *rewritten == *written);
  check(again->formulas() == from_text->formulas());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = cj::parse(text);
  const cj::Value* parsed = tree ? &*tree : nullptr;
  exercise<chart::DataRef>(text, parsed);
  exercise<chart::Fill>(text, parsed);
  exercise<chart::AreaFill>(text, parsed);
  exercise<chart::ShapeFormat>(text, parsed);
  exercise<chart::TextFormat>(text, parsed);
  exercise<chart::TextSource>(text, parsed);
  exercise<chart::ChartTitle>(text, parsed);
  exercise<chart::ManualLayout>(text, parsed);
  exercise<chart::DataLabels>(text, parsed);
  exercise<chart::Series>(text, parsed);
  exercise<std::vector<chart::Series>>(text, parsed);
  exercise<chart::Marker>(text, parsed);
  exercise<chart::DataPoint>(text, parsed);
  exercise<chart::Trendline>(text, parsed);
  exercise<chart::ErrorBars>(text, parsed);
  exercise<chart::Axes>(text, parsed);
  exercise<chart::Axis>(text, parsed);
  exercise<chart::Crosses>(text, parsed);
  exercise<chart::Legend>(text, parsed);
  exercise<chart::DataTable>(text, parsed);
  exercise<chart::UpDownBars>(text, parsed);
  exercise<chart::ChartKind>(text, parsed);
  exercise_chart(text, parsed);
  return 0;
}

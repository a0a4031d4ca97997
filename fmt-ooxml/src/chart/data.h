// Series data in chart parts: a reference with its cache or literal values
// ("c:numRef", "c:strRef", "c:numLit", "c:strLit") read into DataRef, and
// written back with caches taken fresh from the workbook through ChartData.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/reading.h"
#include "core_model/chart/data_ref.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// The longest cache or literal list one data element may give.
inline constexpr std::size_t kMaxCacheLength = 1'048'576;

// A source that also keeps the bytes written for a reference met more than
// once in a part (categories every series shares), so that later
// occurrences are copied instead of formatted again. `memo` gives the slot
// for a formula written as numbers or as texts, or null when the formula is
// not worth keeping.
class MemoData : public ChartData {
 public:
  virtual std::string* memo(std::string_view formula, bool numeric) const = 0;
};

enum class CacheMode : std::uint8_t { Numbers, Texts };

// A data element ("c:val", "c:cat", "c:plus", ...): the first reference or
// literal child decides; none when there is none.
std::optional<cm::DataRef> read_data(const xml::El& data, ReaderNotes& notes);
// The list of a cache or literal element, at most kMaxCacheLength long and
// within the load's budget. The length is charged to the budget as if the
// list were dense, so what a user later makes dense stays bounded; what is
// held is only the points the element has.
cm::ChartValues cache_values(const xml::El& cache, CacheMode mode, ReaderNotes& notes);
// The "c:pt" children with a readable index, in document order.
std::vector<std::pair<std::uint64_t, std::string>> points(const xml::El& cache);

// The reference or literal element of `ref`; `numbers_always` writes it
// numerically whatever its values. `data` may be null (nothing resolves).
void write_data(xml::XmlOut& out, const cm::DataRef& ref, const ChartData* data, bool numbers_always);

}  // namespace fmt_ooxml::chart

// The workbook's recommended pivot tables: the source read into a throw-away
// cache, normalised, and its proposals with their previews.
#include "model_sheet/pivot/recommend.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

std::expected<std::vector<pivot::recommend::Proposal>, Error> Workbook::recommend_pivot_layouts(
    const pivot::PivotSource& source, std::size_t preview_rows) const {
  auto read = read_pivot_source(source);
  if (!read) return std::unexpected(std::move(read.error()));
  pivot::PivotCache cache;
  cache.source = source;
  cache.fields = std::move(read->first);
  cache.records = pivot::Shared<std::vector<pivot::Record>>(std::move(read->second));
  cache.normalize();
  return pivot::recommend::proposals(cache, preview_rows);
}

}  // namespace model_sheet

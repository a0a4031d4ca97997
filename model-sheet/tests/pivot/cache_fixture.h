// Pivot caches for the tests: named fields over given records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model_sheet/pivot/cache.h"

namespace model_sheet::pivot {

// The named fields with these records, as read: not normalised, no source.
inline PivotCache raw_cache(std::vector<std::string> names, std::vector<Record> records) {
  PivotCache c;
  for (std::string& n : names) c.fields.emplace_back(std::move(n));
  c.records = std::move(records);
  return c;
}

// The same cache normalised, as cache 1 over the name "N": what a table is
// computed from.
inline PivotCache make_cache(std::vector<std::string> names, std::vector<Record> records) {
  PivotCache c = raw_cache(std::move(names), std::move(records));
  c.id = 1;
  c.source = PivotSource::Name{"N"};
  c.normalize();
  return c;
}

}  // namespace model_sheet::pivot

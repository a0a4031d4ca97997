// Recommended pivot tables: the profile of each cache field, the layouts
// proposed for a cache (category and value fields put into fixed patterns,
// scored and cut to the best ten) and the text preview of one layout. All of
// it reads the cache only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/table.h"

namespace model_sheet::pivot {

class CtxShare;

namespace recommend {

// What one cache field holds over all records.
struct Profile {
  // Distinct non-blank values by item key.
  std::uint32_t distinct = 0;
  // Some record holds a number and none a non-blank non-number.
  bool numeric = false;
  // Named like an identifier, or texts that never repeat.
  bool identifier_like = false;
  // No record holds a non-blank value.
  bool empty = true;
  friend bool operator==(const Profile&, const Profile&) = default;
};

// One proposed layout; `score` orders the proposals and is never shown.
struct Recommendation {
  std::string caption;
  PivotFields fields;
  double score = 0;
  friend bool operator==(const Recommendation&, const Recommendation&) = default;
};

// A proposal as the document shows it: its caption, its layout and the
// preview of that layout.
struct Proposal {
  std::string caption;
  PivotFields fields;
  std::vector<std::vector<std::string>> preview;
  friend bool operator==(const Proposal&, const Proposal&) = default;
};

// The rows of a preview the document asks for.
inline constexpr std::size_t kPreviewRows = 12;

// The most proposals recommend_pivots gives.
inline constexpr std::size_t kMaxRecommendations = 10;

// The profile of field `field` (an empty profile for a field the cache does
// not have); a record shorter than the field list is blank there.
Profile profile(const PivotCache& cache, std::uint32_t field);
// The same, taking the field's record items from `share` (null: worked out
// here) where the field is a plain source field.
Profile profile(const PivotCache& cache, std::uint32_t field, CtxShare* share);
// The profile by a walk over every record's value, as a check of the above.
Profile profile_by_scan(const PivotCache& cache, std::uint32_t field);

// At most ten layouts for the cache, best first; equal scores keep the order
// they were made in. Empty for a cache without records or fields, and when no
// field makes a row category.
std::vector<Recommendation> recommend_pivots(const PivotCache& cache);
std::vector<Recommendation> recommend_pivots(const PivotCache& cache, CtxShare* share);

// The body of the layout computed as a throw-away table "Preview" at A1: at
// most `max_rows` rows, each the display texts of the body's columns (empty
// where the output has no cell). Empty when the computation refuses the
// layout. With a share, previews over one cache read its records once.
std::vector<std::vector<std::string>> recommendation_preview(const PivotCache& cache, const PivotFields& fields,
                                                             std::size_t max_rows);
std::vector<std::vector<std::string>> recommendation_preview(const PivotCache& cache, const PivotFields& fields,
                                                             std::size_t max_rows, CtxShare* share);

// recommend_pivots of the cache, each proposal with its preview of at most
// `max_rows` rows; the previews share one reading of the records.
std::vector<Proposal> proposals(const PivotCache& cache, std::size_t max_rows = kPreviewRows);

}  // namespace recommend
}  // namespace model_sheet::pivot

// Fresh ids for a sheet's or workbook's objects (private to model-sheet):
// after the largest id in use, counted in 64 bits so that a list holding
// 4,294,967,295 (an id a file may carry) never wraps to 0 or a duplicate;
// past the top, the smallest ids from 1 that nothing holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace model_sheet {

class FreshIds {
 public:
  explicit FreshIds(std::vector<std::uint32_t> used) : used_(std::move(used)) {
    std::sort(used_.begin(), used_.end());
    next_ = used_.empty() ? 1 : std::uint64_t{used_.back()} + 1;
  }
  std::uint32_t take() {
    if (next_ <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(next_++);
    // Ids given out from here on are below every used one that the cursor
    // has not passed, so the sorted list stays a valid guide.
    while (true) {
      while (at_ < used_.size() && used_[at_] < low_) ++at_;
      if (at_ < used_.size() && used_[at_] == low_) {
        ++low_;
        continue;
      }
      return low_++;
    }
  }

 private:
  std::vector<std::uint32_t> used_;  // ascending
  std::uint64_t next_ = 1;
  std::uint32_t low_ = 1;
  std::size_t at_ = 0;
};

}  // namespace model_sheet

// The working set of comment ids that a run of new ids draws on (a file's
// threads, a conversion of notes, a sheet copy): hashed, so it is made in
// one pass over the workbook's threads and answers each test in constant
// time. It only tells whether an id is taken; it hands out no order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model_sheet {
class Workbook;
}

namespace model_sheet::annotations {

class CommentIds {
 public:
  CommentIds() = default;
  // Every thread and reply id on the workbook's listed sheets.
  explicit CommentIds(const Workbook& wb);

  bool contains(std::string_view id) const;
  // True when `id` was not in the set before.
  bool insert(std::string_view id);
  std::size_t size() const noexcept { return size_; }

  // The GUID of "comment:{base}:{n}" for the first n whose GUID is not in
  // the set, added to it: the id Workbook::fresh_comment_id gives with the
  // same ids in use.
  std::string fresh(std::string_view base);
  // The GUID of "{prefix}{n}" for the first such n, added to the set.
  std::string first_free(std::string_view prefix);

 private:
  // The ids stand back to back in one buffer and an open-addressed table
  // of (hash, place) finds them: no allocation per id.
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    std::size_t length = kEmpty;
  };
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

  void reserve(std::size_t ids);
  // The slot holding `id`, or the empty slot where it would go.
  std::size_t find_slot(std::string_view id, std::uint64_t hash) const;

  std::string bytes_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace model_sheet::annotations

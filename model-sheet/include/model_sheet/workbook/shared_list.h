// SharedList<T>: a list of sheet objects held in one shared buffer. Copies
// share the buffer, so a workbook copy, the before-state a command takes of
// every sheet and the undo entry that keeps an old list cost a pointer each;
// two lists on one buffer compare equal without a look inside. A writer
// that changes a shared list gets its own buffer first (copy on write), so
// every copy keeps the items it was made with.
#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "codec/json/custom.h"
#include "codec/json/reader.h"
#include "codec/json/record.h"

namespace model_sheet {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT: a list is its items
      : list_(items.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(items))) {}
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
  template <std::input_iterator It>
  SharedList(It first, It last) : SharedList(std::vector<T>(first, last)) {}

  const std::vector<T>& get() const noexcept { return list_ ? *list_ : empty_list(); }
  operator const std::vector<T>&() const noexcept { return get(); }  // NOLINT
  std::span<const T> span() const noexcept { return get(); }
  std::vector<T> to_vector() const { return get(); }

  bool empty() const noexcept { return get().empty(); }
  std::size_t size() const noexcept { return get().size(); }
  const T& operator[](std::size_t i) const noexcept { return get()[i]; }
  const T& front() const noexcept { return get().front(); }
  const T& back() const noexcept { return get().back(); }
  const_iterator begin() const noexcept { return get().begin(); }
  const_iterator end() const noexcept { return get().end(); }

  // The items for changing in place: the buffer itself when this list is its
  // only holder, else a fresh copy of it that this list then holds. The
  // reference is good until the list is next copied, assigned or edited.
  std::vector<T>& edit() {
    if (!list_) {
      list_ = std::make_shared<std::vector<T>>();
    } else if (list_.use_count() != 1) {
      list_ = std::make_shared<std::vector<T>>(*list_);
    } else {
      // The last other holder may have let go on another thread just now:
      // its reads of the items happen before the writes that follow.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *list_;
  }
  void clear() noexcept { list_.reset(); }

  bool shares_buffer(const SharedList& other) const noexcept { return list_ == other.list_; }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.list_ == b.list_ || a.get() == b.get();
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) { return a.get() == b; }

 private:
  static const std::vector<T>& empty_list() noexcept {
    static const std::vector<T> none;
    return none;
  }
  // Null or empty: no item. Never changed while another list holds it.
  std::shared_ptr<std::vector<T>> list_;
};

// Written and read as the array of its items. Declared only: the reads and
// writes of every item type held so are compiled once, in shared_list.cpp,
// not in each unit that includes the workbook; a new item type adds its
// instantiation there.
template <class T>
codec::json::Status read_shared_list(const codec::json::Reader& r, const codec::json::Value& v,
                                     SharedList<T>& out);
template <class T>
void write_shared_list(codec::json::Writer& w, const SharedList<T>& l);
template <class T>
constexpr auto json_description(codec::json::type_t<SharedList<T>>) {
  return codec::json::custom<SharedList<T>>("a sequence", &read_shared_list<T>, &write_shared_list<T>);
}

}  // namespace model_sheet

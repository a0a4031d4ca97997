// Runs of values that many pivot lines hold in common. A line's keys and
// path are the walk's current ones at the line's depth, so a table with
// thousands of row fields would hold thousands of lines each copying
// thousands of values: memory with the square of the fields. A SharedRun is
// a read-only view into a store it keeps alive; a RunStack is the walk's
// current run, handing out views that share one store while the run only
// grows or shrinks at its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace model_sheet::pivot {

template <class T>
class SharedRun {
 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;

  SharedRun() = default;
  // A run of its own (tests and single lines).
  SharedRun(std::vector<T> own)  // NOLINT(google-explicit-constructor): reads as the vector it replaces
      : store_(std::make_shared<const std::vector<T>>(std::move(own))) {
    const auto* v = static_cast<const std::vector<T>*>(store_.get());
    data_ = v->data();
    size_ = v->size();
  }
  SharedRun(std::initializer_list<T> list) : SharedRun(std::vector<T>(list)) {}
  SharedRun(std::shared_ptr<const void> store, const T* data, std::size_t size)
      : store_(std::move(store)), data_(data), size_(size) {}

  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  operator std::span<const T>() const { return {data_, size_}; }  // NOLINT(google-explicit-constructor)
  // What keeps the values alive, for a view handed on outside the model.
  const std::shared_ptr<const void>& store() const { return store_; }

  friend bool operator==(const SharedRun& a, const SharedRun& b) { return std::ranges::equal(a, b); }

 private:
  std::shared_ptr<const void> store_;
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

// The current run of a depth-first walk. Views of it are laid out in chunks
// that never move: a view taken after a push extends the run already laid
// out, a view after a pop is a prefix of it, and only a run that differs
// from what is laid out past its common prefix (a sibling after its
// brother's descendants) is copied again.
template <class T>
class RunStack {
 public:
  void push(T value) { run_.push_back(std::move(value)); }
  void pop() {
    run_.pop_back();
    laid_ = std::min(laid_, run_.size());
  }
  std::size_t size() const { return run_.size(); }

  SharedRun<T> view() {
    const std::size_t n = run_.size();
    if (n == 0) return {};
    if (laid_ < n) {
      // What follows the laid-out prefix belongs to views already handed
      // out: lay the whole run out again after them.
      if (!chunk_ || base_ + laid_ != used_) {
        base_ = used_;
        laid_ = 0;
      }
      if (!chunk_ || base_ + n > capacity_) {
        capacity_ = std::max<std::size_t>({capacity_ * 2, n * 2, 256});
        chunk_ = std::shared_ptr<T[]>(new T[capacity_]);
        base_ = 0;
        laid_ = 0;
      }
      std::copy(run_.begin() + static_cast<std::ptrdiff_t>(laid_), run_.end(), chunk_.get() + base_ + laid_);
      used_ = base_ + n;
      laid_ = n;
    }
    return SharedRun<T>(chunk_, chunk_.get() + base_, n);
  }

 private:
  std::vector<T> run_;
  std::shared_ptr<T[]> chunk_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;  // the chunk's slots handed out so far
  std::size_t base_ = 0;  // where the run is laid out in the chunk
  std::size_t laid_ = 0;  // how much of the run is laid out there
};

}  // namespace model_sheet::pivot

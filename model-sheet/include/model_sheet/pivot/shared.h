// Shared<T>: an immutable value held behind a shared pointer, copied on the
// first write. Pivot caches keep their records and shared items this way, so
// the copies that undo and snapshots take of every cache cost a reference.
#pragma once

#include <memory>
#include <utility>

namespace model_sheet::pivot {

template <class T>
class Shared {
 public:
  Shared() : p_(empty()) {}
  Shared(T value) : p_(std::make_shared<T>(std::move(value))) {}  // NOLINT: a list converts

  const T& operator*() const noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  const T& get() const noexcept { return *p_; }

  // The value for writing: copied first when another holder shares it.
  T& edit() {
    if (p_.use_count() != 1) p_ = std::make_shared<T>(*p_);
    // Every object behind p_ was made non-const by make_shared<T>.
    return const_cast<T&>(*p_);
  }

  // Whether both hold the very same storage.
  bool shares(const Shared& o) const noexcept { return p_ == o.p_; }

  // Shared storage is equal without looking at it.
  friend bool operator==(const Shared& a, const Shared& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

 private:
  static const std::shared_ptr<const T>& empty() {
    static const std::shared_ptr<const T> e = std::make_shared<T>();
    return e;
  }
  std::shared_ptr<const T> p_;
};

}  // namespace model_sheet::pivot

// Shared<T>: an immutable value held behind a shared pointer, copied on the
// first write. Pivot caches keep their records and shared items this way, so
// the copies that undo and snapshots take of every cache cost a reference.
// Its JSON form is the form of the value it holds; a shared list may also be
// read streamed, element by element.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/json/record.h"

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

  // The storage itself, for holders that must know it stays this storage:
  // while it is held, edit() copies instead of writing in place.
  const std::shared_ptr<const T>& storage() const noexcept { return p_; }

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

// Read and written as the value held; what is read gets storage of its own.
template <class T>
struct codec::json::Codec<model_sheet::pivot::Shared<T>> {
  static Status read(const Reader& r, const Value& v, model_sheet::pivot::Shared<T>& out) {
    T value{};
    if (Status s = Codec<T>::read(r, v, value); !s) return s;
    out = model_sheet::pivot::Shared<T>(std::move(value));
    return {};
  }
  static void write(Writer& w, const model_sheet::pivot::Shared<T>& v) { Codec<T>::write(w, *v); }
  static std::string expecting() { return Codec<T>::expecting(); }
};

// A shared list declared streamed() reads as the plain list does when
// streamed, and is then put behind its pointer without a copy.
template <class E, class A>
struct codec::json::Streamed<model_sheet::pivot::Shared<std::vector<E, A>>> {
  static constexpr bool is_streamed = true;
  static Status read(const Reader& r, const Value& v, model_sheet::pivot::Shared<std::vector<E, A>>& out) {
    std::vector<E, A> list;
    if (Status s = Streamed<std::vector<E, A>>::read(r, v, list); !s) return s;
    out = model_sheet::pivot::Shared<std::vector<E, A>>(std::move(list));
    return {};
  }
  static void write(Writer& w, const model_sheet::pivot::Shared<std::vector<E, A>>& v) {
    Codec<std::vector<E, A>>::write(w, *v);
  }
  static std::string expecting() { return Codec<std::vector<E, A>>::expecting(); }
};

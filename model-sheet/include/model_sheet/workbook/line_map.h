// LineMap: the settings of a sheet's lines by line number, sorted, in short
// sorted chunks, so that a structural edit moves the keys of every later line
// in place (one pass of additions) instead of taking every node out of a tree
// and putting it back; lookups are two binary searches.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace model_sheet {

// A sorted map from line numbers to records with the read interface of a
// std::map (iteration in ascending order, find, lower_bound, upper_bound).
// Records are changed only through its own writers (insert_or_assign, erase,
// shift_keys); any writer invalidates every iterator.
template <class Info>
class LineMap {
 public:
  using value_type = std::pair<std::uint32_t, Info>;

 private:
  using Chunk = std::vector<value_type>;
  // Entries per chunk: a chunk full of records is a few kilobytes, moved
  // whole on an insertion in its middle.
  static constexpr std::size_t kChunk = 256;

 public:
  using key_type = std::uint32_t;
  using mapped_type = Info;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = LineMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const noexcept { return (*chunks_)[chunk_][pos_]; }
    pointer operator->() const noexcept { return &(*chunks_)[chunk_][pos_]; }
    const_iterator& operator++() noexcept {
      if (++pos_ == (*chunks_)[chunk_].size()) {
        ++chunk_;
        pos_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() noexcept {
      if (pos_ == 0) {
        --chunk_;
        pos_ = (*chunks_)[chunk_].size() - 1;
      } else {
        --pos_;
      }
      return *this;
    }
    const_iterator operator--(int) noexcept {
      const_iterator old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.chunk_ == b.chunk_ && a.pos_ == b.pos_;
    }

   private:
    friend class LineMap;
    const_iterator(const std::vector<Chunk>* chunks, std::size_t chunk, std::size_t pos) noexcept
        : chunks_(chunks), chunk_(chunk), pos_(pos) {}
    const std::vector<Chunk>* chunks_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t pos_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  LineMap() = default;
  LineMap(const LineMap&) = default;
  LineMap& operator=(const LineMap&) = default;
  // A map moved from is left empty.
  LineMap(LineMap&& other) noexcept
      : chunks_(std::move(other.chunks_)), lasts_(std::move(other.lasts_)), size_(std::exchange(other.size_, 0)) {
    other.clear();
  }
  LineMap& operator=(LineMap&& other) noexcept {
    if (this != &other) {
      chunks_ = std::move(other.chunks_);
      lasts_ = std::move(other.lasts_);
      size_ = std::exchange(other.size_, 0);
      other.clear();
    }
    return *this;
  }
  LineMap(std::initializer_list<value_type> entries) {
    for (const value_type& e : entries) insert_or_assign(e.first, e.second);
  }
  // From (and, below, to) a std::map, for callers that keep one.
  LineMap(const std::map<std::uint32_t, Info>& entries) {  // NOLINT: implicit on purpose
    for (const auto& [k, v] : entries) insert_or_assign(k, v);
  }

  operator std::map<std::uint32_t, Info>() const {
    std::map<std::uint32_t, Info> out;
    for (const value_type& e : *this) out.emplace_hint(out.end(), e.first, e.second);
    return out;
  }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const_iterator begin() const noexcept { return {&chunks_, 0, 0}; }
  const_iterator end() const noexcept { return {&chunks_, chunks_.size(), 0}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  // The first entry at or after `key`.
  const_iterator lower_bound(std::uint32_t key) const noexcept {
    const std::size_t c = chunk_for(key);
    if (c == chunks_.size()) return end();
    const Chunk& ch = chunks_[c];
    const auto it = std::lower_bound(ch.begin(), ch.end(), key, [](const value_type& e, std::uint32_t k) {
      return e.first < k;
    });
    return {&chunks_, c, static_cast<std::size_t>(it - ch.begin())};
  }
  // The first entry after `key`.
  const_iterator upper_bound(std::uint32_t key) const noexcept {
    if (key == UINT32_MAX) return end();
    return lower_bound(key + 1);
  }
  const_iterator find(std::uint32_t key) const noexcept {
    const const_iterator it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  bool contains(std::uint32_t key) const noexcept { return find(key) != end(); }
  size_type count(std::uint32_t key) const noexcept { return contains(key) ? 1 : 0; }

  // Stores `info` under `key`, replacing what was there; true when the key
  // is new.
  bool insert_or_assign(std::uint32_t key, const Info& info) {
    std::size_t c = chunk_for(key);
    if (c == chunks_.size()) {
      // After every key: appended, filling the last chunk before a new one.
      if (chunks_.empty() || chunks_.back().size() >= kChunk) {
        chunks_.emplace_back().reserve(kChunk);
        lasts_.push_back(key);
      }
      chunks_.back().emplace_back(key, info);
      lasts_.back() = key;
      ++size_;
      return true;
    }
    Chunk* ch = &chunks_[c];
    auto it = std::lower_bound(ch->begin(), ch->end(), key, [](const value_type& e, std::uint32_t k) {
      return e.first < k;
    });
    if (it->first == key) {
      it->second = info;
      return false;
    }
    if (ch->size() >= kChunk) {
      split(c);
      if (key > lasts_[c]) ++c;
      ch = &chunks_[c];
      it = std::lower_bound(ch->begin(), ch->end(), key, [](const value_type& e, std::uint32_t k) {
        return e.first < k;
      });
    }
    ch->emplace(it, key, info);
    ++size_;
    return true;
  }

  // Removes the entry of `key`; the number removed (0 or 1).
  size_type erase(std::uint32_t key) {
    const std::size_t c = chunk_for(key);
    if (c == chunks_.size()) return 0;
    Chunk& ch = chunks_[c];
    const auto it = std::lower_bound(ch.begin(), ch.end(), key, [](const value_type& e, std::uint32_t k) {
      return e.first < k;
    });
    if (it->first != key) return 0;
    ch.erase(it);
    --size_;
    if (ch.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(c));
    } else {
      lasts_[c] = ch.back().first;
    }
    return 1;
  }

  void clear() noexcept {
    chunks_.clear();
    lasts_.clear();
    size_ = 0;
  }

  // Gives every key at or after `from` the key `to(key)`, or removes its
  // entry where `to` gives none. `to` must keep the order of the keys it
  // keeps (a structural edit's line map does), so the entries move in place.
  template <class To>
  void shift_keys(std::uint32_t from, const To& to) {
    std::size_t c = chunk_for(from);
    std::size_t kept_chunks = c;
    std::optional<std::uint32_t> last_kept;
    if (c > 0) last_kept = lasts_[c - 1];
    for (; c < chunks_.size(); ++c) {
      Chunk& ch = chunks_[c];
      std::size_t out = 0;
      for (std::size_t i = 0; i < ch.size(); ++i) {
        value_type& e = ch[i];
        std::optional<std::uint32_t> key;
        if (e.first < from) {
          key = e.first;
        } else {
          key = to(e.first);
        }
        if (!key) continue;
        assert((!last_kept || *last_kept < *key) && "a key shift must keep the order of the keys");
        last_kept = key;
        if (out != i) ch[out].second = std::move(e.second);
        ch[out].first = *key;
        ++out;
      }
      size_ -= ch.size() - out;
      ch.resize(out);
      if (out == 0) continue;
      lasts_[c] = ch.back().first;
      if (kept_chunks != c) {
        chunks_[kept_chunks] = std::move(ch);
        lasts_[kept_chunks] = lasts_[c];
      }
      ++kept_chunks;
    }
    chunks_.resize(kept_chunks);
    lasts_.resize(kept_chunks);
  }

  friend bool operator==(const LineMap& a, const LineMap& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const LineMap& a, const std::map<std::uint32_t, Info>& b) {
    return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const value_type& x, const auto& y) {
             return x.first == y.first && x.second == y.second;
           });
  }

 private:
  // The first chunk whose last key is at or after `key`.
  std::size_t chunk_for(std::uint32_t key) const noexcept {
    return static_cast<std::size_t>(std::lower_bound(lasts_.begin(), lasts_.end(), key) - lasts_.begin());
  }

  void split(std::size_t c) {
    Chunk& full = chunks_[c];
    const std::size_t half = full.size() / 2;
    Chunk upper;
    upper.reserve(kChunk);
    upper.assign(std::make_move_iterator(full.begin() + static_cast<std::ptrdiff_t>(half)),
                 std::make_move_iterator(full.end()));
    full.resize(half);
    const std::uint32_t upper_last = lasts_[c];
    lasts_[c] = full.back().first;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
    lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(c + 1), upper_last);
  }

  std::vector<Chunk> chunks_;        // none empty; all keys of one below all of the next
  std::vector<std::uint32_t> lasts_;  // the last key of each chunk
  std::size_t size_ = 0;
};

}  // namespace model_sheet

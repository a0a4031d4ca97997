// Comment ids: the ids in use, a fresh id for a new thread or reply, and new
// ids for the threads of a copied sheet. Both makers count on from 0 until a
// candidate is free; the overloads with a caller's set let a file reader or
// a sheet copy make many ids without rebuilding the set each time, and the
// hashed CommentIds makes that set in one linear pass.
#include <algorithm>
#include <string>

#include "model_sheet/annotations/comment_ids.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace annotations {

CommentIds::CommentIds(const Workbook& wb) {
  std::size_t n = 0, bytes = 0;
  for (const auto& [sheet, name] : wb.sheets()) {
    for (const Thread& t : wb.threads(sheet)) {
      n += 1 + t.replies.size();
      bytes += t.id.size();
      for (const Reply& r : t.replies) bytes += r.id.size();
    }
  }
  reserve(n);
  bytes_.reserve(bytes);
  for (const auto& [sheet, name] : wb.sheets()) {
    for (const Thread& t : wb.threads(sheet)) {
      insert(t.id);
      for (const Reply& r : t.replies) insert(r.id);
    }
  }
}

namespace {

std::uint64_t hash_of(std::string_view s) noexcept {
  // FNV-1a, then a final mix so that the low bits (the table index) depend
  // on every byte.
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

void CommentIds::reserve(std::size_t ids) {
  std::size_t cap = 16;
  while (cap < 2 * ids + 2) cap *= 2;
  if (cap <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(cap, Slot{});
  for (const Slot& s : old) {
    if (s.length == kEmpty) continue;
    std::size_t i = s.hash & (cap - 1);
    while (slots_[i].length != kEmpty) i = (i + 1) & (cap - 1);
    slots_[i] = s;
  }
}

std::size_t CommentIds::find_slot(std::string_view id, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.length == kEmpty) return i;
    if (s.hash == hash && std::string_view(bytes_).substr(s.offset, s.length) == id) return i;
  }
}

bool CommentIds::contains(std::string_view id) const {
  if (size_ == 0) return false;
  return slots_[find_slot(id, hash_of(id))].length != kEmpty;
}

bool CommentIds::insert(std::string_view id) {
  // At most half the slots are taken, so every probe ends soon.
  if (2 * (size_ + 1) + 2 > slots_.size()) reserve(std::max<std::size_t>(2 * size_, size_ + 1));
  const std::uint64_t hash = hash_of(id);
  const std::size_t i = find_slot(id, hash);
  if (slots_[i].length != kEmpty) return false;
  slots_[i] = Slot{hash, bytes_.size(), id.size()};
  bytes_.append(id);
  ++size_;
  return true;
}

std::string CommentIds::first_free(std::string_view prefix) {
  std::string seed(prefix);
  for (std::uint32_t n = 0;; ++n) {
    seed.resize(prefix.size());
    seed += std::to_string(n);
    std::string id = guid(seed);
    if (insert(id)) return id;
  }
}

std::string CommentIds::fresh(std::string_view base) {
  return first_free("comment:" + std::string(base) + ":");
}

}  // namespace annotations

std::set<std::string> Workbook::comment_ids() const {
  std::set<std::string> ids;
  for (const auto& [sheet, name] : sheets()) {
    for (const Thread& t : threads(sheet)) {
      ids.insert(t.id);
      for (const annotations::Reply& r : t.replies) ids.insert(r.id);
    }
  }
  return ids;
}

std::string Workbook::fresh_comment_id(std::string_view base) const {
  annotations::CommentIds used(*this);
  return used.fresh(base);
}

std::string Workbook::fresh_comment_id(std::string_view base, std::set<std::string>& used) const {
  const std::string prefix = "comment:" + std::string(base) + ":";
  for (std::uint32_t n = 0;; ++n) {
    std::string id = annotations::guid(prefix + std::to_string(n));
    if (used.insert(id).second) return id;
  }
}

namespace {
void renew(std::string& id, SheetId copy, std::set<std::string>& used) {
  const std::string prefix = "copy:" + id + ":" + std::to_string(copy.id) + ":";
  for (std::uint32_t n = 0;; ++n) {
    std::string candidate = annotations::guid(prefix + std::to_string(n));
    if (used.insert(candidate).second) {
      id = std::move(candidate);
      return;
    }
  }
}
}  // namespace

void Workbook::renew_thread_ids(std::vector<Thread>& list, SheetId copy) const {
  annotations::CommentIds used(*this);
  auto renew_one = [&](std::string& id) { id = used.first_free("copy:" + id + ":" + std::to_string(copy.id) + ":"); };
  for (Thread& t : list) {
    renew_one(t.id);
    for (annotations::Reply& r : t.replies) renew_one(r.id);
  }
}

void Workbook::renew_thread_ids(std::vector<Thread>& list, SheetId copy, std::set<std::string>& used) const {
  for (Thread& t : list) {
    renew(t.id, copy, used);
    for (annotations::Reply& r : t.replies) renew(r.id, copy, used);
  }
}

}  // namespace model_sheet

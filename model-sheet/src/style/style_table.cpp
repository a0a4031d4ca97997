// Interning of cell styles: one hash of the style key per lookup, then
// equality only against entries whose stored hash matches.
#include "model_sheet/style/style_table.h"

#include <cassert>

namespace model_sheet {
namespace {

const CellStyle& default_style() {
  static const CellStyle style;
  return style;
}

}  // namespace

StyleTable::Entry::Entry(const CellStyle& s) : key(s.key()) {
  family = key.family;
  number_format = key.number_format;
  key.family = family;
  key.number_format = number_format;
}

StyleTable::StyleTable() {
  slots_.resize(16);
  intern(CellStyle{});
}

StyleTable::FromList StyleTable::from_list(std::span<const CellStyle> styles) {
  FromList out;
  out.ids.reserve(styles.size());
  for (const CellStyle& style : styles) out.ids.push_back(out.table.intern(style));
  return out;
}

StyleId StyleTable::intern(const CellStyle& style) {
  const StyleKey key = style.key();
  const std::uint64_t hash = key.hash();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kEmpty) break;
    if (slot.hash == hash && entries_[slot.id]->key == key) return slot.id;
  }
  assert(list_.size() < kEmpty && "style table full");
  const auto id = static_cast<StyleId>(list_.size());
  entries_.reserve(list_.size() + 1);
  list_.push_back(style);
  entries_.push_back(std::make_unique<const Entry>(style));
  // Keep the load factor at most one half so that probe runs stay short.
  if ((list_.size()) * 2 > slots_.size()) grow();
  insert_slot(hash, id);
  return id;
}

const CellStyle& StyleTable::get(StyleId id) const noexcept {
  return id < list_.size() ? list_[id] : default_style();
}

void StyleTable::insert_slot(std::uint64_t hash, StyleId id) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].id != kEmpty) i = (i + 1) & mask;
  slots_[i] = Slot{hash, id};
}

void StyleTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (s.id != kEmpty) insert_slot(s.hash, s.id);
  }
}

}  // namespace model_sheet

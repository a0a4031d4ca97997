// Interning of cell styles: one hash of the style key per lookup, then
// equality only against entries whose stored hash matches.
#include "model_sheet/style/style_table.h"

#include <algorithm>
#include <cassert>

#include "engine_formula/value/utf8.h"

namespace model_sheet {
namespace {

namespace utf8 = engine_formula::value::utf8;

const CellStyle& default_style() {
  static const CellStyle style;
  return style;
}

// The style's texts (number-format code, font name) come from outside:
// interned with every ill-formed byte replaced by U+FFFD, so that whatever
// the table holds can be written and read back.
std::string* family_of(CellStyle& s) {
  if (!s.font.font) return nullptr;
  auto* named = std::get_if<core_model::FontFace::Named>(&s.font.font->value);
  return named ? &named->family : nullptr;
}
bool has_ill_formed_text(const CellStyle& s) {
  if (s.number_format && !utf8::is_valid(*s.number_format)) return true;
  const auto* named = s.font.font ? s.font.font->as_named() : nullptr;
  return named && !utf8::is_valid(named->family);
}
CellStyle with_texts_repaired(CellStyle s) {
  if (s.number_format) *s.number_format = utf8::make_valid(*s.number_format);
  if (std::string* family = family_of(s)) *family = utf8::make_valid(*family);
  return s;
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
  if (has_ill_formed_text(style)) return intern(with_texts_repaired(style));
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

void StyleTable::truncate(std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  if (count >= list_.size()) return;
  // A fresh index of the same size: dropping slots in place would cut the
  // probe runs of those after them.
  std::vector<Slot> kept(slots_.size(), Slot{});
  slots_.swap(kept);
  for (const Slot& s : kept) {
    if (s.id != kEmpty && s.id < count) insert_slot(s.hash, s.id);
  }
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(count), list_.end());
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(count), entries_.end());
}

void StyleTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (s.id != kEmpty) insert_slot(s.hash, s.id);
  }
}

}  // namespace model_sheet

// Media tables: the ids of images and the table that lists each distinct
// image once.
#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "model_sheet/picture/media_table.h"

namespace model_sheet::picture {

NamedPicture NamedPicture::naming(const Picture& p, std::string media_id) {
  return NamedPicture{p.id,      p.name, p.descr, p.anchor,       std::move(media_id), std::nullopt,
                      p.edit_as, p.crop, p.line,  p.transparency, p.text,              p.links, p.z_index};
}

Picture NamedPicture::with(core_model::Media image) const {
  return Picture{id, name, descr, anchor, std::move(image), edit_as, crop, line, transparency, text, links, z_index};
}

std::string media_id(const core_model::Media& m) {
  const auto b = m.bytes();
  const std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
  const std::size_t h = std::hash<std::string_view>{}(bytes) ^ (std::hash<std::string_view>{}(m.content_type) * 31);
  return fmt::format("{:016x}-{}", static_cast<std::uint64_t>(h), b.size());
}

const std::string& MediaTable::add(const core_model::Media& m) {
  const auto key = std::pair<const void*, std::string>{m.data.get(), m.content_type};
  if (auto seen = by_buffer_.find(key); seen != by_buffer_.end()) return entries_[seen->second.first].id;
  std::string id = media_id(m);
  auto [it, added] = by_id_.try_emplace(id, entries_.size());
  if (!added) {
    const MediaEntry& e = entries_[it->second];
    const bool same = e.content_type == m.content_type && e.data && std::ranges::equal(*e.data, m.bytes());
    if (!same) {
      // another image of the same hash: told apart by its place
      id += fmt::format("-{}", entries_.size());
      it = by_id_.try_emplace(id, entries_.size()).first;
      added = true;
    }
  }
  if (added) entries_.push_back(MediaEntry{std::move(id), m.content_type, m.bytes().size(), m.data});
  // The buffer is held, so that its address names no other image while the
  // table lives.
  by_buffer_.emplace(key, std::pair{it->second, m.data});
  return entries_[it->second].id;
}

}  // namespace model_sheet::picture

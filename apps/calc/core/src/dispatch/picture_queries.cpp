// The request arms of "sheetPictures" and "pictureMedia".
#include "picture_queries.h"

#include <functional>
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace calc_core::dispatch::picture_queries {

std::string media_id(const core_model::Media& m) {
  const auto b = m.bytes();
  const std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
  const std::size_t h = std::hash<std::string_view>{}(bytes) ^ (std::hash<std::string_view>{}(m.content_type) * 31);
  return fmt::format("{:016x}-{}", static_cast<std::uint64_t>(h), b.size());
}

reply::Pictures pictures_reply(std::span<const model_sheet::Picture> pictures, std::size_t image_limit,
                               std::size_t reply_limit) {
  reply::Pictures out;
  out.pictures.reserve(pictures.size());
  // Pictures sharing a buffer (all those of one image in a file read) are
  // looked at once; equal bytes in buffers of their own meet by their id.
  std::map<std::pair<const void*, std::string_view>, std::size_t> by_buffer;
  std::unordered_map<std::string, std::size_t> by_id;
  std::vector<const core_model::Media*> source;  // per entry of out.media
  std::size_t carried = 0;
  for (const model_sheet::Picture& p : pictures) {
    const auto key = std::pair<const void*, std::string_view>{p.media.data.get(), p.media.content_type};
    auto seen = by_buffer.find(key);
    if (seen == by_buffer.end()) {
      std::string id = media_id(p.media);
      auto [it, added] = by_id.try_emplace(id, out.media.size());
      // Two images of one id and other bytes: the later one is told apart.
      if (!added && !(*source[it->second] == p.media)) {
        id += fmt::format("-{}", out.media.size());
        it = by_id.try_emplace(id, out.media.size()).first;
        added = true;
      }
      if (added) {
        reply::MediaView m{id, p.media.content_type, p.media.bytes().size(), nullptr};
        if (m.size <= image_limit && carried + m.size <= reply_limit) {
          m.data = p.media.data;
          carried += m.size;
        }
        out.media.push_back(std::move(m));
        source.push_back(&p.media);
      }
      seen = by_buffer.emplace(key, it->second).first;
    }
    const std::size_t at = seen->second;
    out.pictures.push_back(reply::PictureView{p.id, p.name, p.descr, p.anchor, out.media[at].id, p.edit_as, p.crop,
                                              p.line, p.transparency});
  }
  return out;
}

Outcome sheet_pictures(const CalcDocument& doc, const request::SheetPictures& r) {
  auto sheet = doc.sheet(r.sheet);
  if (!sheet) return std::unexpected(DispatchError::from(sheet.error()));
  return pictures_reply(doc.workbook.pictures(*sheet), kImageInReply, kImagesInReply);
}

Outcome picture_media(const CalcDocument& doc, const request::PictureMedia& r) {
  auto sheet = doc.sheet(r.sheet);
  if (!sheet) return std::unexpected(DispatchError::from(sheet.error()));
  for (const model_sheet::Picture& p : doc.workbook.pictures(*sheet))
    if (p.id == r.id) return reply::PictureMedia{p.media};
  return std::unexpected(DispatchError::from(CalcError::invalid_range()));
}

}  // namespace calc_core::dispatch::picture_queries

// Pictures naming their images in a media table rather than carrying them
// (NamedPicture, MediaEntry), the ids of images and the table that lists
// each distinct image once (MediaTable), with the JSON forms: the form of
// snapshots and of the page's picture replies, where many pictures show few
// images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model_sheet/picture/picture.h"

namespace model_sheet::picture {

// One distinct image of a media table: its id, its type and size, and its
// bytes (shared; none where a reply leaves them out). JSON
// {"id":"…","contentType":"image/png","size":3,"data":"<base64>"}, "data"
// left out when there are no bytes.
struct MediaEntry {
  std::string id;
  std::string content_type;
  std::uint64_t size = 0;
  core_model::MediaBytes data;
  friend bool operator==(const MediaEntry&, const MediaEntry&) = default;
};

// A picture whose image is named by the id of an entry of a media table
// beside it (a snapshot's, a reply's), so that an image shown by many
// pictures is carried once. `media` carries the image instead: the form
// older snapshots were written in, still read.
struct NamedPicture {
  std::uint32_t id = 0;
  std::string name;
  std::string descr;
  ChartAnchor anchor;
  std::string media_id;
  std::optional<core_model::Media> media;
  Placement edit_as = Placement::MoveAndSize;
  Crop crop;
  std::optional<PictureLine> line;
  std::uint8_t transparency = 0;
  std::string text;
  std::vector<core_model::chart::KeptRelationship> links;
  std::uint32_t z_index = 0;

  // The picture naming `media_id`, its image not carried.
  static NamedPicture naming(const Picture& p, std::string media_id);
  // The picture with `image` as its media.
  Picture with(core_model::Media image) const;
  friend bool operator==(const NamedPicture&, const NamedPicture&) = default;
};

// The id of an image in media tables: a hash of its type and bytes with its
// size in bytes ("0123456789abcdef-3"), the same for equal images wherever
// and whenever they are named.
std::string media_id(const core_model::Media& m);

// A media table being built: each distinct image (type and bytes) once, in
// order of first use. Images sharing one buffer are hashed once; two
// distinct images of one hash get ids told apart by a suffix.
class MediaTable {
 public:
  // The id of the image's entry, the entry added on its first use.
  const std::string& add(const core_model::Media& m);
  // The entries, each with its bytes.
  std::span<const MediaEntry> entries() const noexcept { return entries_; }
  std::vector<MediaEntry> take() && { return std::move(entries_); }

 private:
  std::vector<MediaEntry> entries_;
  std::map<std::pair<const void*, std::string>, std::pair<std::size_t, core_model::MediaBytes>> by_buffer_;
  std::unordered_map<std::string, std::size_t> by_id_;
};

constexpr auto json_description(codec::json::type_t<MediaEntry>) {
  using namespace codec::json;
  return members("MediaEntry", required("id", &MediaEntry::id), required("contentType", &MediaEntry::content_type),
                 required("size", &MediaEntry::size),
                 defaulted("data", &MediaEntry::data).with<core_model::media::Base64Data>().skip_if_empty());
}

// As a picture's form, with "mediaId" (or "media") where the picture has
// "media": one of them is needed, which the reader of the table checks.
constexpr auto json_description(codec::json::type_t<NamedPicture>) {
  using namespace codec::json;
  using P = NamedPicture;
  return members("NamedPicture", required("id", &P::id), defaulted("name", &P::name).skip_if_empty(),
                 defaulted("descr", &P::descr).skip_if_empty(), required("anchor", &P::anchor),
                 defaulted("mediaId", &P::media_id).skip_if_empty(), optional("media", &P::media).skip_if_empty(),
                 defaulted("editAs", &P::edit_as).skip_if_default(), defaulted("crop", &P::crop).skip_if_default(),
                 optional_trailing("line", &P::line).skip_if_empty(),
                 defaulted("transparency", &P::transparency).skip_if_default(),
                 defaulted("text", &P::text).skip_if_empty(), defaulted("links", &P::links).skip_if_empty(),
                 defaulted("zIndex", &P::z_index).skip_if_default());
}

}  // namespace model_sheet::picture

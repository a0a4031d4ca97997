// The request arms of "sheetPictures" and "pictureMedia", compiled in their
// own unit so that the request frame does not instantiate the picture
// records' codecs.
#pragma once

#include <cstddef>
#include <expected>
#include <span>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::picture_queries {

using Outcome = std::expected<Response, DispatchError>;

// What one "sheetPictures" reply carries of the images: none larger than
// the first bound, and no more than the second in all; the others the page
// fetches one by one.
inline constexpr std::size_t kImageInReply = std::size_t{8} << 20;
inline constexpr std::size_t kImagesInReply = std::size_t{32} << 20;

// The pictures in their order, each naming its image's entry; each distinct
// image (type and bytes) listed once in order of first use, with its bytes
// (shared with the pictures) while they fit the bounds.
reply::Pictures pictures_reply(std::span<const model_sheet::Picture> pictures, std::size_t image_limit,
                               std::size_t reply_limit);

// The sheet's pictures (pictures_reply within the bounds above); an unknown
// sheet fails.
[[nodiscard]] Outcome sheet_pictures(const CalcDocument& doc, const request::SheetPictures& r);
// The image of one picture of the sheet; an unknown sheet fails, as does an
// id no picture of the sheet has ("invalid range").
[[nodiscard]] Outcome picture_media(const CalcDocument& doc, const request::PictureMedia& r);

}  // namespace calc_core::dispatch::picture_queries

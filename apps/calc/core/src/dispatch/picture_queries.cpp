// The request arms of "sheetPictures" and "pictureMedia".
#include "picture_queries.h"

namespace calc_core::dispatch::picture_queries {

reply::Pictures pictures_reply(std::span<const model_sheet::Picture> pictures, std::size_t image_limit,
                               std::size_t reply_limit) {
  reply::Pictures out;
  out.pictures.reserve(pictures.size());
  model_sheet::picture::MediaTable table;
  for (const model_sheet::Picture& p : pictures)
    out.pictures.push_back(model_sheet::picture::NamedPicture::naming(p, table.add(p.media)));
  // Taken only after the loop, once every picture has added its image to the table.
  out.media = std::move(table).take();
  std::size_t carried = 0;
  for (model_sheet::picture::MediaEntry& m : out.media) {
    // An image that does not fit is skipped, not the end of the loop, so a later smaller one may
    // still go. With bounds of 8 and 32 MiB, four images of 7 MiB make 28, a fifth would make 35
    // and loses its bytes, and a following 3 MiB one brings the total to 31. Entries without bytes
    // stay listed.
    if (m.size <= image_limit && carried + m.size <= reply_limit)
      carried += m.size;
    else
      m.data.reset();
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
  // Also reached when the sheet has no pictures at all.
  return std::unexpected(DispatchError::from(CalcError::invalid_range()));
}

}  // namespace calc_core::dispatch::picture_queries
